#pragma once
// GPU resources the rest of the program asks for: buffers (`Tampon`) with their memory and device
// address, and 2-D render targets (`CibleRendu`) that can be rendered into and read back.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "rendu/erreur.h"

namespace rendu {

struct Contexte;

// A buffer and where its memory lives: a dedicated allocation, a slice of a shared block, or the
// chunks of a sparse buffer. A plain value: its owner calls `destroy_buffer` exactly once.
struct Tampon {
    std::vector<VkDeviceMemory> chunks;  // sparse buffers only, in offset order
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;  // dedicated, the shared block's, or the first chunk
    uint64_t size = 0;                       // the memory-requirement size (≥ the size asked)
    uint64_t address = 0;                    // device address
    uint64_t offset = 0;                     // start in its shared block, else 0
    uint64_t block = 0;                      // shared block number (1-based), 0 when none
};

// A 2-D colour or depth image with its view. Its owner destroys the view, the image, then frees
// the memory with `free_device_memory`.
struct CibleRendu {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t aspect = 0;           // Vulkan aspect bits: 1 colour, 2 depth
    uint32_t bytes_per_pixel = 0;  // one pixel once copied to a buffer
};

// `wanted` is 1 (device-local) for buffers only the GPU touches, 6 (host-visible, coherent) for
// buffers the CPU writes or reads. Every buffer gets a device address. The caller's file and line
// name the memory in the allocator's records.
Result<Tampon> create_buffer(const Contexte& contexte, uint64_t size, VkBufferUsageFlags usage,
                             VkMemoryPropertyFlags wanted,
                             std::source_location caller = std::source_location::current());

// Copies `bytes` to the start of a host-visible buffer.
Result<void> write_buffer_bytes(const Tampon& tampon, const Contexte& contexte,
                                std::span<const uint8_t> bytes);
// The first `n` bytes of a host-visible buffer as the GPU last wrote them; n must not exceed its size.
Result<std::vector<uint8_t>> read_buffer_bytes(const Tampon& tampon, const Contexte& contexte, uint64_t n);
void destroy_buffer(const Tampon& tampon, const Contexte& contexte);

// A target in one of the readback formats (R8G8B8A8_UNORM, R16G16_SFLOAT, R16G16B16A16_SFLOAT,
// R32_UINT, R32_SFLOAT, R32G32_UINT, R32G32B32A32_SFLOAT, D32_SFLOAT); any other is refused.
Result<CibleRendu> create_render_target(const Contexte& contexte, uint32_t width, uint32_t height,
                                        VkFormat format, bool depth);
// A colour target in one of a window's four-byte formats (B8G8R8A8 or R8G8B8A8, UNORM or SRGB),
// drawn into and copied out as a swapchain image is, but neither sampled nor read back as a
// picture; any other format is refused.
Result<CibleRendu> create_display_target(const Contexte& contexte, uint32_t width, uint32_t height,
                                         VkFormat format);
// Destroys the view and the image, frees the memory and empties `target`; an empty one is left as it is.
void destroy_render_target(const Contexte& contexte, CibleRendu& target);

// The format's Vulkan name less "VK_FORMAT_", e.g. "B8G8R8A8_SRGB"; unknown values in decimal.
std::string format_name(VkFormat format);

}  // namespace rendu
