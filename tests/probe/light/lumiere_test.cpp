#include "probe/light/lumiere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gpu/lights/light_field.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(LumiereField, CellSamplesInsideTheGridOnly) {
    // Every cell holds a sample, so that a cell past one side, read as its neighbour in the bytes,
    // would give one; cell (4, 2, 5) was never baked.
    std::vector<uint8_t> bytes(gpu::kFieldBytes, 0);
    const glm::ivec3 origin{-20, 40, 100};
    std::fill_n(&bytes[gpu::field_index(4, 2, 5) * 4], 4, uint8_t{255});
    uint8_t* c = &bytes[gpu::field_index(3, 2, 5) * 4];
    c[0] = 127, c[1] = 254, c[2] = 0, c[3] = 51;
    const auto s = field_cell_sample(bytes, origin, origin + glm::ivec3{3, 2, 5});
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->x, 0.5f);
    EXPECT_FLOAT_EQ(s->y, 1.0f);
    EXPECT_FLOAT_EQ(s->z, 0.0f);
    EXPECT_FLOAT_EQ(s->w, 0.2f);

    // The grid's far corner is inside; one step past any side is not.
    EXPECT_TRUE(field_cell_sample(bytes, origin, origin + glm::ivec3{39, 29, 39}));
    const glm::ivec3 outside[] = {{40, 2, 5}, {3, 30, 5}, {3, 2, 40}, {-1, 2, 5}, {3, -1, 5}, {3, 2, -1}};
    for (const glm::ivec3& d : outside)
        EXPECT_FALSE(field_cell_sample(bytes, origin, origin + d)) << d.x << " " << d.y << " " << d.z;
    EXPECT_FALSE(field_cell_sample(bytes, origin, origin + glm::ivec3{4, 2, 5}));  // all 255
    // A field too short for the whole grid gives nothing, even where its bytes hold a sample.
    const std::vector<uint8_t> short_field(bytes.begin(), bytes.begin() + gpu::kFieldCells * 4 - 1);
    EXPECT_FALSE(field_cell_sample(short_field, origin, origin + glm::ivec3{3, 2, 5}));
}

TEST(LumiereField, SampleStatisticsMeansAndEmpty) {
    EXPECT_EQ(sample_statistics({}), Value(Value::Object{{"probes", Value(0)},
                                                         {"sky", Value(nullptr)},
                                                         {"bounce_luma", Value(nullptr)},
                                                         {"bounce_rgb", Value(nullptr)}}));
    const std::vector<glm::vec4> samples{{0.2f, 0.4f, 0.1f, 1.0f}, {0.4f, 0.2f, 0.3f, 0.5f}};
    const Value v = sample_statistics(samples);
    auto num = [&](std::string_view key) { return std::get<double>(v.find(key)->data); };
    EXPECT_EQ(v.find("probes")->data, Value(2).data);
    EXPECT_DOUBLE_EQ(num("sky"), double(0.75f));
    // Luma of (0.3, 0.3, 0.2): 0.2926, rounded to 3 decimals.
    EXPECT_DOUBLE_EQ(num("bounce_luma"), double(0.293f));
    const auto& rgb = *v.find("bounce_rgb")->as_array();
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_DOUBLE_EQ(std::get<double>(rgb[0].data), double(0.3f));
    EXPECT_DOUBLE_EQ(std::get<double>(rgb[2].data), double(0.2f));
}

TEST(LumiereField, PlacesFallBackToTheMeadowWithoutATown) {
    ProbeWorldReport spots;
    spots.wood = {120, 70, -45};
    const auto none = lumiere_places(spots, {-3.7f, 80.0f, 9.9f}, std::nullopt);
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].name, "forest");
    EXPECT_EQ(std::pair(none[0].x, none[0].z), std::pair(120, -45));
    EXPECT_EQ(none[1].name, "meadow");
    EXPECT_EQ(std::pair(none[1].x, none[1].z), std::pair(-3, 9));
    EXPECT_EQ(none[2].name, "town");
    EXPECT_EQ(std::pair(none[2].x, none[2].z), std::pair(-3, 9));

    const auto town = lumiere_places(spots, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1e12f},
                                     std::array<int32_t, 4>{-100, 30, 49, 20});
    EXPECT_EQ(std::pair(town[1].x, town[1].z), std::pair(0, std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(std::pair(town[2].x, town[2].z), std::pair(-76, 40));
}

Value place(std::optional<double> sky_with, std::optional<double> sky_without, std::optional<double> bounce) {
    auto num = [](std::optional<double> v) { return v ? Value(*v) : Value(nullptr); };
    return Value(Value::Object{
        {"with_crowns",
         Value(Value::Object{{"under_crowns", Value(Value::Object{{"sky", num(sky_with)}})},
                             {"open_ground", Value(Value::Object{{"bounce_luma", num(bounce)}})}})},
        {"without_crowns_control",
         Value(Value::Object{{"under_crowns", Value(Value::Object{{"sky", num(sky_without)}})}})}});
}

TEST(LumiereField, CrownAndBounceChecks) {
    struct Case {
        const char* what;
        std::vector<Value> places;
        const char* error;  // nullptr: passes
    };
    const double dimmed = double(0.5f) - 0.08 - 1e-9;
    const Case cases[] = {
        {"crowns dim, bounce in the town",
         {place(0.3, 0.6, 0.0), place({}, {}, {}), place({}, {}, 0.02)},
         nullptr},
        {"no crowns at the forest", {place({}, {}, 0.5)}, nullptr},
        {"crowns without a control", {place(0.9, {}, 0.5)}, nullptr},
        {"just dimmed enough", {place(dimmed, 0.5f, 0.5)}, nullptr},
        {"dimmed by exactly 0.08",
         {place(0.42, 0.5, 0.5)},
         "Tree crowns do not dim the sky beneath them (with 0.42, without 0.5)"},
        {"crowns brighten",
         {place(0.7, 0.5, 0.5)},
         "Tree crowns do not dim the sky beneath them (with 0.7, without 0.5)"},
        {"bounce at exactly 0.01",
         {place({}, {}, 0.01), place({}, {}, 0.005)},
         "Sunlit open ground returns no bounce light (0.01); see lumiere-field.json"},
        {"no bounce anywhere",
         {place({}, {}, {}), place({}, {}, {})},
         "Sunlit open ground returns no bounce light (0); see lumiere-field.json"},
        {"a single-precision bounce",
         {place({}, {}, double(0.005f))},
         "Sunlit open ground returns no bounce light (0.004999999888241291); see lumiere-field.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = check_light_field_places(c.places);
        if (!c.error) {
            EXPECT_TRUE(r) << r.error().message();
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
}

TEST(LumiereView, PixelsFallIntoRegions) {
    // With the identity as the inverse view-projection, the one pixel of a 1 x 1 frame lies at
    // (0, 0, depth).
    const glm::mat4 identity(1.0f);
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const glm::vec3 toward_x = glm::normalize(glm::vec3{1.0f, 1.0f, 0.0f});
    const glm::vec3 away_x = glm::normalize(glm::vec3{-1.0f, 1.0f, 0.0f});
    using Crowns = std::vector<std::array<float, 5>>;
    struct Case {
        const char* what;
        float with_trees, ground;
        Crowns crowns;
        glm::vec3 sun;
        ViewRegion region;
    };
    const Case cases[] = {
        {"nothing drawn", 0.000002f, 0.0f, {}, up, ViewRegion::Sky},
        {"just past the far value", 0.0000025f, 0.0000025f, {}, up, ViewRegion::OpenGroundSunlit},
        {"nearer with the trees", 0.5f, 0.4989f, {}, up, ViewRegion::Trees},
        {"below a crown", 0.5f, 0.5f, {{0.0f, 3.0f, 0.5f, 5.0f, 2.0f}}, up, ViewRegion::UnderCrowns},
        {"inside the radius, above the top",
         0.5f,
         0.5f,
         {{0.0f, -5.0f, 0.5f, -0.1f, 2.0f}},
         up,
         ViewRegion::OpenGroundSunlit},
        {"beside a crown, the sun behind it",
         0.5f,
         0.5f,
         {{3.0f, 3.0f, 0.5f, 5.0f, 2.0f}},
         toward_x,
         ViewRegion::OpenGroundCrownShadow},
        {"beside a crown, the sun elsewhere",
         0.5f,
         0.5f,
         {{3.0f, 3.0f, 0.5f, 5.0f, 2.0f}},
         away_x,
         ViewRegion::OpenGroundSunlit},
        // A flat crown still has half a block of height: a low sun's ray passing 0.1 to 0.5 below
        // it is in its shadow.
        {"under a flat crown's edge",
         0.5f,
         0.5f,
         {{3.0f, 0.6f, 0.5f, 0.6f, 2.0f}},
         glm::normalize(glm::vec3{1.0f, 0.1f, 0.0f}),
         ViewRegion::OpenGroundCrownShadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float a[] = {c.with_trees}, b[] = {c.ground};
        const auto classes = classify_view_pixels(a, b, 1, 1, identity, c.crowns, c.sun);
        ASSERT_EQ(classes.size(), 1u);
        EXPECT_EQ(int(classes[0]), int(c.region));
    }
    // Pixel centres: the second pixel of a 2 x 1 frame sits at NDC x 0.5.
    const float a[] = {0.5f, 0.5f}, b[] = {0.5f, 0.5f};
    const Crowns crown{{0.5f, -5.0f, 0.5f, 5.0f, 0.1f}};
    const auto classes = classify_view_pixels(a, b, 2, 1, identity, crown, up);
    EXPECT_EQ(int(classes[0]), int(ViewRegion::OpenGroundSunlit));
    EXPECT_EQ(int(classes[1]), int(ViewRegion::UnderCrowns));
}

TEST(LumiereView, LumaStatisticsAndTheEmptyFieldCheck) {
    // Pixels 0 and 2 black, 1 and 3 at grey 100.
    const std::vector<uint8_t> rgba{0, 0, 0, 255, 100, 100, 100, 255, 0, 0, 0, 255, 100, 100, 100, 255};
    const std::vector<size_t> all{0, 1, 2, 3}, greys{1, 3};
    EXPECT_EQ(luma_statistics(rgba, all, Value(nullptr)),
              Value(Value::Object{{"mean_luma", Value(50.0)}, {"near_black_share", Value(0.5)}}));
    EXPECT_EQ(luma_statistics(rgba, greys, Value(nullptr)),
              Value(Value::Object{{"mean_luma", Value(100.0)}, {"near_black_share", Value(0.0)}}));
    EXPECT_EQ(luma_statistics(rgba, {}, Value(0)),
              Value(Value::Object{{"mean_luma", Value(0)}, {"near_black_share", Value(0)}}));

    auto witness = [](std::optional<double> empty, std::optional<double> tinted) {
        Value::Object all;
        if (empty)
            all.emplace("field_empty_fallback", Value(Value::Object{{"near_black_share", Value(*empty)}}));
        if (tinted)
            all.emplace("fallback_with_0_1_8_tints",
                        Value(Value::Object{{"near_black_share", Value(*tinted)}}));
        return Value(Value::Object{{"all", Value(std::move(all))}});
    };
    struct Case {
        std::optional<double> empty, tinted;
        bool passes;
    };
    const Case cases[] = {
        {0.255, 0.25, true}, {0.2551, 0.25, false}, {0.1, 0.25, true},
        {{}, {}, true},      {0.5, {}, true},       {{}, 0.0, false},
    };
    for (const Case& c : cases) {
        const Value w = witness(c.empty, c.tinted);
        const auto r = check_empty_field(w);
        EXPECT_EQ(bool(r), c.passes) << base::json::to_compact(w);
        if (!r)
            EXPECT_EQ(r.error().message(),
                      "An empty light field shows black areas: " + base::json::to_compact(w));
    }
}

}  // namespace
}  // namespace mf::probe
