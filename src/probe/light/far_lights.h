#pragma once
// Far lights: a hamlet of twelve torches 70 m and then 400 m from the spawn, seen at night from
// above the spawn without torches, with torches whose lamp light is off and with torches lit; the
// torches must brighten the frame from afar by more than their bare models do.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/stream/world.h"

namespace mf::probe {

// The ground height of a column, as `world_height_at` gives it.
using HeightFn = std::function<int32_t(int32_t x, int32_t z)>;

// Where a view's hamlet stands: the first direction whose column `distance` away has ground above
// 4, and that column with its height; without one, (1, 0, 0) and the spawn cell's own height.
struct Hamlet {
    std::array<int32_t, 3> direction{1, 0, 0};
    std::array<int32_t, 3> centre{};
};
Hamlet far_lights_hamlet(const std::array<int32_t, 3>& spawn_cell, int32_t distance, const HeightFn& height);
// Every direction whose column has ground above 4, in the fixed order; the fallback alone when
// none has.
std::vector<Hamlet> far_lights_hamlets(const std::array<int32_t, 3>& spawn_cell, int32_t distance,
                                       const HeightFn& height);

// The torches of a hamlet: a 4 x 3 grid 5 blocks apart, on the ground of each column that stands
// at 4 or above.
std::vector<world::BlockEdit> far_lights_torches(const std::array<int32_t, 3>& centre,
                                                 const HeightFn& height);

// The eye above the spawn column, higher the farther the hamlet (ground below 4 counts as 3).
std::array<float, 3> far_lights_eye(const std::array<int32_t, 3>& spawn_cell, int32_t spawn_ground,
                                    int32_t distance);

// The top of what stands on a column (ground and tree crowns), in blocks.
using ObstacleTopFn = std::function<float(int32_t x, int32_t z)>;

// The lowest eye height above (eye x, eye z) from which the line to `target` passes at least a
// block and a half over every column between, the hamlet's own grid and the eye's column left
// out. Hills and woods between the spawn and a hamlet would otherwise hide every torch.
float far_lights_sight_height(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                              const std::array<int32_t, 3>& centre, const ObstacleTopFn& top);

// A view's hamlet and eye. Of the directions whose column has ground above 4, the first one the
// eye sees from its usual height; when the hills or woods hide all of them, the one needing the
// least rise, with the eye raised until it sees it (by at most 96 blocks).
struct FarViewPlan {
    Hamlet hamlet;
    std::array<float, 3> eye{};
    float raised = 0.0f;  // how far the eye was lifted above its usual height
};
FarViewPlan far_lights_view_plan(const std::array<int32_t, 3>& spawn_cell, int32_t distance,
                                 const HeightFn& height, const ObstacleTopFn& top);

// One luma (0.2126 R + 0.7152 G + 0.0722 B) per whole 4-byte pixel.
std::vector<double> frame_lumas(std::span<const uint8_t> rgba);

// How much one frame brightens another over their common pixels: the pixels brighter by more
// than 5, and the gains summed (negative ones as 0) and rounded half away from zero.
struct Brightening {
    uint64_t pixels = 0;
    double gain = 0.0;
};
Brightening brightening(std::span<const double> base, std::span<const double> lit);

// The failure message of a view, or none when its torches show: more than 20 pixels beyond those
// the bare models brighten, at least one torch and at least one far light pool.
std::optional<std::string> far_lights_view_failure(std::string_view view, uint64_t lit, uint64_t bare,
                                                   uint64_t torches, uint64_t far_light_pools);

// The result object ({views..., "failures"}) written as "far-lights.json", then returned, or the
// failures joined by "; " as the error.
Result<base::json::Value> finish_far_lights(const std::filesystem::path& out_dir,
                                            base::json::Value::Object views,
                                            const std::vector<std::string>& failures);

// The scene on a world of its own from the run's seed ("far_lights" beside the torch tunnel).
Result<base::json::Value> run_far_lights_probe(ProbeContext& ctx);

}  // namespace mf::probe
