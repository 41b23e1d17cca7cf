// The sky Moon on screen: standing on it and looking down over its ground, the sky pass draws the
// ball's lit rock below the horizon where, without the ball, it draws sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "gpu/sky/curvature.h"
#include "offscreen_picture.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kBallW = 96, kBallH = 64;
constexpr uint64_t kBallBytes = uint64_t(kBallW) * kBallH * 4;

class SkyMoonPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kBallW, kBallH, RendererOptions{.stand_in_figures = true});
    }

    // Three blocks over the top of the sky Moon at bright day, looking down and north.
    static SceneInput on_the_moon(bool placed) {
        SceneInput scene;
        scene.eye = {2600.5f, 7044.0f, -3399.5f};
        scene.target = scene.eye + glm::vec3(0.0f, -0.7f, -1.0f);
        scene.fov_y = 1.0f;
        scene.day_clock = 16.0f;
        // The frame finds its place in the solar frame from the world's eased curvature.
        if (placed) ease_curvature(scene.world.curvature, 0.016f, scene.eye);
        return scene;
    }
};

TEST_F(SkyMoonPicture, TheBallsRockFillsTheViewBelowTheHorizon) {
    if (!ready_) GTEST_SKIP();
    const std::vector<uint8_t> ball = picture(on_the_moon(true), kBallBytes);
    const std::vector<uint8_t> sky = picture(on_the_moon(false), kBallBytes);
    ASSERT_EQ(ball.size(), kBallBytes);
    ASSERT_EQ(sky.size(), kBallBytes);
    // The lower half of the picture looks down at the ground: every pixel changes, and the rock is
    // grey (its channels within a few steps of each other) where the sky is not.
    uint64_t changed = 0, grey = 0, total = 0;
    for (uint32_t y = kBallH / 2; y < kBallH; ++y)
        for (uint32_t x = 0; x < kBallW; ++x) {
            const size_t i = (size_t(y) * kBallW + x) * 4;
            ++total;
            changed += ball[i] != sky[i] || ball[i + 1] != sky[i + 1] || ball[i + 2] != sky[i + 2];
            const int spread =
                std::max({ball[i], ball[i + 1], ball[i + 2]}) - std::min({ball[i], ball[i + 1], ball[i + 2]});
            grey += spread <= 24 && ball[i] > 40;
        }
    EXPECT_EQ(changed, total);
    EXPECT_GT(grey, total * 9 / 10);
}

}  // namespace
}  // namespace mf::gpu
