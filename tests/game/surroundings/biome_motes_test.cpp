// The motes around the viewer: which source the hour, the biome, the weather and a catalogue
// region choose, where airborne motes and ground glows may stand, and what a region does to the
// ambience mix and the sky factors.
#include "game/surroundings/biome_motes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "test_world.h"
#include "world/core/terrain_hash.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::BiomeKind;
using world::BiomeNear;
using world::Block;
using world::RegionLook;

constexpr uint16_t kNoon = 720, kMidnight = 0, kDusk = 1110;
constexpr MoteWeather kDry{0.0f, 0.0f, 0.0f, 0.0f};

BiomeNear near(BiomeKind kind, float strength = 1.0f) {
    return {{kind, 0}, strength};
}

RegionLook region_of(uint32_t kind, float strength) {
    RegionLook r;
    r.mote_kind = kind;
    r.mote_colour = {0.5f, 0.25f, 1.0f};
    r.strength = strength;
    return r;
}

glm::vec3 origin_of(const models::PosedPart& p) {
    return glm::vec3(p.model[3]);
}

TEST(BiomeMotesFrame, DaylightAndNight) {
    EXPECT_FLOAT_EQ(mote_daylight(kNoon), 1.0f);
    EXPECT_FLOAT_EQ(mote_daylight(kMidnight), 0.0f);
    EXPECT_FLOAT_EQ(mote_daylight(360), 0.5f);
    EXPECT_FLOAT_EQ(mote_night(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(mote_night(0.35f), 0.0f);
    EXPECT_FLOAT_EQ(mote_night(mote_daylight(kNoon)), 0.0f);
}

TEST(BiomeMotesFrame, TheSourceFollowsTheBiomeTheHourAndTheWeather) {
    const float noon = mote_daylight(kNoon), midnight = mote_daylight(kMidnight);
    const float between = 0.45f;
    struct Case {
        const char* what;
        std::optional<RegionLook> region;
        std::optional<BiomeNear> biome;
        float d;
        MoteWeather w;
        MoteKind kind;
        float density;
    };
    const Case cases[] = {
        {"plains by day", {}, near(BiomeKind::Plains), noon, kDry, MoteKind::Dust, 0.35f},
        {"plains by night", {}, near(BiomeKind::Plains), midnight, kDry, MoteKind::Fireflies, 0.45f},
        {"forest by day", {}, near(BiomeKind::Forest), noon, kDry, MoteKind::Flakes, 0.16f},
        {"swamp by night", {}, near(BiomeKind::Swamp), midnight, kDry, MoteKind::Fireflies, 0.75f},
        {"mushroom by night", {}, near(BiomeKind::Mushroom), midnight, kDry, MoteKind::Sparkles, 0.55f},
        {"tropical by day", {}, near(BiomeKind::Tropical), noon, kDry, MoteKind::None, 0.0f},
        {"neither day nor night", {}, near(BiomeKind::Plains), between, kDry, MoteKind::None, 0.0f},
        {"taiga, mild", {}, near(BiomeKind::Taiga), noon, kDry, MoteKind::None, 0.0f},
        {"taiga, cold", {}, near(BiomeKind::Taiga), noon, {0, 0, 0, 0.7f}, MoteKind::Sparkles, 0.25f},
        {"desert", {}, near(BiomeKind::Desert), noon, kDry, MoteKind::None, 0.0f},
        // Rain thins the biome's motes: at 0.3 they are gone; half strength halves the density.
        {"rain 0.3", {}, near(BiomeKind::Plains), noon, {0.2f, 0.1f, 0, 0}, MoteKind::None, 0.0f},
        {"rain 0.1", {}, near(BiomeKind::Plains), noon, {0.1f, 0, 0, 0}, MoteKind::Dust, 0.35f * 0.8f},
        {"faded", {}, near(BiomeKind::Plains, 0.5f), noon, kDry, MoteKind::Dust, 0.175f},
        {"below 0.05", {}, near(BiomeKind::Plains, 0.1f), noon, kDry, MoteKind::None, 0.0f},
        // A region's motes win whatever the hour and the rain, fireflies only in the dark.
        {"region in rain",
         region_of(4, 0.6f),
         near(BiomeKind::Plains),
         noon,
         {1, 0, 0, 0},
         MoteKind::Flakes,
         0.6f},
        {"region fireflies at noon", region_of(1, 1.0f), near(BiomeKind::Plains), noon, kDry, MoteKind::None,
         0.0f},
        {"region fireflies at night", region_of(1, 1.0f), {}, midnight, kDry, MoteKind::Fireflies, 1.0f},
        // A weak region, or one without motes, leaves the choice to the biome.
        {"weak region", region_of(4, 0.04f), near(BiomeKind::Plains), noon, kDry, MoteKind::Dust, 0.35f},
        {"region without motes", region_of(0, 1.0f), near(BiomeKind::Forest), noon, kDry, MoteKind::Flakes,
         0.16f},
        {"nothing", {}, {}, noon, kDry, MoteKind::None, 0.0f},
    };
    for (const Case& c : cases) {
        const MoteSource s = choose_mote_source(c.region, c.biome, c.d, c.w);
        EXPECT_EQ(s.kind, c.kind) << c.what;
        if (c.kind != MoteKind::None) EXPECT_FLOAT_EQ(s.density, c.density) << c.what;
    }
    // At midnight the biome table gives no dust, flakes or spores anywhere.
    for (uint8_t k = 0; k < world::kPlainBiomeCount; ++k) {
        const MoteKind m = choose_mote_source({}, near(static_cast<BiomeKind>(k)), midnight, kDry).kind;
        EXPECT_TRUE(m != MoteKind::Dust && m != MoteKind::Flakes && m != MoteKind::Spores) << int(k);
        EXPECT_NE(choose_mote_source({}, near(static_cast<BiomeKind>(k)), noon, kDry).kind,
                  MoteKind::Fireflies);
    }
}

TEST(BiomeMotesFrame, AirborneMotesStayBetweenHalfAMetreAndFifteen) {
    const glm::vec3 eye(101.3f, 64.2f, -47.9f);
    for (const MoteKind kind : {MoteKind::Fireflies, MoteKind::Flakes, MoteKind::Spores, MoteKind::Embers}) {
        std::vector<models::PosedPart> out;
        push_airborne_motes(eye, 12.5f, 0.0f, {kind, glm::vec3(0.4f, 0.5f, 0.6f), 1.0f}, out);
        // One cell in four holds a mote at full density, and some of the 726 cells lie too far.
        EXPECT_GT(out.size(), 60u) << int(kind);
        EXPECT_LT(out.size(), 726u / 4u + 1u) << int(kind);
        for (const models::PosedPart& p : out) {
            const float d = glm::length(origin_of(p) - eye);
            EXPECT_GE(d, 0.6f);
            EXPECT_LT(d, 15.0f);
            EXPECT_EQ(p.packed_material, kMoteSurface);
            EXPECT_EQ(p.tint.w, 1.0f);
        }
        // The same place at the same time shows the same motes.
        std::vector<models::PosedPart> again;
        push_airborne_motes(eye, 12.5f, 0.0f, {kind, glm::vec3(0.4f, 0.5f, 0.6f), 1.0f}, again);
        ASSERT_EQ(again.size(), out.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(again[i].model, out[i].model);
    }
    // Thin density places fewer motes; flakes are flat, a quarter as tall as wide.
    std::vector<models::PosedPart> thin, flakes;
    push_airborne_motes(eye, 3.0f, 1.0f, {MoteKind::Dust, glm::vec3(1.0f), 0.1f}, thin);
    push_airborne_motes(eye, 3.0f, 1.0f, {MoteKind::Flakes, glm::vec3(1.0f), 1.0f}, flakes);
    EXPECT_LT(thin.size(), flakes.size() / 4);
    ASSERT_FALSE(flakes.empty());
    for (const models::PosedPart& p : flakes) {
        const float wide = glm::length(glm::vec3(p.model[0])), tall = glm::length(glm::vec3(p.model[1]));
        EXPECT_NEAR(tall, 0.25f * wide, 1e-5f);
        EXPECT_LE(wide, 0.07f * 1.3f + 1e-5f);
    }
    // Fireflies keep their own yellow-green whatever the source colour.
    std::vector<models::PosedPart> flies;
    push_airborne_motes(eye, 0.0f, 0.0f, {MoteKind::Fireflies, glm::vec3(0.0f, 0.0f, 9.0f), 1.0f}, flies);
    for (const models::PosedPart& p : flies) {
        EXPECT_LE(p.tint.z, p.tint.x);
        EXPECT_NEAR(p.tint.x / 2.6f, p.tint.y / 2.8f, 1e-4f);
    }
    std::vector<models::PosedPart> none;
    push_airborne_motes(eye, 0.0f, 0.0f, {}, none);
    EXPECT_TRUE(none.empty());
}

TEST(BiomeMotesFrame, FlakesFallAndSporesRise) {
    const glm::vec3 eye(0.5f, 30.0f, 0.5f);
    const auto heights = [&](MoteKind kind, float t) {
        std::vector<models::PosedPart> out;
        push_airborne_motes(eye, t, 1.0f, {kind, glm::vec3(1.0f), 1.0f}, out);
        return out;
    };
    // Over a short step most motes keep their cell: compare those whose x barely moved.
    for (const auto& [kind, sign] : {std::pair{MoteKind::Flakes, -1.0f}, std::pair{MoteKind::Spores, 1.0f}}) {
        const auto a = heights(kind, 10.0f), b = heights(kind, 10.05f);
        int moved = 0, with = 0;
        for (const auto& p : a) {
            for (const auto& q : b) {
                const glm::vec3 pa = origin_of(p), pb = origin_of(q);
                if (std::abs(pa.x - pb.x) < 0.05f && std::abs(pa.z - pb.z) < 0.05f &&
                    std::abs(pa.y - pb.y) < 0.2f) {
                    ++moved;
                    if ((pb.y - pa.y) * sign > 0.0f) ++with;
                }
            }
        }
        EXPECT_GT(moved, 10) << int(kind);
        EXPECT_GT(with, moved * 9 / 10) << int(kind);
    }
}

// A flat meadow at height `h` whose surface is `surface` and whose cell above it is `above`.
MoteGround flat_ground(int32_t h, Block surface, Block above = Block::Air) {
    return {[h](int32_t, int32_t) { return h; },
            [h, surface, above](int32_t, int32_t y, int32_t) {
                if (y == h) return surface;
                return y == h + 1 ? above : Block::Stone;
            }};
}

TEST(BiomeMotesFrame, GroundGlowsOnOpenSoilAtNight) {
    const uint64_t seed = 0x6c0f'0001;
    const glm::vec3 eye(13.0f, 20.0f, -7.0f);
    std::vector<models::PosedPart> out;
    push_ground_glows(flat_ground(10, Block::Grass), seed, eye, 4.0f, 1.0f, BiomeKind::Mushroom, out);
    ASSERT_FALSE(out.empty());
    for (const models::PosedPart& p : out) {
        const glm::vec3 o = origin_of(p);
        // Within 30 m plus the ring around the cell's point; just over the surface.
        EXPECT_LE(std::hypot(o.x - eye.x, o.z - eye.z), 30.0f + 1.25f);
        EXPECT_GT(o.y, 11.0f);
        EXPECT_LT(o.y, 11.05f);
        EXPECT_EQ(p.packed_material, kMoteSurface);
        // The mushroom glow is violet.
        EXPECT_GT(p.tint.z, p.tint.y);
    }
    // Mushroom fields glow in one cell of four, forests in one of nine.
    std::vector<models::PosedPart> forest;
    push_ground_glows(flat_ground(10, Block::Grass), seed, eye, 4.0f, 1.0f, BiomeKind::Forest, forest);
    EXPECT_LT(forest.size(), out.size());

    struct Case {
        const char* what;
        MoteGround ground;
        float night;
        BiomeKind biome;
    };
    const Case none[] = {
        {"sand", flat_ground(10, Block::Sand), 1.0f, BiomeKind::Mushroom},
        {"stone", flat_ground(10, Block::Stone), 1.0f, BiomeKind::Mushroom},
        {"snow", flat_ground(10, Block::Snow), 1.0f, BiomeKind::Mushroom},
        {"covered", flat_ground(10, Block::Grass, Block::Leaves), 1.0f, BiomeKind::Mushroom},
        {"at the sea", flat_ground(3, Block::Grass), 1.0f, BiomeKind::Mushroom},
        {"by day", flat_ground(10, Block::Grass), 0.02f, BiomeKind::Mushroom},
        {"plains", flat_ground(10, Block::Grass), 1.0f, BiomeKind::Plains},
    };
    for (const Case& c : none) {
        std::vector<models::PosedPart> got;
        push_ground_glows(c.ground, seed, eye, 4.0f, c.night, c.biome, got);
        EXPECT_TRUE(got.empty()) << c.what;
    }
}

TEST(BiomeMotesFrame, ARegionQuietsTheCalmLoopsAndTakesOnlyASilentSlot) {
    RegionLook r = region_of(0, 0.5f);
    r.ambience = "amb_crystal";
    r.ambience_gain = 0.8f;
    r.calm_damp = 0.6f;
    const auto mix_of = [](std::initializer_list<std::pair<const char*, float>> slots) {
        AmbienceMix m;
        size_t i = 0;
        for (const auto& [name, v] : slots)
            m[i++] = {name, v};
        for (; i < m.size(); ++i)
            m[i] = {"amb_wind", 0.5f};
        return m;
    };
    // Quieted by 1 − 0.6 · 0.5; the region's own loop takes the quietest slot below 0.02.
    AmbienceMix m =
        mix_of({{"amb_meadow", 1.0f}, {"amb_forest_day", 0.5f}, {"amb_night", 0.01f}, {"", 0.0f}});
    region_ambience(r, 0.5f, m);
    EXPECT_FLOAT_EQ(m[0].second, 0.7f);
    EXPECT_FLOAT_EQ(m[1].second, 0.35f);
    EXPECT_EQ(m[2].first, "amb_night");
    EXPECT_EQ(m[3].first, "amb_crystal");
    EXPECT_FLOAT_EQ(m[3].second, 0.5f * 0.5f * 0.8f);
    // A slot already of its name is raised, never lowered.
    AmbienceMix raise = mix_of({{"amb_crystal", 0.05f}});
    region_ambience(r, 0.5f, raise);
    EXPECT_FLOAT_EQ(raise[0].second, 0.2f);
    AmbienceMix keep = mix_of({{"amb_crystal", 0.9f}});
    region_ambience(r, 0.5f, keep);
    EXPECT_FLOAT_EQ(keep[0].second, 0.9f);
    // No slot below 0.02: nothing is replaced.
    AmbienceMix full = mix_of({{"amb_night", 0.02f}});
    region_ambience(r, 0.5f, full);
    for (const auto& [name, v] : full)
        EXPECT_NE(name, "amb_crystal");
    // Too faint a region brings no loop.
    r.strength = 0.01f;
    AmbienceMix faint = mix_of({{"", 0.0f}});
    region_ambience(r, 0.5f, faint);
    EXPECT_EQ(faint[0].first, "");
}

TEST(BiomeMotesFrame, HighAboveTheGroundTheBiomeFadesOut) {
    world::World w = testing::make_test_world();
    const int32_t g = world::world_height_at(w, testing::kAreaX, testing::kAreaZ);
    const glm::vec3 high(testing::kAreaX + 0.5f, static_cast<float>(g) + 100.0f, testing::kAreaZ + 0.5f);
    // 100 blocks up the samples have no strength: no airborne motes, and by day no glows either.
    std::vector<models::PosedPart> out;
    update_biome_motes(w, high, 1.0f, kNoon, kDry, out);
    EXPECT_TRUE(out.empty());
    const std::array<float, 4> f{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(apply_region_atmosphere(w, high, f), f);
    AmbienceMix mix;
    mix[0] = {"amb_meadow", 0.4f};
    apply_region_ambience(w, high, 1.0f, mix);
    EXPECT_FLOAT_EQ(mix[0].second, 0.4f);
    // Near the ground at dusk the frame is the same twice.
    const glm::vec3 low(high.x, static_cast<float>(g) + 2.0f, high.z);
    std::vector<models::PosedPart> a, b;
    update_biome_motes(w, low, 7.0f, kDusk, kDry, a);
    update_biome_motes(w, low, 7.0f, kDusk, kDry, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].model, b[i].model);
}

// Every row of the biome table: kind, colour and factor by day and by night (full strength, dry).
TEST(BiomeMotesFrame, TheBiomeTableGivesEachBiomeItsKindColourAndFactor) {
    const float noon = mote_daylight(kNoon), midnight = mote_daylight(kMidnight);
    const glm::vec3 dust(1.0f, 0.93f, 0.66f);
    struct Row {
        BiomeKind biome;
        MoteKind day;
        glm::vec3 colour;
        float day_factor;
        MoteKind night;
        float night_factor;
    };
    const Row rows[] = {
        {BiomeKind::Classic, MoteKind::Dust, dust, 0.35f, MoteKind::Fireflies, 0.45f},
        {BiomeKind::River, MoteKind::Dust, dust, 0.35f, MoteKind::Fireflies, 0.45f},
        {BiomeKind::Valley, MoteKind::Dust, dust, 0.35f, MoteKind::Fireflies, 0.45f},
        {BiomeKind::Forest, MoteKind::Flakes, {0.42f, 0.58f, 0.18f}, 0.16f, MoteKind::Fireflies, 0.4f},
        {BiomeKind::Autumn, MoteKind::Flakes, {0.86f, 0.4f, 0.1f}, 0.4f, MoteKind::Fireflies, 0.2f},
        {BiomeKind::Swamp, MoteKind::Dust, dust, 0.18f, MoteKind::Fireflies, 0.75f},
        {BiomeKind::Mangrove, MoteKind::Dust, dust, 0.18f, MoteKind::Fireflies, 0.75f},
        {BiomeKind::Savanna, MoteKind::Dust, {0.95f, 0.8f, 0.45f}, 0.25f, MoteKind::Fireflies, 0.2f},
        {BiomeKind::Jungle, MoteKind::Dust, dust, 0.15f, MoteKind::Fireflies, 0.5f},
        {BiomeKind::Tropical, MoteKind::None, {}, 0.0f, MoteKind::Fireflies, 0.5f},
        {BiomeKind::Mushroom, MoteKind::Spores, {0.7f, 0.9f, 0.6f}, 0.2f, MoteKind::Sparkles, 0.55f},
    };
    for (const Row& r : rows) {
        const MoteSource day = choose_mote_source({}, near(r.biome), noon, kDry);
        EXPECT_EQ(day.kind, r.day) << int(r.biome);
        if (r.day != MoteKind::None) {
            EXPECT_FLOAT_EQ(day.density, r.day_factor) << int(r.biome);
            for (int a = 0; a < 3; ++a)
                EXPECT_FLOAT_EQ(day.colour[a], r.colour[a]) << int(r.biome) << " " << a;
        }
        const MoteSource night = choose_mote_source({}, near(r.biome), midnight, kDry);
        EXPECT_EQ(night.kind, r.night) << int(r.biome);
        EXPECT_FLOAT_EQ(night.density, r.night_factor) << int(r.biome);
    }
    const MoteSource sparkle = choose_mote_source({}, near(BiomeKind::Mushroom), midnight, kDry);
    EXPECT_EQ(sparkle.colour, glm::vec3(0.3f, 0.95f, 1.4f));
    const MoteSource cold = choose_mote_source({}, near(BiomeKind::Tundra), noon, {0, 0, 0, 0.7f});
    EXPECT_EQ(cold.colour, glm::vec3(1.7f, 1.8f, 2.0f));
}

float bits_low(uint64_t h, int k) {
    return static_cast<float>((h >> k) & 0xFFFFFFu) / 16777216.0f;
}
float bits_top(uint64_t h, int r) {
    return static_cast<float>(std::rotl(h, r) >> 40) / 16777216.0f;
}

void expect_same_parts(const std::vector<models::PosedPart>& got, const std::vector<models::PosedPart>& want,
                       const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    ASSERT_FALSE(want.empty()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(got[i].model[c][r], want[i].model[c][r], 2e-4f)
                    << what << " " << i << " " << c << r;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[i].tint[a], want[i].tint[a], 2e-5f) << what << " " << i << " tint " << a;
    }
}

// Each airborne mote of a full-density source stands, turns, scales and shines as its 3 m cell's
// hash says: dust (slow sway, lit by the day) and sparkles (wide sway, twinkling).
TEST(BiomeMotesFrame, EachAirborneMoteFollowsItsCellHash) {
    const glm::vec3 eye(7.4f, 31.0f, -12.6f);
    const float t = 5.25f, d = 0.8f;
    const glm::vec3 colour(0.9f, 0.6f, 0.3f);
    for (const MoteKind kind : {MoteKind::Dust, MoteKind::Sparkles}) {
        const bool sparkles = kind == MoteKind::Sparkles;
        const float size = sparkles ? 0.04f : 0.03f, sway = sparkles ? 0.9f : 0.35f;
        std::vector<models::PosedPart> want;
        const int32_t cx = static_cast<int32_t>(std::floor(eye.x / 3.0f));
        const int32_t cy = static_cast<int32_t>(std::floor(eye.y / 3.0f));
        const int32_t cz = static_cast<int32_t>(std::floor(eye.z / 3.0f));
        for (int32_t dz = -5; dz <= 5; ++dz)
            for (int32_t dy = -2; dy <= 3; ++dy)
                for (int32_t dx = -5; dx <= 5; ++dx) {
                    const int32_t ix = cx + dx, iy = cy + dy, iz = cz + dz;
                    const uint64_t h =
                        world::mix(world::widen(ix) * world::K1 ^ world::widen(iy) * world::K3 ^
                                   world::widen(iz) * world::K2 ^ 0xB10EA3B1ull);
                    if ((h & 3) != 0) continue;
                    const float v =
                        sparkles ? 0.08f * (bits_low(h, 29) - 0.4f) : 0.03f * (bits_low(h, 29) - 0.5f);
                    const float ph = v * t / 3.0f + bits_low(h, 23);
                    const float e = ph - std::floor(ph);
                    const glm::vec3 at(
                        3.0f * (ix + bits_low(h, 37)) + sway * std::sin(6.0f * bits_low(h, 17) + 0.6f * t),
                        3.0f * (iy + e) + 0.3f * sway * std::sin(6.0f * bits_low(h, 21) + 0.9f * t),
                        3.0f * (iz + bits_low(h, 35)) + sway * std::cos(6.0f * bits_low(h, 11) + 0.5f * t));
                    const float dist = glm::length(at - eye);
                    if (dist < 0.6f || dist >= 15.0f) continue;
                    const float light = sparkles
                                            ? (0.75f + 0.25f * std::sin(20.0f * bits_low(h, 3) + 3.0f * t)) *
                                                  (0.35f + 0.65f * (1.0f - d))
                                            : 0.25f + 0.75f * d;
                    const float j = 0.7f + 0.6f * bits_low(h, 9);
                    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
                    m = glm::rotate(m, 2.0f * t * bits_top(h, 41), glm::vec3(1.0f, 0.0f, 0.0f));
                    m = glm::rotate(m, t * bits_top(h, 43), glm::vec3(0.0f, 1.0f, 0.0f));
                    m = glm::rotate(m, 6.0f * bits_top(h, 47), glm::vec3(0.0f, 0.0f, 1.0f));
                    m = glm::scale(m, glm::vec3(size * j));
                    models::PosedPart p;
                    p.model = m;
                    p.tint = glm::vec4(light * colour, 1.0f);
                    want.push_back(p);
                }
        std::vector<models::PosedPart> got;
        push_airborne_motes(eye, t, d, {kind, colour, 1.0f}, got);
        expect_same_parts(got, want, sparkles ? "sparkles" : "dust");
    }
}

// Each ground glow of a mushroom field at night: its 6 m cell's hash places the cell's point,
// the count, ring, size and gain of its glows, and the pulse.
TEST(BiomeMotesFrame, EachGroundGlowFollowsItsCellHash) {
    const uint64_t seed = 0x6c0f'0001;
    const glm::vec3 eye(13.0f, 20.0f, -7.0f);
    const float t = 4.0f, night = 0.8f;
    const glm::vec3 violet(0.75f, 0.4f, 1.3f);
    constexpr int32_t H = 10;
    std::vector<models::PosedPart> want;
    const int32_t cx = static_cast<int32_t>(std::floor(eye.x / 6.0f));
    const int32_t cz = static_cast<int32_t>(std::floor(eye.z / 6.0f));
    for (int32_t dz = -5; dz <= 5; ++dz)
        for (int32_t dx = -5; dx <= 5; ++dx) {
            const int32_t ix = cx + dx, iz = cz + dz;
            const uint64_t h = world::mix(world::widen(ix) * world::K1 ^ world::widen(iz) * world::K2 ^ seed ^
                                          0x6C0F5A1Dull);
            if (h % 4 != 0) continue;
            const float px = (ix + 0.2f + 0.6f * bits_low(h, 37)) * 6.0f;
            const float pz = (iz + 0.2f + 0.6f * bits_low(h, 35)) * 6.0f;
            if (std::hypot(px - eye.x, pz - eye.z) > 30.0f) continue;
            const int32_t gx = static_cast<int32_t>(std::floor(px)),
                          gz = static_cast<int32_t>(std::floor(pz));
            const float pulse = (0.7f + 0.3f * std::sin(6.0f * bits_low(h, 31) + 0.6f * t)) * night;
            const int n = 3 + static_cast<int>((h >> 8) % 3);
            for (int k = 0; k < n; ++k) {
                const float phi = 6.2831855f * bits_top(h, 11 + 3 * k);
                const float rho = 0.12f + 0.35f * bits_top(h, 13 + 5 * k);
                const float s = 0.07f + 0.06f * bits_top(h, 17 + 7 * k);
                const float q = 0.8f + 0.4f * bits_top(h, 19 + k);
                glm::mat4 m = glm::translate(glm::mat4(1.0f),
                                             glm::vec3(gx + 0.5f + rho * std::cos(phi), H + 1.0f + 0.35f * s,
                                                       gz + 0.5f + rho * std::sin(phi)));
                m = glm::rotate(m, phi, glm::vec3(0.0f, 1.0f, 0.0f));
                m = glm::scale(m, glm::vec3(s, 0.45f * s, s));
                models::PosedPart p;
                p.model = m;
                p.tint = glm::vec4(q * pulse * violet, 1.0f);
                want.push_back(p);
            }
        }
    std::vector<models::PosedPart> got;
    push_ground_glows(flat_ground(H, Block::Grass), seed, eye, t, night, BiomeKind::Mushroom, got);
    expect_same_parts(got, want, "mushroom glows");
}

// Among equally quiet slots the region's loop takes the first.
TEST(BiomeMotesFrame, ARegionsLoopTakesTheFirstOfEquallyQuietSlots) {
    RegionLook r = region_of(0, 1.0f);
    r.ambience = "amb_crystal";
    r.ambience_gain = 0.5f;
    AmbienceMix m;
    for (auto& slot : m)
        slot = {"amb_wind", 0.5f};
    m[4] = {"amb_cave", 0.01f};
    m[7] = {"amb_night", 0.01f};
    m[9] = {"amb_rain", 0.01f};
    region_ambience(r, 0.6f, m);
    EXPECT_EQ(m[4].first, "amb_crystal");
    EXPECT_FLOAT_EQ(m[4].second, 0.3f);
    EXPECT_EQ(m[7].first, "amb_night");
    EXPECT_EQ(m[9].first, "amb_rain");
}

}  // namespace
}  // namespace mf::game
