#pragma once
// The performance scene: what one offscreen frame costs at seven fixed viewpoints (a town, a
// forest, a coast, a far mountain view at two view radii, the town in rain, the forest at night),
// cut into CPU parts, game-tick stages and GPU passes, written into perf.json.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "diag/stats_records.h"
#include "gpu/frame/renderer.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"

namespace mf::probe {

struct PerfSpot {
    std::string_view name;
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    int32_t view_chunks = 6;
    float clock = 220.0f;
    bool rain = false;
};

// Where the spots stand: the beach, woodland and peak columns, the focus point and the town
// centre (the focus point when the seed has no settlement).
struct PerfPlaces {
    std::array<int32_t, 2> beach{};
    std::array<int32_t, 2> wood{};
    std::array<int32_t, 2> peak{};
    std::array<float, 3> focus{};
    std::array<int32_t, 2> town{};
};
// The seven spots in table order; `height` is the ground height of a block column.
std::vector<PerfSpot> perf_spots(const PerfPlaces& places,
                                 const std::function<int32_t(int32_t, int32_t)>& height);
// Keeps, in table order, the spots named by one of the comma-separated pieces (no trimming).
void retain_listed_spots(std::vector<PerfSpot>& spots, std::string_view list);
// frac(clock / 1100) × 1440 in double precision, a negative fraction lifted by 1.
double perf_minutes_of_day(float clock);

// The frames' CPU parts, in the order a frame records them.
inline constexpr std::array<std::string_view, 14> kPerfParts{"sim_step",
                                                             "streaming",
                                                             "weather",
                                                             "parts_figures_vehicles",
                                                             "parts_weather",
                                                             "parts_ground_props",
                                                             "parts_tree_models",
                                                             "parts_seaside",
                                                             "parts_biome_motes",
                                                             "render_uploads",
                                                             "render_lights_uniforms",
                                                             "render_models",
                                                             "render_recording",
                                                             "submit_and_wait"};
// What a spot's timed frames leave for its report.
struct PerfSamples {
    std::map<std::string, std::vector<float>, std::less<>> parts;
    std::map<std::string, std::vector<float>, std::less<>> stages;
    std::array<std::vector<float>, 14> passes;  // in the renderer's pass order (gpu::pass_names)
    std::vector<float> gpu_totals;
    base::json::Value light_before;
    base::json::Value light_after;
    diag::RenderStats last;
    std::vector<models::PosedPart> last_parts;
    float far_voxel_wait_s = 0.0f;
};

// The "part_triangles_by_material" rows: at most 14 materials, most triangles first (ties in
// material order); a part of shape 0 has 12 triangles, one beyond `index_counts` none.
base::json::Value part_stats_by_material(std::span<const models::PosedPart> parts, std::array<float, 3> eye,
                                         std::span<const uint64_t> index_counts);
uint64_t distinct_part_shapes(std::span<const models::PosedPart> parts);
// {"bakes_shown", "last_bake_ms", "revision_bumps"} from the light reports before and after.
base::json::Value light_field_activity(const base::json::Value& before, const base::json::Value& after);
// The bytes of the far-voxel disk cache: the entries of each folder directly inside `dir`.
uint64_t far_voxel_disk_bytes(const std::optional<std::filesystem::path>& dir);
// The spot object of the report.
base::json::Value perf_spot_report(const PerfSpot& spot, PerfSamples samples,
                                   std::span<const uint64_t> index_counts, base::json::Value far_voxel_world,
                                   uint64_t disk_bytes);
// {"adapter_software", "frames", "resolution", "spots"}, written as perf.json into `out_dir`.
Result<base::json::Value> write_perf_report(const std::filesystem::path& out_dir,
                                            base::json::Value::Object spots, uint32_t width, uint32_t height,
                                            bool software);

// One offscreen frame of exactly `parts` (no parts of its own gathered), uploading `update`.
Result<diag::RenderStats> render_parts_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                             gpu::StreamingUpdate& update,
                                             std::vector<models::PosedPart> parts);

// The scene over the probe's world, game and renderer.
Result<base::json::Value> run_perf_probe(ProbeContext& ctx);

}  // namespace mf::probe
