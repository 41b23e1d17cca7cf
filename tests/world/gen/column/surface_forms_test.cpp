#include "world/gen/column/surface_forms.h"

#include <gtest/gtest.h>

#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/mesh/forms_survey.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

// Heights around a column at 10: entries 1, 5, 7, 3 are the z − 1, x + 1, z + 1, x − 1 sides.
std::array<int32_t, 9> around(std::initializer_list<std::pair<int, int32_t>> raised) {
    std::array<int32_t, 9> h;
    h.fill(10);
    for (const auto& [i, v] : raised)
        h[i] = v;
    return h;
}

TEST(SurfaceForms, RockFormsAndRamps) {
    struct Case {
        std::array<int32_t, 9> heights;
        SurfaceForm expected;
        const char* what;
    } cases[] = {
        {around({{0, 11}, {1, 11}, {2, 11}, {3, 11}, {5, 11}, {6, 11}, {7, 11}, {8, 11}}),
         {true, 1},
         "all around one higher"},
        {around({{5, 11}}), {false, 0}, "one side one higher: s = 0.125"},
        {around({{5, 11}, {2, 11}, {8, 11}}), {true, 4}, "ramp toward x + 1"},
        {around({{1, 11}, {0, 11}, {2, 11}}), {true, 3}, "ramp toward z − 1"},
        {around({{3, 11}, {0, 11}, {6, 11}}), {true, 6}, "ramp toward x − 1"},
        {around({{5, 13}}), {true, 1}, "one side three higher"},
        {around({{1, 11}, {5, 11}}), {true, 1}, "two higher sides"},
        {around({}), {false, 0}, "level ground"},
    };
    for (const Case& c : cases) {
        const SurfaceForm f = surface_form(Block::Stone, c.heights);
        EXPECT_EQ(f.place, c.expected.place) << c.what;
        if (c.expected.place) {
            EXPECT_EQ(f.code, c.expected.code) << c.what;
        }
    }
}

TEST(SurfaceForms, SnowLayersGrowWithTheHollow) {
    struct Case {
        std::array<int32_t, 9> heights;
        int code;  // 0: nothing
    } cases[] = {
        {around({}), 0},
        {around({{0, 11}}), 218},                             // s = 1/16: 0.5 rounds up
        {around({{1, 11}, {3, 11}}), 219},                    // s = 0.25
        {around({{1, 11}, {3, 11}, {0, 11}, {2, 11}}), 220},  // s = 0.375
        {around({{1, 12}, {3, 11}, {5, 11}}), 221},           // s = 0.5
        {around({{1, 20}, {3, 20}, {5, 20}, {7, 20}}), 221},  // capped at four steps
        {around({{1, 9}, {3, 9}}), 0},                        // a ridge
    };
    for (const Case& c : cases) {
        const SurfaceForm f = surface_form(Block::Snow, c.heights);
        EXPECT_EQ(f.place, c.code != 0);
        if (c.code) {
            EXPECT_EQ(f.code, c.code);
        }
    }
}

TEST(SurfaceForms, OtherSurfacesNeverTakeAForm) {
    const auto hollow = around({{1, 14}, {3, 14}, {5, 14}, {7, 14}});
    for (Block b : {Block::Grass, Block::Sand, Block::Dirt, Block::Gravel, Block::Air}) {
        EXPECT_FALSE(surface_form(b, hollow).place);
    }
    for (Block b : {Block::Limestone, Block::Dripstone, Block::MossyStone, Block::RedSandstone}) {
        EXPECT_TRUE(surface_form(b, hollow).place);
    }
}

}  // namespace
}  // namespace mf::world

namespace {

TEST(FormsSurvey, SamplesTheSpreadGridAndUpToTwentyFourMountainChunks) {
    using namespace mf::world;
    const uint64_t seed = 777;
    const FormsSurveySamples s = forms_survey_samples(seed);
    ASSERT_EQ(s.spread.size(), 64u);
    EXPECT_EQ(s.spread.front(), (ChunkKey{-36, -36}));
    EXPECT_EQ(s.spread[1], (ChunkKey{-27, -36}));  // i runs inside j
    EXPECT_EQ(s.spread.back(), (ChunkKey{27, 27}));
    EXPECT_LE(s.mountains.size(), 24u);
    for (const ChunkKey& k : s.mountains) {
        const BiomeKind kind = sample_column_cached(seed, 24 * k.cx + 12, 24 * k.cz + 12).biome.kind;
        EXPECT_TRUE(kind == BiomeKind::Crags || kind == BiomeKind::Peaks || kind == BiomeKind::Tundra);
    }
    const mf::base::json::Value survey = forms_survey(seed);
    EXPECT_EQ(mf::base::json::to_compact(survey).find("{\"mountains\":{\"chunks\":"), 0u);
}

}  // namespace
