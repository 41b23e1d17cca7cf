#include "platform/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace mf::platform {
namespace {

// Reads a small /proc file into `buf` with plain system calls (no allocation).
std::string_view read_proc_file(const char* path, char* buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, buf + used, size - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    return std::string_view(buf, used);
}

// The value in bytes of a "Key:   1234 kB" line; nullopt when the key is absent.
std::optional<uint64_t> kib_field(std::string_view text, std::string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc()) return std::nullopt;
        return value * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProcessMemory> process_memory() {
    char buf[4096];
    const std::string_view text = read_proc_file("/proc/self/status", buf, sizeof buf);
    const auto rss = kib_field(text, "VmRSS");
    const auto hwm = kib_field(text, "VmHWM");
    const auto data = kib_field(text, "VmData");
    const auto size = kib_field(text, "VmSize");
    if (!rss || !hwm || !data || !size) return std::nullopt;
    return ProcessMemory{*rss, *hwm, *data, *size};
}

std::optional<SystemMemory> system_memory() {
    char buf[8192];
    const std::string_view text = read_proc_file("/proc/meminfo", buf, sizeof buf);
    const auto total = kib_field(text, "MemTotal");
    const auto available = kib_field(text, "MemAvailable");
    if (!total || !available) return std::nullopt;
    SystemMemory m;
    m.total_bytes = *total;
    m.available_bytes = *available;
    m.swap_total_bytes = kib_field(text, "SwapTotal").value_or(0);
    m.swap_free_bytes = kib_field(text, "SwapFree").value_or(0);
    m.commit_limit_bytes = kib_field(text, "CommitLimit").value_or(0);
    m.committed_bytes = kib_field(text, "Committed_AS").value_or(0);
    return m;
}

}  // namespace mf::platform
