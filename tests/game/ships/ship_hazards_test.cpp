// The hazard pass in detail: the plough's channel and the soil it throws up, a burning hull's
// flames draw by draw, its crackle, and the sounds and guards of the damage rule.
#include "game/ships/trouble/ship_hazards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/water_probe.h"
#include "game/records/effects_state.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_effects.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace ship_hazards_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using U = std::array<float, 3>;

// The three uniforms of the effect counter's draw number `n`.
U draw(uint64_t n) {
    const uint64_t h = base::splitmix64(n * 0x9E3779B9ull + 0x9E3779B97F4A7C15ull);
    auto u = [&](int s) { return static_cast<float>((h >> s) & 1023u) / 511.5f - 1.0f; };
    return {u(0), u(10), u(20)};
}

glm::vec3 sea_centre() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

struct Pass {
    world::World w = testing::make_test_world();
    ShipsState ships;
    Player player;
    Events events;
    EffectsState effects;
    Pass() {
        fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 8, kAreaY - 1, kAreaZ - 40, kAreaZ + 40, Block::Water);
        player.position = sea_centre() + glm::vec3(30.0f, 2.0f, 0.0f);
    }
    void hazards(const ImpactReport& r, float clock, size_t i = 0) {
        apply_ship_hazards(ships, i, r, ships.ships[i].position.x, ships.ships[i].position.z, player, events,
                           effects, clock, w);
    }
    const audio::SoundCue* sound(std::string_view name) const {
        for (const audio::SoundCue& c : events.sounds)
            if (c.name == name) return &c;
        return nullptr;
    }
};

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

ImpactReport plough_at(glm::ivec3 cell, float speed) {
    ImpactReport r;
    r.contact = ContactKind::Plough;
    r.cell = cell;
    r.speed = speed;
    return r;
}

TEST(ShipPlough, TheChannelTakesEverySoftCellWithinTheRadiusUpToItsEdge) {
    // At 6.875 m/s a sloop's radius is (0.16 × 6.875 + 0.9) × 1 = 2 exactly: the sand two cells
    // ahead along x lies on its edge and is cut; the stone between is left.
    ASSERT_EQ(0.16f * 6.875f + 0.9f, 2.0f);
    for (const float speed : {6.875f, 6.0f}) {
        Pass t;
        t.ships.ships = {new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f)};
        const glm::ivec3 cell{kAreaX, kAreaY, kAreaZ - 20};
        fill(t.w, cell.x - 3, cell.x + 3, cell.y - 2, cell.y + 3, cell.z - 3, cell.z + 3, Block::Stone);
        fill(t.w, cell.x + 2, cell.x + 2, cell.y, cell.y, cell.z, cell.z, Block::Sand);
        fill(t.w, cell.x, cell.x, cell.y + 3, cell.y + 3, cell.z, cell.z, Block::Sand);  // 3 up: beyond
        t.hazards(plough_at(cell, speed), 10.0f);
        std::vector<glm::ivec3> cut;
        for (const auto& [at, block] : t.ships.ship_edits)
            if (block == Block::Air || block == Block::Water) cut.push_back(at);
        if (speed > 6.5f) {
            ASSERT_EQ(cut.size(), 1u) << "the edge cell at distance 2";
            EXPECT_EQ(cut[0], cell + glm::ivec3(2, 0, 0));
        } else {
            EXPECT_TRUE(cut.empty()) << "radius 1.86";
        }
    }
}

TEST(ShipPlough, TheBurstOfSoilTakesTheColourOfTheFirstCellCut) {
    struct Case {
        Block block;
        std::array<float, 4> colour;
    };
    const Case cases[] = {{Block::Dirt, {0.38f, 0.28f, 0.18f, 1.0f}},
                          {Block::Grass, {0.38f, 0.28f, 0.18f, 1.0f}},
                          {Block::Gravel, {0.5f, 0.48f, 0.45f, 1.0f}},
                          {Block::Sand, {0.86f, 0.78f, 0.58f, 1.0f}}};
    for (const Case& c : cases) {
        Pass t;
        t.ships.ships = {new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f)};
        const glm::ivec3 cell{kAreaX, kAreaY, kAreaZ - 20};
        fill(t.w, cell.x - 1, cell.x + 1, cell.y - 1, cell.y + 1, cell.z - 1, cell.z + 1, c.block);
        t.hazards(plough_at(cell, 2.0f), 10.0f);
        ASSERT_EQ(t.effects.debris.size(), 10u);
        for (const DebrisPiece& p : t.effects.debris)
            EXPECT_EQ(p.color, c.colour) << static_cast<int>(c.block);
    }
}

TEST(ShipFireEffects, ABurningHullsLitPointsThrowFlamesSmokeAndEmbersByTheirDraws) {
    // At 5 s of burning the intensity is 0.5 and the first four fire points are lit. The sloop sits
    // on its waterline, so every point is dry: each takes one draw, three flame draws and one for
    // its smoke and ember, the last 20 draws of the pass.
    Pass t;
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.9f);
    s.state = 5.0f;
    s.effect_timer = 2.0f;
    t.ships.ships = {s};
    t.hazards(ImpactReport{}, 40.0f);
    const HullSpec& h = hull_spec(s);
    const float intensity = 0.5f, g = 2.0f;  // g = max(3 / 1.5, 1)
    uint64_t n = t.ships.effects.counter - 20;
    std::vector<ShipParticle> want;
    for (size_t j = 0; j < 4; ++j) {
        const U v = draw(++n);
        const glm::vec3 fp = h.fires[j];
        const glm::vec3 at =
            ship_local_to_world(s, {fp.x + 0.3f * v[0] * h.beam, fp.y, fp.z + 0.06f * v[2] * h.length});
        ASSERT_FALSE(point_in_water(t.w, at).under);
        const float rise[3] = {0.0f, 0.5f, 1.0f}, shrink[3] = {1.0f, 0.8f, 0.6f},
                    lift[3] = {2.0f, 2.6f, 3.2f};
        for (int k = 0; k < 3; ++k) {
            const U r = draw(++n);
            if (!(std::fabs(r[0]) <= 0.7f * intensity)) continue;
            want.push_back({at + glm::vec3(0.45f * g * r[1], rise[k] * g, 0.45f * g * r[2]),
                            {0.5f * r[2], lift[k] + 1.4f * std::fabs(r[1]), 0.5f * r[1]},
                            0.0f,
                            0.45f + 0.35f * std::fabs(r[2]),
                            shrink[k] * g * (0.35f + 0.3f * std::fabs(r[0])),
                            0.0f,
                            kFlame});
        }
        const U r = draw(++n);
        if (std::fabs(r[1]) < 0.3f * intensity)
            want.push_back({at + glm::vec3(0.0f, 1.2f * g, 0.0f),
                            {0.5f * r[0], 2.6f + std::fabs(r[2]), 0.5f * r[2]},
                            0.0f,
                            5.0f + 2.5f * std::fabs(r[0]),
                            g * (0.6f + 0.4f * std::fabs(r[2])),
                            0.0f,
                            kSmoke});
        if (std::fabs(r[2]) < 0.16f * intensity)
            want.push_back({at + glm::vec3(0.0f, 0.6f * g, 0.0f),
                            {2.0f * r[0], 3.5f + 3.0f * std::fabs(r[1]), 2.0f * r[2]},
                            0.0f,
                            1.6f + std::fabs(r[0]),
                            0.07f * std::sqrt(g),
                            0.0f,
                            kEmber});
    }
    ASSERT_GT(want.size(), 3u);
    const std::vector<ShipParticle>& got = t.ships.effects.particles;
    ASSERT_GE(got.size(), want.size());
    const size_t first = got.size() - want.size();
    for (size_t i = 0; i < want.size(); ++i) {
        const ShipParticle& p = got[first + i];
        EXPECT_EQ(p.kind, want[i].kind) << i;
        expect_vec(p.position, want[i].position, "position");
        expect_vec(p.velocity, want[i].velocity, "velocity");
        EXPECT_NEAR(p.life, want[i].life, 1e-5f) << i;
        EXPECT_NEAR(p.size, want[i].size, 1e-5f) << i;
        EXPECT_EQ(p.age, 0.0f);
    }
}

TEST(ShipFireEffects, TheCrackleComesWhenItsTimerRunsDownToZeroAndNotPast95Seconds) {
    struct Case {
        float burn;
        float timer;
        bool crackles;
    };
    // 1/60 left runs out this tick exactly; 2/60 does not.
    const Case cases[] = {
        {5.0f, 1.0f / 60.0f, true}, {5.0f, 2.0f / 60.0f, false}, {94.0f, 0.0f, true}, {95.0f, 0.0f, false}};
    for (const Case& c : cases) {
        Pass t;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        s.state = c.burn;
        s.effect_timer = c.timer;
        t.ships.ships = {s};
        t.hazards(ImpactReport{}, 40.0f);
        const audio::SoundCue* crackle = t.sound("ship_fire");
        EXPECT_EQ(crackle != nullptr, c.crackles) << c.burn << " " << c.timer;
        if (!crackle) continue;
        EXPECT_NEAR(t.ships.ships[0].effect_timer, 3.6f, 1e-6f);
        expect_vec(crackle->position, s.position + glm::vec3(0.0f, 2.0f, 0.0f), "crackle");
        EXPECT_FLOAT_EQ(crackle->volume, 0.54f) << "the deck is dry";
        EXPECT_FLOAT_EQ(crackle->pitch, 0.95f);
    }
}

TEST(ShipFireEffects, CatchingFireSoundsFromTheDeckAndTheHull) {
    Pass t;
    Ship s = new_ship(saved::ShipKind::Galleon, sea_centre(), 0.3f);
    t.ships.ships = {s};
    ImpactReport r;
    r.caught_fire = true;
    t.hazards(r, 3.0f);
    const audio::SoundCue* ignite = t.sound("boat_ignite");
    ASSERT_NE(ignite, nullptr);
    expect_vec(ignite->position, s.position + glm::vec3(0.0f, hull_spec(s).deck, 0.0f), "ignite");
    EXPECT_FLOAT_EQ(ignite->volume, 1.2f);
    EXPECT_FLOAT_EQ(ignite->pitch, 0.9f);
    const audio::SoundCue* broke = t.sound("boat_break");
    ASSERT_NE(broke, nullptr);
    expect_vec(broke->position, s.position, "break");
    EXPECT_FLOAT_EQ(broke->volume, 1.0f);
    EXPECT_FLOAT_EQ(broke->pitch, 0.9f);
}

TEST(ShipDamage, EveryPositiveAmountCountsAgainstTheHullStrength) {
    struct Case {
        saved::ShipKind kind;
        float amount;
        float left;
    };
    const Case cases[] = {{saved::ShipKind::Sloop, 0.05f, 0.95f},
                          {saved::ShipKind::Cog, 0.09f, 0.95f},
                          {saved::ShipKind::Galleon, 0.35f, 0.9f},
                          {saved::ShipKind::Sloop, 0.0f, 1.0f},
                          {saved::ShipKind::Sloop, -0.2f, 1.0f}};
    for (const Case& c : cases) {
        Ship s = new_ship(c.kind, {}, 0.0f);
        const glm::vec3 mid{0.0f, 1.0f, 0.5f * (hull_spec(s).bounds_min.z + hull_spec(s).bounds_max.z)};
        EXPECT_FALSE(damage_section(s, mid, c.amount));
        EXPECT_NEAR(s.sections[1], c.left, 1e-6f) << c.amount;
        EXPECT_EQ(s.hit_flash, c.amount > 0.0f ? 1.0f : 0.0f);
    }
}

TEST(ShipDamage, AHazardPassForAShipThatIsNotThereIsABrokenInvariant) {
    Pass t;
    t.ships.ships = {new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f)};
    EXPECT_THROW(
        apply_ship_hazards(t.ships, 1, ImpactReport{}, 0.0f, 0.0f, t.player, t.events, t.effects, 1.0f, t.w),
        mf::Panic);
}

}  // namespace ship_hazards_cases
}  // namespace
}  // namespace mf::game
