#pragma once
// Every file the game writes goes through one temporary file beside the target, created afresh
// (never through a link or over an existing file), forced to disk and renamed over it, so a crash
// or a full disk never leaves a half-written file. Temporaries that a killed process left behind
// are swept when their folder is opened. Every whole-file read has a size cap from its format.
// JSON files are read back through one tolerant reader that turns the nulls older writers left
// for non-finite floats into zeros.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"

namespace mf::base {

// Writes a file's content into the sink (which buffers 8192 bytes at a time).
using Producer = std::function<Result<void>(json::Sink&)>;

// Writes through "." + file name + "." + pid + "-" + n + ".tmp" in the target's folder (created
// when missing), opened exclusive and without following links (n counts up from 0 past names
// already taken), flushed to disk (unless `sync` is false, for caches), then renamed over the
// target. On failure the temporary file is removed,
// the old target stays as it was, and the error reads "Save <path>: <cause>".
Result<void> write_file_atomic(const std::filesystem::path& path, const Producer& produce, bool sync = true);

// The process id in a temporary name of the writer above, "." name "." pid ["-" n] ".tmp"; none
// for any other name.
std::optional<uint64_t> temporary_file_pid(std::string_view name);

// Whether the process is known to be gone. Anything doubtful (this process, an id out of range, a
// process of another user) counts as still running.
bool process_gone(uint64_t pid);

// Removes the plain files of `folder` whose name `pid_of` reads as a temporary of a process that
// no longer runs; links and folders stay, and so does `folder` itself when it is a link. Returns
// how many went.
using TemporaryPid = std::optional<uint64_t> (*)(std::string_view name);
size_t sweep_dead_temporaries(const std::filesystem::path& folder, TemporaryPid pid_of = temporary_file_pid);

// Size caps of whole-file reads, checked before reading.
inline constexpr uint64_t kMaxSmallFileBytes = uint64_t{1} << 20;  // settings, pointers, metadata

// A value as pretty JSON followed by one line feed. `value` must outlive the write.
template <class T>
Producer pretty_json_line(const T& value) {
    return [&value](json::Sink& sink) -> Result<void> {
        if (auto r = json::write_pretty(value, sink); !r) return r;
        return sink.write("\n");
    };
}

// A bare unsigned number in decimal followed by one line feed.
Producer u64_line(uint64_t value);

// The whole file as text; absent when it does not exist. A file larger than `max_bytes` is
// refused before it is read. Errors read "Open <path>: …" or "Read <path>: …".
Result<std::optional<std::string>> read_file_text(const std::filesystem::path& path, uint64_t max_bytes);

namespace detail {
// Reads `path` (at most `max_bytes`) and runs `parse` on its text, repairing nulls that stand
// where a float is expected. False when the file does not exist.
Result<bool> read_tolerant(const std::filesystem::path& path, uint64_t max_bytes,
                           const std::function<Result<void>(std::string_view)>& parse);
}  // namespace detail

// Reads one JSON document of type T (only whitespace may follow it). Absent when the file does
// not exist; errors read "Open <path>: …" or "Read <path>: …". A null where an f32 or f64 is
// expected is read as 0 (at most 256 times per file), each time with a "[save]" log line.
template <class T>
Result<std::optional<T>> read_json_tolerant(const std::filesystem::path& path, uint64_t max_bytes) {
    std::optional<T> out;
    auto found = detail::read_tolerant(path, max_bytes, [&](std::string_view text) -> Result<void> {
        auto v = json::from_text<T>(text);
        if (!v) return std::unexpected(std::move(v.error()));
        out = std::move(*v);
        return {};
    });
    if (!found) return std::unexpected(std::move(found.error()));
    return out;
}

}  // namespace mf::base
