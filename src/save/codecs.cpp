// The hand-written form of a world kind, whose Planet carries a planet id.
#include <array>
#include <string>

#include "save/generator_record.h"
#include "save/sky_records.h"

namespace mf::base::json {
namespace {

constexpr std::array<std::string_view, 5> kKindNames = {"Islands", "Biomes", "Hell", "Moon", "Planet"};
constexpr int kPlanet = 4;

std::string newtype_expected() {
    return invalid_type_message("unit variant", "newtype variant");
}

}  // namespace

void Codec<world::WorldKind>::write(Writer& w, world::WorldKind v) {
    if (world::is_planet(v)) {
        w.begin_object();
        w.key(kKindNames[kPlanet]);
        Codec<save::PlanetId>::write(w, static_cast<save::PlanetId>(v));
        w.end_object();
        return;
    }
    const auto idx = static_cast<size_t>(v) - 8;
    if (idx >= 4) mf::panic("a world kind has no JSON name");
    w.string(kKindNames[idx]);
}
Value Codec<world::WorldKind>::to_value(world::WorldKind v) {
    if (world::is_planet(v)) {
        Value::Object o;
        o.emplace(std::string(kKindNames[kPlanet]),
                  Codec<save::PlanetId>::to_value(static_cast<save::PlanetId>(v)));
        return o;
    }
    const auto idx = static_cast<size_t>(v) - 8;
    if (idx >= 4) mf::panic("a world kind has no JSON name");
    return Value(kKindNames[idx]);
}
bool Codec<world::WorldKind>::read(TextReader& r, world::WorldKind& out) {
    return detail::read_enum(r, kKindNames, [&](int idx, bool unit_form) {
        if (idx != kPlanet) {
            out = static_cast<world::WorldKind>(8 + idx);
            return unit_form || r.read_null();
        }
        if (unit_form) return r.fail(newtype_expected());
        save::PlanetId planet;
        if (!Codec<save::PlanetId>::read(r, planet)) return false;
        out = world::planet_world_kind(static_cast<uint8_t>(planet));
        return true;
    });
}
bool Codec<world::WorldKind>::from_value(TreeReader& t, Value& v, world::WorldKind& out) {
    int idx;
    Value* payload;
    if (!detail::tree_variant(t, v, kKindNames, idx, payload)) return false;
    if (idx != kPlanet) {
        out = static_cast<world::WorldKind>(8 + idx);
        if (payload && !payload->is_null()) return t.invalid_type(*payload, "unit");
        return true;
    }
    if (!payload) return t.fail(newtype_expected());
    save::PlanetId planet;
    if (!Codec<save::PlanetId>::from_value(t, *payload, planet)) return false;
    out = world::planet_world_kind(static_cast<uint8_t>(planet));
    return true;
}

}  // namespace mf::base::json
