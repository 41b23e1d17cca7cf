#include "probe/fixture_world.h"

#include <gtest/gtest.h>

#include <vector>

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

// The scratch reset forgets the history a frame leaves for the next and the sky override, and
// keeps the chunks.
TEST(GameScratch, ResetForgetsTheFramesHistoryAndKeepsTheChunks) {
    gpu::Renderer r;
    r.meshes.chunks[{2, 3}];
    r.camera_sample.valid = true;
    r.footprints.count = 3;
    r.near_uploads = 7;
    r.known_lanterns.all.push_back({1, 2, 3, 1, 0});
    gpu::set_sky_override(r, 106.0f, {0.19f, 0.0f, 0.0f, 0.0f});
    gpu::reset_render_scratch(r);
    EXPECT_FALSE(r.camera_sample.valid);
    EXPECT_EQ(r.footprints.count, 0u);
    EXPECT_EQ(r.near_uploads, 0u);
    EXPECT_TRUE(r.known_lanterns.all.empty());
    EXPECT_EQ(r.sky_override.enabled, 0u);
    EXPECT_EQ(r.meshes.chunks.size(), 1u);
}

}  // namespace
}  // namespace mf::probe
