#pragma once
// The walks of the vert scene: camera timelines through places where the light changes fast
// (shafts, a pit, a cave, a hill, a lake, a tunnel, a tree canopy, a cliff), each with its look
// direction and the block edits that dig its place.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/gen/trees/tree_layout.h"

namespace mf::probe {

struct VertScenario {
    std::vector<std::array<float, 3>> path;  // one frame per point
    std::vector<world::BlockEdit> edits;     // all Air
    std::string name;
    std::array<float, 3> look{};  // the camera looks at P + 4 · look
};

// What the walks read of the world while they are built, before any edit.
struct VertGround {
    std::function<int32_t(int32_t, int32_t)> height;               // world_height_at
    std::function<world::Block(int32_t, int32_t, int32_t)> block;  // block_at
    std::function<bool(int32_t, int32_t)> grass;                   // the column's surface is Grass
    std::function<std::vector<world::TreeCrown>(std::array<float, 3>, float)> trees;
};

// The places the walks start from.
struct VertPlaces {
    std::array<int32_t, 2> spawn{};  // the spawn column
    std::array<int32_t, 2> woodland{};
    std::array<int32_t, 2> river{};
    std::array<int32_t, 2> beach{};
    std::array<int32_t, 2> ocean{};
    std::array<int32_t, 2> highest{};
    std::array<float, 3> woodland_stream{};  // the woodland settle point
    std::array<float, 3> sun{};
};

// The n + 1 points (x, top + (bottom − top) · i / n, z).
std::vector<std::array<float, 3>> vertical_path(float x, float z, float top, float bottom, uint32_t n);
// Ten copies of the first point, the path, `end_hold` copies of its last, the path reversed,
// `start_hold` copies of the first. An empty path is a broken invariant.
std::vector<std::array<float, 3>> round_trip_timeline(const std::vector<std::array<float, 3>>& path,
                                                      uint32_t end_hold, uint32_t start_hold);
// A 3 × 3 shaft `depth` deep under column (x, z), walked down at four points a metre.
VertScenario shaft_scenario(const VertGround& ground, std::string name, int32_t x, int32_t z, int32_t depth);
// The n + 1 points 0.15 apart from `start` along D at eye height over `floor`.
std::vector<std::array<float, 3>> tunnel_walk_path(std::array<float, 2> start, std::array<int32_t, 2> d,
                                                   int32_t floor, uint32_t n);

// ceil(|top − bottom| · 4) in single precision, as an unsigned count.
uint32_t four_per_metre(float top, float bottom);

// Every walk that can be built, in list order.
std::vector<VertScenario> build_vert_walks(const VertGround& ground, const VertPlaces& places);

// The sun direction of the sky clock `c` (1100 a day).
std::array<float, 3> vert_sun_direction(float c);

}  // namespace mf::probe
