#include "app/frame_trace.h"

#include "app/app.h"
#include "app/open_world.h"
#include "app/scene.h"
#include "base/log.h"
#include "game/core/player.h"
#include "world/stream/world.h"

namespace mf::app {

diag::FrameTraceRecords frame_trace_records(const world::World& world, const game::Player* player,
                                            const diag::RenderStats& render) {
    diag::FrameTraceRecords r;
    const world::StreamCounts counts = world.stream_counts();
    r.world = {counts.loaded, counts.in_flight, counts.workers};
    r.render = render;
    if (player) {
        r.mode = player->mode == game::GameMode::Dreamer ? diag::Mode::Dreamer : diag::Mode::Normal;
        r.camera = static_cast<diag::CameraView>(std::min<uint8_t>(player->camera_mode, 2));
    }
    return r;
}

diag::Value::Object frame_trace_members(uint64_t frames, double frame_seconds,
                                        const std::array<float, 13>& shell, const SceneTimes& scene) {
    auto ms = [&](diag::CpuSystem s) { return diag::float_value(shell[static_cast<size_t>(s)]); };
    // The systems the frame routine times itself; the others are the renderer's or never timed.
    diag::Value::Object shell_ms{
        {"sim", ms(diag::CpuSystem::Sim)},   {"stream", ms(diag::CpuSystem::Stream)},
        {"ui", ms(diag::CpuSystem::Ui)},     {"prepare", ms(diag::CpuSystem::Prepare)},
        {"wait", ms(diag::CpuSystem::Wait)}, {"present", ms(diag::CpuSystem::Render)}};
    diag::Value::Object scene_ms{{"camera", diag::float_value(scene.camera)},
                                 {"world_parts", diag::float_value(scene.world_parts)},
                                 {"trees", diag::float_value(scene.trees)},
                                 {"actors", diag::float_value(scene.actors)},
                                 {"objects", diag::float_value(scene.objects)}};
    return {{"frames", frames},
            {"frame_ms", diag::float_value(frame_seconds * 1000.0)},
            {"shell_ms", std::move(shell_ms)},
            {"scene_ms", std::move(scene_ms)}};
}

void note_rendered_frame(App& app, const diag::RenderStats& stats, const SceneTimes& scene) {
    app.last_render = stats;
    if (!app.args.trace || app.trace_failed) return;
    const world::World* world = open_world(app);
    if (!world) return;
    if (!app.trace) {
        auto opened = diag::FrameTrace::open(*app.args.trace);
        if (!opened) {
            base::log("[trace] {}", opened.error().message());
            app.trace_failed = true;
            return;
        }
        app.trace = std::move(*opened);
    }
    diag::Value::Object own = frame_trace_members(app.frames, app.frame_seconds, app.shell_cpu_ms, scene);
    const auto line =
        diag::frame_trace_object(frame_trace_records(*world, open_player(app), stats), std::move(own));
    if (auto written = app.trace->write(line); !written) {
        base::log("[trace] {}", written.error().message());
        app.trace.reset();
        app.trace_failed = true;
    }
}

}  // namespace mf::app
