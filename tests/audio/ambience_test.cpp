#include "audio/ambience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "audio/sound_sites.h"
#include "world/core/block.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/column.h"

namespace mf::audio {
namespace {

std::map<std::string, float> gains(const AmbienceGains& g) {
    std::map<std::string, float> out;
    for (const auto& [name, gain] : g)
        out[std::string(name)] = gain;
    return out;
}

AmbienceSurvey open_ground() {
    AmbienceSurvey s;
    s.initialised = true;
    s.ground = 64.0f;
    return s;
}

TEST(Ambience, OpenSeaGivesOpenWaterAndNoSurf) {
    AmbienceSurvey s = open_ground();
    s.water = 1.0f;
    AmbienceInput in;
    in.cold = 0.5f;
    auto g = gains(mix_ambience(s, 65.0f, in));
    EXPECT_EQ(g["amb_surf"], 0.0f);
    EXPECT_FLOAT_EQ(g["amb_open_water"], 0.4f + 0.14f * 0.5f);
    EXPECT_EQ(g["amb_rain"], 0.0f);
    s.water = 0.5f;
    s.shore = 0.0f;
    EXPECT_FLOAT_EQ(gains(mix_ambience(s, 65.0f, in))["amb_surf"], 0.81f * 0.9f);
}

TEST(Ambience, RoofCaveDayNightFlightAndUnderWater) {
    AmbienceSurvey s = open_ground();
    s.forest = 1.0f;
    s.roof = 1.0f;
    s.cave = 1.0f;
    AmbienceInput in;
    in.minute = 720;
    in.flying = true;
    auto g = gains(mix_ambience(s, 58.0f, in));
    EXPECT_NEAR(g["amb_wind"], 0.17f * 0.18f, 1e-6f);
    EXPECT_NEAR(g["amb_flight"], 0.3f * 0.18f, 1e-6f);
    EXPECT_FLOAT_EQ(g["amb_cave"], 0.67f);
    EXPECT_EQ(g["amb_night"], 0.0f);
    s.roof = 0.0f;
    in.minute = 0;
    g = gains(mix_ambience(s, 65.0f, in));
    EXPECT_EQ(g["amb_forest_day"], 0.0f);
    EXPECT_FLOAT_EQ(g["amb_night"], 0.74f);
    in.minute = 360;
    g = gains(mix_ambience(s, 65.0f, in));
    EXPECT_NEAR(g["amb_forest_day"], 0.5f * 0.77f, 1e-5f);
    EXPECT_NEAR(g["amb_night"], 0.5f * 0.74f, 1e-5f);
    // 32 above the ground: H = 1, flight 0.66 and the ground loops at 16 %.
    in.minute = 720;
    g = gains(mix_ambience(s, 64.0f + 32.0f + 2.0f, in));
    EXPECT_FLOAT_EQ(g["amb_flight"], 0.66f);
    EXPECT_NEAR(g["amb_forest_day"], 0.16f * 0.77f, 1e-5f);
    // Head under water: 4 %, the bed at 0.91, the waterfall kept at a quarter, no lantern.
    s.waterfall = 1.0f;
    s.lantern = 1.0f;
    in.flying = false;
    in.under_water = true;
    in.lantern_held = true;
    g = gains(mix_ambience(s, 65.0f, in));
    EXPECT_FLOAT_EQ(g["amb_underwater"], 0.91f);
    EXPECT_FLOAT_EQ(g["amb_waterfall"], 0.25f * 0.95f);
    EXPECT_EQ(g["amb_lantern"], 0.0f);
    EXPECT_NEAR(g["amb_forest_day"], 0.04f * 0.77f, 1e-6f);
    in.under_water = false;
    in.gain = 0.42f;
    g = gains(mix_ambience(s, 65.0f, in));
    EXPECT_FLOAT_EQ(g["amb_lantern"], 0.36f * 0.42f);
}

TEST(Ambience, WindWeighsOtherLandRainColdAndHeight) {
    AmbienceSurvey s = open_ground();
    s.other = 0.5f;
    AmbienceInput in;
    in.rain = 0.5f;
    in.cold = 0.5f;
    EXPECT_NEAR(gains(mix_ambience(s, 65.0f, in))["amb_wind"], 0.17f + 0.115f + 0.06f + 0.08f, 1e-6f);
    // 17 above the ground: H = 0.5.
    EXPECT_NEAR(gains(mix_ambience(s, 64.0f + 2.0f + 15.0f, in))["amb_wind"], 0.425f + 0.115f, 1e-6f);
}

world::World ambience_world(uint64_t seed) {
    return world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
}

// The six surface weights come from nine columns at their own offsets and weights, and sum to 1;
// the ground is the height of the listener's column. The places are chosen where the columns
// one block beside each sample differ in class.
TEST(AmbienceSurvey, SurfaceWeightsFromNineColumns) {
    const world::World w = ambience_world(7003);
    struct Sample {
        int32_t dx, dz;
        float weight;
    };
    const Sample samples[9] = {{0, 0, 1.0f / 3.0f},     {6, 0, 0.125f},          {-6, 0, 0.125f},
                               {0, 6, 0.125f},          {0, -6, 0.125f},         {16, 12, 1.0f / 24.0f},
                               {-16, 12, 1.0f / 24.0f}, {16, -12, 1.0f / 24.0f}, {-16, -12, 1.0f / 24.0f}};
    const std::pair<int32_t, int32_t> places[] = {{4155, 4870}, {4460, 4575}, {4375, 4680}, {4010, 4905}};
    for (const auto& [x, z] : places) {
        float want[6] = {};
        for (const Sample& k : samples)
            want[std::min<int>(world::sample_column_cached(7003, x + k.dx, z + k.dz).terrain_class, 5)] +=
                k.weight;
        AmbienceSurvey s;
        (void)select_ambience(s, w, {x + 0.5f, 80.0f, z + 0.5f}, {});
        SCOPED_TRACE(::testing::Message() << x << ", " << z);
        const float got[6] = {s.water, s.shore, s.river, s.meadow, s.forest, s.other};
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(got[c], want[c], 1e-6f) << "class " << c;
        EXPECT_NEAR(got[0] + got[1] + got[2] + got[3] + got[4] + got[5], 1.0f, 1e-6f);
        EXPECT_EQ(s.ground, static_cast<float>(world::sample_column_cached(7003, x, z).height));
    }
}

// Roof: 0.2 for each of the five columns over the listener whose blocks from one to ten above
// hold one that is not open. Each column is roofed alone in turn, over a level and under an
// eleventh block that never count.
TEST(AmbienceSurvey, RoofCountsFiveColumnsOneToTenAbove) {
    constexpr int32_t X = 4800, Y = 100, Z = 4800;
    world::World w = ambience_world(7003);
    const world::ChunkKey lo = world::chunk_key_of(X - 30, Z - 30), hi = world::chunk_key_of(X + 30, Z + 30);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    using B = world::Block;
    const glm::vec3 ear{X + 0.5f, Y + 0.2f, Z + 0.5f};
    const auto roof_now = [&] {
        AmbienceSurvey s;
        (void)select_ambience(s, w, ear, {});
        return s.roof;
    };
    struct Roof {
        int32_t dx, dz, at;  // the roof block's column and height above Y
    };
    const Roof columns[5] = {{0, 0, 10}, {-1, 0, 1}, {1, 0, 4}, {0, 1, 7}, {0, -1, 2}};
    // Around all nine columns near the listener: a block level with it and one eleven above.
    for (int32_t dx = -2; dx <= 2; ++dx)
        for (int32_t dz = -2; dz <= 2; ++dz) {
            world::put_block(w, {X + dx, Y, Z + dz}, B::Stone, 0);
            world::put_block(w, {X + dx, Y + 11, Z + dz}, B::Stone, 0);
        }
    EXPECT_EQ(roof_now(), 0.0f);
    for (const Roof& r : columns) {
        world::put_block(w, {X + r.dx, Y + r.at, Z + r.dz}, B::Stone, 0);
        EXPECT_FLOAT_EQ(roof_now(), 0.2f) << r.dx << ", " << r.dz;
        world::put_block(w, {X + r.dx, Y + r.at, Z + r.dz}, B::Air, 0);
    }
    // The diagonal neighbours and those two away are not over the listener.
    for (const auto& [dx, dz] : {std::pair{1, 1}, {-1, -1}, {2, 0}, {0, 2}, {-2, 0}, {0, -2}})
        world::put_block(w, {X + dx, Y + 3, Z + dz}, B::Stone, 0);
    EXPECT_EQ(roof_now(), 0.0f);
    // Open blocks are looked through.
    world::put_block(w, {X, Y + 1, Z}, B::Leaves, 0);
    world::put_block(w, {X, Y + 2, Z}, B::Lantern, 0);
    EXPECT_EQ(roof_now(), 0.0f);
    world::put_block(w, {X, Y + 3, Z}, B::Planks, 0);
    for (const Roof& r : columns)
        world::put_block(w, {X + r.dx, Y + r.at, Z + r.dz}, B::Stone, 0);
    EXPECT_FLOAT_EQ(roof_now(), 1.0f);
}

// A survey made for one world is made again at once in another.
TEST(AmbienceSurvey, AnotherSeedSurveysAtOnce) {
    const world::World first = ambience_world(7003), second = ambience_world(7004);
    const glm::vec3 ear{4155.5f, 80.0f, 4870.5f};
    AmbienceSurvey s;
    (void)select_ambience(s, first, ear, {});
    EXPECT_EQ(s.seed, 7003u);
    (void)select_ambience(s, second, ear, {});
    EXPECT_EQ(s.seed, 7004u);
    EXPECT_EQ(s.ground, static_cast<float>(world::sample_column_cached(7004, 4155, 4870).height));
}

TEST(Ambience, LeavesAndLanternsAreNoRoof) {
    using B = world::Block;
    for (B b : {B::Air, B::Leaves, B::Lantern, B::Water, B::Lava})
        EXPECT_TRUE(open_to_sky(static_cast<uint8_t>(b)));
    EXPECT_TRUE(open_to_sky(0xFF));
    EXPECT_FALSE(open_to_sky(static_cast<uint8_t>(B::Stone)));
}

SoundSite fall(float x, float flow, int32_t top, int32_t bottom) {
    SoundSite s;
    s.top_x = x;
    s.half_width = flow;
    s.top_level = top;
    s.bottom_level = bottom;
    return s;
}

TEST(SoundSites, SmallGiantAndCrevasseLevels) {
    EXPECT_EQ(sound_site_levels(1, false, 0, 0, 0).duck, 1.0f);
    // m = 1 at distance 3: no small voice, no duck, giant ss(0) = 0.
    const SoundSite one = fall(0.0f, 3.0f, 40, 20);
    SiteLevels l;
    add_site_entry(l, one, one, 3.0f + 2.4f, 30.0f, 0.0f);
    EXPECT_EQ(l.small, 0.0f);
    EXPECT_EQ(l.duck, 1.0f);
    EXPECT_EQ(l.giant, 0.0f);
    // m = 2.2: giant share 1, full within 30.
    const SoundSite big = fall(0.0f, 3.0f * 2.2f * 2.2f, 40, 20);
    l = {};
    add_site_entry(l, big, big, 0.8f * big.half_width + 29.0f, 30.0f, 0.0f);
    EXPECT_NEAR(l.giant, 1.0f, 1e-5f);
    // m = 0.3 at 5: small 1, duck 0.35; at 50 nothing.
    const SoundSite little = fall(0.0f, 3.0f * 0.09f, 40, 20);
    l = {};
    add_site_entry(l, little, little, 0.8f * little.half_width + 5.0f, 30.0f, 0.0f);
    EXPECT_NEAR(l.small, 1.0f, 1e-5f);
    EXPECT_NEAR(l.duck, 0.35f, 1e-5f);
    l = {};
    add_site_entry(l, little, little, 0.8f * little.half_width + 50.0f, 30.0f, 0.0f);
    EXPECT_EQ(l.small, 0.0f);
    EXPECT_EQ(l.duck, 1.0f);
    // Level with the brink and 0.8 × flow out: distance 0.
    EXPECT_EQ(site_distance(one, 2.4f, 40.0f, 0.0f), 0.0f);
    // A crevasse fall with no drop still sounds at magnitude 0.4 within 7.6.
    EXPECT_NEAR(crevasse_level(fall(0.0f, 3.0f, 10, 10), 7.6f, 10.0f, 0.0f), 0.4f, 1e-5f);
}

// A cascade of large-relief falls sounds as one span: the nearest fall, with the flow of every fall
// whose brink is within three levels and under 150 blocks of it, down to the lowest foot.
TEST(SoundSites, ReliefFallsGroupAroundTheNearest) {
    const std::vector<SoundSite> falls = {fall(0.0f, 2.0f, 100, 60), fall(149.0f, 3.0f, 103, 40),
                                          fall(151.0f, 4.0f, 100, 10), fall(20.0f, 5.0f, 104, 0),
                                          fall(-60.0f, 1.0f, 97, 50)};
    EXPECT_FALSE(relief_fall_group({}, falls, 0.0f, 0.0f));
    const auto group = relief_fall_group(std::span(falls).first(1), falls, 5.0f, 0.0f);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->second.top_x, 0.0f) << "the nearest fall";
    EXPECT_EQ(group->first.half_width, 2.0f + 3.0f + 1.0f) << "150 away or 4 levels up stay apart";
    EXPECT_EQ(group->first.bottom_level, 40);
    // A lone fall keeps its own flow.
    const std::vector<SoundSite> lone = {fall(500.0f, 2.5f, 30, 20)};
    EXPECT_EQ(relief_fall_group(lone, lone, 0.0f, 0.0f)->first.half_width, 2.5f);
}

// The survey is taken again 0.55 s after the last one, or after a move of more than 5 m once
// 0.1 s has passed (with the fluid simulation on, as in the game).
TEST(Ambience, SurveysAfterTheirWaitOrAMove) {
    const world::World w =
        world::World::create(7003, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    struct Step {
        float dt, x;  // the frame's time and the listener's x
        bool surveyed;
    };
    const Step steps[] = {
        {0.0f, 0.0f, true},    // the first frame
        {0.3f, 1.0f, false},   // 0.25 s left
        {0.26f, 1.0f, true},   // the wait is over
        {0.05f, 7.0f, false},  // 6 m away, but only 0.05 s on
        {0.06f, 7.0f, true},   // 0.11 s on
    };
    AmbienceSurvey s;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const glm::vec3 p{4800.0f + steps[i].x, 100.0f, 4800.0f};
        const glm::vec3 before = s.position;
        AmbienceInput in;
        in.dt = steps[i].dt;
        (void)select_ambience(s, w, p, in);
        EXPECT_EQ(s.position, steps[i].surveyed ? p : before) << "step " << i;
    }
}

}  // namespace
}  // namespace mf::audio
