#include "gpu/models/legion_tiles.h"

#include <string>

#include "base/panic.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/texture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace mf::gpu {

namespace {

constexpr VkFormat kTileFormat = VK_FORMAT_R8G8B8A8_SRGB;
constexpr uint32_t kTileEdge = 512;
constexpr VkPipelineStageFlags2 kShaderStages =
    VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;

void write_binding(const LegionTileImage& tiles, const rendu::Contexte& contexte, VkDescriptorSet set) {
    const VkDescriptorImageInfo info{tiles.sampler, tiles.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = legion_color_binding;
    write.dstArrayElement = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &info;
    vkUpdateDescriptorSets(contexte.device, 1, &write, 0, nullptr);
}

VkImageSubresourceRange layer_range(const LegionTileImage& tiles, uint32_t layer) {
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, tiles.mip_count, layer, 1};
}

}  // namespace

uint32_t legion_dropped_levels(bool software) {
    return software ? 1 : 0;
}

bool legion_cleared_whole(bool software) {
    return !software;
}

rendu::Result<LegionTileImage> create_legion_tile_image(const rendu::Contexte& contexte, bool readable,
                                                        uint32_t dropped_levels, bool cleared) {
    if (dropped_levels >= kLegionTileMips) panic("every level of the creature tiles dropped");
    LegionTileImage t;
    t.dropped_levels = dropped_levels;
    t.mip_count = kLegionTileMips - dropped_levels;
    auto fail = [&](rendu::Error e) {
        destroy_legion_tile_image(t, contexte);
        return rendu::fail(std::move(e));
    };
    auto made = make_array_image(
        contexte, kTileEdge >> dropped_levels, t.mip_count, kLegionTileLayers, kTileFormat,
        "Morrowfen legion tiles",
        readable ? VkImageUsageFlags{VK_IMAGE_USAGE_TRANSFER_SRC_BIT} : VkImageUsageFlags{0});
    if (!made) return fail(made.error());
    t.image = made->image;
    t.view = made->view;
    t.memory = made->memory;

    const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, t.mip_count, 0, kLegionTileLayers};
    auto readied = rendu::run_one_time_commands(contexte, [&](VkCommandBuffer cmd) {
        if (!cleared) {
            image_barrier(cmd, t.image, all, VK_IMAGE_LAYOUT_UNDEFINED,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                          kShaderStages, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
            return;
        }
        image_barrier(cmd, t.image, all, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT);
        const VkClearColorValue grey{{0.4f, 0.4f, 0.4f, 1.0f}};
        vkCmdClearColorImage(cmd, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &grey, 1, &all);
        image_barrier(cmd, t.image, all, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT, kShaderStages, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
    });
    if (!readied) return fail(readied.error());

    auto sampler = make_array_sampler(contexte, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, t.mip_count, 1.0f);
    if (!sampler) return fail(sampler.error());
    t.sampler = *sampler;
    return t;
}

void bind_legion_tiles(LegionTileImage& tiles, const rendu::Contexte& contexte,
                       std::span<const VkDescriptorSet> sets) {
    for (size_t i = 0; i < sets.size() && i < tiles.bound.size(); ++i) {
        write_binding(tiles, contexte, sets[i]);
        tiles.bound[i] = true;
    }
}

rendu::Result<void> upload_legion_tiles(LegionTileImage& tiles, const rendu::Contexte& contexte,
                                        VkCommandBuffer cmd, uint32_t frame_slot, VkDescriptorSet set,
                                        std::vector<rendu::Tampon>& release, const LegionTileSource& source) {
    if (frame_slot > 1) panic("frame slot " + std::to_string(frame_slot) + " for the creature tiles");
    if (!tiles.bound[frame_slot]) {
        write_binding(tiles, contexte, set);
        tiles.bound[frame_slot] = true;
    }
    std::vector<models::ReadyTile> ready = source.take(kLegionTilesPerFrame);
    if (ready.empty()) return {};

    for (const auto& r : ready) {
        if (r.chain.size() != models::legion_tile_chain_bytes || r.slot >= kLegionTileLayers)
            panic("a creature tile of " + std::to_string(r.chain.size()) + " bytes for slot " +
                  std::to_string(r.slot));
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(ready.size() * models::legion_tile_chain_bytes);
    for (const auto& r : ready)
        bytes.insert(bytes.end(), r.chain.begin(), r.chain.end());
    auto staging =
        rendu::create_buffer(contexte, bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!staging) return rendu::fail(staging.error());
    if (auto written = rendu::write_buffer_bytes(*staging, contexte, bytes); !written) {
        rendu::destroy_buffer(*staging, contexte);
        return rendu::fail(written.error());
    }

    std::vector<VkBufferImageCopy> regions;
    uint64_t offset = 0;
    for (const auto& r : ready) {
        uint32_t edge = kTileEdge;
        for (uint32_t k = 0; k < kLegionTileMips; ++k) {
            if (k >= tiles.dropped_levels) {
                VkBufferImageCopy c{};
                c.bufferOffset = offset;
                c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, k - tiles.dropped_levels, r.slot, 1};
                c.imageExtent = {edge, edge, 1};
                regions.push_back(c);
            }
            offset += uint64_t(edge) * edge * 4;
            edge = std::max(edge / 2, 1u);
        }
    }
    for (const auto& r : ready)
        image_barrier(cmd, tiles.image, layer_range(tiles, r.slot), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kShaderStages,
                      VK_ACCESS_2_SHADER_SAMPLED_READ_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT);
    vkCmdCopyBufferToImage(cmd, staging->buffer, tiles.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           uint32_t(regions.size()), regions.data());
    for (const auto& r : ready) {
        image_barrier(cmd, tiles.image, layer_range(tiles, r.slot), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT, kShaderStages, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        source.commit(r.slot, r.tile);
    }
    release.push_back(*staging);
    return {};
}

void destroy_legion_tile_image(LegionTileImage& tiles, const rendu::Contexte& contexte) {
    if (tiles.sampler) vkDestroySampler(contexte.device, tiles.sampler, nullptr);
    if (tiles.view) vkDestroyImageView(contexte.device, tiles.view, nullptr);
    if (tiles.image) vkDestroyImage(contexte.device, tiles.image, nullptr);
    rendu::free_device_memory(contexte, tiles.memory);
    tiles = LegionTileImage{};
}

}  // namespace mf::gpu
