#include "app/window/window.h"

#include <SDL.h>
#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/entry/run.h"
#include "app/play/audio_frame.h"
#include "app/play/open_world.h"
#include "app/play/play.h"
#include "app/window/drawing.h"
#include "app/window/graphics.h"
#include "app/window/i18n.h"
#include "app/window/interface.h"
#include "app/worlds/dimension_trip.h"
#include "app/worlds/saves.h"
#include "app/worlds/thumbnail.h"
#include "audio/frontend.h"
#include "base/heap_trim.h"
#include "base/log.h"
#include "base/switches.h"
#include "base/thread.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/text.h"
#include "gpu/frame/renderer.h"
#include "platform/folders.h"
#include "sky/planets.h"
#include "world/relief/relief_atlas.h"

namespace mf::app {
namespace {

Error sdl_error(std::string_view what) {
    return Error(std::string(what) + ": " + SDL_GetError());
}

// The close request saves what changed, closes the world (taking its picture) and leaves the loop;
// when the world's save fails the game stays open, paused, and asks what to do.
void on_close_request(App& app) {
    if (save_for_close(app)) {
        close_world_with_thumbnail(app);
        app.quit = true;
        return;
    }
    // Unattended, the refused close is asked again at once: the run ends with the failure.
    if (app.scripted_close && save_for_close(app)) return;
    interface_close_refused(app);
}

void on_focus_lost(App& app) {
    app.focused = false;
    // Play stops with the focus: the furnace panel shuts, then the in-play panels and the pause menu.
    if (open_game(app)) game::close_furnace(*open_items(app), open_player(app)->mode, *open_events(app));
    interface_focus_lost(app);
    if (auto saved = save_settings_if_changed(app); !saved) base::log("[settings] {}", saved.error().chain());
    update_cursor_grab(app);
}

void on_window_event(App& app, const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            on_close_request(app);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app.focused = true;
            update_cursor_grab(app);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            on_focus_lost(app);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            note_resize(app, event.data1, event.data2);
            request_swapchain_rebuild(app);
            break;
        // X11 keeps the size of a minimised window; SDL says so with its own events.
        case SDL_WINDOWEVENT_MINIMIZED:
            app.minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            app.minimised = app.window_width == 0 || app.window_height == 0;
            break;
        default:
            break;
    }
}

void fail_run(App& app, Error error) {
    app.error = std::move(error);
}

}  // namespace

bool wants_cursor_grab(const UiFlags& ui) {
    return ui.playing && !ui.menu_open && !ui.inventory_open && !ui.chat_open && !ui.dead &&
           !ui.craft_prompt && !ui.map_open;
}

std::optional<bool> chat_key(const App& app, const SDL_KeyboardEvent& key) {
    // The game's own state decides, not whether the system gave the pointer grab back: after the
    // death screen the grab may be refused or late, and the chat must still open.
    if (key.repeat || !wants_cursor_grab(app.ui)) return std::nullopt;
    const SDL_Scancode code = key.keysym.scancode;
    const bool slash =
        code == SDL_SCANCODE_SLASH || key.keysym.sym == SDLK_SLASH || code == SDL_SCANCODE_KP_DIVIDE;
    if (slash || code == SDL_SCANCODE_T || code == SDL_SCANCODE_RETURN) return slash;
    return std::nullopt;
}

bool inventory_key_toggles(const UiFlags& ui) {
    return ui.playing && !ui.chat_open && !ui.map_open;
}

void note_shell_time(App& app, diag::CpuSystem system, double start) {
    app.shell_cpu_ms[static_cast<size_t>(system)] =
        static_cast<float>((monotonic_seconds() - start) * 1000.0);
}

void note_resize(App& app, std::int32_t width, std::int32_t height) {
    app.window_width = static_cast<std::uint32_t>(std::max(width, 0));
    app.window_height = static_cast<std::uint32_t>(std::max(height, 0));
    app.minimised = width <= 0 || height <= 0;
}

void update_cursor_grab(App& app) {
    const bool want = wants_cursor_grab(app.ui);
    if (want == app.cursor_grabbed) return;
    // Relative mode both hides the cursor and keeps it inside the window.
    if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0) {
        base::log("[app] cursor grab: {}", SDL_GetError());
        return;
    }
    app.cursor_grabbed = want;
}

std::optional<std::uint64_t> smoke_frame_limit() {
    static const std::optional<std::uint64_t> limit = []() -> std::optional<std::uint64_t> {
        const auto text = base::switch_value(base::Switch::SmokeFrames);
        if (!text) return std::nullopt;
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
        if (ec != std::errc() || end != text->data() + text->size()) {
            base::log("[app] MORROWFEN_SMOKE_FRAMES is not a frame count: {}", *text);
            return std::nullopt;
        }
        return n;
    }();
    return limit;
}

void handle_event(App& app, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            on_close_request(app);
            break;
        case SDL_WINDOWEVENT:
            interface_event(app, event);
            on_window_event(app, event.window);
            break;
        default:
            // Escape belongs to the interface: it closes, pauses, resumes or goes back a page.
            if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE &&
                app.interface) {
                if (!event.key.repeat) interface_escape(app);
                break;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_E &&
                !event.key.repeat && app.interface && inventory_key_toggles(app.ui)) {
                interface_inventory_key(app);
                break;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_M &&
                !event.key.repeat && interface_map_key(app))
                break;
            if (event.type == SDL_KEYDOWN)
                if (const auto slash = chat_key(app, event.key);
                    slash && interface_chat_key(app, *slash, event.key.keysym.scancode != SDL_SCANCODE_RETURN))
                    break;
            if (interface_event(app, event)) break;
            handle_input_event(app, event);
            break;
    }
}

void app_frame(App& app) {
    const double frame_seconds = app.clock.frame_seconds(monotonic_seconds());
    app.frame_seconds = frame_seconds;
    advance_world_load(app);
    const double sim_start = monotonic_seconds();
    if (app.ui.playing) {
        begin_game_frame(app);
        run_due_ticks(app.ticks, frame_seconds, [&] { tick_game(app); });
        advance_trip(app, frame_seconds);
    } else {
        app.ticks.held = 0.0;
    }
    frame_audio(app);
    note_shell_time(app, diag::CpuSystem::Sim, sim_start);
    const double stream_start = monotonic_seconds();
    update_free_camera_world(app, app.frame_seconds);
    track_open_world(app);
    note_shell_time(app, diag::CpuSystem::Stream, stream_start);
    update_debug_view(app, monotonic_seconds());
    const double draw_wait = app.minimised ? 0.0
                                           : app.draw_pace.wait_before_drawing(
                                                 monotonic_seconds(), interface_waits_on_preparation(app));
    if (app.minimised) {
        if (auto shown = present_held_frame(app); !shown) fail_run(app, std::move(shown.error()));
        SDL_Delay(16);  // nothing to draw; do not spin
    } else if (draw_wait > 0.0) {
        // The frame drawn last goes to the window; the next key or click ends the wait at once, so
        // Esc skips the preparation without delay.
        if (auto shown = present_held_frame(app); !shown) fail_run(app, std::move(shown.error()));
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(draw_wait * 1000.0)));
    } else {
        // The player is drawn between the last two ticks, then stands where the tick left it.
        game::Game* game = app.ui.playing && app.world ? open_game(app) : nullptr;
        const std::optional<glm::vec3> feet =
            game ? std::optional(game::interpolate_player_position(
                       *open_player(app), !game::on_foot(*game, game::carried::ForTheView),
                       static_cast<float>(app.ticks.held / kTickSeconds)))
                 : std::nullopt;
        auto drawn = render_frame(app);
        if (game && feet && open_game(app) == game) open_player(app)->position = *feet;
        if (!drawn) fail_run(app, std::move(drawn.error()));
    }
    apply_interface_requests(app);
    ++app.frames;
    if (const auto limit = smoke_frame_limit(); limit && app.frames == *limit) {
        app.scripted_close = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

namespace {

// The overworld relief atlas is checked on its own thread while the window and device open, so a
// broken one stops the start. Waited for on every way out.
struct ReliefPrep {
    Result<JoinHandle<Result<void>>> thread =
        spawn_named("prep-relief", [] { return world::check_relief_atlas(); });

    Result<void> checked() {
        if (!thread || !thread->joinable()) return world::check_relief_atlas();
        auto joined = thread->join();
        if (!joined) return fail(std::move(joined.error()));
        return std::move(*joined);
    }
    ~ReliefPrep() {
        if (thread && thread->joinable()) (void)thread->join();
    }
};

}  // namespace

Error no_window_driver_error(std::string_view driver) {
    const auto set = [](base::Switch s) {
        std::optional<std::string> value = base::switch_now(s);
        return value && !value->empty() ? value : std::nullopt;
    };
    const std::string in_driver = " (SDL video driver " + std::string(driver) + ")";
    std::string named;
    for (const auto& [variable, name] : {std::pair{base::Switch::Display, "DISPLAY"},
                                         std::pair{base::Switch::WaylandDisplay, "WAYLAND_DISPLAY"}}) {
        if (const auto value = set(variable))
            named += fmt::format("{}{}={}", named.empty() ? "" : ", ", name, *value);
    }
    if (named.empty() || set(base::Switch::SdlVideoDriver)) return Error(no_display_text() + in_driver);
    return Error(
        fmt::format("No display named in the environment took the game's connection ({}): no server "
                    "answers there, or it refused the connection{}",
                    named, in_driver));
}

Result<void> app_run_loop(const Args& args) {
    // What start-up and streaming free goes back to the system within a tenth of a second: the peak
    // resident size is set by what streaming frees and has not yet returned. A still world is
    // trimmed rarely (see `TrimCadence`).
    const base::HeapTrimmer heap_trimmer(base::TrimCadence{});
    App app;
    app.args = args;
    auto folder = platform::settings_dir(args.save_dir);
    if (!folder) return fail(std::move(folder.error()));
    app.settings_dir = std::move(*folder);

    // Chosen before the first frame; later reads see the same slot.
    const std::string_view language = current_language();
    // The game's chat lines and place names speak the interface language.
    game::set_translator([](std::string_view key) { return translate(key); });
    sky::set_translation_source(
        {[](std::string_view key) { return lookup_translation(key); }, [] { return current_language(); }});
    load_settings_at_start(app);
    open_audio(app);
    // Decoding the pages and packing the models runs while SDL, the window and the device open.
    app.renderer_prep = gpu::start_renderer_prep();
    ReliefPrep relief;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(sdl_error("starting SDL video"));
    const std::string title = translate("menu.window_title");
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN;
    app.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(args.width), static_cast<int>(args.height), flags);
    if (!app.window) {
        // SDL's offscreen and dummy drivers have no Vulkan windows: say what is missing instead of
        // SDL's text about Vulkan support.
        const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        Error error = driver == "offscreen" || driver == "dummy" ? no_window_driver_error(driver)
                                                                 : sdl_error("opening the window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::move(error));
    }
    SDL_SetWindowMinimumSize(app.window, kMinWindowWidth, kMinWindowHeight);
    // --skip-menu opens the world at once; otherwise the title screen shows first. The interface's
    // fonts and pictures are made while the pages and the relief still decode on their threads.
    auto opened = open_window_renderer(app);
    if (opened) open_interface(app);
    if (auto checked = relief.checked(); opened && !checked) opened = fail(std::move(checked.error()));
    if (opened && args.skip_menu) opened = ensure_world_renderer(app);
    if (!opened) {
        close_graphics(app);
        SDL_DestroyWindow(app.window);
        app.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::move(opened.error()));
    }
    if (args.skip_menu) {
        open_free_camera_world(app);
        interface_enter_play(app);
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    note_resize(app, w, h);
    base::log("[app] window {}x{} · language {}", w, h, language);
    update_cursor_grab(app);

    while (!app.quit && !app.error) {
        SDL_Event event;
        while (!app.quit && SDL_PollEvent(&event))
            handle_event(app, event);
        if (app.quit) break;
        app_frame(app);
    }

    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (app.audio) base::log("[audio] {}", audio::audio_status(*app.audio));
    app.audio.reset();  // stops and joins the audio thread
    // The surface goes before its window.
    close_graphics(app);
    SDL_DestroyWindow(app.window);
    app.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (app.error) return fail(std::move(*app.error));
    return {};
}

}  // namespace mf::app
