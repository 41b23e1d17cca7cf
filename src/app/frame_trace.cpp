#include "app/frame_trace.h"

#include "app/app.h"
#include "app/graphics.h"
#include "app/open_world.h"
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

void note_rendered_frame(App& app, const diag::RenderStats& stats) {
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
    diag::Value::Object own{{"frames", app.frames}};
    // The shadow maps (far, near) the frame redrew.
    if (app.graphics && app.graphics->renderer) {
        const gpu::ShadowRedraws& redraws = app.graphics->renderer->shadow_redraws;
        own.insert_or_assign("shadow_redraw", diag::Value::Array{redraws.far, redraws.near});
    }
    const auto line =
        diag::frame_trace_object(frame_trace_records(*world, open_player(app), stats), std::move(own));
    if (auto written = app.trace->write(line); !written) {
        base::log("[trace] {}", written.error().message());
        app.trace.reset();
        app.trace_failed = true;
    }
}

}  // namespace mf::app
