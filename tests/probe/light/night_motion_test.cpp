#include "probe/light/night_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;

// A frame of `n` grey pixels of one luma step, with every pixel sky or none.
WalkFrame grey_frame(uint64_t n, uint8_t grey, bool sky, float m0 = 1.0f) {
    WalkFrame f;
    f.colour.assign(n * 4, grey);
    f.sky.assign(n, sky ? 1 : 0);
    f.meter = {m0, 1.0f, 0.0f, 1000.0f};
    return f;
}

const WalkView& walk_named(const std::vector<WalkView>& views, std::string_view name) {
    for (const WalkView& v : views)
        if (v.name == name) return v;
    static const WalkView none;
    ADD_FAILURE() << name;
    return none;
}

TEST(NightMotion, WalksArePlacedFromTheSpawnAndGoAlongItsHeading) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::pair<float, float> heading, walk;
    };
    for (const Case c : {Case{{0.0f, 0.0f}, {1.0f, 0.0f}}, Case{{nan, 0.5f}, {1.0f, 0.0f}},
                         Case{{0.0f, 2.0f}, {0.0f, 1.0f}}, Case{{3.0f, -4.0f}, {0.6f, -0.8f}}}) {
        const auto w = walk_direction(c.heading);
        EXPECT_NEAR(w.first, c.walk.first, 1e-6f) << c.heading.first << ", " << c.heading.second;
        EXPECT_NEAR(w.second, c.walk.second, 1e-6f) << c.heading.first << ", " << c.heading.second;
    }
    const auto views = walk_views({10.0f, 64.0f, -20.0f}, {0.0f, 0.0f});
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0].name, "night-walk-valley");
    EXPECT_EQ(views[0].direction, (std::array<float, 3>{1.0f, 0.12f, 0.0f}));
    EXPECT_EQ(views[0].eye, (std::array<float, 3>{10.0f, 65.8f, -20.0f}));
    EXPECT_EQ(walk_named(views, "day-walk-valley").time, 16.0f);
    // The sky views stand at 100; the far one 2500 along +x and 1800 along −z of the near one.
    const auto coast = walk_views({10.0f, 64.0f, -20.0f}, {1.0f, 0.0f});
    EXPECT_EQ(walk_named(coast, "night-walk-sky").eye, (std::array<float, 3>{-18.0f, 100.0f, -4.0f}));
    EXPECT_EQ(walk_named(coast, "night-walk-sky-far").eye, (std::array<float, 3>{2482.0f, 100.0f, -1804.0f}));

    // Frame 0 stands at the eye; frame 5 has walked 4.3 × 5/60 along the walk, swayed and bobbed.
    const WalkView& sky = walk_named(coast, "night-walk-sky");
    const ProbeCamera first = walk_camera(sky, {0.0f, 1.0f}, 0);
    EXPECT_EQ(first.eye, sky.eye);
    EXPECT_FLOAT_EQ(first.fov, 1.0995574f);
    const ProbeCamera last = walk_camera(sky, {0.0f, 1.0f}, 5);
    const float t = 5.0f / 60.0f;
    EXPECT_NEAR(last.eye[0], -18.0f - 0.03f * std::sin(11.0f * t), 1e-5f);
    EXPECT_NEAR(last.eye[1], 100.0f + 0.02f * std::sin(22.0f * t), 1e-5f);
    EXPECT_NEAR(last.eye[2], -4.0f + 4.3f * t, 1e-5f);
    EXPECT_NEAR(last.target[1] - last.eye[1], 0.55f, 1e-5f);
}

// The sky mask is where the depth is the far value 0, to within 0.00001.
TEST(NightMotion, TheSkyMaskIsWhereNothingWasDrawn) {
    std::vector<uint8_t> readback(4 * 4 + 4 * 4, 7);
    const float depths[] = {0.0f, 0.000009f, 0.00002f, 0.5f};
    std::memcpy(readback.data() + 16, depths, sizeof depths);
    const WalkFrame f = walk_frame(readback, 4, {1, 2, 3, 4});
    EXPECT_EQ(f.sky, (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(f.colour.size(), 16u);
}

TEST(NightMotion, PairsCompareOnlyTheSkyOfBothFrames) {
    WalkFrame a = grey_frame(4, 10, true), b = grey_frame(4, 10, true);
    b.colour[0] = b.colour[1] = b.colour[2] = 30;  // one pixel 20 brighter
    b.sky[3] = 0;                                  // and one no longer sky
    b.colour[12] = b.colour[13] = b.colour[14] = 250;
    const PairChange c = frame_pair_change(a, b);
    EXPECT_EQ(c.compared, 3u);
    EXPECT_NEAR(c.mean, 20.0 / 3.0, 1e-4);
    EXPECT_NEAR(c.share, 1.0 / 3.0, 1e-9);
    EXPECT_NEAR(c.largest, 20.0f, 1e-4f);
    // The whole image counts every pixel.
    EXPECT_NEAR(image_pair_change(a, b), (20.0 + 240.0) / 4.0, 1e-3);
    // No pixel is sky in both: all zero.
    const PairChange none = frame_pair_change(grey_frame(4, 10, false), grey_frame(4, 90, true));
    EXPECT_EQ(none.compared, 0u);
    EXPECT_EQ(none.mean, 0.0);
    EXPECT_EQ(none.share, 0.0);
    EXPECT_EQ(none.largest, 0.0f);
}

// A night sky view fails from a largest mean of 1.0 or a share of 0.01; the valleys never do.
TEST(NightMotion, ANightSkyThatSwimsFailsTheScene) {
    const uint64_t n = 100;
    struct Case {
        const char* view;
        int changed;  // pixels of the second frame changed
        uint8_t by;   // luma steps (grey, so luma equals the byte)
        bool ok;
    };
    const Case cases[] = {
        {"night-walk-sky", 0, 0, true},        {"night-walk-sky", 99, 1, true},  // mean 0.99
        {"night-walk-sky", 100, 1, false},                                       // mean 1.0
        {"night-walk-sky-far", 1, 7, false},  // one pixel of the hundred by more than 6: share 0.01
        {"night-walk-valley", 100, 200, true}, {"day-walk-valley", 100, 200, true},
    };
    for (const Case& c : cases) {
        std::vector<WalkFrame> frames;
        for (int m = 0; m < 6; ++m)
            frames.push_back(grey_frame(n, 20, true));
        for (int i = 0; i < c.changed; ++i)
            for (int k = 0; k < 3; ++k)
                frames[1].colour[4 * i + k] = uint8_t(20 + c.by);
        WalkView view;
        view.name = c.view;
        const auto r = walk_view_measures(view, frames);
        EXPECT_EQ(r.has_value(), c.ok) << c.view << " " << c.changed << " × " << int(c.by);
        if (!r && std::string_view(c.view) == "night-walk-sky")
            EXPECT_EQ(r.error().message(),
                      "Night sky moves with the camera at night-walk-sky: mean 1.00, share 0.0000");
        if (!r && std::string_view(c.view) == "night-walk-sky-far")
            EXPECT_EQ(r.error().message(),
                      "Night sky moves with the camera at night-walk-sky-far: mean 0.07, share 0.0100");
    }
}

TEST(NightMotion, TheExposureSwingAndTheViewsKeys) {
    auto swing = [](std::array<float, 6> m0) {
        std::vector<WalkFrame> frames;
        for (float v : m0)
            frames.push_back(grey_frame(4, 10, true, v));
        WalkView view;
        view.name = "night-walk-valley";
        return *walk_view_measures(view, frames);
    };
    EXPECT_EQ(base::json::to_compact(*swing({2, 2, 2, 2, 2, 2}).find("exposure_swing_ev")), "0.0");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Value mixed = swing({1, 4, nan, 2, 2, 2});
    EXPECT_EQ(base::json::to_compact(*mixed.find("exposure_swing_ev")), "2.0");
    EXPECT_EQ(base::json::to_compact(*mixed.find("exposure")), "[1.0,4.0,null,2.0,2.0,2.0]");
    // A minimum of 0 counts as 0.000001; six zeros give log2(0), written as null.
    EXPECT_NEAR(std::get<double>(swing({0, 1, 1, 1, 1, 1}).find("exposure_swing_ev")->data), std::log2(1e6),
                1e-3);
    EXPECT_EQ(base::json::to_compact(*swing({0, 0, 0, 0, 0, 0}).find("exposure_swing_ev")), "null");
    std::string keys;
    for (const auto& [k, v] : *mixed.as_object())
        keys += k + " ";
    EXPECT_EQ(keys,
              "exposure exposure_swing_ev image_frame_change_mean sky_frame_change_max sky_frame_change_mean "
              "sky_pixels sky_pixels_changed_over_6 ");
    EXPECT_EQ(base::json::to_compact(*mixed.find("sky_pixels")), "4");
}

}  // namespace
}  // namespace mf::probe
