#include "app/window/graphics.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <vector>

#include "app/window/app.h"
#include "app/window/display_link.h"
#include "app/window/frame_trace.h"
#include "base/log.h"
#include "diag/memory.h"
#include "gpu/frame/timings.h"
#include "models/shapes.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace mf::app {

Graphics::~Graphics() {
    if (!context) return;
    if (context->device) vkDeviceWaitIdle(context->device);
    if (renderer) gpu::destroy_renderer(*renderer, *context);
    renderer.reset();
    if (ui_painter) gpu::destroy_ui_painter(*ui_painter, *context);
    ui_painter.reset();
    gpu::destroy_screen(screen, *context);
    // The allocator keeps one emptied shared block in reserve; it is nobody's memory now.
    rendu::release_spare_shared_blocks(*context);
    const rendu::MemoryCounters left = rendu::memory_counters();
    base::log("[screen] torn down; device memory still registered: {} allocations, {} bytes", left.live,
              left.live_bytes);
    context.reset();
}

Error from_rendu(const rendu::Error& error) {
    Error e(error.chain());
    if (const auto result = error.result()) return std::move(e).with_gpu_result(*result);
    return e;
}

std::optional<gpu::PixelOrder> framebuffer_pixel_order(std::uint32_t sdl_format) {
    // SDL names packed pixels by the bits of a 32-bit word: on a little-endian machine the bytes
    // of ARGB run B, G, R, A.
    static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN);
    switch (sdl_format) {
        case SDL_PIXELFORMAT_XRGB8888:
        case SDL_PIXELFORMAT_ARGB8888:
            return gpu::PixelOrder::Bgra;
        case SDL_PIXELFORMAT_XBGR8888:
        case SDL_PIXELFORMAT_ABGR8888:
            return gpu::PixelOrder::Rgba;
        default:
            return std::nullopt;
    }
}

gpu::ScreenWindow screen_window(SDL_Window* window) {
    gpu::ScreenWindow w;
    w.create_surface = [window](VkInstance instance) -> Result<VkSurfaceKHR> {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window, instance, &surface))
            return fail(Error(std::string("creating the window surface: ") + SDL_GetError()));
        return surface;
    };
    w.size = [window]() -> std::pair<std::uint32_t, std::uint32_t> {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return {0, 0};
        int width = 0;
        int height = 0;
        SDL_Vulkan_GetDrawableSize(window, &width, &height);
        return {static_cast<std::uint32_t>(std::max(width, 0)),
                static_cast<std::uint32_t>(std::max(height, 0))};
    };
    // SDL's default draws a window's framebuffer through one of its GPU renderers, which remakes a
    // Vulkan window as an OpenGL one; its own X11 framebuffer is what the frames go to.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.framebuffer.pixels = [window]() -> std::optional<gpu::WindowPixels> {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || surface->w <= 0 || surface->h <= 0) return std::nullopt;
        const auto order = framebuffer_pixel_order(surface->format->format);
        if (!order) return std::nullopt;
        return gpu::WindowPixels{.pixels = static_cast<std::byte*>(surface->pixels),
                                 .width = static_cast<std::uint32_t>(surface->w),
                                 .height = static_cast<std::uint32_t>(surface->h),
                                 .pitch = static_cast<std::uint32_t>(surface->pitch),
                                 .order = *order};
    };
    w.framebuffer.show = [window] { return SDL_UpdateWindowSurface(window) == 0; };
    w.shared = window_shared_memory(window);
    return w;
}

namespace {

Result<std::vector<const char*>> surface_instance_extensions(SDL_Window* window) {
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr))
        return fail(Error(std::string("Vulkan surface extensions: ") + SDL_GetError()));
    std::vector<const char*> names(count);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, names.data()))
        return fail(Error(std::string("Vulkan surface extensions: ") + SDL_GetError()));
    names.resize(count);
    return names;
}

// A software device's present copies the frame to the X server and holds the queue until the
// server has taken it, unless the display connection can take the whole frame at once. The
// framebuffer path sends frames down it too when the server has no MIT-SHM.
void fit_display_link(Graphics& g) {
    if (!g.context->logiciel || g.screen.width == 0 || g.screen.height == 0) return;
    auto room = make_room_for_frames(g.sdl_window, std::uint64_t{g.screen.width} * g.screen.height * 4);
    if (!room) {
        base::log("[screen] {}", room.error().chain());
        return;
    }
    if (!*room || **room == g.display_link_bytes) return;
    g.display_link_bytes = **room;
    base::log("[screen] the display connection takes {} KiB at once", g.display_link_bytes >> 10);
}

}  // namespace

Result<void> rebuild_now(Graphics& g) {
    const std::uint32_t old_width = g.screen.width;
    const std::uint32_t old_height = g.screen.height;
    if (auto ok = gpu::rebuild_swapchain(g.screen, *g.context, g.window); !ok) return ok;
    fit_display_link(g);
    if (g.renderer) {
        if (auto ok = gpu::rebuild_world_gpu(*g.renderer, *g.context, g.screen.width, g.screen.height,
                                             g.screen.format);
            !ok)
            return fail(from_rendu(ok.error()));
    }
    if (g.ui_painter) {
        if (auto ok = gpu::set_ui_target_format(*g.ui_painter, *g.context, g.screen.format); !ok)
            return fail(from_rendu(ok.error()));
    }
    ++g.rebuilds;
    const rendu::MemoryCounters memory = rendu::memory_counters();
    base::log("[screen] swapchain #{}: {}x{} -> {}x{} · device memory {} allocations, {} MiB", g.rebuilds,
              old_width, old_height, g.screen.width, g.screen.height, memory.live, memory.live_bytes >> 20);
    return {};
}

Result<void> open_window_renderer(App& app) {
    if (app.graphics) return {};
    auto extensions = surface_instance_extensions(app.window);
    if (!extensions) return fail(std::move(extensions.error()));
    const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    auto context = rendu::create_vulkan_context(app.args.software, *extensions, device_extensions);
    if (!context) return fail(from_rendu(context.error()).context("Open Selvane Vulkan"));
    auto g = std::make_shared<Graphics>();
    g->context = std::move(*context);
    base::log("[gpu] {} · driver {}{}", g->context->appareil, g->context->pilote,
              g->context->logiciel ? " · software" : "");
    g->window = screen_window(app.window);
    g->sdl_window = app.window;
    auto screen = gpu::create_screen(*g->context, g->window);
    if (!screen) return fail(std::move(screen.error()));
    g->screen = std::move(*screen);
    fit_display_link(*g);
    auto painter = gpu::create_ui_painter(*g->context, g->screen.format);
    if (!painter) return fail(from_rendu(painter.error()).context("creating the interface painter"));
    g->ui_painter = std::move(*painter);
    base::log(
        "[screen] {}x{} {} · {} images", g->screen.width, g->screen.height,
        rendu::format_name(g->screen.format),
        g->screen.path == gpu::ScreenPath::Swapchain ? g->screen.images.size() : g->screen.targets.size());
    app.graphics = std::move(g);
    // The memory rows of the debug overlay read the device memory through the rendering library.
    diag::set_gpu_memory_source(
        {[] { return rendu::memory_counters().live; }, [] { return rendu::memory_stats_json().dump(); }});
    return {};
}

Result<void> ensure_world_renderer(App& app) {
    Graphics& g = *app.graphics;
    if (g.renderer) return {};
    gpu::RendererOptions options;
    options.prep = std::move(app.renderer_prep);
    options.variants_on_demand = true;
    auto renderer =
        gpu::create_renderer(*g.context, g.screen.width, g.screen.height, g.screen.format, options);
    if (!renderer) return fail(from_rendu(renderer.error()));
    g.renderer = std::move(*renderer);
    // A traced game counts each pass's fragments on a sample of its frames for its trace lines;
    // an untraced one never does.
    if (app.args.trace)
        if (auto counting = gpu::start_pass_statistics(*g.renderer, *g.context, kTracedFramesPerCount);
            !counting)
            base::log("[trace] no pass statistics: {}", counting.error().chain());
    // The renderer holds the packed model geometry, made once for the game's life: the CPU copy of
    // the shapes' full vertices has served, and so have the tree and creature shapes' index lists.
    const size_t freed = models::release_packed_shape_meshes();
    base::log("[app] shape lists released once packed: {} MiB", freed >> 20);
    return {};
}

void request_swapchain_rebuild(App& app) {
    if (app.graphics) app.graphics->rebuild = true;
}

void close_graphics(App& app) {
    app.interface.reset();
    app.graphics.reset();
    app.world.reset();
}

}  // namespace mf::app
