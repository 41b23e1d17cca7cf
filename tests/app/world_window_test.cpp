// Runs the game with --skip-menu under an X server: window, GPU context, swapchain, renderer and a
// streamed world for a few frames, then a clean close with the GPU side torn down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace
