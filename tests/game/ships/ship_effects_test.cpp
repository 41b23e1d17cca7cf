// What ships leave on the water and in the air, draw by draw: the plunge's splash ring, leak
// marks, the wake, hull smoke, and how the marks and particles age.
#include "game/ships/trouble/ship_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "base/hash.h"
#include "game/core/sight/water_probe.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace ship_effects_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using U = std::array<float, 3>;

// The three uniforms of the effect counter's draw number `n`.
U draw(uint64_t n) {
    const uint64_t h = base::splitmix64(n * 0x9E3779B9ull + 0x9E3779B97F4A7C15ull);
    auto u = [&](int s) { return static_cast<float>((h >> s) & 1023u) / 511.5f - 1.0f; };
    return {u(0), u(10), u(20)};
}

// Still water from kAreaY − 8 up to kAreaY − 1, so the surface is kAreaY.
world::World sea_world() {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 8, kAreaY - 1, kAreaZ - 40, kAreaZ + 40,
                  world::Block::Water);
    return w;
}

glm::vec3 sea_centre() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

void expect_mark(const WaterMark& m, glm::vec3 at, float life, float size, float rotation) {
    expect_vec(m.position, at, "mark position");
    EXPECT_EQ(m.age, 0.0f);
    EXPECT_NEAR(m.life, life, 1e-5f);
    EXPECT_NEAR(m.size, size, 1e-5f);
    EXPECT_NEAR(m.rotation, rotation, 1e-5f);
}

TEST(ShipWaterEffects, APlungeThrowsFortyRingSpraysAndFoamWhereverWaterIsFound) {
    const world::World w = sea_world();
    // A galleon (g = √(2.6 / 3)) sitting low: the ring's points at half its deck are under water.
    Ship s = new_ship(saved::ShipKind::Galleon, sea_centre() + glm::vec3(0.0f, -3.0f, 0.0f), 0.4f);
    const HullSpec& h = hull_spec(s);
    const float g = std::sqrt(2.6f / 3.0f);
    ShipEffects fx;
    fx.counter = 17;
    splash_ring(fx, w, s);
    ASSERT_EQ(fx.particles.size(), 40u);
    uint64_t n = 17;
    size_t marks = 0;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) / 40.0f * 6.2831855f;
        const U u = draw(++n);
        const glm::vec3 at = ship_local_to_world(
            s, {std::cos(a) * h.beam * 0.6f, h.deck * 0.5f,
                0.5f * (h.bounds_min.z + h.bounds_max.z) + std::sin(a) * h.length * 0.5f});
        const std::optional<float> water = water_height_near(w, at);
        if (water) {
            ASSERT_LT(marks, fx.marks.size());
            expect_mark(fx.marks[marks++], {at.x, *water + 0.04f, at.z}, 7.0f + 3.0f * std::fabs(u[1]),
                        (1.5f + 1.5f * std::fabs(u[0])) * g * 1.6f, 3.0f * draw(++n)[0]);
        }
        const ShipParticle& p = fx.particles[static_cast<size_t>(i)];
        expect_vec(p.position, at, "spray position");
        expect_vec(p.velocity, {u[0], 2.5f + 2.0f * std::fabs(u[1]), u[2]}, "spray velocity");
        EXPECT_EQ(p.life, 5.0f);
        EXPECT_NEAR(p.size, (0.15f + 0.2f * std::fabs(u[2])) * g * 1.5f, 1e-6f);
        EXPECT_NEAR(p.surface, water ? *water : at.y, 1e-5f);
        EXPECT_EQ(p.kind, kSpray);
    }
    EXPECT_GT(marks, 20u);
    EXPECT_EQ(fx.marks.size(), marks);
    EXPECT_EQ(fx.counter, n);
}

TEST(ShipWaterEffects, ALeakingHullLeavesFoamAtItsWaterlineOnTheSideTheDrawPicks) {
    const world::World w = sea_world();
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 1.1f);
    const HullSpec& h = hull_spec(s);
    // A burning sloop's rate 1/40 gives the chance 1 (every tick); 0.0005 gives the floor 0.05.
    for (const float rate : {1.0f / 40.0f, 0.0005f}) {
        ShipEffects fx;
        size_t made = 0;
        for (int t = 0; t < 120; ++t) {
            const uint64_t before = fx.counter;
            const size_t had = fx.marks.size();
            ship_water_effects(fx, w, s, sea_centre(), rate, s.position.x, s.position.z);
            const U u = draw(before + 1);
            const float chance = rate > 0.01f ? 1.0f : 0.05f;
            if (!(chance > std::fabs(u[0]))) {
                EXPECT_EQ(fx.marks.size(), had);
                continue;
            }
            ASSERT_EQ(fx.marks.size(), had + 1) << "tick " << t;
            ++made;
            const glm::vec3 at =
                ship_local_to_world(s, {u[2] >= 0.0f ? 0.5f * h.beam : -0.5f * h.beam, h.waterline,
                                        h.bounds_min.z + (0.5f + 0.48f * u[1]) * h.length});
            expect_mark(fx.marks.back(), {at.x, *water_height_near(w, at) + 0.03f, at.z},
                        2.5f + 1.5f * std::fabs(u[2]), (1.2f + 1.5f * std::fabs(u[0])) * 1.5f,
                        3.0f * draw(before + 2)[2]);
        }
        if (rate > 0.01f)
            EXPECT_EQ(made, 120u);
        else
            EXPECT_LT(made, 20u);
    }
}

TEST(ShipWaterEffects, TheWakeFoamsFromTheSternAndTheBowQuartersAboveTwoAndAHalfMetresASecond) {
    const world::World w = sea_world();
    const float g = std::sqrt(2.6f / 3.0f);
    for (const float v : {2.0f, 3.0f, 9.0f}) {
        Ship s = new_ship(saved::ShipKind::Galleon, sea_centre(), 0.0f);
        s.velocity = {0.0f, 0.0f, -v};
        const HullSpec& h = hull_spec(s);
        ShipEffects fx;
        // Moved 0.5 m this tick: one pass.
        ship_water_effects(fx, w, s, sea_centre(), 0.0f, s.position.x, s.position.z + 0.5f);
        const size_t emitters = v > 2.5f ? 4 : 2;
        ASSERT_EQ(fx.marks.size(), emitters) << v;
        // The flood spray's one draw comes first.
        uint64_t n = 1;
        for (size_t e = 0; e < emitters; ++e) {
            const float side = e % 2 == 0 ? -1.0f : 1.0f;
            const bool stern = e < 2;
            const glm::vec3 base =
                stern ? glm::vec3(side * 0.7f * 0.42f * h.beam, 0.0f, h.bounds_max.z - 0.2f)
                      : glm::vec3(side * 0.42f * h.beam, 0.0f, h.bounds_min.z + 0.4f + 0.18f * h.length);
            const float weight = stern ? 1.2f : 0.9f;
            const U u = draw(++n);
            const glm::vec3 at = ship_local_to_world(s, base + glm::vec3(0.6f * u[0], 0.0f, 0.6f * u[2]));
            expect_mark(fx.marks[e], {at.x, *water_height_near(w, at) + 0.03f, at.z},
                        5.0f + 3.0f * std::fabs(u[0]),
                        (1.0f + 0.25f * u[1]) * weight * g * 1.6f * (0.6f + 0.12f * std::min(v, 8.0f)),
                        3.0f * draw(++n)[2]);
        }
    }
}

TEST(ShipWaterEffects, DamagedSectionsSmokeFromTheirThirdOfTheDeck) {
    const world::World w = sea_world();
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.6f);
    s.sections = {0.1f, 0.45f, 0.6f};  // the stern at 0.6 does not smoke
    const HullSpec& h = hull_spec(s);
    const float c = std::max(h.scale / 2.0f, 1.0f);
    ShipEffects fx;
    uint64_t n = 0;
    size_t smoke = 0, embers = 0;
    for (int t = 0; t < 60; ++t) {
        const size_t had = fx.particles.size();
        hull_smoke(fx, w, s);
        size_t next = had;
        for (int k = 0; k < 2; ++k) {
            const float d = 1.0f - s.sections[static_cast<size_t>(k)] / 0.6f;
            const glm::vec3 at = ship_local_to_world(
                s, {0.0f, h.deck + 0.3f, h.bounds_min.z + (static_cast<float>(k) + 0.5f) * h.length / 3.0f});
            const U u = draw(++n);
            if (std::fabs(u[0]) > 0.35f * d + 0.12f) continue;
            ASSERT_LT(next, fx.particles.size());
            const ShipParticle& p = fx.particles[next++];
            ++smoke;
            EXPECT_EQ(p.kind, kHullSmoke);
            expect_vec(p.position, at + glm::vec3(c * u[1], 0.0f, c * u[2]), "smoke position");
            expect_vec(p.velocity, {0.3f * u[2], std::fabs(u[1]) + 1.2f, 0.3f * u[0]}, "smoke velocity");
            EXPECT_NEAR(p.life, 3.5f + 2.0f * std::fabs(u[2]), 1e-5f);
            EXPECT_NEAR(p.size, (0.35f + 0.3f * d) * c, 1e-5f);
            if (d > 0.7f && std::fabs(u[1]) < 0.08f) {
                ASSERT_LT(next, fx.particles.size());
                const ShipParticle& e = fx.particles[next++];
                ++embers;
                EXPECT_EQ(e.kind, kEmber);
                expect_vec(e.position, at, "ember position");
                expect_vec(e.velocity, {u[0], 2.5f, u[2]}, "ember velocity");
                EXPECT_NEAR(e.life, 1.2f, 1e-6f);
                EXPECT_NEAR(e.size, 0.06f * c, 1e-6f);
            }
        }
        EXPECT_EQ(fx.particles.size(), next) << "tick " << t;
    }
    EXPECT_GT(smoke, 10u);
    EXPECT_EQ(fx.counter, n) << "one draw per smoking section";
    (void)embers;
}

TEST(ShipWaterEffects, SprayFallsBackIntoAMarkAndSmokeAndSteamDriftDownwind) {
    const world::World w = sea_world();
    ShipEffects fx;
    const glm::vec3 above = sea_centre() + glm::vec3(0.0f, 1.0f, 0.0f);
    fx.particles.push_back({above, {0.0f, 1.0f, 0.0f}, 0.0f, 5.0f, 0.2f, float(kAreaY), kSpray});
    fx.particles.push_back({above, {0.0f, 1.0f, 0.0f}, 0.0f, 5.0f, 0.5f, 0.0f, kSmoke});
    fx.particles.push_back({above, {0.0f, 1.0f, 0.0f}, 0.0f, 5.0f, 0.5f, 0.0f, kSteam});
    fx.particles.push_back({above, {0.0f, 1.0f, 0.0f}, 0.0f, 5.0f, 0.5f, 0.0f, kHullSmoke});
    age_ship_effects(fx, w);
    ASSERT_EQ(fx.particles.size(), 4u);
    const ShipParticle& spray = fx.particles[0];
    EXPECT_NEAR(spray.velocity.y, 1.0f - 9.81f / 60.0f, 1e-6f);
    EXPECT_NEAR(spray.position.y, above.y + spray.velocity.y / 60.0f, 1e-5f);
    EXPECT_LT(std::fabs(spray.velocity.x), 1.5f / 60.0f + 1e-6f);
    EXPECT_NEAR(spray.age, 1.0f / 60.0f, 1e-7f);
    // Smoke pulls toward the wind × 2.2 and grows 0.0125 a tick; steam and hull smoke toward × 1.2
    // and grow 0.005.
    const glm::vec2 wind{-0.702713f, 0.7114734f};
    for (size_t i = 1; i < 4; ++i) {
        const ShipParticle& p = fx.particles[i];
        const float pull = i == 1 ? 2.2f : 1.2f;
        EXPECT_NEAR(p.velocity.y, 1.0f + (0.985f - 1.0f) * 0.4f / 60.0f, 1e-7f) << i;
        EXPECT_NEAR(p.velocity.x, wind.x * pull * 0.4f / 60.0f, 1e-7f) << i;
        EXPECT_NEAR(p.velocity.z, wind.y * pull * 0.4f / 60.0f, 1e-7f) << i;
        EXPECT_NEAR(p.size, 0.5f + (i == 1 ? 0.0125f : 0.005f), 1e-6f) << i;
        expect_vec(p.position, above + p.velocity / 60.0f, "drift");
    }
    // Spray that reaches its surface while falling ends in a mark three times its size that lasts
    // 1.5 s, turned by its x.
    ShipEffects falling;
    falling.particles.push_back({sea_centre() + glm::vec3(0.0f, 0.01f, 0.0f),
                                 {0.0f, -2.0f, 0.0f},
                                 0.0f,
                                 5.0f,
                                 0.2f,
                                 float(kAreaY),
                                 kSpray});
    for (int t = 0; t < 3 && !falling.particles.empty(); ++t)
        age_ship_effects(falling, w);
    EXPECT_TRUE(falling.particles.empty());
    ASSERT_EQ(falling.marks.size(), 1u);
    const WaterMark& m = falling.marks[0];
    EXPECT_EQ(m.age, 0.0f);
    EXPECT_EQ(m.life, 1.5f);
    EXPECT_NEAR(m.size, 0.6f, 1e-6f);
    EXPECT_EQ(m.rotation, m.position.x);
    // Marks age by a tick and go when their life is reached (88 ticks on still there, 91 gone).
    for (int t = 0; t < 88; ++t)
        age_ship_effects(falling, w);
    EXPECT_EQ(falling.marks.size(), 1u);
    for (int t = 0; t < 3; ++t)
        age_ship_effects(falling, w);
    EXPECT_TRUE(falling.marks.empty());
}

}  // namespace ship_effects_cases
}  // namespace
}  // namespace mf::game
