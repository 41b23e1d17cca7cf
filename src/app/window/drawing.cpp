#include "app/window/drawing.h"

#include <SDL.h>

#include <algorithm>

#include "app/play/open_world.h"
#include "app/scene/scene.h"
#include "app/scene/tree_parts.h"
#include "app/window/app.h"
#include "app/window/debug_view.h"
#include "app/window/frame_trace.h"
#include "app/window/graphics.h"
#include "app/window/interface.h"
#include "app/worlds/saves.h"
#include "base/log.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/timings.h"
#include "rendu/contexte.h"
#include "rendu/ressources.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/body_relief.h"
#include "world/seeds/world_kind.h"

namespace mf::app {
namespace {

// Records a copy of the drawn image into `into` (4 bytes a pixel), leaving the image as it was.
void copy_drawn_image(VkCommandBuffer cmd, VkImage image, uint32_t width, uint32_t height, VkBuffer into) {
    gpu::image_barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                       VK_ACCESS_2_TRANSFER_READ_BIT);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, into, 1, &region);
    gpu::image_barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                       VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                       VK_ACCESS_2_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
}

bool is_bgr(VkFormat format) {
    return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
}

// The home world's map picture for its globe in the sky, once its bake is done. Every home world
// has one, wrapping or not: the Moon's sky shows the home world whatever its kind.
void hand_home_map(App& app, gpu::Renderer& renderer) {
    gpu::offer_planet_bake(renderer.planet_images, world::shared_view_snapshot(home_world_seed(app)));
}

// The Moon's relief map for its globe, asked for once the player is out in space: the first ask
// starts its bake in the background, so play on the ground pays neither the bake nor the map's
// memory. Every world but the Moon itself and Hell shows the Moon overhead.
void hand_moon_relief(App& app, gpu::Renderer& renderer, const glm::vec3& eye) {
    const world::WorldKind kind = app.world->world.kind();
    if (kind == world::WorldKind::Moon || kind == world::WorldKind::Hell) return;
    if (!gpu::eye_in_space(eye)) return;
    gpu::offer_body_relief(
        renderer.body_relief,
        world::body_relief_cached(world::kMoonBodyKind, world::moon_seed(home_world_seed(app))));
}

// Logs, once, when the first frame with a world in it has gone to the window.
void note_world_frame_shown(Graphics& g) {
    if (g.world_frame_shown || !g.world_frame_at || g.screen.presents < g.world_frame_at) return;
    g.world_frame_shown = true;
    base::log("[app] first world frame presented");
}

}  // namespace

void hand_view_setting(const App& app, gpu::Renderer& renderer) {
    renderer.view = view_range_setting(app);
}

Result<void> draw_world_frame(App& app) {
    Graphics& g = *app.graphics;
    rendu::Contexte& ctx = *g.context;
    if (g.rebuild) {
        if (auto ok = rebuild_now(g); !ok) return ok;
        g.rebuild = false;
    }
    const double wait_start = monotonic_seconds();
    auto start = gpu::wait_frame_fence(g.screen, ctx, g.slot);
    note_shell_time(app, diag::CpuSystem::Wait, wait_start);
    if (!start) return fail(std::move(start.error()));
    if (std::holds_alternative<gpu::SkipFrame>(*start)) {
        // The stream result stays pending for the next drawn frame.
        g.rebuild = true;
        return present_held_frame(app);
    }
    const gpu::AcquiredFrame& frame = std::get<gpu::AcquiredFrame>(*start);
    if (const VkResult r = gpu::begin_frame_commands(ctx, frame.command_buffer); r != VK_SUCCESS)
        return fail(Error(rendu::result_text(r)).with_gpu_result(r).context("beginning the frame commands"));

    const double ui_start = monotonic_seconds();
    const gpu::UiDrawList* ui_list = paint_interface(app);
    note_shell_time(app, diag::CpuSystem::Ui, ui_start);
    // Under the loading screen the uploads keep the stream going; while the screen only waits on
    // the preparation of the surroundings the scene is not drawn at all, since nothing shows it.
    const bool uploads_only = app.world && g.renderer && interface_waits_on_preparation(app);
    const bool scene_drawn = app.world && g.renderer && !uploads_only;
    std::optional<diag::RenderStats> drawn_stats;
    SceneTimes scene_times;
    if (g.renderer) g.renderer->pass_timings = pass_timings_read(app);
    if (uploads_only) {
        gpu::StreamingUpdate empty;
        gpu::StreamingUpdate& update = app.world->pending ? *app.world->pending : empty;
        hand_view_setting(app, *g.renderer);
        const gpu::SceneInput scene = build_scene(*app.world, worn_set(app), &scene_times);
        auto recorded = gpu::record_stream_uploads(*g.renderer, ctx, static_cast<std::uint32_t>(frame.slot),
                                                   frame.command_buffer, scene, update);
        if (!recorded) return fail(from_rendu(recorded.error()).context("recording the frame's uploads"));
        app.world->pending.reset();
    }
    if (scene_drawn) {
        gpu::StreamingUpdate empty;
        gpu::StreamingUpdate& update = app.world->pending ? *app.world->pending : empty;
        hand_view_setting(app, *g.renderer);
        hand_home_map(app, *g.renderer);
        update_open_weather(app, *g.renderer);
        const gpu::SkyOverride sky = open_world_sky(app);
        gpu::set_sky_override(*g.renderer, sky.clock, sky.weather);
        const double scene_start = monotonic_seconds();
        const gpu::SceneInput scene = build_scene(*app.world, worn_set(app), &scene_times);
        hand_moon_relief(app, *g.renderer, scene.eye);
        hand_tree_crowns(app.world->world, scene.eye, g.renderer->light_field.occluders);
        note_shell_time(app, diag::CpuSystem::Prepare, scene_start);
        auto stats = gpu::render_frame(*g.renderer, ctx, static_cast<std::uint32_t>(frame.slot),
                                       frame.command_buffer, frame.image, frame.view, scene, update);
        if (!stats) return fail(from_rendu(stats.error()).context("recording the frame"));
        drawn_stats = std::move(*stats);
        app.world->pending.reset();
    }
    if (g.ui_painter) {
        static const gpu::UiDrawList nothing;
        // Without the scene the interface starts from the house navy.
        auto drawn =
            gpu::record_ui(*g.ui_painter, ctx, static_cast<std::uint32_t>(frame.slot), frame.command_buffer,
                           frame.image, frame.view, g.screen.width, g.screen.height,
                           ui_list ? *ui_list : nothing, !scene_drawn, {0.0f, 0.003f, 0.021f, 1.0f});
        if (!drawn) return fail(from_rendu(drawn.error()).context("recording the interface"));
    }
    // A trip about to switch keeps this frame as the picture its crossfade starts from.
    std::optional<rendu::Tampon> still;
    const uint64_t still_bytes = uint64_t{g.screen.width} * g.screen.height * 4;
    if (app.trip.capture_wanted && scene_drawn) {
        app.trip.capture_wanted = false;
        const bool four_bytes = is_bgr(g.screen.format) || g.screen.format == VK_FORMAT_R8G8B8A8_UNORM ||
                                g.screen.format == VK_FORMAT_R8G8B8A8_SRGB;
        if (g.screen.copyable && four_bytes) {
            auto buffer = rendu::create_buffer(
                ctx, still_bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
            if (buffer) {
                still = *buffer;
                copy_drawn_image(frame.command_buffer, frame.image, g.screen.width, g.screen.height,
                                 still->buffer);
            } else {
                base::log("[app] dimension-crossfade: {}", from_rendu(buffer.error()).chain());
            }
        }
    }
    gpu::record_frame_hand_off(g.screen, frame.command_buffer, frame.image);
    // This frame's place among the presents: after the one still pending, if any.
    const uint64_t shown_at = g.screen.presents + (g.screen.pending_present ? 2 : 1);
    if (scene_drawn && !g.world_frame_at) g.world_frame_at = shown_at;
    const double present_start = monotonic_seconds();
    auto rebuild = gpu::submit_and_present(g.screen, ctx, frame);
    note_shell_time(app, diag::CpuSystem::Render, present_start);
    // Noted once submitted, so that the trace line holds this frame's submission and present.
    if (drawn_stats) note_rendered_frame(app, *drawn_stats, scene_times);
    note_world_frame_shown(g);
    if (still) {
        vkQueueWaitIdle(ctx.queue);
        if (auto bytes = rendu::read_buffer_bytes(*still, ctx, still_bytes))
            keep_crossfade_capture(app.trip.crossfade, *bytes, g.screen.width, g.screen.height,
                                   is_bgr(g.screen.format));
        rendu::destroy_buffer(*still, ctx);
    }
    if (!rebuild) return fail(std::move(rebuild.error()));
    g.rebuild = *rebuild;
    g.slot = 1 - g.slot;
    return {};
}

Result<void> present_held_frame(App& app) {
    if (!app.graphics) return {};
    Graphics& g = *app.graphics;
    auto rebuild = gpu::present_pending(g.screen, *g.context);
    if (!rebuild) return fail(std::move(rebuild.error()));
    g.rebuild = g.rebuild || *rebuild;
    note_world_frame_shown(g);
    return {};
}

// The plain window (no renderer, until the menus arrive) is filled black through SDL's window
// surface, and the frame is held to about 1/60 s so the loop does not spin.
Result<void> render_frame(App& app) {
    if (app.graphics) return draw_world_frame(app);
    const double start = monotonic_seconds();
    if (SDL_Surface* surface = SDL_GetWindowSurface(app.window)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(app.window);
    }
    const double left = kTickSeconds - (monotonic_seconds() - start);
    if (left > 0.0) SDL_Delay(static_cast<Uint32>(std::clamp(left * 1000.0, 0.0, 17.0)));
    return {};
}

}  // namespace mf::app
