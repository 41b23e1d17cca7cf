// Tharros' rings on screen: seen from space below their plane, the sky pass draws the ochre band
// beside the giant between its inner and outer radii, and black space in the gap and beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "offscreen_picture.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kRingW = 96, kRingH = 64;
constexpr uint64_t kRingBytes = uint64_t(kRingW) * kRingH * 4;

class SolarRingsPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kRingW, kRingH, RendererOptions{.stand_in_figures = true});
    }
};

TEST_F(SolarRingsPicture, TharrosRingsLieBesideItBetweenTheirRadii) {
    if (!ready_) GTEST_SKIP();
    // 12 km south of Tharros and 5 km below its ring plane, 13 km from its centre, looking at it
    // by day. The view has no sideways tilt, so the points at centre ± d along x lie on the middle
    // rows, d / (13000 · tan(fov_x / 2)) of the half width from the middle column.
    SceneInput scene;
    scene.eye = {17000.0f, 20000.0f, 9000.0f};
    scene.target = {17000.0f, 25000.0f, -3000.0f};
    scene.fov_y = 1.0f;
    scene.day_clock = 16.0f;
    const std::vector<uint8_t> shot = picture(scene, kRingBytes);
    ASSERT_EQ(shot.size(), kRingBytes);

    const double half_tan_x = std::tan(0.5) * double(kRingW) / double(kRingH);
    struct Pixel {
        int r, g, b;
    };
    const auto at = [&](double d, int side) {
        const int x =
            int(std::lround(kRingW / 2.0 + side * d / (13000.0 * half_tan_x) * (kRingW / 2.0) - 0.5));
        Pixel p{0, 0, 0};
        for (uint32_t y : {kRingH / 2 - 1, kRingH / 2}) {
            const size_t i = (size_t(y) * kRingW + size_t(x)) * 4;
            p.r += shot[i], p.g += shot[i + 1], p.b += shot[i + 2];
        }
        return Pixel{p.r / 2, p.g / 2, p.b / 2};
    };
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        const Pixel ring = at(5500.0, side);    // mid-band
        const Pixel gap = at(3600.0, side);     // between the giant (3000) and the inner edge (4200)
        const Pixel beyond = at(8000.0, side);  // past the outer edge (6800)
        // Ochre: warm, red over blue, and well above the space on either side of it.
        EXPECT_GT(ring.r, ring.b + 40);
        EXPECT_GT(ring.r, gap.r + 80);
        EXPECT_GT(ring.r, beyond.r + 80);
        EXPECT_LT(gap.r + gap.g + gap.b, 60);
        EXPECT_LT(beyond.r + beyond.g + beyond.b, 60);
    }
    // The giant itself fills the middle.
    const size_t mid = (size_t(kRingH / 2) * kRingW + kRingW / 2) * 4;
    EXPECT_GT(int(shot[mid]), int(shot[mid + 2]));
    EXPECT_GT(int(shot[mid]), 40);
}

}  // namespace
}  // namespace mf::gpu
