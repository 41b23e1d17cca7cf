#include "diag/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace mf::diag {
namespace {

// Lives from process start and is never freed: crash lines may be written while the process
// is being torn down.
struct LogState {
    std::mutex file_mutex;
    int file_fd = -1;  // guarded by file_mutex
    std::atomic<int> raw_fd{-1};
    std::atomic<const std::filesystem::path*> path{nullptr};
    std::atomic<uint64_t> bytes_written{0};
    std::atomic<bool> cap_notice_written{false};
    std::atomic<int> original_stderr{-1};
    // Local time offset for crash lines, which cannot call localtime (it may lock).
    std::atomic<long> utc_offset_s{0};
    std::atomic<int64_t> offset_checked_at{INT64_MIN};
};

constinit LogState g_log;

// A file shared with the watchdog parent or child also grows by the other's lines; the counter
// is brought up to the file's real size whenever it crosses a step of this many bytes.
constexpr uint64_t resync_step = 1u << 20;

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void refresh_utc_offset(int64_t now_s) {
    std::time_t t = static_cast<std::time_t>(now_s);
    std::tm local{};
    if (localtime_r(&t, &local)) g_log.utc_offset_s.store(local.tm_gmtoff, std::memory_order_relaxed);
    g_log.offset_checked_at.store(now_s, std::memory_order_relaxed);
}

void maybe_refresh_utc_offset() {
    const int64_t now_s = std::time(nullptr);
    if (now_s - g_log.offset_checked_at.load(std::memory_order_relaxed) >= 60) refresh_utc_offset(now_s);
}

void raise_to_file_size(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0) return;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t current = g_log.bytes_written.load();
    while (current < size && !g_log.bytes_written.compare_exchange_weak(current, size)) {
    }
}

void file_sink(std::string_view line, std::string_view message) {
    if (!g_log.path.load(std::memory_order_acquire)) {
        std::string out(message);
        out += '\n';
        write_all(STDERR_FILENO, out);
        return;
    }
    maybe_refresh_utc_offset();
    std::string out(line);
    if (out.empty() || out.back() != '\n') out += '\n';
    write_log_capped(out);
}

template <std::size_t N>
void push_digits(FixedTextBuffer<N>& buf, unsigned value, int width) {
    char digits[10];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    buf.append(std::string_view(digits, static_cast<std::size_t>(width)));
}

bool valid_utf8(std::string_view s) {
    return utf8_lossy(s) == s;
}

}  // namespace

std::filesystem::path log_file_path() {
    auto dir = platform::service_data_dir();
    if (!dir) return {};
    const std::filesystem::path logs = *dir / "logs";
    std::error_code ec;
    std::filesystem::create_directories(logs, ec);
    prune_old_files(logs, "tovalin-", ".log", logs_kept);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return logs / fmt::format("tovalin-{:04}{:02}{:02}-{:02}{:02}{:02}-{}.log", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                              static_cast<long>(::getpid()));
}

MatchingFileNames::MatchingFileNames(const std::filesystem::path& folder, std::string prefix,
                                     std::string suffix)
    : prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    std::error_code ec;
    entries_ = std::filesystem::directory_iterator(folder, ec);
    finished_ = bool(ec);
}

std::optional<std::filesystem::path> MatchingFileNames::next() {
    std::error_code ec;
    while (!finished_ && entries_ != std::filesystem::directory_iterator()) {
        const std::filesystem::path path = entries_->path();
        // A listing that fails to step on cannot be resumed: it ends there.
        entries_.increment(ec);
        if (ec) finished_ = true;
        const std::string name = path.filename().string();
        if (valid_utf8(name) && name.starts_with(prefix_) && name.ends_with(suffix_)) return path;
    }
    finished_ = true;
    entries_ = std::filesystem::directory_iterator();
    return std::nullopt;
}

MatchingFileNames matching_file_names(const std::filesystem::path& folder, std::string_view prefix,
                                      std::string_view suffix) {
    return MatchingFileNames(folder, std::string(prefix), std::string(suffix));
}

void prune_old_files(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                     std::size_t keep) {
    std::vector<std::filesystem::path> paths;
    MatchingFileNames names = matching_file_names(folder, prefix, suffix);
    while (std::optional<std::filesystem::path> path = names.next())
        paths.push_back(std::move(*path));
    if (paths.size() <= keep) return;
    std::sort(paths.begin(), paths.end());
    std::error_code ec;
    for (std::size_t i = 0; i + keep < paths.size(); ++i)
        std::filesystem::remove(paths[i], ec);
}

Result<void> open_log(const std::filesystem::path& path) {
    if (path.empty()) {
        // No file name means no data folder: say which folder and why.
        auto dir = platform::service_data_dir();
        if (!dir) return fail(std::move(dir.error()));
        return fail("no log file name");
    }
    // Appended in place, never through a link planted at the name.
    const int fd = base::open_log_file(path.c_str(), true);
    if (fd < 0) return fail(Error::from_errno(errno));

    struct stat st {};
    g_log.bytes_written.store(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size)
                                                                      : 0);
    g_log.raw_fd.store(fd);
    refresh_utc_offset(std::time(nullptr));

    // Anything printed on standard output or error lands in the log too.
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_log.original_stderr.load() < 0) {
        g_log.original_stderr.store(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
        // A box that cannot be shown must still reach the person at the terminal, not the log.
        platform::set_message_box_fallback_fd(g_log.original_stderr.load());
    }
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);

    {
        std::lock_guard lock(g_log.file_mutex);
        if (g_log.file_fd >= 0 && g_log.file_fd != fd) ::close(g_log.file_fd);
        g_log.file_fd = fd;
    }
    const std::filesystem::path* expected = nullptr;
    auto* owned = new std::filesystem::path(path);  // never freed: read without a lock
    if (!g_log.path.compare_exchange_strong(expected, owned, std::memory_order_acq_rel)) delete owned;
    install_log_sink();
    return {};
}

void install_log_sink() {
    base::set_log_sink(file_sink);
}

void write_log_capped(std::string_view line) {
    const uint64_t old = g_log.bytes_written.fetch_add(line.size());
    if (old > log_size_cap) {
        if (!g_log.cap_notice_written.exchange(true)) {
            const int fd = g_log.raw_fd.load();
            if (fd >= 0) write_all(fd, log_cap_notice);
        }
        return;
    }
    if (old / resync_step != (old + line.size()) / resync_step) raise_to_file_size(g_log.raw_fd.load());
    std::lock_guard lock(g_log.file_mutex);
    if (g_log.file_fd >= 0) write_all(g_log.file_fd, line);
}

void write_crash_line(std::string_view text) {
    const int fd = g_log.raw_fd.load();
    if (fd < 0) return;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t local =
        static_cast<int64_t>(ts.tv_sec) + g_log.utc_offset_s.load(std::memory_order_relaxed);
    const int64_t of_day = ((local % 86400) + 86400) % 86400;

    CrashLineBuffer buf;
    buf.append("[");
    push_digits(buf, static_cast<unsigned>(of_day / 3600), 2);
    buf.append(":");
    push_digits(buf, static_cast<unsigned>(of_day / 60 % 60), 2);
    buf.append(":");
    push_digits(buf, static_cast<unsigned>(of_day % 60), 2);
    buf.append(".");
    push_digits(buf, static_cast<unsigned>(ts.tv_nsec / 1'000'000), 3);
    buf.append("] [CRASH] ");
    // The line end always fits, so a cut line is never glued to the next one.
    buf.append(text, 1);
    buf.append("\n");
    write_all(fd, buf.view());
}

std::optional<std::filesystem::path> log_path() {
    const std::filesystem::path* p = g_log.path.load(std::memory_order_acquire);
    if (!p) return std::nullopt;
    return *p;
}

int log_raw_fd() {
    return g_log.raw_fd.load();
}

int original_stderr_fd() {
    return g_log.original_stderr.load();
}

void write_terminal_line(std::string_view text) {
    const int saved = g_log.original_stderr.load();
    std::string line(text);
    line += '\n';
    write_all(saved >= 0 ? saved : STDERR_FILENO, line);
}

std::string read_log_tail(const std::filesystem::path& path, uint64_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::error_code ec;
    uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) length = 0;
    const uint64_t start = length > max_bytes ? length - max_bytes : 0;
    if (!in.seekg(static_cast<std::streamoff>(start))) return {};
    std::string bytes(static_cast<std::size_t>(std::min(max_bytes, length - start)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return {};
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::string text = utf8_lossy(bytes);
    if (start > 0) {
        const std::size_t nl = text.find('\n');
        if (nl != std::string::npos) text.erase(0, nl + 1);
    }
    return text;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
    }
    return text.substr(0, i);
}

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        // The longest valid prefix of the sequence is replaced by one U+FFFD.
        std::size_t k = 1;
        for (; k <= need && i + k < n; ++k) {
            const unsigned char c = at(i + k);
            const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
        }
        if (k == need + 1) {
            out.append(bytes.substr(i, need + 1));
        } else {
            out += replacement;
        }
        i += k;
    }
    return out;
}

namespace test_hooks {

uint64_t log_bytes_written() {
    return g_log.bytes_written.load();
}

void set_log_bytes_written(uint64_t bytes) {
    g_log.bytes_written.store(bytes);
}

void reset_log_state() {
    std::lock_guard lock(g_log.file_mutex);
    if (g_log.file_fd >= 0) ::close(g_log.file_fd);
    g_log.file_fd = -1;
    g_log.raw_fd.store(-1);
    // A reader may still hold the old path object (it is read without a lock): it stays
    // allocated, kept in a list so that it is still owned.
    static std::vector<std::unique_ptr<const std::filesystem::path>> retired_paths;
    if (const std::filesystem::path* old = g_log.path.exchange(nullptr)) retired_paths.emplace_back(old);
    g_log.bytes_written.store(0);
    g_log.cap_notice_written.store(false);
}

}  // namespace test_hooks

}  // namespace mf::diag
