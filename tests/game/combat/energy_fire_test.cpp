#include "game/weapons/energy/energy_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/avatar/avatar.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/tick_rows.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/gun_draw.h"
#include "game_test_world.h"
#include "held_buttons.h"
#include "stage_run.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

int cues_named(const Game& g, std::string_view name) {
    return static_cast<int>(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                                          [&](const SoundCue& c) { return c.name == name; }));
}

// The player on a stone floor looking toward −z; zombies (40 health) are placed by the tests.
struct EnergyShots : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    uint16_t zombie = *builtin_kind_of_key("zombie");

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 16, kAreaX + 16, kAreaZ - 40, kAreaZ + 16);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
    }
    glm::vec3 feet() const { return {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}; }
    // A zombie whose feet stand at the player's feet plus the offset.
    void put(uint64_t id, glm::vec3 offset) {
        g.creatures.creatures.push_back(new_creature(id, zombie, feet() + offset, 0.0f));
    }
    uint16_t health(uint64_t id) const {
        for (const Creature& c : g.creatures.creatures)
            if (c.id == id) return c.health;
        return 0xFFFF;
    }
    EnergyWeapon weapon(float damage, uint8_t chain) const {
        EnergyWeapon e = energy_weapon(kFirstEnergy + 10);  // a pulse pistol
        e.damage = damage;
        e.chain = chain;
        e.range = 40.0f;
        return e;
    }
    // One shot of the weapon from the hand, striking through the creatures' service as a stage does.
    void fire(const EnergyWeapon& e) {
        with_stage_services(g, w, [&](Services& services) {
            fire_energy_shot(g.weapons, g.events, g.player, w, held_item(g.items, g.player.mode),
                             g.avatar.speed, g.clock, e, services.creatures);
        });
    }
};

TEST_F(EnergyShots, TheLineOfFireComesBeforeTheConeAndChainsLoseAFifthPerJump) {
    struct Case {
        std::string what;
        std::vector<std::pair<uint64_t, glm::vec3>> zombies;
        uint8_t chain;
        std::vector<std::pair<uint64_t, int>> lost;  // health lost per id
        size_t beams;
    };
    const std::vector<Case> cases = {
        // Straight ahead at 10 m; a nearer one 2 m aside at 6 m sits inside the cone but is not taken.
        {"line before cone", {{1, {0, 0, -10}}, {2, {1.0f, 0, -6}}}, 0, {{1, 20}, {2, 0}}, 1},
        // Nothing on the line: the nearest inside the cone is struck, not the farther one.
        {"cone nearest", {{1, {1.6f, 0, -12}}, {2, {-1.2f, 0, -9}}}, 0, {{1, 0}, {2, 20}}, 1},
        // Outside the cone (about 27 degrees off the aim) nothing is struck.
        {"outside cone", {{1, {5.0f, 0, -10}}}, 0, {{1, 0}}, 1},
        // Chain 2 strikes three in turn for 20, 16 and 12.8 rounded; the fourth is never reached.
        {"chain of three",
         {{1, {0, 0, -10}}, {2, {3, 0, -10}}, {3, {6, 0, -10}}, {4, {9, 0, -10}}},
         2,
         {{1, 20}, {2, 16}, {3, 13}, {4, 0}},
         3},
        // A jump needs the next centre within 6.5 of the last target, however near the player.
        {"jump reach", {{1, {0, 0, -10}}, {2, {6.6f, 0, -10}}}, 3, {{1, 20}, {2, 0}}, 1},
        {"jump just inside", {{1, {0, 0, -10}}, {2, {6.4f, 0, -10}}}, 3, {{1, 20}, {2, 16}}, 2},
        // No creature is struck twice, even with chain left over.
        {"no second strike", {{1, {0, 0, -10}}, {2, {2, 0, -10}}}, 5, {{1, 20}, {2, 16}}, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        g.creatures.creatures.clear();
        for (const auto& [id, at] : c.zombies)
            put(id, at);
        fire(weapon(20.0f, c.chain));
        for (const auto& [id, lost] : c.lost)
            EXPECT_EQ(40 - health(id), lost) << c.what << " id " << id;
        EXPECT_EQ(g.weapons.energy_beams.size(), c.beams) << c.what;
        EXPECT_EQ(cues_named(g, "energy_pulse"), 1) << c.what;
    }
}

TEST_F(EnergyShots, LegsAndMissesLeaveTheirBeamsAndStrikesStagger) {
    // A miss: one beam of 0.12 s from the muzzle to the end of the range.
    fire(weapon(20.0f, 0));
    ASSERT_EQ(g.weapons.energy_beams.size(), 1u);
    EXPECT_FLOAT_EQ(g.weapons.energy_beams[0].life, 0.12f);
    EXPECT_NEAR(glm::length(g.weapons.energy_beams[0].end - view_bob_offset(g.player)), 40.0f, 1e-3f);
    EXPECT_EQ(cues_named(g, "energy_pulse"), 1);

    // A strike of 30 is heavy: the heavy hurt clip, then held hurt for 0.15 s with no velocity.
    g.weapons.energy_beams.clear();
    put(1, {0, 0, -8});
    g.creatures.creatures[0].velocity = {1.0f, 0.0f, 0.0f};
    fire(weapon(30.0f, 0));
    const Creature& z = g.creatures.creatures[0];
    EXPECT_EQ(z.health, 10);
    EXPECT_EQ(z.clip, rig_of_kind(zombie).heavy_hurt);
    EXPECT_EQ(z.state, kHurt);
    EXPECT_FLOAT_EQ(z.state_length, 0.15f);
    EXPECT_EQ(z.velocity, glm::vec3(0.0f));
    ASSERT_EQ(g.weapons.energy_beams.size(), 1u);
    EXPECT_FLOAT_EQ(g.weapons.energy_beams[0].life, 0.16f);
    EXPECT_NEAR(g.weapons.energy_beams[0].end.y, creature_centre(z).y, 1e-4f);

    // A wall in front stops the line at its face; nothing behind it is reported.
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 4, kAreaZ - 4,
                  world::Block::Stone);
    const BeamResult blocked = trace_beam(g.creatures, w, view_bob_offset(g.player), {0, 0, -1}, 40.0f);
    EXPECT_EQ(blocked.tag, 2u);
    EXPECT_EQ(blocked.block.hit, 1u);
    EXPECT_NEAR(blocked.end.z, kAreaZ - 3.0f, 1e-3f);
    // Nor does the aim assist: a creature inside the cone but behind the wall is spared.
    g.creatures.creatures.clear();
    put(2, {1.0f, 0, -8});
    fire(weapon(20.0f, 0));
    EXPECT_EQ(health(2), 40);
}

TEST_F(EnergyShots, BeastsAreStruckByTheirBodyCylinders) {
    // The line passes the beast's feet at a sideways distance just inside or outside its radius.
    struct Case {
        CreatureKind kind;
        float side;
        bool struck;
    };
    for (const Case& c :
         {Case{CreatureKind::Rirarod, 0.36f, true}, Case{CreatureKind::Rirarod, 0.38f, false},
          Case{CreatureKind::Thornhound, 0.35f, true}, Case{CreatureKind::Thornhound, 0.37f, false}}) {
        g.creatures.hostiles.clear();
        const glm::vec3 at = feet() + glm::vec3(c.side, 0.0f, -6.0f);
        g.creatures.hostiles.push_back(new_hostile_creature(9, c.kind, {0, 0}, at, 0.0f, 1.0f));
        const glm::vec3 from = feet() + glm::vec3(0.0f, 0.5f, 0.0f);
        const auto hits = creatures_near(g.creatures, from, from + glm::vec3(0, 0, -12), 0.0f);
        EXPECT_EQ(hits.size(), c.struck ? 1u : 0u) << c.side;
        if (!hits.empty()) {
            EXPECT_EQ(hits[0].kind, 1u);
            EXPECT_NEAR(hits[0].fraction, 0.5f, 1e-4f);
        }
    }
    // A shot at a beast takes its health, stuns it and nudges it along the shot.
    g.creatures.hostiles.clear();
    g.creatures.hostiles.push_back(
        new_hostile_creature(9, CreatureKind::Rirarod, {0, 0}, feet() + glm::vec3(0, 0, -6), 0.0f, 1.0f));
    g.creatures.hostiles[0].stun = 0.0f;
    fire(weapon(20.0f, 0));
    const HostileCreature& b = g.creatures.hostiles[0];
    EXPECT_EQ(b.health, 34);
    EXPECT_GE(b.stun, 0.15f);
    EXPECT_LT(b.position.z, feet().z - 6.0f);
}

TEST_F(EnergyShots, CreaturesNearSortsByFractionAndSkipsTheDead) {
    put(1, {0, 0, -9});
    put(2, {0, 0, -3});
    put(3, {0, 0, -6});
    g.creatures.creatures[2].health = 0;
    const glm::vec3 from = view_bob_offset(g.player);
    const auto hits = creatures_near(g.creatures, from, from + glm::vec3(0, 0, -12), 0.0f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].target, 2u);
    EXPECT_EQ(hits[1].target, 1u);
    EXPECT_LT(hits[0].fraction, hits[1].fraction);
}

TEST_F(EnergyShots, TheTriggerFiresAtTheWeaponsRate) {
    put(1, {0, 0, -10});
    const Slot pulse = kFirstEnergy + 10;
    set_pack_slot(g.items, g.player.mode, 0, pulse, 1);
    const EnergyWeapon& e = energy_weapon(pulse);
    ASSERT_GT(e.rate, 1.0f);
    // Taking it in hand holds fire a quarter second; then one bolt every ceil(60 / rate) ticks.
    std::vector<int> shots;
    for (int tick = 0; tick < 60; ++tick) {
        const size_t before = g.weapons.energy_bolts.size();
        testing::press_held_item(g, w, false, true, false);
        EXPECT_EQ(g.weapons.energy_weapon.tag, 1) << "the weapon in hand takes the buttons";
        if (g.weapons.energy_bolts.size() > before) shots.push_back(tick);
        testing::run_tick_stage(g, w, "advance_energy");
    }
    ASSERT_GE(shots.size(), 3u);
    EXPECT_TRUE(shots[0] == 15 || shots[0] == 16) << shots[0];
    const int gap = static_cast<int>(std::ceil(60.0f / e.rate));
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_EQ(shots[i] - shots[i - 1], gap);
    EXPECT_LT(health(1), 40);
    // Anything else in hand is not the trigger's.
    set_pack_slot(g.items, g.player.mode, 0, 0, 0);
    testing::press_held_item(g, w, true, true, false);
    EXPECT_EQ(g.weapons.energy_weapon.tag, 0) << "nothing else is the trigger's";
}

// A trace is drawn as one glowing rod from the muzzle to where it ends, and its sparks as glowing
// boxes; neither takes the flame surface, which would cut them into tongues.
TEST_F(EnergyShots, BeamsAndSparksShineWholeRatherThanAsFlames) {
    put(1, {0, 0, -8});
    fire(weapon(5.0f, 0));
    ASSERT_EQ(g.weapons.energy_beams.size(), 1u);
    ASSERT_FALSE(g.weapons.energy_sparks.empty());
    g.weapons.energy_beams[0].live = 0;  // a straight trace: its core first
    std::vector<models::PosedPart> pieces, parts;
    std::vector<world::ShapeInstance> lamps;
    build_energy_vfx(g.weapons, {g.clock, kEmptyHand, 1.0f, {}}, pieces);
    draw_glow_pieces(pieces, parts, lamps);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(lamps.size(), 1u) << "a fresh trace lights";
    for (const models::PosedPart& p : parts) {
        EXPECT_EQ(p.packed_material, world::kShineSurface);
        EXPECT_NE(p.packed_material, world::kFlameSurface);
    }
    const EnergyBeam& b = g.weapons.energy_beams[0];
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[1])), glm::length(b.end - b.start), 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[3]) - 0.5f * (b.start + b.end)), 0.0f, 1e-4f);
}

TEST_F(EnergyShots, AShotAtAWallBurnsAMarkOnItsFaceThatGrowsCoolsAndGoesWithTheBlock) {
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 4, kAreaZ - 4,
                  world::Block::Stone);
    const EnergyWeapon e = weapon(20.0f, 0);
    fire(e);
    ASSERT_EQ(g.weapons.energy_scorches.size(), 1u);
    const ScorchMark first = g.weapons.energy_scorches[0];
    EXPECT_EQ(first.cell, (std::array<int32_t, 3>{kAreaX, kAreaY + 2, kAreaZ - 4}));
    EXPECT_EQ(first.normal, (std::array<int32_t, 3>{0, 0, 1}));
    EXPECT_FLOAT_EQ(first.position.z, kAreaZ - 3.0f);
    EXPECT_FLOAT_EQ(first.size, 0.22f);
    EXPECT_FLOAT_EQ(first.glow[0], 1.5f * e.rgb[0] + 0.9f);
    EXPECT_FLOAT_EQ(first.life, 24.0f);
    // A burn within 0.4 of the mark's size grows it; one farther off is a mark of its own.
    energy_scorch(g.weapons, first.cell, first.normal, first.position + glm::vec3(0.05f, 0, 0), e, 0.22f);
    ASSERT_EQ(g.weapons.energy_scorches.size(), 1u);
    EXPECT_FLOAT_EQ(g.weapons.energy_scorches[0].size, 0.24f);
    energy_scorch(g.weapons, first.cell, first.normal, first.position + glm::vec3(0.1f, 0, 0), e, 0.22f);
    EXPECT_EQ(g.weapons.energy_scorches.size(), 2u);
    g.weapons.energy_scorches.pop_back();
    // Shots on the same spot grow the one mark, up to 1.8 times its size.
    for (int i = 0; i < 40; ++i)
        fire(e);
    ASSERT_EQ(g.weapons.energy_scorches.size(), 1u);
    EXPECT_FLOAT_EQ(g.weapons.energy_scorches[0].size, 1.8f * 0.22f);
    // A freeze mark is pale and lives 14 s; past 220 marks the oldest goes.
    EnergyWeapon cold = e;
    cold.effect = EnergyEffect::Freeze;
    for (int i = 0; i < 220; ++i)
        energy_scorch(g.weapons, {kAreaX + 2, kAreaY + 1 + i % 4, kAreaZ - 4}, {0, 0, 1},
                      glm::vec3(kAreaX + 2.5f, kAreaY + 1.5f, kAreaZ - 3.0f) + glm::vec3(0, 0.001f * i, 0),
                      cold, 0.001f);
    ASSERT_EQ(g.weapons.energy_scorches.size(), 220u);
    EXPECT_NE(g.weapons.energy_scorches[0].cell, first.cell);
    EXPECT_FLOAT_EQ(g.weapons.energy_scorches.back().life, 14.0f);
    EXPECT_FLOAT_EQ(g.weapons.energy_scorches.back().base[2], 0.95f);
    // A mark goes with its block.
    g.weapons.energy_scorches.clear();
    fire(e);
    advance_energy(g.weapons, w);
    EXPECT_EQ(g.weapons.energy_scorches.size(), 1u);
    world::put_block(w, {kAreaX, kAreaY + 2, kAreaZ - 4}, world::Block::Air, 0);
    advance_energy(g.weapons, w);
    EXPECT_TRUE(g.weapons.energy_scorches.empty());
}

TEST_F(EnergyShots, TheStageAgesBeamsAndSparksAndFeedbackCapsTheKick) {
    energy_sparks(g.weapons, g.clock, feet(), {0, 1, 0}, {1, 0, 0}, 300);
    EXPECT_EQ(g.weapons.energy_sparks.size(), 260u);
    fire(weapon(20.0f, 0));  // a 0.12 s beam
    for (int i = 0; i < 7; ++i)
        advance_energy(g.weapons, w);
    EXPECT_EQ(g.weapons.energy_beams.size(), 1u);
    advance_energy(g.weapons, w);
    EXPECT_TRUE(g.weapons.energy_beams.empty());
    for (int i = 0; i < 40; ++i)
        advance_energy(g.weapons, w);
    EXPECT_TRUE(g.weapons.energy_sparks.empty());
    for (int i = 0; i < 5; ++i)
        energy_shot_feedback(g.weapons, g.events, g.player, held_item(g.items, g.player.mode), g.avatar.speed,
                             g.clock, weapon(100.0f, 0), 0.55f);
    EXPECT_FLOAT_EQ(g.weapons.energy_kick, 1.0f);
}

// A zap on a creature is its hit, then a living one is held hurt for 0.15 s, stopped, with half the
// push the hit left; a kill is handed on once and the dead body is not held. A zap on a beast
// wounds it, nudges a living one 0.12 along the shot's horizontal and leaves a dead one in place.
TEST(EnergyZaps, StaggerTheLivingAndHandOnTheirKills) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 4.0f};
    const glm::vec3 impulse{0.0f, 0.0f, -3.0f};
    for (const uint16_t health : {uint16_t{500}, uint16_t{5}}) {
        SCOPED_TRACE(health);
        Game g;
        Creature c = new_creature(7, zombie, at, 0.0f);
        c.health = health;
        c.velocity = {1.0f, 0.0f, 0.0f};
        g.creatures.creatures = {c};
        Game alone = g;
        hit_creature(alone.creatures, alone.events, alone.effects, alone.player, 7, 20, impulse, false,
                     kDeathBurned);
        struct Kills final : KillReach {
            int count = 0;
            void creature(const CreatureKill& kill) override {
                ++count;
                EXPECT_EQ(kill.id, 7u);
            }
            void beast(uint64_t, CreatureKind) override { ADD_FAILURE() << "no beast in reach"; }
        } kills;
        zap_creature(g.creatures, g.events, g.effects, g.player, 7, 20, impulse, false, kills);
        const Creature& z = g.creatures.creatures[0];
        const Creature& hit = alone.creatures.creatures[0];
        EXPECT_EQ(kills.count, health > 20 ? 0 : 1);
        if (health > 20) {
            EXPECT_EQ(z.state, kHurt);
            EXPECT_FLOAT_EQ(z.state_length, 0.15f);
            EXPECT_EQ(z.velocity, glm::vec3(0.0f));
            EXPECT_EQ(z.push, hit.push * 0.5f);
        } else {
            EXPECT_EQ(z.state, hit.state);
            EXPECT_EQ(z.push, hit.push);
        }
    }
    for (const uint16_t health : {uint16_t{54}, uint16_t{5}}) {
        SCOPED_TRACE(health);
        CreaturesState cs;
        Events events;
        cs.hostiles.push_back(new_hostile_creature(9, CreatureKind::Rirarod, {0, 0}, at, 0.0f, 1.0f));
        cs.hostiles[0].health = health;
        const bool killed = zap_beast(cs, events, 0, 20, glm::vec3(0.6f, -0.64f, 0.48f));
        EXPECT_EQ(killed, health <= 20);
        const glm::vec3 moved = cs.hostiles[0].position - at;
        EXPECT_NEAR(moved.x, killed ? 0.0f : 0.072f, 1e-3f);
        EXPECT_EQ(moved.y, 0.0f);
        EXPECT_NEAR(moved.z, killed ? 0.0f : 0.0576f, 1e-3f);
        EXPECT_GE(cs.hostiles[0].stun, 0.15f);
    }
}

}  // namespace
}  // namespace mf::game
