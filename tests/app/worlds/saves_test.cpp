#include "app/worlds/saves.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/play/open_world.h"
#include "app/window/window.h"
#include "app/worlds/thumbnail.h"
#include "game/game.h"
#include "save/map.h"
#include "save/read_json.h"
#include "save/session.h"
#include "save/settings.h"
#include "save/store.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "ui/menus/quit_dialog.h"

namespace mf::app {
namespace {

// A world chosen in the menus opens from its own save: its kind and forest, and a saved game to
// restore; a world without a save opens as the menus chose it.
TEST(Saves, AWorldChosenInTheMenusReadsItsOwnSave) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mf-saves-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    App app;
    app.settings_dir = folder;
    load_settings_at_start(app);

    save::SaveStore store(folder, std::nullopt);
    save::Saved saved;
    saved.seed = 4242;
    saved.terrain = world::WorldKind::Biomes;
    saved.forest = world::ForestGenerator::Legacy;
    ASSERT_TRUE(save::save_current_world(store, saved).has_value());

    WorldChoice chosen{
        .seed = 4242, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Islands};
    EXPECT_TRUE(load_saved_world(app, chosen));
    EXPECT_EQ(chosen.kind, world::WorldKind::Biomes);
    EXPECT_EQ(chosen.forest, world::ForestGenerator::Legacy);

    WorldChoice fresh{
        .seed = 777, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Islands};
    EXPECT_FALSE(load_saved_world(app, fresh));
    EXPECT_EQ(fresh.kind, world::WorldKind::Islands);
    std::filesystem::remove_all(folder);
}

// A settings folder of its own, with the fallback folder beside it cleared too.
struct SaveFolder {
    std::filesystem::path path;
    explicit SaveFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
        clear();
        std::filesystem::create_directories(path);
    }
    ~SaveFolder() { clear(); }
    void clear() {
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path.string() + "-rescue");
    }
};

// A player's world on the Moon (a quick world to stream), opened with the settings of `folder`.
void open_moon_world(App& app, const std::filesystem::path& folder, uint64_t seed) {
    app.settings_dir = folder;
    app.args.seed = seed;
    load_settings_at_start(app);
    app.world = open_world_session(
        app, {.seed = seed, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Moon},
        game::GameMode::Normal);
}

void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A world whose save cannot be written at close: the game stays open with the reason and waits
// for the player. A retry that saves closes normally; saving in the fallback folder, quitting
// without saving or a second close end the run with an error that says so.
// HOME, XDG_CACHE_HOME and TMPDIR, the places of the rescue folders, set for a test's life.
struct RescuePlaces {
    std::vector<std::pair<const char*, std::optional<std::string>>> was;
    explicit RescuePlaces(const std::filesystem::path& place) {
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            const char* v = std::getenv(name);
            was.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::setenv(name, place.c_str(), 1);
        }
    }
    ~RescuePlaces() {
        for (const auto& [name, v] : was)
            v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    }
};

TEST(Saves, AFailedSaveAtCloseKeepsTheGameOpenUntilThePlayerChooses) {
    SaveFolder folder("mf-quit-save-");
    // Every other place on the settings folder's own file system: the rescue goes beside it.
    const RescuePlaces places(folder.path.parent_path());
    const std::filesystem::path blocked = save::save_path(folder.path, "4343");
    std::filesystem::create_directories(blocked / "inside");  // the save path is a folder
    App app;
    open_moon_world(app, folder.path, 4343);
    // The player is told at once that this world's save is in the way.
    const auto told = take_save_notice(app);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find("could not be moved aside"), std::string::npos) << *told;
    app.world->game->player.health = 0.25f;  // something to keep

    // Closing: refused, and nothing is decided yet.
    auto refuse = [&] {
        app.quit = false;
        app.error.reset();
        EXPECT_FALSE(save_for_close(app));
        EXPECT_FALSE(app.quit);
        EXPECT_FALSE(app.error);
        ASSERT_NE(quit_failure(app), nullptr);
        EXPECT_NE(quit_failure(app)->reason.find(blocked.string()), std::string::npos)
            << quit_failure(app)->reason;
        EXPECT_EQ(quit_failure(app)->elsewhere, folder.path.string() + "-rescue");
    };
    refuse();
    // A retry that fails again keeps asking.
    answer_quit_failure(app, ui::QuitChoice::Retry);
    EXPECT_FALSE(app.quit);
    ASSERT_NE(quit_failure(app), nullptr);

    struct Case {
        const char* what;
        std::function<void()> choose;
        const char* error;  // null: a normal close
    };
    const Case cases[] = {
        {"save elsewhere", [&] { answer_quit_failure(app, ui::QuitChoice::SaveElsewhere); },
         "it was saved in "},
        {"quit without saving", [&] { answer_quit_failure(app, ui::QuitChoice::QuitUnsaved); },
         "without saving its world, as asked"},
        {"a second close", [&] { EXPECT_TRUE(save_for_close(app)); }, "closed without saving its world: "},
        {"retry once the way is clear",
         [&] {
             std::filesystem::remove_all(blocked);
             answer_quit_failure(app, ui::QuitChoice::Retry);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) refuse();  // the first answers the failure still asking
        c.choose();
        EXPECT_TRUE(app.quit);
        EXPECT_EQ(quit_failure(app), nullptr);
        if (c.error) {
            ASSERT_TRUE(app.error);
            EXPECT_NE(app.error->chain().find(c.error), std::string::npos) << app.error->chain();
            EXPECT_NE(app.error->chain().find(blocked.string()), std::string::npos) << app.error->chain();
        } else {
            EXPECT_FALSE(app.error) << app.error->chain();
        }
    }
    // The world saved elsewhere, and then in its own folder, with what was played.
    for (const std::filesystem::path& where :
         {std::filesystem::path(folder.path.string() + "-rescue"), folder.path}) {
        save::SaveStore store(where, std::nullopt);
        auto kept = save::load_world_save(store, 4343);
        ASSERT_TRUE(kept && *kept) << where;
        EXPECT_EQ((*kept)->player.health, 0.25f) << where;
        EXPECT_EQ(save::read_current_world(store).value_or(0), 4343u) << where;
    }
    app.world.reset();
}

// A scripted close (the smoke run's) whose save fails ends the run with the failure at once: nobody
// is there to answer the dialog. A player's close keeps the game open and asks.
TEST(Saves, AScriptedCloseWhoseSaveFailsEndsTheRunWithTheError) {
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "scripted" : "a player's");
        SaveFolder folder("mf-scripted-close-");
        const RescuePlaces places(folder.path.parent_path());
        std::filesystem::create_directories(save::save_path(folder.path, "4348") / "inside");
        App app;
        open_moon_world(app, folder.path, 4348);
        app.scripted_close = scripted;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        handle_event(app, quit);
        EXPECT_EQ(app.quit, scripted);
        EXPECT_EQ(app.error.has_value(), scripted);
        if (scripted)
            EXPECT_NE(app.error->chain().find("closed without saving its world"), std::string::npos);
        EXPECT_EQ(quit_failure(app) != nullptr, !scripted);
        app.world.reset();
    }
}

// Closing the world closes it whether or not its picture can be taken: at a player's window close
// with no renderer standing, and on the way to the menus with no save session to write it beside.
TEST(Saves, TheWorldClosesEvenWhereItsPictureCannotBeTaken) {
    for (const bool with_session : {true, false}) {
        SCOPED_TRACE(with_session ? "no renderer" : "no save session");
        SaveFolder folder("mf-close-world-");
        App app;
        open_moon_world(app, folder.path, 4349);
        ASSERT_TRUE(app.world);
        if (with_session) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            handle_event(app, quit);
            EXPECT_TRUE(app.quit);
            EXPECT_TRUE(std::filesystem::is_regular_file(save::save_path(folder.path, "4349")));
        } else {
            app.saves.reset();
            close_world_with_thumbnail(app);
        }
        EXPECT_FALSE(app.world);
    }
}

// The rescue folders: first those on another file system than the settings folder, in the order
// home, cache, temporary folder, once each; beside the settings folder last. Places on the
// settings folder's own file system, relative or unknown ones are left out.
TEST(Saves, RescueFoldersLieOnOtherFileSystemsFirst) {
    const std::map<std::string, dev_t> devices = {
        {"/data", 1}, {"/home/rin", 2}, {"/home/rin/.cache", 2}, {"/tmp", 3}, {"/data/tmp", 1}};
    // Like a real file system: a path lies on the device of its nearest known folder.
    const auto device = [&](std::filesystem::path p) -> std::optional<dev_t> {
        for (; p.has_relative_path(); p = p.parent_path())
            if (const auto it = devices.find(p.string()); it != devices.end()) return it->second;
        return std::nullopt;
    };
    struct Case {
        std::vector<std::filesystem::path> places;
        std::vector<std::filesystem::path> want;
    };
    const Case cases[] = {
        {{"/home/rin", "/home/rin/.cache", "/tmp"},
         {"/home/rin/Morrowfen-rescue", "/home/rin/.cache/Morrowfen-rescue", "/tmp/Morrowfen-rescue",
          "/data/Morrowfen-rescue"}},
        {{"/data/tmp", "/tmp"}, {"/tmp/Morrowfen-rescue", "/data/Morrowfen-rescue"}},
        {{"/tmp", "/tmp"}, {"/tmp/Morrowfen-rescue", "/data/Morrowfen-rescue"}},
        {{"", "relative", "/nowhere"}, {"/data/Morrowfen-rescue"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(order_rescue_folders("/data/Morrowfen", c.places, device), c.want);
        EXPECT_EQ(order_rescue_folders("/data/Morrowfen/", c.places, device), c.want);
    }
}

// A rescue that fails everywhere leaves no folder behind, and the dialog says it failed; a real
// folder on another file system is taken before the one beside the settings.
TEST(Saves, ARescueThatFailsLeavesNoFolderAndOneThatWorksGoesToAnotherDisk) {
    SaveFolder folder("mf-rescue-");
    const std::filesystem::path blocked = save::save_path(folder.path, "4346");
    std::filesystem::create_directories(blocked / "inside");
    App app;
    open_moon_world(app, folder.path, 4346);
    (void)take_save_notice(app);
    {
        const RescuePlaces places(folder.path.parent_path());
        ASSERT_FALSE(save_for_close(app));
        // No file may grow past 16 bytes for a moment: every write of the rescue fails, as on a full disk.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        rlimit small = was;
        small.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        answer_quit_failure(app, ui::QuitChoice::SaveElsewhere);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(app.quit);
        ASSERT_NE(quit_failure(app), nullptr);
        ASSERT_TRUE(quit_failure(app)->elsewhere_failed);
        EXPECT_EQ(quit_failure(app)->elsewhere_failed->rfind("Saving there failed too: ", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(folder.path.string() + "-rescue"));
    }
    // A link planted under the rescue folder's name is not followed: that place is passed over.
    {
        const RescuePlaces places(folder.path.parent_path());
        const std::filesystem::path rescue = folder.path.string() + "-rescue";
        const std::filesystem::path elsewhere = folder.path.string() + "-planted";
        std::filesystem::create_directories(elsewhere);
        std::filesystem::create_symlink(elsewhere, rescue);
        answer_quit_failure(app, ui::QuitChoice::SaveElsewhere);
        EXPECT_FALSE(app.quit);
        ASSERT_NE(quit_failure(app), nullptr);
        ASSERT_TRUE(quit_failure(app)->elsewhere_failed);
        EXPECT_NE(quit_failure(app)->elsewhere_failed->find("is not a folder of this user"),
                  std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
        std::filesystem::remove(rescue);
        std::filesystem::remove_all(elsewhere);
    }
    // A memory file system is another disk where this machine has one.
    const std::filesystem::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    if (::stat(shm.c_str(), &a) != 0 || ::stat(folder.path.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        app.world.reset();
        GTEST_SKIP() << "no second file system here";
    }
    const std::filesystem::path home = shm / ("mf-rescue-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    {
        RescuePlaces places(folder.path.parent_path());
        ::setenv("HOME", home.c_str(), 1);
        EXPECT_EQ(fallback_save_folder(app), home / folder.path.filename().concat("-rescue"));
        answer_quit_failure(app, ui::QuitChoice::SaveElsewhere);
    }
    EXPECT_TRUE(app.quit);
    ASSERT_TRUE(app.error);
    EXPECT_NE(app.error->chain().find((home / folder.path.filename().concat("-rescue")).string()),
              std::string::npos)
        << app.error->chain();
    save::SaveStore store(home / folder.path.filename().concat("-rescue"), std::nullopt);
    auto kept = save::load_world_save(store, 4346);
    EXPECT_TRUE(kept && *kept);
    EXPECT_FALSE(std::filesystem::exists(folder.path.string() + "-rescue"));
    app.world.reset();
    std::filesystem::remove_all(home);
}

// What the player is told on screen as a world opens: a metadata file set aside, and the world
// opened in place of the one no pointer file names any more.
TEST(Saves, TheWorldThatOpensSaysWhatWasSetAsideOrFoundInstead) {
    SaveFolder folder("mf-open-notice-");
    save::SaveStore store(folder.path, std::nullopt);
    for (uint64_t seed : {4444u, 4445u}) {
        save::Saved saved;
        saved.seed = seed;
        ASSERT_TRUE(save::save_current_world(store, saved));
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(save::save_path(folder.path, "4444"), now - std::chrono::seconds(100));
    ASSERT_TRUE(save::write_world_meta(folder.path, "4445", save::WorldMeta{.name = "Castle of Anna"}));
    write_file(folder.path / "current-world.json", "\"4445");
    write_file(folder.path / "current-wilderness.json", "x");
    write_file(save::meta_path(folder.path, "4444"), "{\"name\": \"Isle\"");

    App app;
    app.settings_dir = folder.path;
    load_settings_at_start(app);
    WorldChoice choice = choose_world_at_start(app, 1);
    EXPECT_EQ(choice.seed, 4445u);  // written last
    choice.kind = world::WorldKind::Moon;
    app.world = open_world_session(app, choice, game::GameMode::Normal);
    auto told = take_save_notice(app);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find("\"Castle of Anna\", the world saved most recently, opened"), std::string::npos)
        << *told;
    EXPECT_NE(app.world->game->events.chat.size(), 0u);
    app.world.reset();

    // The other world: its metadata goes aside as it opens, and the player hears of it.
    choice.seed = 4444;
    app.world = open_world_session(app, choice, game::GameMode::Normal);
    told = take_save_notice(app);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find(save::meta_path(folder.path, "4444").string() + ".broken"), std::string::npos)
        << *told;
    EXPECT_TRUE(std::filesystem::exists(save::meta_path(folder.path, "4444").string() + ".broken"));
    app.world.reset();
}

// Settings the game could not read, and a save the pointers name that is gone, are told in the
// world that opens, once, naming the field or the file and what was done.
TEST(Saves, SettingsProblemsAndAMissingSaveAreToldOnceInTheWorld) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        std::vector<std::string> told;  // pieces of the notice; empty: nothing is told
    };
    const Case cases[] = {
        {"a field of the wrong kind",
         [](const auto& dir) {
             write_file(dir / "settings.json", R"({"view_distance": "far", "master_volume": 50})");
         },
         {"The setting \"view_distance\"", "it takes its default"}},
        {"a cut file",
         [](const auto& dir) { write_file(dir / "settings.json", R"({"view_distance": 6)"); },
         {"The settings in ", "settings.json.broken", "the defaults are used"}},
        {"a folder in its place",
         [](const auto& dir) { std::filesystem::create_directories(dir / "settings.json"); },
         {"The settings in ", "changes cannot be saved until it is mended"}},
        {"the world played last, removed",
         [](const auto& dir) {
             write_file(dir / "current-world.json", "\"4447\"");
             write_file(dir / "current-wilderness.json", "4447");
         },
         {"The save of the world played last was not found (", "4447.json", "the world of seed 4447 opened"}},
        {"all well", [](const auto&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder folder("mf-told-");
        c.prepare(folder.path);
        App app;
        app.settings_dir = folder.path;
        load_settings_at_start(app);
        WorldChoice choice = choose_world_at_start(app, 4447);
        choice.seed = 4447;
        choice.kind = world::WorldKind::Moon;
        app.world = open_world_session(app, choice, game::GameMode::Normal);
        const auto told = take_save_notice(app);
        if (c.told.empty()) {
            EXPECT_FALSE(told) << *told;
        } else {
            ASSERT_TRUE(told);
            for (const std::string& piece : c.told)
                EXPECT_NE(told->find(piece), std::string::npos) << *told;
            EXPECT_FALSE(take_save_notice(app)) << "told once";
        }
        app.world.reset();
    }
}

// The volumes the mixer gets are the settings' percentages as fractions, the defaults without a
// settings record; a view distance applied with no world open still reaches the next world.
TEST(Saves, VolumesAreFractionsAndAViewDistanceWaitsForTheNextWorld) {
    App none;
    EXPECT_EQ(audio_volumes(none), (std::array<float, 4>{0.85f, 0.95f, 0.70f, 0.72f}));
    answer_quit_failure(none, ui::QuitChoice::Retry);  // nothing to answer
    EXPECT_FALSE(none.quit);

    SaveFolder folder("mf-volumes-");
    App app;
    app.settings_dir = folder.path;
    load_settings_at_start(app);
    EXPECT_EQ(audio_volumes(app), (std::array<float, 4>{0.85f, 0.95f, 0.70f, 0.72f}));
    save::Settings* s = settings_record(app);
    ASSERT_NE(s, nullptr);
    s->master_volume = 100;
    s->effects_volume = 0;
    s->ambience_volume = 50;
    s->music_volume = 1;
    EXPECT_EQ(audio_volumes(app), (std::array<float, 4>{1.0f, 0.0f, 0.5f, 0.01f}));

    ASSERT_FALSE(app.world);
    apply_view_distance(app, 16);
    EXPECT_EQ(view_range_setting(app).radius, 16);
}

// Every 30 s of play the world is saved, the count starting again after each save; paused, in a
// menu or with no world nothing is counted. Each frame reveals the map around the player: 150
// blocks on foot low down, 3 more per block of height above 3, flying 1.35 times that and 60.
TEST(Saves, PlaySavesEveryThirtySecondsAndRevealsTheMapAroundThePlayer) {
    SaveFolder folder("mf-autosave-");
    App app;
    app.settings_dir = folder.path;
    app.args.seed = 4352;
    load_settings_at_start(app);
    app.ui.playing = true;
    app.ui.menu_open = false;
    app.frame_seconds = 45.0;
    // A game in a world opened without its save (as a test scene opens one) has nothing to save into.
    app.world = create_open_world(
        app, 4352, {.seed = 4352, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Moon});
    app.world->game = game::make_game(app.world->world, false);
    ASSERT_EQ(open_session(app), nullptr);
    track_open_world(app);
    EXPECT_FALSE(open_map_state(app));
    app.world.reset();

    app.world = open_world_session(
        app, {.seed = 4352, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Moon},
        game::GameMode::Normal);
    (void)take_save_notice(app);
    const std::filesystem::path saved = save::save_path(folder.path, "4352");
    std::filesystem::remove(saved);
    game::Player& player = app.world->game->player;

    struct Idle {
        const char* name;
        bool playing, menu_open;
    };
    for (const Idle idle : {Idle{"not playing", false, false}, Idle{"a menu open", true, true}}) {
        SCOPED_TRACE(idle.name);
        app.ui.playing = idle.playing;
        app.ui.menu_open = idle.menu_open;
        app.frame_seconds = 45.0;
        track_open_world(app);
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_FALSE(open_map_state(app)->last_reveal);
    }
    app.ui.playing = true;
    app.ui.menu_open = false;
    answer_quit_failure(app, ui::QuitChoice::Retry);  // no failed close to answer
    EXPECT_FALSE(app.quit);

    // The frame times are exact in binary, so the sums land on 30 s exactly.
    struct Frame {
        double seconds;
        bool saves;
    };
    const Frame frames[] = {{10.0, false},  {10.0, false},    {10.0, true},  // 30 s: the first save
                            {16.0, false},  {13.9375, false},                // 29.9375 s since it
                            {0.0625, true}, {29.0, false}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        app.frame_seconds = frames[i].seconds;
        track_open_world(app);
        EXPECT_EQ(std::filesystem::exists(saved), frames[i].saves);
        std::filesystem::remove(saved);
    }

    app.frame_seconds = 0.0;
    struct Reveal {
        glm::vec3 at;
        uint8_t flying;
        float radius;
    };
    const Reveal reveals[] = {{{0, 3, 0}, 0, 150.0f},
                              {{100, 3, 0}, 1, 262.5f},
                              {{200, 23, 0}, 0, 210.0f},
                              {{300, 23, 0}, 1, 343.5f},
                              {{400, 300, 0}, 0, 640.0f}};
    for (const Reveal& r : reveals) {
        SCOPED_TRACE(r.at.x);
        player.position = r.at;
        player.flying = r.flying;
        track_open_world(app);
        const save::MapState* map = open_map_state(app);
        ASSERT_TRUE(map && map->last_reveal);
        EXPECT_EQ(map->last_reveal->x, r.at.x);
        EXPECT_FLOAT_EQ(map->last_reveal->radius, r.radius);
    }
    app.world.reset();
}

// The overworld's seed while the player is on another body: the seed of the world parked for the
// trip; a world of the overworld's own kinds, or one without a parked world, is its own home.
TEST(Saves, TheHomeSeedIsTheParkedOverworldsAwayFromIt) {
    App empty;
    EXPECT_EQ(home_world_seed(empty), 0u);
    struct Case {
        world::WorldKind kind;
        bool parked;
        uint64_t home;
    };
    const Case cases[] = {{world::WorldKind::Moon, true, 777},
                          {world::WorldKind::Moon, false, 4353},
                          {world::WorldKind::Biomes, true, 4353},
                          {world::WorldKind::Islands, true, 4353}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (c.parked ? " parked" : ""));
        SaveFolder folder("mf-home-seed-");
        App app;
        app.settings_dir = folder.path;
        app.args.seed = 4353;
        load_settings_at_start(app);
        app.world =
            open_world_session(app, {.seed = 4353, .forest = world::ForestGenerator::Models, .kind = c.kind},
                               game::GameMode::Normal);
        save::WorldSession* session = open_session(app);
        ASSERT_NE(session, nullptr);
        session->dimension.parked.reset();
        if (c.parked) session->dimension.parked = save::WorldSnapshot{.seed = 777};
        EXPECT_EQ(home_world_seed(app), c.home);
        app.world.reset();
    }
}

}  // namespace
}  // namespace mf::app
