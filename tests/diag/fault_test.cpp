#include "platform/fault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "base/thread.h"
#include "diag/codes.h"
#include "diag/markers.h"
#include "diag/panic_hook.h"
#include "diagb_support.h"

namespace {

using namespace mf::diag;
using diagb::read_text;
namespace fs = std::filesystem;

class FaultTest : public diagb::ServiceDirTest {
protected:
    std::string log_of(uint32_t pid) {
        for (const auto& p : diagb::files_in(logs(), "tovalin-")) {
            if (p.filename().string().ends_with("-" + std::to_string(pid) + ".log")) return read_text(p);
        }
        return {};
    }
};

// The code a record carries for a child's end: its exit code, or 128 + the signal.
uint32_t code_of(const mf::platform::ProcessExit& exit) {
    return exit.signal ? 128u + static_cast<uint32_t>(*exit.signal)
                       : static_cast<uint32_t>(exit.code.value_or(0));
}

TEST_F(FaultTest, TestCrashesEndTheProcessAndAreClassified) {
    const struct {
        const char* crash;
        std::optional<int> signal;
        std::optional<int> code;
        const char* fatal_start;  // empty: no fatal file
        const char* in_log;
        const char* kind;
    } cases[] = {
        {"segv", SIGSEGV, {}, "FATAL SIGSEGV (signal 11) at ", " while writing 0x10 (thread ", "exception"},
        {"abort", SIGABRT, {}, "FATAL SIGABRT (signal 6) at ", "[CRASH] stack (module+offset):", "abort"},
        {"stack",
         SIGSEGV,
         {},
         "FATAL STACK_OVERFLOW (signal 11) at ",
         "[CRASH] stack (module+offset):",
         "stack_overflow"},
        {"oom",
         SIGABRT,
         {},
         "OUT OF MEMORY: an allocation of 1099511627776 bytes (1048576 MiB) failed",
         "memory allocation of 1099511627776 bytes failed",
         "out_of_memory"},
        {"panic", {}, 101, "", "PANIC in thread 'main' at ", "panic"},
        {"worker", {}, 101, "", "PANIC in thread 'test-worker' at ", "panic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crash);
        const diagb::ChildRun run = diagb::run_game_child("clean", {{"TOVALIN_TEST_CRASH", c.crash}});
        EXPECT_EQ(run.exit.signal, c.signal);
        EXPECT_EQ(run.exit.code, c.code);
        const std::string log = log_of(run.pid);
        EXPECT_NE(log.find(std::string("[test] crashing on purpose: ") + c.crash), std::string::npos) << log;
        EXPECT_NE(log.find(c.in_log), std::string::npos) << log;
        const std::string fatal = read_text(fatal_file_path(run.pid));
        if (*c.fatal_start) {
            EXPECT_TRUE(fatal.starts_with(c.fatal_start)) << fatal;
            EXPECT_NE(log.find(std::string("[CRASH] ") + c.fatal_start), std::string::npos) << log;
        } else {
            EXPECT_EQ(fatal, "");
        }
        const auto verdict = classify_last_run(run.pid, code_of(run.exit));
        ASSERT_TRUE(verdict.has_value());
        EXPECT_EQ(verdict->kind, c.kind);
        // Without a watchdog the next start has no exit status, only the run's files: a fault
        // handler's line must give the verdict the watchdog gave.
        const auto unwatched = classify_last_run(run.pid, std::nullopt);
        ASSERT_TRUE(unwatched.has_value());
        EXPECT_EQ(unwatched->kind, verdict->kind);
        if (std::string_view(c.fatal_start).starts_with("FATAL ")) {
            EXPECT_EQ(unwatched->code, verdict->code);
            EXPECT_EQ(unwatched->code_name, verdict->code_name);
        }
        remove_run_files(run.pid);
    }
}

TEST_F(FaultTest, WorkerPanicIsTheFirstPanicOfTheRun) {
    const diagb::ChildRun run = diagb::run_game_child("clean", {{"TOVALIN_TEST_CRASH", "worker"}});
    EXPECT_EQ(run.exit.code, 101);
    const auto marker = read_run_marker(session_marker_path(run.pid));
    ASSERT_TRUE(marker.has_value());
    ASSERT_TRUE(marker->panic.has_value());
    EXPECT_TRUE(marker->panic->starts_with("panic in thread 'test-worker' at ")) << *marker->panic;
    EXPECT_TRUE(marker->panic->ends_with(": worker test panic")) << *marker->panic;
    // The place is named from the source root, not from the build machine's folders.
    EXPECT_NE(marker->panic->find(" at src/diag/start.cpp:"), std::string::npos) << *marker->panic;
    const std::string log = log_of(run.pid);
    EXPECT_NE(log.find("PANIC in thread 'main' at "), std::string::npos);
    EXPECT_NE(log.find(": main thread gives up after the worker\nbacktrace:\n"), std::string::npos) << log;
    remove_run_files(run.pid);
}

TEST_F(FaultTest, AccessViolationWritesStackLinesAndADumpAndKeepsThreeOldDumps) {
    fs::create_directories(dumps());
    for (int i = 1; i <= 5; ++i) {
        std::ofstream(dumps() / ("tovalin-10000" + std::to_string(i) + ".dmp")) << "old";
    }
    std::ofstream(dumps() / "notes.txt") << "kept";

    const diagb::ChildRun run = diagb::run_game_child("clean", {{"TOVALIN_TEST_CRASH", "segv"}});
    EXPECT_EQ(run.exit.signal, SIGSEGV);

    const std::string log = log_of(run.pid);
    const size_t fatal = log.find("[CRASH] FATAL SIGSEGV (signal 11) at test_diag+0x");
    ASSERT_NE(fatal, std::string::npos) << log;
    const size_t stack = log.find("[CRASH] stack (module+offset):\n", fatal);
    ASSERT_NE(stack, std::string::npos) << log;
    EXPECT_NE(log.find("[CRASH]   #00 test_diag+0x", stack), std::string::npos) << log;
    EXPECT_NE(log.find("[CRASH] minidump written to the dumps folder\n", stack), std::string::npos) << log;

    const std::string dump = read_text(dumps() / ("tovalin-" + std::to_string(run.pid) + ".dmp"));
    EXPECT_NE(dump.find("signal 11 (SIGSEGV), code 1, address 0x10 while writing"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("registers:\n  r8 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("frames of the faulting thread:\n  #00 test_diag+0x"), std::string::npos) << dump;
    EXPECT_NE(dump.find("run_test_crash"), std::string::npos) << "symbol names in the dump";
    EXPECT_NE(dump.find("memory map:\n"), std::string::npos);

    // Pruned to three at start-up, then this run's dump came on top.
    std::vector<std::string> names;
    for (const auto& p : diagb::files_in(dumps()))
        names.push_back(p.filename().string());
    const std::vector<std::string> expected = {
        "notes.txt",
        "tovalin-100003.dmp",
        "tovalin-100004.dmp",
        "tovalin-100005.dmp",
        "tovalin-" + std::to_string(run.pid) + ".dmp",
    };
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    const auto verdict = classify_last_run(run.pid, code_of(run.exit));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(verdict->dump, (dumps() / ("tovalin-" + std::to_string(run.pid) + ".dmp")).string());
    remove_run_files(run.pid);
}

TEST(CodeLocation, ModuleAndOffsetOrTheBareAddress) {
    mf::platform::refresh_code_modules();
    ExceptionTextBuffer inside;
    write_code_location(inside, reinterpret_cast<uintptr_t>(&classify_last_run));
    EXPECT_TRUE(inside.view().starts_with("test_diag+0x")) << inside.view();
    ExceptionTextBuffer outside;
    write_code_location(outside, 0x10);
    EXPECT_EQ(outside.view(), "0x10");
}

class FaultDumpTest : public diagb::LocalDataTest {};

// The head of a dump names the signal, and an address and an access only where they mean
// something; the memory map is copied to its end even after a stale EINTR.
TEST_F(FaultDumpTest, HeadLinesFollowTheSignal) {
    using mf::platform::FaultAccess;
    using mf::platform::FaultInfo;
    const struct {
        int signal;
        FaultAccess access;
        bool overflow;
        const char* head;
    } cases[] = {
        {SIGSEGV, FaultAccess::Read, false, "signal 11 (SIGSEGV), code 2, address 0x10 while reading\n"},
        {SIGSEGV, FaultAccess::Write, true,
         "signal 11 (SIGSEGV), code 2, address 0x10 while writing, stack overflow\n"},
        {SIGBUS, FaultAccess::Unknown, false, "signal 7 (SIGBUS), code 2, address 0x10 while accessing\n"},
        {SIGFPE, FaultAccess::Unknown, false, "signal 8 (SIGFPE), code 2, address 0x10\n"},
        {SIGABRT, FaultAccess::Unknown, false, "signal 6 (SIGABRT), code 2\n"},
    };
    for (const auto& c : cases) {
        FaultInfo info;
        info.signal = c.signal;
        info.code = 2;
        info.address = 0x10;
        info.access = c.access;
        info.stack_overflow = c.overflow;
        info.pc = 0xAB;
        info.sp = 0xCD;
        const fs::path path = root_ / "head.dmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        errno = EINTR;
        EXPECT_TRUE(mf::platform::write_fault_dump(fd, info, nullptr, 0));
        ::close(fd);
        const std::string dump = read_text(path);
        EXPECT_NE(dump.find(std::string(c.head) +
                            "pc 0xAB, sp 0xCD\nframes of the faulting thread:\nmemory map:\n"),
                  std::string::npos)
            << dump.substr(0, 300);
        EXPECT_NE(dump.find("[stack]"), std::string::npos) << "the memory map is copied";
    }
}

// The helper thread writes at most 64 frames, whatever the caller offers.
TEST_F(FaultDumpTest, TheHelperWritesAtMostSixtyFourFrames) {
    const fs::path path = root_ / "deep.dmp";
    std::array<uintptr_t, 80> frames{};  // zeros after the frames offered
    for (size_t i = 0; i < 70; ++i)
        frames[i] = 0x1000 + i;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own process: one dump helper per process.
        mf::platform::start_fault_dump_helper(path);
        mf::platform::FaultInfo info;
        info.signal = SIGSEGV;
        const auto outcome = mf::platform::request_fault_dump(info, frames.data(), 70, 20000);
        ::_exit(outcome == mf::platform::DumpOutcome::Written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string dump = read_text(path);
    EXPECT_NE(dump.find("  #63 0x103F  "), std::string::npos) << dump.substr(0, 500);
    EXPECT_EQ(dump.find("  #64 "), std::string::npos);
}

class PanicHookTest : public diagb::ServiceDirTest {};

TEST_F(PanicHookTest, LogsEachPanicAndKeepsTheFirstInTheMarker) {
    open_test_log(root_ / "run.log");
    start_run_marker();
    mf::set_panic_hook(crash_panic_hook);

    auto loader = mf::spawn_named("tovalin-loader", [] { mf::panic("the first one"); });
    ASSERT_TRUE(loader.has_value());
    EXPECT_FALSE(loader->join().has_value());
    const auto first = read_run_marker(session_marker_path(static_cast<uint32_t>(getpid())));
    ASSERT_TRUE(first.has_value());

    // An unnamed thread that is not the main thread, and a panic without a message.
    std::thread unnamed([] {
        try {
            mf::panic("");
        } catch (...) {
            mf::report_panic(std::current_exception());
        }
    });
    unnamed.join();
    mf::set_panic_hook(nullptr);

    const std::string log = read_text(root_ / "run.log");
    EXPECT_NE(log.find("PANIC in thread 'tovalin-loader' at "), std::string::npos) << log;
    EXPECT_NE(log.find("fault_test.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find(": the first one\nbacktrace:\n  #00 "), std::string::npos) << log;
    EXPECT_NE(log.find("[CRASH] panic stack (module+offset):\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PANIC in thread 'worker' at "), std::string::npos) << log;
    EXPECT_NE(log.find(": (no message)\nbacktrace:"), std::string::npos) << log;

    const auto marker = read_run_marker(session_marker_path(static_cast<uint32_t>(getpid())));
    ASSERT_TRUE(marker.has_value());
    ASSERT_TRUE(marker->panic.has_value());
    EXPECT_TRUE(marker->panic->starts_with("panic in thread 'tovalin-loader' at ")) << *marker->panic;
    EXPECT_TRUE(marker->panic->ends_with(": the first one"));
    EXPECT_GE(marker->updated, first->updated);
    remove_own_run_files();
}

}  // namespace
