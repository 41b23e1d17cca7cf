#pragma once
// Three reference pictures of the land around the spawn: the beach from the sea beside the reef,
// the mountains from behind the peak toward the river, and a kelp bed under water by the reef.
#include <array>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "probe/context.h"
#include "probe/geography.h"
#include "probe/view.h"

namespace mf::probe {

// The kelp bed nearest the reef among the offsets −26 … 26 (dz outer, dx inner): the smallest
// squared offset, the first met on a tie. `bed_at` answers for one offset.
SeabedShot nearest_kelp_bed(const std::function<SeabedShot(int32_t dx, int32_t dz)>& bed_at);

struct IslandShot {
    const char* name;
    ProbeCamera camera;
    bool under_water = false;
};
// "ocean-beach", "mountain-range" and "coastal-seagrass" (the kelp bed's own camera), in order.
std::array<IslandShot, 3> island_survey_shots(const ProbeWorldReport& spots, const SeabedShot& kelp);

// What taking one shot does between its decisions: render a frame taking an update, pump the
// world's streaming at the eye, the whole seconds since the shot began, the pause before a pump.
struct ShotFrameSteps {
    std::function<Result<gpu::RenderStats>(gpu::StreamingUpdate& update)> render;
    std::function<gpu::StreamingUpdate()> pump;
    std::function<uint64_t()> elapsed_seconds;
    std::function<void()> pause;
};
// Renders with `update` first, then again while chunk meshes wait to go up, and while the far
// terrain planned around the eye is not all shown: its tiles at a new eye arrive only through
// streaming, so every such frame follows a pump. The far terrain is waited for 64 whole seconds
// at most; the shot is then taken as it stands.
Result<void> render_until_whole(const ShotFrameSteps& steps, gpu::StreamingUpdate update,
                                std::string_view name);

// Fails with "No kelp bed found by the reef" before any picture; otherwise settles the world
// around each eye, renders until every upload is in and saves the shot.
Result<void> run_island_survey_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
