#include "gpu/screen/screen.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/log.h"
#include "base/panic.h"
#include "rendu/contexte.h"
#include "rendu/erreur.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"

namespace mf::gpu {
namespace {

Error vk_error(std::string_view step, VkResult result) {
    return Error(fmt::format("{}: {}", step, rendu::result_text(result)));
}

constexpr const char* kNoPresent = "The selected Vulkan queue cannot present to this window";

template <class F>
F instance_fn(VkInstance instance, const char* name) {
    return reinterpret_cast<F>(vkGetInstanceProcAddr(instance, name));
}
template <class F>
F device_fn(VkDevice device, const char* name) {
    return reinterpret_cast<F>(vkGetDeviceProcAddr(device, name));
}

SurfaceFunctions load_surface_functions(VkInstance instance) {
    SurfaceFunctions f;
    f.instance = instance;
    f.destroy_surface = instance_fn<PFN_vkDestroySurfaceKHR>(instance, "vkDestroySurfaceKHR");
    f.surface_support = instance_fn<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>(
        instance, "vkGetPhysicalDeviceSurfaceSupportKHR");
    f.surface_capabilities = instance_fn<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>(
        instance, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    f.surface_formats = instance_fn<PFN_vkGetPhysicalDeviceSurfaceFormatsKHR>(
        instance, "vkGetPhysicalDeviceSurfaceFormatsKHR");
    f.surface_present_modes = instance_fn<PFN_vkGetPhysicalDeviceSurfacePresentModesKHR>(
        instance, "vkGetPhysicalDeviceSurfacePresentModesKHR");
    return f;
}

SwapchainFunctions load_swapchain_functions(VkDevice device) {
    SwapchainFunctions f;
    f.device = device;
    f.create_swapchain = device_fn<PFN_vkCreateSwapchainKHR>(device, "vkCreateSwapchainKHR");
    f.destroy_swapchain = device_fn<PFN_vkDestroySwapchainKHR>(device, "vkDestroySwapchainKHR");
    f.get_swapchain_images = device_fn<PFN_vkGetSwapchainImagesKHR>(device, "vkGetSwapchainImagesKHR");
    f.acquire_next_image = device_fn<PFN_vkAcquireNextImageKHR>(device, "vkAcquireNextImageKHR");
    f.queue_present = device_fn<PFN_vkQueuePresentKHR>(device, "vkQueuePresentKHR");
    f.device_group_present_capabilities = device_fn<PFN_vkGetDeviceGroupPresentCapabilitiesKHR>(
        device, "vkGetDeviceGroupPresentCapabilitiesKHR");
    f.device_group_surface_present_modes = device_fn<PFN_vkGetDeviceGroupSurfacePresentModesKHR>(
        device, "vkGetDeviceGroupSurfacePresentModesKHR");
    f.acquire_next_image2 = device_fn<PFN_vkAcquireNextImage2KHR>(device, "vkAcquireNextImage2KHR");
    return f;
}

Result<void> check_present_support(const Screen& screen, const rendu::Contexte& ctx) {
    VkBool32 supported = VK_FALSE;
    const VkResult r =
        screen.surface_fns.surface_support(ctx.physical_device, ctx.queue_family, screen.surface, &supported);
    if (r != VK_SUCCESS) return fail(vk_error("present support", r));
    if (!supported) return fail(kNoPresent);
    return {};
}

void release_images(Screen& screen, VkDevice device) {
    for (const SwapImage& image : screen.images) {
        if (image.view) vkDestroyImageView(device, image.view, nullptr);
        if (image.render_done) vkDestroySemaphore(device, image.render_done, nullptr);
    }
    screen.images.clear();
}

void release_swapchain(Screen& screen) {
    if (screen.swapchain)
        screen.swapchain_fns.destroy_swapchain(screen.swapchain_fns.device, screen.swapchain, nullptr);
    screen.swapchain = VK_NULL_HANDLE;
}

Result<void> replace_lost_surface(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window) {
    base::log("[screen] the window surface was lost: making a new one");
    release_images(screen, ctx.device);
    release_swapchain(screen);
    screen.surface_fns.destroy_surface(ctx.instance, screen.surface, nullptr);
    screen.surface = VK_NULL_HANDLE;
    auto surface = window.create_surface(ctx.instance);
    if (!surface) return fail(std::move(surface.error()));
    screen.surface = *surface;
    return check_present_support(screen, ctx);
}

Result<std::vector<VkSurfaceFormatKHR>> query_formats(const Screen& screen, const rendu::Contexte& ctx) {
    for (;;) {
        uint32_t count = 0;
        VkResult r = screen.surface_fns.surface_formats(ctx.physical_device, screen.surface, &count, nullptr);
        if (r != VK_SUCCESS) return fail(vk_error("surface formats", r));
        std::vector<VkSurfaceFormatKHR> formats(count);
        r = screen.surface_fns.surface_formats(ctx.physical_device, screen.surface, &count, formats.data());
        if (r == VK_INCOMPLETE) continue;  // the list grew between the calls
        if (r != VK_SUCCESS) return fail(vk_error("surface formats", r));
        formats.resize(count);
        return formats;
    }
}

Result<void> make_images(Screen& screen, const rendu::Contexte& ctx) {
    const auto& fns = screen.swapchain_fns;
    uint32_t count = 0;
    VkResult r = fns.get_swapchain_images(ctx.device, screen.swapchain, &count, nullptr);
    if (r != VK_SUCCESS) return fail(vk_error("swapchain images", r));
    std::vector<VkImage> images(count);
    r = fns.get_swapchain_images(ctx.device, screen.swapchain, &count, images.data());
    if (r != VK_SUCCESS && r != VK_INCOMPLETE) return fail(vk_error("swapchain images", r));
    images.resize(count);
    for (VkImage image : images) {
        SwapImage swap{.image = image};
        VkImageViewCreateInfo view_info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view_info.image = image;
        view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view_info.format = screen.format;
        view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        r = vkCreateImageView(ctx.device, &view_info, nullptr, &swap.view);
        if (r != VK_SUCCESS) return fail(vk_error("swapchain image view", r));
        VkSemaphoreCreateInfo sem_info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        r = vkCreateSemaphore(ctx.device, &sem_info, nullptr, &swap.render_done);
        if (r != VK_SUCCESS) {
            vkDestroyImageView(ctx.device, swap.view, nullptr);
            return fail(vk_error("render-done semaphore", r));
        }
        screen.images.push_back(swap);
    }
    return {};
}

Result<void> make_frame_slots(Screen& screen, const rendu::Contexte& ctx) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = ctx.queue_family;
    if (!screen.command_memory) screen.command_memory = make_command_memory();
    screen.command_callbacks = command_memory_callbacks(*screen.command_memory);
    VkResult r = vkCreateCommandPool(ctx.device, &pool_info, &screen.command_callbacks, &screen.command_pool);
    if (r != VK_SUCCESS) return fail(vk_error("frame command pool", r));
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = screen.command_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 2;
    std::array<VkCommandBuffer, 2> buffers{};
    r = vkAllocateCommandBuffers(ctx.device, &alloc, buffers.data());
    if (r != VK_SUCCESS) return fail(vk_error("frame command buffers", r));
    auto slots = create_frame_slot_sync(ctx.device, buffers);
    if (!slots) return fail(std::move(slots.error()));
    std::copy(slots->begin(), slots->end(), screen.frames.begin());
    return {};
}

// ---- The framebuffer path ----------------------------------------------------------------

// The display pass and the interface blend into the target; a trip's still picture copies it.
constexpr VkFormatFeatureFlags kTargetFeatures = VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT |
                                                 VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT |
                                                 VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
constexpr VkImageUsageFlags kTargetUsage =
    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;

void release_target(const rendu::Contexte& ctx, WindowTarget& t) {
    if (t.view) vkDestroyImageView(ctx.device, t.view, nullptr);
    if (t.image) vkDestroyImage(ctx.device, t.image, nullptr);
    rendu::free_device_memory(ctx, t.memory);  // unmapped with it
    t = {};
}

void release_targets(Screen& screen, const rendu::Contexte& ctx) {
    for (WindowTarget& t : screen.targets)
        release_target(ctx, t);
}

// The colour view the display pass draws a window target through.
VkResult make_target_view(const rendu::Contexte& ctx, WindowTarget& t, VkFormat format) {
    VkImageViewCreateInfo view_info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view_info.image = t.image;
    view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view_info.format = format;
    view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    return vkCreateImageView(ctx.device, &view_info, nullptr, &t.view);
}

// A window target's image: linear, so the host reads its rows where the display pass wrote them.
VkImageCreateInfo linear_target_info(VkFormat format, uint32_t width, uint32_t height) {
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_LINEAR;
    info.usage = kTargetUsage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

Result<WindowTarget> make_target(const rendu::Contexte& ctx, VkFormat format, uint32_t width,
                                 uint32_t height) {
    WindowTarget t;
    const auto drop = [&] { release_target(ctx, t); };
    const VkImageCreateInfo info = linear_target_info(format, width, height);
    VkResult r = vkCreateImage(ctx.device, &info, nullptr, &t.image);
    if (r != VK_SUCCESS) return fail(vk_error("window target image", r));
    VkMemoryRequirements needs{};
    vkGetImageMemoryRequirements(ctx.device, t.image, &needs);
    // Read back by the CPU every frame: cached memory where there is some.
    auto type =
        rendu::find_memory_type(ctx, needs.memoryTypeBits,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                    VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
    if (!type)
        type = rendu::find_memory_type(
            ctx, needs.memoryTypeBits,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!type) {
        drop();
        return fail("no host-visible memory for a window target");
    }
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = needs.size;
    alloc.memoryTypeIndex = *type;
    auto memory = rendu::allocate_device_memory(ctx, alloc, "window target");
    if (!memory) {
        drop();
        return fail(Error(memory.error().chain()));
    }
    t.memory = *memory;
    void* mapped = nullptr;
    if (r = vkBindImageMemory(ctx.device, t.image, t.memory, 0); r == VK_SUCCESS)
        r = vkMapMemory(ctx.device, t.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
    if (r != VK_SUCCESS) {
        drop();
        return fail(vk_error("window target memory", r));
    }
    const VkImageSubresource colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout{};
    vkGetImageSubresourceLayout(ctx.device, t.image, &colour, &layout);
    t.pixels = static_cast<const std::byte*>(mapped) + layout.offset;
    t.row_pitch = layout.rowPitch;
    r = make_target_view(ctx, t, format);
    if (r != VK_SUCCESS) {
        drop();
        return fail(vk_error("window target view", r));
    }
    return t;
}

// Replaces the targets by two of the framebuffer's size.
Result<void> make_targets(Screen& screen, const rendu::Contexte& ctx, const WindowPixels& pixels) {
    release_targets(screen, ctx);
    screen.width = 0;
    screen.height = 0;
    VkImageFormatProperties limits{};
    const VkResult r =
        vkGetPhysicalDeviceImageFormatProperties(ctx.physical_device, screen.format, VK_IMAGE_TYPE_2D,
                                                 VK_IMAGE_TILING_LINEAR, kTargetUsage, 0, &limits);
    if (r != VK_SUCCESS) return fail(vk_error("linear window targets", r));
    if (pixels.width > limits.maxExtent.width || pixels.height > limits.maxExtent.height)
        return fail(fmt::format("a linear window target takes at most {}x{} pixels", limits.maxExtent.width,
                                limits.maxExtent.height));
    for (WindowTarget& target : screen.targets) {
        auto made = make_target(ctx, screen.format, pixels.width, pixels.height);
        if (!made) {
            release_targets(screen, ctx);
            return fail(std::move(made.error()));
        }
        target = *made;
    }
    screen.width = pixels.width;
    screen.height = pixels.height;
    return {};
}

// The command pool, the frame slots and the first targets, for a window whose framebuffer is its
// size in a byte order the device can draw linearly.
Result<void> make_framebuffer_screen(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window) {
    const auto [width, height] = window.size();
    const std::optional<WindowPixels> pixels = window.framebuffer.pixels();
    if (!pixels) return fail("the window gives no framebuffer");
    if (pixels->width != width || pixels->height != height)
        return fail(fmt::format("the window's framebuffer is {}x{}, the window {}x{}", pixels->width,
                                pixels->height, width, height));
    screen.format = framebuffer_target_format(pixels->order);
    VkFormatProperties features{};
    vkGetPhysicalDeviceFormatProperties(ctx.physical_device, screen.format, &features);
    if ((features.linearTilingFeatures & kTargetFeatures) != kTargetFeatures)
        return fail(rendu::format_name(screen.format) + " cannot be drawn into linearly");
    if (auto ok = make_frame_slots(screen, ctx); !ok) return ok;
    if (auto ok = make_targets(screen, ctx, *pixels); !ok) return ok;
    screen.framebuffer = window.framebuffer;
    screen.copyable = true;
    screen.defer_present = true;
    screen.path = ScreenPath::Framebuffer;
    return {};
}

// ---- The shared-memory path --------------------------------------------------------------

constexpr auto kHostAllocation = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;

bool has_shared_memory(const WindowSharedMemory& shared) {
    return shared.describe && shared.make && shared.show && shared.wait && shared.release;
}

// Waits until the server has read both targets.
Result<void> wait_shared_reads(const Screen& screen) {
    for (uint32_t i = 0; i < screen.targets.size(); ++i)
        if (auto read = screen.shared.wait(i); !read) return read;
    return {};
}

Result<VkImage> make_shared_image(const rendu::Contexte& ctx, VkFormat format, uint32_t width,
                                  uint32_t height) {
    VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
    external.handleTypes = kHostAllocation;
    VkImageCreateInfo info = linear_target_info(format, width, height);
    info.pNext = &external;
    VkImage image = VK_NULL_HANDLE;
    const VkResult r = vkCreateImage(ctx.device, &info, nullptr, &image);
    if (r != VK_SUCCESS) return fail(vk_error("shared window target image", r));
    return image;
}

// The device memory over a segment of the server's, bound to the target's image, and its view.
Result<void> import_segment(const rendu::Contexte& ctx, WindowTarget& t, VkFormat format, std::byte* segment,
                            const SharedLayout& layout, uint32_t type_bits) {
    const auto host_pointer_properties =
        device_fn<PFN_vkGetMemoryHostPointerPropertiesEXT>(ctx.device, "vkGetMemoryHostPointerPropertiesEXT");
    VkMemoryHostPointerPropertiesEXT host{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
    VkResult r = host_pointer_properties(ctx.device, kHostAllocation, segment, &host);
    if (r != VK_SUCCESS) return fail(vk_error("shared memory as device memory", r));
    const auto type =
        rendu::find_memory_type(ctx, type_bits & host.memoryTypeBits,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!type) return fail("no coherent memory type takes the shared memory");
    VkImportMemoryHostPointerInfoEXT import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
    import.handleType = kHostAllocation;
    import.pHostPointer = segment;
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, &import};
    alloc.allocationSize = layout.bytes;
    alloc.memoryTypeIndex = *type;
    auto memory = rendu::allocate_device_memory(ctx, alloc, "shared window target");
    if (!memory) return fail(Error(memory.error().chain()));
    t.memory = *memory;
    r = vkBindImageMemory(ctx.device, t.image, t.memory, 0);
    if (r != VK_SUCCESS) return fail(vk_error("shared window target memory", r));
    t.pixels = segment;
    t.row_pitch = layout.pitch;
    r = make_target_view(ctx, t, format);
    if (r != VK_SUCCESS) return fail(vk_error("shared window target view", r));
    return {};
}

void release_shared_targets(Screen& screen, const rendu::Contexte& ctx) {
    release_targets(screen, ctx);
    screen.shared.release();
}

// Replaces the targets by two of `width` x `height` in new segments the server reads (the old ones
// read already). The segments are laid out as the device lays out the images.
Result<void> make_shared_targets(Screen& screen, const rendu::Contexte& ctx, uint32_t width,
                                 uint32_t height) {
    release_shared_targets(screen, ctx);
    screen.width = 0;
    screen.height = 0;
    auto made = [&]() -> Result<void> {
        if (!device_fn<PFN_vkGetMemoryHostPointerPropertiesEXT>(ctx.device,
                                                                "vkGetMemoryHostPointerPropertiesEXT"))
            return fail("the device takes no host memory (VK_EXT_external_memory_host)");
        VkPhysicalDeviceExternalImageFormatInfo external{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_IMAGE_FORMAT_INFO};
        external.handleType = kHostAllocation;
        VkPhysicalDeviceImageFormatInfo2 asked{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_IMAGE_FORMAT_INFO_2,
                                               &external};
        asked.format = screen.format;
        asked.type = VK_IMAGE_TYPE_2D;
        asked.tiling = VK_IMAGE_TILING_LINEAR;
        asked.usage = kTargetUsage;
        VkExternalImageFormatProperties importable{VK_STRUCTURE_TYPE_EXTERNAL_IMAGE_FORMAT_PROPERTIES};
        VkImageFormatProperties2 limits{VK_STRUCTURE_TYPE_IMAGE_FORMAT_PROPERTIES_2, &importable};
        const VkResult r = vkGetPhysicalDeviceImageFormatProperties2(ctx.physical_device, &asked, &limits);
        if (r != VK_SUCCESS) return fail(vk_error("linear window targets in host memory", r));
        if (!(importable.externalMemoryProperties.externalMemoryFeatures &
              VK_EXTERNAL_MEMORY_FEATURE_IMPORTABLE_BIT))
            return fail("a linear window target cannot live in host memory");
        const VkExtent3D most = limits.imageFormatProperties.maxExtent;
        if (width > most.width || height > most.height)
            return fail(
                fmt::format("a linear window target takes at most {}x{} pixels", most.width, most.height));
        for (WindowTarget& t : screen.targets) {
            auto image = make_shared_image(ctx, screen.format, width, height);
            if (!image) return fail(std::move(image.error()));
            t.image = *image;
        }
        VkMemoryRequirements needs{};
        vkGetImageMemoryRequirements(ctx.device, screen.targets[0].image, &needs);
        const VkImageSubresource colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
        VkSubresourceLayout rows{};
        vkGetImageSubresourceLayout(ctx.device, screen.targets[0].image, &colour, &rows);
        VkPhysicalDeviceExternalMemoryHostPropertiesEXT host{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &host};
        vkGetPhysicalDeviceProperties2(ctx.physical_device, &properties);
        // The server reads rows from the segment's first byte.
        if (rows.offset != 0 || rows.rowPitch > std::numeric_limits<uint32_t>::max())
            return fail(fmt::format("the device lays a linear target out from byte {}, {} bytes a row",
                                    rows.offset, rows.rowPitch));
        const VkDeviceSize align = std::max<VkDeviceSize>(host.minImportedHostPointerAlignment, 1);
        const VkDeviceSize used = std::max(needs.size, rows.rowPitch * height);
        const SharedLayout layout{.width = width,
                                  .height = height,
                                  .pitch = static_cast<uint32_t>(rows.rowPitch),
                                  .bytes = static_cast<size_t>((used + align - 1) / align * align)};
        auto segments = screen.shared.make(layout);
        if (!segments) return fail(std::move(segments.error()));
        for (size_t i = 0; i < screen.targets.size(); ++i) {
            std::byte* segment = (*segments)[i];
            if (reinterpret_cast<uintptr_t>(segment) % align != 0)
                return fail(fmt::format("a shared segment is not aligned to {} bytes", align));
            if (auto ok = import_segment(ctx, screen.targets[i], screen.format, segment, layout,
                                         needs.memoryTypeBits);
                !ok)
                return ok;
        }
        return {};
    }();
    if (!made) {
        release_shared_targets(screen, ctx);
        return made;
    }
    screen.width = width;
    screen.height = height;
    return {};
}

// The command pool, the frame slots and the first targets in memory shared with the window's
// server, for a window the server holds at its size in a byte order the device can draw linearly.
Result<void> make_shared_screen(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window) {
    auto described = window.shared.describe();
    if (!described) return fail(std::move(described.error()));
    const auto [server_size, order] = *described;
    const auto size = window.size();
    if (server_size != size)
        return fail(fmt::format("the X window is {}x{}, the window {}x{}", server_size.first,
                                server_size.second, size.first, size.second));
    screen.format = framebuffer_target_format(order);
    VkFormatProperties features{};
    vkGetPhysicalDeviceFormatProperties(ctx.physical_device, screen.format, &features);
    if ((features.linearTilingFeatures & kTargetFeatures) != kTargetFeatures)
        return fail(rendu::format_name(screen.format) + " cannot be drawn into linearly");
    screen.shared = window.shared;
    if (auto ok = make_frame_slots(screen, ctx); !ok) return ok;
    if (auto ok = make_shared_targets(screen, ctx, size.first, size.second); !ok) return ok;
    screen.copyable = true;
    screen.defer_present = true;
    screen.path = ScreenPath::SharedMemory;
    return {};
}

// The target's rows into the framebuffer's (row pitches differ in general).
void copy_rows(const WindowTarget& target, const WindowPixels& into) {
    const size_t row_bytes = size_t{into.width} * 4;
    if (target.row_pitch == into.pitch && into.pitch == row_bytes) {
        std::memcpy(into.pixels, target.pixels, row_bytes * into.height);
        return;
    }
    for (uint32_t y = 0; y < into.height; ++y)
        std::memcpy(into.pixels + size_t{y} * into.pitch, target.pixels + y * target.row_pitch, row_bytes);
}

// Copies slot `index`'s frame into the framebuffer once drawn and sends it; answers whether to
// rebuild.
Result<bool> show_target(Screen& screen, const rendu::Contexte& ctx, uint32_t index) {
    ++screen.presents;
    FrameSlot& slot = screen.frames[index];
    auto drawn = wait_fence_steps(
        [&] { return vkWaitForFences(ctx.device, 1, &slot.in_flight, VK_TRUE, kFenceWaitNanos); });
    if (!drawn) return fail(std::move(drawn.error()));
    // A frame drawn at the old size still goes out (the server clips it) until the rebuild.
    if (screen.path == ScreenPath::SharedMemory) {
        if (auto shown = screen.shared.show(index); !shown) return fail(std::move(shown.error()));
        return false;
    }
    const std::optional<WindowPixels> pixels = screen.framebuffer.pixels();
    // Resized since the targets were made: this frame no longer fits the window.
    if (!pixels || pixels->width != screen.width || pixels->height != screen.height ||
        framebuffer_target_format(pixels->order) != screen.format)
        return true;
    copy_rows(screen.targets[index], *pixels);
    return !screen.framebuffer.show();
}

}  // namespace

Result<std::vector<FrameSlot>> create_frame_slot_sync(VkDevice device,
                                                      std::span<const VkCommandBuffer> command_buffers) {
    std::vector<FrameSlot> slots;
    slots.reserve(command_buffers.size());
    const auto drop_made = [&] {
        for (const FrameSlot& s : slots) {
            if (s.in_flight) vkDestroyFence(device, s.in_flight, nullptr);
            if (s.acquired) vkDestroySemaphore(device, s.acquired, nullptr);
        }
    };
    for (VkCommandBuffer buffer : command_buffers) {
        FrameSlot& slot = slots.emplace_back();
        slot.command_buffer = buffer;
        const VkSemaphoreCreateInfo sem_info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkResult r = vkCreateSemaphore(device, &sem_info, nullptr, &slot.acquired);
        if (r != VK_SUCCESS) {
            drop_made();
            return fail(vk_error("image-acquired semaphore", r));
        }
        VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        r = vkCreateFence(device, &fence_info, nullptr, &slot.in_flight);
        if (r != VK_SUCCESS) {
            drop_made();
            return fail(vk_error("in-flight fence", r));
        }
    }
    return slots;
}

std::optional<VkSurfaceFormatKHR> choose_surface_format(std::span<const VkSurfaceFormatKHR> formats) {
    if (formats.empty()) return std::nullopt;
    constexpr VkFormat preferred[] = {VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB,
                                      VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM};
    for (VkFormat want : preferred) {
        for (const VkSurfaceFormatKHR& f : formats) {
            if (f.format == want && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) return f;
        }
    }
    return formats.front();
}

VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t window_width,
                         uint32_t window_height) {
    if (caps.currentExtent.width != std::numeric_limits<uint32_t>::max()) return caps.currentExtent;
    return {std::clamp(window_width, caps.minImageExtent.width,
                       std::max(caps.minImageExtent.width, caps.maxImageExtent.width)),
            std::clamp(window_height, caps.minImageExtent.height,
                       std::max(caps.minImageExtent.height, caps.maxImageExtent.height))};
}

std::optional<VkCompositeAlphaFlagBitsKHR> choose_composite_alpha(VkCompositeAlphaFlagsKHR supported) {
    constexpr VkCompositeAlphaFlagBitsKHR order[] = {
        VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR};
    for (VkCompositeAlphaFlagBitsKHR bit : order) {
        if (supported & bit) return bit;
    }
    return std::nullopt;
}

uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps) {
    uint32_t count = caps.minImageCount == std::numeric_limits<uint32_t>::max() ? caps.minImageCount
                                                                                : caps.minImageCount + 1;
    if (caps.maxImageCount != 0) count = std::min(count, caps.maxImageCount);
    return count;
}

VkFormat framebuffer_target_format(PixelOrder order) {
    return order == PixelOrder::Bgra ? VK_FORMAT_B8G8R8A8_SRGB : VK_FORMAT_R8G8B8A8_SRGB;
}

Result<Screen> create_screen(const rendu::Contexte& ctx, const ScreenWindow& window) {
    return create_screen(ctx, window, ctx.properties.deviceType);
}

Result<Screen> create_screen(const rendu::Contexte& ctx, const ScreenWindow& window,
                             VkPhysicalDeviceType device_type) {
    std::string why_not = "not a CPU device";
    if (device_type == VK_PHYSICAL_DEVICE_TYPE_CPU) {
        std::string why_not_shared = "the window shares no memory with its display";
        if (has_shared_memory(window.shared)) {
            Screen screen;
            auto made = make_shared_screen(screen, ctx, window);
            if (made) {
                base::log(
                    "[screen] frames reach the window through memory shared with its display server, "
                    "which reads two {} targets of ours as drawn",
                    rendu::format_name(screen.format));
                return screen;
            }
            destroy_screen(screen, ctx);
            why_not_shared = made.error().chain();
        }
        why_not = "the window gives no framebuffer";
        if (window.framebuffer.pixels && window.framebuffer.show) {
            Screen screen;
            auto made = make_framebuffer_screen(screen, ctx, window);
            if (made) {
                base::log(
                    "[screen] frames reach the window through its framebuffer, copied from two {} "
                    "targets of ours (no shared memory: {})",
                    rendu::format_name(screen.format), why_not_shared);
                return screen;
            }
            destroy_screen(screen, ctx);
            why_not = made.error().chain();
        }
        why_not += "; no shared memory: " + why_not_shared;
    }
    base::log("[screen] frames reach the window through the Vulkan swapchain ({})", why_not);
    Screen screen;
    auto surface = window.create_surface(ctx.instance);
    if (!surface) return fail(std::move(surface.error()));
    screen.surface = *surface;
    screen.surface_fns = load_surface_functions(ctx.instance);
    auto made = [&]() -> Result<void> {
        if (!screen.surface_fns.surface_support) return fail(kNoPresent);
        if (auto ok = check_present_support(screen, ctx); !ok) return ok;
        screen.swapchain_fns = load_swapchain_functions(ctx.device);
        if (!screen.swapchain_fns.create_swapchain)
            return fail("VK_KHR_swapchain is not enabled on the device");
        if (auto ok = make_frame_slots(screen, ctx); !ok) return ok;
        return rebuild_swapchain(screen, ctx, window);
    }();
    if (!made) {
        destroy_screen(screen, ctx);
        return fail(std::move(made.error()));
    }
    return screen;
}

Result<void> rebuild_swapchain(Screen& screen, const rendu::Contexte& ctx, const ScreenWindow& window) {
    // The frame left pending goes out on the chain it was drawn for; that chain is replaced anyway.
    if (auto shown = present_pending(screen, ctx); !shown) return fail(std::move(shown.error()));
    const auto [window_width, window_height] = window.size();
    if (window_width == 0 || window_height == 0) return {};
    if (screen.path == ScreenPath::SharedMemory) {
        if (window_width == screen.width && window_height == screen.height) return {};
        vkDeviceWaitIdle(ctx.device);
        if (auto read = wait_shared_reads(screen); !read) return read;
        return make_shared_targets(screen, ctx, window_width, window_height);
    }
    if (screen.path == ScreenPath::Framebuffer) {
        const std::optional<WindowPixels> pixels = screen.framebuffer.pixels();
        if (!pixels) return fail("the window's framebuffer is gone");
        if (framebuffer_target_format(pixels->order) != screen.format)
            return fail("the window's framebuffer changed its pixel format");
        if (pixels->width == screen.width && pixels->height == screen.height) return {};
        vkDeviceWaitIdle(ctx.device);
        return make_targets(screen, ctx, *pixels);
    }
    vkDeviceWaitIdle(ctx.device);
    if (screen.surface_lost) {
        screen.surface_lost = false;
        if (auto ok = replace_lost_surface(screen, ctx, window); !ok) return ok;
    }
    VkSurfaceCapabilitiesKHR caps{};
    VkResult r = screen.surface_fns.surface_capabilities(ctx.physical_device, screen.surface, &caps);
    if (r != VK_SUCCESS) return fail(vk_error("surface capabilities", r));
    auto formats = query_formats(screen, ctx);
    if (!formats) return fail(std::move(formats.error()));
    const auto format = choose_surface_format(*formats);
    if (!format) return fail("No Vulkan swapchain format");
    const VkExtent2D extent = choose_extent(caps, window_width, window_height);
    if (extent.width == 0 || extent.height == 0) return {};
    const auto alpha = choose_composite_alpha(caps.supportedCompositeAlpha);
    if (!alpha) return fail("No Vulkan compositor alpha mode");

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = screen.surface;
    info.minImageCount = choose_image_count(caps);
    info.imageFormat = format->format;
    info.imageColorSpace = format->colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Copies out of the shown image make the still picture a trip crossfades from.
    info.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    screen.copyable = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = *alpha;
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = screen.swapchain;
    VkSwapchainKHR next = VK_NULL_HANDLE;
    r = screen.swapchain_fns.create_swapchain(ctx.device, &info, nullptr, &next);
    if (r != VK_SUCCESS) return fail(vk_error("creating the swapchain", r));

    // The old chain goes only once its successor exists.
    release_images(screen, ctx.device);
    release_swapchain(screen);
    screen.swapchain = next;
    screen.format = format->format;
    screen.width = extent.width;
    screen.height = extent.height;
    if (auto made = make_images(screen, ctx); !made) return made;
    // A second image can be acquired while one waits for its present.
    screen.defer_present = ctx.logiciel && screen.images.size() > caps.minImageCount;
    return {};
}

void destroy_screen(Screen& screen, const rendu::Contexte& ctx) {
    if (ctx.device) vkDeviceWaitIdle(ctx.device);
    // A frame still pending is dropped: its window is closing.
    screen.pending_present.reset();
    release_images(screen, ctx.device);
    if (has_shared_memory(screen.shared)) {
        // The segments go only once the server has read them.
        if (auto read = wait_shared_reads(screen); !read) base::log("[screen] {}", read.error().chain());
        release_shared_targets(screen, ctx);
        screen.shared = {};
    }
    release_targets(screen, ctx);
    for (FrameSlot& slot : screen.frames) {
        if (slot.in_flight) vkDestroyFence(ctx.device, slot.in_flight, nullptr);
        if (slot.acquired) vkDestroySemaphore(ctx.device, slot.acquired, nullptr);
        slot = {};
    }
    if (screen.command_pool) vkDestroyCommandPool(ctx.device, screen.command_pool, &screen.command_callbacks);
    screen.command_pool = VK_NULL_HANDLE;
    if (screen.swapchain_fns.destroy_swapchain) release_swapchain(screen);
    if (screen.surface && screen.surface_fns.destroy_surface)
        screen.surface_fns.destroy_surface(ctx.instance, screen.surface, nullptr);
    screen.surface = VK_NULL_HANDLE;
}

SwapOutcome classify_swap_result(VkResult result) {
    switch (result) {
        case VK_SUCCESS:
            return SwapOutcome::Go;
        case VK_SUBOPTIMAL_KHR:
            return SwapOutcome::Suboptimal;
        case VK_NOT_READY:
        case VK_TIMEOUT:
        case VK_ERROR_OUT_OF_DATE_KHR:
            return SwapOutcome::Skip;
        case VK_ERROR_SURFACE_LOST_KHR:
            return SwapOutcome::SurfaceLost;
        case VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT:
            return SwapOutcome::ModeLost;
        default:
            return SwapOutcome::Fail;
    }
}

Result<void> wait_fence_steps(const std::function<VkResult()>& wait) {
    for (uint32_t attempt = 1; attempt <= kFenceWaitAttempts; ++attempt) {
        const VkResult r = wait();
        if (r == VK_SUCCESS) return {};
        if (r != VK_TIMEOUT) return fail(vk_error("waiting for the frame fence", r));
        if (attempt == kFenceWaitAttempts) break;
        base::log("[screen] the GPU has not finished the frame after {} s; waiting",
                  attempt * (kFenceWaitNanos / 1'000'000'000ull));
    }
    return fail("the graphics card did not finish a frame in 20 s (driver hung, VK_TIMEOUT)");
}

Result<FrameStart> wait_frame_fence(Screen& screen, const rendu::Contexte& ctx, uint64_t slot) {
    if (slot >= screen.frames.size()) panic(fmt::format("frame slot {} out of range", slot));
    FrameSlot& frame_slot = screen.frames[slot];
    auto waited = wait_fence_steps(
        [&] { return vkWaitForFences(ctx.device, 1, &frame_slot.in_flight, VK_TRUE, kFenceWaitNanos); });
    if (!waited) return fail(std::move(waited.error()));
    // The fence is reset only right before the submission, so a skipped frame leaves it signalled.
    if (screen.path != ScreenPath::Swapchain) {
        const WindowTarget& target = screen.targets[slot];
        if (!target.image) return SkipFrame{};
        const VkResult reset = vkResetCommandBuffer(frame_slot.command_buffer, 0);
        if (reset != VK_SUCCESS) return fail(vk_error("resetting the frame commands", reset));
        return AcquiredFrame{.slot = slot,
                             .command_buffer = frame_slot.command_buffer,
                             .image = target.image,
                             .view = target.view,
                             .image_index = static_cast<uint32_t>(slot)};
    }
    uint32_t index = 0;
    const VkResult r = screen.swapchain_fns.acquire_next_image(
        ctx.device, screen.swapchain, kAcquireTimeoutNanos, frame_slot.acquired, VK_NULL_HANDLE, &index);
    switch (classify_swap_result(r)) {
        case SwapOutcome::Go:
        case SwapOutcome::Suboptimal: {
            if (index >= screen.images.size())
                panic(fmt::format("acquired image {} of {}", index, screen.images.size()));
            const VkResult reset = vkResetCommandBuffer(frame_slot.command_buffer, 0);
            if (reset != VK_SUCCESS) return fail(vk_error("resetting the frame commands", reset));
            return AcquiredFrame{.slot = slot,
                                 .command_buffer = frame_slot.command_buffer,
                                 .image = screen.images[index].image,
                                 .view = screen.images[index].view,
                                 .image_index = index,
                                 .suboptimal = r == VK_SUBOPTIMAL_KHR};
        }
        case SwapOutcome::Skip:
            return SkipFrame{};
        case SwapOutcome::SurfaceLost:
            screen.surface_lost = true;
            [[fallthrough]];
        case SwapOutcome::ModeLost:
            base::log("[screen] acquire: {}: rebuilding the swapchain", rendu::result_name(r));
            return SkipFrame{};
        case SwapOutcome::Fail:
            break;
    }
    return fail(vk_error("acquiring a swapchain image", r));
}

namespace {

// Presents image `index` once its submission is done; answers whether to rebuild.
Result<bool> present_image(Screen& screen, const rendu::Contexte& ctx, uint32_t index, bool suboptimal) {
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &screen.images[index].render_done;
    present.swapchainCount = 1;
    present.pSwapchains = &screen.swapchain;
    present.pImageIndices = &index;
    const VkResult r = screen.swapchain_fns.queue_present(ctx.queue, &present);
    ++screen.presents;
    switch (r) {
        case VK_SUCCESS:
            return suboptimal;
        case VK_SUBOPTIMAL_KHR:
        case VK_ERROR_OUT_OF_DATE_KHR:
            return true;
        case VK_ERROR_SURFACE_LOST_KHR:
            screen.surface_lost = true;
            [[fallthrough]];
        case VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT:
            base::log("[screen] present: {}: rebuilding the swapchain", rendu::result_name(r));
            return true;
        default:
            return fail(vk_error("presenting the frame", r));
    }
}

}  // namespace

Result<bool> present_pending(Screen& screen, const rendu::Contexte& ctx) {
    if (!screen.pending_present) return false;
    const auto [index, suboptimal] = *screen.pending_present;
    screen.pending_present.reset();
    if (screen.path != ScreenPath::Swapchain) return show_target(screen, ctx, index);
    return present_image(screen, ctx, index, suboptimal);
}

void record_frame_hand_off(const Screen& screen, VkCommandBuffer cmd, VkImage image) {
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (screen.path != ScreenPath::Swapchain) {
        // The host reads a linear image only in the general layout.
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    } else {
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
        barrier.dstAccessMask = VK_ACCESS_2_NONE;
        barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    }
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dependency);
}

Result<bool> submit_and_present(Screen& screen, const rendu::Contexte& ctx, const AcquiredFrame& frame) {
    const bool own = screen.path != ScreenPath::Swapchain;
    const size_t images = own ? screen.targets.size() : screen.images.size();
    if (frame.slot >= screen.frames.size() || frame.image_index >= images ||
        (own && frame.image_index != frame.slot))
        panic(fmt::format("frame slot {} / image {} out of range", frame.slot, frame.image_index));
    FrameSlot& slot = screen.frames[frame.slot];
    VkResult r = vkEndCommandBuffer(frame.command_buffer);
    if (r != VK_SUCCESS) return fail(vk_error("ending the frame commands", r));
    // The frame before goes to the window first: a software present waits for everything
    // submitted before it, so this frame's submission must follow it. A frame of ours waits only
    // for its own fence, and is copied after this submission unless this frame draws over it.
    const bool earlier_first =
        !own || (screen.pending_present && screen.pending_present->first == frame.image_index);
    Result<bool> earlier = false;
    if (earlier_first) {
        earlier = present_pending(screen, ctx);
        if (!earlier) return earlier;
    }
    // The server still reading what this target showed last would see this frame's drawing.
    if (screen.path == ScreenPath::SharedMemory)
        if (auto read = screen.shared.wait(frame.image_index); !read) return fail(std::move(read.error()));
    r = vkResetFences(ctx.device, 1, &slot.in_flight);
    if (r != VK_SUCCESS) return fail(vk_error("resetting the frame fence", r));

    const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame.command_buffer;
    if (!own) {
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &slot.acquired;
        submit.pWaitDstStageMask = &wait_stage;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &screen.images[frame.image_index].render_done;
    }
    r = vkQueueSubmit(ctx.queue, 1, &submit, slot.in_flight);
    if (r != VK_SUCCESS) return fail(vk_error("submitting the frame", r));
    if (!earlier_first) {
        earlier = present_pending(screen, ctx);
        if (!earlier) return earlier;
    }

    if (screen.defer_present) {
        screen.pending_present = std::pair(frame.image_index, frame.suboptimal);
        return *earlier;
    }
    // A frame still held from before the screen stopped deferring keeps its rebuild request.
    auto shown = own ? show_target(screen, ctx, frame.image_index)
                     : present_image(screen, ctx, frame.image_index, frame.suboptimal);
    if (!shown) return shown;
    return *earlier || *shown;
}

}  // namespace mf::gpu
