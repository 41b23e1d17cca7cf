#include "probe/shared/settle.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "base/json.h"
#include "base/log.h"
#include "gpu/lights/light_report.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

// As long as the habitat settle waits for chunks.
constexpr uint64_t kFarWaitSeconds = 64;

std::string eye_text(const std::array<float, 3>& eye) {
    std::string s = "[";
    for (size_t i = 0; i < 3; ++i) {
        std::string out;
        base::json::Writer w(out, false);
        w.f32(eye[i]);
        // A whole number is written without a decimal point.
        if (out.ends_with(".0")) out.resize(out.size() - 2);
        s += (i ? ", " : "") + out;
    }
    return s + "]";
}

}  // namespace

bool ProgressGuard::stalled(const std::array<uint64_t, 4>& mark, Clock::time_point now) {
    if (!mark_ || *mark_ != mark) {
        mark_ = mark;
        since_ = now;
        return false;
    }
    return now - since_ >= limit_;
}

std::array<uint64_t, 4> streaming_mark(const world::StreamCounts& counts, uint64_t upload_queued) {
    return {counts.loaded, counts.in_flight, counts.queued, upload_queued};
}

bool light_field_ready(const ProbeContext& ctx, const ProbeCamera& camera) {
    auto status = base::json::parse(
        gpu::renderer_light_report(*ctx.renderer, {camera.eye[0], camera.eye[1], camera.eye[2]}));
    if (!status) return false;
    auto flag = [&](std::string_view key) {
        const base::json::Value* v = status->find(key);
        return v && v->as_bool() && *v->as_bool();
    };
    return flag("field_current") && flag("grid_at_eye");
}

Result<bool> wait_for_light_field(const LightFieldSteps& steps) {
    constexpr int kAttempts = 40;
    constexpr uint32_t kPauseMs = 40;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (auto f = steps.frame(); !f) return fail(std::move(f.error()));
        if (steps.field_ready()) return true;
        steps.pause(kPauseMs);
    }
    return false;
}

Result<void> settle_light_field_steps(const LightFieldSteps& steps, uint32_t limit_seconds,
                                      const std::array<float, 3>& eye) {
    constexpr uint32_t kStreamPauseMs = 5;
    for (;;) {
        if (auto f = steps.frame(); !f) return fail(std::move(f.error()));
        if (steps.at_rest()) break;
        if (steps.elapsed_seconds() >= static_cast<double>(limit_seconds))
            return fail("streaming timed out at " + eye_text(eye));
        steps.pause(kStreamPauseMs);
    }
    auto waited = wait_for_light_field(steps);
    if (!waited) return fail(std::move(waited.error()));
    return {};
}

Result<void> settle_light_field(ProbeContext& ctx, const ProbeCamera& camera, uint32_t limit_seconds) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("Settling the light field needs the GPU context and the world");
    constexpr float kDayClock = 2.0f;
    const auto start = std::chrono::steady_clock::now();
    uint64_t upload_queued = 0;
    LightFieldSteps steps;
    // One streaming pass and one frame that takes in what it produced.
    steps.frame = [&]() -> Result<void> {
        gpu::StreamingUpdate update = gpu::streaming_update_from(
            world::stream_world(*ctx.world, camera.eye[0], camera.eye[1], camera.eye[2]));
        auto stats = render_probe_frame(ctx, camera, kDayClock, update);
        if (!stats) return fail(std::move(stats.error()));
        upload_queued = stats->upload.queued;
        return {};
    };
    steps.at_rest = [&] {
        const world::StreamCounts c = ctx.world->stream_counts();
        return c.loaded > 0 && world::streaming_at_rest(c) && upload_queued == 0;
    };
    steps.field_ready = [&] { return light_field_ready(ctx, camera); };
    steps.elapsed_seconds = [&] { return elapsed_seconds(start); };
    steps.pause = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return settle_light_field_steps(steps, limit_seconds, camera.eye);
}

Result<void> render_until_streamed(const StreamedFrameSteps& steps, gpu::StreamingUpdate first,
                                   std::string_view timed_out, bool need_loaded) {
    for (;;) {
        gpu::StreamingUpdate update = std::exchange(first, {});
        gpu::merge_streaming_update(update, steps.pump());
        auto stats = steps.render(update);
        if (!stats) return fail(std::move(stats.error()));
        const world::StreamCounts c = steps.counts();
        if ((!need_loaded || c.loaded > 0) && world::streaming_at_rest(c) && stats->upload.queued == 0)
            return {};
        if (steps.out_of_time()) return fail(std::string(timed_out));
    }
}

Result<void> render_until_streamed(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                   gpu::StreamingUpdate first, std::chrono::steady_clock::duration limit,
                                   std::string_view timed_out, bool need_loaded) {
    world::World& world = *ctx.world;
    const auto start = std::chrono::steady_clock::now();
    StreamedFrameSteps steps;
    steps.pump = [&] {
        return gpu::streaming_update_from(
            world::stream_world(world, camera.eye[0], camera.eye[1], camera.eye[2]));
    };
    steps.render = [&](gpu::StreamingUpdate& update) {
        return render_probe_frame(ctx, camera, time, update);
    };
    steps.counts = [&] { return world.stream_counts(); };
    steps.out_of_time = [&] { return std::chrono::steady_clock::now() - start >= limit; };
    return render_until_streamed(steps, std::move(first), timed_out, need_loaded);
}

Result<gpu::StreamingUpdate> settle_streaming(const SettleSteps& steps) {
    gpu::StreamingUpdate harvest;
    for (;;) {
        gpu::merge_streaming_update(harvest, steps.pump());
        if (steps.idle()) return harvest;
        if (steps.elapsed_seconds() > 64) return fail("Habitat streaming timed out");
        steps.pause();
    }
}

Result<gpu::StreamingUpdate> settle_habitat_streaming(world::World& world, std::array<float, 3> focus) {
    const auto start = std::chrono::steady_clock::now();
    SettleSteps steps;
    steps.pump = [&] {
        return gpu::streaming_update_from(world::stream_world(world, focus[0], focus[1], focus[2]));
    };
    steps.idle = [&] { return world::streaming_at_rest(world.stream_counts()); };
    steps.elapsed_seconds = [&] {
        return uint64_t(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count());
    };
    steps.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    return settle_streaming(steps);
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

Result<void> settle_and_draw(ProbeContext& ctx, const ProbeCamera& camera, float time, bool under_water,
                             std::string_view name) {
    if (!ctx.has_gpu() || !ctx.world) return fail("Settling a view needs the GPU context and the world");
    auto settled = settle_habitat_streaming(*ctx.world, camera.eye);
    if (!settled) return fail(std::move(settled.error()));
    const auto start = std::chrono::steady_clock::now();
    ShotFrameSteps steps;
    steps.render = [&](gpu::StreamingUpdate& update) {
        return render_probe_frame(ctx, camera, time, update, {}, {}, under_water);
    };
    steps.pump = [&] {
        const auto& e = camera.eye;
        return gpu::streaming_update_from(world::stream_world(*ctx.world, e[0], e[1], e[2]));
    };
    steps.elapsed_seconds = [&] {
        return uint64_t(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count());
    };
    steps.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    return render_until_whole(steps, std::move(*settled), name);
}

}  // namespace mf::probe
