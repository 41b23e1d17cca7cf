#include "probe/island_survey.h"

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

// The frames of one shot: chunk uploads and far tiles as each frame reports them, scripted.
TEST(IslandSurvey, AShotWaitsForChunkUploadsAndTheFarTerrainAroundItsEye) {
    struct Frame {
        uint64_t queued;
        uint64_t far_wanted;
        bool far_complete;
        uint64_t seconds;  // the clock when the frame is judged
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        uint64_t rendered;  // frames rendered before the shot
        uint64_t pumps;
    };
    const Case cases[] = {
        {"chunks drain, far terrain whole", {{3, 40, true, 0}, {1, 40, true, 0}, {0, 40, true, 0}}, 3, 0},
        {"far tiles come in through streaming",
         {{0, 40, false, 0}, {0, 40, false, 1}, {0, 40, true, 2}},
         3,
         2},
        {"chunks and far tiles together", {{2, 40, false, 0}, {0, 40, true, 0}}, 2, 1},
        {"no far terrain planned", {{0, 0, false, 0}}, 1, 0},
        {"the far wait ends after 64 s",
         {{0, 40, false, 10}, {0, 40, false, 64}, {0, 40, false, 65}, {0, 40, false, 66}},
         3,
         2},
        {"chunks still drain after the far wait ended", {{4, 40, false, 65}, {0, 40, false, 66}}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t rendered = 0, pumps = 0, pauses = 0, pumped_meshes_seen = 0;
        ShotFrameSteps steps;
        steps.render = [&](gpu::StreamingUpdate& update) -> Result<gpu::RenderStats> {
            // The pump's update reaches the next frame.
            if (!update.evicted.empty()) ++pumped_meshes_seen;
            const Frame& f = c.frames.at(std::min<size_t>(rendered, c.frames.size() - 1));
            ++rendered;
            gpu::RenderStats s;
            s.upload.queued = f.queued;
            s.far_voxels.wanted = f.far_wanted;
            s.far_voxels.complete = f.far_complete;
            return s;
        };
        steps.pump = [&] {
            ++pumps;
            gpu::StreamingUpdate u;
            u.evicted.push_back({int32_t(pumps), 0});
            return u;
        };
        steps.elapsed_seconds = [&] {
            return c.frames.at(std::min<size_t>(rendered - 1, c.frames.size() - 1)).seconds;
        };
        steps.pause = [&] { ++pauses; };
        ASSERT_TRUE(render_until_whole(steps, {}, "shot"));
        EXPECT_EQ(rendered, c.rendered);
        EXPECT_EQ(pumps, c.pumps);
        EXPECT_EQ(pauses, c.pumps);
        EXPECT_EQ(pumped_meshes_seen, c.pumps);
    }
}

TEST(IslandSurvey, AFailedFrameEndsTheShot) {
    ShotFrameSteps steps;
    steps.render = [](gpu::StreamingUpdate&) -> Result<gpu::RenderStats> { return fail("device lost"); };
    steps.pump = [] { return gpu::StreamingUpdate{}; };
    steps.elapsed_seconds = [] { return uint64_t{0}; };
    steps.pause = [] {};
    const auto r = render_until_whole(steps, {}, "shot");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "device lost");
}

}  // namespace
}  // namespace mf::probe
