#include "diag/panic_hook.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/thread.h"
#include "diag/codes.h"
#include "diag/markers.h"
#include "platform/folders.h"

namespace mf::diag {
namespace {

void write_frame_lines(std::string_view title, const uintptr_t* frames, int count) {
    CrashLineBuffer head;
    head.append(title);
    head.append(":");
    write_crash_line(head.view());
    for (int i = 0; i < count; ++i) {
        ExceptionTextBuffer line;
        line.format("  #{:02} ", i);
        write_code_location(line, frames[i]);
        write_crash_line(line.view());
    }
}

// "symbol+0x12" out of backtrace_symbols' "path(symbol+0x12) [0x…]", demangled when it can be.
std::string frame_symbol(const char* text) {
    const std::string_view s(text);
    const size_t open = s.find('(');
    const size_t close = s.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos || close == open + 1) return {};
    std::string_view inside = s.substr(open + 1, close - open - 1);
    const size_t plus = inside.rfind('+');
    const std::string mangled(inside.substr(0, plus));
    const std::string_view offset = plus == std::string_view::npos ? std::string_view() : inside.substr(plus);
    if (mangled.empty()) return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name + std::string(offset);
}

// One frame per line: "  #NN module+0xOFF symbol".
std::string backtrace_text(std::span<void* const> raw) {
    const int n = static_cast<int>(std::min<size_t>(raw.size(), max_stack_frames));
    char** symbols = ::backtrace_symbols(raw.data(), n);
    std::string out;
    for (int i = 0; i < n; ++i) {
        ExceptionTextBuffer location;
        write_code_location(location, reinterpret_cast<uintptr_t>(raw[i]));
        out += fmt::format("  #{:02} {}", i, location.view());
        if (symbols) {
            const std::string symbol = frame_symbol(symbols[i]);
            if (!symbol.empty()) out += " " + symbol;
        }
        out += '\n';
    }
    std::free(symbols);
    return out;
}

// The frames of the calling code, without this function and `skip` more.
std::vector<void*> current_frames(int skip) {
    void* raw[max_stack_frames + 8];
    const int n = ::backtrace(raw, max_stack_frames + 8);
    const int first = std::min(n, 1 + skip);
    return std::vector<void*>(raw + first, raw + n);
}

}  // namespace

std::filesystem::path dump_file_path(uint32_t pid) {
    auto dir = platform::service_data_dir();
    if (!dir) return {};
    return *dir / "dumps" / fmt::format("tovalin-{}.dmp", pid);
}

void install_crash_handlers() {
    platform::install_fault_handlers(log_exception);
    // A stack overflow on a worker needs a signal stack of that worker's own to be reported.
    set_thread_start_hook(platform::ensure_alt_signal_stack);
    const std::filesystem::path dump = dump_file_path(static_cast<uint32_t>(::getpid()));
    if (dump.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dump.parent_path(), ec);
    prune_old_files(dump.parent_path(), "tovalin-", ".dmp", dumps_kept);
    base::sweep_dead_temporaries(dump.parent_path());
    platform::start_fault_dump_helper(dump);
}

void write_code_location(ExceptionTextBuffer& buffer, uintptr_t address) {
    platform::CodeModule module;
    if (platform::find_code_module(address, module)) {
        buffer.append(module.name);
        buffer.format("+0x{:X}", address - module.base);
    } else {
        buffer.format("0x{:X}", address);
    }
}

std::string_view source_relative_path(std::string_view file) {
    std::string_view root = MF_SOURCE_ROOT;
    while (root.ends_with('/'))
        root.remove_suffix(1);
    if (!root.empty() && file.size() > root.size() + 1 && file.starts_with(root) && file[root.size()] == '/')
        file.remove_prefix(root.size() + 1);
    // A compiler cache may hand the compiler paths relative to the build folder.
    while (file.starts_with("../") || file.starts_with("./"))
        file.remove_prefix(file.starts_with("./") ? 2 : 3);
    return file;
}

void crash_panic_hook(const PanicInfo& info) {
    const std::string_view label = info.thread.empty() ? std::string_view("worker") : info.thread;
    const std::string_view message = info.message.empty() ? std::string_view("(no message)") : info.message;
    const std::string location =
        info.file.empty() ? std::string("<unknown>")
                          : fmt::format("{}:{}:{}", source_relative_path(info.file), info.line, info.column);
    // A panic carries the frames of where it happened; any other exception only those of where
    // it was caught.
    const std::vector<void*> frames =
        info.frames.empty() ? current_frames(1) : std::vector<void*>(info.frames.begin(), info.frames.end());
    base::log("PANIC in thread '{}' at {}: {}\nbacktrace:\n{}", label, location, message,
              backtrace_text(frames));
    std::vector<uintptr_t> addresses(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        addresses[i] = reinterpret_cast<uintptr_t>(frames[i]);
    write_frame_lines("panic stack (module+offset)", addresses.data(),
                      static_cast<int>(std::min<size_t>(addresses.size(), max_stack_frames)));
    record_run_panic(fmt::format("panic in thread '{}' at {}: {}", label, location, message));
}

void log_exception(const platform::FaultInfo& info) {
    ExceptionTextBuffer text;
    text.append("FATAL ");
    text.append(info.stack_overflow ? std::string_view("STACK_OVERFLOW") : signal_name(info.signal));
    text.format(" (signal {}) at ", info.signal);
    write_code_location(text, info.pc);
    if (info.signal == SIGSEGV || info.signal == SIGBUS) {
        text.format(" while {} 0x{:X}", platform::fault_access_text(info.access), info.address);
    }
    text.format(" (thread {})", info.thread);
    write_crash_line(text.view());
    append_fatal_line(text.view());

    uintptr_t frames[max_stack_frames];
    const int count = platform::capture_fault_stack(info.pc, frames, max_stack_frames);
    write_frame_lines("stack (module+offset)", frames, count);

    switch (platform::request_fault_dump(info, frames, count, dump_wait_ms)) {
        case platform::DumpOutcome::Written:
            write_crash_line("minidump written to the dumps folder");
            break;
        case platform::DumpOutcome::Failed:
            write_crash_line("the minidump could not be written");
            break;
        case platform::DumpOutcome::NoHelper:
            break;
    }
}

}  // namespace mf::diag
