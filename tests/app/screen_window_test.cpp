// The screen on a real window under an X server: frames acquired and presented, a resize and a
// lost surface rebuilt, and every device allocation returned at teardown.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

#include "gpu/screen.h"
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

TEST(ScreenWindow, FramesResizeAndLostSurfaceOnARealWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdl =
        SDL_CreateWindow("screen test", 0, 0, 320, 200, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    unsigned count = 0;
    SDL_Vulkan_GetInstanceExtensions(sdl, &count, nullptr);
    std::vector<const char*> extensions(count);
    SDL_Vulkan_GetInstanceExtensions(sdl, &count, extensions.data());
    const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    test::ScopedEnv no_cache("SELVANE_CACHE_PIPELINES", "off");  // leave no cache file behind
    auto ctx = rendu::create_vulkan_context(true, extensions, device_extensions);
    ASSERT_TRUE(ctx) << ctx.error().chain();
    const uint64_t live_before = rendu::memory_counters().live;

    int surfaces = 0;
    ScreenWindow window;
    window.create_surface = [&](VkInstance instance) -> Result<VkSurfaceKHR> {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(sdl, instance, &surface)) return fail(Error(SDL_GetError()));
        ++surfaces;
        return surface;
    };
    window.size = [&] {
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(sdl, &w, &h);
        return std::pair<uint32_t, uint32_t>(w, h);
    };
    {
        auto made = create_screen(**ctx, window);
        ASSERT_TRUE(made) << made.error().chain();
        Screen screen = std::move(*made);
        EXPECT_EQ(screen.width, 320u);
        EXPECT_EQ(screen.height, 200u);
        EXPECT_FALSE(screen.images.empty());
        uint64_t slot = 0;
        draw_frames(screen, **ctx, window, slot, 6);

        SDL_SetWindowSize(sdl, 400, 240);
        SDL_PumpEvents();
        ASSERT_TRUE(rebuild_swapchain(screen, **ctx, window));
        EXPECT_EQ(screen.width, 400u);
        EXPECT_EQ(screen.height, 240u);
        draw_frames(screen, **ctx, window, slot, 6);

        screen.surface_lost = true;
        ASSERT_TRUE(rebuild_swapchain(screen, **ctx, window));
        EXPECT_FALSE(screen.surface_lost);
        EXPECT_EQ(surfaces, 2);
        draw_frames(screen, **ctx, window, slot, 6);
        destroy_screen(screen, **ctx);
    }
    // The swapchain's images are the driver's; everything we asked for came back.
    EXPECT_EQ(rendu::memory_counters().live, live_before);
    ctx->reset();
    SDL_DestroyWindow(sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace mf::gpu
