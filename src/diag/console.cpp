#include "diag/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "diag/log.h"
#include "diag/settings.h"
#include "platform/fault.h"

namespace mf::diag {
namespace {

bool console_wanted(const ConsoleState& state) {
    return state.forced || read_diagnostics_settings().show_console;
}

void open_console(ConsoleState& state) {
    int target = state.target >= 0 ? state.target : original_stderr_fd();
    // Without a redirection by the log, standard error is still the terminal.
    if (target < 0) target = STDERR_FILENO;
    const int output = ::fcntl(target, F_DUPFD_CLOEXEC, 3);
    if (output < 0) return;
    if (::isatty(output) && !state.title.empty()) {
        const std::string title = "\033]0;" + state.title + "\007";
        platform::write_all(output, title.data(), title.size());
    }
    // Ctrl+C in that terminal must not end the watchdog (the game gets it and ends on its own).
    std::signal(SIGINT, SIG_IGN);
    state.output = output;
    state.open = true;
    struct stat st {};
    const auto length = ::stat(state.log_path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    state.position = length > console_backlog_bytes ? length - console_backlog_bytes : 0;
}

void copy_new_log_bytes(ConsoleState& state) {
    const int fd = ::open(state.log_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > state.position) {
        const uint64_t want =
            std::min<uint64_t>(static_cast<uint64_t>(st.st_size) - state.position, console_pump_bytes);
        std::vector<char> bytes(want);
        const ssize_t n = ::pread(fd, bytes.data(), want, static_cast<off_t>(state.position));
        if (n > 0) {
            state.position += static_cast<uint64_t>(n);
            platform::write_all(state.output, bytes.data(), static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
}

}  // namespace

void close_console(ConsoleState& state) {
    if (!state.open) return;
    ::close(state.output);
    state.output = -1;
    state.open = false;
    std::signal(SIGINT, SIG_DFL);
}

void pump_console(ConsoleState& state, std::chrono::steady_clock::time_point now) {
    if (now >= state.next_check) {
        state.next_check = now + console_settings_period;
        const bool wanted = console_wanted(state);
        if (wanted && !state.open) {
            open_console(state);
        } else if (!wanted && state.open && !state.forced) {
            close_console(state);
        }
    }
    if (state.open) copy_new_log_bytes(state);
}

}  // namespace mf::diag
