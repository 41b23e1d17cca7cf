#include "diag/crash_record.h"

#include <fmt/format.h>

#include <ctime>

#include "base/files.h"
#include "base/json.h"
#include "diag/log.h"
#include "platform/folders.h"

namespace mf::diag {
namespace {

namespace json = base::json;

// The file form of a Record, with the memory figures as a value tree.
struct RecordDocument {
    std::string kind;
    std::optional<int64_t> code;
    std::optional<std::string> code_name;
    std::string summary;
    uint64_t time = 0;
    std::string version;
    uint32_t pid = 0;
    std::optional<std::string> log;
    std::optional<std::string> dump;
    std::optional<uint64_t> uptime_s;
    std::optional<json::Value> memory;
};

// From "log" on, the array form may stop early.
constexpr auto json_record(json::Tag<RecordDocument>) {
    using D = RecordDocument;
    return json::record<D>(
        "Record", json::field<&D::kind>("kind"), json::field<&D::code>("code"),
        json::field<&D::code_name>("code_name"), json::field<&D::summary>("summary"),
        json::field<&D::time>("time"), json::field<&D::version>("version"), json::field<&D::pid>("pid"),
        json::field<&D::log>("log").or_default(), json::field<&D::dump>("dump").or_default(),
        json::field<&D::uptime_s>("uptime_s").or_default(), json::field<&D::memory>("memory").or_default());
}

std::optional<json::Value> memory_value(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = json::parse(*text);
    if (!parsed || parsed->is_null()) return std::nullopt;
    return std::move(*parsed);
}

std::optional<std::string> memory_text(const std::optional<json::Value>& value) {
    if (!value || value->is_null()) return std::nullopt;
    return json::to_compact(*value);
}

std::filesystem::path crashes_folder() {
    auto dir = platform::service_data_dir();
    if (!dir) return {};
    return *dir / "crashes";
}

// "crash-YYYYMMDD-HHMMSS-<pid>.json" in local time. A name already taken (a second record of
// the same process in the same second) gets "-2", "-3", … so that no record is lost.
std::filesystem::path archive_path(const std::filesystem::path& folder, uint32_t pid) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string stem =
        fmt::format("crash-{:04}{:02}{:02}-{:02}{:02}{:02}-{}", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, pid);
    std::filesystem::path path = folder / (stem + ".json");
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
        path = folder / fmt::format("{}-{}.json", stem, n);
    return path;
}

}  // namespace

std::string crash_record_json(const Record& r) {
    const RecordDocument doc{
        r.kind, r.code,     r.code_name,           r.summary, r.time, r.version, r.pid, r.log,
        r.dump, r.uptime_s, memory_value(r.memory)};
    return json::to_pretty(doc);
}

std::optional<Record> parse_crash_record(std::string_view text) {
    auto doc = json::from_text<RecordDocument>(text);
    if (!doc) return std::nullopt;
    RecordDocument& d = *doc;
    return Record{std::move(d.kind),    d.code, std::move(d.code_name), std::move(d.summary), d.time,
                  std::move(d.version), d.pid,  std::move(d.log),       std::move(d.dump),    d.uptime_s,
                  memory_text(d.memory)};
}

std::filesystem::path pending_report_path() {
    const std::filesystem::path dir = crashes_folder();
    if (dir.empty()) return {};
    return dir / "pending.json";
}

void write_crash_record(const std::filesystem::path& path, const Record& record) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::string text = crash_record_json(record);
    (void)base::write_file_atomic(path, base::raw_bytes(text));
}

void write_crash_report(const Record& record) {
    const std::filesystem::path dir = crashes_folder();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    write_crash_record(dir / "pending.json", record);
    write_crash_record(archive_path(dir, record.pid), record);
    prune_old_files(dir, "crash-", ".json", crash_archive_kept);
    base::sweep_dead_temporaries(dir);
}

std::optional<Record> read_pending_report() {
    const std::filesystem::path path = pending_report_path();
    if (path.empty()) return std::nullopt;
    const auto text = base::read_file_text(path, base::kMaxSmallFileBytes);
    if (!text || !*text) return std::nullopt;
    return parse_crash_record(**text);
}

void discard_pending_report() {
    const std::filesystem::path path = pending_report_path();
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
}

CrashPrompt load_crash_prompt() {
    CrashPrompt prompt;
    prompt.pending = read_pending_report();
    prompt.diagnostics = read_diagnostics_settings();
    return prompt;
}

}  // namespace mf::diag
