#pragma once
// The run's log file: one dated file per run under "logs" in the service data folder, a size cap
// past which only crash lines get through, and the lock-free, allocation-free crash-line path
// that fault handlers use.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace mf::diag {

// Past this many bytes of ordinary lines, only crash lines are written.
inline constexpr uint64_t log_size_cap = 100'663'296;
inline constexpr std::size_t logs_kept = 7;
inline constexpr std::string_view log_cap_notice =
    "[log] the log reached its size limit: only crash lines are written from now on\n";

// Text over an inline byte array that never allocates and never fails: what does not fit is
// dropped, always on a UTF-8 character boundary, so the content stays valid UTF-8. Usable from
// signal handlers and with an exhausted heap.
template <std::size_t N>
class FixedTextBuffer {
public:
    // Appends the longest prefix of `text` that fits, leaving `keep_free` bytes unused, and ends
    // on a character boundary.
    void append(std::string_view text, std::size_t keep_free = 0) {
        std::size_t room = N - len_ > keep_free ? N - len_ - keep_free : 0;
        std::size_t take = text.size() <= room ? text.size() : room;
        // Back off to the start of a character when the cut falls inside one.
        if (take < text.size()) {
            while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
                --take;
        }
        for (std::size_t i = 0; i < take; ++i)
            bytes_[len_ + i] = text[i];
        len_ += take;
    }

    // Appends the character whole, or nothing when it does not fit. Invalid code points become
    // U+FFFD.
    void push(char32_t c) {
        char enc[4];
        std::size_t n = encode(c, enc);
        if (n > N - len_) return;
        for (std::size_t i = 0; i < n; ++i)
            bytes_[len_ + i] = enc[i];
        len_ += n;
    }

    // Formats through `push`, so a long argument is cut like an appended text.
    template <class... A>
    void format(fmt::format_string<A...> f, A&&... args) {
        fmt::format_to(Sink{this}, f, std::forward<A>(args)...);
    }

    std::string_view view() const { return {bytes_, len_}; }
    std::size_t size() const { return len_; }
    static constexpr std::size_t capacity() { return N; }
    void clear() { len_ = 0; }

private:
    // Gathers the bytes of one UTF-8 character before appending it whole.
    struct Sink {
        FixedTextBuffer* buf;
        using iterator_category = std::output_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = void;
        Sink& operator*() { return *this; }
        Sink& operator++() { return *this; }
        Sink operator++(int) { return *this; }
        Sink& operator=(char ch) {
            buf->feed(static_cast<unsigned char>(ch));
            return *this;
        }
    };

    void feed(unsigned char b) {
        if (pending_len_ == 0) {
            std::size_t need = b < 0x80           ? 1
                               : (b >> 5) == 0x6  ? 2
                               : (b >> 4) == 0xE  ? 3
                               : (b >> 3) == 0x1E ? 4
                                                  : 0;
            if (need == 0) return push(0xFFFD);
            pending_need_ = need;
        } else if ((b & 0xC0) != 0x80) {
            pending_len_ = 0;
            push(0xFFFD);
            return feed(b);
        }
        pending_[pending_len_++] = static_cast<char>(b);
        if (pending_len_ == pending_need_) {
            if (pending_len_ <= N - len_) {
                for (std::size_t i = 0; i < pending_len_; ++i)
                    bytes_[len_ + i] = pending_[i];
                len_ += pending_len_;
            }
            pending_len_ = 0;
        }
    }

    static std::size_t encode(char32_t c, char* out) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            return 3;
        }
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }

    char bytes_[N];
    std::size_t len_ = 0;
    char pending_[4];
    std::size_t pending_len_ = 0;
    std::size_t pending_need_ = 0;
};

// The three sizes in use: the out-of-memory report, exception and stack lines, crash lines.
using OomTextBuffer = FixedTextBuffer<400>;
using ExceptionTextBuffer = FixedTextBuffer<1100>;
using CrashLineBuffer = FixedTextBuffer<1200>;

// A new dated log path "logs/tovalin-YYYYMMDD-HHMMSS-<pid>.log" in the service data folder,
// after creating the folder and pruning it to the newest 7 logs. The file is not created. Empty
// when there is no service data folder.
std::filesystem::path log_file_path();

// The entries of `folder` whose names are valid UTF-8, start with `prefix` and end with `suffix`
// (byte-wise, each on the whole name), one full path at a time in listing order; none once the
// listing is exhausted, from then on. A folder that cannot be listed has none.
class MatchingFileNames {
public:
    MatchingFileNames(const std::filesystem::path& folder, std::string prefix, std::string suffix);
    std::optional<std::filesystem::path> next();

private:
    std::filesystem::directory_iterator entries_;
    std::string prefix_, suffix_;
    bool finished_ = false;
};
MatchingFileNames matching_file_names(const std::filesystem::path& folder, std::string_view prefix,
                                      std::string_view suffix);

// Deletes all but the last `keep` files of `folder` whose names start with `prefix` and end with
// `suffix`, in byte-wise name order. Errors are ignored.
void prune_old_files(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                     std::size_t keep);

// Opens (creates) the log for appending, points standard output and standard error at it, and
// installs the log sink. The byte count starts at the file's current length, so a file shared
// with the watchdog parent or child is capped on its total size. The first successful path
// becomes `log_path`.
Result<void> open_log(const std::filesystem::path& path);

// Routes mf::base::log lines to the log file once it is open (bare messages on standard error
// before that). open_log installs it too.
void install_log_sink();

// Writes one finished line (ending in "\n") unless the cap is reached; the first refused line
// writes the cap notice instead.
void write_log_capped(std::string_view line);

// "[hh:mm:ss.mmm] [CRASH] text\n" straight to the log's descriptor: no lock, no allocation, no
// cap. Safe in a signal handler. A text too long for 1200 bytes is cut so that the line end
// still fits.
void write_crash_line(std::string_view text);

// The path the log was opened at, or none before open_log succeeded.
std::optional<std::filesystem::path> log_path();

// The log's descriptor for direct writes, -1 before open_log.
int log_raw_fd();

// A duplicate of standard error as it was before open_log redirected it (for a console mirror),
// -1 when the log never redirected it.
int original_stderr_fd();

// Writes `text` and a line end to the terminal the process was started from: standard error as it
// was before open_log took it over. In a watched child that is the log too; its watchdog tells the
// terminal instead.
void write_terminal_line(std::string_view text);

// The last `max_bytes` of the file as text (invalid UTF-8 replaced), starting at a whole line
// when the read began inside the file. Empty on any failure.
std::string read_log_tail(const std::filesystem::path& path, uint64_t max_bytes);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The first `count` code points of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count);

namespace test_hooks {
// Bytes accounted to ordinary lines so far.
uint64_t log_bytes_written();
void set_log_bytes_written(uint64_t bytes);
// Forgets the open log (closing it), its path and the cap notice flag.
void reset_log_state();
}  // namespace test_hooks

}  // namespace mf::diag
