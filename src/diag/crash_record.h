#pragma once
// One crash report: how a run ended. Each record is kept as "crashes/pending.json" (the report
// the launcher offers to send at the next start) and as a dated archive copy, newest 20 kept.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "diag/settings.h"

namespace mf::diag {

inline constexpr std::size_t crash_archive_kept = 20;

// Declared order is the key order in the files.
struct Record {
    std::string kind;             // "panic", "error", "device_lost", "out_of_memory", "stack_overflow",
                                  // "exception", "abort", "killed" or "unknown"
    std::optional<int64_t> code;  // the unsigned 32-bit value the system reports
    std::optional<std::string> code_name;
    std::string summary;
    uint64_t time = 0;  // seconds since 1970-01-01 UTC
    std::string version;
    uint32_t pid = 0;
    std::optional<std::string> log;
    std::optional<std::string> dump;
    std::optional<uint64_t> uptime_s;
    // Any JSON value, kept as compact JSON text and copied unchanged.
    std::optional<std::string> memory;

    bool operator==(const Record&) const = default;
};

enum class SendOutcome { Sent, Failed };

// The launcher's crash state at start.
struct CrashPrompt {
    std::optional<Record> pending;
    Diagnostics diagnostics;
    bool sending = false;
    std::optional<SendOutcome> outcome;
};

// The record as its file holds it: pretty JSON, two-space indent, null for absent values, no
// final line end.
std::string crash_record_json(const Record& record);

// Reads a record from an object (keys in any order, unknown keys skipped) or from an array of
// the values in declared order (from "log" on they may be missing). None on any error.
std::optional<Record> parse_crash_record(std::string_view text);

std::filesystem::path pending_report_path();

// Writes through the same name with the extension "tmp" and a rename. Errors are ignored.
void write_crash_record(const std::filesystem::path& path, const Record& record);

// Stores the record as the pending report and as "crash-YYYYMMDD-HHMMSS-<pid>.json" (local
// time), then keeps the newest 20 archive copies.
void write_crash_report(const Record& record);

std::optional<Record> read_pending_report();
void discard_pending_report();
CrashPrompt load_crash_prompt();

}  // namespace mf::diag
