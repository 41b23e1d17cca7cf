#pragma once
// Far cells from terrain columns: one column condensed into a FarCell, four merged into one for
// the coarse levels, the statistical forest blend of the coarse levels and the single trees that
// the two finest levels paint.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/far/far_map.h"
#include "world/gen/trees/tree_layout.h"

namespace mf::world {

struct FarTree {
    int32_t x = 0;
    int32_t z = 0;
    std::array<float, 3> colour{};
    float radius = 0.0f;
    uint8_t form = 0;
    float height = 0.0f;
};

struct FarTreeLook {
    std::array<float, 3> colour{};
    float radius = 0.0f;
    float height = 0.0f;
};

// Context of the cell pass.
struct FarCellContext {
    uint64_t seed = 0;
    size_t level = 0;
    float cell = 2.0f;
};

// Context of the forest pass: the level's window and bounds.
struct FarForestContext {
    uint64_t seed = 0;
    FarLevelWindow window;
    float cell = 8.0f;
};

struct FarForestResult {
    FarCell cell;
    float expected = 0.0f;
};

// The tree-spot pass works on tree cells of this many blocks.
inline constexpr int32_t kFarTreeCell = 11;

// The 64-bit mix of the far sampling (two multiply steps, no final shift).
constexpr uint64_t far_mix(uint64_t v) {
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v;
}

// The biome byte of a column: the id for 1..27, 128 + sub-id for extended biomes, else 100.
uint8_t far_biome_byte(uint8_t biome_id, uint8_t sub_id);
// Whether ground of biome `biome_id` with surface `surface` (a block byte) carries trees.
bool far_tree_ground(uint8_t biome_id, uint8_t surface);
// Far-atlas tile of a top-face material tile; 255 = none.
uint8_t far_atlas_tile(uint32_t tile);

// Builds every river plan a far cell sample inside the block rectangle [x0, x1] × [z0, z1] can
// read, on the calling thread, so that the cell samplers on the far workers find them ready.
// Returns the number of regions asked for.
size_t await_far_rivers(uint64_t seed, int32_t x0, int32_t z0, int32_t x1, int32_t z1);

// One column condensed; waits for the river plan it needs, like every generation result.
FarCell sample_far_cell(uint64_t seed, int32_t x, int32_t z);
FarCell far_cell_job(const FarCellContext& context, std::pair<int32_t, int32_t> item);
FarCell merge_far_cells(const FarCell& c0, const FarCell& c1, const FarCell& c2, const FarCell& c3);
FarForestResult far_forest_job(const FarForestContext& context, const std::pair<uint64_t, FarCell>& item);
FarTreeLook far_tree_look(uint64_t seed, int32_t x, int32_t z, uint8_t variant, uint8_t kind, uint8_t species,
                          bool snowy);
// Item: tree cell (row, column).
std::vector<FarTree> far_tree_spots_job(const uint64_t& seed, std::pair<int32_t, int32_t> item);

// The own tree spot of an 11-block tile: position and form.
struct FarTreeSpot {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t form = 0;
};
std::optional<FarTreeSpot> tile_tree_spot(uint64_t seed, int32_t tx, int32_t tz);
// The spots of one tree tile in order: its own spot when it has one, then each present further
// spot as form 0.
std::vector<FarTreeSpot> tree_spot_list(const std::optional<FarTreeSpot>& own, const TreeSpots& further);

// Whether the seed's world repeats every 16384 blocks (a Biomes world without a map limit).
bool far_map_wraps(uint64_t seed);
// A coordinate of such a world brought into its repeating square, [-8192, 8192).
float far_wrap_position(float v);

// A tree tile of a wrapping world's repeating square, drawn whole periods away from its place.
// Ordered by (shift_z, row, shift_x, column): the order a move by whole periods keeps.
struct FarTreeTileCopy {
    int32_t shift_z = 0;
    int32_t row = 0;
    int32_t shift_x = 0;
    int32_t column = 0;
    auto operator<=>(const FarTreeTileCopy&) const = default;
};
// The tile copies whose spots can lie in the block rectangle [x0, x1] × [z0, z1] of a wrapping
// world, appended to `out` (not sorted, may repeat).
void wrapped_tree_tiles(int32_t x0, int32_t z0, int32_t x1, int32_t z1, std::vector<FarTreeTileCopy>& out);
// The trees of one tile copy: the spots whose own place lies in the repeating square, looked up
// there and moved by the copy's shift. Trees are keyed by their place in the square, so a far
// map a period away paints the same trees.
std::vector<FarTree> far_wrapped_tree_spots_job(const uint64_t& seed, FarTreeTileCopy item);

// The colour blend of a land cell towards its strata colour: packed red | green << 8 | blue << 16.
uint32_t blend_far_colours(const FarCell& cell, float w);

}  // namespace mf::world
