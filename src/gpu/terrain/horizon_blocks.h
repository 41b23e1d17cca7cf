#pragma once
// The horizon mesh cut into square blocks of the ground, so that a frame draws only the blocks its
// view can show: the mesh reaches all round the eye out to the far distance, and most of it lies
// behind the camera, beside the view or under the near chunks, whose fragments it gives way to.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "gpu/terrain/far_tiles.h"
#include "gpu/terrain/geometry.h"

namespace mf::world {
struct HorizonMesh;
}

namespace mf::gpu {

// One block: its triangles lie together in the reordered index list (first index and count), its
// box holds them as the vertex stage places them (a card turned to any eye).
struct HorizonBlock {
    Box3 box = empty_box();
    uint32_t first = 0;
    uint32_t count = 0;
    // The block holds tree cards, whose fragments are cut by their picture.
    bool cards = false;
};

// A ring quad's block is 16 × 16 of its quads; tree cards go by 512-block squares of their ground.
inline constexpr int32_t horizon_block_quads = 16;
inline constexpr float horizon_card_block = 512.0f;

// The mesh's indices in block order: the ring triangles of each grid step in the order the steps
// first come, block rows along z and blocks along x, then the cards' blocks; within a block the
// triangles keep the mesh's order. `blocks` gets the blocks in that order.
std::vector<uint32_t> horizon_block_order(const world::HorizonMesh& mesh, std::vector<HorizonBlock>& blocks);

// The index runs (first, count) of the blocks a view can show, in block order, neighbouring blocks
// merged: each block's box, lowered by the curvature, meets the frustum, and not every point of it
// lies under the near chunks' cover (where the horizon's fragments give way). With `open` the
// ring blocks wholly beyond the cover go there instead, in the same order: none of their
// fragments is cut away.
std::vector<std::pair<uint32_t, uint32_t>> horizon_block_runs(
    const std::vector<HorizonBlock>& blocks, const std::array<float, 3>& eye, const FarBlockView& view,
    std::vector<std::pair<uint32_t, uint32_t>>* open = nullptr);

// Records the runs of the horizon mesh's buffer (vertices and indices as `range` places them) with
// the horizon pipeline bound; answers the triangles drawn.
uint64_t draw_horizon_runs(VkCommandBuffer cmd, VkBuffer buffer, const DrawRange& range,
                           std::span<const std::pair<uint32_t, uint32_t>> runs,
                           PFN_vkCmdDrawMultiIndexedEXT multi);

}  // namespace mf::gpu
