#include <gtest/gtest.h>

#include "../rendu/lavapipe.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/models/legion_tiles.h"
#include "helpers.h"
#include "rendu/ressources.h"

namespace mf::gpu {
namespace {

class LegionTileImageTest : public rendu_test::LavapipeTest {
protected:
    // One descriptor set with the tile binding only.
    void SetUp() override {
        LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        VkDescriptorSetLayoutBinding b{legion_color_binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                       VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
        VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        li.bindingCount = 1;
        li.pBindings = &b;
        ASSERT_EQ(vkCreateDescriptorSetLayout(ctx().device, &li, nullptr, &layout_), VK_SUCCESS);
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2};
        VkDescriptorPoolCreateInfo pi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        pi.maxSets = 2;
        pi.poolSizeCount = 1;
        pi.pPoolSizes = &size;
        ASSERT_EQ(vkCreateDescriptorPool(ctx().device, &pi, nullptr, &pool_), VK_SUCCESS);
        const VkDescriptorSetLayout layouts[2] = {layout_, layout_};
        VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        ai.descriptorPool = pool_;
        ai.descriptorSetCount = 2;
        ai.pSetLayouts = layouts;
        ASSERT_EQ(vkAllocateDescriptorSets(ctx().device, &ai, sets_.data()), VK_SUCCESS);
    }
    void TearDown() override {
        if (ctx_) {
            vkDeviceWaitIdle(ctx().device);
            for (auto& b : release_)
                rendu::destroy_buffer(b, ctx());
            destroy_legion_tile_image(tiles_, ctx());
            if (pool_) vkDestroyDescriptorPool(ctx().device, pool_, nullptr);
            if (layout_) vkDestroyDescriptorSetLayout(ctx().device, layout_, nullptr);
        }
        LavapipeTest::TearDown();
    }

    // A tile whose every level is one flat value: `base` at its level 0, one more a level down.
    static models::ReadyTile banded_tile(uint32_t slot, uint32_t code, uint32_t base) {
        models::ReadyTile t{std::vector<uint8_t>(models::legion_tile_chain_bytes), slot, code};
        size_t offset = 0;
        for (uint32_t k = 0, e = 512; k < 10; ++k, e /= 2) {
            std::fill_n(t.chain.begin() + long(offset), size_t(e) * e * 4, uint8_t(base + k));
            offset += size_t(e) * e * 4;
        }
        return t;
    }

    // Uploads `ready` into the image in one command buffer.
    rendu::Result<void> upload(std::vector<models::ReadyTile> ready) {
        LegionTileSource source;
        source.take = [&](size_t) { return std::move(ready); };
        source.commit = [](uint32_t, uint32_t) {};
        rendu::Result<void> result;
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            result = upload_legion_tiles(tiles_, ctx(), cmd, 0, sets_[0], release_, source);
        });
        if (!ran) return rendu::fail(ran.error());
        return result;
    }

    // The first pixel of level `level` of layer `layer`.
    std::array<uint8_t, 4> pixel(uint32_t layer, uint32_t level) {
        auto buffer =
            rendu::create_buffer(ctx(), 256, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_TRUE(buffer);
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, level, 1, layer, 1};
        auto done = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            image_barrier(cmd, tiles_.image, range, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                          VK_ACCESS_2_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                          VK_ACCESS_2_TRANSFER_READ_BIT);
            VkBufferImageCopy c{};
            c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
            c.imageExtent = {1, 1, 1};
            vkCmdCopyImageToBuffer(cmd, tiles_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                                   &c);
            image_barrier(cmd, tiles_.image, range, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, 0,
                          VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        });
        EXPECT_TRUE(done);
        auto bytes = rendu::read_buffer_bytes(*buffer, ctx(), 4);
        rendu::destroy_buffer(*buffer, ctx());
        return {(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
    }

    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, 2> sets_{};
    LegionTileImage tiles_;
    std::vector<rendu::Tampon> release_;
};

TEST_F(LegionTileImageTest, StartsGreyAndUploadsFourTilesAFrame) {
    auto made = create_legion_tile_image(ctx(), true);
    ASSERT_TRUE(made) << made.error().chain();
    tiles_ = *made;
    EXPECT_EQ(tiles_.mip_count, 10u);
    bind_legion_tiles(tiles_, ctx(), std::span(sets_.data(), 1));
    EXPECT_TRUE(tiles_.bound[0]);
    EXPECT_FALSE(tiles_.bound[1]);
    // Grey 0.4 stored sRGB-encoded, alpha 1.
    EXPECT_EQ(pixel(95, 9), (std::array<uint8_t, 4>{170, 170, 170, 255}));

    // Six tiles ready: slot s holds a chain whose level k is filled with 10·s + k.
    std::deque<models::ReadyTile> ready;
    for (uint32_t s : {3u, 0u, 7u, 95u, 12u, 40u}) {
        models::ReadyTile t{std::vector<uint8_t>(models::legion_tile_chain_bytes), s, 1000 + s};
        size_t offset = 0;
        for (uint32_t k = 0, e = 512; k < 10; ++k, e /= 2) {
            std::fill_n(t.chain.begin() + long(offset), size_t(e) * e * 4, uint8_t(s * 2 + k));
            offset += size_t(e) * e * 4;
        }
        ready.push_back(std::move(t));
    }
    std::vector<std::pair<uint32_t, uint32_t>> commits;
    LegionTileSource source;
    source.take = [&](size_t max) {
        std::vector<models::ReadyTile> out;
        while (out.size() < max && !ready.empty()) {
            out.push_back(std::move(ready.front()));
            ready.pop_front();
        }
        return out;
    };
    source.commit = [&](uint32_t slot, uint32_t tile) { commits.emplace_back(slot, tile); };
    auto frame = [&](uint32_t slot) {
        rendu::Result<void> result;
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            result = upload_legion_tiles(tiles_, ctx(), cmd, slot, sets_[slot], release_, source);
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(result) << result.error().chain();
    };
    frame(1);  // slot 1's set gets its binding on first use
    EXPECT_TRUE(tiles_.bound[1]);
    ASSERT_EQ(commits.size(), 4u);
    EXPECT_EQ(commits[0], (std::pair<uint32_t, uint32_t>{3, 1003}));
    EXPECT_EQ(commits[3], (std::pair<uint32_t, uint32_t>{95, 1095}));
    EXPECT_EQ(release_.size(), 1u);
    EXPECT_EQ(release_[0].size >= 4 * models::legion_tile_chain_bytes, true);
    frame(0);
    EXPECT_EQ(commits.size(), 6u);
    frame(0);  // nothing ready: nothing recorded, no staging buffer
    EXPECT_EQ(commits.size(), 6u);
    EXPECT_EQ(release_.size(), 2u);

    EXPECT_EQ(pixel(3, 0)[0], 6);
    EXPECT_EQ(pixel(95, 0)[1], 190);
    EXPECT_EQ(pixel(95, 9)[2], 199);
    EXPECT_EQ(pixel(40, 4)[3], 84);
    EXPECT_EQ(pixel(1, 0), (std::array<uint8_t, 4>{170, 170, 170, 255}));  // untouched layers stay grey

    EXPECT_NE(models::test::panic_message([&] {
                  (void)upload_legion_tiles(tiles_, ctx(), VK_NULL_HANDLE, 2, sets_[0], release_, source);
              }),
              "");
}

// A CPU device keeps the tiles from their second level down: the image's level 0 is the tile's
// level 1, and the levels above are skipped in the upload, not shifted into the image.
TEST_F(LegionTileImageTest, DroppedLevelsStartTheImageLower) {
    EXPECT_EQ(legion_dropped_levels(true), 1u);
    EXPECT_EQ(legion_dropped_levels(false), 0u);
    auto made = create_legion_tile_image(ctx(), true, 1);
    ASSERT_TRUE(made) << made.error().chain();
    tiles_ = *made;
    EXPECT_EQ(tiles_.mip_count, 9u);
    bind_legion_tiles(tiles_, ctx(), std::span(sets_.data(), 2));

    std::vector<models::ReadyTile> ready;
    ready.push_back(banded_tile(5, 77, 100));
    const rendu::Result<void> result = upload(std::move(ready));
    ASSERT_TRUE(result) << result.error().chain();
    EXPECT_EQ(pixel(5, 0)[0], 101);
    EXPECT_EQ(pixel(5, 3)[1], 104);
    EXPECT_EQ(pixel(5, 8)[2], 109);
    EXPECT_EQ(pixel(6, 0), (std::array<uint8_t, 4>{170, 170, 170, 255}));
}

// A CPU device leaves the layers uncleared (their memory becomes resident as tiles arrive): a
// layer is sampled only once its tile is in, so the upload must write every level the image keeps,
// at both level counts, or a creature would show whatever the memory held at the level skipped.
TEST_F(LegionTileImageTest, UnclearedLayersHoldEveryLevelOfTheirTile) {
    EXPECT_FALSE(legion_cleared_whole(true));
    EXPECT_TRUE(legion_cleared_whole(false));
    for (const uint32_t dropped : {0u, 1u}) {
        SCOPED_TRACE(dropped);
        auto made = create_legion_tile_image(ctx(), true, dropped, false);
        ASSERT_TRUE(made) << made.error().chain();
        tiles_ = *made;
        ASSERT_EQ(tiles_.mip_count, 10u - dropped);
        std::vector<models::ReadyTile> ready;
        for (const uint32_t slot : {0u, 95u})
            ready.push_back(banded_tile(slot, slot, slot + 20));
        const rendu::Result<void> result = upload(std::move(ready));
        ASSERT_TRUE(result) << result.error().chain();
        for (const uint32_t slot : {0u, 95u})
            for (uint32_t level = 0; level < tiles_.mip_count; ++level) {
                const auto expected = uint8_t(slot + 20 + level + dropped);
                EXPECT_EQ(pixel(slot, level),
                          (std::array<uint8_t, 4>{expected, expected, expected, expected}))
                    << "slot " << slot << " level " << level;
            }
        vkDeviceWaitIdle(ctx().device);
        destroy_legion_tile_image(tiles_, ctx());
    }
}

}  // namespace
}  // namespace mf::gpu
