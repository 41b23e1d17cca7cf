// The screen on a real window under an X server: frames acquired and presented, a resize and a
// lost surface rebuilt, and every device allocation returned at teardown.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/screen/screen.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "support/scoped_env.h"

namespace mf::gpu {
namespace {

// Clears the acquired image and hands it to the present engine.
void record_clear(const AcquiredFrame& frame) {
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(frame.command_buffer, &begin);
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
    colour.clearValue.color = {{0.2f, 0.4f, 0.8f, 1.0f}};
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, {1, 1}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &colour;
    vkCmdBeginRendering(frame.command_buffer, &rendering);
    vkCmdEndRendering(frame.command_buffer);

    VkImageMemoryBarrier2 to_present = to_colour;
    to_present.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    to_present.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
    to_present.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
    to_present.dstAccessMask = VK_ACCESS_2_NONE;
    to_present.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    to_present.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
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
    // SDL's video stays up for the rest of the process: brought down and up again in one
    // process, it can come back on its offscreen driver, which has no Vulkan windows.
    ~WindowedDevice() {
        ctx.reset();
        if (sdl) SDL_DestroyWindow(sdl);
    }
};

void open_windowed_device(WindowedDevice& d) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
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
    d.ctx.reset();
    for (const auto& line : watch.validation_errors())
        ADD_FAILURE() << "validation: " << line;
}

}  // namespace
}  // namespace mf::gpu
