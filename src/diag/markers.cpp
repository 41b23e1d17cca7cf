#include "diag/markers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "diag/codes.h"
#include "diag/log.h"
#include "platform/folders.h"

namespace mf::diag {
namespace {

namespace json = base::json;

// The file form of a Marker, with the memory figures as a value tree.
struct MarkerDocument {
    uint32_t pid = 0;
    uint64_t started = 0;
    std::string version;
    std::optional<std::string> log;
    std::optional<std::string> panic;
    std::optional<std::string> error;
    std::optional<json::Value> memory;
    uint64_t updated = 0;
};

constexpr auto json_record(json::Tag<MarkerDocument>) {
    using D = MarkerDocument;
    return json::record<D>("Marker", json::field<&D::pid>("pid"), json::field<&D::started>("started"),
                           json::field<&D::version>("version"), json::field<&D::log>("log"),
                           json::field<&D::panic>("panic"), json::field<&D::error>("error"),
                           json::field<&D::memory>("memory"),
                           json::field<&D::updated>("updated").or_default());
}

constexpr std::size_t marker_panic_chars = 2000;
constexpr std::size_t marker_error_chars = 4000;
constexpr uint64_t marker_log_tail_bytes = 16384;

uint64_t marker_now() {
    const std::time_t t = std::time(nullptr);
    return t > 0 ? static_cast<uint64_t>(t) : 0;
}

std::filesystem::path sessions_folder() {
    auto dir = platform::service_data_dir();
    if (!dir) return {};
    return *dir / "sessions";
}

std::string_view trim_ascii(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The fatal file's first non-blank line, trimmed; none when the file is missing, not UTF-8 or
// blank.
std::optional<std::string> first_fatal_line(const std::filesystem::path& path) {
    const auto read = base::read_file_text(path, base::kMaxSmallFileBytes);
    if (!read || !*read) return std::nullopt;
    const std::string& text = **read;
    if (utf8_lossy(text) != text) return std::nullopt;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = trim_ascii(rest.substr(0, nl));
        if (!line.empty()) return std::string(line);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return std::nullopt;
}

// The signal a fault handler named in its fatal line, "FATAL … (signal N) at …".
std::optional<uint32_t> fatal_line_signal(std::string_view line) {
    if (!line.starts_with("FATAL ")) return std::nullopt;
    constexpr std::string_view tag = "(signal ";
    const std::size_t at = line.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(at + tag.size());
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    const auto signo = parse_u32_decimal(rest.substr(0, close));
    if (!signo || *signo == 0 || *signo >= 128) return std::nullopt;
    return signal_exit_code(static_cast<int>(*signo));
}

struct LogEvidence {
    std::string_view kind;
    std::string summary;
};

// What the runtime printed on standard error (which is the log) when a stack overflowed or an
// allocation failed, searched from the end of the log's tail.
std::optional<LogEvidence> log_tail_evidence(const std::string& log) {
    const std::string tail = read_log_tail(log, marker_log_tail_bytes);
    std::vector<std::string_view> lines;
    std::string_view rest = tail;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->find("has overflowed its stack") != std::string_view::npos)
            return LogEvidence{"stack_overflow", std::string(trim_ascii(*it))};
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->find("memory allocation of") != std::string_view::npos &&
            it->find("failed") != std::string_view::npos)
            return LogEvidence{"out_of_memory", std::string(trim_ascii(*it))};
    }
    return std::nullopt;
}

// A process counts as alive while it exists and is not a zombie; EPERM means it exists under
// another user.
bool process_alive(uint32_t pid) {
    if (pid > static_cast<uint32_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return false;
    }
    return true;
}

// Read-modify-write of this process's marker; a missing marker stays missing.
template <class F>
void update_own_marker(F change) {
    const std::filesystem::path path = session_marker_path(static_cast<uint32_t>(::getpid()));
    if (path.empty()) return;
    std::optional<Marker> marker = read_run_marker(path);
    if (!marker) return;
    change(*marker);
    marker->updated = marker_now();
    (void)write_run_marker(path, *marker);
}

// This run's fatal-file path, readable from a signal handler. A new path goes into another
// buffer before it is published, so a reader never sees a half-written one.
char g_fatal_path_bytes[4][4096];
std::atomic<unsigned> g_fatal_path_next{0};
std::atomic<const char*> g_fatal_path{nullptr};

}  // namespace

std::string marker_json(const Marker& m) {
    std::optional<json::Value> memory;
    if (m.memory) {
        if (auto parsed = json::parse(*m.memory); parsed && !parsed->is_null()) memory = std::move(*parsed);
    }
    return json::to_pretty(
        MarkerDocument{m.pid, m.started, m.version, m.log, m.panic, m.error, std::move(memory), m.updated});
}

std::optional<Marker> parse_marker(std::string_view text) {
    auto doc = json::from_text<MarkerDocument>(text);
    if (!doc) return std::nullopt;
    MarkerDocument& d = *doc;
    std::optional<std::string> memory;
    if (d.memory && !d.memory->is_null()) memory = json::to_compact(*d.memory);
    return Marker{d.pid,
                  d.started,
                  std::move(d.version),
                  std::move(d.log),
                  std::move(d.panic),
                  std::move(d.error),
                  std::move(memory),
                  d.updated};
}

std::filesystem::path session_marker_path(uint32_t pid) {
    const std::filesystem::path dir = sessions_folder();
    if (dir.empty()) return {};
    return dir / ("session-" + std::to_string(pid) + ".json");
}

std::filesystem::path fatal_file_path(uint32_t pid) {
    const std::filesystem::path dir = sessions_folder();
    if (dir.empty()) return {};
    return dir / ("fatal-" + std::to_string(pid) + ".txt");
}

Result<void> write_run_marker(const std::filesystem::path& path, const Marker& marker) {
    if (path.empty()) return fail("no service data folder");
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::string text = marker_json(marker);
    return base::write_file_atomic(path, base::raw_bytes(text));
}

std::optional<Marker> read_run_marker(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    const auto text = base::read_file_text(path, base::kMaxSmallFileBytes);
    if (!text || !*text) return std::nullopt;
    return parse_marker(**text);
}

void start_run_marker() {
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    const uint64_t now = marker_now();
    Marker marker;
    marker.pid = pid;
    marker.started = now;
    marker.version = std::string(program_version);
    if (auto log = log_path()) marker.log = log->string();
    marker.updated = now;
    (void)write_run_marker(session_marker_path(pid), marker);

    const std::string fatal = fatal_file_path(pid).string();
    if (fatal.empty() || fatal.size() >= sizeof g_fatal_path_bytes[0]) return;
    const char* current = g_fatal_path.load(std::memory_order_acquire);
    if (current && fatal == current) return;
    char* slot = g_fatal_path_bytes[g_fatal_path_next.fetch_add(1) % 4];
    std::memcpy(slot, fatal.c_str(), fatal.size() + 1);
    g_fatal_path.store(slot, std::memory_order_release);
}

const char* own_fatal_file_path() {
    return g_fatal_path.load(std::memory_order_acquire);
}

void append_fatal_line(std::string_view text) {
    const char* path = own_fatal_file_path();
    if (!path) return;
    // Appended in place (from a signal handler too), never through a link planted at the name.
    const int fd = base::open_log_file(path, true);
    if (fd < 0) return;
    char newline = '\n';
    struct iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
    (void)!::writev(fd, parts, 2);
    ::close(fd);
}

void record_run_error(std::string_view text) {
    update_own_marker([&](Marker& m) { m.error = std::string(first_chars(text, marker_error_chars)); });
}

void record_run_panic(std::string_view text) {
    update_own_marker([&](Marker& m) {
        if (!m.panic) m.panic = std::string(first_chars(text, marker_panic_chars));
    });
}

void record_marker_memory(std::string_view memory_json) {
    update_own_marker([&](Marker& m) { m.memory = std::string(memory_json); });
}

void remove_run_files(uint32_t pid) {
    std::error_code ec;
    const std::filesystem::path marker = session_marker_path(pid);
    if (!marker.empty()) std::filesystem::remove(marker, ec);
    const std::filesystem::path fatal = fatal_file_path(pid);
    if (!fatal.empty()) std::filesystem::remove(fatal, ec);
}

void remove_own_run_files() {
    remove_run_files(static_cast<uint32_t>(::getpid()));
}

std::optional<uint32_t> parse_u32_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

void check_stale_sessions() {
    const std::filesystem::path dir = sessions_folder();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return;
    const uint32_t self = static_cast<uint32_t>(::getpid());
    std::vector<uint32_t> ids;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        std::string_view rest = name;
        if (rest.starts_with("session-")) {
            rest.remove_prefix(8);
        } else if (rest.starts_with("fatal-")) {
            rest.remove_prefix(6);
        } else {
            continue;
        }
        const auto id = parse_u32_decimal(rest.substr(0, rest.find('.')));
        if (id && *id != self) ids.push_back(*id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (uint32_t id : ids) {
        if (process_alive(id)) continue;
        if (std::optional<Record> record = classify_last_run(id, std::nullopt)) {
            base::log("[crash] the session of process {} did not close: {}", id, record->summary);
            write_crash_report(*record);
        }
        remove_run_files(id);
    }
    base::sweep_dead_temporaries(dir);
}

std::optional<Record> classify_last_run(uint32_t pid, std::optional<uint32_t> code) {
    const std::optional<Marker> marker = read_run_marker(session_marker_path(pid));
    const std::filesystem::path fatal_path = fatal_file_path(pid);
    const std::optional<std::string> fatal = fatal_path.empty() ? std::nullopt : first_fatal_line(fatal_path);
    if (!fatal && !marker && (!code || *code == 0)) return std::nullopt;
    // Without a watchdog nobody saw the exit status; the fault handler's line names the signal
    // that ended the run, which is the code the watchdog would have seen.
    if (!code && fatal) code = fatal_line_signal(*fatal);

    const ExitCodeName named = exit_code_name(code);
    std::string kind(named.category);
    std::string summary;
    std::optional<LogEvidence> evidence;
    if (fatal) {
        summary = *fatal;
        if (fatal->find("OUT OF MEMORY") != std::string::npos) {
            kind = "out_of_memory";
        } else if (fatal->find("STACK_OVERFLOW") != std::string::npos) {
            kind = "stack_overflow";
        }
    } else if (marker && marker->log && (evidence = log_tail_evidence(*marker->log))) {
        kind = evidence->kind;
        summary = std::move(evidence->summary);
    } else if (marker && marker->panic && !marker->panic->empty()) {
        kind = "panic";
        summary = *marker->panic;
    } else if (marker && marker->error && !marker->error->empty()) {
        kind = marker->error->find("DEVICE_LOST") != std::string::npos ? "device_lost" : "error";
        summary = *marker->error;
    } else if (code) {
        summary = "the game stopped: " + named.name;
    } else {
        summary = "the game stopped without closing (killed, power loss or a hard crash)";
    }

    Record record;
    record.kind = std::move(kind);
    record.summary = std::move(summary);
    record.time = marker_now();
    record.version = marker && !marker->version.empty() ? marker->version : std::string(program_version);
    record.pid = pid;
    if (marker && marker->started != 0)
        record.uptime_s = marker->updated > marker->started ? marker->updated - marker->started : 0;
    if (code) {
        record.code = static_cast<int64_t>(*code);
        record.code_name = named.name;
    }
    if (marker) {
        record.memory = marker->memory;
        record.log = marker->log;
    }
    if (auto dir = platform::service_data_dir()) {
        const std::filesystem::path dump = *dir / "dumps" / ("tovalin-" + std::to_string(pid) + ".dmp");
        std::error_code ec;
        if (std::filesystem::exists(dump, ec)) record.dump = dump.string();
    }
    return record;
}

namespace test_hooks {

void forget_fatal_file_path() {
    g_fatal_path.store(nullptr);
}

}  // namespace test_hooks

}  // namespace mf::diag
