#pragma once
#include <array>
// The shell's save side: the save folder and the player's settings, the world to open and its
// saved game, and the saves of the open world (on leaving, on focus loss and every 30 s of play).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app.h"
#include "base/error.h"
#include "world/core/view_range.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}
namespace mf::save {
struct MapState;
struct Settings;
struct WorldSession;
}  // namespace mf::save
namespace mf::sky {
struct Stored;
}
namespace mf::ui {
struct QuitFailure;
enum class QuitChoice : uint8_t;
}  // namespace mf::ui

namespace mf::app {

// Settings record: load settings.json, apply view distance, detail, volumes and language.
void load_settings_at_start(App& app);

// The settings' master, effects, ambience and music volumes as 0..1 (the defaults before the
// settings load).
std::array<float, 4> audio_volumes(const App& app);
// Whether finishing moves are played (the settings' "finishers"); true before the settings load.
bool finishers_shown(const App& app);

// How far the world shows by the player's view distance as last applied (at start and by each
// change in the settings); else that of the default view radius. The world streams its radius and the
// renderer draws its fog and far fade from it.
world::ViewRange view_range_setting(const App& app);
// The live settings record the settings screen edits; null before the settings load.
save::Settings* settings_record(App& app);
// A view distance chosen while running: the horizon and fog of the next frame, and the open
// world's streamed radius (clamped by clamp_view_radius) when it differs.
void apply_view_distance(App& app, int32_t radius);
// A detail level chosen while running, clamped by clamp_detail_level: the level the debug overlay
// shows and whose factor streaming, decoration, tree models and creatures read.
void apply_detail(App& app, uint8_t index);

// The world to open at start and how its terrain is made: the `seed` option, else the world the
// pointer files name, else a new seed. Reading its save (`load_saved_world`) gives a saved world
// its own forest and kind and registers its generator options.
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
// Saves the settings when they changed since the last write, then the open world's game and save.
Result<void> save_on_exit(App& app);
// The close request (the window's, the menus' quit, a signal): saves the settings (a failure is
// logged) and the open world; true when the game may close. A failed world save keeps the game
// open with the failure kept for the dialog (`quit_failure`); a close request while it waits
// ends the run without saving.
bool save_for_close(App& app);
// The failed close waiting for the player's choice; null otherwise.
const ui::QuitFailure* quit_failure(const App& app);
// Carries out the player's choice: a retry that saves, or a save in the fallback folder, closes
// the game; so does quitting without saving. Every close after a failed save ends the run with an
// error (`app.error`) that says where the world went, if anywhere.
void answer_quit_failure(App& app, ui::QuitChoice choice);
// Where "save elsewhere" writes, tried in turn: a folder named after the settings folder with
// "-rescue" in each of `places` that lies on another file system than the settings folder (in
// their order, once each), then beside the settings folder. A full or read-only disk fails the
// same way for every folder on it, so only the last resort shares its file system. `device` says
// a path's file system (none when it cannot be told, which drops the place).
std::vector<std::filesystem::path> order_rescue_folders(
    const std::filesystem::path& settings_dir, const std::vector<std::filesystem::path>& places,
    const std::function<std::optional<dev_t>(const std::filesystem::path&)>& device);
// The rescue folders of this run: in the user's home, the cache folder ($XDG_CACHE_HOME or
// ~/.cache) and the temporary folder ($TMPDIR or /tmp). Each holds a settings folder's files, to
// be opened with --save-dir; an attempt that fails removes the folder it made.
std::vector<std::filesystem::path> rescue_folders(const App& app);
// The first of them: the one the dialog names.
std::filesystem::path fallback_save_folder(const App& app);
// On focus loss: writes the settings when they differ from the last written copy.
Result<void> save_settings_if_changed(App& app);
// The reveal of the map around the player and the periodic save, once per frame of play.
void track_open_world(App& app);
// The line about a broken save set aside as the world opened, once; the HUD shows it a while.
std::optional<std::string> take_save_notice(App& app);
// Where the open world's thumbnail goes, beside its save; none without a save session.
std::optional<std::filesystem::path> open_world_thumbnail_path(const App& app);
// The open world's session (its map and the register of places); null while none is open.
save::WorldSession* open_session(App& app);
// The seed of the home world of the open world: its own on the home world, else that of the
// parked home world (the open world's own when none is parked).
uint64_t home_world_seed(App& app);
// The open world's sky record, kept with its save; null while no world session is open.
sky::Stored* saved_sky(App& app);
// The open world's explored map with its markers and route; null without one.
const save::MapState* open_map_state(const App& app);

}  // namespace mf::app
