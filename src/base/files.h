#pragma once
// Every file the game writes goes through one temporary file beside the target, created afresh
// (never through a link or over an existing file), forced to disk and renamed over it, so a crash
// or a full disk never leaves a half-written file. Temporaries that a killed process left behind
// are swept when their folder is opened. Every whole-file read has a size cap from its format.
// JSON files are read back through one tolerant reader that turns the nulls older writers left
// for non-finite floats into zeros.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The longest path, with its terminating zero, that a prepared write holds.
inline constexpr std::size_t kPathBytes = 4096;

// The same write with every name fixed in advance, for a writer that must not allocate when it
// runs: the crash dump, written while another thread of the process lies broken in a signal
// handler. The write itself makes system calls only. Plain arrays, so that it can sit in a global
// that no destructor at exit takes away from a late crash.
class PreparedWrite {
public:
    // Fixes the names for `path`, whose folder must exist when the write runs. The temporaries
    // carry this process's id.
    static Result<PreparedWrite> prepare(const std::filesystem::path& path, unsigned mode = 0600);
    // Fills a fresh temporary through `fill` (false: it failed), closes it and renames it over the
    // target, unsynced. False when any step fails; the temporary is then removed and the old
    // target kept. A default-constructed one writes nothing and returns false.
    bool write(bool (*fill)(int fd, const void* context), const void* context) const;

private:
    std::array<char, kPathBytes> target_{};
    std::array<char, kPathBytes> stem_{};
    unsigned mode_ = 0600;
};

// Opens a log to write at its end (`append`) or from empty (a trace), refusing a link at its
// name; -1 with errno set on failure. Logs are written in place rather than through a temporary
// and a rename like every other file: each line has to be in the file the moment it is written,
// up to the instant the process dies. A system call only, so that a signal handler may use it.
int open_log_file(const char* path, bool append);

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

// A whole plain file as bytes, read without following a link at its name; none when it cannot be
// read, is no plain file or holds more than `max_bytes`.
std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, uint64_t max_bytes);

// Whether `s` is exactly 16 lower-case hexadecimal digits (the cache folders' hash names).
bool is_hex16(std::string_view s);

// The names in a folder given by descriptor, without "." and ".."; the descriptor stays open.
std::vector<std::string> list_names_at(int dir_fd);

// Trims a cache tree of root/folder/file: when the plain files whose folder and file names the
// two tests accept hold more than `high` bytes, deletes them oldest first (ties by size, folder,
// name) until at most `low` remain, then removes the accepted folders left empty when
// `drop_empty_folders`. Links are never followed; other names are never touched.
using NameTest = bool (*)(std::string_view name);
void trim_cache_tree(const std::filesystem::path& root, uint64_t high, uint64_t low, NameTest folder_ok,
                     NameTest file_ok, bool drop_empty_folders);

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

// The bytes as they are. They must outlive the write.
Producer raw_bytes(std::string_view bytes);
Producer raw_bytes(std::span<const uint8_t> bytes);

// The whole file as text; absent when it does not exist. A file larger than `max_bytes` is
// refused before it is read. Errors read "Open <path>: …" or "Read <path>: …".
Result<std::optional<std::string>> read_file_text(const std::filesystem::path& path, uint64_t max_bytes);

namespace detail {
// Runs `parse` on `text`; while it fails on a null standing where a float is expected, that null
// becomes 0.00 (logged) and it runs again, at most 256 times, then once more. Any other failure
// is returned unchanged.
Result<void> parse_repairing(std::string& text, const std::function<Result<void>(std::string_view)>& parse);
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
