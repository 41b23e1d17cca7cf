#include "app/graphics.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/free_camera.h"
#include "app/play.h"
#include "base/env.h"
#include "base/log.h"
#include "game/game.h"
#include "game/map_wrap.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game/view.h"
#include "gpu/passes.h"
#include "gpu/renderer.h"
#include "gpu/screen.h"
#include "gpu/timings.h"
#include "gpu/world_parts.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace mf::app {

// The seed of the world shown with --skip-menu when no --seed is given.
inline constexpr std::uint64_t kDefaultViewSeed = 20260101;
// The view radius in chunks that the interactive frame derives its view distance from.
inline constexpr std::int32_t kViewRadius = 5;
// A morning sun.
inline constexpr float kDayClock = 120.0f;

struct Graphics {
    std::unique_ptr<rendu::Contexte> context;
    gpu::Screen screen;
    std::optional<gpu::Renderer> renderer;
    std::uint64_t slot = 0;
    bool rebuild = false;
    std::uint64_t rebuilds = 0;
    gpu::ScreenWindow window;

    ~Graphics() {
        if (!context) return;
        if (context->device) vkDeviceWaitIdle(context->device);
        if (renderer) gpu::destroy_renderer(*renderer, *context);
        renderer.reset();
        gpu::destroy_screen(screen, *context);
        const rendu::MemoryCounters left = rendu::memory_counters();
        base::log("[screen] torn down; device memory still registered: {} allocations, {} bytes", left.live,
                  left.live_bytes);
        context.reset();
    }
};

struct OpenWorld {
    world::World world;
    FreeCamera camera;
    // A stream result the renderer has not taken in yet; the pump waits while one is held, so
    // a skipped frame loses no mesh and keeps evictions in order.
    std::optional<gpu::StreamingUpdate> pending;
    double clock = 0.0;
    // The world as the renderer reads it, with the curvature eased every frame.
    gpu::SceneWorld scene_world;
    // The game played in this world; absent under the free camera.
    std::optional<game::Game> game;
    // The events of the frame so far, and the input record the frame's ticks share.
    PlayInput play;
    game::FrameInput input;
};

namespace {

Error from_rendu(const rendu::Error& error) {
    Error e(error.chain());
    if (const auto result = error.result()) return std::move(e).with_gpu_result(*result);
    return e;
}

gpu::ScreenWindow screen_window(SDL_Window* window) {
    gpu::ScreenWindow w;
    w.create_surface = [window](VkInstance instance) -> Result<VkSurfaceKHR> {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window, instance, &surface))
            return fail(Error(std::string("creating the window surface: ") + SDL_GetError()));
        return surface;
    };
    w.size = [window]() -> std::pair<std::uint32_t, std::uint32_t> {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return {0, 0};
        int width = 0;
        int height = 0;
        SDL_Vulkan_GetDrawableSize(window, &width, &height);
        return {static_cast<std::uint32_t>(std::max(width, 0)),
                static_cast<std::uint32_t>(std::max(height, 0))};
    };
    return w;
}

Result<std::vector<const char*>> surface_instance_extensions(SDL_Window* window) {
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr))
        return fail(Error(std::string("Vulkan surface extensions: ") + SDL_GetError()));
    std::vector<const char*> names(count);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, names.data()))
        return fail(Error(std::string("Vulkan surface extensions: ") + SDL_GetError()));
    names.resize(count);
    return names;
}

Result<void> rebuild_now(Graphics& g) {
    const std::uint32_t old_width = g.screen.width;
    const std::uint32_t old_height = g.screen.height;
    if (auto ok = gpu::rebuild_swapchain(g.screen, *g.context, g.window); !ok) return ok;
    if (auto ok =
            gpu::rebuild_world_gpu(*g.renderer, *g.context, g.screen.width, g.screen.height, g.screen.format);
        !ok)
        return fail(from_rendu(ok.error()));
    ++g.rebuilds;
    const rendu::MemoryCounters memory = rendu::memory_counters();
    base::log("[screen] swapchain #{}: {}x{} -> {}x{} · device memory {} allocations, {} MiB", g.rebuilds,
              old_width, old_height, g.screen.width, g.screen.height, memory.live, memory.live_bytes >> 20);
    return {};
}

// The swapchain image leaves the frame in the layout the present engine reads.
void to_present_layout(VkCommandBuffer cmd, VkImage image) {
    gpu::image_barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE);
}

gpu::SceneInput base_scene(double now, const gpu::SceneWorld& world) {
    gpu::SceneInput scene;
    scene.world = world;
    scene.day_clock = kDayClock;
    scene.view_distance = (static_cast<float>(kViewRadius) - 0.17f) * 24.0f;
    scene.now = now;
    return scene;
}

gpu::SceneInput camera_scene(const FreeCamera& camera, double now, const gpu::SceneWorld& world) {
    gpu::SceneInput scene = base_scene(now, world);
    scene.eye = camera.position;
    scene.target = camera.position + look_direction(camera);
    // The free camera flies in air: the display shaders read a camera value above 0.5 as under water.
    scene.camera_w = 0.0f;
    return scene;
}

gpu::SceneInput player_scene(const OpenWorld& open) {
    gpu::SceneInput scene = base_scene(open.clock, open.scene_world);
    const game::PlayerView view = game::player_view(*open.game, open.world);
    scene.eye = view.eye;
    scene.target = view.target;
    scene.camera_w = open.game->head_under ? 1.0f : 0.0f;
    return scene;
}

// The free camera replaces the game while MORROWFEN_FREE_CAMERA is "1" (a developer's view).
bool free_camera_wanted() {
    return base::env_is("MORROWFEN_FREE_CAMERA", "1");
}

glm::vec3 focus_point(const OpenWorld& open) {
    return open.game ? open.game->position : open.camera.position;
}

}  // namespace

Result<void> open_window_renderer(App& app) {
    if (app.graphics) return {};
    auto extensions = surface_instance_extensions(app.window);
    if (!extensions) return fail(std::move(extensions.error()));
    const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    auto context = rendu::create_vulkan_context(app.args.software, *extensions, device_extensions);
    if (!context) return fail(from_rendu(context.error()).context("Open Selvane Vulkan"));
    auto g = std::make_shared<Graphics>();
    g->context = std::move(*context);
    base::log("[gpu] {} · driver {}{}", g->context->appareil, g->context->pilote,
              g->context->logiciel ? " · software" : "");
    g->window = screen_window(app.window);
    auto screen = gpu::create_screen(*g->context, g->window);
    if (!screen) return fail(std::move(screen.error()));
    g->screen = std::move(*screen);
    auto renderer = gpu::create_renderer(*g->context, g->screen.width, g->screen.height, g->screen.format);
    if (!renderer) return fail(from_rendu(renderer.error()));
    g->renderer = std::move(*renderer);
    base::log("[screen] {}x{} {} · {} swapchain images", g->screen.width, g->screen.height,
              rendu::format_name(g->screen.format), g->screen.images.size());
    app.graphics = std::move(g);
    return {};
}

void open_free_camera_world(App& app) {
    const std::uint64_t seed = app.args.seed.value_or(kDefaultViewSeed);
    auto open = std::shared_ptr<OpenWorld>(new OpenWorld{
        // The workers pack each chunk into the renderer's vertex form: the render thread only uploads.
        .world = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Islands,
                                      kViewRadius, default_worker_count(app.args), &gpu::pack_built_chunk),
        .camera = {},
        .pending = std::nullopt,
        .clock = 0.0,
        .scene_world = {}});
    const auto& spawn = open->world.spawn_point;
    open->camera.position = {spawn[0], spawn[1] + 24.0f, spawn[2]};
    open->camera.pitch = -0.3f;
    if (free_camera_wanted()) {
        base::log("[app] world seed {} · free camera at ({:.1f}, {:.1f}, {:.1f})", seed,
                  open->camera.position.x, open->camera.position.y, open->camera.position.z);
    } else {
        // The surroundings are populated once the chunks around the player are loaded.
        open->game = game::new_game(open->world, false);
        const glm::vec3 p = open->game->position;
        base::log("[app] world seed {} · new game at ({:.1f}, {:.1f}, {:.1f})", seed, p.x, p.y, p.z);
    }
    open->scene_world = gpu::scene_world_of(open->world, focus_point(*open));
    app.world = std::move(open);
    app.ui.playing = true;
    app.ui.menu_open = false;
}

void update_free_camera_world(App& app, double frame_seconds) {
    if (!app.world) return;
    OpenWorld& open = *app.world;
    open.clock += frame_seconds;
    if (!open.game && app.focused)
        fly_camera(open.camera, held_flight_input(), static_cast<float>(frame_seconds));
    const glm::vec3 p = focus_point(open);
    gpu::ease_curvature(open.scene_world.curvature, static_cast<float>(frame_seconds), p);
    if (open.pending) return;
    open.pending = gpu::streaming_update_from(world::stream_world(open.world, p.x, p.y, p.z));
}

void turn_free_camera(App& app, float dx, float dy) {
    if (app.world && !app.world->game && app.cursor_grabbed) turn_camera(app.world->camera, dx, dy);
}

void note_game_event(App& app, const SDL_Event& event) {
    if (!app.world || !app.world->game || !app.cursor_grabbed) return;
    note_play_event(app.world->play, event, app.world->game->selected);
}

void begin_game_frame(App& app) {
    if (!app.world || !app.world->game) return;
    OpenWorld& open = *app.world;
    const bool control = app.focused && !app.ui.menu_open && !app.ui.inventory_open;
    open.input = take_frame_input(open.play, control);
    apply_mouse_look(*open.game, open.input);
    game::wrap_game_world(*open.game, open.world);
}

void tick_game(App& app) {
    if (!app.world || !app.world->game) return;
    OpenWorld& open = *app.world;
    // The time of day joins with the sky record; until then the game keeps its noon.
    game::game_tick(*open.game, open.world, open.input);
}

void end_game_frame(App& app) {
    if (!app.world || !app.world->game) return;
    game::Game& g = *app.world->game;
    // The chat history and the audio arrive with the HUD and the sound bank: lines go to the log,
    // cues are dropped.
    for (const std::string& line : g.chat)
        base::log("[chat] {}", line);
    g.chat.clear();
    g.sounds.clear();
}

const world::World* open_world(const App& app) {
    return app.world ? &app.world->world : nullptr;
}

game::Game* open_game(App& app) {
    return app.world && app.world->game ? &*app.world->game : nullptr;
}

void request_swapchain_rebuild(App& app) {
    if (app.graphics) app.graphics->rebuild = true;
}

Result<void> draw_world_frame(App& app) {
    Graphics& g = *app.graphics;
    rendu::Contexte& ctx = *g.context;
    if (g.rebuild) {
        if (auto ok = rebuild_now(g); !ok) return ok;
        g.rebuild = false;
    }
    auto start = gpu::wait_frame_fence(g.screen, ctx, g.slot);
    if (!start) return fail(std::move(start.error()));
    if (std::holds_alternative<gpu::SkipFrame>(*start)) {
        // The stream result stays pending for the next drawn frame.
        g.rebuild = true;
        return {};
    }
    const gpu::AcquiredFrame& frame = std::get<gpu::AcquiredFrame>(*start);
    if (const VkResult r = gpu::begin_frame_commands(ctx, frame.command_buffer); r != VK_SUCCESS)
        return fail(Error(rendu::result_text(r)).with_gpu_result(r).context("beginning the frame commands"));

    gpu::StreamingUpdate empty;
    gpu::StreamingUpdate& update = app.world && app.world->pending ? *app.world->pending : empty;
    gpu::SceneInput scene;
    if (app.world) {
        scene = app.world->game ? player_scene(*app.world)
                                : camera_scene(app.world->camera, app.world->clock, app.world->scene_world);
        gpu::gather_world_parts(app.world->world, scene.eye, static_cast<float>(app.world->clock),
                                scene.parts);
    } else {
        scene.day_clock = kDayClock;
    }
    auto stats = gpu::render_frame(*g.renderer, ctx, static_cast<std::uint32_t>(frame.slot),
                                   frame.command_buffer, frame.image, frame.view, scene, update);
    if (!stats) return fail(from_rendu(stats.error()).context("recording the frame"));
    if (app.world) app.world->pending.reset();
    to_present_layout(frame.command_buffer, frame.image);
    auto rebuild = gpu::submit_and_present(g.screen, ctx, frame);
    if (!rebuild) return fail(std::move(rebuild.error()));
    g.rebuild = *rebuild;
    g.slot = 1 - g.slot;
    return {};
}

void close_graphics(App& app) {
    app.graphics.reset();
    app.world.reset();
}

}  // namespace mf::app
