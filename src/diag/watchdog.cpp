#include "diag/watchdog.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/switches.h"
#include "diag/console.h"
#include "diag/crash_record.h"
#include "diag/log.h"
#include "diag/markers.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace mf::diag {
namespace {

WatchdogUi g_ui;

std::string english_text(std::string_view key) {
    if (key == "launcher.crash.title") return "Tovalin closed unexpectedly last time";
    if (key == "launcher.crash.box_text") return "Tovalin closed unexpectedly.";
    if (key == "launcher.crash.box_restart") return "Start Tovalin again?";
    if (key == "launcher.console.title") return "Tovalin log";
    return std::string(key);
}

std::string translate(std::string_view key) {
    return g_ui.translate ? g_ui.translate(key) : english_text(key);
}

bool default_ask_restart(std::string_view title, std::string_view text) {
    const std::array<std::string, 2> buttons = {"Yes", "No"};
    // Without a display the answer is "No": a headless machine must not restart the game on its
    // own.
    return platform::ask_message_box(platform::MessageBoxKind::Error, title, text, buttons, 1) == 0;
}

bool shows_crash_box(std::string_view kind) {
    return kind != "device_lost" && kind != "killed" && kind != "error";
}

// The code a record carries for a child that ended: its exit code, or 128 + the signal.
std::optional<uint32_t> exit_code_of(const platform::ProcessExit& exit) {
    if (exit.signal) return 128u + static_cast<uint32_t>(*exit.signal);
    if (exit.code) return static_cast<uint32_t>(*exit.code);
    return std::nullopt;
}

}  // namespace

bool is_watched_child() {
    const auto value = base::switch_value(base::Switch::Child);
    return value && *value == "1";
}

bool wants_watchdog(std::span<const std::string> args) {
    if (is_watched_child()) return false;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "-V" || arg == "--help" || arg == "--version" ||
            arg.starts_with("--probe")) {
            return false;
        }
    }
    const auto setting = base::switch_value(base::Switch::Watchdog);
    return !(setting && *setting == "0");
}

void set_watchdog_ui(const WatchdogUi& ui) {
    g_ui = ui;
}

WatchdogOutcome run_watchdog(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    return run_watchdog(args);
}

WatchdogOutcome run_watchdog(std::span<const std::string> args) {
    if (!wants_watchdog(args)) return {};
    auto exe = platform::current_executable();
    if (!exe) return {};
    if (g_ui.prepare_language) g_ui.prepare_language();

    const std::filesystem::path log = log_file_path();
    if (!log.empty()) (void)open_log(log);
    check_stale_sessions();

    const std::vector<std::string> child_args(args.empty() ? args.begin() : args.begin() + 1, args.end());
    const std::array<platform::EnvChange, 2> child_env = {
        platform::EnvChange{"TOVALIN_CHILD", "1"},
        platform::EnvChange{"TOVALIN_LOG_FILE", log.string()},
    };
    auto child = platform::spawn_process(*exe, child_args, child_env);
    if (!child) {
        base::log("[watchdog] cannot start the game process ({}): running it in this process",
                  child.error().chain());
        return {};
    }
    const auto child_pid = static_cast<uint32_t>(child->id());
    base::log("[watchdog] Tovalin {} started the game process {}", program_version, child_pid);

    ConsoleState console;
    console.log_path = log;
    console.title = translate("launcher.console.title");
    const auto forced = base::switch_value(base::Switch::Console);
    console.forced = forced && *forced == "1";
    console.next_check = std::chrono::steady_clock::now();

    std::optional<uint32_t> code;
    for (;;) {
        auto state = child->try_wait();
        if (!state) {
            base::log("[watchdog] lost the game process: {}", state.error().chain());
            break;
        }
        if (*state) {
            code = exit_code_of(**state);
            break;
        }
        pump_console(console);
        std::this_thread::sleep_for(std::chrono::milliseconds(watchdog_poll_ms));
    }

    const std::optional<Record> verdict = classify_last_run(child_pid, code);
    remove_run_files(child_pid);

    uint32_t result = 0;
    if (!verdict) {
        base::log("[watchdog] the game closed normally");
    } else {
        base::log("[watchdog] TOVALIN CLOSED UNEXPECTEDLY: {} \u2014 {} (code {})", verdict->kind,
                  verdict->summary, verdict->code_name.value_or("?"));
        write_crash_report(*verdict);
        pump_console(console);
        // The child's terminal is the log: an error that ended the run (a refused window size,
        // no Vulkan) is told on this process's terminal, since no crash box will show it.
        if (!shows_crash_box(verdict->kind)) {
            write_terminal_line("Tovalin: " + verdict->summary);
        } else {
            const std::string text = translate("launcher.crash.box_text") + "\n\n" +
                                     std::string(first_chars(verdict->summary, crash_box_summary_chars)) +
                                     "\n\n" + translate("launcher.crash.box_restart");
            auto ask = g_ui.ask_restart ? g_ui.ask_restart : default_ask_restart;
            if (ask(translate("launcher.crash.title"), text)) {
                // A fresh watchdog of its own, not a watched child.
                const std::array<platform::EnvChange, 2> plain_env = {
                    platform::EnvChange{"TOVALIN_CHILD", std::nullopt},
                    platform::EnvChange{"TOVALIN_LOG_FILE", std::nullopt},
                };
                (void)platform::spawn_process(*exe, child_args, plain_env);
            }
        }
        result = code && static_cast<int32_t>(*code) >= 2 ? *code : 1;
    }
    pump_console(console);
    close_console(console);
    return {true, result};
}

}  // namespace mf::diag
