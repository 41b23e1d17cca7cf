#pragma once
// The far map's level images on the device: one 16-bit RGBA array of 2·levels layers (colour,
// relief per level) with full mip chains, rebuilt when the grid or level count changes and
// otherwise updated from each bake's upload list inside the frame's command buffer.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "diag/stats_records.h"
#include "gpu/frame/texture.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"
#include "world/far/far_map.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

struct FarMapGpu {
    FarMapImage image;
    VkSampler sampler = VK_NULL_HANDLE;
    uint64_t grid = 0;
    uint64_t levels = 0;
    int32_t centre_x = 0;
    int32_t centre_z = 0;
    float height_offset = 0.0f;
    float height_scale = 0.0f;
    // Bumped whenever the image is replaced (the placeholder is 0); each frame slot rebinds when
    // it holds another one (all ones: none yet).
    uint64_t generation = 0;
    std::array<uint64_t, 2> bound{~uint64_t{0}, ~uint64_t{0}};
    uint64_t bakes_taken = 0;
    uint64_t bytes_uploaded = 0;
    // The figures of the last bake taken in: trees painted, forest trees, cells sampled and the
    // far map's and horizon mesh's build times.
    uint64_t crowns = 0;
    float canopy_trees = 0.0f;
    uint64_t sampled = 0;
    double bake_ms = 0.0;
    double mesh_ms = 0.0;
};

// The frame statistics' far-map record: the image's levels and device bytes, the uploads so far,
// the last bake's figures and the drawn horizon mesh's cards and vertices.
diag::FarMapStats far_map_stats(const FarMapGpu& far, uint64_t horizon_cards, uint64_t horizon_vertices);

// The far-map sampler's anisotropy: 8 on a GPU that offers it, else 1 (anisotropy off).
float far_map_anisotropy(bool sampler_anisotropy, bool cpu_device);

// The far map before the first bake: a 1 × 1 two-layer image of zeros (generation 0) with the
// far-map sampler, bound to no frame slot yet. Waits for its one upload.
rendu::Result<FarMapGpu> create_far_map_gpu(const rendu::Contexte& ctx);

// The most staging memory a whole far-map upload takes at once (one level if that is larger).
inline constexpr uint64_t kFarUploadRunBytes = uint64_t{8} << 20;

// One run of a whole far-map upload: bytes [first, end) of the far layer (every layer's mip
// chain in order, 8 bytes a texel) and their copies, buffer offsets counted from `first`.
struct FarUploadRun {
    uint64_t first = 0;
    uint64_t end = 0;
    std::vector<VkBufferImageCopy> copies;
};
// The runs of whole levels, in order, each of at most `run_bytes` unless one level alone is larger.
std::vector<FarUploadRun> far_upload_runs(uint32_t edge, uint32_t mips, uint32_t layers, uint64_t run_bytes);

// Takes in a finished bake: recreates the image when its shape changed (waiting for the device),
// then copies everything (a fresh image, or a bake without changed regions) or records the copy
// of the bake's changed regions; a fresh image needs the bake's whole images. A full copy waits
// for the device and goes up at once in runs of at most kFarUploadRunBytes; the changed regions'
// staging buffer joins `release`.
rendu::Result<void> take_far_bake(FarMapGpu& far, const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                  const world::FarBake& bake, std::vector<rendu::Tampon>& release);

// Points binding 13 of the slot's set at the far map image once per image.
void bind_far_map(FarMapGpu& far, const rendu::Contexte& ctx, uint32_t slot, VkDescriptorSet set);

// The frame uniforms the horizon and far geometry read: far_map = (near distance, 0 (the renderer
// puts the near chunks' cover there), 1 / grid, levels), far_height = (255 · height scale, height offset,
// centre x, centre z); zero without a bake. The near distance is where loaded chunks end (the horizon gives
// way inside it).
std::array<float, 8> far_map_uniforms(const FarMapGpu& far, float near_distance);

void destroy_far_map_gpu(const rendu::Contexte& ctx, FarMapGpu& far);

}  // namespace mf::gpu
