#include "base/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace mf::base {
namespace {

void stderr_sink(std::string_view line, std::string_view) {
    std::string out(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

std::atomic<LogSink> g_sink{stderr_sink};
thread_local std::string t_label;

}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink ? sink : stderr_sink); }

void log_message(std::string_view message) {
    const std::string line = format_log_line(message);
    g_sink.load()(line, message);
}

std::string format_log_line(std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&secs, &local);
    return fmt::format("[{:02}:{:02}:{:02}.{:03}] [{}] {}", local.tm_hour, local.tm_min, local.tm_sec,
                       millis, thread_label(), message);
}

std::string_view thread_label() { return t_label.empty() ? std::string_view("worker") : t_label; }

void set_thread_label(std::string label) { t_label = std::move(label); }

void mark_main_thread() { t_label = "main"; }

}  // namespace mf::base
