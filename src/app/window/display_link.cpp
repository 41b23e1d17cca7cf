#include "app/window/display_link.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/socket_buffer.h"
#include "platform/x11_shared_memory.h"

// Xlib's macros (None, Bool, Status …) clash with our names: this header comes last.
#include <SDL_syswm.h>

namespace mf::app {

Result<std::optional<std::size_t>> make_room_for_frames(SDL_Window* window, std::uint64_t frame_bytes) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return std::optional<std::size_t>();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(frame_bytes, SIZE_MAX));
        auto size = platform::widen_send_buffer(ConnectionNumber(info.info.x11.display), bytes);
        if (!size) return fail(std::move(size.error()).context("the display connection"));
        return std::optional(*size);
    }
#endif
    return std::optional<std::size_t>();
}

gpu::WindowSharedMemory window_shared_memory(SDL_Window* window) {
    // The server answers a picture in milliseconds; this long means it has stopped.
    constexpr int kReadTimeoutMs = 5000;
    struct Link {
        platform::SharedWindowPtr x;
    };
    const auto link = std::make_shared<Link>();
    const auto opened = [link]() -> Result<platform::SharedWindow*> {
        if (!link->x) return fail("no shared memory with the display yet");
        return link->x.get();
    };
    gpu::WindowSharedMemory m;
    m.describe = [window,
                  link]() -> Result<std::pair<std::pair<std::uint32_t, std::uint32_t>, gpu::PixelOrder>> {
        if (!link->x) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (!window || !SDL_GetWindowWMInfo(window, &info))
                return fail("the window tells nothing of its display");
#if defined(SDL_VIDEO_DRIVER_X11)
            if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
                auto x =
                    platform::open_shared_window(DisplayString(info.info.x11.display), info.info.x11.window);
                if (!x) return fail(std::move(x.error()));
                link->x = std::move(*x);
            }
#endif
            if (!link->x) return fail("the window is not on X11");
        }
        auto size = platform::shared_window_size(*link->x);
        if (!size) return fail(std::move(size.error()));
        return std::pair(
            *size, platform::red_is_third_byte(*link->x) ? gpu::PixelOrder::Bgra : gpu::PixelOrder::Rgba);
    };
    m.make = [opened](const gpu::SharedLayout& layout) -> Result<std::array<std::byte*, 2>> {
        auto x = opened();
        if (!x) return fail(std::move(x.error()));
        auto made = platform::make_shared_pictures(
            **x, 2,
            {.width = layout.width, .height = layout.height, .pitch = layout.pitch, .bytes = layout.bytes});
        if (!made) return fail(std::move(made.error()));
        return std::array{(*made)[0], (*made)[1]};
    };
    m.show = [opened](std::uint32_t index) -> Result<void> {
        auto x = opened();
        if (!x) return fail(std::move(x.error()));
        return platform::show_shared_picture(**x, index);
    };
    m.wait = [opened](std::uint32_t index) -> Result<void> {
        auto x = opened();
        if (!x) return fail(std::move(x.error()));
        return platform::wait_shared_picture(**x, index, kReadTimeoutMs);
    };
    m.release = [link] {
        if (link->x) platform::drop_shared_pictures(*link->x);
    };
    return m;
}

}  // namespace mf::app
