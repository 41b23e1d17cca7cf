// The screen on a real window under an X server: frames acquired and presented, a resize and a
// lost surface rebuilt, and every device allocation returned at teardown; a software device's
// frames through the window's framebuffer, read back from the X server.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../rendu/lavapipe.h"
#include "app/window/graphics.h"
#include "base/log.h"
#include "gpu/screen/screen.h"
#include "platform/x11_shared_memory.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "support/scoped_env.h"

// Xlib's macros (None, Bool, Status …) clash with our names: this header comes last.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace mf::gpu {
namespace {

// Begins the frame's commands and a rendering into its image, cleared to `background` over
// `extent`; the caller ends the rendering and hands the image on. With a `gate`, the device draws
// nothing until the host sets it.
void begin_cleared_rendering(const AcquiredFrame& frame, VkExtent2D extent, VkClearColorValue background,
                             VkEvent gate = VK_NULL_HANDLE) {
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(frame.command_buffer, &begin);
    if (gate) {
        VkMemoryBarrier2 from_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
        from_host.srcStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
        from_host.dstStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
        VkDependencyInfo opened{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        opened.memoryBarrierCount = 1;
        opened.pMemoryBarriers = &from_host;
        vkCmdWaitEvents2(frame.command_buffer, 1, &gate, &opened);
    }
    VkImageMemoryBarrier2 to_colour{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    to_colour.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    to_colour.dstStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    to_colour.dstAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
    to_colour.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    to_colour.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    to_colour.srcQueueFamilyIndex = to_colour.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    to_colour.image = frame.image;
    to_colour.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &to_colour;
    vkCmdPipelineBarrier2(frame.command_buffer, &dep);

    VkRenderingAttachmentInfo colour{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    colour.imageView = frame.view;
    colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    colour.clearValue.color = background;
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, extent};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &colour;
    vkCmdBeginRendering(frame.command_buffer, &rendering);
}

// Clears the acquired image and hands it to the present engine.
void record_clear(const AcquiredFrame& frame) {
    begin_cleared_rendering(frame, {1, 1}, {{0.2f, 0.4f, 0.8f, 1.0f}});
    vkCmdEndRendering(frame.command_buffer);

    VkImageMemoryBarrier2 to_present{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    to_present.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    to_present.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
    to_present.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
    to_present.dstAccessMask = VK_ACCESS_2_NONE;
    to_present.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    to_present.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    to_present.srcQueueFamilyIndex = to_present.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    to_present.image = frame.image;
    to_present.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &to_present;
    vkCmdPipelineBarrier2(frame.command_buffer, &dep);
}

// Draws `n` frames the way the shell does; answers the last rebuild request.
bool draw_frames(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window, uint64_t& slot,
                 int n) {
    bool rebuild = false;
    for (int i = 0; i < n; ++i) {
        if (rebuild) {
            EXPECT_TRUE(rebuild_swapchain(screen, ctx, window));
            rebuild = false;
        }
        auto start = wait_frame_fence(screen, ctx, slot);
        EXPECT_TRUE(start) << start.error().chain();
        if (!start) return false;
        if (std::holds_alternative<SkipFrame>(*start)) {
            rebuild = true;
            continue;
        }
        const auto& frame = std::get<AcquiredFrame>(*start);
        record_clear(frame);
        auto presented = submit_and_present(screen, ctx, frame);
        EXPECT_TRUE(presented) << presented.error().chain();
        rebuild = presented && *presented;
        slot = 1 - slot;
    }
    return rebuild;
}

// A 320 x 200 window and a software device context that can present to it.
struct WindowedDevice {
    SDL_Window* sdl = nullptr;
    std::unique_ptr<rendu::Contexte> ctx;
    int surfaces = 0;
    ScreenWindow window;

    WindowedDevice() = default;
    WindowedDevice(const WindowedDevice&) = delete;
    WindowedDevice& operator=(const WindowedDevice&) = delete;
    // SDL's video stays up for the rest of the process: brought down, it closes the process's
    // connections to the X server, which resets once its last client has gone unless started with
    // -noreset; brought up again at once, it can meet the reset and be refused.
    ~WindowedDevice() {
        ctx.reset();
        if (sdl) SDL_DestroyWindow(sdl);
    }
};

// Brings the device down, then fails the test on each validation error the layer reported over
// its life (some come only as the device goes).
void close_windowed_device(WindowedDevice& d, const rendu_test::DiagnosticWatch& watch) {
    d.ctx.reset();
    for (const auto& line : watch.validation_errors())
        ADD_FAILURE() << "validation: " << line;
}

// SDL's video on the X server that DISPLAY names. Left to choose, SDL takes its offscreen driver
// when that server refuses the connection, and the window then fails for want of Vulkan, which
// hides why. (Xvfb refuses the clients that connect while it resets, which it does each time its
// last client leaves unless started with -noreset; in a parallel suite other runs come and go.)
void start_x11_video() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0)
        << "no connection to the X server of DISPLAY=" << std::getenv("DISPLAY") << ": " << SDL_GetError();
}

void open_windowed_device(WindowedDevice& d) {
    ASSERT_NO_FATAL_FAILURE(start_x11_video());
    d.sdl = SDL_CreateWindow("screen test", 0, 0, 320, 200, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(d.sdl, nullptr) << SDL_GetError();
    unsigned count = 0;
    SDL_Vulkan_GetInstanceExtensions(d.sdl, &count, nullptr);
    std::vector<const char*> extensions(count);
    SDL_Vulkan_GetInstanceExtensions(d.sdl, &count, extensions.data());
    const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    test::ScopedEnv no_cache("SELVANE_CACHE_PIPELINES", "off");  // leave no cache file behind
    auto ctx = rendu::create_vulkan_context(true, extensions, device_extensions);
    ASSERT_TRUE(ctx) << ctx.error().chain();
    d.ctx = std::move(*ctx);
    d.window.create_surface = [&d](VkInstance instance) -> Result<VkSurfaceKHR> {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(d.sdl, instance, &surface)) return fail(Error(SDL_GetError()));
        ++d.surfaces;
        return surface;
    };
    d.window.size = [&d] {
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(d.sdl, &w, &h);
        return std::pair<uint32_t, uint32_t>(w, h);
    };
}

TEST(ScreenWindow, FramesResizeAndLostSurfaceOnARealWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    SDL_Window* sdl = d.sdl;
    auto& ctx = d.ctx;
    ScreenWindow& window = d.window;
    const int& surfaces = d.surfaces;
    const uint64_t live_before = rendu::memory_counters().live;

    {
        auto made = create_screen(*ctx, window);
        ASSERT_TRUE(made) << made.error().chain();
        Screen screen = std::move(*made);
        EXPECT_EQ(screen.width, 320u);
        EXPECT_EQ(screen.height, 200u);
        EXPECT_FALSE(screen.images.empty());
        uint64_t slot = 0;
        draw_frames(screen, *ctx, window, slot, 6);

        SDL_SetWindowSize(sdl, 400, 240);
        // The X server takes the new size in its own time: a busy one has not yet when the call
        // returns.
        for (int tries = 0; tries < 500 && window.size() != std::pair<uint32_t, uint32_t>(400, 240);
             ++tries) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        ASSERT_TRUE(rebuild_swapchain(screen, *ctx, window));
        EXPECT_EQ(screen.width, 400u);
        EXPECT_EQ(screen.height, 240u);
        draw_frames(screen, *ctx, window, slot, 6);

        screen.surface_lost = true;
        ASSERT_TRUE(rebuild_swapchain(screen, *ctx, window));
        EXPECT_FALSE(screen.surface_lost);
        EXPECT_EQ(surfaces, 2);
        draw_frames(screen, *ctx, window, slot, 6);
        destroy_screen(screen, *ctx);
    }
    // The swapchain's images are the driver's; everything we asked for came back.
    EXPECT_EQ(rendu::memory_counters().live, live_before);
}

// A software device's present waits for its frame to be drawn, so the screen holds each frame
// back until the next one is submitted: every frame still reaches the window once, in order, and a
// rebuild or the shell's own call sends the one held. The validation layer watches the images
// held two at a time.
TEST(ScreenWindow, ASoftwareScreenPresentsEachFrameBeforeSubmittingTheNext) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    rendu_test::DiagnosticWatch watch;
    test::ScopedEnv validation("SELVANE_VALIDATION", "1");
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    ASSERT_TRUE(d.ctx->validation()) << "VK_LAYER_KHRONOS_validation is not loaded";
    auto made = create_screen(*d.ctx, d.window);
    ASSERT_TRUE(made) << made.error().chain();
    Screen screen = std::move(*made);
    ASSERT_TRUE(d.ctx->logiciel);
    EXPECT_TRUE(screen.defer_present);

    uint64_t slot = 0;
    // Draws one frame; answers its image. (A suboptimal chain would ask for a rebuild; the frames
    // still go out, which is what is counted here.)
    const auto frame = [&]() -> std::optional<uint32_t> {
        auto start = wait_frame_fence(screen, *d.ctx, slot);
        if (!start || !std::holds_alternative<AcquiredFrame>(*start)) return std::nullopt;
        const auto& f = std::get<AcquiredFrame>(*start);
        record_clear(f);
        if (!submit_and_present(screen, *d.ctx, f)) return std::nullopt;
        slot = 1 - slot;
        return f.image_index;
    };
    for (uint64_t i = 0; i < 5; ++i) {
        const std::optional<uint32_t> image = frame();
        ASSERT_TRUE(image) << "frame " << i;
        // Only the frames before this one have gone to the window; this one waits.
        EXPECT_EQ(screen.presents, i);
        ASSERT_TRUE(screen.pending_present);
        EXPECT_EQ(screen.pending_present->first, *image);
    }
    auto sent = present_pending(screen, *d.ctx);
    ASSERT_TRUE(sent) << sent.error().chain();
    EXPECT_EQ(screen.presents, 5u);
    EXPECT_FALSE(screen.pending_present);
    sent = present_pending(screen, *d.ctx);  // nothing held: nothing sent
    EXPECT_EQ(screen.presents, 5u);

    ASSERT_TRUE(frame());
    ASSERT_TRUE(rebuild_swapchain(screen, *d.ctx, d.window));
    EXPECT_EQ(screen.presents, 6u);
    EXPECT_FALSE(screen.pending_present);

    // A device whose present does not wait presents each frame at once.
    screen.defer_present = false;
    for (uint64_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(frame());
        EXPECT_EQ(screen.presents, 7 + i);
        EXPECT_FALSE(screen.pending_present);
    }
    screen.defer_present = true;
    ASSERT_TRUE(frame());
    destroy_screen(screen, *d.ctx);
    EXPECT_FALSE(screen.pending_present);
    EXPECT_EQ(screen.presents, 9u);
    close_windowed_device(d, watch);
}

// ---- The framebuffer path --------------------------------------------------------------------

// A background with three marks in other colours: a box away from the edges, the last column and
// the last row. Rows copied with the wrong pitch shear the box; a channel swap turns red to blue.
constexpr VkClearColorValue kGrey{{0.5f, 0.5f, 0.5f, 1.0f}};
constexpr VkClearColorValue kRed{{1.0f, 0.0f, 0.0f, 1.0f}};
constexpr VkClearColorValue kGreen{{0.0f, 1.0f, 0.0f, 1.0f}};
constexpr VkClearColorValue kBlue{{0.0f, 0.0f, 1.0f, 1.0f}};
constexpr VkRect2D kBox{{10, 20}, {50, 30}};

void record_marks(const Screen& screen, const AcquiredFrame& frame, VkClearColorValue background = kGrey,
                  VkEvent gate = VK_NULL_HANDLE) {
    const uint32_t w = screen.width;
    const uint32_t h = screen.height;
    begin_cleared_rendering(frame, {w, h}, background, gate);
    const std::pair<VkClearColorValue, VkRect2D> marks[] = {
        {kRed, kBox}, {kGreen, {{int32_t(w - 1), 0}, {1, h}}}, {kBlue, {{0, int32_t(h - 1)}, {w - 1, 1}}}};
    for (const auto& [value, rect] : marks) {
        VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
        clear.clearValue.color = value;
        const VkClearRect area{rect, 0, 1};
        vkCmdClearAttachments(frame.command_buffer, 1, &clear, 1, &area);
    }
    vkCmdEndRendering(frame.command_buffer);
    record_frame_hand_off(screen, frame.command_buffer, frame.image);
}

// Draws `n` frames of marks and sends the last one held; answers whether a rebuild was asked.
bool draw_marks(Screen& screen, const rendu::Contexte& ctx, uint64_t& slot, int n) {
    bool rebuild = false;
    for (int i = 0; i < n; ++i) {
        auto start = wait_frame_fence(screen, ctx, slot);
        EXPECT_TRUE(start && std::holds_alternative<AcquiredFrame>(*start));
        if (!start || !std::holds_alternative<AcquiredFrame>(*start)) return false;
        record_marks(screen, std::get<AcquiredFrame>(*start));
        auto sent = submit_and_present(screen, ctx, std::get<AcquiredFrame>(*start));
        EXPECT_TRUE(sent) << sent.error().chain();
        rebuild = rebuild || (sent && *sent);
        slot = 1 - slot;
    }
    auto sent = present_pending(screen, ctx);
    EXPECT_TRUE(sent) << sent.error().chain();
    return rebuild || (sent && *sent);
}

// Keeps the window's contents in a pixmap of its own rather than on the screen, where the windows
// of tests running beside this one on the same display may cover it.
void keep_window_contents(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11);
    int event_base = 0;
    int error_base = 0;
    ASSERT_TRUE(XCompositeQueryExtension(info.info.x11.display, &event_base, &error_base))
        << "the X server has no Composite extension";
    XCompositeRedirectWindow(info.info.x11.display, info.info.x11.window, CompositeRedirectAutomatic);
    XSync(info.info.x11.display, False);
}

// The window's pixels as the X server holds them, 0xRRGGBB, row after row.
std::vector<uint32_t> window_pixels(SDL_Window* window, uint32_t width, uint32_t height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    const Pixmap contents = XCompositeNameWindowPixmap(display, info.info.x11.window);
    XImage* image = XGetImage(display, contents, 0, 0, width, height, AllPlanes, ZPixmap);
    XFreePixmap(display, contents);
    if (!image) return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, int(x), int(y))) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// A target's pixels as the device wrote them (B, G, R, A bytes), 0xRRGGBB.
std::vector<uint32_t> target_pixels(const Screen& screen, uint32_t slot) {
    const WindowTarget& t = screen.targets[slot];
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < screen.height; ++y)
        for (uint32_t x = 0; x < screen.width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(t.pixels + y * t.row_pitch + x * 4);
            pixels.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        }
    return pixels;
}

// The marks where they must be on a `w` x `h` picture.
void expect_marks(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
    ASSERT_EQ(pixels.size(), size_t{w} * h);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[size_t{y} * w + x]; };
    const uint32_t grey = at(0, 0);
    EXPECT_EQ(grey & 0xFF, grey >> 16) << std::hex << grey;
    EXPECT_NE(grey, 0u);
    for (uint32_t x = kBox.offset.x; x < kBox.offset.x + kBox.extent.width; ++x)
        for (uint32_t y = kBox.offset.y; y < kBox.offset.y + kBox.extent.height; ++y)
            ASSERT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
    EXPECT_EQ(at(kBox.offset.x - 1, kBox.offset.y), grey);
    EXPECT_EQ(at(kBox.offset.x + kBox.extent.width, kBox.offset.y + kBox.extent.height - 1), grey);
    EXPECT_EQ(at(kBox.offset.x, kBox.offset.y + kBox.extent.height), grey);
    for (uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(at(w - 1, y), 0x00FF00u) << y;
    for (uint32_t x = 0; x + 1 < w; ++x)
        EXPECT_EQ(at(x, h - 1), 0x0000FFu) << x;
    EXPECT_EQ(at(w - 2, h - 2), grey);
}

// Waits for the X server to give the window its new size.
void resize_window(SDL_Window* sdl, const ScreenWindow& window, uint32_t w, uint32_t h) {
    SDL_SetWindowSize(sdl, int(w), int(h));
    for (int tries = 0; tries < 500 && window.size() != std::pair(w, h); ++tries) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    ASSERT_EQ(window.size(), std::pair(w, h));
}

std::vector<std::string>& screen_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// One software frame, drawn through the swapchain, through the framebuffer and through memory
// shared with the X server: the window shows the same pixels every way, and they are the ones the
// device wrote. The width makes a framebuffer row shorter than a target row where the driver pads
// rows.
TEST(ScreenFramebuffer, AFrameReachesTheWindowAsTheSwapchainWouldShowIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    rendu_test::DiagnosticWatch watch;
    test::ScopedEnv validation("SELVANE_VALIDATION", "1");
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    ASSERT_NO_FATAL_FAILURE(keep_window_contents(d.sdl));
    ASSERT_TRUE(d.ctx->validation()) << "VK_LAYER_KHRONOS_validation is not loaded";
    const rendu::Contexte& ctx = *d.ctx;
    const ScreenWindow window = app::screen_window(d.sdl);
    ASSERT_NO_FATAL_FAILURE(resize_window(d.sdl, window, 333, 200));
    const uint64_t live_before = rendu::memory_counters().live;

    std::vector<uint32_t> through_swapchain;
    {
        ScreenWindow no_framebuffer = window;
        no_framebuffer.framebuffer = {};
        no_framebuffer.shared = {};
        auto made = create_screen(ctx, no_framebuffer);
        ASSERT_TRUE(made) << made.error().chain();
        Screen screen = std::move(*made);
        ASSERT_EQ(screen.path, ScreenPath::Swapchain);
        ASSERT_EQ(screen.format, VK_FORMAT_B8G8R8A8_SRGB);
        uint64_t slot = 0;
        draw_marks(screen, ctx, slot, 3);
        through_swapchain = window_pixels(d.sdl, 333, 200);
        destroy_screen(screen, ctx);
    }
    ASSERT_NO_FATAL_FAILURE(expect_marks(through_swapchain, 333, 200));

    ScreenWindow no_shared = window;
    no_shared.shared = {};
    const std::pair<const ScreenWindow&, ScreenPath> ways[] = {{no_shared, ScreenPath::Framebuffer},
                                                               {window, ScreenPath::SharedMemory}};
    for (const auto& [way, path] : ways) {
        SCOPED_TRACE(path == ScreenPath::Framebuffer ? "framebuffer" : "shared memory");
        auto made = create_screen(ctx, way);
        ASSERT_TRUE(made) << made.error().chain();
        Screen screen = std::move(*made);
        ASSERT_EQ(screen.path, path);
        EXPECT_TRUE(screen.swapchain == VK_NULL_HANDLE);
        EXPECT_TRUE(screen.surface == VK_NULL_HANDLE);
        EXPECT_EQ(screen.format, VK_FORMAT_B8G8R8A8_SRGB);
        EXPECT_EQ(screen.width, 333u);
        EXPECT_EQ(screen.height, 200u);
        EXPECT_TRUE(screen.defer_present);
        EXPECT_TRUE(screen.copyable);
        for (const WindowTarget& t : screen.targets)
            EXPECT_GE(t.row_pitch, 333u * 4);
        uint64_t slot = 0;
        // Clearing the window first: what is read back below was sent by this screen.
        SDL_Surface* surface = SDL_GetWindowSurface(d.sdl);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(d.sdl);
        EXPECT_FALSE(draw_marks(screen, ctx, slot, 3));
        EXPECT_EQ(screen.presents, 3u);
        if (path == ScreenPath::SharedMemory) {
            for (uint32_t i = 0; i < 2; ++i)
                ASSERT_TRUE(screen.shared.wait(i));
        }
        const std::vector<uint32_t> through_screen = window_pixels(d.sdl, 333, 200);
        EXPECT_TRUE(through_screen == through_swapchain);
        EXPECT_TRUE(through_screen == target_pixels(screen, static_cast<uint32_t>(1 - slot)));
        ASSERT_NO_FATAL_FAILURE(expect_marks(through_screen, 333, 200));
        destroy_screen(screen, ctx);
        EXPECT_EQ(rendu::memory_counters().live, live_before);
    }
    close_windowed_device(d, watch);
}

// Each frame goes to the window once its fence says it is drawn, after the next one is
// submitted; a resize leaves the frame drawn at the old size unsent and asks for the rebuild,
// which makes targets of the new size.
TEST(ScreenFramebuffer, FramesGoOutOnceDrawnAndAResizeMakesNewTargets) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    rendu_test::DiagnosticWatch watch;
    test::ScopedEnv validation("SELVANE_VALIDATION", "1");
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    ASSERT_NO_FATAL_FAILURE(keep_window_contents(d.sdl));
    const rendu::Contexte& ctx = *d.ctx;
    ScreenWindow window = app::screen_window(d.sdl);
    window.shared = {};
    int shown = 0;
    window.framebuffer.show = [&shown, show = window.framebuffer.show] {
        ++shown;
        return show();
    };
    auto made = create_screen(ctx, window);
    ASSERT_TRUE(made) << made.error().chain();
    Screen screen = std::move(*made);
    ASSERT_EQ(screen.path, ScreenPath::Framebuffer);

    uint64_t slot = 0;
    for (uint64_t i = 0; i < 4; ++i) {
        auto start = wait_frame_fence(screen, ctx, slot);
        ASSERT_TRUE(start && std::holds_alternative<AcquiredFrame>(*start));
        const auto& frame = std::get<AcquiredFrame>(*start);
        EXPECT_EQ(frame.image, screen.targets[slot].image);
        EXPECT_EQ(frame.image_index, slot);
        record_marks(screen, frame);
        auto sent = submit_and_present(screen, ctx, frame);
        ASSERT_TRUE(sent) << sent.error().chain();
        EXPECT_FALSE(*sent);
        // This frame is held; the one before has been copied out, drawn to the end.
        ASSERT_TRUE(screen.pending_present);
        EXPECT_EQ(screen.pending_present->first, slot);
        EXPECT_EQ(screen.presents, i);
        EXPECT_EQ(shown, int(i));
        if (i > 0) {
            EXPECT_EQ(vkGetFenceStatus(ctx.device, screen.frames[1 - slot].in_flight), VK_SUCCESS);
        }
        slot = 1 - slot;
    }
    // A frame drawn into the held frame's own target sends the held one out first, as it was.
    {
        const uint32_t held_background = window_pixels(d.sdl, 1, 1).at(0);
        slot = 1 - slot;
        auto start = wait_frame_fence(screen, ctx, slot);
        ASSERT_TRUE(start && std::holds_alternative<AcquiredFrame>(*start));
        record_marks(screen, std::get<AcquiredFrame>(*start), kBlue);
        ASSERT_TRUE(submit_and_present(screen, ctx, std::get<AcquiredFrame>(*start)));
        EXPECT_EQ(shown, 4);
        EXPECT_EQ(window_pixels(d.sdl, 1, 1).at(0), held_background);  // not this frame's blue
        slot = 1 - slot;
    }

    const VkImage old_target = screen.targets[0].image;
    ASSERT_NO_FATAL_FAILURE(resize_window(d.sdl, window, 400, 240));
    // Held at 320 x 200: not sent to a window of another size.
    auto sent = present_pending(screen, ctx);
    ASSERT_TRUE(sent) << sent.error().chain();
    EXPECT_TRUE(*sent);
    EXPECT_EQ(shown, 4);
    // A window with no size (minimised) keeps the targets as they are.
    ScreenWindow minimised = window;
    minimised.size = [] { return std::pair<uint32_t, uint32_t>(0, 0); };
    ASSERT_TRUE(rebuild_swapchain(screen, ctx, minimised));
    EXPECT_EQ(screen.width, 320u);
    ASSERT_TRUE(rebuild_swapchain(screen, ctx, window));
    EXPECT_EQ(screen.width, 400u);
    EXPECT_EQ(screen.height, 240u);
    EXPECT_NE(screen.targets[0].image, old_target);
    for (const WindowTarget& t : screen.targets)
        EXPECT_GE(t.row_pitch, 400u * 4);
    EXPECT_FALSE(draw_marks(screen, ctx, slot, 2));
    EXPECT_EQ(shown, 6);
    ASSERT_NO_FATAL_FAILURE(expect_marks(window_pixels(d.sdl, 400, 240), 400, 240));
    destroy_screen(screen, ctx);
    close_windowed_device(d, watch);
}

// The id of the segment under `first` and the segment as the kernel holds it: a shared mapping's
// inode is its segment id.
std::optional<std::pair<int, shmid_ds>> segment_of(const std::byte* first) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(first);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t low = 0;
        uintptr_t high = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*x %*s %lu", &low, &high, &inode) != 3) continue;
        if (at < low || at >= high || line.find("/SYSV") == std::string::npos) continue;
        shmid_ds segment{};
        if (shmctl(static_cast<int>(inode), IPC_STAT, &segment) != 0) return std::nullopt;
        return std::pair(static_cast<int>(inode), segment);
    }
    return std::nullopt;
}

bool segment_exists(int id) {
    shmid_ds segment{};
    return shmctl(id, IPC_STAT, &segment) == 0;
}

// The access process `pid` maps segment `id` with ("r--s"), empty when it does not map it.
std::string mapping_access(pid_t pid, int id) {
    std::ifstream maps(fmt::format("/proc/{}/maps", pid));
    for (std::string line; std::getline(maps, line);) {
        char access[8] = {};
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*x-%*x %7s %*x %*s %lu", access, &inode) != 2) continue;
        if (inode == static_cast<unsigned long>(id) && line.find("/SYSV") != std::string::npos) return access;
    }
    return {};
}

// Through memory shared with the X server: a frame is shown once drawn, and its target is drawn
// into again only once the server has read it, also across a resize and at the end; the segments
// are this user's alone, held by the server and us, and gone once we both let go.
TEST(ScreenSharedMemory, ATargetIsDrawnAgainOnlyOnceTheServerHasReadIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    rendu_test::DiagnosticWatch watch;
    test::ScopedEnv validation("SELVANE_VALIDATION", "1");
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    ASSERT_NO_FATAL_FAILURE(keep_window_contents(d.sdl));
    const rendu::Contexte& ctx = *d.ctx;
    const uint64_t live_before = rendu::memory_counters().live;
    ScreenWindow window = app::screen_window(d.sdl);
    VkPhysicalDeviceExternalMemoryHostPropertiesEXT host{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &host};
    vkGetPhysicalDeviceProperties2(ctx.physical_device, &properties);
    const VkDeviceSize host_alignment = host.minImportedHostPointerAlignment;
    ASSERT_GT(host_alignment, 0u);
    const Screen* seen = nullptr;
    std::vector<std::string> calls;
    std::array<std::byte*, 2> segments{};
    std::array<bool, 2> unread{};            // shown, and not waited for since
    std::array<uint32_t, 2> shown_corner{};  // the corner pixel each target showed last
    window.shared.make = [&, make = window.shared.make](const SharedLayout& layout) {
        calls.push_back(fmt::format("make {}x{}", layout.width, layout.height));
        EXPECT_FALSE(unread[0] || unread[1]) << "segments replaced while the server may read them";
        // What the device may take as host memory: whole steps of its alignment.
        EXPECT_EQ(layout.bytes % host_alignment, 0u);
        EXPECT_GE(layout.bytes, size_t{layout.pitch} * layout.height);
        auto made = make(layout);
        if (made) segments = *made;
        return made;
    };
    window.shared.show = [&, show = window.shared.show](uint32_t i) {
        calls.push_back(fmt::format("show {}", i));
        EXPECT_FALSE(unread[i]) << "target " << i << " drawn again before the server read it";
        EXPECT_EQ(vkGetFenceStatus(ctx.device, seen->frames[i].in_flight), VK_SUCCESS) << "not drawn yet";
        unread[i] = true;
        shown_corner[i] = target_pixels(*seen, i).at(0);
        return show(i);
    };
    window.shared.wait = [&, wait = window.shared.wait](uint32_t i) {
        calls.push_back(fmt::format("wait {}", i));
        if (unread[i]) {
            // Nothing submitted into the target since it was shown.
            EXPECT_EQ(vkGetFenceStatus(ctx.device, seen->frames[i].in_flight), VK_SUCCESS) << i;
            EXPECT_EQ(target_pixels(*seen, i).at(0), shown_corner[i]) << i;
        }
        unread[i] = false;
        return wait(i);
    };
    window.shared.release = [&, release = window.shared.release] {
        calls.push_back("release");
        EXPECT_FALSE(unread[0] || unread[1]) << "segments released while the server may read them";
        for (const WindowTarget& t : seen ? seen->targets : std::array<WindowTarget, 2>{})
            EXPECT_TRUE(t.memory == VK_NULL_HANDLE) << "segments released under device memory";
        release();
    };
    const auto tail = [&](size_t n) {
        return std::vector(calls.end() - std::min(n, calls.size()), calls.end());
    };

    auto made = create_screen(ctx, window);
    ASSERT_TRUE(made) << made.error().chain();
    Screen screen = std::move(*made);
    seen = &screen;
    ASSERT_EQ(screen.path, ScreenPath::SharedMemory);
    std::array<int, 2> ids{};
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(screen.targets[i].pixels, segments[i]);
        const auto found = segment_of(segments[i]);
        ASSERT_TRUE(found) << i;
        const shmid_ds& segment = found->second;
        ids[i] = found->first;
        EXPECT_EQ(segment.shm_perm.__key, IPC_PRIVATE);
        EXPECT_EQ(segment.shm_perm.mode & 0777, 0600u);
        EXPECT_TRUE(segment.shm_perm.mode & SHM_DEST) << "not marked for removal";
        EXPECT_EQ(segment.shm_nattch, 2u) << "held by us and the server";
        EXPECT_GE(segment.shm_segsz, screen.targets[i].row_pitch * 200);
        // The server attached it last, and only to read. A server outside this process's PID
        // namespace (the sanitizer run starts each test in one of its own) has no pid here: 0.
        if (segment.shm_lpid != 0) EXPECT_EQ(mapping_access(segment.shm_lpid, ids[i]), "r--s");
    }

    // Each frame in a corner colour of its own, so that a target drawn over shows.
    const auto background = [](int k) { return VkClearColorValue{{0.1f * float(k + 1), 0.5f, 0.5f, 1.0f}}; };
    uint64_t slot = 0;
    int k = 0;
    const auto draw = [&](uint64_t into, VkEvent gate = VK_NULL_HANDLE) {
        auto start = wait_frame_fence(screen, ctx, into);
        ASSERT_TRUE(start && std::holds_alternative<AcquiredFrame>(*start));
        record_marks(screen, std::get<AcquiredFrame>(*start), background(k++), gate);
        auto sent = submit_and_present(screen, ctx, std::get<AcquiredFrame>(*start));
        ASSERT_TRUE(sent) << sent.error().chain();
        EXPECT_FALSE(*sent);
    };
    for (uint64_t i = 0; i < 4; ++i) {
        ASSERT_NO_FATAL_FAILURE(draw(slot));
        ASSERT_TRUE(screen.pending_present);
        EXPECT_EQ(screen.pending_present->first, slot);
        EXPECT_EQ(screen.presents, i);
        // This target was waited for before the frame went in; the one before was shown after.
        if (i > 0) {
            EXPECT_EQ(tail(2), (std::vector<std::string>{fmt::format("wait {}", slot),
                                                         fmt::format("show {}", 1 - slot)}));
        }
        slot = 1 - slot;
    }
    // A frame drawn into the held frame's own target: the held one is shown and read first.
    slot = 1 - slot;
    ASSERT_EQ(vkWaitForFences(ctx.device, 1, &screen.frames[slot].in_flight, VK_TRUE, kFenceWaitNanos),
              VK_SUCCESS);
    const uint32_t held_corner = target_pixels(screen, uint32_t(slot)).at(0);
    ASSERT_NO_FATAL_FAILURE(draw(slot));
    EXPECT_EQ(tail(2),
              (std::vector<std::string>{fmt::format("show {}", slot), fmt::format("wait {}", slot)}));
    EXPECT_EQ(window_pixels(d.sdl, 1, 1).at(0), held_corner);
    slot = 1 - slot;
    // A frame the device cannot finish until the host lets it: it is shown only once drawn (the
    // show above checks its fence). The pause only gives a show that did not wait the time to go.
    {
        VkEventCreateInfo event_info{VK_STRUCTURE_TYPE_EVENT_CREATE_INFO};
        VkEvent gate = VK_NULL_HANDLE;
        ASSERT_EQ(vkCreateEvent(ctx.device, &event_info, nullptr, &gate), VK_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(draw(slot, gate));
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            vkSetEvent(ctx.device, gate);
        });
        auto shown = present_pending(screen, ctx);
        opener.join();
        EXPECT_TRUE(shown) << shown.error().chain();
        EXPECT_EQ(tail(1), std::vector<std::string>{fmt::format("show {}", slot)});
        vkDestroyEvent(ctx.device, gate, nullptr);
        slot = 1 - slot;
    }

    ASSERT_NO_FATAL_FAILURE(resize_window(d.sdl, window, 400, 240));
    // Held at 320 x 200: still shown (the server clips it) until the rebuild.
    auto sent = present_pending(screen, ctx);
    ASSERT_TRUE(sent) << sent.error().chain();
    EXPECT_FALSE(*sent);
    EXPECT_EQ(tail(1), std::vector<std::string>{fmt::format("show {}", 1 - slot)});
    ScreenWindow minimised = window;
    minimised.size = [] { return std::pair<uint32_t, uint32_t>(0, 0); };
    const size_t before = calls.size();
    ASSERT_TRUE(rebuild_swapchain(screen, ctx, minimised));
    EXPECT_EQ(screen.width, 320u);
    EXPECT_EQ(calls.size(), before);
    ASSERT_TRUE(rebuild_swapchain(screen, ctx, window));
    EXPECT_EQ(tail(4), (std::vector<std::string>{"wait 0", "wait 1", "release", "make 400x240"}));
    // Both sides let go of the old segments.
    for (int id : ids)
        EXPECT_FALSE(segment_exists(id)) << id;
    for (uint32_t i = 0; i < 2; ++i) {
        const auto found = segment_of(segments[i]);
        ASSERT_TRUE(found);
        ids[i] = found->first;
    }
    // Once more at that size: the targets stay.
    const size_t remade = calls.size();
    ASSERT_TRUE(rebuild_swapchain(screen, ctx, window));
    EXPECT_EQ(calls.size(), remade);
    EXPECT_EQ(screen.width, 400u);
    EXPECT_EQ(screen.height, 240u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(screen.targets[i].pixels, segments[i]);
        EXPECT_GE(screen.targets[i].row_pitch, 400u * 4);
    }
    EXPECT_FALSE(draw_marks(screen, ctx, slot, 2));
    for (uint32_t i = 0; i < 2; ++i)
        ASSERT_TRUE(screen.shared.wait(i));
    ASSERT_NO_FATAL_FAILURE(expect_marks(window_pixels(d.sdl, 400, 240), 400, 240));

    ASSERT_NO_FATAL_FAILURE(draw(slot));
    destroy_screen(screen, ctx);
    EXPECT_EQ(tail(3), (std::vector<std::string>{"wait 0", "wait 1", "release"}));
    for (int id : ids)
        EXPECT_FALSE(segment_exists(id)) << id;
    EXPECT_EQ(rendu::memory_counters().live, live_before);
    close_windowed_device(d, watch);
}

// A wait for a shown picture ends only once the server has read it: while another client holds
// the server, nothing is read and the wait runs out; once let go, the picture is read.
TEST(ScreenSharedMemory, AWaitEndsOnlyOnceTheServerHasReadThePicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    ASSERT_NO_FATAL_FAILURE(start_x11_video());
    SDL_Window* sdl = SDL_CreateWindow("shared pictures", 0, 0, 64, 32, 0);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    {
        auto opened = platform::open_shared_window(DisplayString(display), info.info.x11.window);
        ASSERT_TRUE(opened) << opened.error().chain();
        platform::SharedWindow& shared = **opened;
        auto made = platform::make_shared_pictures(shared, 1,
                                                   {.width = 64, .height = 32, .pitch = 256, .bytes = 8192});
        ASSERT_TRUE(made) << made.error().chain();
        EXPECT_TRUE(platform::wait_shared_picture(shared, 0, 0)) << "nothing shown: nothing to wait for";
        XGrabServer(display);
        XSync(display, False);
        ASSERT_TRUE(platform::show_shared_picture(shared, 0));
        auto waited = platform::wait_shared_picture(shared, 0, 100);
        XUngrabServer(display);
        XSync(display, False);
        ASSERT_FALSE(waited) << "the wait ended while the server could not read";
        EXPECT_NE(waited.error().chain().find("has not read a shared picture in 100 ms"), std::string::npos)
            << waited.error().chain();
        auto read = platform::wait_shared_picture(shared, 0, 5000);
        EXPECT_TRUE(read) << read.error().chain();
        EXPECT_FALSE(platform::wait_shared_picture(shared, 1, 0)) << "there is no picture 1";
    }
    SDL_DestroyWindow(sdl);
}

// Memory shared with the X server only on a CPU device whose X window is the window's size and
// takes the segments; else the framebuffer on such a device when it is of the window's size; the
// swapchain otherwise, and one log line saying which and why not the others.
TEST(ScreenFramebuffer, TheChoiceFallsBackToTheFramebufferThenTheSwapchain) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    WindowedDevice d;
    ASSERT_NO_FATAL_FAILURE(open_windowed_device(d));
    const ScreenWindow real = app::screen_window(d.sdl);
    ScreenWindow not_x11 = real;
    not_x11.shared.describe = [] { return fail("the window is not on X11"); };
    // The X window at another size than SDL's drawable (a scaled display).
    ScreenWindow other_size = real;
    other_size.shared.describe = [describe = real.shared.describe] {
        auto described = describe();
        if (described) described->first.first /= 2;
        return described;
    };
    int releases = 0;
    ScreenWindow refused = real;
    refused.shared.make = [](const SharedLayout&) -> Result<std::array<std::byte*, 2>> {
        return fail("the X server cannot attach shared memory (error 10)");
    };
    refused.shared.release = [&releases, release = real.shared.release] {
        ++releases;
        release();
    };
    ScreenWindow unshared = real;
    unshared.shared = {};
    ScreenWindow none = unshared;
    none.framebuffer.pixels = [] { return std::optional<WindowPixels>(); };
    ScreenWindow unset = unshared;
    unset.framebuffer = {};
    ScreenWindow neither = not_x11;
    neither.framebuffer = {};
    // A framebuffer in window units on a scaled display.
    ScreenWindow narrower = unshared;
    narrower.framebuffer.pixels = [pixels = real.framebuffer.pixels] {
        auto p = pixels();
        if (p) p->width /= 2;
        return p;
    };
    ScreenWindow lower = unshared;
    lower.framebuffer.pixels = [pixels = real.framebuffer.pixels] {
        auto p = pixels();
        if (p) p->height /= 2;
        return p;
    };
    struct Case {
        const char* name;
        VkPhysicalDeviceType type;
        const ScreenWindow& window;
        ScreenPath path;
        const char* line;
    };
    constexpr auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
    const Case cases[] = {
        {"cpu", kCpu, real, ScreenPath::SharedMemory,
         "through memory shared with its display server, which reads two B8G8R8A8_SRGB targets of ours as "
         "drawn"},
        {"not on X11", kCpu, not_x11, ScreenPath::Framebuffer,
         "through its framebuffer, copied from two B8G8R8A8_SRGB targets of ours (no shared memory: the "
         "window "
         "is not on X11)"},
        {"other size", kCpu, other_size, ScreenPath::Framebuffer,
         "(no shared memory: the X window is 160x200, the window 320x200)"},
        {"segments refused", kCpu, refused, ScreenPath::Framebuffer,
         "(no shared memory: the X server cannot attach shared memory (error 10))"},
        {"unshared", kCpu, unshared, ScreenPath::Framebuffer,
         "(no shared memory: the window shares no memory with its display)"},
        {"discrete", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, real, ScreenPath::Swapchain,
         "through the Vulkan swapchain (not a CPU device)"},
        {"integrated", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, real, ScreenPath::Swapchain,
         "through the Vulkan swapchain (not a CPU device)"},
        {"no framebuffer", kCpu, none, ScreenPath::Swapchain,
         "through the Vulkan swapchain (the window gives no framebuffer; no shared memory: the window shares "
         "no "
         "memory with its display)"},
        {"unset", kCpu, unset, ScreenPath::Swapchain,
         "through the Vulkan swapchain (the window gives no framebuffer; no shared memory: the window shares "
         "no "
         "memory with its display)"},
        {"neither", kCpu, neither, ScreenPath::Swapchain,
         "through the Vulkan swapchain (the window gives no framebuffer; no shared memory: the window is not "
         "on "
         "X11)"},
        {"narrower", kCpu, narrower, ScreenPath::Swapchain,
         "through the Vulkan swapchain (the window's framebuffer is 160x200, the window 320x200; no shared"},
        {"lower", kCpu, lower, ScreenPath::Swapchain,
         "through the Vulkan swapchain (the window's framebuffer is 320x100, the window 320x200; no shared"},
    };
    base::set_log_sink([](std::string_view, std::string_view message) {
        if (message.starts_with("[screen] frames reach the window ")) screen_lines().emplace_back(message);
    });
    const uint64_t live_before = rendu::memory_counters().live;
    for (const Case& c : cases) {
        screen_lines().clear();
        auto made = create_screen(*d.ctx, c.window, c.type);
        ASSERT_TRUE(made) << c.name << ": " << made.error().chain();
        Screen screen = std::move(*made);
        EXPECT_EQ(screen.path, c.path) << c.name;
        EXPECT_EQ(screen.swapchain != VK_NULL_HANDLE, c.path == ScreenPath::Swapchain) << c.name;
        EXPECT_EQ(screen.targets[0].image != VK_NULL_HANDLE, c.path != ScreenPath::Swapchain) << c.name;
        ASSERT_EQ(screen_lines().size(), 1u) << c.name;
        EXPECT_NE(screen_lines()[0].find(c.line), std::string::npos) << c.name << ": " << screen_lines()[0];
        uint64_t slot = 0;
        draw_marks(screen, *d.ctx, slot, 2);
        destroy_screen(screen, *d.ctx);
    }
    base::set_log_sink(nullptr);
    // The refused segments' screen let go of what it had made before.
    EXPECT_GE(releases, 1);
    EXPECT_EQ(rendu::memory_counters().live, live_before);
}

TEST(ScreenFramebuffer, PixelOrderOfSdlFormats) {
    struct Case {
        uint32_t format;
        std::optional<PixelOrder> order;
    };
    for (const Case c :
         {Case{SDL_PIXELFORMAT_XRGB8888, PixelOrder::Bgra}, Case{SDL_PIXELFORMAT_ARGB8888, PixelOrder::Bgra},
          Case{SDL_PIXELFORMAT_XBGR8888, PixelOrder::Rgba}, Case{SDL_PIXELFORMAT_ABGR8888, PixelOrder::Rgba},
          // Bytes A, R, G, B / X, B, G, R / three bytes / two bytes: not drawn in.
          Case{SDL_PIXELFORMAT_BGRA8888, std::nullopt}, Case{SDL_PIXELFORMAT_RGBX8888, std::nullopt},
          Case{SDL_PIXELFORMAT_RGB24, std::nullopt}, Case{SDL_PIXELFORMAT_RGB565, std::nullopt}})
        EXPECT_EQ(app::framebuffer_pixel_order(c.format), c.order) << SDL_GetPixelFormatName(c.format);
    EXPECT_EQ(framebuffer_target_format(PixelOrder::Bgra), VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(framebuffer_target_format(PixelOrder::Rgba), VK_FORMAT_R8G8B8A8_SRGB);
}

}  // namespace
}  // namespace mf::gpu
