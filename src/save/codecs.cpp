// Hand-written forms: a creature kind by its species key, a fall cause whose Beast carries one,
// and a world kind whose Planet carries a planet id.
#include <array>
#include <string>

#include "game/creatures/species_keys.h"
#include "save/condition_records.h"
#include "save/generator_record.h"
#include "save/sky_records.h"

namespace mf::base::json {
namespace {

std::string unknown_creature(std::string_view key) {
    return "unknown creature " + std::string(key);
}

std::string_view key_of(save::Species s) {
    const std::string_view key = game::species_key(s.kind);
    if (key.empty()) mf::panic("a creature kind past the species table");
    return key;
}

constexpr std::array<std::string_view, 11> kCauseNames = {"Impact", "Drowned", "Rirarod",   "Thornhound",
                                                          "Beast",  "Frozen",  "Quicksand", "Lava",
                                                          "Vacuum", "Moon",    "Reentry"};
constexpr int kBeast = 4;

constexpr std::array<std::string_view, 5> kKindNames = {"Islands", "Biomes", "Hell", "Moon", "Planet"};
constexpr int kPlanet = 4;

std::string newtype_expected() {
    return invalid_type_message("unit variant", "newtype variant");
}

}  // namespace

void Codec<save::Species>::write(Writer& w, save::Species v) {
    w.string(key_of(v));
}
Value Codec<save::Species>::to_value(save::Species v) {
    return Value(key_of(v));
}
bool Codec<save::Species>::read(TextReader& r, save::Species& out) {
    std::string_view key;
    if (!r.read_str(key, "a string")) return false;
    const auto kind = game::species_from_key(key);
    if (!kind) return r.fail_here(unknown_creature(key));
    out.kind = *kind;
    return true;
}
bool Codec<save::Species>::from_value(TreeReader& t, Value& v, save::Species& out) {
    const std::string* key = v.as_string();
    if (!key) return t.invalid_type(v, "a string");
    const auto kind = game::species_from_key(*key);
    if (!kind) return t.fail(unknown_creature(*key));
    out.kind = *kind;
    return true;
}

void Codec<save::Cause>::write(Writer& w, save::Cause v) {
    const auto idx = static_cast<size_t>(v.kind);
    if (idx >= kCauseNames.size()) mf::panic("a fall cause has no JSON name");
    if (static_cast<int>(idx) != kBeast) {
        w.string(kCauseNames[idx]);
        return;
    }
    w.begin_object();
    w.key(kCauseNames[idx]);
    Codec<save::Species>::write(w, {v.beast});
    w.end_object();
}
Value Codec<save::Cause>::to_value(save::Cause v) {
    const auto idx = static_cast<size_t>(v.kind);
    if (idx >= kCauseNames.size()) mf::panic("a fall cause has no JSON name");
    if (static_cast<int>(idx) != kBeast) return Value(kCauseNames[idx]);
    Value::Object o;
    o.emplace(std::string(kCauseNames[idx]), Codec<save::Species>::to_value({v.beast}));
    return o;
}
bool Codec<save::Cause>::read(TextReader& r, save::Cause& out) {
    return detail::read_enum(r, kCauseNames, [&](int idx, bool unit_form) {
        out.kind = static_cast<game::FallCause>(idx);
        out.beast = 0;
        if (idx != kBeast) return unit_form || r.read_null();
        if (unit_form) return r.fail(newtype_expected());
        save::Species s;
        if (!Codec<save::Species>::read(r, s)) return false;
        out.beast = s.kind;
        return true;
    });
}
bool Codec<save::Cause>::from_value(TreeReader& t, Value& v, save::Cause& out) {
    int idx;
    Value* payload;
    if (!detail::tree_variant(t, v, kCauseNames, idx, payload)) return false;
    out.kind = static_cast<game::FallCause>(idx);
    out.beast = 0;
    if (idx != kBeast) {
        if (payload && !payload->is_null()) return t.invalid_type(*payload, "unit");
        return true;
    }
    if (!payload) return t.fail(newtype_expected());
    save::Species s;
    if (!Codec<save::Species>::from_value(t, *payload, s)) return false;
    out.beast = s.kind;
    return true;
}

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
