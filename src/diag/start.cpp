#include "diag/start.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "base/log.h"
#include "base/panic.h"
#include "base/switches.h"
#include "base/thread.h"
#include "diag/alloc.h"
#include "diag/crash_body.h"
#include "diag/crash_record.h"
#include "diag/log.h"
#include "diag/markers.h"
#include "diag/memory.h"
#include "diag/panic_hook.h"
#include "diag/scrub.h"
#include "diag/watchdog.h"
#include "platform/fault.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace mf::diag {
namespace {

uint64_t start_mib(uint64_t bytes) {
    return bytes >> 20;
}

bool start_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80           ? 1
                              : (b >> 5) == 0x6  ? 2
                              : (b >> 4) == 0xE  ? 3
                              : (b >> 3) == 0x1E ? 4
                                                 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Never reached: only there so that the recursion has an exit the compiler cannot rule out.
volatile int g_stack_test_end = -1;

// Kept out of line and using the array after the call, so the recursion is real.
[[gnu::noinline]] int overflow_stack(int depth) {
    if (depth == g_stack_test_end) return 0;
    volatile char block[4096];
    for (std::size_t i = 0; i < sizeof block; i += 512)
        block[i] = static_cast<char>(depth);
    const int below = overflow_stack(depth + 1);
    return below + block[depth % sizeof block];
}

void write_header() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const SystemDescription system = windows_version();
    LogHeader h;
    h.date = fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    h.time = fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
    h.pid = static_cast<uint32_t>(::getpid());
    h.watched = is_watched_child();
    h.os = system.os;
    h.cpu = system.cpu;
    h.threads = system.threads;
    h.ram_mib = system.ram_mib;
    if (auto memory = platform::system_memory()) h.free_mib = start_mib(memory->available_bytes);
    std::string joined;
    for (const std::string& arg : process_arguments()) {
        if (!joined.empty()) joined += ' ';
        joined += arg;
    }
    h.arguments = joined.empty() ? std::string("-") : scrub_personal_data(joined);
    if (auto path = log_path()) h.log = scrub_personal_data(path->string());

    std::string text = log_header_text(h);
    if (!text.ends_with('\n')) text += '\n';
    if (log_path()) {
        write_log_capped(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

bool is_gpu_failure(std::string_view text) {
    return text.find("DEVICE_LOST") != std::string_view::npos ||
           text.find("OUT_OF_DEVICE_MEMORY") != std::string_view::npos ||
           text.find("OUT_OF_HOST_MEMORY") != std::string_view::npos;
}

// The Vulkan results the verdict and the GPU facts care about, by value.
std::string_view gpu_result_name(int32_t result) {
    switch (result) {
        case -1:
            return "ERROR_OUT_OF_HOST_MEMORY";
        case -2:
            return "ERROR_OUT_OF_DEVICE_MEMORY";
        case -4:
            return "ERROR_DEVICE_LOST";
        default:
            return {};
    }
}

}  // namespace

std::string run_error_text(const Error& error) {
    std::string text = error.chain();
    const auto result = error.gpu_result();
    const std::string_view name = result ? gpu_result_name(*result) : std::string_view{};
    if (!name.empty() && text.find(name) == std::string::npos) text += fmt::format(" ({})", name);
    return text;
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> args = platform::own_command_line();
    for (std::string& arg : args)
        arg = utf8_lossy(arg);
    return args;
}

std::string log_header_text(const LogHeader& h) {
    std::string text = fmt::format(
        "==== Tovalin {} \u00b7 {} {} \u00b7 process {}{} ====\n"
        "OS: {}\n"
        "CPU: {} \u00b7 {} threads\n"
        "RAM: {} MiB, {} MiB free\n"
        "Arguments: {}",
        program_version, h.date, h.time, h.pid, h.watched ? " (watched)" : "", h.os, h.cpu, h.threads,
        h.ram_mib, h.free_mib, h.arguments);
    // Without a log file the header goes to the standard error, where a "Log:" line would be empty.
    if (!h.log.empty()) text += fmt::format("\nLog: {}", h.log);
    return text;
}

void allocation_failure_abort(std::size_t size) {
    OomTextBuffer text;
    text.format("memory allocation of {} bytes failed\n", size);
    platform::write_all(STDERR_FILENO, text.view().data(), text.size());
    std::abort();
}

void run_test_crash(std::string_view kind) {
    base::log("[test] crashing on purpose: {}", kind);
    if (kind == "oom") {
        constexpr std::size_t block = std::size_t{1} << 40;
        std::vector<char*> kept;
        for (;;) {
            char* p = new (std::nothrow) char[block];
            if (!p) allocation_failure_abort(block);
            p[0] = 1;
            kept.push_back(p);
        }
    } else if (kind == "segv") {
        volatile uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (kind == "panic") {
        panic("test panic (TOVALIN_TEST_CRASH)");
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "stack") {
        volatile int sink = overflow_stack(0);
        (void)sink;
    } else if (kind == "worker") {
        auto worker = spawn_named("test-worker", [] { panic("worker test panic"); });
        if (worker) (void)worker->join();
        panic("main thread gives up after the worker");
    }
}

void init_diagnostics() {
    const bool child = is_watched_child();
    std::filesystem::path path;
    const auto given = base::switch_value(base::Switch::LogFile);
    if (child && given) {
        path = *given;
    } else {
        path = log_file_path();
    }
    if (auto opened = open_log(path); !opened) {
        const std::string named = path.empty() ? std::string() : " " + path.string();
        std::fprintf(stderr, "Tovalin: cannot open the log%s: %s\n", named.c_str(),
                     opened.error().chain().c_str());
        // Lines go to standard error from now on.
        install_log_sink();
    }
    set_panic_hook(crash_panic_hook);
    install_crash_handlers();
    if (!child) check_stale_sessions();
    start_run_marker();
    write_header();

    const auto crash = base::switch_value(base::Switch::TestCrash);
    if (crash && start_valid_utf8(*crash)) run_test_crash(*crash);
}

void finish_run_report(const Result<void>& outcome) {
    if (outcome) {
        base::log("Tovalin closed normally ({})", memory_summary_text(memory_snapshot()));
        remove_own_run_files();
        return;
    }
    const std::string text = run_error_text(outcome.error());
    base::log("ERROR: {}", text);
    if (is_gpu_failure(text)) {
        base::log("{}", memory_summary_text(memory_snapshot()));
        if (auto vram = vram_sample()) {
            base::log(
                "VRAM at the last check: {} MiB used of a {} MiB budget ({} MiB heap); host-visible {} / {} "
                "MiB",
                start_mib(vram->used), start_mib(vram->budget), start_mib(vram->heap_size),
                start_mib(vram->host_visible_used), start_mib(vram->host_visible_budget));
        }
        base::log("Vulkan allocations: {}", gpu_memory_stats_json());
    }
    record_marker_memory(memory_snapshot_json(memory_snapshot()));
    record_run_error(text);
    // The error box reaches the terminal by itself only when there is no display to show it.
    if (!is_watched_child() && platform::has_display()) write_terminal_line("Tovalin: " + text);
    if (!is_watched_child()) {
        const auto pid = static_cast<uint32_t>(::getpid());
        if (auto record = classify_last_run(pid, 1u)) write_crash_report(*record);
        remove_own_run_files();
    }
}

}  // namespace mf::diag
