#pragma once
// Crevasses: long steep cracks in the land, at most one system (a main crevasse and up to two
// side cracks) per 448-block tile, thinned so that neighbouring systems keep apart. Everything
// follows from the seed; per-thread caches only make repeated questions cheap.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/climate/biome.h"

namespace mf::world {

struct Crevasse {
    int32_t tile_x = 0, tile_z = 0;
    float centre_x = 0.0f, centre_z = 0.0f;  // midpoint of the straight axis
    float dir_x = 1.0f, dir_z = 0.0f;        // unit vector along the axis
    uint64_t hash = 0;
    float length = 0.0f;
    float half_width = 0.0f;
    float depth = 0.0f;
    float stream_depth = 0.0f;  // great main crevasses only
    float meander_amp = 0.0f;
    float meander_wavelength = 1.0f;
    float bridge_period = 1.0f;
    float bridge_width = 0.0f;
    float boulder_spacing = 0.0f;  // 0: no boulders
    uint8_t crack = 0;             // 0 main, 1 or 2 side crack
    bool great = false;
    bool small_stream = false;
};

struct CrevasseTile {
    std::optional<Crevasse> cracks[2];
    uint64_t priority = 0;
    Crevasse main;
};

// The crevasse answer for one column.
struct CrevasseSample {
    bool boulder_bridge = false;
    int32_t boulder_top = 0;
    bool wet = false;  // a stream fills the floor below water_top
    int32_t water_top = 0;
    Crevasse crevasse;
    float rel_offset = 0.0f;   // distance from the meandering axis over the local half-width
    float edge_offset = 0.0f;  // distance from the axis minus the local half-width, in blocks
    float cut_depth = 0.0f;
    float core_fraction = 0.0f;
    float ledge_factor = 1.0f;
    float ramp_factor = 1.0f;
    int32_t floor = 0;
    bool icy_ground = false;  // the column's biome is Peaks or Tundra
    bool ice_bridge = false;
};

// None for Classic, Ocean, Beach and Swamp columns, for seeds whose options turn caves off or
// make the world flat, and away from every crevasse. Callers without a column pass River.
std::optional<CrevasseSample> crevasse_at(uint64_t seed, int32_t x, int32_t z, Biome biome);

std::optional<CrevasseTile> crevasse_tile(uint64_t seed, int32_t tx, int32_t tz);
// Columns on the wet floors of the crevasses of every tile overlapping the square of half-size
// `half` around (x, z), inside the square: tiles row by row, each system's main crevasse then its
// cracks, points every 8 blocks along the axis. Empty where no crevasse holds water.
std::vector<std::pair<int32_t, int32_t>> crevasses_in_square(uint64_t seed, int32_t x, int32_t z,
                                                             int32_t half);
std::optional<Crevasse> crevasse_candidate(uint64_t seed, int32_t tx, int32_t tz);
std::optional<Crevasse> side_crack(const Crevasse& main, uint8_t k);

// Sideways offset of the axis at distance t from the centre.
float crevasse_meander(const Crevasse& c, float t);

// The axis point at distance t, meander included.
std::pair<float, float> crevasse_axis_point(const Crevasse& c, float t);

// (floor, lowest rim); `main` is the main crevasse of c's system.
std::pair<int32_t, int32_t> crevasse_floor(const Crevasse& c, uint64_t seed, const Crevasse& main);
bool crevasse_is_icy(const Crevasse& c, uint64_t seed);
std::optional<float> boulder_bridge_at(float along, const Crevasse& c);

// A neighbour column summary that the column pipeline keeps while it cuts columns.
struct NeighbourColumn {
    int32_t height = 0;
    int16_t water_level = 0;
    bool wet_or_low = false;
};
std::optional<NeighbourColumn> crevasse_cache_get(uint64_t seed, int32_t x, int32_t z);
void crevasse_cache_put(uint64_t seed, int32_t x, int32_t z, const NeighbourColumn& column);
// Empties the calling thread's crevasse caches and hands back their memory.
void clear_crevasse_caches();

}  // namespace mf::world
