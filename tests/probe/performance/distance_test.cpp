#include "probe/performance/distance.h"

#include <gtest/gtest.h>

#include "save/map.h"

namespace mf::probe {
namespace {

using base::json::Value;

Value setting(std::optional<uint64_t> horizon, std::optional<uint64_t> loaded,
              std::optional<uint64_t> blades = {}) {
    Value::Object o;
    if (horizon) o.emplace("horizon_triangles", Value(*horizon));
    if (loaded) o.emplace("loaded_chunks", Value(*loaded));
    if (blades) o.emplace("meadow_blades", Value(*blades));
    return Value(std::move(o));
}

TEST(DistanceChecks, UltraMustStreamMoreThanShortAndDrawAsMuchGrassAsLow) {
    struct Case {
        Value short_view, ultra_view;
        bool passes;
    };
    const Case cases[] = {
        {setting(100, 50), setting(200, 300), true},
        {setting(200, 50), setting(200, 300), false},  // the horizon must grow
        {setting(100, 300), setting(200, 300), false},
        {setting({}, {}), setting(1, 0), true},  // Short's missing values count below any
        {setting(100, 50), setting({}, 300), false},
        {setting(100, 50), Value("no report"), false},
    };
    for (const Case& c : cases) {
        const auto r = check_distance_streaming(c.short_view, c.ultra_view);
        EXPECT_EQ(bool(r), c.passes) << base::json::to_compact(c.short_view)
                                     << base::json::to_compact(c.ultra_view);
        if (!r) EXPECT_EQ(r.error().message(), "Ultra view distance must stream more than Short");
    }
    EXPECT_TRUE(check_distance_grass(setting({}, {}, 10), setting({}, {}, 10)));
    EXPECT_TRUE(check_distance_grass(setting({}, {}, {}), setting({}, {}, {})));
    const auto less = check_distance_grass(setting({}, {}, 11), setting({}, {}, 10));
    ASSERT_FALSE(less);
    EXPECT_EQ(less.error().message(), "Ultra detail must draw at least as much grass as Low");
}

TEST(DistanceSurvey, RadiusWaterAndColourChecks) {
    const std::pair<int32_t, float> radii[] = {
        {-10, 150.0f}, {3, 150.0f}, {4, 153.0f}, {166, 639.0f}, {167, 640.0f}};
    for (const auto& [y, r] : radii)
        EXPECT_EQ(distance_survey_radius(y), r) << y;
    EXPECT_FALSE(survey_water_pixel({230, 100, 120}));
    EXPECT_TRUE(survey_water_pixel({20, 90, 100}));
    EXPECT_FALSE(survey_water_pixel({20, 100, 100}));  // blue must exceed green too

    auto tile = [](uint32_t colours) {
        auto t = std::make_shared<std::vector<std::array<uint8_t, 3>>>(4096);
        for (size_t i = 0; i < t->size(); ++i)
            (*t)[i] = {uint8_t((i % colours) * 16), 0, uint8_t(i % 2 ? 255 : 0)};
        return std::shared_ptr<const std::vector<std::array<uint8_t, 3>>>(t);
    };
    const std::vector<std::shared_ptr<const std::vector<std::array<uint8_t, 3>>>> thirteen{tile(13)};
    const SurveyCount c = count_survey_pixels(thirteen);
    EXPECT_EQ(c.pixels, 4096u);
    EXPECT_EQ(c.water, 2048u);
    // Each odd pixel has blue 255: the colours are the 13 reds, each with and without blue.
    EXPECT_EQ(c.colours, 26u);
    EXPECT_TRUE(check_survey(1, {4096, 0, 13}));
    const auto uniform = check_survey(1, {4096, 0, 12});
    ASSERT_FALSE(uniform);
    EXPECT_EQ(uniform.error().message(), "Map colours too uniform: 12");
    const auto none = check_survey(0, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Map survey incomplete: 0 cells");
    EXPECT_EQ(check_survey(2, {4096, 0, 40}).error().message(), "Map survey incomplete: 4096 cells");
}

TEST(DistanceSurvey, RevealedAreaIsFourSquareMetresACell) {
    save::MapState map(7);
    EXPECT_EQ(revealed_area_m2(map), 0.0f);
    save::update_map_survey(map, 0.5f, 60.0f, 0.5f, 150.0f);
    const float area = revealed_area_m2(map);
    // A disc of 150 m is about 70,686 m².
    EXPECT_NEAR(area, 3.14159f * 150.0f * 150.0f, 2000.0f);
    EXPECT_EQ(std::fmod(area, 4.0f), 0.0f);
}

TEST(DistanceStreaming, OnlyAHorizonReplacesThePendingFarMap) {
    gpu::StreamingUpdate pending;
    pending.horizon.emplace();
    pending.horizon->cards = 1;
    gpu::StreamingUpdate far_only;
    far_only.far_bake = std::make_shared<world::FarBake>();
    far_only.meshes.emplace_back();
    merge_distance_pass(pending, std::move(far_only));
    EXPECT_EQ(pending.horizon->cards, 1u);
    EXPECT_EQ(pending.far_bake, nullptr);
    EXPECT_EQ(pending.meshes.size(), 1u);
    gpu::StreamingUpdate recentred;
    recentred.horizon.emplace();
    recentred.horizon->cards = 2;
    recentred.far_bake = std::make_shared<world::FarBake>();
    recentred.evicted.push_back({3, 4});
    merge_distance_pass(pending, std::move(recentred));
    EXPECT_EQ(pending.horizon->cards, 2u);
    EXPECT_NE(pending.far_bake, nullptr);
    EXPECT_EQ(pending.evicted.size(), 1u);
}

}  // namespace
}  // namespace mf::probe
