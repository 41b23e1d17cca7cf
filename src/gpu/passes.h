#pragma once
// The passes of one frame: the two sun shadow maps, the scene pass into the HDR targets, the depth
// copy and exposure, and the display pass with water and front glass into the target image.
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "gpu/renderer.h"

namespace mf::gpu {

// One chunk of the distance-sorted visible list.
struct VisibleChunk {
    float distance2 = 0.0f;
    const ChunkGpu* chunk = nullptr;
};

// Six planes (a, b, c, d) of a clip matrix, inside where a·x + b·y + c·z + d ≥ 0.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustum_planes(const glm::mat4& m);
bool box_in_frustum(const Frustum& f, const Box3& box);

// Everything the passes of one frame share.
struct PassFrame {
    Renderer& renderer;
    FrameResources& slot;
    uint32_t slot_index = 0;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    glm::vec3 camera{0.0f};
    float k = 0.0f;  // curvature coefficient of the culling
    bool in_space = false;
    bool software = false;  // CPU device: shorter plant distance
    std::span<const VisibleChunk> visible;
    RenderStats& stats;
};

// Pipeline binds of the current frame; the frame recording resets it.
std::atomic<uint64_t>& pipeline_bind_counter();

// Writes timestamp k of the slot at the end of a stretch (k = 0 at the top of the pipe).
void write_timestamp(const PassFrame& f, uint32_t k);

// One synchronization2 image barrier over `range`.
void image_barrier(VkCommandBuffer cmd, VkImage image, const VkImageSubresourceRange& range, VkImageLayout from,
                   VkImageLayout to, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                   VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);
// The same over mip 0, layer 0.
void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                   VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);
void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);

// Shadow maps: each only when its matrix was rebuilt; timestamps 2 and 3 are written either way.
void record_shadow_passes(PassFrame& f, bool far_rebuilt, bool near_rebuilt, const glm::vec3& light);
// Terrain, horizon, models, plants, grass, sky, glass into the scene targets (timestamps 4–10).
void record_scene_pass(PassFrame& f);
// Depth copy, scene colour to sampling, exposure dispatch (timestamp 11).
void record_depth_copy_and_exposure(PassFrame& f);
// Display conversion, water, front glass into the target image (timestamps 12–14).
void record_display_pass(PassFrame& f, VkImage target, VkImageView target_view);

}  // namespace mf::gpu
