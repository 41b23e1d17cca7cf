// Flames and smoke drawn on their own against the sky, offscreen on lavapipe: a flame must read as
// a tongue of fire, bright along its middle, not as a glowing box filling its whole cube; smoke
// keeps its own colour; a shining rod (an energy beam) shows whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

class FlamePicture : public testing::OffscreenPicture {
public:
    static constexpr uint32_t kW = 192, kH = 108;

protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    }

    // The picture of `scene` with the eye at kEye looking level toward -z.
    std::vector<uint8_t> draw(SceneInput scene) {
        scene.eye = kEye;
        scene.target = kEye + glm::vec3(0.0f, 0.0f, -1.0f);
        scene.fov_y = 1.2f;
        StreamingUpdate none;
        for (int frame = 0; frame < 2; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }

    // A rod 1.6 x 0.2 x 0.2 lying across the view 2 blocks ahead at midnight, on `surface` with `tint`.
    std::vector<uint8_t> rod_at_midnight(uint32_t surface, const glm::vec4& tint) {
        SceneInput scene;
        scene.day_clock = 700.0f;
        models::PosedPart p;
        p.model = glm::scale(glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, -2.0f)),
                             glm::vec3(1.6f, 0.2f, 0.2f));
        p.packed_material = surface;
        p.shape = 0;
        p.tint = tint;
        scene.parts.push_back(p);
        return draw(scene);
    }

    // A unit flame cube `ahead` blocks ahead at midnight: at 2 its near face covers about 52 x 52
    // pixels around the centre of the picture.
    std::vector<uint8_t> flame_at_midnight(float ahead = 2.0f) {
        SceneInput scene;
        scene.day_clock = 700.0f;
        world::ShapeInstance flame;
        flame.kind = world::kFlameInstance;
        flame.params = {1.0f, 1.0f, 1.0f, 0.5f};
        flame.transform[3] = glm::vec4(kEye + glm::vec3(0.0f, 0.0f, -ahead), 1.0f);
        scene.instances.push_back(flame);
        return draw(scene);
    }

    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    static constexpr uint64_t kBytes = uint64_t(kW) * kH * 4;
};

int channel(const std::vector<uint8_t>& px, int x, int y, int c) {
    return int(px[(size_t(y) * FlamePicture::kW + size_t(x)) * 4 + size_t(c)]);
}

TEST_F(FlamePicture, AFlameIsATongueNotABox) {
    const std::vector<uint8_t> px = flame_at_midnight();
    ASSERT_FALSE(px.empty());
    auto red = [&](int x, int y) { return channel(px, x, y, 0); };

    // Along the middle of the face, low and halfway up: fire, far brighter than the sky beside it.
    for (const auto& [x, y] : {std::pair{96, 60}, std::pair{96, 50}})
        EXPECT_GT(red(x, y), red(30, y) + 100) << x << ", " << y;
    // The face's corners, inside the cube's square but outside the tongue: the sky of that row.
    for (const auto& [x, y] : {std::pair{76, 34}, std::pair{116, 34}, std::pair{76, 76}, std::pair{116, 76}})
        EXPECT_LT(std::abs(red(x, y) - red(30, y)), 24) << x << ", " << y;
}

// Every pixel of the tongue burns bright: orange toward the edges, yellow along the middle, never
// the dim brownish orange that the tone curve makes of a weak red.
TEST_F(FlamePicture, TheTongueBurnsRedToYellowWithoutBrown) {
    const std::vector<uint8_t> px = flame_at_midnight();
    ASSERT_FALSE(px.empty());
    int fire = 0;
    for (int y = 24; y < 86; ++y) {
        for (int x = 68; x < 124; ++x) {
            const int r = channel(px, x, y, 0), b = channel(px, x, y, 2);
            if (r < channel(px, 30, y, 0) + 100) continue;
            ++fire;
            EXPECT_GE(r, 200) << x << ", " << y;
            EXPECT_LT(b, r - 40) << x << ", " << y;
        }
    }
    EXPECT_GT(fire, 300);
}

// Walked into, a flame must not blind the view: with its near face 0.1 or 0.4 blocks from the eye
// (wider than the picture) it burns as a slim tongue and most of the night sky shows beside it (a
// whole tongue there fills 47 % and 26 % of the picture); at 2 blocks it is whole.
TEST_F(FlamePicture, AFlameRightBeforeTheEyeLeavesTheViewClear) {
    auto fire_share = [&](const std::vector<uint8_t>& px) {
        int fire = 0;
        for (int y = 0; y < int(kH); ++y)
            for (int x = 0; x < int(kW); ++x)
                if (channel(px, x, y, 0) > 150 && channel(px, x, y, 0) > channel(px, x, y, 2) + 60) ++fire;
        return double(fire) / double(kW * kH);
    };
    for (const auto& [ahead, most] : {std::pair{0.6f, 0.25}, std::pair{0.9f, 0.16}}) {
        const std::vector<uint8_t> near = flame_at_midnight(ahead);
        ASSERT_FALSE(near.empty());
        const double share = fire_share(near);
        EXPECT_LT(share, most) << ahead << ": the tongue covers the view";
        EXPECT_GT(share, 0.03) << ahead << ": the flame has vanished";
    }
    const std::vector<uint8_t> apart = flame_at_midnight(2.0f);
    ASSERT_FALSE(apart.empty());
    int middle = 0;
    for (int y = 50; y < 70; ++y)
        middle += channel(apart, 96, y, 0) > 150 ? 1 : 0;
    EXPECT_EQ(middle, 20);
}

// Smoke puffs in daylight keep their own colour: dark blast smoke reads dark against the sky,
// pale gun smoke pale, and the two differ.
TEST_F(FlamePicture, SmokeKeepsItsColour) {
    auto puff = [&](glm::vec3 colour) {
        SceneInput scene;
        scene.day_clock = 300.0f;
        // Four puffs one behind the other, so that the sky barely shows through their middles.
        for (const float z : {-2.0f, -2.3f, -2.6f, -2.9f}) {
            models::PosedPart p;
            p.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, z));
            p.packed_material = 500;
            p.shape = 0;
            p.tint = glm::vec4(colour, 1.0f);
            scene.parts.push_back(p);
        }
        return draw(scene);
    };
    const std::vector<uint8_t> dark = puff({0.16f, 0.15f, 0.14f});
    const std::vector<uint8_t> pale = puff({0.85f, 0.85f, 0.85f});
    SceneInput empty;
    empty.day_clock = 300.0f;
    const std::vector<uint8_t> sky = draw(empty);
    ASSERT_FALSE(dark.empty() || pale.empty() || sky.empty());
    const int x = int(kW / 2), y = int(kH / 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(channel(dark, x, y, c), channel(sky, x, y, c) - 30) << "channel " << c;
        EXPECT_GT(channel(pale, x, y, c), channel(dark, x, y, c) + 40) << "channel " << c;
    }
}

// A beam is a long thin rod lying across the view: drawn on the shining surface it glows along its
// whole length, where a flame's tongue would cut it away, and brighter than a plain part, for it
// shines by itself.
TEST_F(FlamePicture, AShiningRodGlowsFromEndToEnd) {
    auto rod = [&](uint32_t surface) { return rod_at_midnight(surface, glm::vec4(4.0f, 0.1f, 0.1f, 4.0f)); };
    const std::vector<uint8_t> shine = rod(world::kShineSurface);
    const std::vector<uint8_t> flame = rod(world::kFlameSurface);
    const std::vector<uint8_t> plain = rod(0);  // the same rod lit like any plain part
    ASSERT_FALSE(shine.empty() || flame.empty() || plain.empty());
    int cut = 0;
    for (const int x : {72, 84, 96, 108, 120}) {
        EXPECT_GT(channel(shine, x, 54, 0), channel(shine, x, 20, 0) + 100) << x;
        EXPECT_LT(channel(shine, x, 54, 2), channel(shine, x, 54, 0)) << x;
        // It shines by itself, brighter than the lit rod of the same tint.
        EXPECT_GT(channel(shine, x, 54, 0), channel(plain, x, 54, 0) + 40) << x;
        if (channel(flame, x, 54, 0) < channel(flame, x, 20, 0) + 100) ++cut;
    }
    EXPECT_GT(cut, 0) << "the flame surface no longer cuts a lying rod: the test shows nothing";
}

// The light tile (Hell's rising flames and embers, glowing drips, the block outline) shines like a
// shining part; lit like a plain part, a bright orange tint read as a crate in Hell's red light.
TEST_F(FlamePicture, TheLightTileShinesByItself) {
    auto rod = [&](uint32_t surface) { return rod_at_midnight(surface, glm::vec4(3.0f, 1.0f, 0.2f, 1.0f)); };
    const std::vector<uint8_t> light = rod(world::kLightTile);
    const std::vector<uint8_t> shine = rod(world::kShineSurface);
    const std::vector<uint8_t> plain = rod(0);
    ASSERT_FALSE(light.empty() || shine.empty() || plain.empty());
    for (const int x : {72, 96, 120}) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(channel(light, x, 54, c), channel(shine, x, 54, c)) << x;
        EXPECT_GT(channel(light, x, 54, 0), channel(plain, x, 54, 0) + 40) << x;
    }
}

}  // namespace
}  // namespace mf::gpu
