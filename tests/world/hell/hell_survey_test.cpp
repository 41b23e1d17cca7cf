// The Hell survey of one seed: its sample, its shares and quantiles agree with one another and
// with the Hell columns it samples.
#include "world/hell/hell_survey.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/hell/hell.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

double survey_num(const Value& v, std::string_view key) {
    const Value* x = v.find(key);
    EXPECT_NE(x, nullptr) << key;
    if (!x) return NAN;
    if (const auto* d = std::get_if<double>(&x->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&x->data)) return double(*u);
    return double(std::get<int64_t>(x->data));
}

uint64_t survey_sum(const Value& object) {
    uint64_t n = 0;
    for (const auto& [k, v] : std::get<Value::Object>(object.data))
        n += std::get<uint64_t>(v.data);
    return n;
}

TEST(HellSurvey, OneSeedsSampleSharesAndQuantiles) {
    const uint64_t seed = hell_seed(0x4D4F52524Full);
    const Value s = survey_hell(seed);
    // 151 × 151 columns, one every 8 blocks from −600 to 600.
    EXPECT_EQ(survey_num(s, "columns"), 22801.0);
    EXPECT_EQ(survey_sum(*s.find("biomes")), 22801u);
    EXPECT_FLOAT_EQ(float(survey_num(s, "open_fraction") + survey_num(s, "pillar_fraction")), 1.0f);

    // The open columns counted again from the generator agree with the survey's share.
    uint64_t open = 0, lava = 0;
    for (int32_t z = -600; z <= 600; z += 8)
        for (int32_t x = -600; x <= 600; x += 8) {
            const HellColumn c = hell_column(seed, x, z);
            if (c.solid || c.ceiling <= c.floor) continue;
            ++open;
            lava += c.lava_column || c.lava_level > c.floor ? 1 : 0;
        }
    EXPECT_FLOAT_EQ(float(survey_num(s, "open_fraction")), float(open) / 22801.0f);
    EXPECT_FLOAT_EQ(float(survey_num(s, "lava_fraction_of_open")), float(lava) / float(open));

    for (const char* key : {"cavern_height_m", "floor_m"}) {
        const Value& q = *s.find(key);
        EXPECT_LE(survey_num(q, "min"), survey_num(q, "p10")) << key;
        EXPECT_LE(survey_num(q, "p10"), survey_num(q, "median")) << key;
        EXPECT_LE(survey_num(q, "median"), survey_num(q, "p90")) << key;
        EXPECT_LE(survey_num(q, "p90"), survey_num(q, "max")) << key;
    }
    EXPECT_GT(survey_num(*s.find("cavern_height_m"), "min"), 0.0);
    // Walkable tops are the dry open columns, one top each.
    const double dry = double(open - lava);
    EXPECT_EQ(double(survey_sum(*s.find("walkable_tops"))), dry);
    // The relief's tiles, every archetype counted.
    EXPECT_EQ(double(survey_sum(*s.find("gaea_tiles_per_archetype"))), survey_num(s, "gaea_tiles"));
    EXPECT_EQ(std::get<Value::Object>(s.find("gaea_tiles_per_archetype")->data).size(), 5u);
    const double carved = survey_num(s, "rock_carved_by_caves");
    EXPECT_GT(carved, 0.0);
    EXPECT_LT(carved, 1.0);
    EXPECT_NE(s.find("flora"), nullptr);
}

}  // namespace
}  // namespace mf::world
