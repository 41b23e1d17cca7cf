#pragma once
// The window's GPU output: its Vulkan surface, the swapchain kept matched to the window, and the
// two frame slots that pace frames (at most two in flight). Main thread only. The window itself
// stays with the shell: surfaces are made through a callback so this module needs no window API.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "gpu/screen/command_memory.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

// One of the two slots a frame is recorded into: its command buffer, the binary semaphore the
// image acquisition signals for it, and the fence its submission signals when the GPU is done.
struct FrameSlot {
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    VkSemaphore acquired = VK_NULL_HANDLE;
    VkFence in_flight = VK_NULL_HANDLE;
};

// One slot per command buffer, in order: a semaphore, then a fence made signalled so that the
// first wait on the slot returns at once. The first creation that fails ends the work; what was
// made before it is destroyed.
Result<std::vector<FrameSlot>> create_frame_slot_sync(VkDevice device,
                                                      std::span<const VkCommandBuffer> command_buffers);

struct SwapImage {
    VkImage image = VK_NULL_HANDLE;  // owned by the swapchain
    VkImageView view = VK_NULL_HANDLE;
    // Signalled by the submission that rendered into this image, waited on by its present.
    VkSemaphore render_done = VK_NULL_HANDLE;
};

struct SurfaceFunctions {
    VkInstance instance = VK_NULL_HANDLE;
    PFN_vkDestroySurfaceKHR destroy_surface = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR surface_support = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR surface_capabilities = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR surface_formats = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR surface_present_modes = nullptr;
};

struct SwapchainFunctions {
    VkDevice device = VK_NULL_HANDLE;
    PFN_vkCreateSwapchainKHR create_swapchain = nullptr;
    PFN_vkDestroySwapchainKHR destroy_swapchain = nullptr;
    PFN_vkGetSwapchainImagesKHR get_swapchain_images = nullptr;
    PFN_vkAcquireNextImageKHR acquire_next_image = nullptr;
    PFN_vkQueuePresentKHR queue_present = nullptr;
    PFN_vkGetDeviceGroupPresentCapabilitiesKHR device_group_present_capabilities = nullptr;
    PFN_vkGetDeviceGroupSurfacePresentModesKHR device_group_surface_present_modes = nullptr;
    PFN_vkAcquireNextImage2KHR acquire_next_image2 = nullptr;
};

// What the window shell lends the screen: a new surface for the window, and its current inner
// size in physical pixels.
struct ScreenWindow {
    std::function<Result<VkSurfaceKHR>(VkInstance)> create_surface;
    std::function<std::pair<uint32_t, uint32_t>()> size;
};

struct Screen {
    std::array<FrameSlot, 2> frames{};
    std::vector<SwapImage> images;
    SurfaceFunctions surface_fns;
    SwapchainFunctions swapchain_fns;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkCommandPool command_pool = VK_NULL_HANDLE;
    // The host memory of the frame commands, and the callbacks the pool was made with.
    CommandMemoryPtr command_memory;
    VkAllocationCallbacks command_callbacks{};
    uint32_t width = 0;
    uint32_t height = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    bool copyable = false;  // the images can be copied from (transfer source)
    bool surface_lost = false;
    // A software device's present waits in the calling thread until the frame is drawn, and then
    // copies it to the window. Such a screen presents each frame only once the next one is
    // recorded, right before the next is submitted, so that recording overlaps the drawing (set by
    // each rebuild, when the swapchain lets two images be held at once).
    bool defer_present = false;
    // The frame submitted and not yet presented (its image index and its acquire's suboptimal).
    std::optional<std::pair<uint32_t, bool>> pending_present;
    uint64_t presents = 0;  // presents made, successful or not
};

// ---- Choices of a rebuild (pure) -------------------------------------------------------------
// The first preferred sRGB-non-linear pair found anywhere in the list, else the first pair;
// none for an empty list.
std::optional<VkSurfaceFormatKHR> choose_surface_format(std::span<const VkSurfaceFormatKHR> formats);
// currentExtent, unless its width is 0xFFFFFFFF: then the window size clamped to the limits.
VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t window_width, uint32_t window_height);
// Opaque, inherit, pre-multiplied, post-multiplied: the first supported.
std::optional<VkCompositeAlphaFlagBitsKHR> choose_composite_alpha(VkCompositeAlphaFlagsKHR supported);
// minImageCount + 1 (saturating), lowered to maxImageCount when that is not 0.
uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps);

// ---- Life of the screen -------------------------------------------------------------------
// Surface, present support, extension functions, command pool and the two frame slots, then the
// first swapchain. On failure everything made here is released.
Result<Screen> create_screen(const rendu::Contexte& ctx, const ScreenWindow& window);
// (Re)creates the swapchain for the window's current size, replacing a lost surface first.
// A window or extent with a zero side leaves everything as it is.
Result<void> rebuild_swapchain(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window);
// Waits for the device, then releases images, slots, pool, swapchain and surface.
void destroy_screen(Screen& screen, const rendu::Contexte& ctx);

// ---- One frame --------------------------------------------------------------------------------
inline constexpr uint64_t kFenceWaitNanos = 5'000'000'000ull;
inline constexpr uint32_t kFenceWaitAttempts = 4;
inline constexpr uint64_t kAcquireTimeoutNanos = 500'000'000ull;

struct AcquiredFrame {
    uint64_t slot = 0;
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    uint32_t image_index = 0;
    bool suboptimal = false;
};

// No image this frame: the shell rebuilds the swapchain before the next one.
struct SkipFrame {};

using FrameStart = std::variant<AcquiredFrame, SkipFrame>;

// Fence wait in 5 s steps (a log line per step, failure after 20 s), then the acquire.
Result<FrameStart> wait_frame_fence(Screen& screen, const rendu::Contexte& ctx, uint64_t slot);
// Ends the command buffer, submits and presents; answers whether the swapchain must be rebuilt.
// With `defer_present` the frame pending before is presented first, then this frame is submitted
// and left pending: the answer is that earlier present's.
Result<bool> submit_and_present(Screen& screen, const rendu::Contexte& ctx, const AcquiredFrame& frame);
// Presents the pending frame, if any; answers whether the swapchain must be rebuilt. Rebuilds and
// skipped frames call it, and the shell while it draws nothing.
Result<bool> present_pending(Screen& screen, const rendu::Contexte& ctx);

// The fence loop alone, over any wait function, for the pacing rules: `wait` answers the result of
// one wait of kFenceWaitNanos.
Result<void> wait_fence_steps(const std::function<VkResult()>& wait);

// What acquire and present answers mean for the frame road.
enum class SwapOutcome : uint8_t { Go, Suboptimal, Skip, SurfaceLost, ModeLost, Fail };
SwapOutcome classify_swap_result(VkResult result);

}  // namespace mf::gpu
