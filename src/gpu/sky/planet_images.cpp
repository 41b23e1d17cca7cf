#include "gpu/sky/planet_images.h"

#include <algorithm>
#include <cstring>

#include "base/panic.h"
#include "gpu/terrain/geometry.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/far/far_map.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/body_relief.h"

namespace mf::gpu {

namespace {

void release_planet_image(const rendu::Contexte& ctx, FarMapImage& image) {
    if (image.view) vkDestroyImageView(ctx.device, image.view, nullptr);
    if (image.image) vkDestroyImage(ctx.device, image.image, nullptr);
    if (image.memory) rendu::free_device_memory(ctx, image.memory);
    image = {};
}

void write_planet_descriptor(const PlanetImages& images, const rendu::Contexte& ctx, VkDescriptorSet set) {
    const VkDescriptorImageInfo info{images.sampler, images.image.view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = images.binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &info;
    vkUpdateDescriptorSets(ctx.device, 1, &write, 0, nullptr);
}

}  // namespace

rendu::Result<PlanetImages> create_planet_images(const rendu::Contexte& ctx, uint32_t binding) {
    PlanetImages out;
    out.binding = binding;
    auto image = create_far_map_image(ctx, 1, 1, 1, 0, true);
    if (!image) return rendu::fail(image.error());
    out.image = *image;
    const std::array<uint8_t, 4> zeros{};
    auto staging = staging_buffer_with_bytes(ctx, zeros, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!staging) {
        release_planet_image(ctx, out.image);
        return rendu::fail(staging.error());
    }
    auto ran = rendu::run_one_time_commands(
        ctx, [&](VkCommandBuffer cmd) { upload_texture_mips(ctx, cmd, staging->buffer, out.image, 1, 1); });
    rendu::destroy_buffer(*staging, ctx);
    if (!ran) {
        release_planet_image(ctx, out.image);
        return rendu::fail(ran.error());
    }
    // Mip levels 0 to 16, so that every bake's chain is reachable.
    auto sampler = make_array_sampler(ctx, VK_SAMPLER_ADDRESS_MODE_REPEAT, 17, 1.0f);
    if (!sampler) {
        release_planet_image(ctx, out.image);
        return rendu::fail(sampler.error());
    }
    out.sampler = *sampler;
    return out;
}

namespace {
void offer_mips(PlanetImages& images, std::shared_ptr<const void> owner, const std::vector<uint8_t>& mips,
                uint64_t size) {
    if (!owner || owner == images.offered) return;
    images.offered = owner;
    images.pending = {std::move(owner), &mips, size};
}
}  // namespace

void offer_planet_bake(PlanetImages& images, std::shared_ptr<const world::PlanetBake> bake) {
    if (bake) offer_mips(images, bake, bake->mips, bake->size);
}

void offer_body_relief(PlanetImages& images, std::shared_ptr<const world::BodyRelief> relief) {
    if (relief) offer_mips(images, relief, relief->mips, relief->size);
}

rendu::Result<void> upload_planet_textures(PlanetImages& images, const rendu::Contexte& ctx,
                                           VkCommandBuffer cmd, uint32_t frame_slot, VkDescriptorSet set,
                                           std::vector<rendu::Tampon>& release) {
    if (frame_slot >= images.bound.size()) panic("planet images: frame slot out of range");
    const MipChainBake bake = std::move(images.pending);
    images.pending = {};
    // The largest side a device image may have here.
    constexpr uint64_t largest = 16384;
    const auto size = static_cast<uint32_t>(std::min(bake.size, largest));
    uint64_t chain_bytes = 0;
    if (bake.owner && bake.size <= largest)
        for (const uint64_t edge : world::mip_chain(size))
            chain_bytes += edge * edge * 4;
    // A bake whose levels do not add up to its size is left out rather than read past its end.
    if (bake.owner && size > 0 && bake.mips->size() == chain_bytes) {
        ++images.bakes_taken;
        const auto mips = static_cast<uint32_t>(world::mip_chain(size).size());
        auto image = create_far_map_image(ctx, size, mips, 1, 0, true);
        if (!image) return rendu::fail(image.error());
        auto staging = staging_buffer_with_bytes(ctx, *bake.mips, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        if (!staging) {
            release_planet_image(ctx, *image);
            return rendu::fail(staging.error());
        }
        release.push_back(*staging);
        upload_texture_mips(ctx, cmd, staging->buffer, *image, size, 1);
        images.retired.push_back({images.image, {true, true}});
        images.image = *image;
        images.mip_count = mips;
        ++images.generation;
    }
    if (images.bound[frame_slot] != images.generation) {
        write_planet_descriptor(images, ctx, set);
        images.bound[frame_slot] = images.generation;
    }
    // This slot's last frame has finished and its set now names the current image.
    for (PlanetImages::Retired& r : images.retired)
        r.in_use[frame_slot] = false;
    std::erase_if(images.retired, [&](PlanetImages::Retired& r) {
        if (r.in_use[0] || r.in_use[1]) return false;
        release_planet_image(ctx, r.image);
        return true;
    });
    return {};
}

void destroy_planet_images(const rendu::Contexte& ctx, PlanetImages& images) {
    for (PlanetImages::Retired& r : images.retired)
        release_planet_image(ctx, r.image);
    release_planet_image(ctx, images.image);
    if (images.sampler) vkDestroySampler(ctx.device, images.sampler, nullptr);
    images = {};
}

}  // namespace mf::gpu
