#pragma once
// The explored map of a world: one bit per 2×2-block cell in tiles of 64×64 cells, the player's
// markers and route, the per-frame reveal around the player and the saved form. Terrain pictures
// of revealed tiles come from the map survey worker.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "base/json.h"
#include "world/gen/maps/map_survey.h"

namespace mf::save {

using TileKey = std::pair<int32_t, int32_t>;
using TileBits = std::array<uint64_t, 64>;  // word i is row i; bit j is column j

struct TileSave {
    int32_t x = 0;
    int32_t z = 0;
    std::string bits;  // "full", or 1,024 hexadecimal digits
    friend bool operator==(const TileSave&, const TileSave&) = default;
};
constexpr auto json_record(base::json::Tag<TileSave>) {
    namespace j = base::json;
    return j::record<TileSave>("TileSave", j::field<&TileSave::x>("x"), j::field<&TileSave::z>("z"),
                               j::field<&TileSave::bits>("bits"));
}

struct Marker {
    float x = 0.0f;
    float z = 0.0f;
    std::string icon;
    std::string label;
    friend bool operator==(const Marker&, const Marker&) = default;
};
constexpr auto json_record(base::json::Tag<Marker>) {
    namespace j = base::json;
    return j::record<Marker>("Marker", j::field<&Marker::x>("x"), j::field<&Marker::z>("z"),
                             j::field<&Marker::icon>("icon"),
                             j::field<&Marker::label>("label").or_default().omit_when_empty());
}

struct MapSave {
    std::vector<TileSave> tiles;  // by z, then x
    std::vector<Marker> markers;
    std::optional<std::array<float, 2>> route;
    bool empty() const { return tiles.empty() && markers.empty() && !route; }
    friend bool operator==(const MapSave&, const MapSave&) = default;
};
constexpr auto json_record(base::json::Tag<MapSave>) {
    namespace j = base::json;
    return j::record<MapSave>("MapSave", j::field<&MapSave::tiles>("tiles").or_default().omit_when_empty(),
                              j::field<&MapSave::markers>("markers").or_default().omit_when_empty(),
                              j::field<&MapSave::route>("route").or_default().omit_when_none());
}

// Whether some cell of the tile is explored; the snapshot skips a tile without one.
bool tile_bits_any(const TileBits& bits);

// "full" for a tile with every bit set, else 1,024 lowercase hexadecimal digits.
std::string encode_tile_bits(const TileBits& bits);
// The saved text back into words: exactly "full" is all ones; otherwise groups of 16 digits,
// a group that is no hexadecimal number reading as 0.
TileBits decode_tile_bits(std::string_view text);

struct LastReveal {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

// One world's explored map; main thread only.
struct MapState {
    explicit MapState(uint64_t seed) : seed(seed), survey(seed) {}

    uint64_t seed = 0;
    std::vector<Marker> markers;
    std::optional<LastReveal> last_reveal;
    absl::flat_hash_map<TileKey, TileBits> tiles;
    absl::flat_hash_map<TileKey, uint32_t> revisions;
    std::optional<std::array<float, 2>> route;
    std::optional<std::pair<float, float>> landmark_check;  // where landmarks were last looked for
    world::MapSurveyState survey;                           // pictures of the tiles, from the survey worker
};

// The key a tile is stored under: in a Biomes world without a map limit each coordinate keeps its
// low 7 bits (as −64..63), since that terrain repeats every 128 tiles.
TileKey tile_key(uint64_t seed, int32_t tx, int32_t tz);

// Reveals the disc of `radius` blocks around (x, z); each tile gaining bits gets a new revision
// and its picture is asked for. Skipped while the player moved under 2 blocks and the radius
// changed by under 4.
void update_map_survey(MapState& state, float x, float y, float z, float radius);
// The frame routine's reveal radius for a player at height y.
float reveal_radius(float y, bool flying);
void request_map_tile(MapState& state, int32_t tx, int32_t tz);
bool is_cell_explored(const MapState& state, int32_t cx, int32_t cz);

// The landmarks of a Biomes world that the player at (x, z) with survey radius `radius` comes
// near and the map does not know yet: each gets its surroundings surveyed and a marker, and its
// display name (from `name_of`, by landmark kind) is returned, in layout order. Looks again only
// after 24 blocks of movement.
using LandmarkNamer = std::string (*)(uint8_t kind);
std::vector<std::string> discover_landmarks(MapState& state, float x, float y, float z, float radius,
                                            LandmarkNamer name_of);
// The English name and marker icon of a landmark kind 0–7.
std::string_view landmark_english_name(uint8_t kind);
std::string_view landmark_icon(uint8_t kind);

MapSave map_state_snapshot(const MapState& state);
// Replaces the bits, markers and route of a fresh state.
void map_state_restore(MapState& state, const MapSave& save);

}  // namespace mf::save
