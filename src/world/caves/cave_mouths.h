#pragma once
// Cave mouths of Biomes worlds: hillside tunnels and pits laid out on 80-block cells and
// through tunnels on 288-block cells, which open the terrain columns themselves.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "world/water/column.h"

namespace mf::world {

struct MouthTunnel {
    std::array<float, 3> start{};  // (x, y, z) of the centre line's first point
    std::array<float, 3> end{};
    float radius = 0.0f;  // horizontal half-width
    float height = 0.0f;  // reaches from yc − height·min(s, 0.6) to yc + height·s
};

struct MouthChamber {
    std::array<float, 2> centre{};  // (x, z)
    uint64_t salt = 0;              // of the outline noise
    float floor = 0.0f;
    float radius = 0.0f;
    float height = 0.0f;
};

struct MouthPit {
    std::array<float, 2> centre{};
    float floor = 0.0f;        // level of the flat bottom
    float flat_radius = 0.0f;  // radius of the flat bottom
    float slope = 0.0f;        // rise per block of the funnel wall
    float radius = 0.0f;       // where the funnel meets the ground
};

struct CaveMouth {
    std::array<float, 4> bounds{};  // min x, min z, max x, max z
    std::vector<MouthTunnel> tunnels;
    std::vector<MouthChamber> chambers;
    std::optional<MouthPit> pit;
};
using SharedCaveMouth = std::shared_ptr<const CaveMouth>;
using CaveMouthList = std::shared_ptr<const std::vector<SharedCaveMouth>>;

// Opens the Biomes column at (x, z) where mouths cross it: pits lower the surface, tunnels and
// chambers near the surface open it from above, the highest deeper one becomes its open span.
void apply_cave_mouths(uint64_t seed, int32_t x, int32_t z, Column& column);
// The same for the mouths of `list` alone, whatever the column's class, height and world: the
// step `apply_cave_mouths` takes once it has the list of the column's cell.
void apply_cave_mouth_list(uint64_t seed, int32_t x, int32_t z, const std::vector<SharedCaveMouth>& list,
                           Column& column);

// The mouth of 80-block cell (cx, cz), if any (hillside or pit), cached per thread.
SharedCaveMouth cave_mouth_of_cell(uint64_t seed, int32_t cx, int32_t cz);
// The through tunnel of 288-block cell (cx, cz), if any, cached per thread.
SharedCaveMouth through_tunnel_of_cell(uint64_t seed, int32_t cx, int32_t cz);
// Every mouth and through tunnel whose bounds touch 80-block cell (cx, cz), cached per thread.
CaveMouthList cave_mouths_touching(uint64_t seed, int32_t cx, int32_t cz);

// The column a mouth is laid out on: the Biomes column with island links, before mouths.
Column mouth_ground_column(uint64_t seed, int32_t x, int32_t z);

// The columns one piece of mouth work reads, sampled once each (as `mouth_ground_column` gives
// them) and kept until the cache is dropped.
struct CaveColumnCache {
    absl::flat_hash_map<std::pair<int32_t, int32_t>, Column> columns;
    uint64_t seed = 0;

    // The column of the cell of (x, z).
    const Column& at(float x, float z);
    float height(float x, float z) { return static_cast<float>(at(x, z).height); }
};

// Whether the cell of (x, z) is firm dry land a mouth may open in: no shore, sea or river, at
// least 7 high, not under its water, with no hollow, outside every extreme-relief feature.
bool keyed_cell_lookup(CaveColumnCache& cache, float x, float z);
// The fraction (0 to 1) of the segment from `start` to `end` along which a tunnel of `radius`
// stays under firm land: its axis and the points 5.5 to either side on mouth land, and from
// `clear_from` metres on four blocks of ground above its roof.
float sample_along_segment(CaveColumnCache& cache, std::array<float, 3> start, std::array<float, 3> end,
                           float radius, float clear_from);

// One sample of a ray over mouth land: the cell's ground height and whether the exact point
// passes `keyed_cell_lookup`.
struct SegmentCell {
    int32_t height = 0;
    bool site = false;
    bool operator==(const SegmentCell&) const = default;
};
// The samples i = first … last of the ray from `origin` along `dir`, sample i lying at
// origin + dir · scale · i · 6 (a negative scale walks the other way).
std::vector<SegmentCell> sample_segment_cells(CaveColumnCache& cache, std::array<float, 2> origin,
                                              std::array<float, 2> dir, float scale, int32_t first,
                                              int32_t last);

// Empties the calling thread's mouth caches.
void clear_cave_mouth_caches();

}  // namespace mf::world
