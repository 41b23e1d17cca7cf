// Start-up: how long until a world is on screen and how much memory the process held at its peak.
// Every case runs in a fresh child process, so its peak resident size (VmHWM, read from the
// child's resource usage) is its own.
//
// "renderer" creates the software Vulkan context and the world renderer in-process (what the game
// does when the first world opens: texture arrays, figure pages, pipelines) and reports its
// seconds and peak resident size.
//
// The model shape atlas alone (archives and tree bakes) is measured the same way by
// bench_tree_bake's "atlas_with_trees".
//
// "game" launches the game itself (`--skip-menu`, fresh data and save folders) and reports
// the seconds until its log says the world opened and until the first frame with the world was
// presented, the peak resident size at that frame, and the peak after the default view has
// streamed for a further 15 s. It needs a display (run the bench under `xvfb-run -a`) and the game
// binary, found beside this build (MORROWFEN_GAME names another).
//
// "game_peak/<view>" runs the game cold (no chunk or far caches) at 1280x720 for the first 90 s,
// at the default view (0) or the given view distance in chunks, and reports the peak resident size
// then, the machine's load beside it, and the game's last memory breakdown (its "[memory]" lines:
// chunks, meshes, staging, free heap, the largest holders of device memory) on stderr. Run the
// view cases one at a time: the peaks are the process's own, but a loaded machine streams slower.
// The view arguments, every view preset (0 the default, 6), give the curve of peak against view.
//
// "game_flight/<pace>" runs the game cold at 1280x720 on a Biomes world of seed 12345 (from a save
// the bench writes: the player in Dreamer mode, flying 200 blocks up at the origin) and flies it
// straight ahead for five minutes with the forward key held through xdotool, plainly (pace 0,
// 7 m/s) or with the boost held too (pace 1, up to 200 m/s). It reports the peak resident size of
// the whole run, the distance flown (followed through the game's saves), the load, and the game's
// last memory lines.
//
// "game_soak" runs only when asked for (`--soak_minutes=N`, at least 6): the game at 640x360 for N
// minutes, its resident size read every 10 s, and reports the growth per minute after the first
// 5 minutes (the least-squares slope of those readings), the same slope through each minute's
// lowest reading (half-second samples), the peak, the load, and the game's memory lines at
// minute 5 and at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/switches.h"
#include "game/records/saved/player_record.h"
#include "gpu/frame/renderer.h"
#include "rendu/contexte.h"
#include "save/world_save.h"
#include "world/relief/finite_map.h"

namespace {

using namespace mf;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// What a child sends back through its pipe.
struct RendererFigures {
    double context_s = 0.0;
    double renderer_s = 0.0;
    int ok = 0;
};

void BM_renderer(benchmark::State& state) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            RendererFigures f;
            const auto start = Clock::now();
            auto ctx = rendu::create_vulkan_context(true, {}, {});
            f.context_s = seconds_since(start);
            if (ctx) {
                auto renderer = gpu::create_renderer(**ctx, 1280, 720, VK_FORMAT_B8G8R8A8_SRGB);
                f.renderer_s = seconds_since(start) - f.context_s;
                f.ok = renderer ? 1 : 0;
                if (renderer) gpu::destroy_renderer(*renderer, **ctx);
            }
            const ssize_t n = write(fds[1], &f, sizeof f);
            _exit(n == ssize_t(sizeof f) && f.ok ? 0 : 1);
        }
        close(fds[1]);
        RendererFigures f;
        const ssize_t n = read(fds[0], &f, sizeof f);
        close(fds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (n != ssize_t(sizeof f) || !f.ok) {
            state.SkipWithError("the renderer could not be made");
            return;
        }
        state.SetIterationTime(f.context_s + f.renderer_s);
        state.counters["context_s"] = f.context_s;
        state.counters["renderer_s"] = f.renderer_s;
        state.counters["vmhwm_mib"] = mib(usage.ru_maxrss);
    }
}
BENCHMARK(BM_renderer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::filesystem::path game_binary() {
    if (auto given = mf::base::switch_now(mf::base::Switch::Game)) return *given;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "src" / "morrowfen";
}

// VmHWM of a running process in KiB, 0 when it cannot be read.
long vmhwm_kib(pid_t pid) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

// The game writes its log to <data>/Tovalin/logs/tovalin-<time>-<pid>.log; none until it exists.
std::filesystem::path game_log(const std::filesystem::path& data, pid_t pid) {
    std::error_code ec;
    const std::string tail = "-" + std::to_string(pid) + ".log";
    for (const auto& entry : std::filesystem::directory_iterator(data / "Tovalin" / "logs", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > tail.size() && name.ends_with(tail)) return entry.path();
    }
    return {};
}

// The text of a game log, empty when it cannot be read or holds more than 64 MiB.
std::string log_text(const std::filesystem::path& log) {
    const auto bytes = log.empty() ? std::nullopt : base::read_file_bytes(log, uint64_t(64) << 20);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The log of the game in `data` started as `pid`, empty until it exists.
std::string game_log_text(const std::filesystem::path& data, pid_t pid) {
    return log_text(game_log(data, pid));
}

// How long the game keeps streaming its default view after the first frame before the peak is
// read: the view fills in, the creature tiles and meshes arrive.
constexpr double kSettleSeconds = 15.0;
constexpr double kGiveUpSeconds = 300.0;

// Starts the game in a child with its output dropped, no sound device, no watchdog and `folder` as
// its data folder; `cold` also turns the chunk and far caches off. `args` follow the program path.
pid_t start_game(const std::filesystem::path& game, const char* folder, std::vector<std::string> args,
                 bool cold) {
    const pid_t child = fork();
    if (child != 0) return child;
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TOVALIN_WATCHDOG", "0", 1);
    setenv("XDG_DATA_HOME", folder, 1);
    if (cold) {
        // Nothing streamed comes from an earlier run's caches.
        setenv("MORROWFEN_CHUNK_CACHE", "", 1);
        setenv("MORROWFEN_FAR_CACHE", "", 1);
    }
    std::vector<char*> argv{const_cast<char*>(game.c_str())};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(game.c_str(), argv.data());
    _exit(127);
}

void BM_game(benchmark::State& state) {
    const auto game = game_binary();
    if (!std::filesystem::exists(game)) {
        state.SkipWithError(("no game binary at " + game.string()).c_str());
        return;
    }
    for (auto _ : state) {
        char folder[] = "/tmp/bench-startup-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("mkdtemp");
            return;
        }
        const auto start = Clock::now();
        const pid_t child = start_game(
            game, folder, {"--skip-menu", "--software", "--save-dir", std::string(folder) + "/saves"}, false);
        double opened = -1.0, first_frame = -1.0;
        long first_frame_kib = 0;
        std::string text;
        std::filesystem::path log;
        for (;;) {
            const double now = seconds_since(start);
            if (now > kGiveUpSeconds) break;
            if (first_frame >= 0.0 && now - first_frame >= kSettleSeconds) break;
            if (waitpid(child, nullptr, WNOHANG) != 0) break;
            if (log.empty()) log = game_log(folder, child);
            if (!log.empty()) {
                // The whole log again each time: it stays small during start-up.
                text = log_text(log);
                if (opened < 0.0 && text.find("[app] world seed") != std::string::npos) opened = now;
                if (first_frame < 0.0 &&
                    text.find("[app] first world frame presented") != std::string::npos) {
                    first_frame = now;
                    first_frame_kib = vmhwm_kib(child);
                }
            }
            usleep(20'000);
        }
        kill(child, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (opened < 0.0 || first_frame < 0.0) {
            state.SkipWithError("the game stopped before its first world frame");
            return;
        }
        state.SetIterationTime(first_frame);
        state.counters["world_opened_s"] = opened;
        state.counters["first_frame_s"] = first_frame;
        state.counters["vmhwm_first_frame_mib"] = mib(first_frame_kib);
        state.counters["vmhwm_mib"] = mib(usage.ru_maxrss);
    }
}
BENCHMARK(BM_game)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The last line of `text` holding `tag`, empty when none.
std::string last_line_with(const std::string& text, std::string_view tag) {
    const size_t at = text.rfind(tag);
    if (at == std::string::npos) return {};
    const size_t begin = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end == std::string::npos ? std::string::npos : end - begin - 1);
}

// Waits until `seconds` have passed since `from`, calling `each` every `step_us`; false when the
// child ended first.
template <class F>
bool outlives(pid_t child, Clock::time_point from, double seconds, useconds_t step_us, F&& each) {
    while (seconds_since(from) < seconds) {
        if (waitpid(child, nullptr, WNOHANG) != 0) return false;
        usleep(step_us);
        each();
    }
    return true;
}

constexpr double kPeakSeconds = 90.0;

void BM_game_peak(benchmark::State& state) {
    const auto game = game_binary();
    if (!std::filesystem::exists(game)) {
        state.SkipWithError(("no game binary at " + game.string()).c_str());
        return;
    }
    const auto view = static_cast<int>(state.range(0));
    for (auto _ : state) {
        char folder[] = "/tmp/bench-peak-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("mkdtemp");
            return;
        }
        const std::string save_dir = std::string(folder) + "/saves";
        std::filesystem::create_directories(save_dir);
        if (view > 0) std::ofstream(save_dir + "/settings.json") << "{\"view_distance\": " << view << "}\n";
        double load_start[3] = {};
        getloadavg(load_start, 3);
        const auto start = Clock::now();
        const pid_t child = start_game(game, folder,
                                       {"--skip-menu", "--software", "--seed", "12345", "--workers", "4",
                                        "--width", "1280", "--height", "720", "--save-dir", save_dir},
                                       true);
        const bool ran = outlives(child, start, kPeakSeconds, 200'000, [] {});
        const long peak_kib = ran ? vmhwm_kib(child) : 0;
        double load_end[3] = {};
        getloadavg(load_end, 3);
        const std::string text = game_log_text(folder, child);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ran || peak_kib == 0) {
            state.SkipWithError("the game stopped before the end of the run");
            return;
        }
        state.SetIterationTime(kPeakSeconds);
        state.counters["vmhwm_mib"] = mib(peak_kib);
        state.counters["load_start"] = load_start[0];
        state.counters["load_end"] = load_end[0];
        std::fprintf(stderr, "view %d: peak %.0f MiB, load %.1f -> %.1f\n%s\n%s\n", view, mib(peak_kib),
                     load_start[0], load_end[0], last_line_with(text, "[memory] working set").c_str(),
                     last_line_with(text, "[memory] device memory").c_str());
    }
}
BENCHMARK(BM_game_peak)
    ->Arg(0)
    ->Arg(4)
    ->Arg(8)
    ->Arg(10)
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Arg(24)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Runs xdotool with `actions` on the window of the game started as `game`, and waits for it; true
// when it succeeded.
bool to_game_window(pid_t game, std::vector<std::string> actions) {
    std::vector<std::string> args{"xdotool", "search",    "--sync", "--pid", std::to_string(game),
                                  "--name",  "^Morrowfen"};
    for (auto& a : actions) {
        const bool keys = a == "keydown" || a == "keyup";
        args.push_back(std::move(a));
        if (keys) args.insert(args.end(), {"--window", "%1"});  // the window the search found
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uint64_t kFlightSeed = 12345;
constexpr glm::vec3 kFlightStart{0.0f, 200.0f, 0.0f};
constexpr double kFlightSeconds = 300.0;

std::filesystem::path flight_save_file(const std::filesystem::path& save_dir) {
    return save_dir / ("wilderness-" + std::to_string(kFlightSeed) + ".json");
}

// A fresh Biomes world of the flight's seed with its player flying in Dreamer mode at the start:
// a game started on a seed without a save opens an Islands world.
bool write_flight_save(const std::filesystem::path& save_dir) {
    save::Saved saved;
    saved.seed = kFlightSeed;
    saved.forest = world::ForestGenerator::Models;
    saved.terrain = world::WorldKind::Biomes;
    saved.player.position = kFlightStart;
    saved.player.mode = game::GameMode::Dreamer;
    saved.player.flying = true;
    return save::write_world_file(flight_save_file(save_dir), saved).has_value();
}

// The player's (x, z) in the world save at `path`, none when it cannot be read. Only reads: the
// game replaces the file whole when it saves.
std::optional<glm::vec2> saved_player_xz(const std::filesystem::path& path) {
    const auto bytes = base::read_file_bytes(path, save::kMaxSaveBytes);
    if (!bytes) return std::nullopt;
    const auto doc =
        base::json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!doc) return std::nullopt;
    const base::json::Value* player = doc->find("player");
    const base::json::Value* position = player ? player->find("position") : nullptr;
    const base::json::Value::Array* xyz = position ? position->as_array() : nullptr;
    if (!xyz || xyz->size() != 3) return std::nullopt;
    const auto x = (*xyz)[0].as_number(), z = (*xyz)[2].as_number();
    if (!x || !z) return std::nullopt;
    return glm::vec2(float(*x), float(*z));
}

// The distance flown between two saved positions: a Biomes world repeats, so each axis's step is
// taken the short way round (the game saves every 30 s, well inside a period).
double flown_between(glm::vec2 from, glm::vec2 to) {
    constexpr double kRepeat = world::kBiomesWorldPeriod;
    const auto fold = [&](double d) { return d - kRepeat * std::round(d / kRepeat); };
    return std::hypot(fold(double(to.x) - from.x), fold(double(to.y) - from.y));
}

void BM_game_flight(benchmark::State& state) {
    const auto game = game_binary();
    if (!std::filesystem::exists(game)) {
        state.SkipWithError(("no game binary at " + game.string()).c_str());
        return;
    }
    const bool boost = state.range(0) != 0;
    for (auto _ : state) {
        char folder[] = "/tmp/bench-flight-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("mkdtemp");
            return;
        }
        const std::filesystem::path save_dir = std::filesystem::path(folder) / "saves";
        std::filesystem::create_directories(save_dir);
        if (!write_flight_save(save_dir)) {
            state.SkipWithError("the flight's world save could not be written");
            return;
        }
        double load_start[3] = {};
        getloadavg(load_start, 3);
        const auto start = Clock::now();
        const pid_t child =
            start_game(game, folder,
                       {"--skip-menu", "--software", "--seed", std::to_string(kFlightSeed), "--workers", "4",
                        "--width", "1280", "--height", "720", "--save-dir", save_dir.string()},
                       true);
        const auto stop = [&](const char* why) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
            state.SkipWithError(why);
        };
        std::string text;
        while (text.find("[app] first world frame presented") == std::string::npos) {
            if (seconds_since(start) > kGiveUpSeconds || waitpid(child, nullptr, WNOHANG) != 0)
                return stop("the game stopped before its first world frame");
            usleep(200'000);
            text = game_log_text(folder, child);
        }
        std::vector<std::string> ahead{"keydown", "w"};
        if (boost) ahead.insert(ahead.end(), {"keydown", "Control_L"});
        if (!to_game_window(child, std::move(ahead)))
            return stop("xdotool could not send keys to the game's window (is it installed?)");
        const auto flight_start = Clock::now();
        const std::filesystem::path save_file = flight_save_file(save_dir);
        glm::vec2 last{kFlightStart.x, kFlightStart.z};
        double flown = 0.0;
        const auto follow = [&] {
            if (const auto now = saved_player_xz(save_file); now && *now != last) {
                flown += flown_between(last, *now);
                last = *now;
            }
        };
        const bool ran = outlives(child, flight_start, kFlightSeconds, 500'000, follow);
        const long peak_kib = ran ? vmhwm_kib(child) : 0;
        double load_end[3] = {};
        getloadavg(load_end, 3);
        to_game_window(child, {"keyup", "w", "keyup", "Control_L"});
        text = game_log_text(folder, child);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        follow();  // the quit save's position
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ran || peak_kib == 0) {
            state.SkipWithError("the game stopped before the end of the flight");
            return;
        }
        state.SetIterationTime(seconds_since(start));
        state.counters["vmhwm_mib"] = mib(peak_kib);
        state.counters["flown_m"] = flown;
        state.counters["load_start"] = load_start[0];
        state.counters["load_end"] = load_end[0];
        std::fprintf(stderr, "flight (%s): peak %.0f MiB, %.0f m flown, load %.1f -> %.1f\n%s\n%s\n",
                     boost ? "boosted" : "plain", mib(peak_kib), flown, load_start[0], load_end[0],
                     last_line_with(text, "[memory] working set").c_str(),
                     last_line_with(text, "[memory] device memory").c_str());
    }
}
BENCHMARK(BM_game_flight)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// VmRSS of a running process in KiB, 0 when it cannot be read.
long vmrss_kib(pid_t pid) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

// Least-squares slope of (minutes, MiB) readings, in MiB per minute.
double slope_per_minute(const std::vector<std::pair<double, double>>& readings) {
    const double n = double(readings.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : readings) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d > 0.0 ? (n * sxy - sx * sy) / d : 0.0;
}

constexpr double kSoakSettleMinutes = 5.0;
constexpr int kSoakReadingSeconds = 10;
// The driver's per-frame memory saws the resident size by 60-90 MiB every few tenths of a second,
// so a reading every 10 s lands anywhere on the saw. Each minute's lowest of readings every half
// second is the saw's floor, which moves only when memory is kept.
constexpr int kSoakSampleMs = 500;

// The game's last "[memory]" lines in its log, for the holders' figures at a point of the soak.
std::string memory_lines(const std::filesystem::path& data, pid_t pid) {
    const std::string text = game_log_text(data, pid);
    return last_line_with(text, "[memory] working set") + "\n" +
           last_line_with(text, "[memory] device memory");
}

void BM_game_soak(benchmark::State& state, int minutes) {
    const auto game = game_binary();
    if (!std::filesystem::exists(game)) {
        state.SkipWithError(("no game binary at " + game.string()).c_str());
        return;
    }
    for (auto _ : state) {
        char folder[] = "/tmp/bench-soak-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("mkdtemp");
            return;
        }
        const std::string save_dir = std::string(folder) + "/saves";
        std::filesystem::create_directories(save_dir);
        double load_start[3] = {};
        getloadavg(load_start, 3);
        const auto start = Clock::now();
        const pid_t child = start_game(game, folder,
                                       {"--skip-menu", "--software", "--seed", "12345", "--workers", "4",
                                        "--width", "640", "--height", "360", "--save-dir", save_dir},
                                       true);
        std::vector<std::pair<double, double>> settled;  // (minutes, MiB) every 10 s after minute 5
        std::vector<std::pair<double, double>> floors;   // (minute's middle, its lowest MiB)
        double first_mib = 0.0, last_mib = 0.0;
        double floor_mib = 0.0;
        int floor_minute = -1;
        double next_reading = 0.0;
        std::string settled_lines;
        bool ran = true;
        while (seconds_since(start) < minutes * 60.0) {
            if (waitpid(child, nullptr, WNOHANG) != 0) {
                ran = false;
                break;
            }
            const double seconds = seconds_since(start);
            const double at = seconds / 60.0;
            const double now_mib = mib(vmrss_kib(child));
            if (at >= kSoakSettleMinutes && now_mib > 0.0) {
                if (settled.empty()) settled_lines = memory_lines(folder, child);
                if (seconds >= next_reading) {
                    if (settled.empty()) first_mib = now_mib;
                    settled.emplace_back(at, now_mib);
                    last_mib = now_mib;
                    next_reading = seconds + kSoakReadingSeconds;
                }
                const int minute = int(at);
                if (minute != floor_minute) {
                    if (floor_minute >= 0) floors.emplace_back(floor_minute + 0.5, floor_mib);
                    floor_minute = minute;
                    floor_mib = now_mib;
                }
                floor_mib = std::min(floor_mib, now_mib);
            }
            usleep(kSoakSampleMs * 1000);
        }
        const long peak_kib = ran ? vmhwm_kib(child) : 0;
        const std::string end_lines = ran ? memory_lines(folder, child) : std::string();
        double load_end[3] = {};
        getloadavg(load_end, 3);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ran || settled.size() < 2 || floors.size() < 2) {
            state.SkipWithError("the game stopped before the end of the soak");
            return;
        }
        const double slope = slope_per_minute(settled);
        const double floor_slope = slope_per_minute(floors);
        state.SetIterationTime(seconds_since(start));
        state.counters["growth_mib_per_min"] = slope;
        state.counters["floor_growth_mib_per_min"] = floor_slope;
        state.counters["vmhwm_mib"] = mib(peak_kib);
        state.counters["rss_after_5_min_mib"] = first_mib;
        state.counters["rss_end_mib"] = last_mib;
        state.counters["load_start"] = load_start[0];
        state.counters["load_end"] = load_end[0];
        std::fprintf(stderr,
                     "soak %d min at 640x360: %.3f MiB/min after minute 5 (%.0f -> %.0f MiB resident, "
                     "peak %.0f MiB), minute floors %.3f MiB/min (%.0f -> %.0f MiB), load %.1f -> %.1f\n",
                     minutes, slope, first_mib, last_mib, mib(peak_kib), floor_slope, floors.front().second,
                     floors.back().second, load_start[0], load_end[0]);
        std::string floor_text;
        for (const auto& [minute, low] : floors)
            floor_text += " " + std::to_string(int(minute)) + ":" + std::to_string(int(low));
        std::fprintf(stderr, "minute floors (minute:MiB):%s\nat minute 5:\n%s\nat the end:\n%s\n",
                     floor_text.c_str(), settled_lines.c_str(), end_lines.c_str());
    }
}

}  // namespace

// The soak is never part of a plain run: `--soak_minutes=N` registers it.
int main(int argc, char** argv) {
    std::vector<char*> rest;
    int soak_minutes = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.starts_with("--soak_minutes=")) {
            soak_minutes = std::atoi(argv[i] + a.find('=') + 1);
            continue;
        }
        rest.push_back(argv[i]);
    }
    if (soak_minutes > 0) {
        if (soak_minutes <= int(kSoakSettleMinutes)) {
            std::fprintf(stderr, "--soak_minutes must be above %d\n", int(kSoakSettleMinutes));
            return 2;
        }
        benchmark::RegisterBenchmark("BM_game_soak", BM_game_soak, soak_minutes)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
