#include "app/seams.h"

#include <SDL.h>

#include <algorithm>

#include "app/graphics.h"
#include "app/i18n.h"
#include "app/trips.h"
#include "app/window.h"
#include "base/json.h"
#include "base/log.h"
#include "diag/alloc.h"
#include "diag/start.h"
#include "diag/watchdog.h"
#include "game/actions/mined_rocks.h"
#include "game/game.h"
#include "platform/folders.h"
#include "save/session.h"
#include "save/settings.h"
#include "save/worlds.h"
#include "world/stream/world.h"

namespace mf::app {

// The save folder and the settings of the run, and the save side of the open world.
struct SaveState {
    save::SaveStore store;
    save::Settings settings;               // in use
    save::Settings written;                // as last written (or read at start): saves compare with it
    std::optional<save::Saved> loaded;     // the save of the world being opened
    std::optional<std::string> set_aside;  // the player's line about a broken save kept aside
    std::unique_ptr<save::WorldSession> session;
    double play_seconds = 0.0;  // since the last save
};

namespace {

constexpr double kAutosaveSeconds = 30.0;

// A failure the player should see: logged, and a line in the game's chat when a game is open.
void notice(App& app, const Error& error) {
    base::log("[save] {}", error.chain());
    if (game::Game* game = open_game(app)) game::push_chat_line(*game, error.chain());
}

// The reveal around the player and the periodic save, once per frame of play.
void track_open_world(App& app) {
    SaveState* st = app.saves.get();
    game::Game* game = open_game(app);
    if (!st || !st->session || !game || !app.ui.playing || app.ui.menu_open) return;
    const glm::vec3 p = game->position;
    save::update_map_survey(*st->session->map, p.x, p.y, p.z, save::reveal_radius(p.y, game->flying != 0));
    st->play_seconds += app.frame_seconds;
    if (st->play_seconds < kAutosaveSeconds) return;
    // Success or not, the next attempt comes a full period later.
    if (auto saved = save_on_exit(app); !saved) notice(app, saved.error());
    st->play_seconds = 0.0;
}

}  // namespace

std::optional<int> hand_over_to_watchdog(int argc, char** argv) {
    // The watchdog's crash box speaks the interface language: the saved one, else the
    // environment's.
    diag::set_watchdog_ui({.prepare_language =
                               [] {
                                   auto folder = platform::settings_dir(std::nullopt);
                                   const auto saved =
                                       folder ? save::read_settings_language(*folder) : std::nullopt;
                                   set_language(saved ? std::string_view(*saved) : detect_language());
                               },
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

void load_settings_at_start(App& app) {
    auto st = std::make_shared<SaveState>();
    st->store = save::SaveStore(app.settings_dir, app.args.seed);
    auto loaded = save::load_settings(st->store, detect_language());
    if (!loaded) base::log("[settings] {}", loaded.error().chain());
    st->settings = save::apply_ranges(loaded ? *loaded : save::default_settings(detect_language()));
    st->written = st->settings;
    set_language(st->settings.language);
    world::set_detail_factor(save::detail_factor(st->settings.detail_distance));
    base::log("Settings: {}", base::json::to_compact(st->settings));
    app.saves = std::move(st);
}

std::int32_t settings_view_radius(const App& app) {
    const SaveState* st = app.saves.get();
    return st ? st->settings.view_distance : 5;
}

WorldChoice choose_world_at_start(App& app, std::uint64_t fallback_seed) {
    WorldChoice choice{.seed = app.args.seed.value_or(fallback_seed)};
    SaveState* st = app.saves.get();
    if (!st) return choice;
    if (auto seed = save::read_current_world(st->store); seed) {
        choice.seed = *seed;
    } else {
        base::log("[save] {}", seed.error().chain());
    }
    (void)load_saved_world(app, choice);
    return choice;
}

bool load_saved_world(App& app, WorldChoice& choice) {
    SaveState* st = app.saves.get();
    if (!st) return false;
    st->loaded.reset();  // never another world's save
    std::optional<std::filesystem::path> aside;
    auto loaded = save::load_world_save(st->store, choice.seed, &aside);
    if (!loaded) {
        // The broken save was set aside; a fresh world of the seed opens in its place.
        base::log("[save] {}", loaded.error().chain());
        if (aside) {
            const std::string key = st->store.seed_text(choice.seed);
            const auto meta = save::read_world_meta(st->store.folder, key);
            st->set_aside = save::set_aside_notice(meta ? meta->name : key, *aside);
        }
    } else if (*loaded) {
        choice.forest = (*loaded)->forest;
        choice.kind = (*loaded)->terrain;
        world::register_world_settings(choice.seed, (*loaded)->generator);
        st->loaded = std::move(**loaded);
        // A save made on another body gives its spacecraft back to the home world, once.
        bool crafts_returned = false;
        if (return_crafts_to_overworld(*st->loaded, crafts_returned))
            base::log("Spacecraft of a save made on a body given back to Tovaland (seed {})",
                      st->loaded->seed);
    } else if (auto meta = save::read_world_meta(st->store.folder, st->store.seed_text(choice.seed))) {
        world::register_world_settings(choice.seed, meta->options);
    }
    return st->loaded.has_value();
}

void restore_saved_world(App& app, world::World& world, game::Game* game) {
    SaveState* st = app.saves.get();
    if (!st) return;
    st->session = std::make_unique<save::WorldSession>(world.seed);
    st->play_seconds = 0.0;
    game::install_mined_rocks({});  // a world without a save starts with no worked rocks
    if (st->set_aside && game) game::push_chat_line(*game, std::move(*st->set_aside));
    st->set_aside.reset();
    if (st->loaded && game) {
        save::apply_saved(*st->loaded, world, *game, *st->session);
        base::log("[save] world {} restored", st->store.seed_text(world.seed));
    }
    st->loaded.reset();
}

void start_launcher(App&) {}

// A failed settings write does not keep the world from being saved; its error is returned
// after the world's.
Result<void> save_on_exit(App& app) {
    SaveState* st = app.saves.get();
    if (!st) return {};
    auto settings = save_settings_if_changed(app);
    const world::World* world = open_world(app);
    const game::Game* game = open_game(app);
    if (world && game && st->session) {
        if (auto saved = save::save_open_world(st->store, *world, *game, *st->session); !saved) return saved;
        st->play_seconds = 0.0;
    }
    return settings;
}

Result<void> save_settings_if_changed(App& app) {
    SaveState* st = app.saves.get();
    if (!st || st->settings == st->written) return {};
    if (auto r = save::save_settings(st->store, st->settings); !r) return r;
    st->written = st->settings;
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
    track_open_world(app);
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
