#pragma once
// The interface painter: draws the UI toolkit's triangle lists over a frame's target image, inside
// the renderer's command buffer (dynamic rendering, the renderer's device). It knows nothing of
// the toolkit itself: the interface hands it plain vertex, index and command lists, and uploads
// its pictures here by handle.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rendu/erreur.h"
#include "rendu/ressources.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

// One vertex as the toolkit lays it out: position in pixels, texture coordinates, and straight-
// alpha RGBA bytes (red in the lowest byte).
struct UiVertex {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint32_t rgba = 0;
};
static_assert(sizeof(UiVertex) == 20);

// A run of triangles with one texture and one clip rectangle (x0, y0, x1, y1 in pixels).
struct UiDrawCommand {
    std::array<float, 4> clip{};
    uint32_t texture = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;
};

struct UiTexture {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct UiFrameBuffers {
    std::optional<rendu::Tampon> vertices;
    std::optional<rendu::Tampon> indices;
};

struct UiPainter {
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkSampler nearest_sampler = VK_NULL_HANDLE;  // made on first use
    // Handle h is textures[h - 1]; 0 names no texture. Released slots are reused.
    std::vector<std::optional<UiTexture>> textures;
    std::array<UiFrameBuffers, 2> frames;
};

// The largest number of textures alive at once.
inline constexpr uint32_t kUiTextureLimit = 512;

rendu::Result<UiPainter> create_ui_painter(const rendu::Contexte& ctx, VkFormat target_format);
// A new pipeline for another target format (after a swapchain rebuild); textures stay.
rendu::Result<void> set_ui_target_format(UiPainter& painter, const rendu::Contexte& ctx, VkFormat format);
void destroy_ui_painter(UiPainter& painter, const rendu::Contexte& ctx);

// Uploads width × height premultiplied RGBA pixels (linear filtering, clamped edges, no mipmaps)
// and answers the handle. Sides beyond the device's image limit are refused.
rendu::Result<uint32_t> upload_ui_texture(UiPainter& painter, const rendu::Contexte& ctx, uint32_t width,
                                          uint32_t height, std::span<const uint8_t> rgba);
// Waits for the queue, then frees the texture; unknown handles change nothing.
void release_ui_texture(UiPainter& painter, const rendu::Contexte& ctx, uint32_t handle);

// Records the lists into `target` (width × height) for frame slot `slot`. With `clear` the target
// starts from `clear_rgba` (its earlier contents undefined); otherwise it must already be in
// colour-attachment layout holding the scene, which the interface is drawn over. Ends with the
// target in colour-attachment layout.
rendu::Result<void> record_ui(UiPainter& painter, const rendu::Contexte& ctx, uint32_t slot,
                              VkCommandBuffer cmd, VkImage target, VkImageView target_view, uint32_t width,
                              uint32_t height, const UiDrawList& list, bool clear,
                              std::array<float, 4> clear_rgba = {});

// Points a texture's descriptor set at its image through `sampler`.
void bind_ui_texture_set(const rendu::Contexte& ctx, const UiTexture& texture, VkSampler sampler);

}  // namespace mf::gpu
