#include "app/worlds/saves.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/play/open_world.h"
#include "app/window/i18n.h"
#include "app/worlds/trips.h"
#include "base/json.h"
#include "base/log.h"
#include "base/switches.h"
#include "game/actions/actions_view.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "save/session.h"
#include "save/settings.h"
#include "save/worlds.h"
#include "ui/menus/quit_dialog.h"
#include "world/core/detail_level.h"
#include "world/relief/extreme_relief.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/world.h"

namespace mf::app {

// The save folder and the settings of the run, and the save side of the open world.
struct SaveState {
    save::SaveStore store;
    save::Settings settings;             // in use
    save::Settings written;              // as last written (or read at start): saves compare with it
    world::ViewRange view;               // as applied: the world and the renderer follow it
    std::optional<save::Saved> loaded;   // the save of the world being opened
    std::vector<std::string> set_aside;  // the player's lines about files kept aside, and the like
    std::optional<std::string> notice;   // the same lines, for the HUD's status line
    std::unique_ptr<save::WorldSession> session;
    double play_seconds = 0.0;                    // since the last save
    std::optional<ui::QuitFailure> quit_failure;  // a close whose save failed, until answered
};

namespace {

constexpr double kAutosaveSeconds = 30.0;

// A failure the player should see: logged, and a line in the game's chat when a game is open.
void notice(App& app, const Error& error) {
    base::log("[save] {}", error.chain());
    if (game::Game* game = open_game(app)) game::push_chat_line(events_of(*game), error.chain());
}

// A landmark's name in the interface language, else in English.
std::string landmark_name(uint8_t kind) {
    const auto info = world::extreme_kind_info(static_cast<world::ExtremeKind>(kind));
    if (auto text = lookup_translation("world.landmark." + std::string(info.slug))) return std::move(*text);
    return std::string(save::landmark_english_name(kind));
}

}  // namespace

std::array<float, 4> audio_volumes(const App& app) {
    const auto* st = app.saves.get();
    const save::Settings s = st ? st->settings : save::Settings{};
    return {s.master_volume / 100.0f, s.effects_volume / 100.0f, s.ambience_volume / 100.0f,
            s.music_volume / 100.0f};
}

void load_settings_at_start(App& app) {
    auto st = std::make_shared<SaveState>();
    st->store = save::SaveStore(app.settings_dir, app.args.seed);
    // Problems with the file are told in the world that opens, as well as logged.
    auto loaded = save::load_settings(st->store, detect_language(), &st->set_aside);
    if (!loaded) base::log("[settings] {}", loaded.error().chain());
    st->settings = save::apply_ranges(loaded ? *loaded : save::default_settings(detect_language()));
    st->written = st->settings;
    st->view = save::view_range(st->settings);
    set_language(st->settings.language);
    world::set_detail_level(st->settings.detail_distance);
    base::log("Settings: {}", base::json::to_compact(st->settings));
    app.saves = std::move(st);
}

world::ViewRange view_range_setting(const App& app) {
    const SaveState* st = app.saves.get();
    return st ? st->view : world::ViewRange{};
}

save::Settings* settings_record(App& app) {
    SaveState* st = app.saves.get();
    return st ? &st->settings : nullptr;
}

void apply_view_distance(App& app, int32_t radius) {
    const int32_t r = world::clamp_view_radius(radius);
    if (SaveState* st = app.saves.get()) st->view = world::view_range_of(r);
    if (app.world && app.world->world.view_radius() != r) {
        app.world->world.set_view_radius(r);
        base::log("[settings] view distance {} chunks", r);
    }
}

void apply_detail(App&, uint8_t index) {
    world::set_detail_level(index);
}

WorldChoice choose_world_at_start(App& app, std::uint64_t fallback_seed) {
    WorldChoice choice{.seed = app.args.seed.value_or(fallback_seed)};
    SaveState* st = app.saves.get();
    if (!st) return choice;
    if (auto found = save::find_current_world(st->store); found) {
        choice.seed = found->seed;
        if (found->missing_save) {
            const std::string line = fmt::format(
                "The save of the world played last was not found ({}): the world of seed {} opened "
                "instead",
                found->missing_save->string(), found->seed);
            base::log("[save] {}", line);
            st->set_aside.push_back(line);
        }
        if (found->newest_key) {
            const auto meta = save::read_world_meta(st->store.folder, *found->newest_key);
            const std::string line = fmt::format(
                "No record of the world played last could be read: \"{}\", the world saved most "
                "recently, opened",
                meta ? meta->name : save::default_world_name(found->seed));
            base::log("[save] {} (key {})", line, *found->newest_key);
            st->set_aside.push_back(line);
        }
    } else {
        base::log("[save] {}", found.error().chain());
    }
    return choice;
}

bool finishers_shown(const App& app) {
    const SaveState* st = app.saves.get();
    return !st || st->settings.finishers;
}

bool load_saved_world(App& app, WorldChoice& choice) {
    SaveState* st = app.saves.get();
    if (!st) return false;
    st->loaded.reset();  // never another world's save
    const std::string key = st->store.seed_text(choice.seed);
    // A metadata file that cannot be read goes aside now, before any save could write a new one.
    const save::MetaRead meta_read = save::read_world_meta_checked(st->store.folder, key);
    if (meta_read.set_aside)
        st->set_aside.push_back(save::meta_set_aside_notice(key, *meta_read.set_aside, *meta_read.error));
    std::optional<std::filesystem::path> aside;
    auto loaded = save::load_world_save(st->store, choice.seed, &aside);
    if (!loaded) {
        // The unreadable save was set aside (or, when it could not move, is kept from being written
        // over); a fresh world of the seed opens in its place.
        base::log("[save] {}", loaded.error().chain());
        const std::string name = meta_read.meta ? meta_read.meta->name : key;
        st->set_aside.push_back(aside ? save::set_aside_notice(name, *aside, loaded.error())
                                      : save::held_notice(name, loaded.error()));
    } else if (*loaded) {
        if (migrate_belt_save(**loaded)) {
            base::log("Belt save migrated to the Overworld (seed {})", (*loaded)->seed);
            choice.seed = (*loaded)->seed;
        }
        choice.forest = (*loaded)->forest;
        choice.kind = (*loaded)->terrain;
        world::register_world_settings(choice.seed, (*loaded)->generator);
        st->loaded = std::move(**loaded);
        // A save made on another body gives its spacecraft back to the home world, once.
        bool crafts_returned = false;
        if (return_crafts_to_overworld(*st->loaded, crafts_returned))
            base::log("Spacecraft of a save made on a body given back to Tovaland (seed {})",
                      st->loaded->seed);
    } else if (meta_read.meta) {
        world::register_world_settings(choice.seed, meta_read.meta->options);
    }
    return st->loaded.has_value();
}

void restore_saved_world(App& app, world::World& world, game::Game* game) {
    SaveState* st = app.saves.get();
    if (!st) return;
    st->session = std::make_unique<save::WorldSession>(world.seed());
    st->play_seconds = 0.0;
    if (game) game::install_mined_rocks(hands_of(*game).mined_rocks, {});  // no save, no worked rocks
    if (!st->set_aside.empty() && game) {
        st->notice = fmt::format("{}", fmt::join(st->set_aside, "  ·  "));
        for (std::string& line : st->set_aside)
            game::push_chat_line(events_of(*game), std::move(line));
    }
    st->set_aside.clear();
    if (st->loaded && game) {
        save::apply_saved(*st->loaded, world, *game, *st->session);
        base::log("[save] world {} restored", st->store.seed_text(world.seed()));
    }
    st->loaded.reset();
}

save::WorldSession* open_session(App& app) {
    SaveState* st = app.saves.get();
    return st ? st->session.get() : nullptr;
}

uint64_t home_world_seed(App& app) {
    if (!app.world) return 0;
    const uint64_t seed = app.world->world.seed();
    const world::WorldKind kind = app.world->world.kind();
    const save::WorldSession* session = open_session(app);
    if (world::is_overworld(kind) || !session || !session->dimension.parked) return seed;
    return session->dimension.parked->seed;
}

std::optional<std::filesystem::path> open_world_thumbnail_path(const App& app) {
    const SaveState* st = app.saves.get();
    const world::World* world = open_world(app);
    if (!st || !st->session || !world) return std::nullopt;
    return save::thumbnail_path(st->store.folder, st->store.seed_text(world->seed()));
}

sky::Stored* saved_sky(App& app) {
    SaveState* st = app.saves.get();
    if (!st || !st->session) return nullptr;
    // A world without a saved sky starts at the clock of its game time 0.
    if (!st->session->environment) st->session->environment = save::stored_from_time(0.0f);
    return &*st->session->environment;
}

namespace {

// The open world's save into `store`'s folder; nothing to do without an open world.
Result<void> save_world_into(App& app, save::SaveStore& store) {
    SaveState* st = app.saves.get();
    const world::World* world = open_world(app);
    const game::Game* game = open_game(app);
    if (!st || !world || !game || !st->session) return {};
    if (auto saved = save::save_open_world(store, *world, *game, *st->session); !saved) return saved;
    st->play_seconds = 0.0;
    return {};
}

// Ends the run after a failed save: the error is what the log, last-error.txt and the exit status
// tell.
void close_after_failed_save(App& app, Error error) {
    base::log("[save] the game closes after a failed save: {}", error.chain());
    if (SaveState* st = app.saves.get()) st->quit_failure.reset();
    app.error = std::move(error);
    app.quit = true;
}

}  // namespace

// A failed settings write does not keep the world from being saved; its error is returned
// after the world's.
Result<void> save_on_exit(App& app) {
    SaveState* st = app.saves.get();
    if (!st) return {};
    auto settings = save_settings_if_changed(app);
    if (auto saved = save_world_into(app, st->store); !saved) return saved;
    return settings;
}

bool save_for_close(App& app) {
    SaveState* st = app.saves.get();
    if (!st) return true;
    if (st->quit_failure) {
        // Asked to close again while the failure shows (a second close, a signal): the player or
        // the system insists.
        close_after_failed_save(
            app, Error("The game closed without saving its world: " + st->quit_failure->reason));
        return true;
    }
    if (auto settings = save_settings_if_changed(app); !settings)
        base::log("[settings] {}", settings.error().chain());
    auto saved = save_world_into(app, st->store);
    if (saved) return true;
    base::log("[save] the world could not be saved at close; the game stays open: {}", saved.error().chain());
    st->quit_failure =
        ui::QuitFailure{.reason = saved.error().chain(), .elsewhere = fallback_save_folder(app).string()};
    return false;
}

const ui::QuitFailure* quit_failure(const App& app) {
    const SaveState* st = app.saves.get();
    return st && st->quit_failure ? &*st->quit_failure : nullptr;
}

void answer_quit_failure(App& app, ui::QuitChoice choice) {
    SaveState* st = app.saves.get();
    if (!st || !st->quit_failure) return;
    ui::QuitFailure& failure = *st->quit_failure;
    switch (choice) {
        case ui::QuitChoice::Retry:
            if (auto saved = save_world_into(app, st->store); !saved) {
                base::log("[save] the retried save failed: {}", saved.error().chain());
                failure.reason = saved.error().chain();
                return;
            }
            base::log("[save] the retried save succeeded");
            st->quit_failure.reset();
            app.quit = true;
            return;
        case ui::QuitChoice::SaveElsewhere: {
            const world::World* world = open_world(app);
            std::string last_error;
            for (const std::filesystem::path& folder : rescue_folders(app)) {
                // A folder of our own making: an attempt that fails takes it away again. One that
                // was there already must be a plain folder of this user (in a shared temporary
                // folder anyone could have put a link or a folder of theirs under the name).
                std::error_code ec;
                const bool made = ::mkdir(folder.c_str(), 0700) == 0;
                struct stat info {};
                if (!made && (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                              info.st_uid != ::geteuid())) {
                    base::log("[save] {} is not a folder of this user: not used", folder.string());
                    last_error = folder.string() + " is not a folder of this user";
                    continue;
                }
                save::SaveStore elsewhere(folder, std::nullopt);
                if (world) {
                    // The same key and the world's name, so that the folder reads as the world's own.
                    const std::string key = st->store.seed_text(world->seed());
                    elsewhere.set_shared_bytes(key);
                    if (auto meta = save::read_world_meta(st->store.folder, key))
                        (void)save::write_world_meta(folder, key, *meta);
                }
                if (auto saved = save_world_into(app, elsewhere); !saved) {
                    base::log("[save] saving in {} failed too: {}", folder.string(), saved.error().chain());
                    last_error = saved.error().chain();
                    if (made) std::filesystem::remove_all(folder, ec);
                    continue;
                }
                close_after_failed_save(app,
                                        Error(fmt::format("The world could not be saved in its folder ({}); "
                                                          "it was saved in {} instead",
                                                          failure.reason, folder.string())));
                return;
            }
            failure.elsewhere_failed = "Saving there failed too: " + last_error;
            return;
        }
        case ui::QuitChoice::QuitUnsaved:
            close_after_failed_save(
                app, Error("The game closed without saving its world, as asked: " + failure.reason));
            return;
    }
}

namespace {

// The file system of a path: that of its nearest existing folder.
std::optional<dev_t> device_of(std::filesystem::path path) {
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

}  // namespace

std::vector<std::filesystem::path> order_rescue_folders(
    const std::filesystem::path& settings_dir, const std::vector<std::filesystem::path>& places,
    const std::function<std::optional<dev_t>(const std::filesystem::path&)>& device) {
    std::filesystem::path dir = settings_dir;
    if (!dir.has_filename()) dir = dir.parent_path();
    const std::string name = dir.filename().string() + "-rescue";
    const std::optional<dev_t> own = device(dir);
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& place : places) {
        if (place.empty() || !place.is_absolute()) continue;
        const std::optional<dev_t> there = device(place);
        if (!there || there == own) continue;
        std::filesystem::path folder = place / name;
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    }
    out.push_back(dir.parent_path() / name);
    return out;
}

std::vector<std::filesystem::path> rescue_folders(const App& app) {
    const auto env_path = [](base::Switch s) {
        return std::filesystem::path(base::switch_now(s).value_or(""));
    };
    const std::filesystem::path home = env_path(base::Switch::Home);
    std::filesystem::path cache = env_path(base::Switch::XdgCacheHome);
    if (cache.empty() && !home.empty()) cache = home / ".cache";
    std::filesystem::path temp = env_path(base::Switch::TmpDir);
    if (temp.empty()) temp = "/tmp";
    return order_rescue_folders(app.settings_dir, {home, cache, temp}, &device_of);
}

std::filesystem::path fallback_save_folder(const App& app) {
    return rescue_folders(app).front();
}

Result<void> save_settings_if_changed(App& app) {
    SaveState* st = app.saves.get();
    if (!st || st->settings == st->written) return {};
    if (auto r = save::save_settings(st->store, st->settings); !r) return r;
    st->written = st->settings;
    return {};
}

// The reveal around the player and the periodic save, once per frame of play.
void track_open_world(App& app) {
    SaveState* st = app.saves.get();
    game::Game* game = open_game(app);
    if (!st || !st->session || !game || !app.ui.playing || app.ui.menu_open) return;
    const glm::vec3 p = player_of(*game).position;
    const float radius = save::reveal_radius(p.y, player_of(*game).flying != 0);
    save::update_map_survey(*st->session->map, p.x, p.y, p.z, radius);
    for (const std::string& name :
         save::discover_landmarks(*st->session->map, p.x, p.y, p.z, radius, &landmark_name))
        game::push_chat_line(events_of(*game), tr_args("chat.landmark.sighted", {{"name", name}}));
    st->play_seconds += app.frame_seconds;
    if (st->play_seconds < kAutosaveSeconds) return;
    // Success or not, the next attempt comes a full period later.
    if (auto saved = save_on_exit(app); !saved) notice(app, saved.error());
    st->play_seconds = 0.0;
}

std::optional<std::string> take_save_notice(App& app) {
    SaveState* st = app.saves.get();
    if (!st || !st->notice) return std::nullopt;
    std::optional<std::string> notice = std::move(st->notice);
    st->notice.reset();
    return notice;
}

const save::MapState* open_map_state(const App& app) {
    const SaveState* st = app.saves.get();
    return st && st->session ? st->session->map.get() : nullptr;
}

}  // namespace mf::app
