#pragma once
// Statistics records of the streamer and far terrain, the game's mode, view and death texts, and
// their JSON values for the frame trace and probe reports.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "base/report_numbers.h"
#include "world/lod/far_voxel_stats.h"

namespace mf::diag {

using base::json::Value;

struct FarMapStats {
    uint64_t levels = 0;
    uint64_t gpu_bytes = 0;
    uint64_t crowns = 0;
    float canopy_trees = 0.0f;
    uint64_t cards = 0;
    double bake_ms = 0.0;
    double mesh_ms = 0.0;
    uint32_t uploads = 0;
    uint64_t sampled = 0;
    uint64_t upload_bytes = 0;
    uint64_t vertices = 0;
};

struct FarRegionStats {
    uint64_t regions = 0, queued = 0, bytes = 0, triangles = 0, water_triangles = 0;
    bool complete = false;
    uint64_t wanted = 0, building = 0, evicted_for_memory = 0, occluded = 0, skirt_triangles = 0, staged = 0,
             swaps = 0, fading = 0;
};

// Section building: the far-voxel scheduler's record, written by write_section_build_stats.
using SectionBuildStats = world::FarVoxelStats;

// Mesh uploads and residency of one frame.
struct UploadStats {
    uint32_t meshes = 0;  // uploaded this frame
    uint64_t bytes = 0;   // of shared staging used
    uint64_t queued = 0;
    uint64_t resident = 0;
    uint64_t chunk_bytes = 0;
    uint64_t horizon_bytes = 0;
};

// What one rendered frame did (window or offscreen).
struct RenderStats {
    UploadStats upload;
    uint32_t culled_chunks = 0;
    uint32_t visible_chunks = 0;
    uint32_t shadow_chunks = 0;
    uint32_t far_shadow_chunks = 0;
    uint32_t active_lanterns = 0;
    uint32_t far_lights = 0;
    bool handheld_lantern = false;
    uint32_t detailed_lanterns = 0;
    uint32_t block_light_cells = 0;
    float block_light_ms = 0.0f;
    uint32_t visible_fixture_instances = 0;
    uint64_t fixture_triangles = 0;
    uint64_t triangles = 0;
    uint64_t chunk_triangles_skipped = 0;
    uint64_t horizon_triangles = 0;
    uint64_t meadow_patches = 0;
    uint64_t meadow_blades = 0;
    uint64_t meadow_triangles = 0;
    uint32_t actor_instances = 0;
    uint32_t visible_actor_instances = 0;
    uint32_t shadow_actor_instances = 0;
    uint64_t actor_triangles = 0;
    uint32_t actor_batches = 0;
    std::optional<float> gpu_ms;  // none when no timestamps were read
    std::optional<std::array<float, 3>> gpu_pass_ms;
    std::optional<std::array<float, 14>> gpu_passes;
    // Fragments rasterised per pixel of each camera pass, in gpu_passes' order (NaN for the
    // uploads, the shadow maps and passes not drawn); none when the frame's passes were not counted.
    std::optional<std::array<float, 14>> pass_overdraw;
    uint32_t draw_calls = 0;
    uint32_t pipeline_binds = 0;
    uint32_t fullscreen_passes = 0;
    std::array<float, 4> cpu_ms{};  // uploads, front end, recording, total
    float models_ms = 0.0f;         // of the front end: the model parts' preparation
    bool shadow_updated = false;
    FarMapStats far_map;
    FarRegionStats far_voxels;
};

// The renderer's own CPU parts of a frame, under the names the frame measures report them by:
// uploads, front end less the model parts, the model parts, recording.
struct RenderCpuPart {
    std::string_view name;
    float ms = 0.0f;
};
std::array<RenderCpuPart, 4> render_cpu_parts(const RenderStats& stats);

// Filled by the caller from the open world: loaded chunks, pending jobs, world workers.
struct WorkerStats {
    uint64_t loaded = 0, pending = 0, workers = 0;
};

// The game's shared values in the plain forms the writers read: the game sits above the
// diagnostics, so its callers copy their values into these.
enum class Mode : uint8_t { Normal, Dreamer };
enum class CameraView : uint8_t { First = 0, Rear = 1, Front = 2 };
struct FallShot {
    std::array<float, 3> start{}, via{}, end{}, focus{};
};
struct DeathCause {
    enum class Kind : uint8_t {
        Impact,
        Drowned,
        Rirarod,
        Thornhound,
        Beast,
        Frozen,
        Quicksand,
        Lava,
        Vacuum,
        Moon,
        Reentry
    };
    Kind kind = Kind::Impact;
    std::string species;  // the creature catalogue key, for Beast only
};

using base::json::finite_or_null;

Value write_upload_stats(const UploadStats& s);
Value write_render_stats(const RenderStats& s);
Value write_far_map_stats(const FarMapStats& s);
Value write_far_region_stats(const FarRegionStats& s);
Value write_section_build_stats(const SectionBuildStats& s);
Value write_worker_stats(const WorkerStats& s);
Value mode_to_json(Mode m);
Value camera_view_to_json(CameraView v);
Value death_cause_to_json(const DeathCause& c);
Value write_fall_shot(const FallShot& s);

// The two optional GPU-time members of a frame record: null when absent.
void write_gpu_pass_ms_field(Value::Object& o, const std::optional<std::array<float, 3>>& v);
void write_gpu_passes_field(Value::Object& o, const std::optional<std::array<float, 14>>& v);
// "overdraw_passes" (null where NaN) and "overdraw", their sum; neither when not counted.
void write_overdraw_fields(Value::Object& o, const std::optional<std::array<float, 14>>& v);

}  // namespace mf::diag
