#pragma once
// The window's GPU output: its Vulkan surface and the swapchain kept matched to the window, or, on
// a software device, two images of ours in memory the display server reads or copied into the
// window's own framebuffer; and the two frame slots that pace frames (at most two in flight). Main
// thread only. The window itself stays with the shell: surfaces, framebuffers and shared memory
// come through callbacks so this module needs no window API.
#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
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

// The byte order of a window framebuffer's four-byte pixels in memory (the fourth byte unused).
enum class PixelOrder : uint8_t { Bgra, Rgba };

// The window's framebuffer as it stands: pixels the window shows once sent.
struct WindowPixels {
    std::byte* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;  // bytes from one row to the next
    PixelOrder order = PixelOrder::Bgra;
};

struct WindowFramebuffer {
    // The framebuffer at the window's current size (no side 0); none when the window cannot give one.
    std::function<std::optional<WindowPixels>()> pixels;
    // Sends the framebuffer's pixels to the window; false when that failed.
    std::function<bool()> show;
};

// Pictures of `width` x `height` pixels whose rows are `pitch` bytes apart, in segments of `bytes`.
struct SharedLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    size_t bytes = 0;
};

// Memory the window's display server reads pictures from, one segment per frame slot.
struct WindowSharedMemory {
    // The window's size and byte order as the server holds them; an error when the window cannot
    // take pictures from shared memory.
    std::function<Result<std::pair<std::pair<uint32_t, uint32_t>, PixelOrder>>()> describe;
    // Two segments of `layout` in place of the earlier ones (which the server has read); answers
    // their first bytes.
    std::function<Result<std::array<std::byte*, 2>>(const SharedLayout& layout)> make;
    // Asks the server to show segment `index`; it reads the segment after this returns.
    std::function<Result<void>(uint32_t index)> show;
    // Returns once the server has read segment `index` (at once when nothing is left to read).
    std::function<Result<void>(uint32_t index)> wait;
    // Lets go of the segments (all read, and no device memory on them any more).
    std::function<void()> release;
};

// What the window shell lends the screen: a new surface for the window, its current inner size in
// physical pixels, its framebuffer (unset when it has none) and memory shared with its display
// server (unset when there is none).
struct ScreenWindow {
    std::function<Result<VkSurfaceKHR>(VkInstance)> create_surface;
    std::function<std::pair<uint32_t, uint32_t>()> size;
    WindowFramebuffer framebuffer;
    WindowSharedMemory shared;
};

// How frames reach the window, chosen once when the screen is made.
enum class ScreenPath : uint8_t {
    Swapchain,
    // A CPU device's own present sends each frame down the display connection from the submitting
    // thread; the window's framebuffer (shared memory with an X server that has MIT-SHM) takes it
    // without that copy. The display pass draws into a linear, host-visible image of ours, which
    // the main thread copies into the framebuffer once its fence says it is drawn.
    Framebuffer,
    // The same, but the targets' memory is shared with the X server, which reads a frame where the
    // device drew it: nothing is copied. A target is drawn into again only once the server has
    // read it.
    SharedMemory,
};

// One slot's image on the framebuffer and shared-memory paths, mapped for the whole of its life.
struct WindowTarget {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const std::byte* pixels = nullptr;  // the first row
    VkDeviceSize row_pitch = 0;
};

struct Screen {
    ScreenPath path = ScreenPath::Swapchain;
    std::array<FrameSlot, 2> frames{};
    std::vector<SwapImage> images;
    // The framebuffer and shared-memory paths' targets, one per frame slot (a frame's image index
    // is its slot), the window's framebuffer they are copied into, and the memory shared with the
    // display server they live in.
    std::array<WindowTarget, 2> targets{};
    WindowFramebuffer framebuffer;
    WindowSharedMemory shared;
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
    // each rebuild, when the swapchain lets two images be held at once). The framebuffer and
    // shared-memory paths always defer.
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

// The target format for a framebuffer's pixels: the sRGB format of the same byte order, as the
// swapchain's first choice, so that both paths put the same bytes on the window.
VkFormat framebuffer_target_format(PixelOrder order);

// ---- Life of the screen -------------------------------------------------------------------
// On a CPU device (`device_type`, the context's own unless a test says otherwise) whose window
// shares memory with its display server at the window's size: the command pool, the two frame
// slots and two targets in that memory. Else, when the window gives a framebuffer of its size:
// the same with targets of ours. Else, or when any of that fails: surface, present support, extension
// functions, command pool and the two frame slots, then the first swapchain. Logs the path taken. On failure
// everything made here is released.
Result<Screen> create_screen(const rendu::Contexte& ctx, const ScreenWindow& window);
Result<Screen> create_screen(const rendu::Contexte& ctx, const ScreenWindow& window,
                             VkPhysicalDeviceType device_type);
// (Re)creates the swapchain for the window's current size, replacing a lost surface first; on the
// framebuffer path, the two targets for the framebuffer's size when that changed; on the
// shared-memory path, once the server has read both, two targets and segments for the window's
// size when that changed. A window or extent with a zero side leaves everything as it is.
Result<void> rebuild_swapchain(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window);
// Waits for the device (and the display server's reads), then releases images, slots, pool,
// swapchain, surface and shared segments.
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

// Fence wait in 5 s steps (a log line per step, failure after 20 s), then the acquire (on the
// framebuffer path, the slot's target).
Result<FrameStart> wait_frame_fence(Screen& screen, const rendu::Contexte& ctx, uint64_t slot);
// Ends the command buffer, submits and presents; answers whether the swapchain must be rebuilt.
// With `defer_present` the frame pending before is presented first, then this frame is submitted
// and left pending: the answer is that earlier present's. On the framebuffer and shared-memory
// paths this frame is submitted first, so that the device draws it while the one before is copied
// out of (or shown from) the other slot's target; on the shared-memory path only once the server
// has read what this slot's target showed last.
Result<bool> submit_and_present(Screen& screen, const rendu::Contexte& ctx, const AcquiredFrame& frame);
// Presents the pending frame, if any; answers whether the swapchain must be rebuilt. Rebuilds and
// skipped frames call it, and the shell while it draws nothing. On the framebuffer path the frame
// is copied into the framebuffer once its fence is signalled, and sent; a framebuffer of another
// size (the window was resized) takes nothing and asks for the rebuild. On the shared-memory path
// the server is asked to show the frame once its fence is signalled, and reads it later.
Result<bool> present_pending(Screen& screen, const rendu::Contexte& ctx);
// Records the last use of the frame's image, from colour attachment: the layout the present engine
// reads, or on the framebuffer and shared-memory paths the host's read.
void record_frame_hand_off(const Screen& screen, VkCommandBuffer cmd, VkImage image);

// The fence loop alone, over any wait function, for the pacing rules: `wait` answers the result of
// one wait of kFenceWaitNanos.
Result<void> wait_fence_steps(const std::function<VkResult()>& wait);

// What acquire and present answers mean for the frame road.
enum class SwapOutcome : uint8_t { Go, Suboptimal, Skip, SurfaceLost, ModeLost, Fail };
SwapOutcome classify_swap_result(VkResult result);

}  // namespace mf::gpu
