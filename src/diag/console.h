#pragma once
// The watchdog's console: on request (the `show_console` setting, or TOVALIN_CONSOLE=1) the
// shared log is mirrored live to the terminal the game was started from, which the log itself
// has taken over as standard error.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mf::diag {

inline constexpr uint64_t console_backlog_bytes = 49'152;
inline constexpr uint64_t console_pump_bytes = 1'048'576;
inline constexpr std::chrono::milliseconds console_settings_period{500};

struct ConsoleState {
    bool open = false;
    // Where to mirror: -1 for the standard error the process started with.
    int target = -1;
    // The mirror's own descriptor while open.
    int output = -1;
    std::filesystem::path log_path;
    std::chrono::steady_clock::time_point next_check{};
    // Bytes of the log already copied.
    uint64_t position = 0;
    // TOVALIN_CONSOLE is exactly "1": opened at the first check, never closed by the settings.
    bool forced = false;
    // Shown as the terminal's title while open.
    std::string title;
};

// Opens or closes the mirror when its setting changed (checked every 500 ms), then copies at
// most 1 MiB of new log bytes. While open, Ctrl+C in the terminal does not end the watchdog.
void pump_console(ConsoleState& state,
                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Stops the mirror (the watchdog does it before it exits).
void close_console(ConsoleState& state);

}  // namespace mf::diag
