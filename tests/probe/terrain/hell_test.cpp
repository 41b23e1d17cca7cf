#include "probe/terrain/hell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;

TEST(HellPixels, LavaBrightAndRedDominantPixelsAtTheirEdges) {
    struct Case {
        std::vector<uint8_t> px;
        uint64_t bright, red;
    };
    const std::vector<Case> cases = {
        {{201, 71, 100, 0}, 1, 1},    {{200, 71, 100, 0}, 0, 1},  // red not above 200
        {{201, 70, 100, 0}, 0, 1},                                // green not above 70
        {{230, 90, 120, 0}, 0, 1},                                // blue not below 120
        {{210, 90, 110, 0}, 0, 1},                                // red exactly 100 above blue
        {{41, 0, 20, 0}, 0, 1},                                   // red 21 above blue
        {{40, 0, 20, 0}, 0, 0},                                   // exactly 20 above
        {{255, 255, 255, 255}, 0, 0},                             // white is neither
        {{201, 71, 100}, 0, 0},                                   // a short tail is no pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_lava_bright_pixels(c.px), c.bright) << int(c.px[0]) << "," << int(c.px[1]);
        EXPECT_EQ(count_red_dominant_pixels(c.px), c.red) << int(c.px[0]) << "," << int(c.px[2]);
    }
    const std::vector<uint8_t> two = {100, 0, 0, 9, 0, 100, 0, 9, 7};
    EXPECT_NEAR(frame_luma_sum(two), 21.26 + 71.52, 1e-9);
}

Value hell_survey_doc(Value lava, Value median, size_t biomes) {
    Value::Object b;
    for (size_t i = 0; i < biomes; ++i)
        b.emplace("b" + std::to_string(i), Value(uint64_t{1}));
    return Value(Value::Object{{"lava_fraction_of_open", std::move(lava)},
                               {"cavern_height_m", Value(Value::Object{{"median", std::move(median)}})},
                               {"biomes", Value(std::move(b))}});
}

TEST(HellSurveyChecks, LavaShareCavernHeightAndBiomesInOrder) {
    struct Case {
        Value doc;
        std::string failure;  // the message's start, empty when it passes
    };
    const std::vector<Case> cases = {
        {hell_survey_doc(Value(0.1), Value(int64_t{60}), 4), ""},
        {hell_survey_doc(Value(0.75), Value(uint64_t{200}), 5), ""},
        {hell_survey_doc(Value(0.0999), Value(int64_t{60}), 4), "Hell lava coverage out of range: "},
        {hell_survey_doc(Value(0.7501), Value(int64_t{60}), 4), "Hell lava coverage out of range: "},
        {hell_survey_doc(Value(uint64_t{1}), Value(int64_t{60}), 4), "Hell lava coverage out of range: "},
        {hell_survey_doc(Value("0.3"), Value(int64_t{60}), 4), "Hell lava coverage out of range: "},
        {hell_survey_doc(Value(0.3), Value(60.0), 4), "Hell cavern too low: "},  // a float is no height
        {hell_survey_doc(Value(0.3), Value(int64_t{59}), 4), "Hell cavern too low: "},
        {hell_survey_doc(Value(0.3), Value(int64_t{60}), 3), "Hell biomes missing: "},
        // The first failing check is the one reported.
        {hell_survey_doc(Value(0.9), Value(int64_t{10}), 0), "Hell lava coverage out of range: "},
    };
    for (const Case& c : cases) {
        const auto r = check_hell_survey(c.doc);
        if (c.failure.empty()) {
            EXPECT_TRUE(r.has_value()) << base::json::to_compact(c.doc);
            continue;
        }
        ASSERT_FALSE(r.has_value()) << base::json::to_compact(c.doc);
        const std::string message = r.error().message();
        EXPECT_EQ(message.rfind(c.failure, 0), 0u) << message;
        // The survey is quoted compactly after the message.
        EXPECT_NE(message.find(base::json::to_compact(c.doc)), std::string::npos) << message;
    }
    EXPECT_FALSE(check_hell_survey(Value(Value::Object{})).has_value());
}

double hell_num(const Value& v, std::string_view key) {
    const Value* x = v.find(key);
    if (const auto* d = std::get_if<double>(&x->data)) return *d;
    return double(std::get<uint64_t>(x->data));
}

TEST(HellLavaLight, QuantilesOfTheSortedSamplesAndTheDarkTest) {
    const LavaLight none = summarise_lava_light({});
    EXPECT_EQ(hell_num(none.summary, "samples"), 0.0);
    EXPECT_EQ(hell_num(none.summary, "p10"), 0.0);
    EXPECT_EQ(hell_num(none.summary, "median"), 0.0);
    EXPECT_EQ(hell_num(none.summary, "p90"), 0.0);
    EXPECT_FALSE(none.lit);

    const LavaLight one = summarise_lava_light({0.5f});
    for (const char* q : {"p10", "median", "p90"})
        EXPECT_FLOAT_EQ(float(hell_num(one.summary, q)), 0.5f) << q;
    EXPECT_TRUE(one.lit);

    // Eleven samples out of order: indices trunc(q × 10) of the sorted list.
    std::vector<float> s = {1.0f, 0.0f, 0.9f, 0.1f, 0.8f, 0.2f, 0.7f, 0.3f, 0.6f, 0.4f, 0.5f};
    const LavaLight many = summarise_lava_light(s);
    EXPECT_FLOAT_EQ(float(hell_num(many.summary, "p10")), 0.1f);
    EXPECT_FLOAT_EQ(float(hell_num(many.summary, "median")), 0.5f);
    EXPECT_FLOAT_EQ(float(hell_num(many.summary, "p90")), 0.9f);

    // The median must be above 0.05 and the p90 above 0.3.
    EXPECT_FALSE(summarise_lava_light({0.05f}).lit);
    // Two samples: both quantiles read index 0, so the p90 is the smaller one.
    EXPECT_FALSE(summarise_lava_light({0.0501f, 0.31f}).lit);
    EXPECT_FALSE(summarise_lava_light({0.3f, 0.3f, 0.3f}).lit);
    EXPECT_TRUE(summarise_lava_light({0.31f, 0.31f, 0.31f}).lit);
}

TEST(HellFall, DropTopAndTicksOfTheFall) {
    // Room for the full drop: 36 above the floor.
    EXPECT_EQ(hell_drop_top(-5, 120), 31);
    // A low roof clips the drop to 10 below it, below the 20 the landing check asks.
    EXPECT_EQ(hell_drop_top(0, 25) - 0, 15);
    // A roof lower still keeps a drop of 2.
    EXPECT_EQ(hell_drop_top(4, 10), 6);
    EXPECT_EQ(hell_fall_ticks(36), 488u);
    EXPECT_EQ(hell_fall_ticks(0), 180u);
    EXPECT_EQ(hell_fall_ticks(20), 351u);
}

world::HellCell hell_shrine(int32_t x, int32_t z) {
    return {1, x, 40, z};
}

TEST(HellShrine, NearestOfTheNineCellsFirstOnEqualDistance) {
    // Two shrines 10 blocks off: the one of the cell met first (dz outer, dx inner) stays.
    const auto cells = [](int32_t cx, int32_t cz) {
        if (cx == 1 && cz == 0) return hell_shrine(362, 100);  // met second (dz 0)
        if (cx == 0 && cz == -1) return hell_shrine(352, 90);  // met first (dz −1)
        if (cx == 2 && cz == 1) return hell_shrine(600, 300);  // farther
        return world::HellCell{};
    };
    const auto s = nearest_shrine(352.0f, 100.0f, cells);
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[0], 352);
    EXPECT_EQ((*s)[1], 40);
    EXPECT_EQ((*s)[2], 90);
    // The cells searched are those around the point's own 352-block cell.
    const auto far = [](int32_t cx, int32_t cz) { return cx == 3 ? hell_shrine(1100, 0) : world::HellCell{}; };
    EXPECT_FALSE(nearest_shrine(352.0f, 100.0f, far));
    EXPECT_TRUE(nearest_shrine(-1.0f, -1.0f, [](int32_t cx, int32_t cz) {
        return cx == -2 && cz == -2 ? hell_shrine(-600, -600) : world::HellCell{};
    }));
}

world::HellColumn hell_open_column(int32_t floor, int32_t ceiling, int32_t lava, bool fall) {
    world::HellColumn c;
    c.floor = floor;
    c.ceiling = ceiling;
    c.lava_level = lava;
    c.lava_column = fall;
    return c;
}

TEST(HellView, ColumnKindsAndTheLavaTarget) {
    world::HellColumn solid = hell_open_column(0, 80, 10, false);
    solid.solid = true;
    const struct {
        world::HellColumn c;
        bool open, dry, lit;
    } cases[] = {
        {hell_open_column(0, 80, -12, false), true, true, false},
        {hell_open_column(0, 80, 0, false), true, true, false},  // lava level at the floor holds none
        {hell_open_column(0, 80, 1, false), true, false, true},
        {hell_open_column(0, 80, -12, true), true, false, true},
        {hell_open_column(10, 10, -12, false), false, false, false},
        {solid, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hell_open(c.c), c.open);
        EXPECT_EQ(hell_dry(c.c), c.dry);
        EXPECT_EQ(hell_lava_lit(c.c), c.lit);
    }

    const auto dry = [](int32_t, int32_t) { return hell_open_column(0, 80, -12, false); };
    EXPECT_FALSE(lava_view_target(0, 0, dry));
    // The first ring is 8 blocks out, direction 0 along +x: a pool there aims 6 over its surface.
    const auto pool = [](int32_t x, int32_t z) {
        return x == 8 && z == 0 ? hell_open_column(0, 80, 5, false) : hell_open_column(0, 80, -12, false);
    };
    const auto t = lava_view_target(0, 0, pool);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[0], 8.0f);
    EXPECT_EQ((*t)[1], 11.0f);
    EXPECT_EQ((*t)[2], 0.0f);
    // A lava fall aims 6 over its roof; a nearer ring wins over a farther one.
    const auto fall = [](int32_t x, int32_t z) {
        if (x == 100 && z == 8) return hell_open_column(0, 80, -12, true);
        if (x == 112 && z == 0) return hell_open_column(0, 80, 5, false);
        return hell_open_column(0, 80, -12, false);
    };
    const auto f = lava_view_target(100, 0, fall);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)[1], 86.0f);
    // Nothing beyond the last ring (116).
    const auto beyond = [](int32_t x, int32_t) {
        return x >= 120 ? hell_open_column(0, 80, 5, false) : hell_open_column(0, 80, -12, false);
    };
    EXPECT_FALSE(lava_view_target(0, 0, beyond));
}

}  // namespace
}  // namespace mf::probe
