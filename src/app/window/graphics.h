#pragma once
// The window's GPU side: the render context, the screen (swapchain or framebuffer, frame slots), the
// interface painter and the world renderer, made together when the window opens and torn down
// together before it closes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/error.h"
#include "gpu/frame/renderer.h"
#include "gpu/screen/screen.h"
#include "gpu/screen/ui_painter.h"

namespace rendu {
struct Contexte;
}

struct SDL_Window;

namespace mf::app {

struct App;

struct Graphics {
    std::unique_ptr<rendu::Contexte> context;
    gpu::Screen screen;
    std::optional<gpu::Renderer> renderer;
    std::optional<gpu::UiPainter> ui_painter;
    std::uint64_t slot = 0;
    bool rebuild = false;
    std::uint64_t rebuilds = 0;
    // The first frame with a world in it has been presented (logged once, for start-up timing):
    // once the screen's present count reaches `world_frame_at` (0 until that frame is submitted).
    bool world_frame_shown = false;
    std::uint64_t world_frame_at = 0;
    gpu::ScreenWindow window;
    SDL_Window* sdl_window = nullptr;
    // What the display connection takes at once, as last set for the swapchain's size.
    std::size_t display_link_bytes = 0;

    ~Graphics();
};

// The byte order of an SDL window framebuffer's pixels (an SDL_PIXELFORMAT_* value); none for a
// layout the frames are not drawn in.
std::optional<gpu::PixelOrder> framebuffer_pixel_order(std::uint32_t sdl_format);
// What the screen needs of the window: its Vulkan surface, its size in physical pixels and its
// framebuffer. The window must outlive what this gives.
gpu::ScreenWindow screen_window(SDL_Window* window);

// A renderer error as the shell's error, keeping its Vulkan result.
Error from_rendu(const rendu::Error& error);

// Makes the context, the surface and frame slots, the first swapchain and the interface painter
// for app.window (created with Vulkan support), and stores them in app.graphics. Does nothing when
// they exist already. The world renderer waits for the first world.
Result<void> open_window_renderer(App& app);
// The world renderer, made when a world first opens.
Result<void> ensure_world_renderer(App& app);
// Rebuilds the swapchain and what depends on its size and format, now.
Result<void> rebuild_now(Graphics& graphics);
// Marks the swapchain stale (resizes).
void request_swapchain_rebuild(App& app);
// Waits for the GPU, releases every GPU object and the context, then the world.
void close_graphics(App& app);

}  // namespace mf::app
