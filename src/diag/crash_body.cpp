#include "diag/crash_body.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "base/files.h"
#include "base/json.h"
#include "base/published.h"
#include "base/text.h"
#include "diag/log.h"
#include "diag/scrub.h"
#include "platform/memory.h"

namespace mf::diag {
namespace {

constexpr uint64_t body_log_tail_bytes = 40960;
constexpr std::size_t body_summary_chars = 2000;

base::Published<std::optional<GpuInfo>>& gpu_slot() {
    static base::Published<std::optional<GpuInfo>> slot;
    return slot;
}

std::string read_small_file(const char* path) {
    auto text = base::read_file_text(path, base::kMaxSmallFileBytes);
    return text && *text ? std::move(**text) : std::string();
}

std::string cpu_brand_from_cpuinfo() {
    const std::string info = read_small_file("/proc/cpuinfo");
    std::string_view rest = info;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        if (line.starts_with("model name")) {
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) return std::string(line.substr(colon + 1));
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return {};
}

}  // namespace

std::string tidy_cpu_brand(std::string_view raw) {
    const std::string text = utf8_lossy(raw);
    std::string out;
    bool pending_space = false;
    for (char c : text) {
        if (base::is_blank(c) || c == '\0') {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out += c;
    }
    return out.empty() ? std::string("x86_64") : out;
}

std::string os_release_pretty_name(std::string_view os_release) {
    std::string_view rest = os_release;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = base::trim_blank(rest.substr(0, nl));
        if (line.starts_with("PRETTY_NAME=")) {
            line.remove_prefix(12);
            if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
                line.back() == line.front()) {
                line = line.substr(1, line.size() - 2);
            }
            return std::string(line);
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return {};
}

SystemDescription windows_version() {
    SystemDescription d;
    std::string os = os_release_pretty_name(read_small_file("/etc/os-release"));
    if (os.empty()) os = "Linux";
    struct utsname u {};
    if (::uname(&u) == 0) os += std::string(" (kernel ") + u.release + ")";
    d.os = std::string(base::trim_blank(os));
    d.cpu = tidy_cpu_brand(cpu_brand_from_cpuinfo());
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    d.threads = cpus > 0 ? static_cast<uint32_t>(cpus) : 0;
    if (auto mem = platform::system_memory()) d.ram_mib = mem->total_bytes >> 20;
    return d;
}

void record_gpu_info(const GpuInfo& info) {
    gpu_slot().publish(info);
}

std::optional<GpuInfo> gpu_info_snapshot() {
    return gpu_slot().snapshot();
}

std::string crash_report_body(const Record& record, bool attach_account) {
    namespace json = base::json;
    const SystemDescription system = windows_version();
    const std::optional<GpuInfo> gpu = gpu_info_snapshot();
    const std::string tail = record.log ? read_log_tail(*record.log, body_log_tail_bytes) : std::string();

    json::Value memory;
    if (record.memory) {
        if (auto parsed = json::parse(*record.memory)) memory = std::move(*parsed);
    }
    const auto or_null = []<class T>(const std::optional<T>& v) {
        return v ? json::Value(*v) : json::Value();
    };

    // The object keeps its keys in byte order, so they are written sorted.
    json::Value::Object body;
    body.emplace("version", record.version);
    body.emplace("kind", record.kind);
    body.emplace("code", or_null(record.code));
    body.emplace("codeName", or_null(record.code_name));
    body.emplace("summary",
                 std::string(first_chars(scrub_personal_data(record.summary), body_summary_chars)));
    body.emplace("uptimeS", or_null(record.uptime_s));
    body.emplace("time", record.time);
    body.emplace("memory", std::move(memory));
    body.emplace("hasDump", record.dump.has_value());
    body.emplace("os", system.os);
    body.emplace("cpu", system.cpu);
    body.emplace("threads", system.threads);
    body.emplace("ramMib", system.ram_mib);
    body.emplace("gpu", gpu ? json::Value(gpu->name) : json::Value());
    body.emplace("driver", gpu ? json::Value(gpu->driver) : json::Value());
    body.emplace("vramMib", gpu ? json::Value(gpu->vram_mib) : json::Value());
    body.emplace("logTail", tail.empty() ? std::string() : scrub_personal_data(tail));
    body.emplace("compte", attach_account);
    return json::to_compact(json::Value(std::move(body)));
}

}  // namespace mf::diag
