// Runs the game executable itself: the window smoke test and the entry's handling of refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "support/game_binary.h"
#include "world/stream/streaming/streaming.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mf::test::game_binary;
using mf::test::whole_file;

struct Outcome {
    int code = -1;      // exit code, or -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    long peak_kib = 0;  // its peak resident size
    std::string out;
    std::string err;
};

class GameProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morrowfen-app-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(fs::exists(game_binary())) << game_binary() << " is missing: build the morrowfen target";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Starts the game with `args` and the test's environment changes (an empty value unsets),
    // waits at most `limit`, and stops it (by its own pid) when it overstays.
    Outcome run_game(const std::vector<std::string>& args, std::map<std::string, std::string> changes,
                     std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        changes.try_emplace("LOCALAPPDATA", dir_.string());
        changes.try_emplace("TOVALIN_WATCHDOG", "0");
        changes.try_emplace("TOVALIN_SKIP_LAUNCHER", "1");
        changes.try_emplace("SDL_AUDIODRIVER", "dummy");
        for (const auto& [k, v] : changes) {
            if (v.empty()) {
                env.erase(k);
            } else {
                env[k] = v;
            }
        }
        std::vector<std::string> env_text;
        for (const auto& [k, v] : env)
            env_text.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& s : env_text)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        const std::string bin = game_binary().string();
        std::vector<std::string> argv_text{bin};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argv_text)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        const fs::path out_path = dir_ / "stdout.txt";
        const fs::path err_path = dir_ / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            execve(bin.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        Outcome outcome;
        if (pid < 0) {
            ADD_FAILURE() << "fork failed";
            return outcome;
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                ADD_FAILURE() << "the game did not end within " << limit.count() << " s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        outcome.peak_kib = usage.ru_maxrss;
        outcome.out = whole_file(out_path);
        outcome.err = whole_file(err_path);
        return outcome;
    }

    fs::path dir_;
};

TEST_F(GameProcess, WindowOpensRunsFramesAndClosesCleanly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    const Outcome outcome =
        run_game({"--width", "640", "--height", "400"}, {{"MORROWFEN_SMOKE_FRAMES", "30"}});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "Morrowfen"));
    EXPECT_FALSE(fs::exists(dir_ / "Morrowfen" / "last-error.txt"));
}

TEST_F(GameProcess, AnErrorIsKeptInLastErrorAndEndsWithCodeOne) {
    // Without a display the error box falls back to standard error instead of waiting for a click.
    const Outcome outcome = run_game({"--width", "100"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(outcome.code, 1);
    const std::string message = "Window dimensions must be between 320×200 and 3840×2160";
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    const std::string kept = whole_file(dir_ / "Morrowfen" / "last-error.txt");
    EXPECT_NE(kept.find(message), std::string::npos) << kept;
}

TEST_F(GameProcess, ARefusedStartIsNoCrash) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* message;
    };
    const Case cases[] = {
        {{"--width", "0"}, {{"DISPLAY", ":99"}, {"MORROWFEN_NO_MESSAGE_BOX", "1"}}, "Window dimensions"},
        {{}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, "xvfb-run -a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::map<std::string, std::string> env = c.env;
        env["TOVALIN_WATCHDOG"] = "1";  // watched, as a player's start is
        const Outcome outcome = run_game(c.args, env);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("UNEXPECTEDLY"), std::string::npos) << outcome.err;
        EXPECT_NE(whole_file(dir_ / "Morrowfen" / "last-error.txt").find(c.message), std::string::npos);
        EXPECT_FALSE(fs::exists(dir_ / "Tovalin" / "crashes")) << "no crash report for a refusal";
        EXPECT_FALSE(fs::exists(dir_ / "Tovalin" / "logs")) << "no run, no log";
    }
}

TEST_F(GameProcess, CommandLineRefusalsAndHelp) {
    const Outcome refused = run_game({"--width", "wide"}, {{"DISPLAY", ""}});
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.code, 1);  // not an error of the run: nothing is written
    EXPECT_NE(refused.err.find("wide"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir_ / "Morrowfen" / "last-error.txt"));

    const Outcome help = run_game({"--help"}, {{"DISPLAY", ""}});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--seed"), std::string::npos) << help.out;
}

// The GPU validation lines of the runs logged under the test's folder that report an error.
std::string validation_faults(const fs::path& dir) {
    std::string faults;
    const fs::path logs = dir / "Tovalin" / "logs";
    if (!fs::is_directory(logs)) return faults;
    for (const auto& entry : fs::directory_iterator(logs)) {
        std::istringstream lines(whole_file(entry.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"sujet\":\"validation\"") != std::string::npos &&
                line.find("\"niveau\":\"faute\"") != std::string::npos)
                faults += line + "\n";
    }
    return faults;
}

// What a failed game run left to read: its exit code, standard error, last-error.txt and the end
// of its newest log (where the run's own error chain and the probe's steps are).
std::string run_notes(const fs::path& dir, const Outcome& outcome) {
    std::string notes = "exit code " + std::to_string(outcome.code);
    if (outcome.signal != 0) {
        notes +=
            ", ended by signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) + ")";
        // A kill leaves no crash report or log line: on a machine short of memory it is the
        // kernel's out-of-memory killer, which picks the largest process.
        if (outcome.signal == SIGKILL)
            notes += ", killed from outside: see the kernel log for the OOM killer";
    }
    notes += ", peak resident " + std::to_string(outcome.peak_kib / 1024) + " MiB";
    notes += "\nstandard error:\n" + outcome.err;
    notes += "\nlast-error.txt:\n" + whole_file(dir / "Morrowfen" / "last-error.txt");
    fs::path newest;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "Tovalin" / "logs", ec))
        if (newest.empty() || entry.last_write_time() > fs::last_write_time(newest)) newest = entry.path();
    if (!newest.empty()) {
        std::vector<std::string> lines;
        std::istringstream in(whole_file(newest));
        for (std::string line; std::getline(in, line);)
            lines.push_back(std::move(line));
        constexpr size_t kTail = 40;
        notes += "\nend of " + newest.filename().string() + ":\n";
        for (size_t i = lines.size() > kTail ? lines.size() - kTail : 0; i < lines.size(); ++i)
            notes += lines[i] + "\n";
    }
    return notes;
}

// The short probe of CI: every scene at the smallest size on lavapipe, with validation on, each
// a test of its own. A failed check, a missing shot or a validation error fails it. A failed run
// ends at once with its reason on standard error (no message box waits for a click) and the test
// shows that reason.
//
// The suite runs each scene's short form (MORROWFEN_PROBE_SHORT=1 and the case's own short
// knobs): a smaller area, fewer frames, views or bodies, through the same steps and checks.
// MORROWFEN_TEST_LONG=1 (`scripts/test.sh --long`) runs the full forms instead, minutes each on
// a loaded two-core machine.
struct ProbeCase {
    const char* only;
    std::vector<std::string> keys;  // report.json's members, in order
    std::vector<std::string> shots;
    std::map<std::string, std::string> env = {};
    const char* file = "report.json";
    // The scene's own knobs of its short form, beside MORROWFEN_PROBE_SHORT.
    std::map<std::string, std::string> short_env = {};
    // The test's name when one scene has two cases; else the scene's.
    const char* name = nullptr;
};

bool probe_long_run() {
    const char* long_on = std::getenv("MORROWFEN_TEST_LONG");
    return long_on && std::string_view(long_on) == "1";
}

const std::vector<ProbeCase>& probe_cases() {
    static const std::vector<ProbeCase> cases = {
        // Builds its own worlds: the Moon, the trips through space, its four checks.
        {"lune", {"audit", "legs", "panics", "save_roundtrip", "trips"}, {"lune-user-view"}, {}, "lune.json"},
        // The space scenes, their measures and checks also tested apart.
        {"moon", {"moon"}, {"moon-dimension-view", "moon-horizon-flat", "moon-horizon-round"}},
        {"planets", {"planets"}, {"planet-verdance-view", "solar-tharros-from-space"}},
        {"orbit", {"orbit"}, {"orbit-float", "orbit-vacuum-clutch", "orbit-vacuum-drift", "orbit-reentry"}},
        {"sky",
         {"space"},
         {"sky-zenith-ground", "sky-zenith-orbit", "space-orbit-20km", "space-moon-surface",
          "sweep-day-away-00500", "sweep-sunset-20000"}},
        // Builds its own worlds: the round trip to the Moon and one planet, its windows and trips.
        {"espace3",
         {"home_seed", "moon", "moon_seed", "panics", "planets", "radius", "repro", "total_s",
          "tovaland_settle_s", "trips", "windows", "workers"},
         {},
         {{"MORROWFEN_ESPACE3_BODIES", "dunmar"}},
         "espace3.json",
         {{"MORROWFEN_ESPACE3_RADIUS", "6"}, {"MORROWFEN_ESPACE3_WINDOW", "40"}}},
        // Flies one camera from the ground to orbit, the Belt, the Moon and back, timing its frames.
        {"space_trip",
         {"adapter_software", "belt_rock", "frames", "leg_frames", "resolution", "space_park", "stations",
          "trip_seconds", "view_chunks"},
         {},
         {},
         "space_trip.json"},
        // The underworld: its survey, the lava light, the fall, the shrine and the lava-lit view.
        {"hell", {"hell"}, {"hell-view"}},
        // The cave under open sky by dark and by torch, then the fall into the depths and the lava.
        {"abimes",
         {"cave", "depths"},
         {"abimes-cave-dark", "abimes-cave-torch", "abimes-arrival", "abimes-in-lava"}},
        {"fire", {"fire_lava"}, {"fire-lava-pool", "fire-lava-top", "fire-torch-flame"}},
        // The torch tunnel, then the far lights, whose failure the report records beside it.
        {"torch",
         {"far_lights", "torch_light"},
         {"torch-tunnel-dark", "torch-tunnel-lantern-1m", "torch-tunnel-torch-10m", "far-lights-70m",
          "far-lights-400m"}},
        {"vert", {"vert"}, {}},
        {"furnace", {"furnace"}, {}},
        {"ships", {"ships"}, {}},
        // The default run's two early stops after the sky scenes: the night alone, and space with
        // the Moon scene inside it.
        {"night", {"night_motion", "sky_weather"}, {"moon-and-stars"}},
        {"space", {"space"}, {"sky-zenith-ground", "moon-dimension-view"}},
        // The default run: every key the built scenes own, then the compact copy in the log.
        {"",
         {"ambiance",
          "atmosphere",
          "bestiary",
          "biomes",
          "caves",
          "deep_forest",
          "device",
          "distance",
          "encounters",
          "equipped_gear",
          "executions",
          "extreme_reliefs",
          "finite_map",
          "flowers",
          "fluids",
          "forest",
          "generate_ms",
          "grips",
          "hell",
          "image",
          "late_pipelines",
          "lighting",
          "meadow",
          "mining",
          "night_motion",
          "pipeline_count",
          "player_rig",
          "river",
          "sea",
          "seed",
          "ships",
          "sky_weather",
          "space",
          "sword_poses",
          "tree_texels",
          "tripo",
          "underwater",
          "upload_warmup_and_draw_ms",
          "uploaded_bytes",
          "uploaded_chunks",
          "warm_gpu_ms",
          "waters",
          "wilderness",
          "wildlife",
          "world"},
         {"hydrology-plan",
          "overview",
          "daylight",
          "sunset",
          "equipped-lantern",
          "equipped-cloudberry",
          "ranger",
          "dreamer-flight",
          "ranger-face",
          "ranger-profile",
          "equipped-hatchet",
          "sword-crosscut-rear",
          "rirarod",
          "island-survey",
          "river",
          "ocean-beach",
          "mountain-range",
          "coastal-seagrass",
          "grip-sword",
          "grip-lantern-fingers",
          "cut-recover-front",
          "flowers",
          "flowers-golden",
          "meadow",
          "meadow-passage",
          "handheld-lamp-at-night",
          "sun-photosphere",
          "hall-lanterns",
          "daylight-at-opening",
          "paving-relief",
          "soil-seams",
          "ground-junctions",
          "ranger-worry",
          "torch-tunnel-dark",
          "torch-tunnel-lantern-10m",
          "morning-valley",
          "moon-and-stars",
          "coast-storm",
          "moon-over-ridges",
          "open-sea-day",
          "open-sea-storm",
          "waves-fair",
          "waves-storm",
          "underwater-deep-lantern",
          "underwater-snell-window",
          "living-reef",
          "marine-mackerel",
          "marine-crab",
          "woodland-stones",
          "woodland-trees"}},
        // Two scenes with checks of their own: the truck and blast in a town, the creature lineups.
        {"destruction", {"destruction"}, {}},
        {"mobs", {"mobs"}, {"mob-bear", "mob-lava_golem"}},
        // 204 rebuilds of the targets, 1 x 1 to 3840 x 2160, under validation; device memory comes back.
        {"resize", {"resize"}, {}},
        // Its survey of the coast and relief places, without a picture.
        {"showcase", {"showcase"}, {}, {{"TOVALIN_SHOWCASE_SURVEY", "1"}}},
        // The lineup of the test shot file, shot in the showcase's world (a view of 14 chunks in the
        // full form, gigabytes on software; 6 in the short one).
        {"showcase", {"showcase"}, {"spawn-north", "spawn_east"}, {}, "report.json", {}, "showcase_lineup"},
        // The extras after an empty lineup: the space, Moon and Hell scenes, each under its key.
        {"showcase",
         {"showcase"},
         {},
         {{"MORROWFEN_SHOWCASE_EXTRA", "1"},
          {"MORROWFEN_SHOTS", std::string(MF_TEST_DATA) + "/probe/no_shots.json"}},
         "report.json",
         {},
         "showcase_extras"},
        // The flat test world saved, listed, read back and pictured; a second one on the loading thread.
        {"worlds", {"worlds"}, {}},
        // The river and crevasse falls near the spawn, shot with their falling water coded.
        {"falls", {"waterfalls"}, {"waterfall-river", "waterfall-crevasse"}},
    };
    return cases;
}

class GameProbe : public GameProcess, public ::testing::WithParamInterface<size_t> {};

TEST_P(GameProbe, ScenesWriteTheirReportsAndShots) {
    const ProbeCase& c = probe_cases()[GetParam()];
    const bool long_run = probe_long_run();
    std::map<std::string, std::string> env = {
        {"MORROWFEN_PROBE_ONLY", c.only},
        // Unset in the long run: the full forms.
        {"MORROWFEN_PROBE_SHORT", long_run ? "" : "1"},
        {"MORROWFEN_SHOTS", std::string(MF_TEST_DATA) + "/probe/shots.json"},
        {"SELVANE_VALIDATION", "1"},
        {"MORROWFEN_NO_MESSAGE_BOX", "1"},
        {"MORROWFEN_CHUNK_CACHE", ""},
        {"VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}};
    for (const auto& [k, v] : c.env)
        env[k] = v;
    if (!long_run)
        for (const auto& [k, v] : c.short_env)
            env[k] = v;
    const fs::path out = dir_ / "probe" / (*c.only ? c.only : "default");
    const Outcome outcome =
        run_game({"--probe", out.string(), "--width", "320", "--height", "200", "--software"}, env,
                 // A guard against a hang, not a speed limit: a loaded machine takes ten minutes
                 // for the default run, and far longer for the full forms.
                 std::chrono::seconds(long_run ? 3600 : 1500));
    ASSERT_EQ(outcome.code, 0) << run_notes(dir_, outcome);
    const std::string report = whole_file(out / c.file);
    size_t at = 0;
    for (const std::string& k : c.keys) {
        const size_t found = report.find("\n  \"" + k + "\": ", at);
        EXPECT_NE(found, std::string::npos) << k << " in " << report.substr(0, 400);
        at = found == std::string::npos ? at : found + 1;
    }
    if (std::string_view(c.only) == "ships") {
        // The hull table's scale rows, one per ship kind, and the fleet rows around the spawn.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* ships = doc->find("ships");
        const auto* scale = ships && ships->find("scale") ? ships->find("scale")->as_array() : nullptr;
        ASSERT_TRUE(scale) << report;
        EXPECT_EQ(scale->size(), 3u);
        const auto* fleet = ships->find("fleet");
        ASSERT_TRUE(fleet && fleet->find("spawn") && fleet->find("near_spawn")) << report;
        EXPECT_EQ(fleet->find("spawn")->as_array()->size(), 3u);
    }
    if (c.env.contains("MORROWFEN_SHOWCASE_EXTRA")) {
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* showcase = doc->find("showcase");
        ASSERT_TRUE(showcase && showcase->find("extra") && showcase->find("shots")) << report.substr(0, 400);
        EXPECT_EQ(mf::base::json::to_compact(*showcase->find("shots")), "[]");
        const auto* extra = showcase->find("extra")->as_object();
        ASSERT_TRUE(extra) << report.substr(0, 400);
        EXPECT_EQ(extra->size(), 3u);
        for (const char* key : {"space", "moon", "hell"}) {
            const auto it = extra->find(key);
            ASSERT_TRUE(it != extra->end() && it->second.as_object())
                << key << " in " << report.substr(0, 400);
        }
        // The Hell scene is built here: its outcome is its report, not an error.
        EXPECT_EQ(extra->at("hell").find("error"), nullptr) << mf::base::json::to_compact(extra->at("hell"));
        EXPECT_TRUE(fs::is_regular_file(out / "shots.json"));
    }
    if (c.name && std::string_view(c.name) == "showcase_lineup") {
        // Both shots of the test file were taken in the showcase's world.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* shots = doc->find("showcase") ? doc->find("showcase")->find("shots") : nullptr;
        ASSERT_TRUE(shots && shots->as_array()) << report.substr(0, 400);
        ASSERT_EQ(shots->as_array()->size(), 2u);
        for (const auto& shot : *shots->as_array())
            EXPECT_EQ(shot.find("error"), nullptr) << mf::base::json::to_compact(shot);
    }
    if (std::string_view(c.only) == "night" || std::string_view(c.only) == "space") {
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value() && doc->as_object());
        EXPECT_EQ(doc->as_object()->size(), std::string_view(c.only) == "night" ? 2u : 1u)
            << report.substr(0, 400);
        if (std::string_view(c.only) == "space") {
            EXPECT_TRUE(doc->find("space")->find("moon_dimension")) << report.substr(0, 400);
        }
    }
    if (std::string_view(c.only) == "torch") {
        // The far lights looked at the hamlet from 70 m and 400 m and wrote both views, whatever
        // their verdict (kept in the report beside the tunnel's).
        const auto far = mf::base::json::parse(whole_file(out / "far-lights.json"));
        ASSERT_TRUE(far.has_value());
        for (const char* view : {"far-lights-70m", "far-lights-400m"})
            EXPECT_TRUE(far->find(view) && far->find(view)->find("pixels_brightened_over_5")) << view;
    }
    if (std::string_view(c.only) == "space_trip") {
        // In orbit the world is parked with nothing loaded, back on the ground it holds its chunks
        // again, and by the Belt's rock the part stages draw the rocks.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* stations = doc->find("stations");
        ASSERT_TRUE(stations && stations->as_object()) << report.substr(0, 400);
        EXPECT_EQ(stations->as_object()->size(), 11u);
        const auto figure = [&](const char* station, const char* group, const char* key) {
            const auto* s = stations->find(station);
            const auto* g = s ? s->find(group) : nullptr;
            const auto* v = g ? g->find(key) : nullptr;
            return v ? v->as_number().value_or(-1.0) : -1.0;
        };
        const auto* parked = stations->find("orbit_8km");
        ASSERT_TRUE(parked && parked->find("residency"));
        EXPECT_TRUE(parked->find("residency")->as_string()->starts_with("Parked"));
        EXPECT_EQ(figure("orbit_8km", "memory", "world_loaded_chunks"), 0.0);
        EXPECT_EQ(*stations->find("back_on_ground")->find("residency"), mf::base::json::Value("Ground"));
        EXPECT_GT(figure("back_on_ground", "memory", "world_loaded_chunks"), 0.0);
        EXPECT_GT(figure("asteroid_field", "work", "parts"), 0.0);
    }
    if (std::string_view(c.only) == "lune") {
        // The flight off the Moon reaches the home world and the landing the Moon again; the
        // watch after leaving samples every 30th of its 120 steps; the wait above the Moon is
        // 240 frames, one step each; the overlay opens on the header line of the Moon's seed.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* legs = doc->find("legs") ? doc->find("legs")->as_array() : nullptr;
        ASSERT_TRUE(legs) << report.substr(0, 400);
        const auto leg = [&](std::string_view name) -> const mf::base::json::Value* {
            for (const auto& l : *legs)
                if (const auto* n = l.find("leg"); n && n->as_string() && *n->as_string() == name) return &l;
            return nullptr;
        };
        const auto* leave = leg("leave_moon");
        const auto* after = leg("after_leave");
        const auto* above = leg("above_moon");
        const auto* land = leg("land_moon");
        ASSERT_TRUE(leave && after && above && land) << mf::base::json::to_compact(*doc->find("legs"));
        EXPECT_EQ(*leave->find("now"), mf::base::json::Value("surface"))
            << mf::base::json::to_compact(*leave);
        EXPECT_EQ(*land->find("now"), mf::base::json::Value("moon")) << mf::base::json::to_compact(*land);
        EXPECT_EQ(mf::base::json::to_compact(*above->find("ticks")), "240");
        const auto* samples = after->find("samples") ? after->find("samples")->as_array() : nullptr;
        ASSERT_TRUE(samples) << mf::base::json::to_compact(*after);
        std::string ticks;
        for (const auto& sample : *samples)
            ticks += (ticks.empty() ? "" : " ") + mf::base::json::to_compact(*sample.find("tick"));
        EXPECT_EQ(ticks, "30 60 90 120");
        const auto* audit = doc->find("audit");
        ASSERT_TRUE(audit && audit->find("overlay") && audit->find("moon_seed")) << report.substr(0, 400);
        const auto* overlay = audit->find("overlay")->as_array();
        ASSERT_TRUE(overlay && !overlay->empty() && overlay->front().as_string());
        const std::string header =
            "Tovalin 0.1.14 · seed " + mf::base::json::to_compact(*audit->find("moon_seed")) + " · ";
        EXPECT_TRUE(overlay->front().as_string()->starts_with(header)) << *overlay->front().as_string();
    }
    if (std::string_view(c.only) == "worlds") {
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* worlds = doc->find("worlds");
        ASSERT_TRUE(worlds && worlds->find("list") && worlds->find("thumbnail")) << report.substr(0, 400);
        EXPECT_EQ(mf::base::json::to_compact(*worlds->find("list")->find("count")), "1");
        EXPECT_EQ(*worlds->find("save_round_trip_options"), mf::base::json::Value(true));
        EXPECT_EQ(*worlds->find("has_save_before"), mf::base::json::Value(false));
        // The flat world stands at height 8 (a few sampled columns may hold a structure or the map's rim).
        EXPECT_GE(*worlds->find("flat_columns")->as_number(), 150.0) << report.substr(0, 400);
        const auto* thumb = worlds->find("thumbnail");
        EXPECT_EQ(mf::base::json::to_compact(*thumb->find("width")), "320");
        EXPECT_EQ(mf::base::json::to_compact(*thumb->find("height")), "180");
        EXPECT_TRUE(fs::is_regular_file(out / "saves" / "wilderness-1592652199.png"));
        const auto* stages =
            worlds->find("loading") ? worlds->find("loading")->find("stages_seen_ms") : nullptr;
        ASSERT_TRUE(stages && stages->as_array()) << report.substr(0, 400);
        EXPECT_EQ(mf::base::json::to_compact(stages->as_array()->back().as_array()->front()), "3");
    }
    if (std::string_view(c.only) == "falls") {
        // Both falls were found and framed, and the coded render drew their sheets as falling
        // water: a broken code colour leaves the body and foot classes empty.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* views = doc->find("waterfalls") ? doc->find("waterfalls")->find("views") : nullptr;
        ASSERT_TRUE(views) << report.substr(0, 400);
        for (const char* name : {"waterfall-river", "waterfall-crevasse"}) {
            const auto* view = views->find(name);
            ASSERT_TRUE(view && view->find("falling_body") && view->find("geometry")) << name;
            EXPECT_NE(*view->find("falling_body")->find("pixels"), mf::base::json::Value(0)) << name;
            EXPECT_NE(*view->find("foot")->find("pixels"), mf::base::json::Value(0)) << name;
            EXPECT_NE(*view->find("geometry")->find("samples"), mf::base::json::Value(0)) << name;
        }
    }
    if (std::string_view(c.only) == "ships") {
        // The ships scene: the three kinds launched in their order; the galleon sailed 1799 ticks
        // of 1/60 s under the full sail its three crossings raised; the fleet rows nearest the
        // spot are six and those nearest the spawn ten.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* ships = doc->find("ships");
        ASSERT_TRUE(ships) << report.substr(0, 400);
        EXPECT_EQ(mf::base::json::to_compact(*ships->find("launched")), R"(["sloop","fishing cog","galleon"])");
        ASSERT_EQ(ships->find("afloat")->as_array()->size(), 3u);
        const auto* helm = ships->find("galleon_helm");
        ASSERT_TRUE(helm) << mf::base::json::to_compact(*ships).substr(0, 400);
        EXPECT_NEAR(*helm->find("seconds")->as_number(), 1799.0 * double(1.0f / 60.0f), 1e-3);
        EXPECT_EQ(*helm->find("sail")->as_number(), 1.0);
        const auto* fleet = ships->find("fleet");
        ASSERT_TRUE(fleet && fleet->find("nearest") && fleet->find("near_spawn"));
        EXPECT_EQ(fleet->find("nearest")->as_array()->size(), 6u);
        EXPECT_EQ(fleet->find("near_spawn")->as_array()->size(), 10u);
    }
    if (!*c.only) {
        // Every scene it holds ran: none answers that it is missing, and the scenes that open
        // worlds of their own (the Moon, Hell) and the ships came back with their measures.
        EXPECT_EQ(report.find("not built yet"), std::string::npos);
        const auto whole = mf::base::json::parse(report);
        ASSERT_TRUE(whole.has_value());
        const auto* space = whole->find("space");
        ASSERT_TRUE(space && space->find("views") && space->find("moon_dimension")) << report.substr(0, 400);
        EXPECT_TRUE(space->find("moon_dimension")->find("arrival"));
        const auto* hell = whole->find("hell");
        ASSERT_TRUE(hell && hell->find("arrival") && hell->find("view")) << mf::base::json::to_compact(*hell);
        const auto* ships = whole->find("ships");
        ASSERT_TRUE(ships && ships->find("chase_view") && ships->find("dry_hulls"))
            << mf::base::json::to_compact(*ships);
        const auto* partial = whole->find("biomes") ? whole->find("biomes")->find("partial_blocks") : nullptr;
        ASSERT_TRUE(partial && partial->find("spread") && partial->find("mountains"));
        const auto* distance = whole->find("distance");
        ASSERT_TRUE(distance && distance->find("view_presets") && distance->find("map"))
            << mf::base::json::to_compact(*distance).substr(0, 400);
        EXPECT_EQ(distance->find("view_presets")->as_array()->size(), long_run ? 8u : 5u);
        // The warm-up uploads every chunk the generation built before the timed frames: the
        // whole view disc of radius 5 around the standing viewer. The "world" counters are read
        // at the end of the run, after scenes that jumped the focus about; the chunks loaded
        // then follow the motion estimate of the last streaming pass, so they are not compared.
        const auto doc = mf::base::json::parse(report);
        ASSERT_TRUE(doc.has_value());
        const auto* uploaded = doc->find("uploaded_chunks");
        ASSERT_TRUE(uploaded);
        const size_t disc = mf::world::wanted_chunks(0, 0, 5, 0, 0, 0.0f, 0.0f).size();
        EXPECT_EQ(mf::base::json::to_compact(*uploaded), std::to_string(disc));
        // The weather scene measured its sixteen views; the stormy coast differs from the clear.
        const auto* weather = doc->find("sky_weather");
        ASSERT_TRUE(weather && weather->as_object()) << report.substr(0, 400);
        EXPECT_EQ(weather->as_object()->size(), 16u);
        const auto* storm = weather->find("coast-storm");
        ASSERT_TRUE(storm);
        EXPECT_TRUE(storm->find("mean_difference_from_clear")) << mf::base::json::to_compact(*storm);
        // The four walks were measured, and the night sky held still.
        const auto* night = doc->find("night_motion");
        ASSERT_TRUE(night && night->as_object()) << report.substr(0, 400);
        EXPECT_EQ(night->as_object()->size(), 4u);
        // The sea scene compared the drawn waves with the wave model in both sea states.
        const auto* sea = doc->find("sea");
        const auto* waves = sea && sea->find("waves") ? sea->find("waves")->find("views") : nullptr;
        ASSERT_TRUE(waves && waves->find("fair") && waves->find("storm")) << report.substr(0, 400);
        for (const char* state : {"fair", "storm"}) {
            const auto p99 = waves->find(state)->find("agreement")->find("p99_error_m")->as_number();
            EXPECT_TRUE(p99 && *p99 < 0.03) << state;
        }
        // The water kinds scene found water near the spawn and shot it.
        const auto* kinds = doc->find("water_kinds");
        const auto* kind_views = kinds ? kinds->find("views") : nullptr;
        ASSERT_TRUE(kind_views && kind_views->as_object() && !kind_views->as_object()->empty())
            << report.substr(0, 400);
        for (const auto& [name, view] : *kind_views->as_object())
            EXPECT_TRUE(fs::is_regular_file(out / (name + ".png"))) << name;
        // The viewer in the deep forest stands among trees and draws them.
        const auto* woods = doc->find("deep_forest");
        ASSERT_TRUE(woods);
        const auto* bands = woods->find("trees_near_mid_far");
        const auto* near = bands ? std::get_if<mf::base::json::Value::Array>(&bands->data) : nullptr;
        ASSERT_TRUE(near && near->size() == 3) << mf::base::json::to_compact(*woods);
        EXPECT_NE((*near)[0], mf::base::json::Value(0)) << mf::base::json::to_compact(*bands);
        const auto* seen =
            woods->find("render") ? woods->find("render")->find("visible_actor_instances") : nullptr;
        ASSERT_TRUE(seen);
        EXPECT_NE(*seen, mf::base::json::Value(0));
    }
    for (const std::string& shot : c.shots)
        EXPECT_TRUE(fs::is_regular_file(out / (shot + ".png"))) << shot;
    EXPECT_EQ(validation_faults(dir_), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, GameProbe, ::testing::Range(size_t{0}, probe_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const ProbeCase& c = probe_cases()[info.param];
                             if (c.name) return std::string(c.name);
                             const std::string only = c.only;
                             return only.empty() ? std::string("default") : only;
                         });

}  // namespace
