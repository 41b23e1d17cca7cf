// The eye inside lava sees the lava's glow and nothing beyond it, whatever the exposure; out of it
// the same view is the open sky. On lavapipe.
#include <gtest/gtest.h>

#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "offscreen_picture.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kLavaW = 96, kLavaH = 64;

class ImmersionPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kLavaW, kLavaH, RendererOptions{});
    }
};

// The share of the picture's pixels that are lava orange: bright red, less green, little blue.
double lava_orange_share(const std::vector<uint8_t>& rgba) {
    size_t orange = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        orange += r > 150 && r > g + 40 && g > b + 15;
    }
    return rgba.empty() ? 0.0 : double(orange) / double(rgba.size() / 4);
}

TEST_F(ImmersionPicture, AnEyeInLavaSeesItsGlowAtNoonAndAtNight) {
    if (!ready_) GTEST_SKIP();
    for (const float clock : {158.0f, 708.0f}) {  // noon, midnight
        SceneInput scene;
        scene.eye = {0.5f, 70.0f, 0.5f};
        scene.target = {1.5f, 69.8f, 0.5f};
        scene.day_clock = clock;
        reset_render_scratch(*r_);
        const std::vector<uint8_t> air = picture(scene, uint64_t(kLavaW) * kLavaH * 4, 3);
        scene.state_byte = 1;
        reset_render_scratch(*r_);
        const std::vector<uint8_t> lava = picture(scene, uint64_t(kLavaW) * kLavaH * 4, 3);
        ASSERT_EQ(air.size(), lava.size());
        EXPECT_LT(lava_orange_share(air), 0.05) << clock;
        EXPECT_GT(lava_orange_share(lava), 0.95) << clock;
    }
}

}  // namespace
}  // namespace mf::gpu
