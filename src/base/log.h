#pragma once
// One log for the whole process. A line is "[HH:MM:SS.mmm] [thread label] message", where the
// message starts with an area tag such as "[save] ". Until the diagnostics install their file
// sink, lines go to standard error.
#include <fmt/core.h>

#include <string>
#include <string_view>

namespace mf::base {

// Receives the finished line (without a trailing line feed) and the bare message.
using LogSink = void (*)(std::string_view line, std::string_view message);

void set_log_sink(LogSink sink);
void log_message(std::string_view message);

template <class... A>
void log(fmt::format_string<A...> format, A&&... args) {
    log_message(fmt::format(format, std::forward<A>(args)...));
}

// "[HH:MM:SS.mmm] [label] message" in local time.
std::string format_log_line(std::string_view message);

// The label of the calling thread: the full name given to spawn_named, "main" for the main
// thread, "worker" for any other unnamed thread.
std::string_view thread_label();
void set_thread_label(std::string label);
// Marks the calling thread as the main thread; called once at the entry.
void mark_main_thread();

}  // namespace mf::base
