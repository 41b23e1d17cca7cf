#pragma once
// What the horizon scene counts of one far-terrain model along one eye path. Each frame the ground
// between the loaded area and the far edge is cut into 48-block cells; each cell is covered by one
// far-voxel level, by none (a hole) or by several (an overlap). Cells are remembered from frame to
// frame, so that flips back to an earlier state (flickers) and the on-screen size of a level change
// (pops) can be measured. The summary reduces the long lists to counts and percentiles.
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/report_numbers.h"
#include "world/lod/far_key.h"

namespace mf::probe {

inline constexpr float horizon_cell_size = 48.0f;
inline constexpr float horizon_focal_px = 883.992f;  // pixels per unit of tangent on a 1080-line image
inline constexpr uint64_t horizon_flicker_window = 30;
inline constexpr std::size_t horizon_flickers_kept = 30;
inline constexpr float horizon_pop_px = 8.0f;

// Cell codes: 0 a hole, level + 1 for a single level, 100 for an overlap.
inline constexpr uint8_t horizon_overlap_code = 100;

struct CellRecord {
    uint8_t code = 0;
    uint8_t previous = 0;
    uint64_t since = 0;
};

struct CellTrack {
    absl::flat_hash_map<std::pair<int32_t, int32_t>, CellRecord> cells;
    uint8_t last_flag = 2;  // 2 before the first frame
};

struct LevelChange {
    float distance = 0.0f;
    uint8_t level = 0;  // the finer of the two levels
    float gap_px = 0.0f;
};

struct PassStats {
    std::vector<float> gap_px;
    std::vector<float> jump_px;
    std::vector<base::json::Value> pops;
    std::vector<LevelChange> level_changes;
    std::vector<float> nearest_hole_m;
    std::vector<float> farthest_hole_m;
    std::vector<std::pair<float, float>> holes_points;
    std::vector<base::json::Value> holes_records;
    std::vector<base::json::Value> flickers;
    uint64_t frames = 0;
    uint64_t holes_cells = 0;
    uint64_t holes_frames = 0;
    uint64_t overlap_cells = 0;
    uint64_t overlap_frames = 0;
    uint64_t horizon_mesh_frames = 0;
    uint64_t horizon_mesh_toggles = 0;
    uint64_t flickers_within_30 = 0;
    uint64_t flip_backs = 0;
    uint64_t level_change_count = 0;
    uint64_t holes_appearances = 0;
    uint64_t peak_device_bytes = 0;
    uint64_t evicted_for_memory = 0;
    uint64_t occlusion_checked_frames = 0;
    uint64_t false_hidden = 0;
    uint64_t hidden_regions = 0;
};

// Whether a model shows a region.
using RegionTest = std::function<bool(const world::FarVoxelKey&)>;
// The far-voxel surface of a level at a block column: the ground top, or the water over it.
using FarSurface = std::function<std::optional<float>(uint8_t level, int32_t x, int32_t z)>;

// The surface of the far-voxel tiles of `seed` (built or read from the cache as needed).
FarSurface far_surface_of_seed(uint64_t seed);

// The gap between height `e` and the level-k surface near (x, z): the distance to the nearest
// neighbouring column across which the surface passes e, searched over 7 × 7 cells.
float surface_gap_at(const FarSurface& surface, uint8_t k, float x, float z, float e);

// One frame of the cell scan for the eye (x, z) over the ring [inner, 0.97 × reach].
void scan_lod_cells(CellTrack& track, PassStats& stats, uint64_t frame, float x, float z, float inner,
                    float reach, const RegionTest& shows, bool horizon_mesh, const FarSurface& surface);

// The report object of one model's statistics.
base::json::Value summarize_pop_stats(const PassStats& stats);

// Rounded to a whole number, halves away from zero; null when not finite.
base::json::Value horizon_round(double v);
using base::json::finite_or_null;

}  // namespace mf::probe
