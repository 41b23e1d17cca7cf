#include "sky/planets.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/panic.h"
#include "base/report_numbers.h"

namespace mf::sky {
namespace {

struct PlaceRow {
    std::string_view id;
    std::string_view name;
};

constexpr std::array<PlaceRow, 3> kWorldPlaces{{
    {"surface", "Tovaland"},
    {"depths", "Ember Depths"},
    {"moon", "Moon"},
}};

void check_place(Place place) {
    if (!is_place(place)) panic(fmt::format("place byte {} is not a place", place));
}

std::string_view english_name(Place place) {
    check_place(place);
    if (place < kOverworld) return PLANETS[place].name;
    return kWorldPlaces[place - kOverworld].name;
}

struct Translations {
    std::mutex mutex;
    TranslationSource source;
    // (language, place id) -> interned name; entries are never changed or freed.
    std::map<std::pair<std::string, std::string_view>, std::unique_ptr<std::string>, std::less<>> names;
};

Translations& translations() {
    static Translations t;
    return t;
}

std::optional<std::string> lookup(std::string_view key) {
    Translations& t = translations();
    std::function<std::optional<std::string>(std::string_view)> fn;
    {
        std::lock_guard lock(t.mutex);
        fn = t.source.lookup;
    }
    if (!fn) return std::nullopt;
    return fn(key);
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

}  // namespace

std::string_view body_kind_name(BodyKind kind) {
    switch (kind) {
        case BodyKind::Rocky:
            return "Rocky";
        case BodyKind::Belt:
            return "Belt";
        case BodyKind::GasGiant:
            return "GasGiant";
    }
    return "Rocky";
}

std::string_view air_kind_name(AirKind air) {
    switch (air) {
        case AirKind::Breathable:
            return "Breathable";
        case AirKind::Thin:
            return "Thin";
        case AirKind::Toxic:
            return "Toxic";
        case AirKind::Vacuum:
            return "Vacuum";
    }
    return "Breathable";
}

std::string_view place_id(Place place) {
    check_place(place);
    if (place < kOverworld) return PLANETS[place].id;
    return kWorldPlaces[place - kOverworld].id;
}

void set_translation_source(TranslationSource source) {
    Translations& t = translations();
    std::lock_guard lock(t.mutex);
    t.source = std::move(source);
}

std::string_view place_display_name(Place place) {
    const std::string_view id = place_id(place);
    Translations& t = translations();
    std::string language;
    {
        std::lock_guard lock(t.mutex);
        if (t.source.language) language = std::string(t.source.language());
    }
    {
        std::lock_guard lock(t.mutex);
        if (auto it = t.names.find(std::pair<std::string, std::string_view>(language, id));
            it != t.names.end())
            return *it->second;
    }
    // Looked up outside the lock: the translation tables may be built on first use.
    std::string name =
        lookup(fmt::format("world.dimension.{}", id)).value_or(std::string(english_name(place)));
    std::lock_guard lock(t.mutex);
    auto [it, added] = t.names.try_emplace(std::pair<std::string, std::string_view>(std::move(language), id),
                                           std::make_unique<std::string>(std::move(name)));
    return *it->second;
}

std::string place_destination_name(Place place) {
    const std::string_view id = place_id(place);
    if (auto text = lookup(fmt::format("world.dimension_to.{}", id))) return *text;
    return std::string(place_display_name(place));
}

std::string planet_name(PlanetKind kind) {
    check_place(kind);
    const SolarBody& body = PLANETS.at(kind);
    return lookup(fmt::format("world.dimension.{}", body.id)).value_or(std::string(body.name));
}

std::string planet_blurb(PlanetKind kind) {
    check_place(kind);
    const SolarBody& body = PLANETS.at(kind);
    return lookup(fmt::format("world.body.{}.blurb", body.id)).value_or(std::string(body.description));
}

PlanetKind parse_planet_name(std::string_view text) {
    if (text.empty()) return kNoPlanet;
    for (size_t i = 0; i < PLANETS.size(); ++i) {
        const SolarBody& body = PLANETS[i];
        if (equals_ignoring_ascii_case(text, body.id) || equals_ignoring_ascii_case(text, body.name))
            return static_cast<PlanetKind>(i);
    }
    for (std::string_view alias : {"asteroid", "asteroids", "ceinture"})
        if (equals_ignoring_ascii_case(text, alias)) return kBelt;
    return kNoPlanet;
}

void body_reports(std::span<const PlanetKind> kinds, std::vector<base::json::Value>& out) {
    using base::json::Value;
    for (const PlanetKind kind : kinds) {
        const SolarBody& body = PLANETS.at(kind);
        Value::Object o;
        o["body"] = Value(body.id);
        o["kind"] = Value(body_kind_name(body.kind));
        o["air"] = Value(air_kind_name(body.air));
        o["center"] = Value(Value::Array{base::json::finite_or_null(body.center[0]),
                                         base::json::finite_or_null(body.center[1]),
                                         base::json::finite_or_null(body.center[2])});
        o["radius"] = base::json::finite_or_null(body.radius);
        o["gravity"] = base::json::finite_or_null(body.gravity);
        o["temperature"] = base::json::finite_or_null(body.temperature);
        out.emplace_back(std::move(o));
    }
}

base::json::Value standby_summary(const StandbyView& standby) {
    using base::json::Value;
    Value::Object o;
    o["kept"] = standby.kept ? Value(place_id(*standby.kept)) : Value(nullptr);
    o["ready_trips"] = Value(standby.ready_trips);
    o["cold_trips"] = Value(standby.cold_trips);
    if (!standby.exists) {
        o["body"] = Value(nullptr);
        return Value(std::move(o));
    }
    auto whole_or_null = [](float v) -> Value {
        if (!std::isfinite(v)) return nullptr;
        return static_cast<double>(std::round(v));
    };
    o["body"] = Value(place_id(standby.place));
    o["anchor"] = Value(Value::Array{whole_or_null(standby.anchor[0]), whole_or_null(standby.anchor[2])});
    o["meshes_ready"] = Value(standby.meshes_ready);
    o["loaded"] = Value(standby.loaded);
    uint64_t pending = standby.job_in_flight ? 1 : 0;
    for (const uint64_t n : standby.pending)
        pending += n;
    o["pending"] = Value(pending);
    o["near_ready"] = Value(standby.near_ready_chunks >= standby.near_wanted_chunks);
    o["seconds_open"] = std::isfinite(standby.seconds_open)
                            ? Value(std::round(standby.seconds_open * 10.0) / 10.0)
                            : Value(nullptr);
    o["ready_after_s"] = standby.ready_after_s && std::isfinite(*standby.ready_after_s)
                             ? Value(static_cast<double>(*standby.ready_after_s))
                             : Value(nullptr);
    return Value(std::move(o));
}

}  // namespace mf::sky
