#pragma once
// Shared by the diagnostics tests: a private service data folder per test, standard streams put
// back after open_log took them, and the test binary started again as a game process
// ("DiagChild.Run") in one of a few modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "diag/log.h"
#include "platform/process.h"
#include "support/scoped_env.h"

namespace diagb {

namespace fs = std::filesystem;

// The file's text; empty when it is missing or unreadable.
inline std::string read_text(const fs::path& path) {
    auto text = mf::base::read_file_text(path, mf::base::kMaxSmallFileBytes);
    return text && *text ? std::move(**text) : std::string();
}

inline std::vector<fs::path> files_in(const fs::path& dir, std::string_view prefix = "") {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// LOCALAPPDATA pointing at a fresh folder for each test, removed after it.
class LocalDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mf-diagb-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        local_.emplace("LOCALAPPDATA", root_.string());
    }
    void TearDown() override {
        local_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_;

private:
    std::optional<mf::test::ScopedEnv> local_;
};

// The same folder, and the log state and standard streams restored after (open_log takes them).
class ServiceDirTest : public LocalDataTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LocalDataTest::SetUp());
        std::fflush(stdout);
        std::fflush(stderr);
        saved_out_ = dup(STDOUT_FILENO);
        saved_err_ = dup(STDERR_FILENO);
    }
    void TearDown() override {
        mf::diag::test_hooks::reset_log_state();
        mf::base::set_log_sink(nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, STDOUT_FILENO);
        dup2(saved_err_, STDERR_FILENO);
        close(saved_out_);
        close(saved_err_);
        LocalDataTest::TearDown();
    }

    // open_log, with standard output and error given back to the test runner at once.
    void open_test_log(const fs::path& path) {
        ASSERT_TRUE(mf::diag::open_log(path).has_value());
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, STDOUT_FILENO);
        dup2(saved_err_, STDERR_FILENO);
    }

    fs::path service_dir() const { return root_ / "Tovalin"; }
    fs::path sessions() const { return service_dir() / "sessions"; }
    fs::path logs() const { return service_dir() / "logs"; }
    fs::path dumps() const { return service_dir() / "dumps"; }

    int saved_out_ = -1;
    int saved_err_ = -1;
};

struct ChildRun {
    uint32_t pid = 0;
    mf::platform::ProcessExit exit;
};

// The test binary as a game process: "DiagChild.Run" acts on MF_DIAGB_CHILD ("clean", "error",
// "gpu_error") after init_diagnostics, which honours TOVALIN_TEST_CRASH.
inline ChildRun run_game_child(std::string mode, std::vector<mf::platform::EnvChange> env) {
    env.push_back({"MF_DIAGB_CHILD", std::move(mode)});
    const std::vector<std::string> args = {"--gtest_filter=DiagChild.Run"};
    auto exe = mf::platform::current_executable();
    EXPECT_TRUE(exe.has_value());
    auto child = mf::platform::spawn_process(*exe, args, env);
    EXPECT_TRUE(child.has_value());
    ChildRun run;
    if (!child) return run;
    run.pid = static_cast<uint32_t>(child->id());
    auto exit = child->wait();
    EXPECT_TRUE(exit.has_value());
    if (exit) run.exit = *exit;
    return run;
}

// The arguments the watchdog hands on to its child: the test binary running "DiagChild.Run".
inline std::vector<std::string> watchdog_args() {
    auto exe = mf::platform::current_executable();
    return {exe ? exe->string() : std::string("test_diag"), "--gtest_filter=DiagChild.Run"};
}

}  // namespace diagb
