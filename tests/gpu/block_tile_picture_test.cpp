// A block shown by its terrain tile (a block in the hand, a loose block), drawn offscreen on
// lavapipe as a model part: it shows the colours of its tile's material page, as the terrain draws
// that block, and not the white of its tint; the same code without the block tile mark keeps its
// drawing as a model code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "gpu/frame/renderer.h"
#include "models/instances.h"
#include "models/posed_part.h"
#include "offscreen_picture.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kW = 160, kH = 96;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class BlockTilePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    }

    // A unit cube 2.5 blocks ahead of the eye, seen face on and a little from above, on
    // `packed_material` under a white tint, at `day_clock`.
    std::vector<uint8_t> cube(uint32_t packed_material, float day_clock = 300.0f) {
        SceneInput scene;
        scene.day_clock = day_clock;
        scene.eye = kEye;
        scene.target = kEye + glm::vec3(0.0f, -0.35f, -1.0f);
        scene.fov_y = 1.0f;
        models::PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, -0.9f, -2.5f));
        p.packed_material = packed_material;
        p.shape = 0;
        p.tint = glm::vec4(1.0f);
        scene.parts.push_back(p);
        return picture(scene, kBytes);
    }

    // The mean colour of the picture's middle 16 x 16 pixels (inside the cube's near face).
    static Rgb middle(const std::vector<uint8_t>& px) {
        long sum[3] = {0, 0, 0};
        for (uint32_t y = kH / 2 - 8; y < kH / 2 + 8; ++y)
            for (uint32_t x = kW / 2 - 8; x < kW / 2 + 8; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += px[(size_t(y) * kW + x) * 4 + size_t(c)];
        return {int(sum[0] / 256), int(sum[1] / 256), int(sum[2] / 256)};
    }

    // How many of the middle pixels differ between two pictures by more than 6 in some channel.
    static int middle_off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int off = 0;
        for (uint32_t y = kH / 2 - 8; y < kH / 2 + 8; ++y)
            for (uint32_t x = kW / 2 - 8; x < kW / 2 + 8; ++x) {
                bool differs = false;
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * kW + x) * 4 + size_t(c);
                    differs = differs || std::abs(int(a[i]) - int(b[i])) > 6;
                }
                off += differs ? 1 : 0;
            }
        return off;
    }

    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    static constexpr uint64_t kBytes = uint64_t(kW) * kH * 4;
};

// Grass green and plank brown, where the unmarked tile code draws a plain white cube. Each colour
// is taken against the white cube's, which the same light falls on (a sky light, bluish).
TEST_F(BlockTilePicture, ABlockShowsItsTilesColoursNotWhite) {
    const std::vector<uint8_t> white = cube(world::block_face_tile(world::Block::Planks, 1, 1));
    ASSERT_FALSE(white.empty());
    const Rgb w = middle(white);
    // The unmarked code is a plain part: its white tint, lit by the sky, pale in every channel (the
    // test's premise).
    ASSERT_GT(std::min({w.r, w.g, w.b}), 150) << w.r << " " << w.g << " " << w.b;

    const std::vector<uint8_t> grass = cube(models::block_tile_material(world::Block::Grass, 1, 1));
    const std::vector<uint8_t> planks = cube(models::block_tile_material(world::Block::Planks, 1, 1));
    ASSERT_FALSE(grass.empty() || planks.empty());
    const Rgb g = middle(grass), p = middle(planks);
    SCOPED_TRACE(::testing::Message() << "white " << w.r << " " << w.g << " " << w.b << "; grass " << g.r << " "
                                      << g.g << " " << g.b << "; planks " << p.r << " " << p.g << " " << p.b);
    // Each channel as a share of the white cube's.
    auto share = [&](int c, int white_c) { return double(c) / double(white_c); };
    // Grass: green above red and blue.
    EXPECT_GT(share(g.g, w.g), share(g.r, w.r) + 0.1);
    EXPECT_GT(share(g.g, w.g), share(g.b, w.b) + 0.2);
    // Planks: a brown, red over green over blue.
    EXPECT_GT(share(p.r, w.r), share(p.g, w.g) + 0.04);
    EXPECT_GT(share(p.g, w.g), share(p.b, w.b) + 0.08);
    // Neither is the white cube: each far darker in some channel.
    for (const Rgb& c : {g, p})
        EXPECT_LT(std::min({c.r - w.r, c.g - w.g, c.b - w.b}), -60);
    // The page's pattern shows across the face: not one flat colour.
    for (const std::vector<uint8_t>* px : {&grass, &planks}) {
        int lo = 255, hi = 0;
        for (uint32_t y = kH / 2 - 8; y < kH / 2 + 8; ++y) {
            const int green = (*px)[(size_t(y) * kW + kW / 2) * 4 + 1];
            lo = std::min(lo, green);
            hi = std::max(hi, green);
        }
        EXPECT_GT(hi - lo, 4);
    }
}

// A tile whose number is also a model code with a drawing of its own (38, the shine energy beams
// take) shows its page, lit like any part, dark at midnight; the unmarked code shines by itself.
TEST_F(BlockTilePicture, TheMarkNotTheCodeSaysWhichTableATileIsRead) {
    const uint32_t code = world::kShineSurface;
    const std::vector<uint8_t> shine = cube(code, 700.0f);
    const std::vector<uint8_t> tile = cube(code | models::kBlockTileMaterial, 700.0f);
    const std::vector<uint8_t> tile_noon = cube(code | models::kBlockTileMaterial);
    ASSERT_FALSE(shine.empty() || tile.empty() || tile_noon.empty());
    const Rgb s = middle(shine), t = middle(tile), n = middle(tile_noon);
    EXPECT_GT(s.r, 150);
    EXPECT_LT(t.r, s.r - 80) << "the marked tile glows like the shine code";
    // It is lit: brighter by day than by night.
    EXPECT_GT(n.r + n.g + n.b, t.r + t.g + t.b + 60);
    EXPECT_GT(middle_off(tile_noon, cube(code, 300.0f)), 128);
}

}  // namespace
}  // namespace mf::gpu
