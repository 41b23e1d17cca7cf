#include "probe/terrain/biome_survey.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint64_t kSurveySeed = 0x5B10'E001;
constexpr uint64_t kSurveyFlatSeed = 0x5B10'E003;

uint64_t survey_count(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    const auto* u = f ? std::get_if<uint64_t>(&f->data) : nullptr;
    if (!u) ADD_FAILURE() << key << " is not a count";
    return u ? *u : 0;
}

int64_t survey_signed(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    if (const auto* u = f ? std::get_if<uint64_t>(&f->data) : nullptr) return static_cast<int64_t>(*u);
    if (const auto* i = f ? std::get_if<int64_t>(&f->data) : nullptr) return *i;
    ADD_FAILURE() << key << " is not an integer";
    return 0;
}

// A flat world: one biome, no drops, so no cliffs and no strata.
TEST(BiomeSurvey, FlatLandHasNoCliffs) {
    world::register_world_kind(kSurveyFlatSeed, world::WorldKind::Islands);
    world::GeneratorOptions flat;
    flat.world_type = world::WorldType::Flat;
    world::register_world_settings(kSurveyFlatSeed, flat);
    const Value s = survey_biome_seed(kSurveyFlatSeed, {-120, 108, 12});
    EXPECT_EQ(survey_count(s, "samples"), 400u);
    EXPECT_EQ(survey_count(s, "area_m"), 4800u);
    EXPECT_EQ(survey_count(s, "cliff_columns_8m"), 0u);
    EXPECT_EQ(survey_count(s, "tallest_cliff_m"), 0u);
    EXPECT_EQ(survey_count(s, "max_cliff_m"), 0u);
    EXPECT_EQ(survey_count(s, "strata_kinds"), 0u);
    EXPECT_EQ(survey_count(s, "strata_face_blocks"), 0u);
    EXPECT_EQ(*s.find("strata_blocks"), Value(Value::Object{}));
    EXPECT_EQ(survey_count(s, "ecozones"), 1u);
    EXPECT_TRUE(s.find("islands")->is_null());
}

// A small grid of a Biomes seed: this generator's figures, recorded; the sums hold whatever
// the terrain.
TEST(BiomeSurvey, BiomesGridFigures) {
    world::register_world_kind(kSurveySeed, world::WorldKind::Biomes);
    const Value s = survey_biome_seed(kSurveySeed, {-600, 588, 12});
    EXPECT_EQ(survey_count(s, "samples"), 10000u);
    uint64_t faces = 0;
    for (const auto& [name, n] : *s.find("strata_blocks")->as_object()) {
        EXPECT_NE(name, "Air");
        EXPECT_NE(name, "Water");
        faces += std::get<uint64_t>(n.data);
    }
    EXPECT_EQ(faces, survey_count(s, "strata_face_blocks"));
    EXPECT_EQ(s.find("strata_blocks")->as_object()->size(), survey_count(s, "strata_kinds"));
    EXPECT_EQ(s.find("coverage_percent")->as_object()->size(), survey_count(s, "ecozones"));
    EXPECT_LE(survey_count(s, "land_ecozones"), survey_count(s, "ecozones"));
    EXPECT_GE(survey_count(s, "max_cliff_m"), survey_count(s, "tallest_cliff_m"));

    struct Row {
        std::string_view key;
        int64_t value;
    };
    const Row rows[] = {
        {"ecozones", 12},         {"land_ecozones", 9},    {"max_cliff_m", 35},
        {"cliff_columns_8m", 44}, {"tallest_cliff_m", 35}, {"highest_surface", 80},
        {"overhang_columns", 75}, {"strata_kinds", 15},    {"strata_face_blocks", 582},
    };
    for (const Row& row : rows)
        EXPECT_EQ(survey_signed(s, row.key), row.value) << row.key;
    EXPECT_EQ(*s.find("coverage_percent")->find("forest"), Value(34.7));
    EXPECT_EQ(*s.find("strata_blocks")->find("Stone"), Value(315));
    // The relief survey of the seed's 4.8 km square rides along, whatever the grid.
    const Value* relief = s.find("relief");
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(*relief->find("area_m"), Value(4800));
    EXPECT_NE(relief->find("tile_variety")->find("square_4_8km"), nullptr);
    EXPECT_NE(relief->find("hydrology"), nullptr);
    // A Biomes seed carries its island layout; the flat Islands world above carries none.
    const Value* islands = s.find("islands");
    ASSERT_NE(islands, nullptr);
    EXPECT_EQ(*islands->find("area_km"), Value(10.0));
    EXPECT_NE(islands->find("spawn"), nullptr);
}

}  // namespace
}  // namespace mf::probe
