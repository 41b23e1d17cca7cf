#pragma once
// The watchdog: by default the first process starts the same executable again as the game (the
// watched child), waits for it, and when the child ends badly stores a crash report, logs the
// verdict and offers to start the game again. It shares the child's log and can mirror it live.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mf::diag {

inline constexpr int watchdog_poll_ms = 200;
inline constexpr std::size_t crash_box_summary_chars = 600;

// TOVALIN_CHILD is exactly "1".
bool is_watched_child();

// Whether this process is to become the watchdog parent: not a watched child, no "-h", "-V",
// "--help", "--version" or argument beginning with "--probe", and TOVALIN_WATCHDOG is not
// exactly "0".
bool wants_watchdog(std::span<const std::string> args);

// What the watchdog needs of the interface, which lives above the diagnostics. Unset members fall
// back to English texts and the plain message box.
struct WatchdogUi {
    // Reads the saved language and makes it the interface's, before any text is shown.
    void (*prepare_language)() = nullptr;
    std::string (*translate)(std::string_view key) = nullptr;
    // Shows the crash box; true when the player asks for a restart.
    bool (*ask_restart)(std::string_view title, std::string_view text) = nullptr;
};
void set_watchdog_ui(const WatchdogUi& ui);

struct WatchdogOutcome {
    // False: this process carries on as the game.
    bool exit = false;
    // The process's exit code when `exit` is set.
    uint32_t code = 0;
};

// The very first call of the entry. `args` are the command-line arguments, the program path
// first.
WatchdogOutcome run_watchdog(std::span<const std::string> args);
WatchdogOutcome run_watchdog(int argc, char** argv);

}  // namespace mf::diag
