#include "gpu/terrain/far_map_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/terrain/geometry.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace mf::gpu {

namespace {

void destroy_image(const rendu::Contexte& ctx, FarMapGpu& far) {
    if (far.sampler) vkDestroySampler(ctx.device, far.sampler, nullptr);
    if (far.image.view) vkDestroyImageView(ctx.device, far.image.view, nullptr);
    if (far.image.image) vkDestroyImage(ctx.device, far.image.image, nullptr);
    if (far.image.memory) rendu::free_device_memory(ctx, far.image.memory);
    far.image = {};
    far.sampler = VK_NULL_HANDLE;
}

constexpr VkPipelineStageFlags2 kReaders =
    VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;

// Writes the whole far layer through one small staging buffer, a run at a time, each run
// submitted and waited for before the buffer is written again: at the farthest views the layer is
// over a hundred megabytes, and a staging copy of it all beside the layer and the image would be a
// third copy. Leaves the image in the transfer layout; nothing may read it meanwhile.
rendu::Result<void> write_far_layer_in_runs(const rendu::Contexte& ctx, VkImage image,
                                            std::span<const uint8_t> bytes, uint32_t edge, uint32_t mips,
                                            uint32_t layers) {
    const std::vector<FarUploadRun> runs = far_upload_runs(edge, mips, layers, kFarUploadRunBytes);
    uint64_t largest = 0;
    for (const FarUploadRun& run : runs)
        largest = std::max(largest, run.end - run.first);
    if (runs.empty() || runs.back().end != bytes.size())
        return rendu::fail("far layer of " + std::to_string(bytes.size()) + " bytes for its image");
    auto staging =
        rendu::create_buffer(ctx, largest, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!staging) return rendu::fail(staging.error());
    const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, mips, 0, layers};
    rendu::Result<void> done;
    for (size_t i = 0; i < runs.size() && done; ++i) {
        const FarUploadRun& run = runs[i];
        done = rendu::write_buffer_bytes(*staging, ctx, bytes.subspan(run.first, run.end - run.first));
        if (!done) break;
        done = rendu::run_one_time_commands(ctx, [&](VkCommandBuffer cmd) {
            if (i == 0)
                image_barrier(cmd, image, all, VK_IMAGE_LAYOUT_UNDEFINED,
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                              VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
            vkCmdCopyBufferToImage(cmd, staging->buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   static_cast<uint32_t>(run.copies.size()), run.copies.data());
        });
    }
    rendu::destroy_buffer(*staging, ctx);
    return done;
}

}  // namespace

std::vector<FarUploadRun> far_upload_runs(uint32_t edge, uint32_t mips, uint32_t layers, uint64_t run_bytes) {
    std::vector<FarUploadRun> runs;
    uint64_t offset = 0;
    for (uint32_t layer = 0; layer < layers; ++layer)
        for (uint32_t m = 0, s = edge; m < mips; ++m, s /= 2) {
            const uint64_t size = uint64_t{s} * s * 8;
            if (runs.empty() ||
                (offset + size - runs.back().first > run_bytes && !runs.back().copies.empty()))
                runs.push_back({offset, offset, {}});
            FarUploadRun& run = runs.back();
            VkBufferImageCopy c{};
            c.bufferOffset = offset - run.first;
            c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, layer, 1};
            c.imageExtent = {s, s, 1};
            run.copies.push_back(c);
            offset += size;
            run.end = offset;
        }
    return runs;
}

float far_map_anisotropy(bool sampler_anisotropy, bool cpu_device) {
    return sampler_anisotropy && !cpu_device ? 8.0f : 1.0f;
}

rendu::Result<FarMapGpu> create_far_map_gpu(const rendu::Contexte& ctx) {
    FarMapGpu far;
    auto image = create_far_map_image(ctx, 1, 1, 2, 0, false);
    if (!image) return rendu::fail(image.error());
    far.image = *image;
    const std::array<uint8_t, 16> zeros{};
    auto staging = staging_buffer_with_bytes(ctx, zeros, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!staging) {
        destroy_image(ctx, far);
        return rendu::fail(staging.error());
    }
    auto ran = rendu::run_one_time_commands(
        ctx, [&](VkCommandBuffer cmd) { upload_texture_mips(ctx, cmd, staging->buffer, far.image, 1, 2); });
    rendu::destroy_buffer(*staging, ctx);
    if (!ran) {
        destroy_image(ctx, far);
        return rendu::fail(ran.error());
    }
    // Mip LOD 0 to 16, like the baked images' sampler would allow.
    auto sampler =
        make_array_sampler(ctx, VK_SAMPLER_ADDRESS_MODE_REPEAT, 17,
                           far_map_anisotropy(ctx.optional_features.sampler_anisotropy, ctx.logiciel));
    if (!sampler) {
        destroy_image(ctx, far);
        return rendu::fail(sampler.error());
    }
    far.sampler = *sampler;
    return far;
}

rendu::Result<void> take_far_bake(FarMapGpu& far, const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                  const world::FarBake& bake, std::vector<rendu::Tampon>& release) {
    if (bake.grid == 0 || bake.level_count == 0 || (!bake.far_layer && !bake.uploads)) return {};
    const auto edge = static_cast<uint32_t>(bake.grid);
    const auto layers = static_cast<uint32_t>(2 * bake.level_count);
    const auto mips = static_cast<uint32_t>(world::mip_chain(bake.grid).size());
    bool fresh = false;
    if (!far.image.image || far.grid != bake.grid || far.levels != bake.level_count) {
        // Rare (the view distance changed): the frames in flight may still read the old image.
        vkDeviceWaitIdle(ctx.device);
        destroy_image(ctx, far);
        auto image = create_far_map_image(ctx, edge, mips, layers, 0, false);
        if (!image) return rendu::fail(image.error());
        far.image = *image;
        auto sampler = make_array_sampler(ctx, VK_SAMPLER_ADDRESS_MODE_REPEAT, mips, 1.0f);
        if (!sampler) return rendu::fail(sampler.error());
        far.sampler = *sampler;
        far.grid = bake.grid;
        far.levels = bake.level_count;
        ++far.generation;
        fresh = true;
    }
    far.centre_x = bake.centre_x;
    far.centre_z = bake.centre_z;
    far.height_offset = bake.height_offset;
    far.height_scale = bake.height_scale;
    ++far.bakes_taken;
    far.crowns = bake.trees_painted;
    far.canopy_trees = bake.forest_trees;
    far.sampled = bake.cells_sampled;
    far.bake_ms = bake.build_ms;
    far.mesh_ms = bake.horizon_ms;

    const bool everything = fresh || !bake.uploads;
    const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, mips, 0, layers};
    // A bake that hands over only its changed tiles follows one of its own shape, taken in before.
    if (everything && !bake.far_layer)
        return rendu::fail("far map bake of changed tiles only for a fresh image");
    if (everything) {
        // The whole image is rewritten: earlier frames' reads must end first (a fresh image has
        // none).
        if (!fresh) vkDeviceWaitIdle(ctx.device);
        if (auto written = write_far_layer_in_runs(ctx, far.image.image, *bake.far_layer, edge, mips, layers);
            !written)
            return written;
        far.bytes_uploaded += bake.far_layer->size();
    } else {
        if (bake.uploads->regions.empty()) return {};
        auto staging = staging_buffer_with_bytes(ctx, bake.uploads->bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        if (!staging) return rendu::fail(staging.error());
        release.push_back(*staging);
        image_barrier(cmd, far.image.image, all, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kReaders, 0, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT);
        std::vector<VkBufferImageCopy> regions;
        for (const world::FarUploadRegion& r : bake.uploads->regions) {
            VkBufferImageCopy c{};
            c.bufferOffset = r.offset;
            c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, r.mip, r.layer, 1};
            c.imageOffset = {static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), 0};
            c.imageExtent = {r.width, r.height, 1};
            regions.push_back(c);
        }
        vkCmdCopyBufferToImage(cmd, staging->buffer, far.image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               static_cast<uint32_t>(regions.size()), regions.data());
        far.bytes_uploaded += bake.uploads->bytes.size();
    }
    image_barrier(cmd, far.image.image, all, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                  VK_ACCESS_2_TRANSFER_WRITE_BIT, kReaders, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
    return {};
}

void bind_far_map(FarMapGpu& far, const rendu::Contexte& ctx, uint32_t slot, VkDescriptorSet set) {
    if (!far.image.view || slot >= far.bound.size() || far.bound[slot] == far.generation) return;
    const VkDescriptorImageInfo info{far.sampler, far.image.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = far_map_binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &info;
    vkUpdateDescriptorSets(ctx.device, 1, &write, 0, nullptr);
    far.bound[slot] = far.generation;
}

std::array<float, 8> far_map_uniforms(const FarMapGpu& far, float near_distance) {
    if (!far.image.view || far.grid == 0) return {};
    return {near_distance,
            0.0f,
            1.0f / static_cast<float>(far.grid),
            static_cast<float>(far.levels),
            255.0f * far.height_scale,
            far.height_offset,
            static_cast<float>(far.centre_x),
            static_cast<float>(far.centre_z)};
}

diag::FarMapStats far_map_stats(const FarMapGpu& far, uint64_t horizon_cards, uint64_t horizon_vertices) {
    diag::FarMapStats s;
    s.levels = far.levels;
    s.gpu_bytes = far.image.memory_size;
    s.crowns = far.crowns;
    s.canopy_trees = far.canopy_trees;
    s.cards = horizon_cards;
    s.bake_ms = far.bake_ms;
    s.mesh_ms = far.mesh_ms;
    s.uploads = static_cast<uint32_t>(far.bakes_taken);
    s.sampled = far.sampled;
    s.upload_bytes = far.bytes_uploaded;
    s.vertices = horizon_vertices;
    return s;
}

void destroy_far_map_gpu(const rendu::Contexte& ctx, FarMapGpu& far) {
    destroy_image(ctx, far);
    far = {};
}

}  // namespace mf::gpu
