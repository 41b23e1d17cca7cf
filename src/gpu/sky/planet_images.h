#pragma once
// A baked body picture on the device, for the shaders that draw globes in the sky: the home
// world's map (binding 14) or a body's relief map (binding 17). A 1 × 1 placeholder until a bake
// arrives, then the bake's full mip chain. Each frame slot's descriptor follows the current
// image, and a replaced image is released once neither slot's descriptor set can still be read
// by a frame in flight.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/frame/texture.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"

namespace rendu {
struct Contexte;
}
namespace mf::world {
struct PlanetBake;
struct BodyRelief;
}  // namespace mf::world

namespace mf::gpu {

// A bake's mip chain (every level one after another, from size × size down to 1 × 1), kept alive
// by its owner while it waits to be uploaded.
struct MipChainBake {
    std::shared_ptr<const void> owner;
    const std::vector<uint8_t>* mips = nullptr;
    uint64_t size = 0;
};

struct PlanetImages {
    FarMapImage image;
    uint32_t mip_count = 1;
    // Bumped whenever the image is replaced (the placeholder is 0).
    uint64_t generation = 0;
    VkSampler sampler = VK_NULL_HANDLE;
    uint32_t binding = 0;
    // Per frame slot: the generation last written into its descriptor set (all ones: none yet).
    std::array<uint64_t, 2> bound{~uint64_t{0}, ~uint64_t{0}};
    MipChainBake pending;
    // The last bake offered, so that the same finished bake is taken only once.
    std::shared_ptr<const void> offered;
    uint64_t bakes_taken = 0;
    struct Retired {
        FarMapImage image;
        std::array<bool, 2> in_use{true, true};  // per frame slot
    };
    std::vector<Retired> retired;
};

// The placeholder (one RGBA8 texel of zeros, its upload waited for) and the repeating, mipmapped
// sampler. Fails with the device's error.
rendu::Result<PlanetImages> create_planet_images(const rendu::Contexte& ctx, uint32_t binding);
// Hands over a finished bake (null while it is still baking); a bake already offered is ignored.
void offer_planet_bake(PlanetImages& images, std::shared_ptr<const world::PlanetBake> bake);
void offer_body_relief(PlanetImages& images, std::shared_ptr<const world::BodyRelief> relief);
// Once per frame while recording slot `frame_slot` (0 or 1): takes a pending bake into a new image
// (copies recorded into `cmd`, the staging buffer onto `release`), writes the current image into
// the slot's set when the slot holds an older one, and releases retired images no slot reads.
rendu::Result<void> upload_planet_textures(PlanetImages& images, const rendu::Contexte& ctx,
                                           VkCommandBuffer cmd, uint32_t frame_slot, VkDescriptorSet set,
                                           std::vector<rendu::Tampon>& release);
void destroy_planet_images(const rendu::Contexte& ctx, PlanetImages& images);

}  // namespace mf::gpu
