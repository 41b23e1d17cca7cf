#include "app/window/display_link.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/socket_buffer.h"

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

}  // namespace mf::app
