#include "app/graphics.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/debug_view.h"
#include "app/frame_trace.h"
#include "app/free_camera.h"
#include "app/i18n.h"
#include "app/play.h"
#include "app/seams.h"
#include "app/trips.h"
#include "app/window.h"
#include "audio/place_ambience.h"
#include "base/env.h"
#include "base/log.h"
#include "game/game.h"
#include "game/items/inventory.h"
#include "game/items/pack.h"
#include "game/map_wrap.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game/view.h"
#include "gpu/passes.h"
#include "gpu/renderer.h"
#include "gpu/screen.h"
#include "gpu/timings.h"
#include "gpu/ui_painter.h"
#include "gpu/world_parts.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "save/store.h"
#include "save/worlds.h"
#include "ui/context.h"
#include "ui/debug_panel.h"
#include "ui/menus.h"
#include "ui/root.h"
#include "ui/sdl_input.h"
#include "ui/setup.h"
#include "ui/text.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/fluids.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace mf::app {

// The seed of the world shown with --skip-menu when no --seed is given.
inline constexpr std::uint64_t kDefaultViewSeed = 20260101;
// A morning sun.
inline constexpr float kDayClock = 120.0f;

struct Graphics {
    std::unique_ptr<rendu::Contexte> context;
    gpu::Screen screen;
    std::optional<gpu::Renderer> renderer;
    std::optional<gpu::UiPainter> ui_painter;
    std::uint64_t slot = 0;
    bool rebuild = false;
    std::uint64_t rebuilds = 0;
    gpu::ScreenWindow window;

    ~Graphics() {
        if (!context) return;
        if (context->device) vkDeviceWaitIdle(context->device);
        if (renderer) gpu::destroy_renderer(*renderer, *context);
        renderer.reset();
        if (ui_painter) gpu::destroy_ui_painter(*ui_painter, *context);
        ui_painter.reset();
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
    audio::PlaceAmbience place_sounds;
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
    if (g.renderer) {
        if (auto ok = gpu::rebuild_world_gpu(*g.renderer, *g.context, g.screen.width, g.screen.height,
                                             g.screen.format);
            !ok)
            return fail(from_rendu(ok.error()));
    }
    if (g.ui_painter) {
        if (auto ok = gpu::set_ui_target_format(*g.ui_painter, *g.context, g.screen.format); !ok)
            return fail(from_rendu(ok.error()));
    }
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
    // The camera's state byte: whether the eye is inside lava.
    scene.state_byte = world::point_in_lava(open.world, {view.eye.x, view.eye.y, view.eye.z}) ? 1 : 0;
    // A torch or lantern in hand is drawn and lights the frame.
    const game::Slot held = game::held_item(*open.game);
    const world::HeldFixture fixture = held == game::item::Torch     ? world::HeldFixture::Torch
                                       : held == game::item::Lantern ? world::HeldFixture::Lantern
                                                                     : world::HeldFixture::None;
    if (open.game->camera_mode == 0 && !open.game->fallen)
        world::push_held_fixture(fixture, view.eye, view.target - view.eye, static_cast<float>(open.clock),
                                 scene.instances);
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
    auto painter = gpu::create_ui_painter(*g->context, g->screen.format);
    if (!painter) return fail(from_rendu(painter.error()).context("creating the interface painter"));
    g->ui_painter = std::move(*painter);
    base::log("[screen] {}x{} {} · {} swapchain images", g->screen.width, g->screen.height,
              rendu::format_name(g->screen.format), g->screen.images.size());
    app.graphics = std::move(g);
    return {};
}

Result<void> ensure_world_renderer(App& app) {
    Graphics& g = *app.graphics;
    if (g.renderer) return {};
    auto renderer = gpu::create_renderer(*g.context, g.screen.width, g.screen.height, g.screen.format);
    if (!renderer) return fail(from_rendu(renderer.error()));
    g.renderer = std::move(*renderer);
    return {};
}

// A world streamed at the settings' view radius, not yet holding a game.
std::shared_ptr<OpenWorld> create_open_world(App& app, uint64_t seed, const WorldChoice& choice) {
    return std::shared_ptr<OpenWorld>(new OpenWorld{
        // The workers pack each chunk into the renderer's vertex form: the render thread only uploads.
        .world = world::World::create(seed, choice.forest, choice.kind, settings_view_radius(app),
                                      default_worker_count(app.args), &gpu::pack_built_chunk),
        .camera = {},
        .pending = std::nullopt,
        .clock = 0.0,
        .scene_world = {}});
}

void open_free_camera_world(App& app) {
    const WorldChoice choice = choose_world_at_start(app, kDefaultViewSeed);
    const std::uint64_t seed = choice.seed;
    auto open = create_open_world(app, seed, choice);
    const auto& spawn = open->world.spawn_point;
    open->camera.position = {spawn[0], spawn[1] + 24.0f, spawn[2]};
    open->camera.pitch = -0.3f;
    if (free_camera_wanted()) {
        base::log("[app] world seed {} · free camera at ({:.1f}, {:.1f}, {:.1f})", seed,
                  open->camera.position.x, open->camera.position.y, open->camera.position.z);
    } else {
        // The surroundings are populated once the chunks around the player are loaded.
        open->game = game::new_game(open->world, false);
        restore_saved_world(app, open->world, &*open->game);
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
    const bool in_play = !app.ui.menu_open;
    const glm::vec3 ear = g.position + glm::vec3(0.0f, g.eye_height, 0.0f);
    if (const auto pop = audio::update_place_ambience(
            app.world->place_sounds, app.world->world, {ear.x, ear.y, ear.z},
            static_cast<float>(app.frame_seconds), g.head_under != 0, in_play, in_play ? 1.0f : 0.42f))
        game::push_sound_at(g, "lava_pop", glm::vec3(pop->position[0], pop->position[1], pop->position[2]),
                            pop->volume, pop->pitch);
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

// ---- The interface --------------------------------------------------------------------------

// A world being opened from the menus: the loading screen shows its stage and progress.
struct WorldLoad {
    ui::WorldRequest request;
    std::string caption;
    std::string title;
    double started = 0.0;
    uint64_t tip_seed = 0;
    int step = 0;
    std::string stage = "save";
    uint64_t done = 0;
    uint64_t total = 0;
    float progress = 0.0f;
    std::optional<double> finished_at;
};

struct Interface {
    ui::UiContext ctx;
    ui::UiState state;
    gpu::UiDrawList draw_list;
    std::vector<ui::UiAction> actions;
    std::optional<WorldLoad> load;
    save::SaveStore store;
};

namespace {

// The chunks around the player that must be built before play starts (radius in chunks).
constexpr int32_t kReadyRadius = 2;
constexpr double kLoadFadeOut = 0.35;

const gpu::UiDrawList& interface_draw_list(const Interface& i) {
    return i.draw_list;
}

void sync_ui_flags(App& app) {
    if (!app.interface) return;
    const ui::UiState& st = app.interface->state;
    app.ui.playing = app.world && !app.interface->load && st.mode == ui::UiMode::Playing;
    app.ui.menu_open = st.mode != ui::UiMode::Playing || app.interface->load.has_value();
    app.ui.inventory_open = st.inventory_open;
    update_cursor_grab(app);
}

ui::LoadingView loading_view(const WorldLoad& load, double now) {
    ui::LoadingView v;
    v.stage = ui::loading_stage_text(load.stage, load.done, load.total);
    v.caption = load.caption;
    v.title = load.title;
    v.tip_seed = load.tip_seed;
    v.elapsed = now - load.started;
    v.progress = load.finished_at ? 1.0f : load.progress;
    const float fade_in = std::clamp(float((v.elapsed - 0.3) / 0.2), 0.0f, 1.0f);
    const float fade_out = load.finished_at ? 1.0f - float((now - *load.finished_at) / kLoadFadeOut) : 1.0f;
    v.opacity = std::min(1.0f, std::max(0.0f, fade_out * fade_in));
    return v;
}

ui::InventoryView inventory_view(const game::Game& game) {
    ui::InventoryView view;
    view.dreamer = game.mode == game::GameMode::Dreamer;
    const game::Pockets& pack = game::pack_in_use(game);
    for (size_t i = 0; i < view.cells.size(); ++i) {
        const game::Stack& c = pack.at(i);
        view.cells[i] = {c.empty() ? uint16_t(0xFFFF) : uint16_t(c.item), c.amount};
    }
    view.cursor = {pack.cursor.empty() ? uint16_t(0xFFFF) : uint16_t(pack.cursor.item), pack.cursor.amount};
    return view;
}

ui::DebugPanel debug_panel_of(const diag::DebugOverlay& overlay) {
    ui::DebugPanel panel{overlay.header, {}};
    for (const diag::DebugCard& card : overlay.cards) {
        ui::DebugPanelCard& c = panel.cards.emplace_back();
        c.title = card.title;
        for (const diag::DebugRow& row : card.rows)
            c.rows.push_back({row.label, row.value});
    }
    return panel;
}

void interface_pass(App& app) {
    if (!app.interface || !app.graphics) return;
    Interface& in = *app.interface;
    const double now = monotonic_seconds();
    ui::sdl_frame_input(in.ctx, app.window, !app.cursor_grabbed);
    ui::begin_ui_frame(in.ctx, float(app.graphics->screen.width), float(app.graphics->screen.height), now);
    bool covered = false;
    if (in.load) {
        const ui::LoadingView view = loading_view(*in.load, now);
        covered = view.opacity >= 1.0f;
        ui::loading_screen(in.ctx, ui::screen_rect(in.ctx), view);
    }
    if (!covered) {
        ui::FrameSnapshot snapshot;
        if (const game::Game* game = app.world && app.world->game ? &*app.world->game : nullptr) {
            snapshot.health = game->health;
            snapshot.inventory = inventory_view(*game);
        }
        snapshot.menu_loading = in.load.has_value();
        snapshot.loading_progress = in.load ? in.load->progress : 0.0f;
        std::vector<ui::UiAction> actions = ui::draw_ui(in.state, in.ctx, snapshot);
        in.actions.insert(in.actions.end(), actions.begin(), actions.end());
        if (app.debug.model && debug_view_shown(app.debug) && !in.load &&
            in.state.mode == ui::UiMode::Playing)
            ui::paint_debug_panel(in.ctx, debug_panel_of(*app.debug.model));
    }
    ui::end_ui_frame(in.ctx, in.draw_list);
}

world::WorldKind kind_of(const world::GeneratorOptions& options) {
    return options.world_type == world::WorldType::Islands ? world::WorldKind::Islands
                                                           : world::WorldKind::Biomes;
}

// Opens the world of `seed` with a new game at its spawn, as the loading screen's heavy step.
void open_menu_world(App& app, uint64_t seed, const world::GeneratorOptions& options, bool dreamer) {
    world::register_world_settings(seed, options);
    // A world saved before opens as it was left: its player, its forest and kind.
    WorldChoice choice{.seed = seed, .forest = world::ForestGenerator::Models, .kind = kind_of(options)};
    const bool saved = load_saved_world(app, choice);
    auto open = create_open_world(app, seed, choice);
    open->game = game::new_game(open->world, false);
    if (!saved) open->game->mode = dreamer ? game::GameMode::Dreamer : game::GameMode::Normal;
    restore_saved_world(app, open->world, &*open->game);
    open->scene_world = gpu::scene_world_of(open->world, focus_point(*open));
    const glm::vec3 p = open->game->position;
    base::log("[app] world seed {} · opened from the menus at ({:.1f}, {:.1f}, {:.1f})", seed, p.x, p.y, p.z);
    app.world = std::move(open);
}

// The heavy step of a load; an error ends the load and returns to the menus.
Result<void> open_requested_world(App& app, WorldLoad& load) {
    Interface& in = *app.interface;
    if (auto ok = ensure_world_renderer(app); !ok) return ok;
    if (const auto* wanted = std::get_if<ui::NewWorld>(&load.request)) {
        uint64_t seed = 0;
        if (wanted->seed) {
            seed = *wanted->seed;
        } else {
            auto drawn = save::new_world_seed(in.store);
            if (!drawn) return fail(std::move(drawn.error()));
            seed = *drawn;
        }
        const game::GameMode mode = wanted->dreamer ? game::GameMode::Dreamer : game::GameMode::Normal;
        auto key = save::create_world(in.store, seed, wanted->name, mode, wanted->options, save::unix_now());
        if (!key) return fail(std::move(key.error()));
        open_menu_world(app, seed, wanted->options, wanted->dreamer);
        return {};
    }
    const std::string& key = std::get<ui::OpenWorld>(load.request).key;
    const auto seed = save::parse_decimal_u64(key);
    if (!seed || !save::is_world_key(key)) return fail(Error("Invalid world"));
    const auto meta = save::read_world_meta(in.store.folder, key);
    const world::GeneratorOptions options = meta ? meta->options : world::GeneratorOptions{};
    open_menu_world(app, *seed, options, meta && meta->mode == "dreamer");
    return {};
}

// The chunks within kReadyRadius of the player that are loaded, and how many there are.
std::pair<uint64_t, uint64_t> ready_chunks(const OpenWorld& open) {
    const glm::vec3 p = focus_point(open);
    const int32_t cx = int32_t(std::floor(p.x / float(world::kChunkSize)));
    const int32_t cz = int32_t(std::floor(p.z / float(world::kChunkSize)));
    uint64_t done = 0, total = 0;
    for (int32_t dz = -kReadyRadius; dz <= kReadyRadius; ++dz)
        for (int32_t dx = -kReadyRadius; dx <= kReadyRadius; ++dx) {
            ++total;
            if (open.world.is_chunk_loaded((cx + dx) * world::kChunkSize, (cz + dz) * world::kChunkSize))
                ++done;
        }
    return {done, total};
}

void start_world_load(App& app, ui::WorldRequest request) {
    Interface& in = *app.interface;
    WorldLoad load;
    const bool fresh = std::holds_alternative<ui::NewWorld>(request);
    load.caption = translate(fresh ? "menu.load.creating" : "menu.load.opening");
    if (fresh) {
        load.title = std::get<ui::NewWorld>(request).name;
    } else {
        const std::string& key = std::get<ui::OpenWorld>(request).key;
        const auto it = std::find_if(in.state.worlds.begin(), in.state.worlds.end(),
                                     [&](const ui::WorldEntry& w) { return w.key == key; });
        load.title = it != in.state.worlds.end() ? it->meta.name : key;
    }
    load.request = std::move(request);
    load.started = monotonic_seconds();
    load.tip_seed = uint64_t(std::time(nullptr)) % 10;
    load.stage = fresh ? "terrain" : "save";
    in.load = std::move(load);
}

}  // namespace

void open_interface(App& app) {
    if (app.interface || !app.graphics) return;
    auto in = std::make_shared<Interface>();
    Graphics* g = app.graphics.get();
    in->ctx.textures.upload = [g](std::string_view name, uint32_t w, uint32_t h,
                                  std::span<const uint8_t> rgba) {
        auto id = gpu::upload_ui_texture(*g->ui_painter, *g->context, w, h, rgba);
        if (!id) {
            base::log("[ui] picture {}: {}", name, id.error().chain());
            return uint32_t(0);
        }
        return *id;
    };
    in->ctx.textures.release = [g](uint32_t id) { gpu::release_ui_texture(*g->ui_painter, *g->context, id); };
    ui::set_text_source(
        {[](std::string_view key) { return translate(key); },
         [](std::string_view key, std::span<const ui::TextArg> args) { return tr_args(key, args); },
         [](std::string_view key, std::uint64_t n) { return tr_count(key, n); }});
    in->state = ui::install_fonts(in->ctx);
    ui::init_sdl_input(in->ctx);
    in->store = save::SaveStore(app.settings_dir, std::nullopt);
    in->state.saves_dir = app.settings_dir;
    in->state.world_files = {&save::list_saved_worlds, &save::rename_world, &save::delete_world};
    if (app.world) ui::resume(in->state);
    app.interface = std::move(in);
    sync_ui_flags(app);
}

bool interface_event(App& app, const SDL_Event& event) {
    if (!app.interface || app.cursor_grabbed) return false;
    return ui::feed_sdl_event(app.interface->ctx, event);
}

void interface_escape(App& app) {
    if (!app.interface || app.interface->load) return;
    // The open furnace shuts with the inventory screen.
    if (app.interface->state.inventory_open) {
        if (game::Game* game = open_game(app)) game::close_furnace(*game);
    }
    ui::escape(app.interface->state);
    sync_ui_flags(app);
}

void interface_inventory_key(App& app) {
    if (!app.interface || app.interface->load || !open_game(app)) return;
    const bool was_open = app.interface->state.inventory_open;
    ui::toggle_inventory(app.interface->state);
    if (was_open) game::close_furnace(*open_game(app));
    sync_ui_flags(app);
}

bool interface_covers_game(const App& app) {
    return app.interface && (app.interface->load || app.interface->state.mode != ui::UiMode::Playing);
}

void advance_world_load(App& app) {
    if (!app.interface || !app.interface->load) return;
    Interface& in = *app.interface;
    WorldLoad& load = *in.load;
    const double now = monotonic_seconds();
    if (load.finished_at) {
        if (now - *load.finished_at >= kLoadFadeOut) {
            in.load.reset();
            sync_ui_flags(app);
        }
        return;
    }
    // The screen fades in fully before the heavy step holds the main thread.
    if (load.step == 0) {
        if (now - load.started >= 0.6) load.step = 1;
        return;
    }
    if (load.step == 1) {
        if (auto opened = open_requested_world(app, load); !opened) {
            base::log("[app] the world could not be opened: {}", opened.error().chain());
            in.state.world_status = opened.error().chain();
            in.load.reset();
            app.world.reset();
            sync_ui_flags(app);
            return;
        }
        load.step = 2;
        load.stage = "chunks";
    }
    const auto [done, total] = ready_chunks(*app.world);
    load.done = done;
    load.total = total;
    load.progress = total ? 0.05f + 0.95f * float(done) / float(total) : 1.0f;
    if (done >= total) {
        base::log("[app] world ready after {:.1f} s", now - load.started);
        load.stage = "ready";
        load.finished_at = now;
        ui::resume(in.state);
        sync_ui_flags(app);
    }
}

void apply_interface_requests(App& app) {
    if (!app.interface) return;
    Interface& in = *app.interface;
    ui::UiState& st = in.state;
    // The sound bank arrives with the audio; the names are dropped meanwhile.
    st.ui_sounds.clear();
    std::vector<ui::UiAction> actions = std::move(in.actions);
    in.actions.clear();
    for (const ui::UiAction& action : actions) {
        if (game::Game* game = open_game(app)) {
            if (const auto* click = std::get_if<ui::action::InventoryClick>(&action)) {
                game::apply_inventory_action(
                    *game,
                    game::inv::ClickSlot{click->cell,
                                         click->button ? game::SlotClick::Right : game::SlotClick::Left, 0});
            } else if (std::holds_alternative<ui::action::CloseInventory>(action)) {
                game::close_furnace(*game);
            } else if (const auto* mode = std::get_if<ui::action::SetGameMode>(&action)) {
                game::set_game_mode(*game, mode->dreamer ? game::GameMode::Dreamer : game::GameMode::Normal);
            }
        }
        if (std::holds_alternative<ui::action::LeaveWorld>(action)) {
            if (auto saved = save_on_exit(app); !saved) {
                base::log("[save] {}", saved.error().chain());
                ui::resume(st);
                continue;
            }
            app.world.reset();
            // Back to the menus nothing fades: no stale picture may fade into the next world.
            reset_shared_state(std::nullopt);
        }
    }
    // No launcher screen yet: the title screen stays.
    st.back_to_launcher = false;
    // Quitting from the menus takes the window's close path, which saves first.
    if (st.quit_requested) {
        st.quit_requested = false;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    if (st.pending_world) {
        ui::WorldRequest request = std::move(*st.pending_world);
        st.pending_world.reset();
        if (app.world) {
            if (auto saved = save_on_exit(app); !saved) base::log("[save] {}", saved.error().chain());
            app.world.reset();
        }
        start_world_load(app, std::move(request));
    }
    sync_ui_flags(app);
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

    interface_pass(app);
    const gpu::UiDrawList* ui_list = app.interface ? &interface_draw_list(*app.interface) : nullptr;
    // The scene is drawn under the loading screen too: its uploads keep the stream going.
    const bool scene_drawn = app.world && g.renderer;
    if (scene_drawn) {
        gpu::StreamingUpdate empty;
        gpu::StreamingUpdate& update = app.world->pending ? *app.world->pending : empty;
        gpu::SceneInput scene =
            app.world->game ? player_scene(*app.world)
                            : camera_scene(app.world->camera, app.world->clock, app.world->scene_world);
        // The fog closes in at the edge of the streamed radius (the settings' view distance).
        scene.view_distance = (static_cast<float>(app.world->world.view_radius) - 0.17f) * 24.0f;
        gpu::gather_world_parts(app.world->world, scene.eye, static_cast<float>(app.world->clock),
                                scene.parts);
        auto stats = gpu::render_frame(*g.renderer, ctx, static_cast<std::uint32_t>(frame.slot),
                                       frame.command_buffer, frame.image, frame.view, scene, update);
        if (!stats) return fail(from_rendu(stats.error()).context("recording the frame"));
        note_rendered_frame(app, *stats);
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
    to_present_layout(frame.command_buffer, frame.image);
    auto rebuild = gpu::submit_and_present(g.screen, ctx, frame);
    if (!rebuild) return fail(std::move(rebuild.error()));
    g.rebuild = *rebuild;
    g.slot = 1 - g.slot;
    return {};
}

void close_graphics(App& app) {
    app.interface.reset();
    app.graphics.reset();
    app.world.reset();
}

}  // namespace mf::app
