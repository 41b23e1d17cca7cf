#include "probe/light/far_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/json.h"

namespace mf::probe {
namespace {

// Ground of a test world: `level` everywhere except the listed columns.
HeightFn heights(int32_t level, std::map<std::pair<int32_t, int32_t>, int32_t> columns = {}) {
    return [level, columns](int32_t x, int32_t z) {
        const auto it = columns.find({x, z});
        return it == columns.end() ? level : it->second;
    };
}

// The first direction with ground above 4 at the distance wins, in the fixed order; without one
// the hamlet lies along +x at the spawn cell's own height.
TEST(FarLights, HamletTakesTheFirstDirectionWithGroundAboveFour) {
    const std::array<int32_t, 3> spawn{10, 30, -20};
    struct Case {
        std::map<std::pair<int32_t, int32_t>, int32_t> high;
        std::array<int32_t, 3> direction, centre;
    } cases[] = {
        {{{{80, -20}, 5}}, {1, 0, 0}, {80, 5, -20}},
        {{{{80, -20}, 4}, {{10, 50}, 9}}, {0, 0, 1}, {10, 9, 50}},
        {{{{-60, -20}, 7}, {{-60, 50}, 8}}, {-1, 0, 0}, {-60, 7, -20}},
        {{{{-60, 50}, 6}}, {-1, 0, 1}, {-60, 6, 50}},
        {{}, {1, 0, 0}, {80, 30, -20}},
    };
    for (const Case& c : cases) {
        const Hamlet h = far_lights_hamlet(spawn, 70, heights(2, c.high));
        EXPECT_EQ(h.direction, c.direction);
        EXPECT_EQ(h.centre, c.centre);
    }
}

// Twelve torches on a 4 x 3 grid 5 apart, each on its column's ground; columns below 4 get none.
TEST(FarLights, TorchesStandOnTheGridAndSkipLowGround) {
    const auto all = far_lights_torches({100, 9, 50}, heights(12, {{{98, 45}, 4}}));
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.front().pos, (world::BlockPos{93, 12, 45}));
    EXPECT_EQ(all[1].pos, (world::BlockPos{98, 4, 45}));
    EXPECT_EQ(all.back().pos, (world::BlockPos{108, 12, 55}));
    for (const auto& e : all)
        EXPECT_EQ(e.block, world::Block::Torch);
    EXPECT_EQ(far_lights_torches({100, 9, 50}, heights(12, {{{93, 45}, 3}})).size(), 11u);
    EXPECT_TRUE(far_lights_torches({100, 3, 50}, heights(3)).empty());
}

// The eye rises 0.04 a block of distance above 12 over the ground, low ground counting as 3.
TEST(FarLights, EyeRisesWithDistanceAboveTheSpawnColumn) {
    EXPECT_EQ(far_lights_eye({4, 0, -7}, 20, 70),
              (std::array<float, 3>{4.5f, 20.0f + 12.0f + 0.04f * 70.0f, -6.5f}));
    EXPECT_EQ(far_lights_eye({4, 0, -7}, 2, 400)[1], 15.0f + 0.04f * 400.0f);
    EXPECT_EQ(far_lights_eye({4, 0, -7}, 4, 0)[1], 16.0f);
}

// A ridge halfway raises the eye until the line passes 1.5 over it; what stands on the hamlet's
// grid or on the eye's own column is not in the way.
TEST(FarLights, SightHeightClearsWhatStandsBetween) {
    const std::array<float, 3> eye{0.5f, 24.8f, 0.5f}, target{70.5f, 11.0f, 0.5f};
    const std::array<int32_t, 3> centre{70, 10, 0};
    struct Case {
        std::map<std::pair<int32_t, int32_t>, float> tall;
        float need;
    } cases[] = {
        {{{{35, 0}, 30.0f}}, (30.0f + 1.5f - 11.0f * 0.5f) / 0.5f},
        {{{{63, 0}, 60.0f}, {{0, 0}, 80.0f}}, -1.0f},
        {{{{78, 0}, 60.0f}}, -1.0f},
    };
    for (const Case& c : cases) {
        const auto top = [&](int32_t x, int32_t z) {
            const auto it = c.tall.find({x, z});
            return it == c.tall.end() ? 10.0f : it->second;
        };
        const float need = far_lights_sight_height(eye, target, centre, top);
        if (c.need < 0.0f)
            EXPECT_LT(need, eye[1]);
        else
            EXPECT_FLOAT_EQ(need, c.need);
    }
}

// The first direction the usual eye sees wins; when woods hide them all, the eye rises to see the
// one needing the least, by 96 at most.
TEST(FarLights, ViewPlanPrefersASeenHamletThenRaisesTheEye) {
    const std::array<int32_t, 3> spawn{0, 10, 0};
    const HeightFn ground = heights(10);
    const std::array<float, 3> usual = far_lights_eye(spawn, 10, 70);

    const FarViewPlan open = far_lights_view_plan(spawn, 70, ground, [](int32_t, int32_t) { return 10.0f; });
    EXPECT_EQ(open.hamlet.direction, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(open.eye, usual);
    EXPECT_EQ(open.raised, 0.0f);

    // A ridge across +x only: the next direction, +z, is seen from the usual eye.
    const FarViewPlan ridge = far_lights_view_plan(
        spawn, 70, ground, [](int32_t x, int32_t) { return x >= 30 && x <= 40 ? 40.0f : 10.0f; });
    EXPECT_EQ(ridge.hamlet.direction, (std::array<int32_t, 3>{0, 0, 1}));
    EXPECT_EQ(ridge.eye, usual);

    // A wood all round: the eye rises just enough to see over it.
    const auto ring = [](float tall) {
        return [tall](int32_t x, int32_t z) {
            const float r = std::hypot(float(x), float(z));
            return r >= 30.0f && r <= 36.0f ? tall : 10.0f;
        };
    };
    const FarViewPlan wood = far_lights_view_plan(spawn, 70, ground, ring(30.0f));
    EXPECT_GT(wood.raised, 0.0f);
    EXPECT_LT(wood.raised, 96.0f);
    EXPECT_FLOAT_EQ(wood.eye[1], usual[1] + wood.raised);
    const std::array<int32_t, 3>& c = wood.hamlet.centre;
    const std::array<float, 3> target{float(c[0]) + 0.5f, float(c[1]) + 1.0f, float(c[2]) + 0.5f};
    EXPECT_FLOAT_EQ(far_lights_sight_height(wood.eye, target, c, ring(30.0f)), wood.eye[1]);

    EXPECT_EQ(far_lights_view_plan(spawn, 70, ground, ring(400.0f)).raised, 96.0f);
}

// Only pixels brighter by more than 5 count; losses add nothing to the gain; lists of other
// lengths compare over their common pixels.
TEST(FarLights, BrighteningCountsCommonPixelsAndPositiveGains) {
    const std::vector<double> base{10.0, 10.0, 10.0, 50.0, 0.0};
    const std::vector<double> lit{15.0, 15.5, 0.0, 80.25, 100.0, 999.0};
    const Brightening b = brightening(base, lit);
    EXPECT_EQ(b.pixels, 3u);
    EXPECT_EQ(b.gain, std::round(5.0 + 5.5 + 30.25 + 100.0));
    EXPECT_EQ(brightening(std::vector<double>{0.0}, std::vector<double>{0.5}).gain, 1.0);
    const std::vector<uint8_t> rgba{255, 0, 0, 7, 0, 255, 0, 7, 0, 0, 255, 7, 9};
    const auto luma = frame_lumas(rgba);
    ASSERT_EQ(luma.size(), 3u);
    EXPECT_DOUBLE_EQ(luma[0], 0.2126 * 255);
    EXPECT_DOUBLE_EQ(luma[1], 0.7152 * 255);
    EXPECT_DOUBLE_EQ(luma[2], 0.0722 * 255);
}

// The view passes only with more than 20 pixels beyond the bare models, torches and far pools.
TEST(FarLights, ViewFailsWithoutMarginTorchesOrPools) {
    struct Case {
        uint64_t lit, bare, torches, pools;
        bool fails;
    } cases[] = {{120, 100, 12, 3, true},
                 {121, 100, 12, 3, false},
                 {5000, 0, 0, 3, true},
                 {5000, 0, 12, 0, true},
                 {21, 0, 1, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(far_lights_view_failure("v", c.lit, c.bare, c.torches, c.pools).has_value(), c.fails)
            << c.lit << " " << c.bare << " " << c.torches << " " << c.pools;
    EXPECT_EQ(*far_lights_view_failure("far-lights-70m", 120, 100, 12, 3),
              "far-lights-70m: the torches do not show from afar (120 pixels lit, 100 with the bare models)");
}

// Both failures are written under "failures" and joined in view order as the error; without
// failures the written object is returned.
TEST(FarLights, FinishWritesTheFileAndJoinsFailures) {
    const auto dir = std::filesystem::temp_directory_path() / "far_lights_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto read = [&] {
        std::ifstream in(dir / "far-lights.json");
        std::stringstream s;
        s << in.rdbuf();
        return base::json::parse(s.str());
    };
    base::json::Value::Object views;
    views.emplace("far-lights-70m", base::json::Value(uint64_t{1}));
    auto bad = finish_far_lights(dir, views, {"a: x", "b: y"});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "a: x; b: y");
    auto doc = read();
    ASSERT_TRUE(doc);
    const auto* failures = doc->find("failures");
    ASSERT_TRUE(failures && failures->as_array());
    EXPECT_EQ(failures->as_array()->size(), 2u);
    EXPECT_TRUE(doc->find("far-lights-70m"));
    auto good = finish_far_lights(dir, views, {});
    ASSERT_TRUE(good);
    EXPECT_EQ(base::json::to_compact(*good), base::json::to_compact(*read()));
    EXPECT_TRUE(read()->find("failures")->as_array()->empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mf::probe
