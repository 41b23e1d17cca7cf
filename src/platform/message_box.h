#pragma once
// Modal message boxes through SDL. Safe before SDL_Init and on the main thread while the game's
// window exists. With no display (no DISPLAY / WAYLAND_DISPLAY, or SDL cannot show the box) the
// title and text go to standard error instead.
#include <span>
#include <string>
#include <string_view>

namespace mf::platform {

enum class MessageBoxKind { Error, Warning, Info };

// DISPLAY or WAYLAND_DISPLAY is set and not empty, and MORROWFEN_NO_MESSAGE_BOX is not "1": a box
// goes to the screen, not to the terminal.
bool has_display();

void show_message_box(MessageBoxKind kind, std::string_view title, std::string_view text);

// Shows `buttons` (left to right) and returns the index chosen. Return and Escape pick
// `default_button`; so does the fallback when no box can be shown. An empty `buttons` shows "OK".
int ask_message_box(MessageBoxKind kind, std::string_view title, std::string_view text,
                    std::span<const std::string> buttons, int default_button = 0);

// Where the no-display fallback writes; standard error until the log takes standard error over.
void set_message_box_fallback_fd(int fd);

}  // namespace mf::platform
