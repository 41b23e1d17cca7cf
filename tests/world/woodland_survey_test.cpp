// The woodland density survey: which tiles the two grids sample, the ecozone keys and layers,
// and the rates against the counts they come from.
#include "surveys/woodland_survey.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "world/biomes/flora_catalogue.h"
#include "world/gen/ground_prop_placement.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr uint64_t kWoodlandSurveySeed = 12345;

double woodland_number(const Value& v) {
    const double* d = std::get_if<double>(&v.data);
    return d ? *d : NAN;
}

const Value::Object& object(const Value& v, std::string_view key) {
    const Value* member = v.find(key);
    EXPECT_TRUE(member && member->as_object()) << key;
    static const Value::Object none;
    return member && member->as_object() ? *member->as_object() : none;
}

TEST(Woodland, LayersByDeepForestWeight) {
    struct Case {
        float weight;
        const char* layer;
    } const cases[] = {{0.0f, "open"}, {0.05f, "open"}, {0.0501f, "edge"},
                       {0.6f, "edge"}, {0.61f, "deep"}, {1.0f, "deep"}};
    for (const Case& c : cases)
        EXPECT_EQ(woodland_layer(c.weight), c.layer) << c.weight;
}

// The prop grid takes every second tile from ⌊(x − h)/12⌋ to ⌊(x + h)/12⌋, both ends included
// when the span is even: the hectares of all ecozones add up to the tiles sampled.
TEST(Woodland, PropGridSamplesEverySecondTile) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    struct Case {
        int32_t x;
        int32_t half;
        int columns;  // sampled tile columns along x (and along z for z = 0)
    } const cases[] = {
        {0, 120, 11},  // −10 … 10
        {5, 120, 11},  // ⌊−115/12⌋ = −10 … ⌊125/12⌋ = 10
        {0, 126, 11},  // −11 … 10: odd span, stops at 9
        {-30, 60, 6},  // −8 … 2
    };
    for (const Case& c : cases) {
        const Value survey = survey_woodland_density(kWoodlandSurveySeed, c.x, 0, c.half);
        double hectares = 0.0;
        const int rows =
            static_cast<int>((std::floor((0.0 + c.half) / 12) - std::floor((0.0 - c.half) / 12)) / 2) + 1;
        for (const auto& [zone, entry] : object(survey, "props_by_ecozone")) {
            hectares += woodland_number(*entry.find("hectares"));
            const double ha = woodland_number(*entry.find("hectares"));
            EXPECT_GE(woodland_number(*entry.find("props_per_ha")),
                      woodland_number(*entry.find("surf_props_per_ha")));
            EXPECT_GE(ha, 0.0144 - 1e-6);
        }
        EXPECT_NEAR(hectares / 0.0144, c.columns * rows, 0.01 * c.columns * rows) << c.x << " " << c.half;
        EXPECT_EQ(*survey.find("sample_step_cells"), Value(2));
        EXPECT_EQ(*survey.find("half_extent_m"), Value(c.half));
    }
}

TEST(Woodland, RatesComeFromThePlacedPropsAndTrees) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    const Value survey = survey_woodland_density(kWoodlandSurveySeed, 0, 0, 240);
    // Props: the sum over ecozones of rate × hectares is the number placed on the sampled tiles.
    double props = 0.0, surface = 0.0;
    for (const auto& [zone, entry] : object(survey, "props_by_ecozone")) {
        const double ha = woodland_number(*entry.find("hectares"));
        props += woodland_number(*entry.find("props_per_ha")) * ha;
        surface += woodland_number(*entry.find("surf_props_per_ha")) * ha;
    }
    std::size_t placed = 0, placed_surface = 0;
    for (int32_t tz = -20; tz <= 20; tz += 2) {
        for (int32_t tx = -20; tx <= 20; tx += 2) {
            for (const GroundProp& p : place_ground_props(kWoodlandSurveySeed, tx, tz)) {
                ++placed;
                placed_surface += p.kind >= 41;
            }
        }
    }
    EXPECT_GT(placed, 0u);
    EXPECT_NEAR(props, static_cast<double>(placed), 0.01 * placed + 0.5);
    EXPECT_NEAR(surface, static_cast<double>(placed_surface), 0.01 * placed_surface + 0.5);

    // Trees: ecozone "Biome/layer" of wooded biomes only; rates add up.
    const auto& trees = object(survey, "trees_by_ecozone");
    for (const auto& [zone, entry] : trees) {
        const auto slash = zone.find('/');
        ASSERT_NE(slash, std::string::npos) << zone;
        const std::string layer = zone.substr(slash + 1);
        EXPECT_TRUE(layer == "deep" || layer == "edge" || layer == "open") << zone;
        if (!deep_forest_enabled()) EXPECT_EQ(layer, "open") << zone;
        const std::string biome = zone.substr(0, slash);
        EXPECT_TRUE(biome != "Plains" && biome != "Ocean" && biome != "Beach" && biome != "Desert") << zone;
        const double total = woodland_number(*entry.find("trees_per_ha"));
        EXPECT_NEAR(
            total, woodland_number(*entry.find("main_per_ha")) + woodland_number(*entry.find("extra_per_ha")),
            1e-3 * total + 1e-6);
    }
}

// Flora density per hectare from 12 × 12 block tiles, whole and rounded; null without tiles.
TEST(WoodlandFlora, EntriesPerBiome) {
    const Value entries =
        flora_props_entries({{"Forest", {10, 3, 2}}, {"Plains", {0, 0, 0}}, {"Taiga", {4, 9, 1}}});
    const Value::Object& forest = object(entries, "Forest");
    EXPECT_EQ(forest.at("props_per_ha"), Value(21));  // 3 / 0.144 = 20.83
    EXPECT_EQ(forest.at("cells"), Value(10));
    EXPECT_EQ(forest.at("props"), Value(3));
    EXPECT_EQ(forest.at("species"), Value(2));
    EXPECT_TRUE(object(entries, "Plains").at("props_per_ha").is_null());
    EXPECT_EQ(object(entries, "Taiga").at("props_per_ha"), Value(156));  // 9 / 0.0576 = 156.25
}

// The square's props are a part of what the wide sample adds to per biome, and the baked statistics
// count every catalogue entry once per layer.
TEST(WoodlandFlora, PlacementSurveyAgreesWithItself) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    const Value survey = survey_flora_placement(kWoodlandSurveySeed, 40.0f, -30.0f);
    const auto& catalogue = flora_catalogue();
    ASSERT_NE(survey.find("species_baked"), nullptr);
    EXPECT_EQ(*survey.find("species_baked"), Value(catalogue.size()));
    uint64_t baked = 0;
    for (const auto& [layer, n] : object(survey, "species_baked_per_layer"))
        baked += std::get<uint64_t>(n.data);
    EXPECT_EQ(baked, catalogue.size());
    uint64_t per_layer = 0, per_biome = 0;
    for (const auto& [layer, n] : object(survey, "props_per_layer"))
        per_layer += std::get<uint64_t>(n.data);
    for (const auto& [biome, entry] : object(survey, "per_biome"))
        per_biome += std::get<uint64_t>(entry.find("props")->data);
    const uint64_t placed = std::get<uint64_t>(survey.find("props_placed")->data);
    EXPECT_GT(placed, 0u);
    EXPECT_EQ(per_layer, placed);
    EXPECT_GE(per_biome, placed);
    const std::array<double, 3> means = mean_species_triangles({0, 1, 2}, double(catalogue.size()));
    EXPECT_EQ(*survey.find("mean_triangles_full_reduced_far"),
              Value(Value::Array{Value(means[0]), Value(means[1]), Value(means[2])}));
    // Levels are taken in the order given.
    const std::array<double, 3> reversed = mean_species_triangles({2, 1, 0}, double(catalogue.size()));
    EXPECT_EQ(reversed[0], means[2]);
    EXPECT_EQ(reversed[2], means[0]);
}

}  // namespace
}  // namespace mf::world
