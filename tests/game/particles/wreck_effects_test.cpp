// What break-ups leave in the air: the chunks and fire and smoke puffs of the shared wreck record,
// as drawn boxes, as they age, and as the crafts and the vehicles fill it when they come apart.
#include "game/records/wreck_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/effects_state.h"
#include "game/ships/draw/ships_draw.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_state.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

std::vector<models::PosedPart> drawn(const WreckEffects& e, glm::vec3 eye = glm::vec3(0.0f),
                                     float far = 0.0f) {
    std::vector<models::PosedPart> parts;
    draw_wreck_effects(e, eye, far, parts);
    return parts;
}

float edge(const models::PosedPart& p, int axis) {
    return glm::length(glm::vec3(p.model[axis]));
}

TEST(WreckEffectsDraw, AChunkKeepsItsSizeUntil62ThenShrinksToAFloorOf5Percent) {
    struct Case {
        float age, scale;
    };
    for (const Case c :
         {Case{0.0f, 1.0f}, Case{62.0f, 1.0f}, Case{66.0f, 0.5f}, Case{70.0f, 0.05f}, Case{100.0f, 0.05f}}) {
        WreckEffects e;
        WreckChunk k;
        k.position = {3.0f, 4.0f, 5.0f};
        k.size = {1.0f, 2.0f, 4.0f};
        k.tint = {0.2f, 0.3f, 0.4f};
        k.age = c.age;
        e.chunks.push_back(k);
        const auto parts = drawn(e);
        ASSERT_EQ(parts.size(), 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(edge(parts[0], i), k.size[i] * c.scale, 1e-5f) << c.age;
        EXPECT_EQ(glm::vec3(parts[0].model[3]), k.position);
        EXPECT_EQ(parts[0].tint, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
        EXPECT_EQ(parts[0].packed_material, kPlainSurface);
    }
    // Turned by its rotation: a quarter turn about the vertical lays its x edge along −z.
    WreckEffects e;
    const float h = std::sqrt(0.5f);
    e.chunks.push_back({{0.0f, h, 0.0f, h}, glm::vec3(0.0f), {2.0f, 1.0f, 1.0f}});
    EXPECT_NEAR(drawn(e)[0].model[0].z, -2.0f, 1e-5f);
}

// A puff's edge, tint and turn by its age and scale; a puff that has not started is not drawn.
TEST(WreckEffectsDraw, SmokeSwellsAndPalesFirecoolsAndUnstartedPuffsAreHidden) {
    struct Case {
        uint8_t smoke;
        float age, scale;
        float edge;
        glm::vec4 tint;
        float turn;  // about the vertical
    };
    const float s = 0.5f;
    const Case cases[] = {
        {1, 0.0f, s, 0.6f * s, {0.12f, 0.12f, 0.126f, 1.0f}, s},
        {1, 6.0f, s, 2.0f * s, {0.22f, 0.22f, 0.231f, 1.0f}, s},
        {0, 0.0f, s, 0.3f * s, {3.4f, 1.55f, 0.3f, 1.0f}, 3.0f * s},
        {0, 0.4f, s, (0.9f * 0.5f + 0.3f) * s, {2.6f, 0.89375f, 0.16875f, 1.0f}, 3.0f * s},
        {0, 1.6f, s, 1.2f * s, {0.2f, 0.05f, 0.0f, 1.0f}, 3.0f * s},
        {0, 3.0f, s, (0.9f * std::sqrt(3.0f / 1.6f) + 0.3f) * s, {0.2f, 0.05f, 0.0f, 1.0f}, 3.0f * s},
    };
    for (const Case& c : cases) {
        WreckEffects e;
        e.puffs.push_back({{1.0f, 2.0f, 3.0f}, c.scale, c.age, c.smoke});
        e.puffs.push_back({{1.0f, 2.0f, 3.0f}, c.scale, -0.01f, c.smoke});  // not yet started
        const auto parts = drawn(e);
        ASSERT_EQ(parts.size(), 1u) << int(c.smoke) << " " << c.age;
        const models::PosedPart& p = parts[0];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(edge(p, i), c.edge, 1e-5f) << c.age;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p.tint[i], c.tint[i], 1e-5f) << int(c.smoke) << " " << c.age;
        EXPECT_EQ(glm::vec3(p.model[3]), glm::vec3(1.0f, 2.0f, 3.0f));
        EXPECT_NEAR(std::atan2(-p.model[0].z, p.model[0].x), c.turn, 1e-4f);
        EXPECT_EQ(p.packed_material, c.smoke ? kPlainSurface : kGlowSurface);
    }
}

TEST(WreckEffectsDraw, SeenOut320PastTheFarViewButNeverUnder1500) {
    EXPECT_EQ(wreck_cull_radius(0.0f), 1500.0f);
    EXPECT_EQ(wreck_cull_radius(1180.0f), 1500.0f);
    EXPECT_EQ(wreck_cull_radius(2000.0f), 2320.0f);
    struct Case {
        float far, distance;
        size_t boxes;
    };
    for (const Case c : {Case{500.0f, 1499.0f, 2}, Case{500.0f, 1501.0f, 0}, Case{2000.0f, 2319.0f, 2},
                         Case{2000.0f, 2321.0f, 0}}) {
        WreckEffects e;
        e.chunks.push_back({});
        e.chunks.back().position = {c.distance, 0.0f, 0.0f};
        e.puffs.push_back({{0.0f, 0.0f, c.distance}, 1.0f, 1.0f, 1});
        EXPECT_EQ(drawn(e, glm::vec3(0.0f), c.far).size(), c.boxes) << c.far << " " << c.distance;
    }
}

TEST(WreckEffectsAge, PuffsStartInTurnAndGoAtTheirLifeChunksFallRestAndGoAt70) {
    world::World w = testing::make_test_world();
    testing::fill(w, testing::kAreaX - 30, testing::kAreaX + 30, testing::kAreaY, testing::kAreaY,
                  testing::kAreaZ - 30, testing::kAreaZ + 30, world::Block::Stone);
    const glm::vec3 floor{testing::kAreaX + 0.5f, testing::kAreaY + 1.0f, testing::kAreaZ + 0.5f};
    WreckEffects e;
    add_wreck_burst(e, {floor + glm::vec3(0.0f, 2.0f, 0.0f), 2.0f, {0.5f, 0.4f, 0.3f}, 5, 4, 6});
    ASSERT_EQ(e.chunks.size(), 5u);
    ASSERT_EQ(e.puffs.size(), 10u);
    size_t fire = 0, started = 0;
    for (const WreckPuff& p : e.puffs) {
        fire += p.smoke == 0;
        started += p.age >= 0.0f;
    }
    EXPECT_EQ(fire, 4u);
    EXPECT_EQ(started, 2u);  // the first fire puff and the first smoke puff; the rest follow
    const auto live = [&](uint8_t smoke) {
        return std::count_if(e.puffs.begin(), e.puffs.end(),
                             [&](const WreckPuff& p) { return p.smoke == smoke; });
    };
    // One second on, every puff has started; fire is gone by 1.6 s after its start, smoke by 6 s
    // after the last one started at 2 s.
    for (int i = 0; i < 60; ++i)
        advance_wreck_effects(e, w);
    EXPECT_EQ(drawn(e, floor).size(), 5u + 4u + 3u);  // the smoke puffs starting at 1.2, 1.6 and 2 s wait
    for (int i = 0; i < 60; ++i)
        advance_wreck_effects(e, w);
    EXPECT_EQ(live(0), 0);
    EXPECT_EQ(live(1), 6);
    for (int i = 0; i < 5 * 60 + 48; ++i)
        advance_wreck_effects(e, w);
    EXPECT_EQ(live(1), 1);  // the last, started at 2 s
    for (int i = 0; i < 60; ++i)
        advance_wreck_effects(e, w);
    EXPECT_EQ(live(1), 0);
    // The chunks came down on the floor and lie there until they are 70 s old.
    ASSERT_EQ(e.chunks.size(), 5u);
    for (const WreckChunk& c : e.chunks) {
        EXPECT_TRUE(c.resting);
        EXPECT_GE(c.position.y, floor.y - 0.01f);
        EXPECT_LT(c.position.y, floor.y + 1.0f);
    }
    while (e.chunks.front().age < kWreckChunkLife - 0.05f)
        advance_wreck_effects(e, w);
    EXPECT_EQ(e.chunks.size(), 5u);
    for (int i = 0; i < 4; ++i)
        advance_wreck_effects(e, w);
    EXPECT_TRUE(e.chunks.empty());
}

// Fire lasts 1.6 s and smoke 6 s from their start, to the tick.
TEST(WreckEffectsAge, FireGoesAt1Point6AndSmokeAt6) {
    world::World w = testing::make_test_world();
    struct Case {
        uint8_t smoke;
        int ticks;
        bool kept;
    };
    for (const Case c : {Case{0, 95, true}, Case{0, 97, false}, Case{1, 359, true}, Case{1, 361, false}}) {
        WreckEffects e;
        e.puffs.push_back({glm::vec3(0.0f), 1.0f, 0.0f, c.smoke});
        for (int i = 0; i < c.ticks; ++i)
            advance_wreck_effects(e, w);
        EXPECT_EQ(e.puffs.size(), c.kept ? 1u : 0u) << int(c.smoke) << " " << c.ticks;
    }
}

TEST(WreckEffectsAge, BurstsKeepTheNewestAndAreTheSameEveryRun) {
    WreckEffects a, b;
    for (int i = 0; i < 40; ++i) {
        add_wreck_burst(a, {glm::vec3(float(i)), 3.0f, glm::vec3(0.3f), 7, 5, 4});
        add_wreck_burst(b, {glm::vec3(float(i)), 3.0f, glm::vec3(0.3f), 7, 5, 4});
    }
    EXPECT_EQ(a.chunks.size(), kMaxWreckChunks);
    EXPECT_EQ(a.puffs.size(), kMaxWreckPuffs);
    EXPECT_GT(a.puffs.back().position.y, 30.0f);  // the last burst's are kept
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        EXPECT_EQ(a.chunks[i].position, b.chunks[i].position);
        EXPECT_EQ(a.chunks[i].velocity, b.chunks[i].velocity);
    }
}

// A craft breaking up and a vehicle blowing up each leave fire and smoke in their own record,
// where the frame draws them.
TEST(WreckEffectsFilled, ACraftBreakingUpAndAVehicleBlowingUpLeaveFireAndSmoke) {
    {
        SpacecraftState s;
        Player player;
        Events events;
        const world::World w = testing::make_test_world();
        s.crafts = {new_craft(0, {4800.5f, 1200.0f, 4800.5f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))};
        const auto broke = break_up_craft(s, w, player, events, 0);
        ASSERT_TRUE(broke);
        EXPECT_FALSE(s.wreck_effects.chunks.empty());
        ASSERT_FALSE(s.wreck_effects.puffs.empty());
        EXPECT_LT(glm::length(s.wreck_effects.puffs.front().position - broke->centre), broke->radius + 1.0f);
        const size_t puffs = s.wreck_effects.puffs.size();
        EXPECT_FALSE(break_up_craft(s, w, player, events, 0));  // only once
        EXPECT_EQ(s.wreck_effects.puffs.size(), puffs);
    }
    {
        VehiclesState s;
        Events out;
        VehicleAftermath fx;
        Player player;
        player.position = {100.0f, 0.0f, 0.0f};
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), 0.0f));
        VehicleEvents ev;
        apply_vehicle_events(s, 0, ev, out, fx, player, 10.0f);
        EXPECT_TRUE(s.wreck_effects.puffs.empty());
        ev.exploded = true;
        apply_vehicle_events(s, 0, ev, out, fx, player, 10.0f);
        size_t fire = 0;
        for (const WreckPuff& p : s.wreck_effects.puffs)
            fire += p.smoke == 0;
        EXPECT_GT(fire, 0u);
        EXPECT_GT(s.wreck_effects.puffs.size(), fire);
        EXPECT_FALSE(drawn(s.wreck_effects).empty());
    }
}

}  // namespace
}  // namespace mf::game
