#pragma once
// The window's connection to its display server, as far as the frames sent through it go.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/error.h"
#include "gpu/screen/screen.h"

struct SDL_Window;

namespace mf::app {

// A software device's present sends each frame's pixels to the X server through the window's
// display connection, and waits while the server has not read what the connection's buffer cannot
// hold; the next frame's GPU work is queued only after the present. Widens that buffer to take a
// frame of `frame_bytes` at once (as far as the kernel allows) and answers its size; nothing for a
// window that is not on X11.
Result<std::optional<std::size_t>> make_room_for_frames(SDL_Window* window, std::uint64_t frame_bytes);

// Memory the window's X server reads frames from (MIT-SHM), over a display connection of our own
// opened at the first `describe`, so that its completion events are ours and SDL never sees them;
// `describe` fails for a window that is not on X11 or a server without it. The window must outlive
// what this gives.
gpu::WindowSharedMemory window_shared_memory(SDL_Window* window);

}  // namespace mf::app
