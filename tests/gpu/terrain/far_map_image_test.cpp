// The far map's whole upload: the runs it is cut into cover the layer once, in order, each within
// the staging buffer; and on lavapipe a layer of several runs goes up with no validation error.
// A bake of changed tiles only, without its whole images, records its region copies alone.
#include "gpu/terrain/far_map_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "rendu/contexte.h"
#include "rendu/lavapipe.h"
#include "rendu/ressources.h"

namespace mf::gpu {
namespace {

class FarMapUpload : public rendu_test::LavapipeTest {};

TEST(FarUploadRuns, CoverTheLayerOnceInOrderWithinTheRunSize) {
    struct Case {
        uint32_t edge, levels;
        uint64_t run_bytes;
        size_t runs;
    };
    // 512: a chain of 2,796,200 bytes a layer; 64: 43,688.
    for (const Case c : {Case{512, 4, kFarUploadRunBytes, 3}, Case{64, 1, kFarUploadRunBytes, 1},
                         Case{512, 1, 1'000'000, 4}, Case{512, 2, 2'796'200, 4}}) {
        const auto mips = uint32_t(world::mip_chain(c.edge).size());
        const uint32_t layers = 2 * c.levels;
        const auto runs = far_upload_runs(c.edge, mips, layers, c.run_bytes);
        EXPECT_EQ(runs.size(), c.runs) << c.edge << " " << c.run_bytes;
        uint64_t offset = 0;
        uint32_t layer = 0, mip = 0;
        for (const FarUploadRun& run : runs) {
            EXPECT_EQ(run.first, offset);
            ASSERT_FALSE(run.copies.empty());
            // Over the run size only as one level alone.
            EXPECT_TRUE(run.end - run.first <= c.run_bytes || run.copies.size() == 1) << run.first;
            for (const VkBufferImageCopy& copy : run.copies) {
                const uint32_t s = c.edge >> mip;
                EXPECT_EQ(run.first + copy.bufferOffset, offset);
                EXPECT_EQ(copy.imageSubresource.baseArrayLayer, layer);
                EXPECT_EQ(copy.imageSubresource.mipLevel, mip);
                EXPECT_EQ(copy.imageExtent.width, s);
                offset += uint64_t{s} * s * 8;
                if (++mip == mips) mip = 0, ++layer;
            }
            EXPECT_EQ(run.end, offset);
        }
        EXPECT_EQ(layer, layers);
    }
}

TEST_F(FarMapUpload, WholeLayerOfSeveralRunsGoesUpAtOnce) {
    constexpr uint64_t grid = 512;
    constexpr uint64_t levels = 4;
    const auto chain = world::mip_chain(grid);
    const auto layers = uint32_t(2 * levels);
    auto layer_bytes = std::make_shared<world::FarLayer>();
    for (uint32_t layer = 0; layer < layers; ++layer)
        for (uint32_t m = 0; m < chain.size(); ++m) {
            const auto s = uint32_t(chain[m]);
            const size_t at = layer_bytes->size();
            layer_bytes->resize(at + size_t(s) * s * 8);
            std::memset(layer_bytes->data() + at, int(layer * 16 + m), size_t(s) * s * 8);
        }
    // More than two runs, so later runs start past the staging buffer's first use.
    ASSERT_GT(layer_bytes->size(), 2 * kFarUploadRunBytes);

    auto far = create_far_map_gpu(ctx());
    ASSERT_TRUE(far) << far.error().chain();
    world::FarBake bake;
    bake.grid = grid;
    bake.level_count = levels;
    bake.far_layer = layer_bytes;
    std::vector<rendu::Tampon> release;
    rendu::Result<void> taken;
    auto ran = rendu::run_one_time_commands(
        ctx(), [&](VkCommandBuffer cmd) { taken = take_far_bake(*far, ctx(), cmd, bake, release); });
    ASSERT_TRUE(ran) << ran.error().chain();
    ASSERT_TRUE(taken) << taken.error().chain();
    EXPECT_TRUE(release.empty());  // nothing of the whole copy waits for the frame to end

    destroy_far_map_gpu(ctx(), *far);
}

// A whole bake, then one that hands over only two regions (a run of two tiles of mip 0 of the
// second layer, the whole 8 × 8 mip 3 of the first) and no whole images: its copies are recorded
// with no validation error and its staging buffer waits for the frame. Asked to go up whole, such
// a bake fails, and a bake with neither images nor regions is nothing to take in.
TEST_F(FarMapUpload, ChangedRegionsGoUpWithoutTheWholeImages) {
    constexpr uint64_t grid = 64;
    const uint64_t chunk = world::far_layer_chunk_bytes(grid);
    auto layer = std::make_shared<world::FarLayer>(2 * chunk);
    for (size_t i = 0; i < layer->size(); ++i)
        (*layer)[i] = uint8_t(i * 7 + i / 251);
    world::FarBake whole;
    whole.grid = grid;
    whole.level_count = 1;
    whole.far_layer = layer;

    world::FarBake changed = whole;
    changed.far_layer.reset();
    world::FarUploads uploads;
    uploads.regions = {{0, 1, 0, 16, 32, 32, 16}, {32 * 16 * 8, 0, 3, 0, 0, 8, 8}};
    uploads.bytes.resize(32 * 16 * 8 + 8 * 8 * 8);
    for (size_t i = 0; i < uploads.bytes.size(); ++i)
        uploads.bytes[i] = uint8_t(255 - i % 253);
    changed.uploads = uploads;

    auto far = create_far_map_gpu(ctx());
    ASSERT_TRUE(far) << far.error().chain();
    std::vector<rendu::Tampon> release;
    for (const world::FarBake* bake : {&whole, &changed}) {
        rendu::Result<void> taken;
        auto ran = rendu::run_one_time_commands(
            ctx(), [&](VkCommandBuffer cmd) { taken = take_far_bake(*far, ctx(), cmd, *bake, release); });
        ASSERT_TRUE(ran) << ran.error().chain();
        ASSERT_TRUE(taken) << taken.error().chain();
    }
    EXPECT_EQ(release.size(), 1u);  // the regions' staging buffer
    EXPECT_EQ(far->bytes_uploaded, layer->size() + uploads.bytes.size());

    // The changed tiles alone cannot fill a fresh image; a bake with nothing to upload is
    // passed over.
    auto fresh = create_far_map_gpu(ctx());
    ASSERT_TRUE(fresh) << fresh.error().chain();
    world::FarBake empty = changed;
    empty.uploads.reset();
    for (const auto& [into, bake, fails] : {std::tuple{&*fresh, &changed, true}, {&*far, &empty, false}}) {
        rendu::Result<void> taken;
        auto ran = rendu::run_one_time_commands(
            ctx(), [&](VkCommandBuffer cmd) { taken = take_far_bake(*into, ctx(), cmd, *bake, release); });
        ASSERT_TRUE(ran) << ran.error().chain();
        EXPECT_EQ(taken.has_value(), !fails);
    }
    EXPECT_EQ(release.size(), 1u);
    EXPECT_EQ(far->bytes_uploaded, layer->size() + uploads.bytes.size());

    for (const rendu::Tampon& t : release)
        rendu::destroy_buffer(t, ctx());
    destroy_far_map_gpu(ctx(), *far);
    destroy_far_map_gpu(ctx(), *fresh);
}

}  // namespace
}  // namespace mf::gpu
