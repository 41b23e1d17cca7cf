#include "probe/shared/fixture_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gpu/models/model_instances.h"
#include "probe/shared/shots.h"
#include "world/stream/world.h"
#include "world/trees/tree_lod.h"

namespace mf::probe {
namespace {

std::vector<world::ChunkKey> keys_of(const gpu::Renderer& r) {
    std::vector<world::ChunkKey> out;
    for (const auto& [key, chunk] : r.meshes.chunks)
        out.push_back(key);
    return out;
}

// The run world's chunks leave the renderer while a fixture world draws and come back after it,
// with their lanterns; the fixture's chunks are released and its queued meshes dropped.
TEST(ChunksSetAside, TheRunWorldsChunksComeBackAfterTheFixtures) {
    gpu::Renderer r;
    r.meshes.chunks[{0, 0}].buffer = rendu::Tampon{};
    r.meshes.chunks[{1, -2}];
    r.known_lanterns.all.push_back({3, 70, 4, 2, 0});
    const std::vector<world::ChunkKey> run_keys = keys_of(r);
    {
        const ChunksSetAside aside(r);
        EXPECT_TRUE(r.meshes.chunks.empty());
        EXPECT_TRUE(r.known_lanterns.all.empty());
        // The fixture world uploads a chunk of a key the run world also holds, and one of its own,
        // and leaves a mesh queued.
        r.meshes.chunks[{0, 0}].buffer = rendu::Tampon{};
        r.meshes.chunks[{9, 9}].buffer = rendu::Tampon{};
        r.meshes.queue.push_back({{5, 5}, {}});
        r.known_lanterns.all.push_back({0, 84, 0, 2, 0});
    }
    EXPECT_EQ(keys_of(r), run_keys);
    ASSERT_EQ(r.known_lanterns.all.size(), 1u);
    EXPECT_EQ(r.known_lanterns.all[0].y, 70);
    EXPECT_TRUE(r.meshes.queue.empty());
    // Both fixture buffers wait in the slot's release list; the run world's own buffer is kept.
    EXPECT_EQ(r.frames[0].release_list.size(), 2u);
    EXPECT_TRUE(r.meshes.chunks.at({0, 0}).buffer.has_value());
}

// The scratch reset forgets the history a frame leaves for the next (the parts' levels too: a view
// would start from another's) and asks for fresh shadows; the chunks, their lanterns and the sky
// override stay (a scene's sky holds over all its views).
TEST(GameScratch, ResetForgetsTheFramesHistoryAndKeepsTheChunks) {
    gpu::Renderer r;
    r.meshes.chunks[{2, 3}];
    r.camera_sample.valid = true;
    r.footprints.count = 3;
    r.near_uploads = 7;
    r.close_uploads = 5;
    r.near_cache.valid = r.far_cache.valid = true;
    for (gpu::FrameResources& slot : r.frames)
        slot.near_live.valid = true;
    r.known_lanterns.all.push_back({1, 2, 3, 1, 0});
    gpu::set_sky_override(r, 106.0f, {0.19f, 0.0f, 0.0f, 0.0f});
    gpu::part_level_state().entries[{7, 11}] = world::TreeLodEntry{2, 1, 0.0f, false, 0};
    gpu::reset_render_scratch(r);
    EXPECT_TRUE(gpu::part_level_state().entries.empty());
    EXPECT_FALSE(r.camera_sample.valid);
    EXPECT_EQ(r.footprints.count, 0u);
    EXPECT_EQ(r.near_uploads, 0u);
    EXPECT_EQ(r.close_uploads, 0u);
    EXPECT_FALSE(r.near_cache.valid);
    EXPECT_FALSE(r.far_cache.valid);
    for (const gpu::FrameResources& slot : r.frames)
        EXPECT_FALSE(slot.near_live.valid);
    EXPECT_EQ(r.known_lanterns.all.size(), 1u);
    EXPECT_EQ(r.sky_override.enabled, 1u);
    EXPECT_EQ(r.meshes.chunks.size(), 1u);
}

// Leaving a world drawn drops each of its chunks and forgets its lanterns at once, so they do
// not light the next world's first frames.
TEST(ChunksSetAside, DroppingEveryChunkForgetsTheirLanterns) {
    gpu::Renderer r;
    r.meshes.chunks[{0, 0}];
    r.meshes.chunks[{4, -1}];
    r.known_lanterns.by_chunk[{4, -1}] = {{70, 64, -10, 2, 0}};
    r.known_lanterns.all = r.known_lanterns.by_chunk[{4, -1}];
    const gpu::StreamingUpdate drop = drop_all_chunks(r);
    EXPECT_EQ(drop.evicted, (std::vector<world::ChunkKey>{{0, 0}, {4, -1}}));
    EXPECT_TRUE(r.known_lanterns.all.empty());
    EXPECT_TRUE(r.known_lanterns.by_chunk.empty());
}

// A probe view begins with the first frame and with every change of eye, target or field of
// view; frames of one camera (a settle loop, a pair of lighting controls) are one view.
TEST(ProbeViews, ANewCameraStartsANewView) {
    const ProbeCamera a{{1.0f, 70.0f, 2.0f}, {1.0f, 70.0f, -3.0f}, 1.0f};
    ProbeCamera moved = a, turned = a, zoomed = a;
    moved.eye[1] = 70.5f;
    turned.target[0] = 1.25f;
    zoomed.fov = 0.9f;
    struct Case {
        const char* what;
        std::optional<ProbeCamera> last;
        ProbeCamera next;
        bool fresh;
    };
    const Case cases[] = {
        {"first frame", std::nullopt, a, true}, {"same camera", a, a, false},
        {"eye moved", a, moved, true},          {"target moved", a, turned, true},
        {"fov changed", a, zoomed, true},
    };
    for (const Case& c : cases) {
        std::optional<ProbeCamera> last = c.last;
        EXPECT_EQ(starts_new_view(last, c.next), c.fresh) << c.what;
        ASSERT_TRUE(last.has_value()) << c.what;
        EXPECT_EQ(last->eye, c.next.eye) << c.what;
        EXPECT_EQ(last->fov, c.next.fov) << c.what;
    }
}

// Contexts made for fixture worlds share the run's view record: after a fixture's frames the run
// camera starts a new view even when it is the camera drawn before the fixture.
TEST(ProbeViews, FixtureContextsShareTheRunsViewRecord) {
    ProbeContext ctx;
    const ProbeCamera run{{0.0f, 80.0f, 0.0f}, {0.0f, 80.0f, -1.0f}, 1.0f};
    const ProbeCamera hall{{-1.0f, 83.8f, 1.0f}, {-1.0f, 83.8f, 0.0f}, 0.99f};
    EXPECT_TRUE(starts_new_view(*ctx.last_view, run));
    world::World world =
        world::World::create(194, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    ProbeContext fx = fixture_context(ctx, world);
    EXPECT_TRUE(starts_new_view(*fx.last_view, hall));
    EXPECT_TRUE(starts_new_view(*ctx.last_view, run));
}

}  // namespace
}  // namespace mf::probe
