#include "probe/terrain/island_survey.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

using F3 = std::array<float, 3>;

TEST(IslandSurvey, CamerasStandBesideTheReefAndBehindThePeak) {
    struct Case {
        std::array<int32_t, 3> coast, reef, peak, river;
        F3 beach_eye, beach_target, range_eye, range_target;
    };
    const Case cases[] = {
        {{100, 5, 0},
         {0, -4, 0},
         {0, 80, 0},
         {100, 2, 0},
         {0, 9, -12},
         {105, 5, -19},
         {-7, 89, 0},
         {100, 13, 0}},
        {{0, 5, 100},
         {0, -4, 0},
         {0, 80, 0},
         {0, 2, -50},
         {12, 9, 0},
         {19, 5, 105},
         {0, 89, 7},
         {0, 13, -50}},
        // Coast over the reef column, river under the peak: no direction, no offsets.
        {{30, 5, 40}, {30, -4, 40}, {5, 60, 6}, {5, 1, 6}, {30, 9, 40}, {30, 5, 40}, {5, 69, 6}, {5, 12, 6}},
    };
    SeabedShot kelp;
    kelp.found = true;
    kelp.camera = {{1, 2, 3}, {4, 5, 6}, 1.1519173f};
    for (const Case& c : cases) {
        ProbeWorldReport spots;
        spots.coast = c.coast;
        spots.reef = c.reef;
        spots.peak = c.peak;
        spots.river = c.river;
        const auto shots = island_survey_shots(spots, kelp);
        EXPECT_STREQ(shots[0].name, "ocean-beach");
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(shots[0].camera.eye[i], c.beach_eye[i], 1e-4f);
            EXPECT_NEAR(shots[0].camera.target[i], c.beach_target[i], 1e-4f);
            EXPECT_NEAR(shots[1].camera.eye[i], c.range_eye[i], 1e-4f);
            EXPECT_NEAR(shots[1].camera.target[i], c.range_target[i], 1e-4f);
        }
        EXPECT_FLOAT_EQ(shots[0].camera.fov, 1.1868238f);
        EXPECT_FALSE(shots[0].under_water || shots[1].under_water);
        EXPECT_STREQ(shots[2].name, "coastal-seagrass");
        EXPECT_TRUE(shots[2].under_water);
        EXPECT_EQ(shots[2].camera.eye, kelp.camera.eye);
    }
}

TEST(IslandSurvey, TheNearestKelpBedWinsAndTheFirstMetOnATie) {
    struct Case {
        std::vector<std::array<int32_t, 2>> beds;
        std::array<int32_t, 2> chosen;  // {99, 99}: none
    };
    const Case cases[] = {
        {{{3, 4}, {-5, 0}}, {-5, 0}},  // both at 25: dz runs from −26 upward
        {{{26, -26}, {0, 7}, {0, -7}}, {0, -7}},
        {{{-26, 26}}, {-26, 26}},  // the search reaches both corners
        {{{27, 0}}, {99, 99}},     // out of reach
        {{}, {99, 99}},
    };
    for (const Case& c : cases) {
        const SeabedShot best = nearest_kelp_bed([&](int32_t dx, int32_t dz) {
            SeabedShot s;
            for (const auto& b : c.beds)
                if (b[0] == dx && b[1] == dz) {
                    s.found = true;
                    s.offset_sq = dx * dx + dz * dz;
                    s.camera.eye = {float(dx), 0.0f, float(dz)};
                }
            return s;
        });
        if (c.chosen[0] == 99) {
            EXPECT_FALSE(best.found);
            continue;
        }
        ASSERT_TRUE(best.found);
        EXPECT_EQ(best.camera.eye[0], float(c.chosen[0]));
        EXPECT_EQ(best.camera.eye[2], float(c.chosen[1]));
    }
}

}  // namespace
}  // namespace mf::probe
