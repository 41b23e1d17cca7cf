#pragma once
// The window event loop: one window, its events, and the frame routine until a close request.
#include <optional>
#include <string_view>

#include "app/entry/args.h"
#include "app/window/app.h"
#include "base/error.h"

union SDL_Event;

namespace mf::app {

// The smallest inner size the window may be dragged to (logical pixels): a window asked for less
// (`--height 360`) opens at this size, and its frames are drawn at it.
inline constexpr int kMinWindowWidth = 620;
inline constexpr int kMinWindowHeight = 384;

// Opens the window and runs frames until the window closes; the error that ended the run, if
// any. The environment variable MORROWFEN_SMOKE_FRAMES = N asks for a close request after N
// frames (tests and CI).
Result<void> app_run_loop(const Args& args);

// Why the window did not open on `driver`, one of SDL's drivers without windows (offscreen,
// dummy): no display named, or none of those the environment names (DISPLAY, WAYLAND_DISPLAY) took
// the connection, after which SDL falls back to such a driver by itself. SDL_VIDEODRIVER set picks
// the driver: then no display is the reason.
Error no_window_driver_error(std::string_view driver);

// The window's event handler.
void handle_event(App& app, const SDL_Event& event);
// The per-frame routine.
void app_frame(App& app);
// Grabs and hides the cursor, or releases it, to match the interface state.
void update_cursor_grab(App& app);

// The frame count after which MORROWFEN_SMOKE_FRAMES asks to close (read once).
std::optional<std::uint64_t> smoke_frame_limit();

}  // namespace mf::app
