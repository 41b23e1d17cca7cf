#pragma once
// The solar bodies around the home world: the constant table every body-dependent rule reads
// (position, size, gravity, air, colour), the place ids of every world the player can be in,
// their display names and the parsing of planet names typed by the player.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace mf::sky {

// Index of a row of PLANETS: 0..4 the walkable planets, 5 the belt, 6 and 7 the gas giants.
using PlanetKind = uint8_t;
inline constexpr PlanetKind kNoPlanet = 255;
inline constexpr PlanetKind kBelt = 5;

enum class BodyKind : uint8_t { Rocky = 0, Belt = 1, GasGiant = 2 };
enum class AirKind : uint8_t { Breathable = 0, Thin = 1, Toxic = 2, Vacuum = 3 };

struct Rings {
    float inner = 0.0f;
    float outer = 0.0f;
};

struct SolarBody {
    std::string_view name;
    std::string_view id;
    std::string_view description;
    std::string_view life;
    std::array<float, 3> center{};
    float radius = 0.0f;
    float gravity = 0.0f;  // share of the home world's
    float temperature = 0.0f;
    std::optional<Rings> rings;
    std::array<uint8_t, 3> color{};
    AirKind air = AirKind::Breathable;
    BodyKind kind = BodyKind::Rocky;
};

inline constexpr std::array<SolarBody, 8> PLANETS{{
    {"Verdance",
     "verdance",
     "A warm jungle world under a green sky: teal turf, lantern-bulb trees, warm seas.",
     "Breathable air. Alien jungle life.",
     {-9000.0f, 23000.0f, 7000.0f},
     1412.0f,
     0.8f,
     24.0f,
     std::nullopt,
     {0x46, 0xAA, 0x96},
     AirKind::Breathable,
     BodyKind::Rocky},
    {"Mycora",
     "mycora",
     "A dusky violet world of giant glowing mushrooms and mycelium plains.",
     "Breathable, spore-laden air. Fungal forests.",
     {4000.0f, 28000.0f, 15000.0f},
     1190.0f,
     0.62f,
     16.0f,
     std::nullopt,
     {0x96, 0x60, 0xBE},
     AirKind::Breathable,
     BodyKind::Rocky},
    {"Glacia",
     "glacia",
     "A frozen world of blue glaciers, frost plains and rime crystal spires.",
     "Thin air you cannot breathe. Bitter cold.",
     {-14000.0f, 30000.0f, -9000.0f},
     1293.0f,
     0.55f,
     -70.0f,
     std::nullopt,
     {0xBE, 0xDC, 0xF0},
     AirKind::Thin,
     BodyKind::Rocky},
    {"Dunmar",
     "dunmar",
     "A rust-red desert of dunes, canyons and hoodoos under a butterscotch sky.",
     "Thin air you cannot breathe. Dust storms.",
     {9000.0f, 21000.0f, -15000.0f},
     1134.0f,
     0.38f,
     -35.0f,
     std::nullopt,
     {0xC4, 0x62, 0x34},
     AirKind::Thin,
     BodyKind::Rocky},
    {"Cindra",
     "cindra",
     "A volcanic hell-world: black cinder, sulphur crusts and lava seas.",
     "Toxic sulphur air. Scorching heat.",
     {13000.0f, 12000.0f, 6000.0f},
     1021.0f,
     1.15f,
     160.0f,
     std::nullopt,
     {0x78, 0x3C, 0x28},
     AirKind::Toxic,
     BodyKind::Rocky},
    {"The Belt",
     "belt",
     "A ring of tumbling asteroids around the planet: iron, ice, olivine and star crystal.",
     "Vacuum. Rich ores. Barely any gravity.",
     {0.0f, 12000.0f, 0.0f},
     11500.0f,
     0.06f,
     -120.0f,
     std::nullopt,
     {0x96, 0x8C, 0x80},
     AirKind::Vacuum,
     BodyKind::Belt},
    {"Tharros",
     "tharros",
     "A banded gas giant with a great storm and wide ochre rings. No surface.",
     "Its crushing depths turn back any diver.",
     {17000.0f, 25000.0f, -3000.0f},
     3000.0f,
     2.4f,
     -110.0f,
     Rings{4200.0f, 6800.0f},
     {0xD6, 0x96, 0x5A},
     AirKind::Vacuum,
     BodyKind::GasGiant},
    {"Nereon",
     "nereon",
     "A cold cyan ice giant with faint dark rings. No surface.",
     "Its crushing depths turn back any diver.",
     {-23000.0f, 22000.0f, 9000.0f},
     2200.0f,
     1.3f,
     -200.0f,
     Rings{3000.0f, 4400.0f},
     {0x60, 0xBE, 0xD6},
     AirKind::Vacuum,
     BodyKind::GasGiant},
}};

// A place byte: 0..7 the planet world of that row, 8 the overworld, 9 Hell, 10 the Moon.
using Place = uint8_t;
inline constexpr Place kOverworld = 8;
inline constexpr Place kHell = 9;
inline constexpr Place kMoon = 10;
inline constexpr Place kPlaceCount = 11;

// Whether the byte names a place (a byte from a save is checked before use).
constexpr bool is_place(uint8_t byte) {
    return byte < kPlaceCount;
}

std::string_view body_kind_name(BodyKind kind);
std::string_view air_kind_name(AirKind air);

// The place's id text ("surface", "depths", "moon" or the planet row's id).
std::string_view place_id(Place place);

// Where the names come from: the key's text in the current language (else English, else
// nothing), and the current language code. The shell sets it once at start; without it every name
// is the table's English.
struct TranslationSource {
    std::function<std::optional<std::string>(std::string_view key)> lookup;
    std::function<std::string_view()> language;
};
void set_translation_source(TranslationSource source);

// The place's name in the interface language; the text lives for the rest of the run.
std::string_view place_display_name(Place place);
// The phrase for travelling to the place.
std::string place_destination_name(Place place);
std::string planet_name(PlanetKind kind);
std::string planet_blurb(PlanetKind kind);

// A planet's row from its id or name in any ASCII case, or one of the belt's aliases; kNoPlanet
// for anything else.
PlanetKind parse_planet_name(std::string_view text);

// The standby world prepared ahead of a space trip, as its summary reads it.
struct StandbyView {
    bool exists = false;
    Place place = kOverworld;
    std::array<float, 3> anchor{};
    uint64_t meshes_ready = 0;
    uint64_t loaded = 0;
    std::array<uint64_t, 7> pending{};  // the seven pending-work counts
    bool job_in_flight = false;
    // Chunks ready and wanted within 3 chunks of the anchor.
    uint64_t near_ready_chunks = 0;
    uint64_t near_wanted_chunks = 0;
    double seconds_open = 0.0;
    std::optional<float> ready_after_s;
    std::optional<Place> kept;
    uint32_t ready_trips = 0;
    uint32_t cold_trips = 0;
};
base::json::Value standby_summary(const StandbyView& standby);

// Appends one report object per body.
void body_reports(std::span<const PlanetKind> kinds, std::vector<base::json::Value>& out);

}  // namespace mf::sky
