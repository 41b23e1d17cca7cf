#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/switches.h"

namespace mf::platform {
namespace {

Uint32 sdl_flags(MessageBoxKind kind) {
    switch (kind) {
        case MessageBoxKind::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageBoxKind::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case MessageBoxKind::Info:
            return SDL_MESSAGEBOX_INFORMATION;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

const char* kind_label(MessageBoxKind kind) {
    switch (kind) {
        case MessageBoxKind::Error:
            return "error";
        case MessageBoxKind::Warning:
            return "warning";
        case MessageBoxKind::Info:
            return "info";
    }
    return "info";
}

std::atomic<int> g_fallback_fd{STDERR_FILENO};

void write_to_stderr(MessageBoxKind kind, std::string_view title, std::string_view text,
                     std::span<const std::string> buttons, int chosen, std::string_view why) {
    std::string out = "[";
    out += kind_label(kind);
    out += "] ";
    out += title;
    out += '\n';
    out += text;
    out += '\n';
    if (!why.empty()) {
        out += "(no message box: ";
        out += why;
        out += ")\n";
    }
    if (buttons.size() > 1) {
        out += "(answering \"";
        out += buttons[static_cast<size_t>(chosen)];
        out += "\")\n";
    }
    const int fd = g_fallback_fd.load();
    for (size_t done = 0; done < out.size();) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

// One box at a time, whichever thread asks.
std::mutex g_box_mutex;

}  // namespace

bool has_display() {
    // Read at each call: a test or a headless run may clear them at any time.
    auto set = [](base::Switch s) {
        auto value = base::switch_now(s);
        return value && !value->empty();
    };
    // A virtual screen nobody looks at (scripts/run.sh without a display) counts as none.
    if (base::switch_is(base::Switch::NoMessageBox, "1")) return false;
    return set(base::Switch::Display) || set(base::Switch::WaylandDisplay);
}

void show_message_box(MessageBoxKind kind, std::string_view title, std::string_view text) {
    ask_message_box(kind, title, text, {}, 0);
}

int ask_message_box(MessageBoxKind kind, std::string_view title, std::string_view text,
                    std::span<const std::string> buttons, int default_button) {
    static const std::string ok[] = {"OK"};
    if (buttons.empty()) buttons = ok;
    const int count = static_cast<int>(buttons.size());
    if (default_button < 0 || default_button >= count) default_button = 0;

    std::lock_guard lock(g_box_mutex);
    if (!has_display()) {
        write_to_stderr(kind, title, text, buttons, default_button, {});
        return default_button;
    }

    const std::string title_text(title);
    const std::string body_text(text);
    std::vector<SDL_MessageBoxButtonData> sdl_buttons(buttons.size());
    for (int i = 0; i < count; ++i) {
        sdl_buttons[i].buttonid = i;
        sdl_buttons[i].text = buttons[i].c_str();
        sdl_buttons[i].flags = 0;
        if (i == default_button)
            sdl_buttons[i].flags =
                SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData data{};
    data.flags = sdl_flags(kind) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = title_text.c_str();
    data.message = body_text.c_str();
    data.numbuttons = count;
    data.buttons = sdl_buttons.data();
    data.colorScheme = nullptr;

    // SDL shows boxes with or without its video subsystem initialised.
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        write_to_stderr(kind, title, text, buttons, default_button, SDL_GetError());
        return default_button;
    }
    // Closing the box without a button picks the default.
    if (chosen < 0 || chosen >= count) return default_button;
    return chosen;
}

void set_message_box_fallback_fd(int fd) {
    g_fallback_fd.store(fd >= 0 ? fd : STDERR_FILENO);
}

}  // namespace mf::platform
