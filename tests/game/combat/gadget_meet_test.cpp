// The gadgets in a game, where they meet the creatures, the beasts and the things in the hands'
// care: whom the drone zaps, what the magnet holds, and the blink's flashes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/weapons/weapons_state.h"
#include "game_test_world.h"
#include "stage_gadgets.h"
#include "stage_run.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// A walking species of the temper (0 hostile, 1 neutral, 2 passive).
uint16_t walker_of_temper(uint8_t temper) {
    for (uint16_t k = 0; k < 77; ++k)
        if (species_of(k).temper == temper && species_of(k).family != 5 && species_of(k).family != 6)
            return k;
    ADD_FAILURE() << "no species of temper " << int(temper);
    return 0;
}

struct GadgetMeet : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { reset(); }
    void reset() {
        g = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
    }
    void hold(Slot item) { set_pack_slot(g.items, g.player.mode, 0, item, 1); }
    // The drone out, hovering over the player, ready to zap.
    void drone_out() {
        g.gadgets.drone.active = 1;
        g.gadgets.drone.position = g.player.position + glm::vec3(0.9f, 2.3f, 0.6f);
        g.gadgets.drone.zap_timer = 0.0f;
    }
};

// The drone zaps hostile creatures, neutral ones only while grown and roused, never passive ones,
// and beasts only on the hunt; with nothing to zap it looks again in 0.25 s, after a zap in 0.7.
// A zap draws its trace from the drone, colour (0.3, 0.95, 1.0) and width 0.025.
TEST_F(GadgetMeet, TheDroneZapsOnlyWhatThreatens) {
    const auto expect_trace = [&](bool zapped) {
        ASSERT_EQ(g.weapons.energy_beams.size(), zapped ? 1u : 0u);
        if (!zapped) return;
        const auto& trace = g.weapons.energy_beams[0];
        EXPECT_EQ(trace.start, g.gadgets.drone.position);
        EXPECT_EQ(trace.colour, (std::array<float, 3>{0.3f, 0.95f, 1.0f}));
        EXPECT_FLOAT_EQ(trace.width, 0.025f);
        EXPECT_FLOAT_EQ(trace.life, 0.12f);
    };
    struct Case {
        const char* what;
        uint8_t temper;
        float growth, alarm;
        bool zapped;
    };
    const Case cases[] = {
        {"hostile", 0, 1.0f, 0.0f, true},           {"neutral, calm", 1, 1.0f, 0.0f, false},
        {"neutral, roused", 1, 1.0f, 5.0f, true},   {"neutral young, roused", 1, 0.5f, 5.0f, false},
        {"passive, alarmed", 2, 1.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        drone_out();
        g.creatures.creatures.push_back(
            new_creature(8, walker_of_temper(c.temper), g.player.position + glm::vec3(-4, 0, 0), 0.0f));
        Creature& body = g.creatures.creatures.back();
        body.health = 200;
        body.growth = c.growth;
        body.alarm = c.alarm;
        testing::run_tick_stage(g, w, "advance_gadgets");
        EXPECT_EQ(g.creatures.creatures.back().health, c.zapped ? 196 : 200);
        EXPECT_FLOAT_EQ(g.gadgets.drone.zap_timer, c.zapped ? 0.7f : 0.25f);
        expect_trace(c.zapped);
    }
    for (const bool engaged : {false, true}) {
        SCOPED_TRACE(engaged);
        reset();
        drone_out();
        HostileCreature beast;
        beast.id = 3;
        beast.kind = CreatureKind::Thornhound;
        beast.position = g.player.position + glm::vec3(-4, 0, 0);
        beast.health = 100;
        beast.engaged = engaged ? 1 : 0;
        g.creatures.hostiles.push_back(beast);
        testing::run_tick_stage(g, w, "advance_gadgets");
        EXPECT_EQ(g.creatures.hostiles[0].health, engaged ? 96 : 100);
        EXPECT_FLOAT_EQ(g.gadgets.drone.zap_timer, engaged ? 0.7f : 0.25f);
        expect_trace(engaged);
    }
}

// A zap's 4 of hurt on a beast: one that lives through it is knocked 0.12 away from the drone along
// the ground; one it kills stays where it fell, its defeat rewarded once.
TEST_F(GadgetMeet, TheDronesZapKnocksALivingBeastAwayAndRewardsAKill) {
    for (const uint16_t health : {uint16_t(100), uint16_t(4)}) {
        SCOPED_TRACE(health);
        reset();
        HostileCreature beast;
        beast.id = 3;
        beast.kind = CreatureKind::Thornhound;
        beast.position = g.player.position + glm::vec3(-4, 0, 0);
        beast.health = health;
        beast.engaged = 1;
        g.creatures.hostiles.push_back(beast);
        const glm::vec3 from = g.player.position + glm::vec3(0.9f, 2.3f, 0.6f);
        const glm::vec3 centre = beast_centre(beast);
        const uint32_t kills = g.hands.kills;
        testing::StageGadgets(g, w).reach().zap({1, 0, centre}, from);
        const HostileCreature& after = g.creatures.hostiles[0];
        EXPECT_EQ(after.health, health - 4);
        glm::vec3 away = centre - from;
        away.y = 0.0f;
        const glm::vec3 knock = health > 4 ? 0.12f * glm::normalize(away) : glm::vec3(0.0f);
        EXPECT_LT(glm::distance(after.position, beast.position + knock), 1e-5f);
        EXPECT_EQ(g.hands.kills - kills, health > 4 ? 0u : 1u);
        testing::StageGadgets(g, w).reach().zap({1, 0, centre}, from);
        EXPECT_EQ(g.hands.kills - kills, health > 4 ? 0u : 1u)
            << "a second zap on the fallen beast rewards nothing";
    }
}

// A creature the zap kills dies burned.
TEST_F(GadgetMeet, ACreatureTheZapKillsDiesBurned) {
    g.creatures.creatures.push_back(
        new_creature(8, walker_of_temper(0), g.player.position + glm::vec3(-4, 0, 0), 0.0f));
    Creature& body = g.creatures.creatures.back();
    body.health = 4;
    const uint32_t kills = g.hands.kills;
    testing::StageGadgets(g, w).reach().zap({0, 8, creature_centre(body)},
                                            g.player.position + glm::vec3(0.9f, 2.3f, 0.6f));
    EXPECT_EQ(g.creatures.creatures.back().health, 0);
    EXPECT_EQ(g.creatures.creatures.back().death_cause, kDeathBurned);
    EXPECT_EQ(g.hands.kills - kills, 1u);
}

// The magnet held on a beast staggers it for at least 0.15 s and draws it 3.5 m/s toward the
// player (a fallen beast or creature stays where it lies); loose blocks (out of its cone only those nearer
// than 4) come 7 m/s toward a point half a metre over the feet, thrown things in its cone 7 m/s toward 0.8 m over them while they fly, and nothing
// stuck in a block moves.
TEST_F(GadgetMeet, TheMagnetHoldsBeastsBlocksAndThrownThings) {
    hold(item::MagnetGun);
    const glm::vec3 me = g.player.position;
    HostileCreature beast;
    beast.id = 4;
    beast.kind = CreatureKind::Rirarod;
    beast.position = me + glm::vec3(0.0f, 0.0f, -8.0f);
    beast.health = 100;
    g.creatures.hostiles.push_back(beast);
    HostileCreature fallen = beast;  // in the cone too, but dead: the magnet leaves it lie
    fallen.id = 5;
    fallen.position.z -= 2.0f;
    fallen.health = 0;
    g.creatures.hostiles.push_back(fallen);
    g.creatures.creatures.push_back(
        new_creature(9, walker_of_temper(0), me + glm::vec3(0.0f, 0.0f, -9.0f), 0.0f));
    g.creatures.creatures.back().health = 0;
    LooseBlock loose;
    loose.position = me + glm::vec3(-3.0f, 2.0f, 0.0f);  // near, out of the cone
    g.hands.loose_blocks.push_back(loose);
    LooseBlock edge = loose;
    edge.position = me + glm::vec3(4.0f, 0.0f, 0.0f);  // out of the cone, 4 away: left lying
    g.hands.loose_blocks.push_back(edge);
    ThrownItem flying;
    flying.position = me + glm::vec3(0.0f, 1.2f, -6.0f);  // in the cone
    ThrownItem wide = flying;
    wide.position = me + glm::vec3(6.0f, 1.2f, 0.0f);  // out of it
    ThrownItem stuck = flying;
    stuck.position.z -= 1.0f;
    stuck.state = 1;
    g.hands.thrown = {flying, wide, stuck};
    FrameInput in;
    in.use_held = 1;
    testing::run_tick_stage_on(g, w, "held_buttons", in);

    const HostileCreature& b = g.creatures.hostiles[0];
    EXPECT_FLOAT_EQ(b.stun, 0.15f);
    EXPECT_NEAR(b.position.z - beast.position.z, 3.5f / 60.0f, 5e-4f);  // steps of 2^-11 out here
    EXPECT_FLOAT_EQ(b.position.y, beast.position.y);
    EXPECT_EQ(g.creatures.hostiles[1].position, fallen.position);
    EXPECT_EQ(g.creatures.hostiles[1].stun, 0.0f);
    EXPECT_EQ(g.creatures.creatures.back().push, glm::vec3(0.0f));

    const glm::vec3 to_block = glm::normalize(me + glm::vec3(0.0f, 0.5f, 0.0f) - loose.position);
    const glm::vec3 moved = g.hands.loose_blocks[0].position - loose.position;
    EXPECT_NEAR(moved.y, to_block.y * 7.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(moved.x, to_block.x * 7.0f / 60.0f, 5e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 5e-4f);  // toward the player's middle, straight across
    EXPECT_EQ(g.hands.loose_blocks[1].position, edge.position);

    const glm::vec3 to_thrown = glm::normalize(me + glm::vec3(0.0f, 0.8f, 0.0f) - flying.position);
    const glm::vec3 pulled = g.hands.thrown[0].position - flying.position;
    EXPECT_NEAR(pulled.y, to_thrown.y * 7.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(pulled.z, to_thrown.z * 7.0f / 60.0f, 5e-4f);
    EXPECT_NEAR(pulled.x, 0.0f, 5e-4f);
    EXPECT_EQ(g.hands.thrown[1].position, wide.position);
    EXPECT_EQ(g.hands.thrown[2].position, stuck.position);
}

// The magnet's push (strength 14) throws a creature in its cone 7 m/s away at once, but steps a
// beast away only as a strength of 4 would, 3.5 × 4 / 60 a tick, staggering it all the same.
TEST_F(GadgetMeet, TheMagnetsPushThrowsACreatureAndStepsABeastAtMostByFour) {
    const glm::vec3 me = g.player.position;
    HostileCreature beast;
    beast.id = 4;
    beast.kind = CreatureKind::Rirarod;
    beast.position = me + glm::vec3(0.0f, 0.0f, -8.0f);
    beast.health = 100;
    g.creatures.hostiles.push_back(beast);
    g.creatures.creatures.push_back(new_creature(8, walker_of_temper(0), me + glm::vec3(0, 0, -6), 0.0f));
    const glm::vec3 push_before = g.creatures.creatures[0].push;
    testing::StageGadgets(g, w).reach().pull({-1.0f, 14.0f}, me + glm::vec3(0.0f, 1.6f, 0.0f),
                                             {0.0f, 0.0f, -1.0f});
    const glm::vec3 thrown = g.creatures.creatures[0].push - push_before;
    EXPECT_NEAR(thrown.z, -7.0f, 1e-5f);
    EXPECT_NEAR(thrown.x, 0.0f, 1e-5f);
    const HostileCreature& b = g.creatures.hostiles[0];
    EXPECT_NEAR(b.position.z - beast.position.z, -3.5f * 4.0f / 60.0f, 5e-4f);
    EXPECT_FLOAT_EQ(b.stun, 0.15f);
}

// A blink leaves a violet flash (0.55, 0.15, 1.0) where the player stood and another where the
// player lands.
TEST_F(GadgetMeet, ABlinkFlashesVioletAtBothEnds) {
    hold(item::Teleporter);
    g.player.pitch = -0.3f;  // the floor some metres ahead
    const glm::vec3 from = g.player.position;
    FrameInput in;
    in.use_key = in.use_held = 1;
    testing::run_tick_stage_on(g, w, "held_buttons", in);
    ASSERT_EQ(g.gadgets.teleport_rings.size(), 2u);
    const std::array<float, 3> violet{0.55f, 0.15f, 1.0f};
    EXPECT_EQ(g.gadgets.teleport_rings[0].colour, violet);
    EXPECT_EQ(g.gadgets.teleport_rings[1].colour, violet);
    EXPECT_EQ(g.gadgets.teleport_rings[0].position, from);
    EXPECT_EQ(g.gadgets.teleport_rings[1].position, g.player.position);
    EXPECT_LT(g.player.position.z, from.z - 2.0f);
}

}  // namespace
}  // namespace mf::game
