#pragma once
// Run markers: while a game process runs it keeps "sessions/session-<pid>.json" (when it started
// and what went wrong so far) and "sessions/fatal-<pid>.txt" (appended by fault handlers). A
// clean end deletes both; otherwise whoever looks after the run reads them, with the log's tail
// and the exit code, and gives the verdict: a crash Record or nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/version.h"
#include "diag/crash_record.h"

namespace mf::diag {

// The release these markers and records speak for.
inline constexpr std::string_view program_version = base::kProgramVersion;

// The run marker of the crash diagnostics (not the map marker of the saves).
struct Marker {
    uint32_t pid = 0;
    uint64_t started = 0;  // seconds since 1970-01-01 UTC
    std::string version;
    std::optional<std::string> log;
    std::optional<std::string> panic;   // the first panic of the run, at most 2,000 characters
    std::optional<std::string> error;   // the error that ended the run, at most 4,000 characters
    std::optional<std::string> memory;  // compact JSON text of the latest memory object
    uint64_t updated = 0;

    bool operator==(const Marker&) const = default;
};

// Pretty JSON in declared key order.
std::string marker_json(const Marker& marker);
// An object (optional keys may be missing) or an array of the eight values. None on any error.
std::optional<Marker> parse_marker(std::string_view text);

// "sessions/session-<pid>.json" and "sessions/fatal-<pid>.txt" in the service data folder; empty
// paths when there is no service data folder.
std::filesystem::path session_marker_path(uint32_t pid);
std::filesystem::path fatal_file_path(uint32_t pid);

// Writes through "session-<pid>.tmp" and a rename, creating the folder first.
Result<void> write_run_marker(const std::filesystem::path& path, const Marker& marker);
// None when the file is missing or unreadable or its JSON is wrong.
std::optional<Marker> read_run_marker(const std::filesystem::path& path);

// Writes this process's marker and remembers its fatal-file path for the fault handlers.
void start_run_marker();

// This process's fatal-file path as a NUL-terminated text for allocation-free writers; nullptr
// until start_run_marker ran.
const char* own_fatal_file_path();

// Appends one line ("\n" added) to this process's fatal file with direct system calls: no lock,
// no allocation, safe in a signal handler. Does nothing before start_run_marker.
void append_fatal_line(std::string_view text);

// Read-modify-write of this process's marker, each setting updated to now; a missing marker is
// never recreated.
void record_run_error(std::string_view text);             // error := the first 4,000 characters
void record_run_panic(std::string_view text);             // panic := the first 2,000, only if still null
void record_marker_memory(std::string_view memory_json);  // memory := the value

void remove_own_run_files();
void remove_run_files(uint32_t pid);

// Classifies the runs whose process is gone, stores their records and deletes their files.
void check_stale_sessions();

// The verdict on the run of `pid`, with its exit code when known.
std::optional<Record> classify_last_run(uint32_t pid, std::optional<uint32_t> code);

// An unsigned 32-bit decimal number, a leading "+" allowed; none otherwise.
std::optional<uint32_t> parse_u32_decimal(std::string_view text);

namespace test_hooks {
// Forgets the remembered fatal-file path.
void forget_fatal_file_path();
}  // namespace test_hooks

}  // namespace mf::diag
