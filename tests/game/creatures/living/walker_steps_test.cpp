// Walkers step by step: who flees and when, a dying body's lean at a ledge, a nonswimmer's swim to
// the shore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// A stone floor with its top at kAreaY around the area's middle.
struct WalkerSteps : ::testing::Test {
    world::World w = testing::make_test_world();
    CreaturesState cs;
    void SetUp() override {
        testing::fill(w, kAreaX - 24, kAreaX + 24, kAreaY - 1, kAreaY - 1, kAreaZ - 24, kAreaZ + 24,
                      world::Block::Stone);
    }
    static Creature walker(std::string_view key, glm::vec3 at, uint64_t id = 41) {
        return new_creature(id, *builtin_kind_of_key(key), at, 0.0f);
    }
    glm::vec3 middle() const { return {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f}; }
};

// A deer (sight 13) flees when the player comes within 13 × max(k, 0.35): k is 1 for a standing
// player in the open, 0.88 crouching, (1 − 0.84) × 0.88 crouching in full cover (floored at 0.35);
// a player it cannot hunt still frightens it. It runs for at least 2.5 s, at most 4.5 s.
TEST_F(WalkerSteps, ADeerFleesWithinItsSightByTheDetectionFactor) {
    struct Case {
        bool target;
        bool crouching;
        float concealment;
        float distance;
        bool flees;
    };
    const Case cases[] = {
        {true, false, 0.0f, 12.9f, true},  {true, false, 0.0f, 13.1f, false},
        {true, true, 0.0f, 11.4f, true},   {true, true, 0.0f, 11.5f, false},
        {true, true, 1.0f, 4.5f, true},    {true, true, 1.0f, 4.6f, false},
        {true, false, 0.5f, 9.2f, true},   {true, false, 0.5f, 9.3f, false},
        {false, false, 0.0f, 12.9f, true}, {false, false, 0.0f, 13.1f, false},
    };
    for (const Case& k : cases) {
        Creature deer = walker("deer", middle() + glm::vec3(0.0f, 0.0f, -k.distance));
        deer.state_time = 100.0f;  // idle for long
        StepInputs in;
        in.now = 10.0f;
        in.player = middle();
        in.target = k.target;
        in.crouching = k.crouching;
        in.concealment = k.concealment;
        CreatureEvents ev;
        walker_step(deer, cs, w, in, ev);
        EXPECT_EQ(deer.state == kFlee, k.flees)
            << k.target << " " << k.crouching << " " << k.concealment << " " << k.distance;
        if (deer.state != kFlee) continue;
        EXPECT_GE(deer.state_time, 12.5f);
        EXPECT_LE(deer.state_time, 14.5f);
    }
}

// A deer starting to flee calls the alarm on its first draw below 0.3, and runs until 2.5 plus twice
// its second draw seconds from now.
TEST_F(WalkerSteps, AFleeingDeerCallsOnADrawBelowThreeTenths) {
    int calls = 0;
    for (uint64_t n = 1; n <= 200; ++n) {
        Creature deer = walker("deer", middle() + glm::vec3(0.0f, 0.0f, -5.0f), 1000 + n);
        deer.state_time = 100.0f;
        uint64_t draws = deer.rng;
        const float u1 = rng_draw(draws), u2 = rng_draw(draws);
        StepInputs in;
        in.now = 10.0f;
        in.player = middle();
        in.target = true;
        CreatureEvents ev;
        walker_step(deer, cs, w, in, ev);
        ASSERT_EQ(deer.state, kFlee);
        const bool called =
            std::any_of(ev.voices.begin(), ev.voices.end(), [](const VoiceEvent& v) { return v.code == 0; });
        EXPECT_EQ(called, u1 < 0.3f) << n << " " << u1;
        EXPECT_FLOAT_EQ(deer.state_time, 10.0f + 2.5f + 2.0f * u2) << n;
        calls += called ? 1 : 0;
    }
    EXPECT_GT(calls, 40);
    EXPECT_LT(calls, 80);
}

// A chasing zombie (reach 1.35) strikes when the player is within reach × size + 0.2, in front
// (forward · direction above 0.8, about 0.64 rad) and less than 1.3 above or below its feet.
TEST_F(WalkerSteps, AChaserStrikesWithinReachInFrontAndLevel) {
    struct Case {
        float size;
        float distance;
        float rise;  // of the player over the zombie's feet
        float off;   // of the zombie's heading from the player, rad
        bool strikes;
    };
    const Case cases[] = {
        {1.0f, 1.54f, 0.0f, 0.0f, true},  {1.0f, 1.56f, 0.0f, 0.0f, false}, {0.5f, 0.86f, 0.0f, 0.0f, true},
        {0.5f, 0.89f, 0.0f, 0.0f, false}, {1.0f, 1.0f, 1.29f, 0.0f, true},  {1.0f, 1.0f, 1.31f, 0.0f, false},
        {1.0f, 1.0f, -1.29f, 0.0f, true}, {1.0f, 1.0f, 0.0f, 0.62f, true},  {1.0f, 1.0f, 0.0f, 0.67f, false},
    };
    for (const Case& k : cases) {
        Creature z = walker("zombie", middle() + glm::vec3(0.0f, 0.0f, -k.distance));
        z.size = k.size;
        z.yaw = base::kPi + k.off;  // facing +z, toward the player
        z.state = kChase;
        z.engaged = 1;
        z.attack_cooldown = 0.0f;
        StepInputs in;
        in.now = 5.0f;
        in.player = middle() + glm::vec3(0.0f, k.rise, 0.0f);
        in.target = true;
        CreatureEvents ev;
        walker_step(z, cs, w, in, ev);
        EXPECT_EQ(z.state == kAttack, k.strikes)
            << k.size << " " << k.distance << " " << k.rise << " " << k.off;
    }
}

// An attack whose clip lands once deals the kind's whole damage, at the clip's hit time. (No rig of
// the built-in kinds or of the roster has an attack that lands more than once.)
TEST_F(WalkerSteps, AnAttackThatLandsOnceDealsTheWholeDamage) {
    for (const char* key : {"zombie", "wolf", "bear", "skeleton", "spider"}) {
        Creature c = walker(key, middle() + glm::vec3(0.0f, 0.0f, -0.6f));
        const SpeciesRecord& s = species_of(c.kind);
        const CreatureRig& rig = rig_of_kind(c.kind);
        ASSERT_FALSE(rig.attacks.empty()) << key;
        ASSERT_EQ(rig.attacks[0].hit_times.size(), 1u) << key;
        c.size = 1.0f;
        c.yaw = base::kPi;  // facing the player
        c.engaged = 1;
        cross_fade(c, rig.attacks[0].clip);
        c.state = kAttack;
        c.state_arg = 0;
        c.hits_done = 0;
        c.state_time = 0.0f;
        StepInputs in;
        in.player = middle();
        in.target = true;
        CreatureEvents ev;
        int steps = 0;
        for (; steps < 600 && ev.blows.empty(); ++steps) {
            in.now = 5.0f + float(steps) / 60.0f;
            walker_step(c, cs, w, in, ev);
        }
        ASSERT_EQ(ev.blows.size(), 1u) << key;
        EXPECT_EQ(ev.blows[0].attacker, c.id);
        EXPECT_EQ(ev.blows[0].damage, s.damage) << key;
        EXPECT_EQ(steps, int(std::ceil(rig.attacks[0].hit_times[0] * 60.0f - 1e-3f))) << key;
    }
}

// A shot leaves from the archer's arrow bone, or 0.3 above the centre of a walker without one (a
// zombie: 0.55 × 1.8 + 0.3 = 1.29 above its feet), at the release time (0.5 s without a shot
// clip); it is aimed 1.15 above the player's feet to arrive in (distance / 24) s, launched upward
// by 4.9 times that, and hurts by 0.13.
TEST_F(WalkerSteps, AShotWithoutAnArrowBoneLeavesAboveTheCentre) {
    Creature z = walker("zombie", middle() + glm::vec3(0.0f, 0.0f, -20.0f));
    z.size = 1.0f;
    ASSERT_FALSE(rig_of_kind(z.kind).arrow_bone);
    ASSERT_FALSE(rig_of_kind(z.kind).shoot);
    z.yaw = base::kPi;
    z.engaged = 1;
    z.state = kShoot;
    z.state_arg = 0;
    z.state_time = 0.0f;
    StepInputs in;
    in.player = middle();
    in.target = true;
    CreatureEvents ev;
    int steps = 0;
    while (cs.arrows.empty() && steps < 120) {
        in.now = 5.0f + float(steps) / 60.0f;
        walker_step(z, cs, w, in, ev);
        ++steps;
    }
    ASSERT_EQ(cs.arrows.size(), 1u);
    EXPECT_EQ(steps, 30) << "released at 0.5 s";
    const CreatureArrow& a = cs.arrows[0];
    EXPECT_EQ(a.shooter, z.id);
    EXPECT_EQ(a.damage, 0.13f);
    EXPECT_EQ(a.position.x, z.position.x);
    EXPECT_EQ(a.position.z, z.position.z);
    EXPECT_NEAR(a.position.y, z.position.y + 1.29f, 1e-5f);
    const glm::vec3 line = in.player + glm::vec3(0.0f, 1.15f, 0.0f) - a.position;
    const float T = glm::length(line) / 24.0f;
    EXPECT_NEAR(T, 20.0f / 24.0f, 1e-3f);
    EXPECT_NEAR(a.velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(a.velocity.z, line.z / T, 1e-3f);
    EXPECT_NEAR(a.velocity.y, line.y / T + 4.9f * T, 1e-3f);
}

// After its shot a skeleton archer waits 1.4 + 1.2u s, a goblin 1.0 + 0.8u s; after a blow a
// walker waits 0.6 + 0.7u s (u in [0, 1) from its own draws).
TEST_F(WalkerSteps, CooldownsAfterAShotAndAfterABlow) {
    struct Case {
        const char* key;
        uint8_t state;
        float lo, hi;
    };
    for (const Case& k : {Case{"skeleton_archer", kShoot, 1.4f, 2.6f}, Case{"goblin", kShoot, 1.0f, 1.8f},
                          Case{"zombie", kAttack, 0.6f, 1.3f}}) {
        float least = 1e9f, most = -1e9f;
        for (uint64_t n = 1; n <= 64; ++n) {
            Creature c = walker(k.key, middle() + glm::vec3(0.0f, 0.0f, -10.0f));
            const CreatureRig& rig = rig_of_kind(c.kind);
            c.yaw = base::kPi;
            c.engaged = 1;
            c.rng = n * 0x2545F4914F6CDD1Dull;
            c.state = k.state;
            if (k.state == kShoot) {
                if (rig.shoot) cross_fade(c, rig.shoot->clip);
                c.state_arg = 1;  // the arrow is away
                c.state_time = 3.0f;
            } else {
                cross_fade(c, rig.attacks.at(0).clip);
                c.state_arg = 0;
                c.hits_done = uint8_t(rig.attacks[0].hit_times.size());
                c.state_time = rig.length(c.clip) + 0.2f;
            }
            StepInputs in;
            in.now = 5.0f;
            in.player = middle();
            in.target = true;
            CreatureEvents ev;
            walker_step(c, cs, w, in, ev);
            ASSERT_EQ(c.state, kChase) << k.key;
            least = std::min(least, c.attack_cooldown);
            most = std::max(most, c.attack_cooldown);
        }
        const float span = k.hi - k.lo;
        EXPECT_GE(least, k.lo) << k.key;
        EXPECT_LT(most, k.hi) << k.key;
        EXPECT_LT(least, k.lo + 0.1f * span) << k.key;
        EXPECT_GT(most, k.hi - 0.1f * span) << k.key;
    }
}

// A walker's clip runs one cycle per stride of stride × size, the stride taken as at least 0.05
// for the tiniest (a zombie of size 0.01); the walk clip fades in over twelve steps.
TEST_F(WalkerSteps, TheTiniestWalkerCountsItsStridesAsAtLeastFiveHundredths) {
    Creature c = walker("zombie", middle());
    c.size = 0.01f;
    c.yaw = base::kHalfPi;
    c.state = kWalk;
    c.goal = middle() + glm::vec3(10.0f, 0.0f, 0.0f);
    c.home = c.goal;
    const CreatureRig& rig = rig_of_kind(c.kind);
    ASSERT_LT(rig.walk_stride * c.size, 0.05f);
    StepInputs in;
    in.player = middle() + glm::vec3(0.0f, 0.0f, 30.0f);
    CreatureEvents ev;
    int walked = 0;
    for (int i = 0; i < 60; ++i) {
        in.now = 5.0f + float(i) / 60.0f;
        const float before = c.clip_time;
        const bool walking = c.clip == rig.walk;
        walker_step(c, cs, w, in, ev);
        // The walk clip fades in over twelve steps.
        if (!walking && c.clip == rig.walk) EXPECT_EQ(c.blend, 1.0f / 12.0f);
        if (!walking || c.clip != rig.walk || c.speed < 0.15f) continue;
        if (walked >= 12) EXPECT_EQ(c.blend, 1.0f);
        ++walked;
        EXPECT_NEAR(c.clip_time - before, c.speed / 60.0f / 0.05f * rig.length(rig.walk), 1e-4f);
    }
    EXPECT_GT(walked, 30);
}

// A dying body looks for the ground where it falls: max(0.6 × height × size, 0.3) ahead along its
// fall (behind it for a backward fall). Past a ledge it leans down by the most, 0.55, toward the
// ground a block lower.
TEST_F(WalkerSteps, ADyingBodyLeansOverALedgeWithinItsFallLength) {
    // The floor ends at x = kAreaX + 1; a block lower beyond.
    testing::fill(w, kAreaX + 1, kAreaX + 24, kAreaY - 1, kAreaY - 1, kAreaZ - 24, kAreaZ + 24,
                  world::Block::Air);
    testing::fill(w, kAreaX + 1, kAreaX + 24, kAreaY - 2, kAreaY - 2, kAreaZ - 24, kAreaZ + 24,
                  world::Block::Stone);
    struct Case {
        float size;  // of a zombie, 1.8 tall
        float gap;   // from the feet to the ledge
        float fall_sign;
        bool leans;
    };
    const Case cases[] = {
        // 0.6 × 1.8 × 0.2 = 0.216: the 0.3 floor holds.
        {0.2f, 0.31f, 1.0f, false},
        {0.2f, 0.29f, 1.0f, true},
        {0.2f, 0.31f, -1.0f, false},
        {0.2f, 0.29f, -1.0f, true},
        // 0.6 × 1.8 × 1 = 1.08.
        {1.0f, 1.1f, 1.0f, false},
        {1.0f, 1.06f, 1.0f, true},
    };
    const float edge = float(kAreaX + 1);
    for (const Case& k : cases) {
        Creature c = walker("zombie", {edge - k.gap, float(kAreaY), kAreaZ + 0.5f});
        c.size = k.size;
        // Falling forward faces the ledge (+x); falling backward has its back to it.
        c.yaw = k.fall_sign > 0.0f ? base::kHalfPi : -base::kHalfPi;
        c.state = kDying;
        c.health = 0;
        c.state_time = 0.5f;
        c.death_motion.tag = 0;
        c.death_motion.fall_sign = k.fall_sign;
        c.death_motion.stop = 1.0f;
        CreatureEvents ev;
        StepInputs in;
        in.now = 3.0f;
        in.player = middle() + glm::vec3(-10.0f, 0.0f, 0.0f);
        walker_step(c, cs, w, in, ev);
        EXPECT_EQ(c.death_motion.lean, k.leans ? -0.55f : 0.0f)
            << k.size << " " << k.gap << " " << k.fall_sign;
        EXPECT_EQ(c.death_motion.ground_y, float(kAreaY - (k.leans ? 1 : 0))) << k.size << " " << k.gap;
    }
}

// A nonswimmer afloat makes for its shore: its heading wobbles 0.7 rad either side of the way to the
// shore, and it plays its run clip at 2.2 times its pace, the clip faded in over twelve steps.
TEST_F(WalkerSteps, ANonswimmerWobblesTowardTheShoreInItsRunClip) {
    // A long pool 3 deep, its surface level with the floor.
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 4, kAreaY - 4, kAreaZ - 4, kAreaZ + 4,
                  world::Block::Stone);
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 3, kAreaY - 1, kAreaZ - 4, kAreaZ + 4,
                  world::Block::Water);
    Creature c = walker("zombie", {kAreaX - 15.5f, float(kAreaY - 2), kAreaZ + 0.5f});
    c.yaw = base::kHalfPi;
    c.water.shore_found = 1;
    c.water.shore_target = {kAreaX + 60.5f, float(kAreaY), kAreaZ + 0.5f};
    c.water.next_shore_search = 1e9f;
    const CreatureRig& rig = rig_of_kind(c.kind);
    StepInputs in;
    in.player = middle() + glm::vec3(0.0f, 0.0f, 20.0f);
    CreatureEvents ev;
    int swum = 0;
    float widest = 0.0f;
    for (int i = 0; i < 60 * 8 && swum < 60 * 4; ++i) {
        in.now = float(i) / 60.0f;
        const float clip_before = c.clip_time;
        const bool running = c.clip == rig.run;
        walker_step(c, cs, w, in, ev);
        if (c.clip != rig.run) continue;
        ++swum;
        if (!running) {
            EXPECT_EQ(c.blend, 1.0f / 12.0f) << "the run clip fades in from 0";
            continue;
        }
        EXPECT_NEAR(c.clip_time - clip_before, 2.2f / 60.0f, 1e-5f);
        if (swum > 12) EXPECT_EQ(c.blend, 1.0f);
        if (swum < 30) continue;  // turned onto its way
        const glm::vec2 to{c.water.shore_target.x - c.position.x, c.water.shore_target.z - c.position.z};
        const float want = std::atan2(to.x, -to.y);
        widest = std::max(widest, std::abs(wrap_pi(c.yaw - want)));
    }
    EXPECT_EQ(swum, 60 * 4) << "it swims for the shore";
    EXPECT_NEAR(widest, 0.7f, 0.004f);
}

}  // namespace
}  // namespace mf::game
