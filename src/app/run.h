#pragma once
// The game's run: checks the options, then probe mode or the window event loop.
#include <cstdint>

#include "app/args.h"
#include "base/error.h"

namespace mf::app {

// Refuses window sizes outside 320×200 … 3840×2160.
Result<void> check_window_size(std::uint32_t width, std::uint32_t height);

// With `probe` set: probe mode (offscreen scenes); otherwise the window event loop.
Result<void> run(const Args& args);

// Probe mode: runs the scene table offscreen into the `probe` folder. Not built yet, so it
// answers an error saying so rather than opening a window the caller did not ask for.
Result<void> run_probe_mode(const Args& args);

}  // namespace mf::app
