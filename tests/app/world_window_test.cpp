// Runs the game with --skip-menu under an X server: window, GPU context, swapchain, renderer and a
// streamed world for a few frames, then a clean close with the GPU side torn down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/window/frame_trace.h"
#include "base/json.h"
#include "support/game_binary.h"

namespace {

namespace fs = std::filesystem;
using mf::test::game_binary;
using mf::test::whole_file;

// Starts the game in a fresh settings folder and waits for it; -1 when it had to be stopped.
int run_in(const fs::path& home, const std::vector<std::string>& args, const std::string& frames) {
    const std::string bin = game_binary().string();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LOCALAPPDATA", home.c_str(), 1);
        setenv("TOVALIN_WATCHDOG", "0", 1);
        setenv("TOVALIN_SKIP_LAUNCHER", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MORROWFEN_SMOKE_FRAMES", frames.c_str(), 1);
        const int err = open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(bin.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    // Generous: on a two-core machine the software adapter builds the renderer slowly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WorldWindow, SkipMenuShowsTheWorldForSomeFramesAndClosesCleanly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    char pattern[] = "/tmp/morrowfen-world-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const int code = run_in(home, {"--skip-menu", "--width", "640", "--height", "360", "--software"}, "8");
    const std::string log = mf::test::game_logs(home);
    EXPECT_EQ(code, 0) << whole_file(home / "stderr.txt") << log;
    // The swapchain follows the window (whose height the minimum size may raise).
    EXPECT_NE(log.find("[screen] 640x"), std::string::npos) << log;
    EXPECT_NE(log.find("[app] world seed "), std::string::npos) << log;
    // The player stands at the spawn point of a new game, not under the free camera.
    EXPECT_NE(log.find(" new game at ("), std::string::npos) << log;
    EXPECT_NE(log.find("[screen] torn down"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(home / "Morrowfen" / "last-error.txt"));
    // Xvfb has MIT-SHM: the frames are drawn where the server reads them.
    EXPECT_NE(log.find("[screen] frames reach the window through memory shared with its display server"),
              std::string::npos)
        << log;
    // The software present sends each 640 x 384 frame to the X server: its display connection takes
    // one whole (or as much as the kernel allows) so that the present does not wait for the server.
    const std::string room = "[screen] the display connection takes ";
    const size_t at = log.find(room);
    ASSERT_NE(at, std::string::npos) << log;
    std::ifstream cap_file("/proc/sys/net/core/wmem_max");
    size_t cap = 0;
    cap_file >> cap;
    EXPECT_GE(std::stoul(log.substr(at + room.size())) * 1024, std::min<size_t>(640 * 384 * 4, cap) - 1023)
        << log;
    std::error_code ec;
    fs::remove_all(home, ec);
}

// The close after the smoke frames saves the world, then closes it taking its picture: the save
// and a 320 x 180 PNG beside it are written while the renderer still stands.
TEST(WorldWindow, TheCloseSavesTheWorldAndWritesItsPictureBesideIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    char pattern[] = "/tmp/morrowfen-world-close-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const int code = run_in(
        home, {"--skip-menu", "--seed", "4646", "--width", "640", "--height", "360", "--software"}, "8");
    const std::string log = mf::test::game_logs(home);
    ASSERT_EQ(code, 0) << whole_file(home / "stderr.txt") << log;
    EXPECT_TRUE(fs::is_regular_file(home / "Morrowfen" / "wilderness-4646.json")) << log;
    EXPECT_EQ(log.find("World thumbnail: "), std::string::npos) << log;
    const size_t written = log.find("[save] world thumbnail written to ");
    const size_t torn = log.find("[screen] torn down");
    ASSERT_NE(written, std::string::npos) << log;
    EXPECT_LT(written, torn) << log;
    // The PNG's header chunk: width and height, big-endian, after the 8-byte signature and the
    // chunk's length and type.
    const std::string png = whole_file(home / "Morrowfen" / "wilderness-4646.png");
    ASSERT_GE(png.size(), size_t{24});
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<uint8_t>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 180u);
    std::error_code ec;
    fs::remove_all(home, ec);
}

// A traced game counts each camera pass's fragments on one frame in kTracedFramesPerCount and
// writes them a pixel on its trace lines, with their sum, once the counted frame's slot has copied
// them back; the lines before and between carry neither.
TEST(WorldWindow, TheTraceCarriesEachCameraPasssFragmentsAPixel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    char pattern[] = "/tmp/morrowfen-world-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const fs::path trace = home / "t.jsonl";
    const int code = run_in(
        home, {"--skip-menu", "--width", "640", "--height", "360", "--software", "--trace", trace.string()},
        "48");
    EXPECT_EQ(code, 0) << whole_file(home / "stderr.txt") << mf::test::game_logs(home);
    std::istringstream lines(whole_file(trace));
    std::string line;
    int counted = 0, uncounted = 0;
    // The lines since the last counted one and that line's frame; between counted lines, the
    // lines in between and how many frames apart they are.
    int since = 0;
    double last_frame = 0.0;
    std::vector<std::pair<int, double>> gaps;
    while (std::getline(lines, line)) {
        auto doc = mf::base::json::parse(line);
        ASSERT_TRUE(doc) << line;
        const auto* render = doc->find("render");
        ASSERT_TRUE(render) << line;
        const auto* passes = render->find("overdraw_passes");
        const auto* sum = render->find("overdraw");
        ASSERT_EQ(passes == nullptr, sum == nullptr) << line;
        if (!passes) {
            ++uncounted;
            ++since;
            continue;
        }
        const double frame = doc->find("frames") ? doc->find("frames")->as_number().value_or(-1.0) : -1.0;
        if (counted > 0) gaps.push_back({since, frame - last_frame});
        since = 0;
        last_frame = frame;
        ++counted;
        const auto* each = passes->as_array();
        ASSERT_TRUE(each && each->size() == 14u) << line;
        double total = 0.0;
        for (size_t k = 0; k < each->size(); ++k) {
            const auto v = (*each)[k].as_number();
            // The uploads and the shadow maps are not the camera's.
            if (k < 3) EXPECT_FALSE(v) << k << ": " << line;
            if (v) total += *v;
        }
        // The display pass covers every pixel once at least.
        EXPECT_GE((*each)[11].as_number().value_or(0.0), 1.0) << line;
        EXPECT_NEAR(sum->as_number().value_or(-1.0), total, 1e-3 * total) << line;
    }
    // Two slots: a slot's counts are copied at its next frame and read at the one after.
    EXPECT_GE(uncounted, 4);
    EXPECT_GT(counted, 1) << uncounted << " lines without counts";
    // Counted lines come one in kTracedFramesPerCount: between two of them the lines of the frames
    // that counted nothing, fewer when a frame in between drew no scene (the loading screen's), and
    // never fewer frames apart.
    const int every = int(mf::app::kTracedFramesPerCount);
    for (const auto& [lines_between, frames_apart] : gaps) {
        EXPECT_LE(lines_between, every - 1);
        EXPECT_GE(frames_apart, double(every));
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace
