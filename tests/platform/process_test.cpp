#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace mf::platform {
namespace {

Result<ProcessExit> run_sh(const std::string& script, std::vector<EnvChange> env = {}) {
    const std::vector<std::string> args = {"-c", script};
    auto child = spawn_process("/bin/sh", args, env);
    if (!child) return fail(child.error());
    EXPECT_GT(child->id(), 0);
    return child->wait();
}

TEST(Process, ExitCodeAndSignalAreReported) {
    struct Case {
        const char* script;
        std::optional<int> code;
        std::optional<int> signal;
    };
    const Case cases[] = {
        {"exit 0", 0, std::nullopt},
        {"exit 3", 3, std::nullopt},
        {"exit 255", 255, std::nullopt},
        {"kill -TERM $$", std::nullopt, SIGTERM},
        {"kill -SEGV $$", std::nullopt, SIGSEGV},
    };
    for (const Case& c : cases) {
        auto end = run_sh(c.script);
        ASSERT_TRUE(end) << end.error().chain();
        EXPECT_EQ(end->code, c.code) << c.script;
        EXPECT_EQ(end->signal, c.signal) << c.script;
        EXPECT_EQ(end->success(), c.code == 0) << c.script;
    }
}

TEST(Process, EnvironmentIsInheritedWithChanges) {
    test::ScopedEnv kept("MF_PROC_KEEP", "kept");
    test::ScopedEnv overridden("MF_PROC_OVERRIDE", "old");
    test::ScopedEnv removed("MF_PROC_REMOVE", "gone");
    auto end = run_sh(
        R"(test "$MF_PROC_KEEP" = kept && test "$MF_PROC_OVERRIDE" = new && test -z "${MF_PROC_REMOVE+x}" &&
           test "$TOVALIN_CHILD" = 1 && test "$MF_PROC_SPACES" = "a b=c" && test "$MF_PROC_TWICE" = second)",
        {{"MF_PROC_OVERRIDE", "new"},
         {"MF_PROC_REMOVE", std::nullopt},
         {"TOVALIN_CHILD", "1"},
         {"MF_PROC_SPACES", "a b=c"},
         {"MF_PROC_TWICE", "first"},
         {"MF_PROC_TWICE", "second"}});
    ASSERT_TRUE(end) << end.error().chain();
    EXPECT_EQ(end->code, 0);
    // The parent's own environment is untouched.
    EXPECT_STREQ(std::getenv("MF_PROC_OVERRIDE"), "old");
    EXPECT_STREQ(std::getenv("MF_PROC_REMOVE"), "gone");
}

// The changes are what the span holds: entries after it in the caller's array are not among them.
TEST(Process, OnlyTheChangesGivenApply) {
    const std::vector<EnvChange> changes = {{"MF_PROC_SPAN", "given"}, {"MF_PROC_SPAN", std::nullopt}};
    const std::vector<std::string> args = {"-c", R"(test "$MF_PROC_SPAN" = given)"};
    auto child = spawn_process("/bin/sh", args, std::span(changes).first(1));
    ASSERT_TRUE(child) << child.error().chain();
    auto end = child->wait();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
}

TEST(Process, ArgumentsArePassedUnchanged) {
    // sh -c takes $0, $1, ... from the arguments after the script; nothing is split or expanded.
    const std::vector<std::string> args = {
        "-c", R"(test "$#" = 2 && test "$0" = zero && test "$1" = "two words" && test "$2" = '$HOME;*')",
        "zero", "two words", "$HOME;*"};
    auto child = spawn_process("/bin/sh", args);
    ASSERT_TRUE(child) << child.error().chain();
    auto end = child->wait();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
}

TEST(Process, TryWaitSeesARunningChildThenItsEnd) {
    const std::vector<std::string> args = {"-c", "exec sleep 60"};
    auto child = spawn_process("/bin/sh", args);
    ASSERT_TRUE(child) << child.error().chain();
    auto running = child->try_wait();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->has_value());
    ASSERT_EQ(::kill(child->id(), SIGKILL), 0);
    auto end = child->wait();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->signal, SIGKILL);
    // The answer is kept once known.
    auto again = child->try_wait();
    ASSERT_TRUE(again && again->has_value());
    EXPECT_EQ((*again)->signal, SIGKILL);
    EXPECT_EQ(child->wait()->signal, SIGKILL);
}

TEST(Process, TryWaitReapsAFinishedChild) {
    const std::vector<std::string> args = {"-c", "exit 7"};
    auto child = spawn_process("/bin/sh", args);
    ASSERT_TRUE(child) << child.error().chain();
    std::optional<ProcessExit> end;
    while (!end) {
        auto r = child->try_wait();
        ASSERT_TRUE(r) << r.error().chain();
        end = *r;
        if (!end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(end->code, 7);
    EXPECT_EQ(child->wait()->code, 7);
}

// A moved-from handle holds no child: waiting on it is refused, never a wait on another process.
TEST(Process, MovingAHandleLeavesNoChildBehind) {
    const std::vector<std::string> args = {"-c", "exit 4"};
    auto spawned = spawn_process("/bin/sh", args);
    ASSERT_TRUE(spawned) << spawned.error().chain();
    const pid_t pid = spawned->id();
    ChildProcess first(std::move(*spawned));
    EXPECT_EQ(spawned->id(), -1);
    ChildProcess second;
    second = std::move(first);
    EXPECT_EQ(first.id(), -1);
    EXPECT_EQ(second.id(), pid);
    EXPECT_EQ(first.wait().error().chain(), "no child process to wait for");
    EXPECT_EQ(first.try_wait().error().chain(), "no child process to wait for");
    EXPECT_EQ(second.wait()->code, 4);
}

TEST(Process, OwnCommandLineIsTheArgumentsGiven) {
    // A stale EINTR left by an earlier call is no reason to read again.
    errno = EINTR;
    EXPECT_EQ(own_command_line(), ::testing::internal::GetArgvs());
}

TEST(Process, StartFailuresAreErrors) {
    auto missing = spawn_process("/nonexistent/tovalin", {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().chain().find("/nonexistent/tovalin"), std::string::npos);
    const std::vector<EnvChange> bad = {{"A=B", "x"}};
    EXPECT_FALSE(spawn_process("/bin/true", {}, bad));
    ChildProcess none;
    EXPECT_FALSE(none.wait());
}

TEST(Process, CurrentExecutableIsThisTest) {
    auto exe = current_executable();
    ASSERT_TRUE(exe) << exe.error().chain();
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "test_platform");
}

}  // namespace
}  // namespace mf::platform
