#pragma once
// Where the rest of the game plugs into the window shell: diagnostics, settings, the launcher,
// input, world loading, the game tick, the open world and drawing. Each function is called from
// its place in the start-up road, the event handler or the frame routine; until the code behind it
// is written it does the least its callers need (mostly nothing).
#include <cstdint>
#include <optional>

#include "app/app.h"
#include "base/error.h"
#include "world/core/view_range.h"
#include "world/gen/world_kind.h"

union SDL_Event;

namespace mf::world {
class World;
}
namespace mf::game {
struct Game;
}

namespace mf::app {

// ---- Entry --------------------------------------------------------------------------------
// The watchdog hand-off (diagnostics): answers the exit code when this process acted as the
// watchdog parent and must end now; nothing in the game process.
std::optional<int> hand_over_to_watchdog(int argc, char** argv);
// Diagnostics start right after the command line is parsed: heap counting, log file, panic hook,
// crash handlers, run marker, log header.
void start_diagnostics(const Args& args);
// Classifies the finished run and closes or reports it (diagnostics).
void finish_run_report(const Result<void>& outcome);

// ---- Start of the event loop ----------------------------------------------------------------
// Settings record: load settings.json, apply view distance, detail, volumes and language.
void load_settings_at_start(App& app);

// How far the world shows by the player's view distance setting, once the settings are loaded;
// else that of 5 chunks. The world streams its radius and the renderer draws its fog and far
// fade from it.
world::ViewRange view_range_setting(const App& app);

// ---- Opening a world ------------------------------------------------------------------------
// The world to open at start and how its terrain is made: the `seed` option, else the world the
// pointer files name, else a new seed; a saved world keeps its own forest and kind and registers
// its generator options.
struct WorldChoice {
    std::uint64_t seed = 0;
    world::ForestGenerator forest = world::ForestGenerator::Models;
    world::WorldKind kind = world::WorldKind::Islands;
};
WorldChoice choose_world_at_start(App& app, std::uint64_t fallback_seed);
// Reads the save of a world chosen in the menus, for `restore_saved_world` to apply; the choice
// takes the saved forest and kind. Whether a save was read; a broken save is set aside and the
// world opens fresh.
bool load_saved_world(App& app, WorldChoice& choice);
// After the world and its new game are made: restores them from the world's save, when it has
// one; the world's explored map and sky start here either way.
void restore_saved_world(App& app, world::World& world, game::Game* game);
// Launcher: update, session and sign-in; skipped with TOVALIN_SKIP_LAUNCHER.
void start_launcher(App& app);

// ---- Event handler --------------------------------------------------------------------------
// Saves the settings when they changed since the last write, then the open world's game and save.
Result<void> save_on_exit(App& app);
// On focus loss: writes the settings when they differ from the last written copy.
Result<void> save_settings_if_changed(App& app);
// On focus loss: forgets held keys and mouse buttons, closes an open furnace panel and pauses the
// game (input mapping, interface state).
void clear_held_input(App& app);
// Keys, mouse and text input (menus, inventory, debug overlay, chat).
void handle_input_event(App& app, const SDL_Event& event);

// ---- Frame routine --------------------------------------------------------------------------
// Polls the world loader thread while a world is loading.
void poll_world_loader(App& app);
// One fixed 1/60 s step of the open world: clock minutes, game tick, sky.
void run_game_tick(App& app);
// After the ticks: dimension changes and travel, standby, streaming, ambience, far terrain.
void update_open_world(App& app);
// Draws the frame: scene, HUD, menus and launcher through the renderer.
Result<void> render_frame(App& app);

}  // namespace mf::app
