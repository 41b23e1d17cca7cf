// The window's display connection takes a whole software frame at once, so that a present does not
// wait for the X server to read it.
#include "app/window/display_link.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

// Xlib's macros clash with other headers: last.
#include <SDL_syswm.h>

namespace mf::app {
namespace {

std::size_t kernel_cap() {
    std::ifstream in("/proc/sys/net/core/wmem_max");
    std::size_t cap = 0;
    in >> cap;
    return cap;
}

// The send buffer of the connection the window's X display talks through.
std::size_t display_send_buffer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(ConnectionNumber(info.info.x11.display), SOL_SOCKET, SO_SNDBUF, &size, &length) != 0)
        return 0;
    return std::size_t(size);
}

TEST(DisplayLink, TheDisplayConnectionTakesEachFrameSizeAtOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    // SDL's video stays up for the rest of the process (see the screen tests).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("display link", 0, 0, 320, 200, SDL_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The window's own size, then larger windows (a resize, a maximised window): the buffer grows
    // with the frame, as far as the kernel lets it.
    for (const auto [width, height] : {std::pair(320, 200), std::pair(640, 384), std::pair(1280, 720)}) {
        const std::size_t frame = std::size_t(width) * height * 4;
        auto room = make_room_for_frames(window, frame);
        ASSERT_TRUE(room) << room.error().chain();
        ASSERT_TRUE(room->has_value()) << "an X11 window has a display connection";
        EXPECT_GE(**room, std::min(frame, kernel_cap())) << width << "x" << height;
        EXPECT_EQ(**room, display_send_buffer(window)) << width << "x" << height;
    }
    SDL_DestroyWindow(window);
}

TEST(DisplayLink, NoWindowHasNoConnection) {
    auto room = make_room_for_frames(nullptr, 1 << 20);
    ASSERT_TRUE(room) << room.error().chain();
    EXPECT_FALSE(room->has_value());
}

}  // namespace
}  // namespace mf::app
