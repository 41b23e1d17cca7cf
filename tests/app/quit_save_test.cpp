// The game itself closing with a world it cannot save: it stays open and asks, and a run that
// ends without the save ends with an error, never as a normal close.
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

// The close at the end of the smoke frames finds the world's save path taken by a folder. Nobody
// is there to answer the dialog a player would get, so the scripted run ends at once with code 1,
// the log and last-error.txt saying the world was not saved.
TEST(QuitSave, AFailedSaveAtCloseKeepsTheGameRunningAndEndsInAnError) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    char pattern[] = "/tmp/morrowfen-quit-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const fs::path save = home / "Morrowfen" / "wilderness-4646.json";
    fs::create_directories(save / "inside");

    const std::string bin = game_binary().string();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LOCALAPPDATA", home.c_str(), 1);
        setenv("TOVALIN_WATCHDOG", "0", 1);
        setenv("TOVALIN_SKIP_LAUNCHER", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MORROWFEN_SMOKE_FRAMES", "8", 1);
        setenv("MORROWFEN_NO_MESSAGE_BOX", "1", 1);
        const int err = open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        const char* argv[] = {bin.c_str(), "--skip-menu", "--seed", "4646",       "--width",
                              "640",       "--height",    "360",    "--software", nullptr};
        execv(bin.c_str(), const_cast<char**>(argv));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    auto wait_until = [&](std::chrono::seconds limit, auto done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    const std::string asking = "the world could not be saved at close; the game stays open";
    // Generous: on a two-core machine the software adapter builds the renderer slowly.
    const bool asked = wait_until(std::chrono::seconds(300), [&] {
        return ended || mf::test::game_logs(home).find(asking) != std::string::npos;
    });
    EXPECT_TRUE(asked) << "no close came" << mf::test::game_logs(home) << whole_file(home / "stderr.txt");
    if (!wait_until(std::chrono::seconds(60), [&] { return ended; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the scripted run did not end after its failed save";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string log = mf::test::game_logs(home);
    EXPECT_NE(
        log.find("[save] the game closes after a failed save: The game closed without saving its world"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
    EXPECT_EQ(log.find("closed normally"), std::string::npos) << log;
    EXPECT_NE(whole_file(home / "Morrowfen" / "last-error.txt").find("without saving its world"),
              std::string::npos);
    EXPECT_TRUE(fs::is_directory(save / "inside"));  // never replaced
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace
