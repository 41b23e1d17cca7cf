#pragma once
// Every file the game writes goes through one temporary file beside the target, forced to disk
// and renamed over it, so a crash or a full disk never leaves a half-written file. JSON files
// are read back through one tolerant reader that turns the nulls older writers left for
// non-finite floats into zeros.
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

// Writes through "." + file name + "." + pid + ".tmp" in the target's folder (created when
// missing), flushed to disk, then renamed over the target. On failure the temporary file is
// removed, the old target stays as it was, and the error reads "Save <path>: <cause>".
Result<void> write_file_atomic(const std::filesystem::path& path, const Producer& produce);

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

// The whole file as text; absent when it does not exist. Errors read "Open <path>: …" or
// "Read <path>: …".
Result<std::optional<std::string>> read_file_text(const std::filesystem::path& path);

namespace detail {
// Reads `path` and runs `parse` on its text, repairing nulls that stand where a float is
// expected. False when the file does not exist.
Result<bool> read_tolerant(const std::filesystem::path& path,
                           const std::function<Result<void>(std::string_view)>& parse);
}  // namespace detail

// Reads one JSON document of type T (only whitespace may follow it). Absent when the file does
// not exist; errors read "Open <path>: …" or "Read <path>: …". A null where an f32 or f64 is
// expected is read as 0 (at most 256 times per file), each time with a "[save]" log line.
template <class T>
Result<std::optional<T>> read_json_tolerant(const std::filesystem::path& path) {
    std::optional<T> out;
    auto found = detail::read_tolerant(path, [&](std::string_view text) -> Result<void> {
        auto v = json::from_text<T>(text);
        if (!v) return std::unexpected(std::move(v.error()));
        out = std::move(*v);
        return {};
    });
    if (!found) return std::unexpected(std::move(found.error()));
    return out;
}

}  // namespace mf::base
