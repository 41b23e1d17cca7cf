#pragma once
// The two calls that frame every game process: init_diagnostics right after the command line is
// parsed (log, panic hook, fatal-signal handlers, stale runs, run marker, log header, test
// crashes) and finish_run_report with the run's outcome.
//
// The entry runs, in order: the command line (a usage error ends there, before any of this),
// run_watchdog (exit at once with its code when it says so), set_heap_counting(true),
// init_diagnostics, the game, finish_run_report.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::diag {

void init_diagnostics();

// A success closes the run cleanly (its marker and fatal file are deleted); an error is logged,
// kept in the marker and, outside a watched child, turned into a crash report at once.
void finish_run_report(const Result<void>& outcome);
// The error's text as the run records it: the chain, with the name of a carried Vulkan result
// that the verdict classifies (device loss, memory exhaustion) added when the text lacks it.
std::string run_error_text(const Error& error);

// The facts of the log header.
struct LogHeader {
    std::string date;  // YYYY-MM-DD, local
    std::string time;  // hh:mm:ss, local
    uint32_t pid = 0;
    bool watched = false;
    std::string os;
    std::string cpu;
    uint32_t threads = 0;
    uint64_t ram_mib = 0;
    uint64_t free_mib = 0;
    std::string arguments;  // joined by spaces and scrubbed, "-" when there are none
    std::string log;        // scrubbed, empty without a log
};

// The six header lines, separated by "\n" (no final line end).
std::string log_header_text(const LogHeader& header);

// The command line as the kernel keeps it (/proc/self/cmdline), the program path first.
std::vector<std::string> process_arguments();

// Acts on TOVALIN_TEST_CRASH ("oom", "segv", "panic", "abort", "stack", "worker"); any other
// value does nothing after the "[test] crashing on purpose: " line.
void run_test_crash(std::string_view kind);

// What the runtime does when an allocation cannot be satisfied: "memory allocation of N bytes
// failed" on standard error (the log), then abort.
[[noreturn]] void allocation_failure_abort(std::size_t size);

}  // namespace mf::diag
