// The ship step's edges: buoyancy only below the surface, the wind's heel, the yaw damping of a
// hull aground, the cooldown of impact events and a burning hull settling into a wreck.
#include "game/ships/sailing/ship_dynamics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_hazards.h"
#include "test_world.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace ship_dynamics_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// A still pool: Water from kAreaY − 8 up to kAreaY − 1, so the surface is kAreaY.
world::World pool_world() {
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 8, kAreaY - 1, kAreaZ - 40, kAreaZ + 40, Block::Water);
    return w;
}

glm::vec3 pool_centre() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

TEST(ShipDynamicsEdges, AHullJustAboveTheWaterFeelsNoBuoyancy) {
    const world::World w = pool_world();
    // Lifted a metre: the water lies within reach below every sample but none is wet.
    Ship s = new_ship(saved::ShipKind::Sloop, pool_centre() + glm::vec3(0.0f, 1.0f, 0.0f), 0.0f);
    s.orders.notch = 3;
    ship_dynamics(s, w);
    EXPECT_NEAR(s.velocity.y, -9.81f / 60.0f, 1e-6f);
    EXPECT_EQ(s.sail, 0.0f) << "a dry hull does not steer";
}

TEST(ShipDynamicsEdges, ASetSailHeelsTheHullAwayFromTheWind) {
    const world::World w = pool_world();  // wave strength 0: wind factor 0.6
    // Sail 0.05 against none, all else alike: the roll rate differs by the heel moment only,
    // H = 0.6² × sail × (starboard · W) × mass × 9.81 × −0.35 × beam.
    for (const float yaw : {0.0f, 2.0f}) {
        Ship bare = new_ship(saved::ShipKind::Sloop, pool_centre(), yaw);
        Ship set = bare;
        set.sail = 0.05f;
        ship_dynamics(bare, w);
        ship_dynamics(set, w);
        const HullSpec& h = hull_spec(bare);
        const glm::vec2 starboard{std::cos(yaw), std::sin(yaw)};
        const float heel = 0.36f * 0.05f * glm::dot(starboard, glm::vec2(-0.702713f, 0.7114734f)) * h.mass *
                           9.81f * -0.35f * h.beam;
        EXPECT_NEAR(set.spin.z - bare.spin.z, heel / h.roll_inertia / 60.0f, 1e-6f) << yaw;
        EXPECT_NE(set.spin.z, bare.spin.z);
    }
}

TEST(ShipDynamicsEdges, MoreThanAThirdOfTheSamplesAgroundDampTheYaw) {
    // A cog has 18 samples: 6 aground is a third (no damping), 7 more than a third. The stones lie
    // under samples off the rim (from the third on), where the rim's probes do not reach.
    for (const size_t aground : {6u, 7u}) {
        world::World w = pool_world();
        Ship s = new_ship(saved::ShipKind::Cog, pool_centre(), 0.0f);
        const HullSpec& h = hull_spec(s);
        const glm::mat4 m = ship_model_matrix(s);
        for (size_t j = 2; j < 2 + aground; ++j) {
            const glm::vec3 p(m * glm::vec4(h.samples[j].x, h.samples[j].bottom, h.samples[j].z, 1.0f));
            const glm::ivec3 c{static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                               static_cast<int32_t>(std::floor(p.z))};
            fill(w, c.x, c.x, c.y, c.y, c.z, c.z, Block::Stone);
        }
        s.spin.x = 0.5f;
        const ImpactReport r = ship_dynamics(s, w);
        ASSERT_EQ(r.grounded_samples, aground);
        ASSERT_EQ(r.contact, ContactKind::None);
        const float turn = std::min(1.0f / (60.0f * ship_spec(s.kind).turn_time), 1.0f);
        EXPECT_NEAR(s.spin.x, 0.5f * (1.0f - turn) * (aground > 6 ? 0.9f : 1.0f), 1e-6f) << aground;
    }
}

// A sloop in the pool with a wall of `block` across its bow, driven at `speed` until its rim
// touches, with `cooldown` left before each step: the report of the touching step.
ImpactReport drive_into(world::World& w, Ship& s, Block block, float speed, float cooldown) {
    const HullSpec& h = hull_spec(s);
    const int32_t wall = static_cast<int32_t>(std::floor(s.position.z + h.bounds_min.z)) - 2;
    fill(w, kAreaX - 10, kAreaX + 10, kAreaY - 8, kAreaY + 6, wall - 1, wall, block);
    for (int t = 0; t < 240; ++t) {
        s.velocity.x = 0.0f;
        s.velocity.z = -speed;
        s.impact_cooldown = cooldown;
        const ImpactReport r = ship_dynamics(s, w);
        if (r.contact != ContactKind::None) return r;
    }
    return {};
}

TEST(ShipDynamicsEdges, AnImpactEventFiresOnlyOnceTheCooldownHasRunOut) {
    struct Case {
        Block block;
        ContactKind kind;
        float cooldown;  // before the step's 1/60 decrement
        bool event;
        float damage;  // per unit of speed over 1.6
    };
    const Case cases[] = {{Block::Sand, ContactKind::Plough, 0.0f, true, 0.035f},
                          {Block::Sand, ContactKind::Plough, 0.05f + 1.0f / 60.0f, false, 0.0f},
                          {Block::Planks, ContactKind::Strike, 0.0f, true, 0.1f},
                          {Block::Planks, ContactKind::Strike, 0.05f + 1.0f / 60.0f, false, 0.0f}};
    for (const Case& c : cases) {
        world::World w = pool_world();
        Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f);
        const ImpactReport r = drive_into(w, s, c.block, 3.0f, c.cooldown);
        ASSERT_EQ(r.contact, c.kind);
        EXPECT_EQ(r.event, c.event) << static_cast<int>(c.block) << " cooldown " << c.cooldown;
        const float mean = (s.sections[0] + s.sections[1] + s.sections[2]) / 3.0f;
        EXPECT_NEAR(mean, 1.0f - (c.event ? (r.speed - 1.6f) * c.damage / 3.0f : 0.0f), 1e-5f);
    }
}

TEST(ShipDynamicsEdges, WaterComesInThroughTheHullTheContactHasJustHoled) {
    // Flooding follows the contact: the step that holes a section lets water in at once.
    struct Case {
        Block block;
        float speed;
        std::array<float, 3> sections;  // before the blow
        bool break_up;
    };
    const Case cases[] = {{Block::Stone, 5.0f, {1.0f, 1.0f, 1.0f}, true},
                          {Block::Planks, 3.0f, {0.55f, 0.55f, 0.55f}, false},
                          {Block::Planks, 3.0f, {1.0f, 1.0f, 1.0f}, false}};
    for (const Case& c : cases) {
        world::World w = pool_world();
        Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f);
        s.sections = c.sections;
        const ImpactReport r = drive_into(w, s, c.block, c.speed, 0.0f);
        ASSERT_EQ(r.contact, ContactKind::Strike) << c.speed;
        ASSERT_EQ(r.break_up, c.break_up) << c.speed;
        const HullSpec& h = hull_spec(s);
        ASSERT_EQ(s.flood.size(), h.samples.size());
        size_t wet = 0;
        for (size_t j = 0; j < h.samples.size(); ++j) {
            const float health = s.sections[hull_section_of(s, {h.samples[j].x, 0.0f, h.samples[j].z})];
            if (c.break_up) {
                // Every section gone: half the hull's health missing, 0.012 a second of it.
                EXPECT_NEAR(s.flood[j], 0.5f * 0.012f / 60.0f, 1e-9f) << j;
            } else if (health < 0.5f) {
                EXPECT_GT(s.flood[j], 0.0f) << j;
            } else {
                EXPECT_EQ(s.flood[j], 0.0f) << j;  // a sound section drains, never below empty
            }
            wet += s.flood[j] > 0.0f;
        }
        EXPECT_EQ(wet > 0, c.break_up || c.sections[0] < 1.0f) << c.speed;
    }
}

TEST(ShipDynamicsEdges, ABurningHullLyingStillBecomesAWreckAfterTwoAndAHalfSeconds) {
    // Long burnt out (past 40 + 45 s) on a stone floor in the dry: it settles and lies still.
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 1, kAreaY - 1, kAreaZ - 40, kAreaZ + 40, Block::Stone);
    Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f);
    s.state = 100.0f;
    int first_still = -1, wreck = -1;
    for (int t = 0; t < 60 * 20 && wreck < 0; ++t) {
        const ImpactReport r = ship_dynamics(s, w);
        if (first_still < 0 && s.settle_time > 0.0f) first_still = t;
        if (r.became_wreck) wreck = t;
    }
    ASSERT_GE(first_still, 0);
    ASSERT_GE(wreck, 0);
    EXPECT_EQ(wreck - first_still, 150) << "the 151st still tick passes 2.5 s";
    EXPECT_TRUE(std::holds_alternative<saved::Wreck>(s.state));
    EXPECT_EQ(s.velocity, glm::vec3(0.0f));
    EXPECT_EQ(s.spin, glm::vec3(0.0f));
}

// The ship's turn in world axes: its pitch rate about the hull's x axis, which a quarter turn of
// yaw lays along the world's +z, and its yaw rate about −y; a roll rate turns about the hull's z,
// here the world's −x.
TEST(ShipDynamicsEdges, TheTurnRatesMeetInTheWorldAxes) {
    Ship s = new_ship(saved::ShipKind::Sloop, {0.0f, 0.0f, 0.0f}, 1.5707963f);
    s.spin = {0.5f, 0.3f, 0.0f};  // yaw rate, pitch rate, roll rate
    glm::vec3 w = ship_angular_velocity(s);
    EXPECT_NEAR(w.x, 0.0f, 1e-6f);
    EXPECT_NEAR(w.y, -0.5f, 1e-6f);
    EXPECT_NEAR(w.z, 0.3f, 1e-6f);
    s.spin = {0.0f, 0.0f, 0.2f};
    w = ship_angular_velocity(s);
    EXPECT_NEAR(w.x, -0.2f, 1e-6f);
    EXPECT_NEAR(w.y, 0.0f, 1e-6f);
    EXPECT_NEAR(w.z, 0.0f, 1e-6f);
}

}  // namespace ship_dynamics_cases
}  // namespace
}  // namespace mf::game
