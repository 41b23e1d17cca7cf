#pragma once
// The game's run: checks the options, then probe mode or the window event loop.
#include <cstdint>
#include <string>

#include "app/entry/args.h"
#include "base/error.h"

namespace mf::app {

// Refuses window sizes outside 320×200 … 3840×2160.
Result<void> check_window_size(std::uint32_t width, std::uint32_t height);

// What the game refuses to start with, answered before the watchdog, the log or a run exist, so
// a refusal is never taken for a crash: a window size out of range, or (outside probe mode) no
// display to open the window on.
Result<void> check_start(const Args& args, bool display);
// The folders the start needs, checked before the watchdog and the log as check_start is: the
// settings folder (made when missing; not used in probe mode), the probe folder (made when
// missing) and the trace file's folder (which must exist).
Result<void> check_start_folders(const Args& args);
// Whether the environment names a display (DISPLAY, WAYLAND_DISPLAY) or picks SDL's video driver
// itself (SDL_VIDEODRIVER).
bool display_named();
// The text of a start without a display, with the way to run headless.
std::string no_display_text();

// With `probe` set: probe mode (offscreen scenes); otherwise the window event loop.
Result<void> run(const Args& args);

// Probe mode: runs the scene table offscreen into the `probe` folder.
Result<void> run_probe_mode(const Args& args);

}  // namespace mf::app
