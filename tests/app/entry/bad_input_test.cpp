// What a newcomer meets on a bad command line, run as they would run it: the message and the
// documented exit code on the terminal, and no trace that would make the next start report a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_binary.h"

namespace {

namespace fs = std::filesystem;
using mf::test::build_folder;
using mf::test::game_binary;
using mf::test::whole_file;

fs::path worldtool() {
    if (const char* bin = std::getenv("MORROWFEN_WORLDTOOL")) return bin;
    return build_folder() / "tools" / "worldtool";
}

struct Ended {
    int code = -1;  // -1: did not exit by itself
    std::string out, err;
};

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morrowfen-bad-input-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // Runs `program` headless with its user folders in the test's own folder; `env` adds to or
    // (with an empty value) removes from the test's environment.
    Ended run(const fs::path& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}) {
        std::map<std::string, std::string> changes = {{"LOCALAPPDATA", home_.string()},
                                                      {"DISPLAY", ""},
                                                      {"WAYLAND_DISPLAY", ""},
                                                      {"SDL_AUDIODRIVER", "dummy"}};
        for (const auto& [k, v] : env)
            changes[k] = v;
        const fs::path out = home_ / "out.txt", err = home_ / "err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [k, v] : changes)
                v.empty() ? unsetenv(k.c_str()) : setenv(k.c_str(), v.c_str(), 1);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<std::string> text{program.string()};
            text.insert(text.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& s : text)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Ended ended;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << program << " did not end within 60 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status)) ended.code = WEXITSTATUS(status);
        ended.out = whole_file(out);
        ended.err = whole_file(err);
        return ended;
    }

    // Files a run leaves for the next start to judge: run markers and crash reports.
    std::vector<std::string> traces() const {
        std::vector<std::string> found;
        for (const char* folder : {"Tovalin/sessions", "Tovalin/crashes"}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(home_ / folder, ec))
                found.push_back(e.path().filename().string());
        }
        return found;
    }

    fs::path home_;
};

struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;   // on the terminal (standard error)
    bool usage;            // the usage line follows the message
    bool refusal = false;  // refused before any run: kept in last-error.txt, not in a log
    std::map<std::string, std::string> env = {};
};

// A usage error is no run: message, usage line, exit 2, and nothing left behind. A window size
// the game refuses is no run either: exit 1, its message on the terminal and in last-error.txt,
// no log and no crash traces. A video driver without windows is an error of the run: exit 1, its
// message on the terminal as well as in the log. Both with the watchdog and without it.
TEST_F(BadInput, GameCommandLinesGiveTheirMessageAndExitCode) {
    const std::string size = "Window dimensions must be between 320×200 and 3840×2160";
    const std::vector<Case> cases = {
        {{"--frobnicate"}, 2, "--frobnicate", true},
        {{"--seed", "abc"}, 2, "abc", true},
        {{"--seed", "12345678901234567890123"}, 2, "12345678901234567890123", true},
        {{"--width", "wide"}, 2, "wide", true},
        {{"--workers"}, 2, "--workers", true},
        {{"stray"}, 2, "stray", true},
        {{"--width", "0"}, 1, size, false, true},
        {{"--height", "2161"}, 1, size, false, true},
        // A video driver without windows: the player is told there is no display.
        {{"--skip-menu"}, 1, "No display", false, false, {{"SDL_VIDEODRIVER", "offscreen"}}},
    };
    for (const char* watchdog : {"1", "0"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.args[0] << " (watchdog " << watchdog << ")");
            fs::remove_all(home_ / "Tovalin");
            auto env = c.env;
            env["TOVALIN_WATCHDOG"] = watchdog;
            const Ended ended = run(game_binary(), c.args, env);
            EXPECT_EQ(ended.code, c.code) << ended.err;
            EXPECT_NE(ended.err.find(c.message), std::string::npos) << ended.err;
            EXPECT_EQ(ended.err.find("closed unexpectedly"), std::string::npos) << ended.err;
            if (c.usage) {
                EXPECT_NE(ended.err.find("Usage: "), std::string::npos) << ended.err;
                EXPECT_TRUE(traces().empty()) << "a usage error leaves nothing for the next start";
                EXPECT_FALSE(fs::exists(home_ / "Tovalin" / "logs")) << "nor a log";
            } else if (c.refusal) {
                EXPECT_TRUE(traces().empty()) << "a refused start is no crash";
                EXPECT_FALSE(fs::exists(home_ / "Tovalin" / "logs")) << "nor a run with a log";
                std::ifstream kept(home_ / "Morrowfen" / "last-error.txt");
                const std::string text((std::istreambuf_iterator<char>(kept)),
                                       std::istreambuf_iterator<char>());
                EXPECT_NE(text.find(c.message), std::string::npos) << "last-error.txt keeps the reason";
            } else {
                // The reason is in the log too.
                bool logged = false;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(home_ / "Tovalin" / "logs", ec))
                    logged = logged || whole_file(e.path()).find(c.message) != std::string::npos;
                EXPECT_TRUE(logged);
            }
        }
    }
}

// Folders the game cannot use are plain input errors, whatever the watchdog: the reason and exit
// code 1 (2 for an empty path, a bad command line), never a crash report, a run marker or a log.
TEST_F(BadInput, UnusableFoldersAreRefusedBeforeAnyRun) {
    const fs::path file = home_ / "plain-file";
    const std::string long_dir = (home_ / std::string(5000, 'a')).string();
    struct FolderCase {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> told;  // on standard error
        bool settings_folder_is_a_file = false;
    };
    const std::vector<FolderCase> cases = {
        {"empty save folder", {"--save-dir", ""}, 2, {"--save-dir: the path is empty", "Usage: "}},
        {"save folder is a file", {"--save-dir", file.string()}, 1, {file.string(), "is not a folder"}},
        {"save folder name too long", {"--save-dir", long_dir}, 1, {"File name too long"}},
        {"settings folder is a file", {}, 1, {(home_ / "Morrowfen").string(), "is not a folder"}, true},
        {"probe at a file", {"--probe", file.string()}, 1, {"creating the probe folder " + file.string()}},
        {"trace into a missing folder",
         {"--trace", (home_ / "no-such" / "t.jsonl").string()},
         1,
         {"cannot write the trace file", "'" + (home_ / "no-such").string() + "' does not exist"}},
        // The clamp is said before the refusal of the size.
        {"workers clamped",
         {"--workers", "1000000", "--width", "100"},
         1,
         {"--workers 1000000 is outside 1..12: using 12", "Window dimensions"}},
    };
    for (const char* watchdog : {"1", "0"}) {
        for (const FolderCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " (watchdog " << watchdog << ")");
            fs::remove_all(home_ / "Tovalin");
            fs::remove_all(home_ / "Morrowfen");
            std::ofstream(file) << "x";
            if (c.settings_folder_is_a_file) std::ofstream(home_ / "Morrowfen") << "x";
            // A display is named so that the folders, not the display, are what is refused.
            const Ended ended =
                run(game_binary(), c.args,
                    {{"TOVALIN_WATCHDOG", watchdog}, {"DISPLAY", ":99"}, {"MORROWFEN_NO_MESSAGE_BOX", "1"}});
            EXPECT_EQ(ended.code, c.code) << ended.err;
            std::size_t at = 0;
            for (const std::string& part : c.told) {
                const std::size_t found = ended.err.find(part, at);
                EXPECT_NE(found, std::string::npos) << "'" << part << "' in\n" << ended.err;
                if (found != std::string::npos) at = found + part.size();
            }
            EXPECT_EQ(ended.err.find("UNEXPECTEDLY"), std::string::npos) << ended.err;
            EXPECT_EQ(ended.err.find("closed unexpectedly"), std::string::npos) << ended.err;
            EXPECT_EQ(ended.err.find("Tovalin: cannot open the log"), std::string::npos) << ended.err;
            EXPECT_TRUE(traces().empty()) << "a refused start is no crash";
            EXPECT_FALSE(fs::exists(home_ / "Tovalin" / "logs")) << "nor a run with a log";
            if (c.code == 2) {
                EXPECT_FALSE(fs::exists(home_ / "Morrowfen" / "last-error.txt"))
                    << "a usage error writes nothing";
            }
        }
    }
    EXPECT_FALSE(fs::exists(home_ / "no-such")) << "--trace makes no folder";
}

// Without a data folder for the log the run goes on with its lines on standard error, and the
// message says which folder and why.
TEST_F(BadInput, AnUnusableDataFolderIsNamedInTheLogError) {
    std::ofstream(home_ / "Tovalin") << "x";
    for (const char* watchdog : {"1", "0"}) {
        SCOPED_TRACE(watchdog);
        const Ended ended = run(game_binary(), {"--skip-menu"},
                                {{"TOVALIN_WATCHDOG", watchdog}, {"SDL_VIDEODRIVER", "offscreen"}});
        EXPECT_EQ(ended.code, 1) << ended.err;
        const std::string told = "Tovalin: cannot open the log: Tovalin needs a local data folder: '" +
                                 (home_ / "Tovalin").string() + "' exists and is not a folder";
        EXPECT_NE(ended.err.find(told), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find("No display"), std::string::npos) << ended.err;
    }
}

TEST_F(BadInput, WorldtoolNamesTheBadWordAndRefusesMissingFolders) {
    ASSERT_TRUE(fs::exists(worldtool())) << worldtool() << " is missing: build the worldtool target";
    const std::string missing = (home_ / "no-such-folder" / "x").string();
    const std::vector<Case> cases = {
        {{"bogus"}, 2, "unknown subcommand 'bogus'", true},
        {{"chunk", "--seed", "1", "--obj", missing + ".obj"}, 2, "does not exist", false},
        {{"columns", "--seed", "1", "--size", "4", "--out", missing + ".png"}, 2, "does not exist", false},
        {{"slice", "--seed", "1", "--count", "1", "--out", missing + ".png"}, 2, "does not exist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Ended ended = run(worldtool(), c.args);
        EXPECT_EQ(ended.code, c.code) << ended.err;
        EXPECT_NE(ended.err.find(c.message), std::string::npos) << ended.err;
        if (c.usage) {
            EXPECT_NE(ended.err.find("Usage: "), std::string::npos) << ended.err;
        }
    }
    EXPECT_FALSE(fs::exists(home_ / "no-such-folder")) << "no folder is made on the way";
}

}  // namespace
