#include "probe/island_survey.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "probe/settle.h"
#include "probe/shots.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

constexpr int32_t kKelpReach = 26;
constexpr float kIslandDayClock = 98.0f;
constexpr float kIslandFov = 1.1868238f;
// As long as the habitat settle waits for chunks.
constexpr uint64_t kFarWaitSeconds = 64;

std::array<float, 2> normalise_or_zero(float a, float b) {
    const float k = 1.0f / std::sqrt(a * a + b * b);
    if (!std::isfinite(k) || !(k > 0.0f)) return {0.0f, 0.0f};
    return {a * k, b * k};
}

std::array<float, 3> as_floats(const std::array<int32_t, 3>& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

}  // namespace

SeabedShot nearest_kelp_bed(const std::function<SeabedShot(int32_t dx, int32_t dz)>& bed_at) {
    SeabedShot best;
    for (int32_t dz = -kKelpReach; dz <= kKelpReach; ++dz) {
        for (int32_t dx = -kKelpReach; dx <= kKelpReach; ++dx) {
            SeabedShot s = bed_at(dx, dz);
            if (s.found && (!best.found || s.offset_sq < best.offset_sq)) best = s;
        }
    }
    return best;
}

std::array<IslandShot, 3> island_survey_shots(const ProbeWorldReport& spots, const SeabedShot& kelp) {
    const auto c = as_floats(spots.coast);
    const auto r = as_floats(spots.reef);
    const auto v = as_floats(spots.river);
    const auto p = as_floats(spots.peak);
    const auto u = normalise_or_zero(c[0] - r[0], c[2] - r[2]);
    const std::array<float, 2> q{u[1], -u[0]};
    IslandShot beach{"ocean-beach",
                     {{r[0] + 12.0f * q[0], 9.0f, r[2] + 12.0f * q[1]},
                      {c[0] + 5.0f * u[0] + 19.0f * q[0], c[1], c[2] + 5.0f * u[1] + 19.0f * q[1]},
                      kIslandFov}};
    const auto w = normalise_or_zero(v[0] - p[0], v[2] - p[2]);
    IslandShot range{
        "mountain-range",
        {{p[0] - 7.0f * w[0], p[1] + 9.0f, p[2] - 7.0f * w[1]}, {v[0], v[1] + 11.0f, v[2]}, kIslandFov}};
    return {beach, range, IslandShot{"coastal-seagrass", kelp.camera, true}};
}

Result<void> render_until_whole(const ShotFrameSteps& steps, gpu::StreamingUpdate update,
                                std::string_view name) {
    // The cap only guards against a chunk queue that never drains.
    constexpr uint64_t kFrameLimit = 10000;
    bool far_given_up = false;
    for (uint64_t frame = 1;; ++frame) {
        auto stats = steps.render(update);
        if (!stats) return fail(std::move(stats.error()));
        update = {};
        const diag::FarRegionStats& far = stats->far_voxels;
        bool far_waiting = !far_given_up && far.wanted != 0 && !far.complete;
        if (far_waiting && steps.elapsed_seconds() > kFarWaitSeconds) {
            base::log(
                "[probe] {}: the far terrain is still incomplete ({} of {} tiles shown); taking the shot",
                name, far.regions, far.wanted);
            far_given_up = true;
            far_waiting = false;
        }
        if (stats->upload.queued == 0 && !far_waiting) {
            base::log("[probe] {}: {} frames, {} far tiles shown", name, frame, far.regions);
            return {};
        }
        if (frame >= kFrameLimit) return fail("Uploads never drained for " + std::string(name));
        if (far_waiting) {
            steps.pause();
            update = steps.pump();
        }
    }
}

Result<void> run_island_survey_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The island survey needs the GPU context and the probe world");
    const SeabedWorld seabed = seabed_world(*ctx.world);
    const SeabedShot kelp = nearest_kelp_bed([&](int32_t dx, int32_t dz) {
        return find_seabed_decor(seabed, spots.reef[0], spots.reef[2], dx, dz);
    });
    if (!kelp.found) return fail("No kelp bed found by the reef");
    for (const IslandShot& shot : island_survey_shots(spots, kelp)) {
        auto settled = settle_habitat_streaming(*ctx.world, shot.camera.eye);
        if (!settled) return fail(std::move(settled.error()));
        const auto start = std::chrono::steady_clock::now();
        ShotFrameSteps steps;
        steps.render = [&](gpu::StreamingUpdate& update) {
            return render_probe_frame(ctx, shot.camera, kIslandDayClock, update, {}, {}, shot.under_water);
        };
        steps.pump = [&] {
            const auto& e = shot.camera.eye;
            return gpu::streaming_update_from(world::stream_world(*ctx.world, e[0], e[1], e[2]));
        };
        steps.elapsed_seconds = [&] {
            return uint64_t(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                    .count());
        };
        steps.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        if (auto whole = render_until_whole(steps, std::move(*settled), shot.name); !whole)
            return fail(std::move(whole.error()));
        if (auto saved = save_probe_shot(ctx, shot.name); !saved) return fail(std::move(saved.error()));
    }
    return {};
}

}  // namespace mf::probe
