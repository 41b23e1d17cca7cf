#pragma once
// Pictures shown on an X11 window straight from memory shared with the X server (MIT-SHM), over a
// display connection of our own: the server reads each picture where it was drawn, so nothing is
// copied on our side nor sent down the socket. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/error.h"

namespace mf::platform {

struct SharedWindow;
struct SharedWindowClose {
    void operator()(SharedWindow* window) const;
};
// Closing detaches every segment and closes the connection; call it only once the server has read
// them (`wait_shared_picture`) and nothing else writes into them.
using SharedWindowPtr = std::unique_ptr<SharedWindow, SharedWindowClose>;

// Opens a connection to `display_name` (nullptr: $DISPLAY) for the X window `window`; fails when the
// server has no MIT-SHM or the window's pixels are not four bytes of 8-bit channels in this
// machine's byte order.
Result<SharedWindowPtr> open_shared_window(const char* display_name, unsigned long window);

// Whether red is the third byte of a pixel in memory (B, G, R, X), else the first (R, G, B, X).
bool red_is_third_byte(const SharedWindow& window);
// The window's size as the server has it now (a round trip).
Result<std::pair<std::uint32_t, std::uint32_t>> shared_window_size(SharedWindow& window);

// The segments' pictures: `width` x `height` pixels, rows `pitch` bytes apart from the first byte.
struct SharedPictureLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;  // a multiple of 4, at least 4 * width
    std::size_t bytes = 0;    // each segment's size, at least pitch * height
};
// Replaces the segments by `count` new ones: private to this user, attached by the server read-only
// and marked for removal once both sides hold them, so that they go when the process does.
// Answers their first bytes (page aligned). The old ones must be read already.
Result<std::vector<std::byte*>> make_shared_pictures(SharedWindow& window, std::size_t count,
                                                     const SharedPictureLayout& layout);
// Lets go of the segments (read already), keeping the connection.
void drop_shared_pictures(SharedWindow& window);
// Asks the server to show segment `index` on the window; it reads the pixels after this returns,
// so they must stay as they are until `wait_shared_picture`.
Result<void> show_shared_picture(SharedWindow& window, std::size_t index);
// Returns once the server has read segment `index` since it was last shown (at once when it has
// nothing to read); fails after `timeout_ms` without that.
Result<void> wait_shared_picture(SharedWindow& window, std::size_t index, int timeout_ms);

}  // namespace mf::platform
