#pragma once
// Turns fatal events into traces that outlive the process: the panic hook (a broken invariant
// ends a thread) and the fatal-signal handler (access violations, stack overflows, aborts). Both
// write crash lines with their stack as module+offset pairs; the panic hook keeps the run's first
// panic in its marker, the signal handler adds a line to the run's fatal file and has a dump
// written into the "dumps" folder.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/panic.h"
#include "diag/log.h"
#include "platform/fault.h"

namespace mf::diag {

inline constexpr int max_stack_frames = 48;
inline constexpr std::size_t dumps_kept = 3;
inline constexpr int dump_wait_ms = 20'000;

// Once, on the main thread, at start-up: the fatal-signal handlers on an alternate stack, the
// "dumps" folder pruned to the newest three, and the dump helper for this process's
// "dumps/tovalin-<pid>.dmp".
void install_crash_handlers();

// The process's panic hook (mf::set_panic_hook): logs "PANIC in thread '…' at …: …" with a
// backtrace, writes the stack as crash lines and keeps the first panic in the run marker.
void crash_panic_hook(const PanicInfo& info);

// A source file as the compiler named it, relative to the source root when it lies under it: the
// build machine's folders have no place in a crash report.
std::string_view source_relative_path(std::string_view file);

// The fatal-signal handler: the "FATAL …" crash line and fatal-file line, the stack lines and the
// dump. Signal-safe.
void log_exception(const platform::FaultInfo& info);

// Appends the address as "module+0xOFFSET", or "0xADDRESS" outside every module.
void write_code_location(ExceptionTextBuffer& buffer, uintptr_t address);

// "dumps/tovalin-<pid>.dmp" in the service data folder; empty without one.
std::filesystem::path dump_file_path(uint32_t pid);

}  // namespace mf::diag
