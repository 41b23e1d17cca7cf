// The pieces ships and boats come apart into: what each way of making them gives every field, and
// how hinged masts fall and free pieces float.
#include "game/ships/trouble/ship_debris.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/hash.h"
#include "game/core/sight/water_probe.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/stream/wave_settings.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace ship_debris_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using U = std::array<float, 3>;

// The three uniforms of the debris list's draw number `n` (its counter's value after the draw).
U draw(uint64_t n) {
    const uint64_t h = base::splitmix64(((n * 0x2545F4914F6CDD1Dull) ^ 0x517CC1ull) + 0x9E3779B97F4A7C15ull);
    auto u = [&](int s) { return static_cast<float>((h >> s) & 1023u) / 511.5f - 1.0f; };
    return {u(0), u(10), u(20)};
}

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The fields every plank (break-up, shed or rowboat) takes from its second draw `v`.
void expect_plank_row(const ShipDebrisPiece& p, const U& v) {
    EXPECT_FLOAT_EQ(p.density, 0.62f);
    EXPECT_NEAR(p.max_density, 1.08f + 0.1f * std::fabs(v[0]), 1e-6f);
    EXPECT_NEAR(p.soak_rate, 0.0016f * (1.0f + std::fabs(v[1])), 1e-7f);
    EXPECT_NEAR(p.life, (0.8f + 0.3f * std::fabs(v[2])) * 260.0f, 1e-3f);
    EXPECT_NEAR(p.shade, 0.85f + 0.25f * std::fabs(v[0]), 1e-6f);
    EXPECT_EQ(p.tick, static_cast<uint32_t>(std::floor(6.0f * std::fabs(v[1]))));
    EXPECT_EQ(p.tint_class, kPlankTint);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.doused, 0);
    EXPECT_EQ(p.ground.solid, 2);
    EXPECT_FALSE(p.water_found);
    EXPECT_FALSE(p.hinge);
}

Ship turned_sloop() {
    Ship s = new_ship(saved::ShipKind::Sloop, {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f}, 0.7f);
    s.velocity = {1.0f, 0.5f, -2.0f};
    return s;
}

TEST(ShipDebrisMaking, AShedPlankLeavesItsFirePointOutwardAndBurning) {
    const Ship s = turned_sloop();
    const HullSpec& h = hull_spec(s);
    ShipDebris d;
    shed_plank(d, s);
    shed_plank(d, s);
    ASSERT_EQ(d.pieces.size(), 2u);
    EXPECT_EQ(d.counter, 4u);
    for (size_t i = 0; i < 2; ++i) {
        const ShipDebrisPiece& p = d.pieces[i];
        const U u = draw(2 * i + 1);
        // The counter before the plank's draws picks the fire point: 0, then 2.
        const glm::vec3 fp = h.fires[(2 * i) % h.fires.size()];
        const glm::vec3 local{fp.x + 0.4f * u[0] * h.beam, fp.y + 0.5f + std::fabs(u[1]), fp.z + 1.5f * u[2]};
        expect_vec(p.position, ship_local_to_world(s, local), "position");
        const glm::quat q = ship_rotation(s);
        const glm::vec3 out = q * glm::vec3(local.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
        expect_vec(p.velocity,
                   s.velocity + (1.5f + 2.0f * std::fabs(u[2])) * out +
                       glm::vec3(0.0f, 1.0f + 2.0f * std::fabs(u[1]), 0.0f),
                   "velocity");
        expect_vec(p.spin, 3.0f * glm::vec3(u[1], u[0], u[2]), "spin");
        expect_vec(p.half_size,
                   {0.05f * h.scale + 0.1f, 0.04f * h.scale, 0.6f + 0.4f * std::fabs(u[0]) * h.scale},
                   "half size");
        const glm::quat want = q * glm::angleAxis(2.0f * u[2], glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(std::fabs(glm::dot(p.rotation, want)), 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(p.char_level, 0.85f);
        EXPECT_NEAR(p.fire, 6.0f + 6.0f * std::fabs(u[0]), 1e-5f);
        expect_plank_row(p, draw(2 * i + 2));
    }
}

TEST(ShipDebrisMaking, ABrokenRowboatGivesEightPlanksAndARod) {
    ShipDebris d;
    const glm::vec3 at{10.0f, 3.0f, -4.0f}, v{2.0f, -1.0f, 0.5f};
    const float yaw = 0.4f, length = 3.692f, beam = 1.612f;
    shatter_boat(d, at, yaw, v, length, beam);
    ASSERT_EQ(d.pieces.size(), 9u);
    const glm::vec3 right{std::cos(yaw), 0.0f, std::sin(yaw)}, ahead{std::sin(yaw), 0.0f, -std::cos(yaw)};
    for (int j = 0; j < 9; ++j) {
        const ShipDebrisPiece& p = d.pieces[static_cast<size_t>(j)];
        const U u = draw(2 * static_cast<uint64_t>(j) + 1);
        const float s = static_cast<float>(j % 3) - 1.0f;
        expect_vec(p.position,
                   at + 0.35f * beam * s * right + 0.2f * length * u[2] * ahead +
                       glm::vec3(0.0f, 0.2f + static_cast<float>(j) / 30.0f, 0.0f),
                   "position");
        expect_vec(p.velocity,
                   0.4f * v + 1.5f * s * right + glm::vec3(u[0], 1.2f + 1.5f * std::fabs(u[1]), u[2]),
                   "velocity");
        expect_vec(p.spin, 3.0f * glm::vec3(u[0], u[1], u[2]), "spin");
        const glm::vec3 half = j < 8 ? glm::vec3(0.12f, 0.03f, (0.22f + 0.1f * std::fabs(u[0])) * length)
                                     : glm::vec3(0.04f, 0.04f, 1.2f);
        expect_vec(p.half_size, half, "half size");
        const glm::quat want = glm::angleAxis(0.6f * u[1] - yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(std::fabs(glm::dot(p.rotation, want)), 1.0f, 1e-5f) << j;
        EXPECT_EQ(p.char_level, 0.0f);
        EXPECT_EQ(p.fire, 0.0f);
        expect_plank_row(p, draw(2 * static_cast<uint64_t>(j) + 2));
    }
}

TEST(ShipDebrisMaking, ThePlanksOfABreakUpSpinByTheBlowsNearness) {
    // The first plank (of the largest box, whose draw is number 1) takes draws 2 and 3. Struck at
    // its own place it has nearness 1; struck 1 km off, 0.
    const Ship s = turned_sloop();
    ShipDebris first;
    shatter_ship(first, s, {0.0f, 1.0f, 0.0f}, 4.5f);
    const glm::vec3 own = ship_world_to_local(s, first.pieces[0].position);
    const U u = draw(2);
    for (const float speed : {4.5f, 12.0f}) {
        const float blow = std::min(speed / 6.0f, 1.5f);
        ShipDebris near;
        shatter_ship(near, s, own, speed);
        expect_vec(near.pieces[0].spin, (2.5f + 0.8f) * blow * glm::vec3(u[1], u[2], u[0]),
                   "spin, nearness 1");
        ShipDebris far;
        const glm::vec3 off{0.0f, 1.0f, 1000.0f};
        shatter_ship(far, s, off, speed);
        const ShipDebrisPiece& p = far.pieces[0];
        expect_vec(p.spin, 0.8f * blow * glm::vec3(u[1], u[2], u[0]), "spin, nearness 0");
        const glm::vec3 hit = ship_local_to_world(s, off);
        const glm::vec3 dir = glm::normalize(glm::vec3(p.position.x - hit.x, 0.0f, p.position.z - hit.z));
        expect_vec(p.velocity,
                   0.35f * speed * 0.6f * dir + (0.35f + 0.3f * std::fabs(u[2])) * s.velocity +
                       glm::vec3(0.8f * u[0], std::min(speed / 6.0f, 1.6f), 0.8f * u[2]),
                   "velocity, nearness 0");
        expect_plank_row(p, draw(3));
    }
}

TEST(ShipDebrisMaking, AMastAndItsTwoSailsHingeOnTheDeckAndTheStoresFollowTheirRows) {
    const Ship s = turned_sloop();
    const HullSpec& h = hull_spec(s);
    ShipDebris d;
    shatter_ship(d, s, {0.0f, 1.0f, 0.0f}, 4.5f);
    const auto mast = std::find_if(d.pieces.begin(), d.pieces.end(),
                                   [](const ShipDebrisPiece& p) { return p.tint_class == kMastTint; });
    ASSERT_NE(mast, d.pieces.end());
    const size_t m = static_cast<size_t>(mast - d.pieces.begin());
    ASSERT_LE(m + 3, d.pieces.size());
    const size_t stores = d.pieces.size() - (m + 3);
    ASSERT_GT(stores, 0u);
    // The mast's draw comes six before the stores' two each.
    const uint64_t c = d.counter - 2 * stores - 6 + 1;
    const U u = draw(c);
    const float yaw = s.yaw;
    const float side = u[0] < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 f = glm::normalize(
        (0.8f + 0.4f * std::fabs(u[1])) * glm::vec3(std::sin(yaw), 0.0f, -std::cos(yaw)) +
        side * (0.5f + 0.6f * std::fabs(u[2])) * glm::vec3(std::cos(yaw), 0.0f, std::sin(yaw)));
    const glm::vec3 axis = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), f));
    const float at[3] = {0.5f, 0.42f, 0.7f};
    const float life[3] = {320.0f, 140.0f, 140.0f};
    const uint64_t second[3] = {c + 1, c + 3, c + 5};
    for (size_t k = 0; k < 3; ++k) {
        const ShipDebrisPiece& p = d.pieces[m + k];
        ASSERT_TRUE(p.hinge) << k;
        const DebrisHinge& hg = *p.hinge;
        EXPECT_EQ(p.tint_class, k == 0 ? kMastTint : kSailTint);
        EXPECT_NEAR(hg.angle, 0.04f + 0.03f * std::fabs(u[1]), 1e-6f) << "the first mast tilts from 0.04";
        EXPECT_NEAR(hg.rate, 0.15f + 0.1f * std::fabs(u[2]), 1e-6f);
        expect_vec(hg.axis, axis, "fall axis");
        EXPECT_GE(hg.length, 2.0f);
        EXPECT_NEAR(hg.foot.y, ship_local_to_world(s, {0.0f, h.deck, 0.0f}).y, 1e-4f)
            << "the foot is on deck";
        // The lever runs up the ship's vertical (upright here) to the piece's share of the mast.
        expect_vec(hg.lever, {0.0f, at[k] * hg.length, 0.0f}, "lever");
        expect_vec(p.position, hg.foot + glm::angleAxis(hg.angle, hg.axis) * hg.lever, "position");
        const U v = draw(second[k]);
        EXPECT_NEAR(p.life, (0.8f + 0.3f * std::fabs(v[2])) * life[k], 1e-3f) << k;
        EXPECT_EQ(p.char_level, 0.0f);
    }
    EXPECT_FLOAT_EQ(d.pieces[m].density, 0.55f);
    EXPECT_FLOAT_EQ(d.pieces[m].max_density, 1.02f);
    EXPECT_FLOAT_EQ(d.pieces[m].soak_rate, 0.0007f);
    const float length = mast->hinge->length;
    for (size_t k = 1; k < 3; ++k) {
        const ShipDebrisPiece& sail = d.pieces[m + k];
        expect_vec(sail.half_size, {(k == 1 ? 0.42f : 0.3f) * h.beam, 0.11f * length, 0.06f}, "sail");
        EXPECT_FLOAT_EQ(sail.density, 0.92f);
        EXPECT_FLOAT_EQ(sail.max_density, 1.25f);
        EXPECT_FLOAT_EQ(sail.soak_rate, 0.012f);
    }
    // The stores: heavy cannons and anchors, dark barrels, tan fittings; each spins 1.5 × (u₃, u₁, u₂).
    size_t heavy = 0, barrels = 0, fittings = 0;
    for (size_t i = 0; i < stores; ++i) {
        const ShipDebrisPiece& p = d.pieces[m + 3 + i];
        const uint64_t n = d.counter - 2 * stores + 2 * i + 1;
        const U a = draw(n), b = draw(n + 1);
        EXPECT_EQ(p.kind, 1u);
        expect_vec(p.spin, 1.5f * glm::vec3(a[2], a[0], a[1]), "store spin");
        float factor = 240.0f;
        if (p.density == 4.0f) {
            ++heavy;
            EXPECT_EQ(p.max_density, 4.0f);
            EXPECT_FLOAT_EQ(p.soak_rate, 0.003f);
            EXPECT_EQ(p.tint_class, kTanTint);
        } else if (p.tint_class == kDarkTint) {
            ++barrels;
            factor = 360.0f;
            EXPECT_FLOAT_EQ(p.density, 0.5f);
            EXPECT_FLOAT_EQ(p.max_density, 1.05f);
            EXPECT_FLOAT_EQ(p.soak_rate, 0.0009f);
        } else {
            ++fittings;
            EXPECT_EQ(p.tint_class, kTanTint);
            EXPECT_FLOAT_EQ(p.density, 0.7f);
            EXPECT_FLOAT_EQ(p.max_density, 1.15f);
            EXPECT_FLOAT_EQ(p.soak_rate, 0.003f);
        }
        EXPECT_NEAR(p.life, (0.8f + 0.3f * std::fabs(b[2])) * factor, 1e-3f) << i;
        EXPECT_GE(p.half_size.x, 0.05f);
    }
    EXPECT_GT(heavy, 0u);
    EXPECT_GT(barrels, 0u);
    EXPECT_GT(fittings, 0u);
}

// Still water from kAreaY − 8 up to kAreaY − 1, so the surface is kAreaY.
world::World sea_world() {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 30, kAreaX + 30, kAreaY - 8, kAreaY - 1, kAreaZ - 30, kAreaZ + 30,
                  world::Block::Water);
    return w;
}

ShipDebrisPiece hinged_piece(glm::vec3 foot, float length) {
    ShipDebrisPiece p;
    DebrisHinge h;
    h.foot = foot;
    h.axis = {1.0f, 0.0f, 0.0f};
    h.angle = 0.1f;
    h.rate = 0.2f;
    h.length = length;
    h.lever = {0.0f, 0.5f * length, 0.0f};
    p.hinge = h;
    p.position = foot + h.lever;
    p.life = 100.0f;
    p.tint_class = kMastTint;
    return p;
}

TEST(ShipDebrisFalling, AHingedPieceTurnsDownAboutItsFootUntilItsTipMeetsTheWater) {
    const world::World w = sea_world();
    const glm::vec3 player{kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
    // A tall mast high over the sea keeps falling; its velocity is its move over the tick × 60.
    ShipDebris tall;
    tall.pieces.push_back(hinged_piece(player + glm::vec3(0.0f, 3.0f, 0.0f), 12.0f));
    const glm::vec3 before = tall.pieces[0].position;
    tick_debris(tall, w, player);
    ASSERT_TRUE(tall.pieces[0].hinge);
    const DebrisHinge& h = *tall.pieces[0].hinge;
    const float rate = 0.2f + 14.715f / 12.0f * std::sin(0.1f) / 60.0f;
    EXPECT_NEAR(h.rate, rate, 1e-6f);
    EXPECT_NEAR(h.angle, 0.1f + rate / 60.0f, 1e-6f);
    expect_vec(tall.pieces[0].velocity, (tall.pieces[0].position - before) * 60.0f, "velocity");
    EXPECT_TRUE(tall.mast_crashes.empty());
    // A short one whose tip stands a metre over the water is still falling: the water lies below it.
    ShipDebris short_one;
    short_one.pieces.push_back(hinged_piece(player + glm::vec3(0.0f, 0.4f, 0.0f), 0.6f));
    tick_debris(short_one, w, player);
    EXPECT_TRUE(short_one.pieces[0].hinge) << "water below the tip";
    // Sunk into the water its tip lands: free, spinning about the fall axis, a mast crash at the tip.
    ShipDebris sunk;
    sunk.pieces.push_back(hinged_piece(player + glm::vec3(0.0f, -2.0f, 0.0f), 0.6f));
    tick_debris(sunk, w, player);
    EXPECT_FALSE(sunk.pieces[0].hinge);
    EXPECT_EQ(sunk.mast_crashes.size(), 1u);
    EXPECT_GT(sunk.pieces[0].spin.x, 0.2f);
}

TEST(ShipDebrisFalling, AFloatingPieceTurnsFlatAndDriftsDownwind) {
    world::World w = sea_world();
    const glm::vec3 player{kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
    // Wave strength 8: wind factor 1, a push of (0.7114734, 0.702713) × 0.12 m/s.
    for (const float strength : {8.0f, 0.0f}) {
        world::set_world_waves(w, 0.0f, strength);
        const float wind = std::clamp(strength * 0.125f, 0.3f, 1.6f) * 0.12f;
        for (const float tilt : {0.5f, -0.3f}) {
            ShipDebris d;
            ShipDebrisPiece p;
            p.position = player + glm::vec3(0.0f, -1.5f, 0.0f);
            p.half_size = {0.3f, 0.05f, 0.2f};
            p.rotation = glm::angleAxis(tilt, glm::vec3(1.0f, 0.0f, 0.0f));
            p.density = 0.62f;
            p.max_density = 1.1f;
            p.life = 100.0f;
            d.pieces.push_back(p);
            tick_debris(d, w, player);
            const ShipDebrisPiece& q = d.pieces[0];
            EXPECT_EQ(q.doused, 1);
            // Wholly under water (m = 1): the thinnest axis (local y) turned up to world
            // (0, cos t, sin t) gives the spin (−sin t, 0, 0) × 6 / 60.
            EXPECT_NEAR(q.spin.x, -std::sin(tilt) * 0.1f, 1e-6f) << tilt;
            EXPECT_NEAR(q.spin.z, 0.0f, 1e-6f);
            const glm::vec2 drift = water_drift_at(w, {p.position.x, float(kAreaY) - 0.3f, p.position.z}) +
                                    glm::vec2(0.7114734f, 0.702713f) * wind * 0.5f;
            const float share = (2.5f + 1.8f) / 60.0f;
            EXPECT_NEAR(q.velocity.x, share * drift.x, 1e-6f) << strength;
            EXPECT_NEAR(q.velocity.z, share * drift.y, 1e-6f) << strength;
        }
    }
}

}  // namespace ship_debris_cases
}  // namespace
}  // namespace mf::game
