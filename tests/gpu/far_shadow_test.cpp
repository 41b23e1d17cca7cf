// Far-voxel tiles beyond the near chunks cast into the far shadow map: a pillar standing on a flat
// tile darkens the ground behind it, under a low sun.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/terrain/far_tiles.h"
#include "offscreen_picture.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/seeds/world_kind.h"

namespace mf::gpu {
namespace {

using world::FarVoxelKey;
using world::FarVoxelMesh;

constexpr uint32_t kShadowW = 160, kShadowH = 120;
constexpr uint64_t kShadowBytes = uint64_t(kShadowW) * kShadowH * 4;
constexpr FarVoxelKey kFlat{0, 0, 0};

uint64_t shadow_seed() {
    constexpr uint64_t seed = 0x15A4'0000'0130ull;
    world::register_world_kind(seed, world::WorldKind::Islands);
    return seed;
}

// A flat grass tile at height 10 (x, z 0..64), with a 6 × 6 block pillar 30 blocks high in the
// middle when `pillar`.
FarVoxelMesh pillar_tile(bool pillar) {
    world::FarVoxelTile tile;
    world::FarVoxelColumn ground;
    ground.height = 10;
    ground.top_tile = 0;
    ground.side_tile = 2;
    ground.under_tile = 2;
    ground.deep_tile = 1;
    tile.columns.assign(world::kFarColumnCount, ground);
    if (pillar)
        for (int32_t j = 15; j < 18; ++j)
            for (int32_t i = 15; i < 18; ++i)
                tile.columns[std::size_t(i + 34 * j)].height = 40;
    tile.key = kFlat;
    return world::mesh_far_voxel_tile(tile, shadow_seed(), kFlat, {});
}

class FarShadowPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kShadowW, kShadowH, RendererOptions{.stand_in_figures = true});
    }

    // The tile shown alone (as the workers hand it over), then drawn from above the tile's south
    // side at clock 380 (the sun low in the east-south-east).
    std::vector<uint8_t> picture(FarVoxelMesh mesh) {
        world::FarVoxelHandoff batch;
        batch.wanted = {mesh.key};
        batch.wanted_count = 1;
        batch.live_count = 1;
        batch.final = true;
        batch.generation = r_->far_swap.generation;
        batch.meshes.push_back(std::move(mesh));
        EXPECT_TRUE(far_swap_release(r_->far_swap, std::move(batch)).empty());
        SceneInput scene;
        scene.eye = {32.0f, 100.0f, 100.0f};
        scene.target = {28.0f, 10.0f, 36.0f};
        scene.fov_y = 1.0f;
        scene.day_clock = 380.0f;
        StreamingUpdate none;
        for (int frame = 0; frame < 4; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kShadowBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }
};

// Pixels of `b` darker than in `a` by more than `by` in the sum of the three channels that are
// still grass (green the largest channel): ground in shade, not the pillar's brown walls.
uint64_t shaded_grass(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int by) {
    uint64_t n = 0;
    for (std::size_t p = 0; p + 3 < std::min(a.size(), b.size()); p += 4) {
        const int sa = a[p] + a[p + 1] + a[p + 2];
        const int sb = b[p] + b[p + 1] + b[p + 2];
        const bool grass = b[p + 1] > b[p] && b[p + 1] > b[p + 2];
        if (sa - sb > by && grass) ++n;
    }
    return n;
}

TEST_F(FarShadowPicture, APillarDarkensTheGroundBehindIt) {
    ASSERT_TRUE(ready_);
    const std::vector<uint8_t> flat = picture(pillar_tile(false));
    const std::vector<uint8_t> standing = picture(pillar_tile(true));
    ASSERT_EQ(flat.size(), kShadowBytes);
    ASSERT_EQ(standing.size(), kShadowBytes);
    ASSERT_TRUE(r_->far_swap.front.contains(kFlat));
    // The shadow falls west-north-west over the tile's ground: ~280 grass pixels darken (the
    // pillar's own faces are brown, and without the far-voxel casters ~50 edge pixels pass).
    EXPECT_GT(shaded_grass(flat, standing, 30), 150u);
}

// The far map takes only the face ranges a light can fall on; an axis the light runs across
// exactly keeps both (edge on, the back-face cull decides as before).
TEST(FarShadowFaces, OnlyTheRangesTurnedTowardTheLightCast) {
    struct Case {
        std::array<float, 3> light;
        std::array<bool, 6> faces;  // -X, +X, -Y, +Y, -Z, +Z
    };
    const Case cases[] = {
        {{0.3f, 0.9f, -0.2f}, {false, true, false, true, true, false}},
        {{-0.5f, 0.1f, 0.8f}, {true, false, false, true, false, true}},
        {{-0.2f, -0.9f, 0.1f}, {true, false, true, false, false, true}},
        {{0.0f, 1.0f, 0.0f}, {true, true, false, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(far_faces_toward_light(c.light), c.faces)
            << c.light[0] << ", " << c.light[1] << ", " << c.light[2];
}

}  // namespace
}  // namespace mf::gpu
