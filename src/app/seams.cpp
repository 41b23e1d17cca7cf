#include "app/seams.h"

#include <SDL.h>

#include <algorithm>

#include "app/graphics.h"
#include "app/i18n.h"
#include "app/window.h"
#include "diag/alloc.h"
#include "diag/start.h"
#include "diag/watchdog.h"

namespace mf::app {

std::optional<int> hand_over_to_watchdog(int argc, char** argv) {
    // The watchdog's crash box speaks the interface language; the saved language joins with the
    // settings record, until then the environment's choice stands.
    diag::set_watchdog_ui({.prepare_language = [] { set_language(detect_language()); },
                           .translate = [](std::string_view key) { return translate(key); },
                           .ask_restart = nullptr});
    const diag::WatchdogOutcome outcome = diag::run_watchdog(argc, argv);
    if (outcome.exit) return static_cast<int>(outcome.code);
    return std::nullopt;
}

void start_diagnostics(const Args&) {
    diag::set_heap_counting(true);
    diag::init_diagnostics();
}

void finish_run_report(const Result<void>& outcome) {
    diag::finish_run_report(outcome);
}

void load_settings_at_start(App&) {}

void start_launcher(App&) {}

Result<void> save_on_exit(App&) {
    return {};
}

Result<void> save_settings_if_changed(App&) {
    return {};
}

void clear_held_input(App&) {}

void handle_input_event(App& app, const SDL_Event& event) {
    note_game_event(app, event);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            turn_free_camera(app, static_cast<float>(event.motion.xrel),
                             static_cast<float>(event.motion.yrel));
            break;
        // Escape frees the cursor from the game (or the free camera) and takes it back.
        case SDL_KEYDOWN:
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !event.key.repeat && app.world) {
                app.ui.menu_open = !app.ui.menu_open;
                update_cursor_grab(app);
            }
            if (!event.key.repeat) handle_debug_key(app, event.key.keysym.scancode);
            break;
        default:
            break;
    }
}

void poll_world_loader(App&) {}

void run_game_tick(App& app) {
    tick_game(app);
}

void update_open_world(App& app) {
    update_free_camera_world(app, app.frame_seconds);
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
