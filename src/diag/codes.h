#pragma once
// Names and categories of the ways a process ends: the Windows exit and exception codes the crash
// records carry, and on Linux the fatal signals, reported the way a shell does (128 + signal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mf::diag {

struct ExitCodeName {
    // "unknown", "error", "abort", "panic", "killed", "exception", "out_of_memory" or
    // "stack_overflow".
    std::string_view category;
    // The base text then " (0x" + eight upper-case hex digits + ")"; "no exit code" without one.
    std::string name;
};

// The exit code of a run that ended with an uncaught panic on the main thread.
inline constexpr uint32_t panic_exit_code = 101;

ExitCodeName exit_code_name(std::optional<uint32_t> code);

// The code a crash record carries for a child that a signal ended: 128 + the signal, what a
// shell shows.
constexpr uint32_t signal_exit_code(int signo) {
    return 128u + static_cast<uint32_t>(signo);
}

// The code for a child that ended, from a waitpid status: its exit status, or signal_exit_code.
uint32_t exit_code_from_wait_status(int status);

// "SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT", "SIGKILL", "SIGTERM", "SIGINT"; "signal"
// for any other number.
std::string_view signal_name(int signo);

}  // namespace mf::diag
