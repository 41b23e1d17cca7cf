#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "cue_counts.h"
#include "game/actions/blows/swings.h"
#include "game/actions/hand_actions.h"
#include "game/core/input.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "stage_run.h"

namespace mf::game {
namespace {
namespace punch_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// The player on a stone floor looking toward -z, bare-handed; targets go in front.
struct Punches : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
        g.creatures.remains = {};
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.stamina = 1.0f;
        g.events.sounds.clear();
    }
    glm::vec3 feet() const { return g.player.position; }
    HostileCreature& beast(glm::vec3 offset, uint64_t id = 40, uint16_t health = 54) {
        HostileCreature c = new_hostile_creature(id, CreatureKind::Rirarod, {},
                                                 feet() + offset - glm::vec3(0.0f, 0.001f, 0.0f), 0.0f, 1.0f);
        c.health = health;
        g.creatures.hostiles.push_back(c);
        return g.creatures.hostiles.back();
    }
    size_t cues(std::string_view name) const { return cues_named(g.events, name); }
    // Ticks until the punch ends; answers the ticks on which it struck.
    std::vector<int> run_punch(int limit = 60) {
        std::vector<int> strikes;
        for (int i = 1; i <= limit && g.hands.punch_state != 2; ++i) {
            const uint8_t before = g.hands.punch_struck;
            const uint8_t index = g.hands.punch_index;
            testing::run_tick_stage(g, w, "punch");
            if (!before && (g.hands.punch_struck || g.hands.punch_index != index)) strikes.push_back(i);
        }
        return strikes;
    }
};

// A zombie's body lying at `at`.
Body punch_zombie_body(glm::vec3 at, uint64_t id) {
    const uint16_t kind = *builtin_kind_of_key("zombie");
    const Creature c = new_creature(id, kind, at, 0.0f);
    std::vector<models::PosedPart> capture;
    draw_creature(c, capture, [](uint32_t tile) { return models::TileAnswer{true, tile}; });
    const models::Model& m = *rig_of_kind(kind).model;
    auto body =
        make_corpse(id, m, "Zombie", remains_pose_from_rig(m, capture, m.material), 0.0f, glm::vec4(1.0f));
    EXPECT_TRUE(body.has_value());
    prepare_joints(*body);
    return *body;
}

// The first punch: its whoosh at 0.03 s, one strike at 0.1 s, its end at 0.3 s; the fists then
// stay raised for half a second.
TEST_F(Punches, APunchWhooshesStrikesOnceAndEnds) {
    start_punch(g.hands, g.player);
    EXPECT_FLOAT_EQ(g.player.stamina, 1.0f - 0.055f);
    EXPECT_EQ(g.hands.punch_state, 0);
    const std::vector<int> strikes = run_punch();
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0], 6);  // 6/60 s reaches 0.1
    EXPECT_EQ(cues("punch_whoosh"), 1u);
    EXPECT_NEAR(g.hands.punch_time, 0.3f, 0.5f / 60.0f);
    EXPECT_EQ(g.hands.punch_cooldown, 0.5f);
    EXPECT_GT(g.hands.fist_raise, 0.9f);
    EXPECT_EQ(g.hands.strike_flag, 1) << "the strike swings through the plants in front";
    // The next press within the half second continues the chain with the second punch.
    testing::run_tick_stage(g, w, "punch");
    start_punch(g.hands, g.player);
    EXPECT_EQ(g.hands.punch_index, 1);
    EXPECT_FLOAT_EQ(g.player.stamina, 1.0f - 0.055f - 0.065f);
}

// A queued punch follows at the follow time once the strike is resolved; a chain that cannot be
// paid stays queued.
// The hands' stage punches on a fresh attack press only with bare hands, for a living player on
// foot (a rower's hands are free) and not at an aimed block, which the mining takes.
TEST_F(Punches, TheAttackPressPunchesOnlyWithBareHandsOnFootAndAwayFromBlocks) {
    const struct {
        const char* name;
        bool press;
        float health;
        bool seated;
        Slot held;
        int32_t target_kind;
        bool punches;
    } rows[] = {
        {"bare hands, nothing aimed", true, 1.0f, false, kEmptyHand, -1, true},
        {"barely alive", true, 0.05f, false, kEmptyHand, -1, true},
        {"no press", false, 1.0f, false, kEmptyHand, -1, false},
        {"fallen", true, 0.0f, false, kEmptyHand, -1, false},
        {"seated in a vehicle", true, 1.0f, true, kEmptyHand, -1, false},
        {"a stone in hand", true, 1.0f, false, item::Stone, -1, false},
        {"a block aimed at", true, 1.0f, false, kEmptyHand, 2, false},
    };
    for (const auto& r : rows) {
        SetUp();
        g.hands = {};
        set_pack_slot(g.items, g.player.mode, 0, r.held == kEmptyHand ? 0 : r.held,
                      r.held == kEmptyHand ? 0 : 1);
        g.player.health = r.health;
        if (r.seated)
            g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 1};
        else
            g.vehicles.vehicle_seat.reset();
        g.aim.target_kind = r.target_kind;
        FrameInput in;
        in.attack_key = r.press ? 1 : 0;
        hands_actions(testing::StageHands(g, w).work(), in);
        EXPECT_EQ(g.hands.punch_state != 2, r.punches) << r.name;
        EXPECT_EQ(in.attack_key, 0) << r.name << ": the press is spent";
    }
}

TEST_F(Punches, QueuedPunchesFollowOnlyWhenPaidFor) {
    struct Case {
        const char* what;
        float stamina;
        GameMode mode;
        bool follows;
    };
    const Case cases[] = {
        {"rested", 1.0f, GameMode::Normal, true},
        {"tired", 0.055f + 0.06f, GameMode::Normal, false},
        {"dreaming", 0.055f, GameMode::Dreamer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g.player.mode = c.mode;
        g.player.stamina = c.stamina;
        start_punch(g.hands, g.player);
        start_punch(g.hands, g.player);
        EXPECT_EQ(g.hands.punch_queued, 1);
        int ticks = 0;
        while (g.hands.punch_index == 0 && g.hands.punch_state != 2 && ticks < 60) {
            testing::run_tick_stage(g, w, "punch");
            ++ticks;
        }
        // Either way the punch ends at the follow time, 11/60 s reaching 0.18.
        EXPECT_EQ(ticks, 11);
        if (c.follows) {
            EXPECT_EQ(g.hands.punch_index, 1);
            EXPECT_EQ(g.hands.punch_state, 0);
            EXPECT_EQ(g.hands.punch_queued, 0);
        } else {
            EXPECT_EQ(g.hands.punch_state, 2);
            EXPECT_EQ(g.hands.punch_queued, 1);
        }
    }
}

// Starting a chain costs stamina in the Normal mode; a press during a punch only queues.
TEST_F(Punches, StartingAPunchNeedsItsStamina) {
    g.player.stamina = 0.06f;
    start_punch(g.hands, g.player);
    EXPECT_EQ(g.hands.punch_state, 0);
    EXPECT_NEAR(g.player.stamina, 0.005f, 1e-6f);
    EXPECT_FLOAT_EQ(g.player.stamina_pause, 0.55f);
    start_punch(g.hands, g.player);
    EXPECT_EQ(g.hands.punch_queued, 1);
    EXPECT_EQ(g.hands.punch_index, 0);
    SetUp();
    g.player.stamina = 0.05f;
    start_punch(g.hands, g.player);
    EXPECT_EQ(g.hands.punch_state, 2);
}

// Damage scales with stamina from 55 % to all of the base, rounded, never below 1.
TEST_F(Punches, DamageFollowsStaminaAndThePunch) {
    struct Case {
        uint8_t index;
        float stamina;
        uint16_t damage;
    };
    const Case cases[] = {{0, 0.0f, 1}, {0, 1.0f, 2}, {3, 0.0f, 3}, {3, 0.35f, 5}, {1, 0.175f, 2}};
    for (const Case& c : cases) {
        SetUp();
        HostileCreature& b = beast({0.0f, 0.0f, -1.2f});
        g.hands.punch_state = 0;
        g.hands.punch_index = c.index;
        g.player.stamina = c.stamina;
        run_punch();
        EXPECT_EQ(54 - g.creatures.hostiles[0].health, c.damage) << int(c.index) << " " << c.stamina;
        EXPECT_FLOAT_EQ(g.creatures.hostiles[0].stun, c.index == 3 ? 0.5f : 0.18f);
        (void)b;
    }
}

// One strike that fells a beast and a creature rewards the beast's defeat before the creature's
// kill: two kills counted, the defeat's chat line first.
TEST_F(Punches, AStrikeRewardsTheBeastItFellsBeforeTheCreature) {
    const auto punch = [&](bool with_beast, bool with_zombie) {
        SetUp();
        g.events.chat.clear();
        if (with_beast) beast({0.3f, 0.0f, -1.3f}, 40, 1);
        if (with_zombie) {
            Creature z = new_creature(77, *builtin_kind_of_key("zombie"),
                                      feet() + glm::vec3(-0.4f, -0.001f, -1.2f), 0.0f);
            z.health = 1;
            g.creatures.creatures.push_back(z);
        }
        const uint32_t kills = g.hands.kills;
        start_punch(g.hands, g.player);
        run_punch();
        EXPECT_EQ(g.hands.kills - kills, uint32_t(with_beast) + uint32_t(with_zombie));
        return g.events.chat;
    };
    const std::vector<std::string> beast_alone = punch(true, false);
    const std::vector<std::string> zombie_alone = punch(false, true);
    ASSERT_EQ(beast_alone.size(), 1u);
    ASSERT_EQ(zombie_alone.size(), 1u);
    EXPECT_NE(beast_alone[0], zombie_alone[0]);
    EXPECT_EQ(punch(true, true), (std::vector<std::string>{beast_alone[0], zombie_alone[0]}));
}

// One strike hits every target in front: a beast, a creature and a body; what stands behind, out
// of reach or steps in after the strike is left alone.
TEST_F(Punches, OneStrikeHitsEveryTargetInFront) {
    beast({0.3f, 0.0f, -1.3f}, 40);
    beast({0.0f, 0.0f, 1.3f}, 41);   // behind
    beast({0.0f, 0.0f, -2.4f}, 42);  // beyond 2.05
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    g.creatures.creatures.push_back(
        new_creature(77, zombie, feet() + glm::vec3(-0.4f, -0.001f, -1.2f), 0.0f));
    const uint16_t zombie_health = g.creatures.creatures[0].health;
    add_remains(g.creatures.remains, punch_zombie_body(feet() + glm::vec3(0.0f, 0.0f, -0.8f), 5), feet());
    ASSERT_EQ(g.creatures.remains.bodies.size(), 1u);
    const glm::vec3 body_speed = g.creatures.remains.bodies[0].velocity;
    start_punch(g.hands, g.player);
    for (int i = 0; i < 6; ++i)
        testing::run_tick_stage(g, w, "punch");
    ASSERT_EQ(g.hands.punch_struck, 1);
    beast({0.0f, 0.0f, -1.0f}, 43);  // too late for this strike
    run_punch();
    EXPECT_LT(g.creatures.hostiles[0].health, 54);
    EXPECT_EQ(g.creatures.hostiles[1].health, 54);
    EXPECT_EQ(g.creatures.hostiles[2].health, 54);
    EXPECT_EQ(g.creatures.hostiles[3].health, 54);
    EXPECT_LT(g.creatures.creatures[0].health, zombie_health);
    EXPECT_NE(g.creatures.remains.bodies[0].velocity, body_speed);
    EXPECT_TRUE(g.creatures.remains.bodies[0].awake);
    EXPECT_EQ(cues("corpse_thud"), 1u);
    EXPECT_EQ(cues("punch_hit"), 2u);
    EXPECT_EQ(cues("rirarod_hurt"), 1u);
}

// The one strike over both populations, as the punch and the armed swing take it: a finish
// partner left dying keeps its health but is no target (the punch used to hit it again, with a
// second death and loot); dead, held, behind and out-of-reach bodies are missed as well.
TEST_F(Punches, StrikeTargetsSkipDeadHeldAndDyingPartners) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    const struct {
        const char* name;
        glm::vec3 offset;
        uint16_t health;
        uint8_t finish_mark;
        bool held;
        bool struck;
    } rows[] = {
        {"beast in front", {0.0f, 0.0f, -1.2f}, 54, 0, false, true},
        {"dying finish partner", {0.0f, 0.0f, -1.2f}, 54, 1, false, false},
        {"partner of a finish under way", {0.0f, 0.0f, -1.2f}, 54, 2, false, true},
        {"dead beast", {0.0f, 0.0f, -1.2f}, 0, 0, false, false},
        {"beast behind", {0.0f, 0.0f, 1.2f}, 54, 0, false, false},
        {"beast beyond reach", {0.0f, 0.0f, -2.4f}, 54, 0, false, false},
        {"creature in front", {0.0f, 0.0f, -1.2f}, 54, 0, false, true},
        {"held creature", {0.0f, 0.0f, -1.2f}, 54, 0, true, false},
    };
    const StrikeArc arc{feet() + glm::vec3(0.0f, 0.95f, 0.0f), {0.0f, -1.0f}, 2.05f, 0.55f};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const bool creature = std::string_view(r.name).find("creature") != std::string_view::npos;
        if (creature) {
            Creature c = new_creature(77, zombie, feet() + r.offset, 0.0f);
            if (r.held) c.state = kHeld;
            g.creatures.creatures.push_back(c);
        } else {
            beast(r.offset, 40, r.health).finish_mark = r.finish_mark;
        }
        const StrikeTargets t = strike_targets(g.creatures, w, arc);
        EXPECT_EQ((creature ? t.creatures.size() : t.beasts.size()) == 1u, r.struck);
        EXPECT_TRUE(creature ? t.beasts.empty() : t.creatures.empty());
    }
    // The punch itself: a dying partner takes no blow, cries no second death and gives no loot.
    SetUp();
    beast({0.0f, 0.0f, -1.2f}, 40, 3).finish_mark = 1;
    g.hands.punch_state = 0;
    g.hands.punch_index = 3;
    run_punch();
    EXPECT_EQ(g.creatures.hostiles[0].health, 3);
    EXPECT_EQ(cues("rirarod_death"), 0u);
    EXPECT_EQ(cues("rirarod_hurt"), 0u);
}

// A beast a punch kills makes its death cry, falls to the side of the punch's parity and is
// rewarded; the impact's pitch and debris follow its id.
TEST_F(Punches, APunchThatKillsABeastFellsItToThePunchesSide) {
    for (const uint8_t index : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(index));
        SetUp();
        beast({0.0f, 0.0f, -1.2f}, 53, 1);
        g.hands.punch_state = 0;
        g.hands.punch_index = index;
        run_punch();
        const HostileCreature& b = g.creatures.hostiles[0];
        EXPECT_EQ(b.health, 0);
        EXPECT_EQ(b.fall.state, 0);
        EXPECT_EQ(b.fall.side, index % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_EQ(cues("rirarod_death"), 1u);
        EXPECT_EQ(cues("rirarod_hurt"), 0u);
        EXPECT_TRUE(g.creatures.defeated.contains(53));
        const auto hit = std::find_if(g.events.sounds.begin(), g.events.sounds.end(), [&](const SoundCue& c) {
            return c.name == (index == 3 ? "punch_hit_heavy" : "punch_hit");
        });
        ASSERT_NE(hit, g.events.sounds.end());
        EXPECT_FLOAT_EQ(hit->pitch, index == 3 ? 1.0f : 0.94f + 3 * 0.03f);
    }
}

// Each punch of the chain knocks a creature back by its own weight (0.8, 1.0, 1.3, the heavy 4.6)
// and lands on a beast with its own cue and dust: three specks, six for the heavy punch.
TEST_F(Punches, EachPunchKnocksBackAndLandsByItsPlaceInTheChain) {
    const struct {
        uint8_t index;
        float knockback;
        const char* cue;
        float volume;
        size_t dust;
    } cases[] = {{0, 0.8f, "punch_hit", 0.74f, 3},
                 {1, 1.0f, "punch_hit", 0.74f, 3},
                 {2, 1.3f, "punch_hit", 0.74f, 3},
                 {3, 4.6f, "punch_hit_heavy", 0.86f, 6}};
    const SpeciesRecord& sp = species_of(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.index));
        SetUp();
        Creature walker = new_creature(5, 0, feet() + glm::vec3(0.0f, -0.001f, -1.2f), 0.0f);
        walker.health = 500;
        g.creatures.creatures.push_back(walker);
        g.hands.punch_state = 0;
        g.hands.punch_index = c.index;
        run_punch();
        const float push = c.knockback / std::sqrt(std::clamp(4.0f * sp.height * sp.half, 0.3f, 3.0f));
        EXPECT_NEAR(g.creatures.creatures[0].push.z, -push, 1e-4f) << "away from the player";

        SetUp();
        beast({0.0f, 0.0f, -1.2f}, 40, 54);
        g.effects.debris.clear();
        g.hands.punch_state = 0;
        g.hands.punch_index = c.index;
        run_punch();
        const auto hit = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                      [&](const SoundCue& s) { return s.name == c.cue; });
        ASSERT_NE(hit, g.events.sounds.end());
        EXPECT_FLOAT_EQ(hit->volume, c.volume);
        EXPECT_EQ(g.effects.debris.size(), c.dust);
    }
}

// A punch comes from 0.95 over the feet and reaches a beast whose chest rises within 1.22 of it.
TEST_F(Punches, APunchReachesChestsWithinItsHeight) {
    const struct {
        float rise;
        bool hit;
    } cases[] = {{1.21f, true}, {1.23f, false}};
    const float chest = creature_chest_height(CreatureKind::Rirarod);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        SetUp();
        beast({0.0f, 0.95f + c.rise - chest + 0.001f, -1.2f});
        g.hands.punch_state = 0;
        run_punch();
        EXPECT_EQ(g.creatures.hostiles[0].health < 54, c.hit);
    }
}

}  // namespace punch_cases
}  // namespace
}  // namespace mf::game
