// The swapchain choices and the frame-pacing rules that need no window.
#include "gpu/screen/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/log.h"
#include "rendu/contexte.h"

namespace mf::gpu {
namespace {

constexpr VkColorSpaceKHR kSrgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;

TEST(SwapchainChoice, SurfaceFormat) {
    struct Case {
        std::vector<VkSurfaceFormatKHR> listed;
        VkSurfaceFormatKHR expected;
    };
    const Case cases[] = {
        // Preference order wins over list order.
        {{{VK_FORMAT_B8G8R8A8_UNORM, kSrgb}, {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
         {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
        {{{VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
         {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
        // A preferred format in another colour space does not count.
        {{{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT},
          {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}},
         {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}},
        // None preferred: the first pair as listed, colour space included.
        {{{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT},
          {VK_FORMAT_A2B10G10R10_UNORM_PACK32, kSrgb}},
         {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT}},
    };
    for (const Case& c : cases) {
        const auto chosen = choose_surface_format(c.listed);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->format, c.expected.format);
        EXPECT_EQ(chosen->colorSpace, c.expected.colorSpace);
    }
    EXPECT_FALSE(choose_surface_format({}));
}

TEST(SwapchainChoice, ExtentAndImageCount) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageExtent = {1, 1};
    caps.maxImageExtent = {4096, 4096};
    caps.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    VkExtent2D e = choose_extent(caps, 5000, 100);
    EXPECT_EQ(e.width, 4096u);
    EXPECT_EQ(e.height, 100u);
    e = choose_extent(caps, 0, 0);  // clamped up to the minimum: a minimised window never gets here
    EXPECT_EQ(e.width, 1u);
    caps.currentExtent = {800, 600};  // the surface decides
    e = choose_extent(caps, 5000, 100);
    EXPECT_EQ(e.width, 800u);
    EXPECT_EQ(e.height, 600u);

    struct Count {
        uint32_t min, max, expected;
    };
    for (const Count c : {Count{2, 0, 3}, Count{3, 3, 3}, Count{2, 2, 2}, Count{1, 8, 2},
                          Count{0xFFFFFFFFu, 0, 0xFFFFFFFFu}}) {
        caps.minImageCount = c.min;
        caps.maxImageCount = c.max;
        EXPECT_EQ(choose_image_count(caps), c.expected) << c.min << " " << c.max;
    }
}

TEST(SwapchainChoice, CompositeAlpha) {
    EXPECT_EQ(choose_composite_alpha(VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(choose_composite_alpha(VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR |
                                     VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR),
              VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR);
    EXPECT_FALSE(choose_composite_alpha(0));
}

TEST(FramePacing, AcquireAndPresentResults) {
    struct Case {
        VkResult result;
        SwapOutcome outcome;
    };
    for (const Case c : {Case{VK_SUCCESS, SwapOutcome::Go}, Case{VK_SUBOPTIMAL_KHR, SwapOutcome::Suboptimal},
                         Case{VK_NOT_READY, SwapOutcome::Skip}, Case{VK_TIMEOUT, SwapOutcome::Skip},
                         Case{VK_ERROR_OUT_OF_DATE_KHR, SwapOutcome::Skip},
                         Case{VK_ERROR_SURFACE_LOST_KHR, SwapOutcome::SurfaceLost},
                         Case{VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT, SwapOutcome::ModeLost},
                         Case{VK_ERROR_DEVICE_LOST, SwapOutcome::Fail}}) {
        EXPECT_EQ(classify_swap_result(c.result), c.outcome) << c.result;
    }
}

TEST(SwapchainRebuild, MinimisedWindowChangesNothingEvenWhenTheSurfaceWasLost) {
    rendu::Contexte ctx;  // never touched: a zero-sized window returns before any GPU call
    Screen screen;
    screen.swapchain = reinterpret_cast<VkSwapchainKHR>(uintptr_t{0x51});
    screen.images.push_back({});
    screen.width = 640;
    screen.height = 384;
    screen.surface_lost = true;
    int surfaces_made = 0;
    ScreenWindow window{.create_surface = [&](VkInstance) -> Result<VkSurfaceKHR> {
                            ++surfaces_made;
                            return VK_NULL_HANDLE;
                        },
                        .size =
                            [] {
                                return std::pair<uint32_t, uint32_t>{0, 0};
                            }};
    for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 0}, {800, 0}, {0, 600}}) {
        window.size = [size] { return size; };
        EXPECT_TRUE(rebuild_swapchain(screen, ctx, window));
    }
    EXPECT_EQ(screen.swapchain, reinterpret_cast<VkSwapchainKHR>(uintptr_t{0x51}));
    EXPECT_EQ(screen.images.size(), 1u);
    EXPECT_EQ(screen.width, 640u);
    EXPECT_TRUE(screen.surface_lost);  // kept for when the window has a size again
    EXPECT_EQ(surfaces_made, 0);
}

std::vector<std::string>& captured() {
    static std::vector<std::string> lines;
    return lines;
}

TEST(FramePacing, FenceWaitLogsEveryFiveSecondsAndGivesUpAtTwenty) {
    base::set_log_sink([](std::string_view, std::string_view message) { captured().emplace_back(message); });
    struct Case {
        int timeouts_before_success;  // 4 or more: never signals
        std::vector<std::string> lines;
        bool ok;
    };
    const std::string waiting = "[screen] the GPU has not finished the frame after ";
    const Case cases[] = {
        {0, {}, true},
        {1, {waiting + "5 s; waiting"}, true},  // a fence that signals after 7 s
        {4, {waiting + "5 s; waiting", waiting + "10 s; waiting", waiting + "15 s; waiting"}, false},
    };
    for (const Case& c : cases) {
        captured().clear();
        int calls = 0;
        const auto result =
            wait_fence_steps([&] { return calls++ < c.timeouts_before_success ? VK_TIMEOUT : VK_SUCCESS; });
        EXPECT_EQ(result.has_value(), c.ok);
        EXPECT_EQ(captured(), c.lines);
        if (!c.ok) {
            EXPECT_EQ(calls, 4);
            EXPECT_EQ(result.error().chain(),
                      "the graphics card did not finish a frame in 20 s (driver hung, VK_TIMEOUT)");
        }
    }
    // Any other result is an error at once.
    captured().clear();
    EXPECT_FALSE(wait_fence_steps([] { return VK_ERROR_DEVICE_LOST; }));
    EXPECT_TRUE(captured().empty());
    base::set_log_sink(nullptr);
}

}  // namespace
}  // namespace mf::gpu

namespace mf::gpu {
namespace {

// Each command buffer gets its own semaphore and a fence that is already signalled, so the first
// frame on either slot does not wait; no buffers, no objects.
TEST(FrameSlots, OnePairPerBufferInOrderWithSignalledFences) {
    auto ctx = rendu::create_vulkan_context(true, {}, {});
    ASSERT_TRUE(ctx) << ctx.error().chain();
    const VkDevice device = (*ctx)->device;
    const std::array<VkCommandBuffer, 2> buffers{reinterpret_cast<VkCommandBuffer>(uintptr_t{0x10}),
                                                 reinterpret_cast<VkCommandBuffer>(uintptr_t{0x20})};
    auto slots = create_frame_slot_sync(device, buffers);
    ASSERT_TRUE(slots) << slots.error().chain();
    ASSERT_EQ(slots->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const FrameSlot& s = (*slots)[i];
        EXPECT_EQ(s.command_buffer, buffers[i]);
        ASSERT_NE(s.acquired, VK_NULL_HANDLE);
        ASSERT_NE(s.in_flight, VK_NULL_HANDLE);
        EXPECT_EQ(vkGetFenceStatus(device, s.in_flight), VK_SUCCESS);
        EXPECT_EQ(vkWaitForFences(device, 1, &s.in_flight, VK_TRUE, 0), VK_SUCCESS);
    }
    EXPECT_NE((*slots)[0].acquired, (*slots)[1].acquired);
    EXPECT_NE((*slots)[0].in_flight, (*slots)[1].in_flight);
    for (const FrameSlot& s : *slots) {
        vkDestroyFence(device, s.in_flight, nullptr);
        vkDestroySemaphore(device, s.acquired, nullptr);
    }
    auto none = create_frame_slot_sync(device, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace mf::gpu
