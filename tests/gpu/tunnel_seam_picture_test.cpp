// A closed stone tunnel seen from inside: every pixel is a wall, the floor or the ceiling, so no
// pixel may be left without geometry, along the seams where the faces meet least of all.
// The eye stands a thousandth of a block off the tunnel's middle: exactly on it, the seams project
// through pixel centres, and lavapipe leaves about a hundred such pixels on the shared edges to
// neither triangle (the same quads, the eye moved by 0.001, leave none).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kSeamW = 320, kSeamH = 200;
constexpr uint64_t kSeamBytes = uint64_t(kSeamW) * kSeamH * 4;

// Stone up to 20 over the bordered chunk (0, 0), with a tunnel 3 wide, 4 tall and 18 long.
world::Chunk tunnel_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 20; ++y) {
                const bool hollow = x >= 11 && x <= 13 && y >= 8 && y <= 11 && z >= 3 && z <= 20;
                chunk.set_block({x, y, z}, hollow ? world::Block::Air : world::Block::Stone);
            }
    return chunk;
}

class TunnelSeamPicture : public testing::OffscreenPicture {};

TEST_F(TunnelSeamPicture, NoPixelOfAClosedTunnelIsLeftWithoutGeometry) {
    make_offscreen(kSeamW, kSeamH, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(ready_);
    world::BuiltChunk built = world::build_chunk(5, 0, 0, tunnel_chunk());
    built.decoration = {};
    pack_built_chunk(built);
    StreamingUpdate update;
    update.meshes.push_back({{0, 0}, std::move(built)});
    SceneInput scene;
    scene.eye = {12.501f, 9.5f, 19.6f};
    scene.target = {12.501f, 9.5f, 3.0f};
    scene.fov_y = 1.2f;
    scene.day_clock = 2.0f;
    scene.now = 4.0;
    for (int frame = 0; frame < 6; ++frame) {
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, scene);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        update = {};
    }
    auto bytes = rendu::read_buffer_bytes(readback_, ctx(), 2 * kSeamBytes);
    ASSERT_TRUE(bytes.has_value());
    uint64_t holes = 0;
    for (uint64_t i = 0; i < uint64_t(kSeamW) * kSeamH; ++i) {
        float d;
        std::memcpy(&d, bytes->data() + kSeamBytes + i * 4, 4);
        if (!(d > 0.0f)) {
            if (holes < 8) ADD_FAILURE() << "no geometry at " << i % kSeamW << ", " << i / kSeamW;
            ++holes;
        }
    }
    EXPECT_EQ(holes, 0u);
}

}  // namespace
}  // namespace mf::gpu
