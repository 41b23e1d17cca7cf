#include "diag/codes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

using mf::diag::exit_code_name;

TEST(ExitCodeName, NamesKnownAndUnknownCodes) {
    struct Case {
        std::optional<uint32_t> code;
        std::string_view category;
        std::string_view name;
    };
    const Case cases[] = {
        {std::nullopt, "unknown", "no exit code"},
        {0, "unknown", "exit 0 without a clean shutdown (0x00000000)"},
        {1, "error", "exit 1 (error) (0x00000001)"},
        {2, "unknown", "exit code (0x00000002)"},
        {3, "abort", "abort() (0x00000003)"},
        {101, "panic", "exit 101 (the runtime ended the process after a panic) (0x00000065)"},
        {0x40010004, "killed", "DBG_TERMINATE_PROCESS (0x40010004)"},
        {3221225477u, "exception", "ACCESS_VIOLATION (0xC0000005)"},
        {0xC0000008, "exception", "NTSTATUS (0xC0000008)"},
        {0xC0000017, "out_of_memory", "NO_MEMORY (0xC0000017)"},
        {0xC00000FD, "stack_overflow", "STACK_OVERFLOW (0xC00000FD)"},
        {0xC000012D, "out_of_memory", "COMMITMENT_LIMIT (page file full) (0xC000012D)"},
        {0xC000013A, "killed", "CONTROL_C_EXIT (0xC000013A)"},
        {0xC0000409, "abort", "FAST_FAIL / STACK_BUFFER_OVERRUN (abort) (0xC0000409)"},
        {0xC0000602, "exception", "FAIL_FAST_EXCEPTION (0xC0000602)"},
        {0xE06D7363, "exception", "C++ exception (driver) (0xE06D7363)"},
        {0x80000003, "unknown", "exit code (0x80000003)"},
        {0xFFFFFFFF, "exception", "NTSTATUS (0xFFFFFFFF)"},
        // Linux deaths by signal, as a shell reports them.
        {128 + SIGSEGV, "exception", "SIGSEGV (segmentation fault) (0x0000008B)"},
        {128 + SIGBUS, "exception", "SIGBUS (bus error) (0x00000087)"},
        {128 + SIGILL, "exception", "SIGILL (illegal instruction) (0x00000084)"},
        {128 + SIGFPE, "exception", "SIGFPE (arithmetic fault) (0x00000088)"},
        {128 + SIGABRT, "abort", "SIGABRT (abort) (0x00000086)"},
        {128 + SIGKILL, "killed", "SIGKILL (killed) (0x00000089)"},
        {128 + SIGTERM, "killed", "SIGTERM (terminated) (0x0000008F)"},
    };
    for (const Case& c : cases) {
        const auto got = exit_code_name(c.code);
        EXPECT_EQ(got.category, c.category) << c.name;
        EXPECT_EQ(got.name, c.name);
    }
}

TEST(ExitCodeName, WaitStatusGivesExitCodeOrSignalCode) {
    const pid_t exiting = fork();
    if (exiting == 0) _exit(7);
    int status = 0;
    ASSERT_EQ(waitpid(exiting, &status, 0), exiting);
    EXPECT_EQ(mf::diag::exit_code_from_wait_status(status), 7u);

    const pid_t killed = fork();
    if (killed == 0) {
        const struct rlimit no_core { 0, 0 };
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
        _exit(0);
    }
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    const uint32_t code = mf::diag::exit_code_from_wait_status(status);
    EXPECT_EQ(code, mf::diag::signal_exit_code(SIGSEGV));
    EXPECT_EQ(exit_code_name(code).category, "exception");
    EXPECT_EQ(mf::diag::signal_name(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(mf::diag::signal_name(SIGABRT), "SIGABRT");
    EXPECT_EQ(mf::diag::signal_name(SIGUSR1), "signal");
}

}  // namespace
