#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "base/log.h"

namespace mf::base {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferSize = 8192;
constexpr int kMaxRepairs = 256;

Error errno_error() {
    return Error::from_errno(errno);
}

Result<void> write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_error());
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

// Collects the content and writes it out in 8192-byte pieces.
class FileSink final : public json::Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}

    Result<void> write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const size_t n = std::min(bytes.size(), kBufferSize - used_);
            std::memcpy(buf_.data() + used_, bytes.data(), n);
            used_ += n;
            bytes.remove_prefix(n);
            if (used_ == kBufferSize) {
                if (auto r = flush(); !r) return r;
            }
        }
        return {};
    }

    Result<void> flush() {
        const size_t n = used_;
        used_ = 0;
        return write_all(fd_, buf_.data(), n);
    }

private:
    int fd_;
    std::array<char, kBufferSize> buf_;
    size_t used_ = 0;
};

// How many temporary names one write tries before giving up: each taken name (another write of
// this process, or a file or link planted there) moves it to the next.
constexpr int kTemporaryNames = 64;

using PathBuffer = std::array<char, kPathBytes>;

// Consumes a run of decimal digits (at most 20) at the front of `s` into `value`.
bool eat_number(std::string_view& s, uint64_t& value) {
    size_t i = 0;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (i == 20 || value > (UINT64_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<uint64_t>(s[i] - '0');
        ++i;
    }
    s.remove_prefix(i);
    return i > 0;
}

// Fills the temporary file `fd`, flushes it, closes it and renames it over the target.
Result<void> write_through(int fd, const fs::path& tmp, const fs::path& target, const Producer& produce,
                           bool sync) {
    auto filled = [&]() -> Result<void> {
        FileSink sink(fd);
        if (auto r = produce(sink); !r) return r;
        if (auto r = sink.flush(); !r) return r;
        if (sync && ::fsync(fd) != 0) return std::unexpected(errno_error());
        return {};
    }();
    const int closed = ::close(fd);
    if (!filled) return filled;
    if (closed != 0) return std::unexpected(errno_error());
    if (::rename(tmp.c_str(), target.c_str()) != 0) return std::unexpected(errno_error());
    if (!sync) return {};
    // The rename itself reaches the disk only with its folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Where the parser stopped, from the " at line L column C" that ends its message.
bool error_position(std::string_view message, size_t& line, size_t& column) {
    const size_t at = message.rfind(" at line ");
    if (at == std::string_view::npos) return false;
    std::string_view rest = message.substr(at + 9);
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), line);
    if (r.ec != std::errc()) return false;
    rest.remove_prefix(static_cast<size_t>(r.ptr - rest.data()));
    if (!rest.starts_with(" column ")) return false;
    rest.remove_prefix(8);
    r = std::from_chars(rest.data(), rest.data() + rest.size(), column);
    return r.ec == std::errc() && r.ptr == rest.data() + rest.size();
}

// Replaces by "0.00" the null the error points at; false when the error is not such a null or
// the null cannot be found.
bool repair_null(std::string& text, const Error& error) {
    const std::string& message = error.message();
    if (!message.starts_with("invalid type: null, expected f")) return false;
    size_t line, column;
    if (!error_position(message, line, column)) return false;
    size_t start = 0;
    for (size_t l = 1; l < line; ++l) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return false;
        start = nl + 1;
    }
    const size_t p = std::min(start + column, text.size());
    const size_t lo = p >= 8 ? p - 8 : 0;
    if (p - lo < 4) return false;
    for (size_t back = 0; back <= 4; ++back) {
        if (back > p) break;
        const size_t end = p - back;
        if (end < lo + 4) break;
        if (text.compare(end - 4, 4, "null") == 0) {
            log("[save] a non-finite number was saved as null (line {}, column {}): read as 0", line, column);
            text.replace(end - 4, 4, "0.00");
            return true;
        }
    }
    return false;
}

// The temporary names of the target, without their counter: "<folder>/.<name>.<pid>-". Refuses
// a path without a folder or a file name. `make_folder` creates the folder when it is missing.
Result<std::string> temporary_stem(const fs::path& path, bool make_folder) {
    // A bare root or an empty path has no folder to hold the temporary file.
    if (path.empty() || (path.has_root_path() && !path.has_relative_path())) {
        return fail("Save path needs a parent directory");
    }
    const fs::path parent = path.parent_path();
    if (make_folder && !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return fail(Error::from_errno(ec.value()));
    }
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == ".." || !json::valid_utf8(name.native())) {
        return fail("Invalid save path");
    }
    return (parent / ("." + name.native() + "." + std::to_string(::getpid()) + "-")).native();
}

// Opens the first free temporary name `stem` + n + ".tmp" (n from 0), which it leaves in `name`.
// The file is made afresh, exclusive and without following links: whatever already stands at a
// name (another write's file, or a file or link planted there) is never written through, and the
// next name is tried. System calls only, so that the crash dump can use it. -1 with errno set when
// no name could be opened.
int open_temporary(std::string_view stem, PathBuffer& name, unsigned mode) {
    if (stem.size() + 16 > name.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(name.data(), stem.data(), stem.size());
    char* const counter = name.data() + stem.size();
    for (int n = 0; n < kTemporaryNames; ++n) {
        char* end = std::to_chars(counter, name.data() + name.size(), n).ptr;
        std::memcpy(end, ".tmp", 5);
        const int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

Result<void> write_file_atomic(const fs::path& path, const Producer& produce, bool sync) {
    auto stem = temporary_stem(path, true);
    if (!stem) return fail(std::move(stem.error()));
    PathBuffer name;
    const int fd = open_temporary(*stem, name, 0644);
    if (fd < 0) return fail(errno_error().context("Save " + path.string()));
    const fs::path tmp(name.data());
    auto r = write_through(fd, tmp, path, produce, sync);
    if (!r) {
        ::unlink(tmp.c_str());
        return fail(std::move(r.error()).context("Save " + path.string()));
    }
    return {};
}

Result<PreparedWrite> PreparedWrite::prepare(const fs::path& path, unsigned mode) {
    auto stem = temporary_stem(path, false);
    if (!stem) return fail(std::move(stem.error()));
    PreparedWrite out;
    // Room for the counter and ".tmp" after the stem.
    if (stem->size() + 16 > out.stem_.size() || path.native().size() >= out.target_.size())
        return fail(Error("path too long").context("Save " + path.string()));
    std::memcpy(out.stem_.data(), stem->c_str(), stem->size() + 1);
    std::memcpy(out.target_.data(), path.c_str(), path.native().size() + 1);
    out.mode_ = mode;
    return out;
}

bool PreparedWrite::write(bool (*fill)(int fd, const void* context), const void* context) const {
    if (target_[0] == '\0') return false;
    PathBuffer tmp;
    const int fd = open_temporary(stem_.data(), tmp, mode_);
    if (fd < 0) return false;
    const bool filled = fill(fd, context);
    const bool closed = ::close(fd) == 0;
    if (filled && closed && ::rename(tmp.data(), target_.data()) == 0) return true;
    ::unlink(tmp.data());
    return false;
}

int open_log_file(const char* path, bool append) {
    return ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
}

Producer u64_line(uint64_t value) {
    return [value](json::Sink& sink) -> Result<void> {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        *r.ptr++ = '\n';
        return sink.write(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    };
}

Producer raw_bytes(std::string_view bytes) {
    return [bytes](json::Sink& sink) { return sink.write(bytes); };
}

Producer raw_bytes(std::span<const uint8_t> bytes) {
    return raw_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<uint64_t> temporary_file_pid(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(".tmp")) return std::nullopt;
    name.remove_suffix(4);
    // The id part follows the last dot: "<pid>" (older writers) or "<pid>-<n>".
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 2) return std::nullopt;
    std::string_view id = name.substr(dot + 1);
    uint64_t pid = 0, n = 0;
    if (!eat_number(id, pid)) return std::nullopt;
    if (!id.empty() && !(id.starts_with('-') && (id.remove_prefix(1), eat_number(id, n)) && id.empty()))
        return std::nullopt;
    return pid;
}

bool process_gone(uint64_t pid) {
    if (pid == 0 || pid > static_cast<uint64_t>(INT32_MAX)) return false;
    if (pid == static_cast<uint64_t>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

size_t sweep_dead_temporaries(const fs::path& folder, TemporaryPid pid_of) {
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(::dup(dir_fd))) {
        while (const dirent* e = ::readdir(dir)) {
            const auto pid = pid_of(e->d_name);
            if (pid && process_gone(*pid)) names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    size_t removed = 0;
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            ::unlinkat(dir_fd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::close(dir_fd);
    if (removed > 0)
        log("[save] removed {} temporary files left by stopped processes in {}", removed, folder.string());
    return removed;
}

Result<std::optional<std::string>> read_file_text(const fs::path& path, uint64_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return fail(errno_error().context("Open " + path.string()));
    }
    auto too_large = [&] {
        ::close(fd);
        return fail(Error(fmt::format("larger than {} bytes", max_bytes)).context("Read " + path.string()));
    };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
    std::string text;
    std::array<char, kBufferSize> buf;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Error e = errno_error();
            ::close(fd);
            return fail(std::move(e).context("Read " + path.string()));
        }
        if (n == 0) break;
        // A file that grows while it is read (or a device) stops at the cap too.
        if (text.size() + static_cast<size_t>(n) > max_bytes) return too_large();
        text.append(buf.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

namespace detail {

Result<bool> read_tolerant(const fs::path& path, uint64_t max_bytes,
                           const std::function<Result<void>(std::string_view)>& parse) {
    auto read = read_file_text(path, max_bytes);
    if (!read) return fail(std::move(read.error()));
    if (!*read) return false;
    if (auto r = parse_repairing(**read, parse); !r)
        return fail(std::move(r.error()).context("Read " + path.string()));
    return true;
}

Result<void> parse_repairing(std::string& text, const std::function<Result<void>(std::string_view)>& parse) {
    for (int repairs = 0; repairs < kMaxRepairs; ++repairs) {
        auto r = parse(text);
        if (r || !repair_null(text, r.error())) return r;
    }
    return parse(text);
}

}  // namespace detail

std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, uint64_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_bytes) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == bytes.size()) result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

bool is_hex16(std::string_view s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::vector<std::string> list_names_at(int dir_fd) {
    std::vector<std::string> names;
    const int dup_fd = ::dup(dir_fd);
    if (dup_fd < 0) return names;
    DIR* dir = ::fdopendir(dup_fd);
    if (!dir) {
        ::close(dup_fd);
        return names;
    }
    // The duplicate shares the position of the original: start from the top on every listing.
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
    return names;
}

namespace {

struct TrimEntry {
    int64_t mtime_ns = 0;
    uint64_t size = 0;
    std::string folder;
    std::string name;
};

}  // namespace

void trim_cache_tree(const std::filesystem::path& root, uint64_t high, uint64_t low, NameTest folder_ok,
                     NameTest file_ok, bool drop_empty_folders) {
    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    std::vector<TrimEntry> entries;
    uint64_t total = 0;
    for (const auto& folder : list_names_at(root_fd)) {
        if (!folder_ok(folder)) continue;
        const int dir_fd = ::openat(root_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_fd < 0) continue;
        for (auto& name : list_names_at(dir_fd)) {
            if (!file_ok(name)) continue;
            struct stat st {};
            if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            const auto size = static_cast<uint64_t>(st.st_size);
            total += size;
            entries.push_back({int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec, size, folder,
                               std::move(name)});
        }
        ::close(dir_fd);
    }
    if (total > high) {
        std::sort(entries.begin(), entries.end(), [](const TrimEntry& a, const TrimEntry& b) {
            if (a.mtime_ns != b.mtime_ns) return a.mtime_ns < b.mtime_ns;
            if (a.size != b.size) return a.size < b.size;
            if (a.folder != b.folder) return a.folder < b.folder;
            return a.name < b.name;
        });
        for (const TrimEntry& e : entries) {
            if (total <= low) break;
            // Through the folder opened without following links, so a folder swapped for a link
            // meanwhile leads nowhere outside the cache.
            const int dir_fd =
                ::openat(root_fd, e.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir_fd < 0) continue;
            struct stat st {};
            if (::fstatat(dir_fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                ::unlinkat(dir_fd, e.name.c_str(), 0) == 0)
                total -= std::min(total, e.size);
            ::close(dir_fd);
        }
        // A folder that still holds anything stays.
        if (drop_empty_folders)
            for (const auto& folder : list_names_at(root_fd))
                if (folder_ok(folder)) (void)::unlinkat(root_fd, folder.c_str(), AT_REMOVEDIR);
    }
    ::close(root_fd);
}

}  // namespace mf::base
