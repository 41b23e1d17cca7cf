#pragma once
// The detail level of a model tree seen from afar, remembered per tree so that it does not
// flicker between levels (hysteresis) and changes with a timed cross-fade, and the occlusion
// shade baked into the points of a tree from its occupancy grid.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace mf::world {

inline constexpr float kTreeLodFadeSeconds = 0.4f;
// The world size of one pixel per metre of distance while the renderer has stored none: tan 32° / 540,
// a pixel of a 1080-line view 64° high.
inline constexpr float kDefaultTreePixelAngle = 0.0011571655f;

// The world size of one pixel per metre of distance in the view last rendered, 2 tan(fov / 2) over
// the viewport's height: the renderer stores it every frame and the tree level choice reads it
// (0 until a first frame is rendered). A value that is not positive and finite is not stored.
float tree_pixel_angle();
void set_tree_pixel_angle(float scale);

struct TreeLodEntry {
    uint8_t level = 0;
    uint8_t previous = 0;  // the level being dissolved out
    float start = 0.0f;    // clock seconds when the dissolve began
    bool dissolving = false;
    uint32_t seen = 0;  // frame at which the tree was last chosen
};

// The root cut mask last worked out for the tree of a key, with the tree it was for.
struct TreePartMask {
    uint8_t species = 0;
    uint8_t size = 0;
    uint16_t mask = 0;
};

// Per tree (keyed by its trunk column) the levels chosen, and a frame counter; and the root cut
// masks of the far trees, kept under the same lock (emptied whole past 60,000 trees).
struct TreeLodState {
    std::mutex mutex;
    uint32_t frame = 0;
    absl::flat_hash_map<std::pair<int32_t, int32_t>, TreeLodEntry> entries;
    absl::flat_hash_map<std::pair<int32_t, int32_t>, TreePartMask> part_masks;
};

// Locks the state for one frame: counts the frame and, every 64th frame, forgets the trees not
// chosen for more than 89 frames.
std::unique_lock<std::mutex> lock_tree_lod_state(TreeLodState& state);

// Forgets every tree's levels (the frame count stays): each tree starts afresh.
void clear_tree_lod_state(TreeLodState& state);

// The level (0..3) of a tree with level errors `errors` (metres) seen at `distance` (at least
// 1e-9) with an allowed error of `factor` metres per metre: the coarsest level whose error is
// below the allowed error.
uint8_t tree_lod_step(std::array<float, 3> errors, float distance, float factor);

struct TreeLodChoice {
    bool fading = false;
    uint8_t previous = 0;
    float fraction = 1.0f;  // of the cross-fade, 0..1
    uint8_t level = 0;      // 0 the full tree .. 3 the coarsest
};

// The level (0..3) of the tree `key` at `distance` metres, from the error sizes of levels 1..3
// (metres), at clock `time`: the coarsest level whose error stays below a pixel of the view, with
// a band around it so that a tree at the boundary keeps its level; the state must be locked.
// `tree_lod_override` forces its level at once without touching the state.
TreeLodChoice choose_tree_lod(TreeLodState& state, std::pair<int32_t, int32_t> key,
                              std::array<float, 3> errors, float distance, float time);

// The ground a standing tree's roots rest on: rectangles (x0, z0, x1, z1 in world metres, x0 ≤ x1,
// z0 ≤ z1) and, when `circle` is set, a circle that pulls root corners beyond it back to its rim.
struct TreeFootingShape {
    std::vector<std::array<float, 4>> rects;
    std::array<float, 2> centre{};
    float radius = 0.0f;
    bool circle = false;
};

// Which root sectors of a far tree take their cut piece (bit k for sector k): those none of whose
// footprints, turned by `yaw`, widened by `sx` and moved to (x, z), meets a rectangle of the
// footing. Every sector when there is no footing or it has no rectangle; none when tree cutting
// is switched off (`cut_enabled` false).
uint16_t tree_part_cut_mask(const std::array<std::vector<std::array<float, 8>>, 5>& sectors, float x, float z,
                            float yaw, float sx, const std::optional<TreeFootingShape>& footing,
                            bool cut_enabled);

// Whether a root footprint (four corners x, z in model space), placed as the cut mask places it,
// stays clear of every rectangle of the footing.
bool root_footprint_clear(const std::array<float, 8>& footprint, float x, float z, float yaw, float sx,
                          const TreeFootingShape& footing);

// A tree's occupancy: which cells of a box around it its wood and leaves fill.
struct TreeOccupancy {
    int32_t size_x = 0;
    int32_t size_y = 0;
    int32_t size_z = 0;
    std::vector<uint8_t> filled;  // x fastest, then z, then y

    bool at(int32_t x, int32_t y, int32_t z) const;
};

// The occupancy of voxel tree shape `shape` of a tree-shape table, with the trunk's origin at
// the grid's (origin_x, 0, origin_z).
TreeOccupancy tree_shape_occupancy(std::span<const std::byte> table, std::size_t shape);

// How open (0..1) the way out from a point (grid cell units) is along a direction: each filled
// cell the ray crosses before leaving the grid dims it.
float tree_openness(const TreeOccupancy& grid, std::array<float, 3> point, std::array<float, 3> direction);

// The baked shade of a tree point of that openness: 1 − strength × (1 − openness) / 0.72, kept
// within 0.34..1; `tree_point_shade(openness)` uses `tree_ao_strength`.
float tree_point_shade(float openness, float strength);
float tree_point_shade(float openness);

}  // namespace mf::world
