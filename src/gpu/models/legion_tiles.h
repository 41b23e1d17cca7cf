#pragma once
// The creature tile image: 96 layers of 512 × 512 RGBA (sRGB, ten mips) that the model shaders
// sample at binding 15, one layer per tile slot of the creature tile streaming, filled with at
// most four decoded tiles per frame.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "models/creatures/legion_tiles.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

inline constexpr uint32_t kLegionTileLayers = 96;
inline constexpr uint32_t kLegionTileMips = 10;
inline constexpr uint32_t kLegionTilesPerFrame = 4;

struct LegionTileImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    uint32_t mip_count = kLegionTileMips;
    // How many of each tile's top levels are left out of the image (its level 0 is the tile's
    // level `dropped_levels`).
    uint32_t dropped_levels = 0;
    std::array<bool, 2> bound{};  // per frame slot: written into that slot's descriptor set
};

// Where the ready tiles come from and where uploads are reported: the streaming state by default.
struct LegionTileSource {
    std::function<std::vector<models::ReadyTile>(size_t max)> take = models::take_ready_legion_tiles;
    std::function<void(uint32_t slot, uint32_t tile)> commit = models::commit_legion_tile;
};

// Every layer and level cleared to (0.4, 0.4, 0.4, 1), in shader-read-only layout. `readable` adds
// transfer-source use so that a test can copy layers back. With `dropped_levels` n the image holds
// each tile from its level n down (edge 512 >> n), the uploads skipping the levels above. Without
// `cleared` the layers are only made shader-readable, their contents left as the memory holds them.
rendu::Result<LegionTileImage> create_legion_tile_image(const rendu::Contexte& contexte,
                                                        bool readable = false, uint32_t dropped_levels = 0,
                                                        bool cleared = true);
// Levels a device leaves out: a CPU device keeps the tiles at half size, since the full image
// costs 134 MB of host memory (it is cleared whole) and a creature never covers 512 pixels there.
uint32_t legion_dropped_levels(bool software);
// Whether a device clears the whole image at its creation. A CPU device's image memory is the
// process's own, and the clear makes all of it resident (32 MiB at half size) while a layer is
// sampled only once its slot's tile is uploaded, which writes every level the image keeps: its
// layers are left uncleared and become resident slot by slot, as tiles arrive.
bool legion_cleared_whole(bool software);
// Writes the image into binding 15 of each set (frame slots in order) and marks them bound.
void bind_legion_tiles(LegionTileImage& tiles, const rendu::Contexte& contexte,
                       std::span<const VkDescriptorSet> sets);
// Records this frame's tile uploads (at most four) into `cmd`, commits them, and puts the staging
// buffer on `release`.
rendu::Result<void> upload_legion_tiles(LegionTileImage& tiles, const rendu::Contexte& contexte,
                                        VkCommandBuffer cmd, uint32_t frame_slot, VkDescriptorSet set,
                                        std::vector<rendu::Tampon>& release,
                                        const LegionTileSource& source = {});
void destroy_legion_tile_image(LegionTileImage& tiles, const rendu::Contexte& contexte);

}  // namespace mf::gpu
