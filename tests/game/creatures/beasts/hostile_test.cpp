#include "game/creatures/beasts/hostile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace hostile_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr float kStanding = 1.78f;
// Facing -x: forward is (sin yaw, -cos yaw) = (-1, 0).
constexpr float kFacingWest = -base::kHalfPi;

struct Beasts : ::testing::Test {
    world::World w = testing::make_test_world();
    void SetUp() override {
        fill(w, kAreaX - 30, kAreaX + 30, kAreaY - 1, kAreaY - 1, kAreaZ - 8, kAreaZ + 8, Block::Stone);
    }
    glm::vec3 player() const { return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f}; }
    // A beast `d` blocks east of the player, facing it, ready to attack.
    HostileCreature beast(CreatureKind kind, float d, uint64_t id = 8) const {
        HostileCreature c =
            new_hostile_creature(id, kind, {}, player() + glm::vec3(d, 0.0f, 0.0f), kFacingWest, 1.0f);
        c.cooldown = 0.0f;
        return c;
    }
};

TEST_F(Beasts, ADeadBeastIsLeftAsItIs) {
    HostileCreature c = beast(CreatureKind::Rirarod, 1.0f);
    c.health = 0;
    c.engaged = 1;
    const glm::vec3 at = c.position;
    const MotionResult r = update_creature_motion(c, w, {true, player()}, kStanding);
    EXPECT_FALSE(r.struck);
    EXPECT_EQ(r.strength, 0.0f);
    EXPECT_EQ(c.position, at);
    EXPECT_EQ(c.engaged, 1);
    EXPECT_EQ(c.age, static_cast<float>(8 % 31) * 0.2f);
}

// The drowning blow that empties the health kills at once and ends the step there.
TEST_F(Beasts, DrowningKillsAtOnceWithAGurgleAtTheChest) {
    HostileCreature c = beast(CreatureKind::Rirarod, 4.0f, 9);
    c.position.y += 3.0f;  // in the air: nothing else of the step may move it
    c.health = 18;         // a third of 54, rounded up
    c.engaged = 1;
    c.attack.state = 0;
    c.water.head_under = 1;
    c.water.air = 0.0f;
    c.water.drown_timer = 1.0f / 60.0f;
    const HostileCreature before = c;
    const MotionResult r = update_creature_motion(c, w, {true, player()}, kStanding);
    EXPECT_FALSE(r.struck);
    EXPECT_EQ(c.health, 0);
    EXPECT_EQ(c.water.drowned, 1);
    EXPECT_EQ(c.attack.state, 2);
    EXPECT_EQ(c.engaged, 0);
    EXPECT_EQ(c.fall.state, 0);
    EXPECT_EQ(c.fall.time, 0.0f);
    EXPECT_EQ(c.fall.side, 1.0f) << "odd id falls to +1";
    EXPECT_FLOAT_EQ(c.hurt_flash, 0.12f);
    EXPECT_EQ(c.position, before.position);
    EXPECT_EQ(c.age, before.age);
    ASSERT_EQ(c.water.events.size(), 1u);
    EXPECT_EQ(c.water.events[0].kind, 2);
    EXPECT_EQ(c.water.events[0].position, before.position + glm::vec3(0.0f, 1.012f, 0.0f));
}

// Sight: 7.4 blocks, 12 once engaged, not through a wall, not 22 blocks from home.
TEST_F(Beasts, BeastsSeeThePlayerWithinSightNotThroughWallsNorBeyondTheLeash) {
    struct Case {
        const char* what;
        CreatureKind kind;
        float distance;
        bool engaged;
        float home_offset;
        bool wall;
        bool sees;
    };
    const Case cases[] = {
        {"hound at 7", CreatureKind::Thornhound, 7.0f, false, 0.0f, false, true},
        {"hound at 7.5", CreatureKind::Thornhound, 7.5f, false, 0.0f, false, false},
        {"rirarod at 10", CreatureKind::Rirarod, 10.0f, false, 0.0f, false, false},
        {"engaged hound at 11.5", CreatureKind::Thornhound, 11.5f, true, 0.0f, false, true},
        {"engaged hound at 12.5", CreatureKind::Thornhound, 12.5f, true, 0.0f, false, false},
        {"hound 21 from home", CreatureKind::Thornhound, 5.0f, false, 21.0f, false, true},
        {"engaged hound 23 from home", CreatureKind::Thornhound, 5.0f, true, 23.0f, false, false},
        {"hound behind a wall", CreatureKind::Thornhound, 5.0f, false, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(w, kAreaX + 3, kAreaX + 3, kAreaY, kAreaY + 3, kAreaZ - 2, kAreaZ + 2,
             c.wall ? Block::Stone : Block::Air);
        HostileCreature b = beast(c.kind, c.distance);
        b.engaged = c.engaged;
        b.home = b.position + glm::vec3(c.home_offset, 0.0f, 0.0f);
        update_creature_motion(b, w, {true, player()}, kStanding);
        EXPECT_EQ(b.engaged != 0, c.sees);
    }
}

// An attack starts only facing the goal within cos 0.85, in reach, within 1.1 in height and with
// no cooldown left; until then an engaged beast runs at its chase speed.
TEST_F(Beasts, AttacksStartOnlyFacingInReachAndOffCooldown) {
    struct Case {
        const char* what;
        CreatureKind kind;
        float distance;
        float yaw;
        float cooldown;
        float rise;  // the player's height above the beast's feet
        bool starts;
        float moved;  // in the tick
    };
    const float off = kFacingWest + 0.75f;  // still 33° off after the turn of one tick
    const Case cases[] = {
        {"hound in reach", CreatureKind::Thornhound, 1.7f, kFacingWest, 0.0f, 0.0f, true, 0.0f},
        {"rirarod beyond reach runs", CreatureKind::Rirarod, 1.7f, kFacingWest, 0.0f, 0.0f, false,
         2.4f / 60.0f},
        {"hound far runs", CreatureKind::Thornhound, 5.0f, kFacingWest, 0.0f, 0.0f, false, 3.75f / 60.0f},
        {"hound turned away", CreatureKind::Thornhound, 1.7f, off, 0.0f, 0.0f, false, 3.75f / 60.0f},
        {"hound cooling down", CreatureKind::Thornhound, 1.7f, kFacingWest, 0.5f, 0.0f, false, 3.75f / 60.0f},
        {"hound below a ledge", CreatureKind::Thornhound, 1.7f, kFacingWest, 0.0f, 1.2f, false,
         3.75f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(w, kAreaX, kAreaX, kAreaY, kAreaY, kAreaZ, kAreaZ, Block::Air);
        HostileCreature b = beast(c.kind, c.distance);
        b.yaw = c.yaw;
        b.cooldown = c.cooldown;
        b.engaged = 1;
        const glm::vec3 before = b.position;
        update_creature_motion(b, w, {true, player() + glm::vec3(0.0f, c.rise, 0.0f)}, kStanding);
        EXPECT_EQ(b.attack.state == 0, c.starts);
        EXPECT_NEAR(std::hypot(b.position.x - before.x, b.position.z - before.z), c.moved, 1e-4f);
        if (c.starts) {
            EXPECT_EQ(b.swing_side, -1.0f);
            EXPECT_EQ(b.attack.side, -1.0f);
        }
    }
}

// One clip: the strike lands once, inside its window, and only on a player; the clip then ends
// with the kind's cooldown.
TEST_F(Beasts, AStrikeLandsOnceInsideItsWindow) {
    struct Case {
        const char* what;
        CreatureKind kind;
        float distance;
        bool target;
        int strikes;
        float from, to, length, cooldown, strength;
    };
    const Case cases[] = {
        {"rirarod", CreatureKind::Rirarod, 1.1f, true, 1, 0.51f, 0.73f, 1.27f, 0.6f, 0.22f},
        {"thornhound", CreatureKind::Thornhound, 1.2f, true, 1, 0.36f, 0.59f, 1.03f, 0.52f, 0.14f},
        {"no one there", CreatureKind::Rirarod, 1.1f, false, 0, 0.51f, 0.73f, 1.27f, 0.6f, 0.22f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileCreature b = beast(c.kind, c.distance);
        b.attack = {0.0f, 1.0f, 0, {}};
        int strikes = 0;
        float struck_at = -1.0f;
        for (int i = 0; i < 120 && b.attack.state != 2; ++i) {
            const MotionResult r = update_creature_motion(b, w, {c.target, player()}, kStanding);
            if (r.struck) {
                ++strikes;
                struck_at = b.attack.time;
                EXPECT_FLOAT_EQ(r.strength, c.strength);
            }
        }
        EXPECT_EQ(strikes, c.strikes);
        if (c.strikes) {
            EXPECT_GE(struck_at, c.from);
            EXPECT_LT(struck_at, c.to);
        }
        EXPECT_EQ(b.attack.state, 2);
        EXPECT_GE(b.attack.time, c.length);
        EXPECT_LT(b.attack.time, c.length + 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(b.cooldown, c.cooldown);
    }
}

// A stun cancels a running clip at once, without a cooldown, and holds the beast still.
TEST_F(Beasts, AStunCancelsTheClipAndHoldsTheBeast) {
    HostileCreature b = beast(CreatureKind::Thornhound, 3.0f);
    b.engaged = 1;
    b.attack = {0.3f, 1.0f, 0, {}};
    b.stun = 0.2f;
    const glm::vec3 before = b.position;
    const float yaw = b.yaw + 0.4f;
    b.yaw = yaw;
    update_creature_motion(b, w, {true, player()}, kStanding);
    EXPECT_EQ(b.attack.state, 2);
    EXPECT_EQ(b.cooldown, 0.0f);
    EXPECT_EQ(b.yaw, yaw);
    EXPECT_EQ(b.position.x, before.x);
}

// A walker stopped by a one-block ledge ends on top of it; a two-block wall stops it.
TEST_F(Beasts, AChasingBeastStepsUpOneBlockButNotTwo) {
    for (const int height : {1, 2}) {
        SCOPED_TRACE(height);
        world::World ledge = testing::make_test_world();
        fill(ledge, kAreaX - 4, kAreaX + 12, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, Block::Stone);
        fill(ledge, kAreaX - 4, kAreaX + 2, kAreaY, kAreaY + height - 1, kAreaZ - 4, kAreaZ + 4,
             Block::Stone);
        const glm::vec3 target = player() + glm::vec3(0.0f, static_cast<float>(height), 0.0f);
        HostileCreature b = new_hostile_creature(8, CreatureKind::Rirarod, {},
                                                 player() + glm::vec3(6.0f, 0.0f, 0.0f), kFacingWest, 1.0f);
        for (int i = 0; i < 180; ++i)
            update_creature_motion(b, ledge, {true, target}, kStanding);
        if (height == 1) {
            EXPECT_NEAR(b.position.y, kAreaY + 1.0f, 0.01f);
            EXPECT_LT(b.position.x, kAreaX + 3.0f);
        } else {
            EXPECT_NEAR(b.position.y, static_cast<float>(kAreaY), 0.01f);
            EXPECT_GE(b.position.x, kAreaX + 3.0f + 0.32f - 0.01f);
        }
    }
}

// A Rirarod on land never walks into water ahead, even chasing.
TEST_F(Beasts, ARirarodOnLandStopsAtTheWater) {
    fill(w, kAreaX + 1, kAreaX + 3, kAreaY - 3, kAreaY - 1, kAreaZ - 3, kAreaZ + 3, Block::Water);
    HostileCreature b = beast(CreatureKind::Rirarod, 6.0f);
    b.cooldown = 5.0f;
    for (int i = 0; i < 240; ++i)
        update_creature_motion(b, w, {true, player()}, kStanding);
    EXPECT_EQ(b.engaged, 1);
    EXPECT_GT(b.position.x, kAreaX + 4.0f);
    EXPECT_EQ(b.water.in_water, 0u);
}

// A swimming Rirarod ignores the player, swims at 0.35 of its chase speed and splashes in panic
// every 1.2-1.8 s.
TEST_F(Beasts, ASwimmingRirarodMakesForTheBankInPanic) {
    world::World lake = testing::make_test_world();
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 8, kAreaY - 8, kAreaZ - 12, kAreaZ + 12, Block::Stone);
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 7, kAreaY - 1, kAreaZ - 12, kAreaZ + 12, Block::Water);
    fill(lake, kAreaX + 5, kAreaX + 12, kAreaY - 7, kAreaY - 1, kAreaZ - 12, kAreaZ + 12, Block::Stone);
    HostileCreature b = new_hostile_creature(8, CreatureKind::Rirarod, {},
                                             {kAreaX + 0.5f, kAreaY - 1.2f, kAreaZ + 0.5f}, 0.0f, 1.0f);
    const glm::vec3 near_player = b.position + glm::vec3(-2.0f, 1.2f, 0.0f);
    int splashes = 0;
    float fastest = 0.0f;
    for (int i = 0; i < 360; ++i) {
        const glm::vec3 before = b.position;
        update_creature_motion(b, lake, {true, near_player}, kStanding);
        // The first tick finds it swimming; from then on it seeks the shore.
        if (i > 0) {
            EXPECT_EQ(b.engaged, 0) << i;
        }
        fastest = std::max(fastest, std::hypot(b.position.x - before.x, b.position.z - before.z));
        for (const WaterEvent& e : b.water.events)
            splashes += e.kind == 1;
        b.water.events.clear();
    }
    EXPECT_EQ(b.water.seeking_shore, 1);
    // 0.35 of the chase speed (0.73 wandering would give 0.26 of it), well short of the full one.
    EXPECT_LT(fastest, 2.4f * 0.4f / 60.0f);
    EXPECT_GT(fastest, 2.4f * 0.3f / 60.0f);
    // Splashes 1.2 + (8 mod 7) × 0.1 = 1.3 s apart over 6 s.
    EXPECT_GE(splashes, 4);
    EXPECT_LE(splashes, 5);
}

// During its clip a beast moves only by its lunge: a Rirarod 0.44 + 0.05 forward over the clip, a
// Thornhound 0.79; chasing, it stops short once it is within 0.48 of the player in front of it.
TEST_F(Beasts, TheClipCarriesTheBeastByItsLungeAndStopsItShortOfThePlayer) {
    struct Case {
        const char* what;
        CreatureKind kind;
        float distance;
        float moved;  // below 0: stops short of 0.48
    };
    const Case cases[] = {
        {"rirarod", CreatureKind::Rirarod, 1.3f, 0.49f},
        {"thornhound", CreatureKind::Thornhound, 1.5f, 0.79f},
        {"rirarod close in", CreatureKind::Rirarod, 0.7f, -1.0f},
        {"thornhound close in", CreatureKind::Thornhound, 0.9f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileCreature b = beast(c.kind, c.distance);
        b.engaged = 1;
        b.attack = {0.0f, 1.0f, 0, {}};
        const glm::vec3 start = b.position;
        for (int i = 0; i < 120 && b.attack.state != 2; ++i)
            update_creature_motion(b, w, {true, player()}, kStanding);
        ASSERT_EQ(b.attack.state, 2);
        EXPECT_NEAR(b.position.z, start.z, 1e-5f) << "straight ahead";
        const float gap = b.position.x - player().x;
        if (c.moved > 0.0f) {
            EXPECT_NEAR(start.x - b.position.x, c.moved, 1e-3f);
        } else {
            EXPECT_LT(gap, 0.48f);
            EXPECT_GT(gap, 0.4f);
        }
    }
}

// Afloat, a beast holds itself up in the water; an exhausted one, or one of the aquatic class,
// sinks instead.
TEST_F(Beasts, AnExhaustedOrAquaticSwimmerSinks) {
    world::World lake = testing::make_test_world();
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 8, kAreaY - 8, kAreaZ - 12, kAreaZ + 12, Block::Stone);
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 7, kAreaY - 1, kAreaZ - 12, kAreaZ + 12, Block::Water);
    struct Case {
        const char* what;
        uint8_t swim_class;
        bool exhausted;
        bool sinks;
    };
    const Case cases[] = {
        {"a nonswimmer with breath", 4, false, false},
        {"an exhausted nonswimmer", 4, true, true},
        {"an exhausted paddler", 3, true, true},
        {"an aquatic one", 0, false, true},
    };
    float afloat = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileCreature b = new_hostile_creature(8, CreatureKind::Rirarod, {},
                                                 {kAreaX + 0.5f, kAreaY - 3.0f, kAreaZ + 0.5f}, 0.0f, 1.0f);
        b.water.swim_class = c.swim_class;
        // Swum past the class's limit (60 s for a nonswimmer, 150 s for a paddler).
        b.water.in_water = b.water.swimming = 1;
        if (c.exhausted) b.water.swim_time = 200.0f;
        for (int i = 0; i < 60; ++i)
            update_creature_motion(b, lake, {false, {}}, kStanding);
        EXPECT_EQ(b.water.swimming, 1);
        EXPECT_EQ(b.water.exhausted, c.exhausted ? 1 : 0);
        if (!c.sinks) {
            afloat = b.position.y;
            EXPECT_GT(b.fall_speed, -0.5f);
        } else {
            EXPECT_LT(b.position.y, afloat - 0.8f);
            EXPECT_LT(b.fall_speed, -1.0f);
        }
    }
}

// Afloat, a beast makes for its height in the water at no more than 2.5 up or down: a Rirarod
// from near the lake's floor rises, one swimming just under the surface after 59 s of swimming
// (when it hangs 0.8 + 0.32 u⁴ of its height deep) sinks to it.
TEST_F(Beasts, AFloatingBeastRisesOrSinksToItsHeightAtMostTwoAndAHalf) {
    world::World lake = testing::make_test_world();
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 8, kAreaY - 8, kAreaZ - 12, kAreaZ + 12, Block::Stone);
    fill(lake, kAreaX - 12, kAreaX + 12, kAreaY - 7, kAreaY - 1, kAreaZ - 12, kAreaZ + 12, Block::Water);
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising);
        const float start = rising ? float(kAreaY) - 6.5f : float(kAreaY) - 0.6f;
        HostileCreature b = new_hostile_creature(8, CreatureKind::Rirarod, {},
                                                 {kAreaX + 0.5f, start, kAreaZ + 0.5f}, 0.0f, 1.0f);
        b.water.in_water = b.water.swimming = 1;
        if (!rising) b.water.swim_time = 59.0f;
        float fastest_up = 0.0f, fastest_down = 0.0f;
        for (int i = 0; i < 40; ++i) {
            update_creature_motion(b, lake, {false, {}}, kStanding);
            ASSERT_EQ(b.water.swimming, 1) << i;
            fastest_up = std::max(fastest_up, b.fall_speed);
            fastest_down = std::min(fastest_down, b.fall_speed);
        }
        EXPECT_NEAR(rising ? fastest_up : -fastest_down, 2.5f, 1e-5f);
        EXPECT_LT(rising ? -fastest_down : fastest_up, 0.3f);
    }
}

TEST(BeastPoses, TheAttackPoseFollowsItsPhases) {
    struct Case {
        CreatureKind kind;
        float t, side;
        float wind, hit, rise, lunge;
        glm::vec3 hand;
    };
    const Case cases[] = {
        {CreatureKind::Rirarod, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0.88f, 1.67f, 0.23f}},
        {CreatureKind::Rirarod, 0.46f, -1.0f, 1.0f, 0.0f, -0.085f, 0.0f, {-0.88f, 1.67f, 0.23f}},
        {CreatureKind::Rirarod, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.49f, {-0.36f, 0.86f, -0.48f}},
        {CreatureKind::Thornhound, 0.29f, 1.0f, 1.0f, 0.0f, -0.15f, 0.0f, {0.88f, 1.67f, 0.23f}},
        // Halfway through the leap: v = 0.5, the top of the rise.
        {CreatureKind::Thornhound, 0.29f + 0.165f, 1.0f, -1.0f, -1.0f, -1.0f, 0.395f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " at " << c.t);
        const BeastPose p = creature_body_pose({c.t, c.side, 0, {}}, c.kind);
        EXPECT_NEAR(p.lunge, c.lunge, 1e-5f);
        if (c.wind < 0.0f) {
            EXPECT_NEAR(p.rise, 0.19f - 0.15f * p.wind, 1e-5f);
            continue;
        }
        EXPECT_NEAR(p.wind, c.wind, 1e-5f);
        EXPECT_NEAR(p.hit, c.hit, 1e-5f);
        EXPECT_NEAR(p.rise, c.rise, 1e-5f);
        EXPECT_NEAR(glm::length(p.hand - c.hand), 0.0f, 1e-5f);
    }
}

TEST(BeastPoses, StrikePointsStandInTheWorldByYaw) {
    const glm::vec3 feet{10.0f, 64.0f, -3.0f};
    const BeastClip rest{0.0f, 1.0f, 0, {}};
    struct Case {
        CreatureKind kind;
        float yaw;
        glm::vec3 offset;
    };
    const Case cases[] = {
        {CreatureKind::Rirarod, 0.0f, {0.88f, 1.67f, 0.23f}},
        {CreatureKind::Rirarod, base::kHalfPi, {-0.23f, 1.67f, 0.88f}},
        // The hound's jaws: neck, head and jaw straight ahead at rest.
        {CreatureKind::Thornhound, 0.0f, {0.0f, 0.594f + 0.152f - 0.04f, 0.013f - 0.52f - 0.39f}},
    };
    for (const Case& c : cases) {
        const glm::vec3 p = strike_point(c.kind, rest, feet, c.yaw);
        EXPECT_NEAR(glm::length(p - (feet + c.offset)), 0.0f, 1e-4f)
            << static_cast<int>(c.kind) << " " << c.yaw;
    }
}

TEST_F(Beasts, StrikesReachTheBodyOnlyWhenCloseAndClear) {
    const glm::vec3 feet = player();
    struct Case {
        const char* what;
        glm::vec3 from, to;
        bool wall;
        bool reaches;
    };
    const glm::vec3 chest = feet + glm::vec3(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"across the chest", chest + glm::vec3(0.6f, 0.0f, -0.6f), chest + glm::vec3(0.6f, 0.0f, 0.6f), false,
         false},
        {"through the body", chest + glm::vec3(0.8f, 0.0f, 0.0f), chest + glm::vec3(0.3f, 0.0f, 0.0f), false,
         true},
        {"grazing within radii", chest + glm::vec3(0.45f, 0.0f, -0.5f), chest + glm::vec3(0.45f, 0.0f, 0.5f),
         false, true},
        {"over the head", feet + glm::vec3(0.3f, 1.78f + 0.2f, -0.5f),
         feet + glm::vec3(0.3f, 1.78f + 0.2f, 0.5f), false, false},
        {"through a wall", chest + glm::vec3(1.8f, 0.0f, 0.0f), chest + glm::vec3(0.3f, 0.0f, 0.0f), true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(w, kAreaX + 1, kAreaX + 1, kAreaY, kAreaY + 2, kAreaZ, kAreaZ,
             c.wall ? Block::Stone : Block::Air);
        EXPECT_EQ(strike_reaches_player(w, c.from, c.to, 0.28f, kStanding, feet, CreatureKind::Rirarod),
                  c.reaches);
    }
}

// On the tick's other paths an idle beast close to the player holds and turns toward it.
TEST_F(Beasts, HoldingBeastsTurnTowardThePlayerByASmallStep) {
    HostileCreature b = beast(CreatureKind::Thornhound, 3.0f);
    b.yaw = 0.0f;
    b.engaged = 1;
    b.gait = 1.0f;
    b.stun = 0.5f;
    const glm::vec3 at = b.position;
    step_beast(b, w, player().x, player().z, kStanding);
    EXPECT_EQ(b.engaged, 0);
    EXPECT_FLOAT_EQ(b.gait, 0.78f);
    EXPECT_FLOAT_EQ(b.stun, 0.5f - 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(b.yaw, -0.0275f);
    EXPECT_EQ(b.position, at);
    // Beyond 5 blocks it roams with no target.
    HostileCreature far = beast(CreatureKind::Thornhound, 6.0f);
    far.engaged = 1;
    step_beast(far, w, player().x, player().z, kStanding);
    EXPECT_EQ(far.engaged, 0);
    EXPECT_GT(far.age, beast(CreatureKind::Thornhound, 6.0f).age);
}

TEST(BeastBirth, FreshBeastsCarryTheirKindsNumbersAndStartOutOfStep) {
    const HostileCreature r =
        new_hostile_creature(100, CreatureKind::Rirarod, {3, -2}, {1, 2, 3}, -1.2f, -1.0f);
    EXPECT_EQ(r.health, 54);
    EXPECT_EQ(r.water.swim_class, 4);
    EXPECT_FLOAT_EQ(r.water.air, 12.0f);
    EXPECT_EQ(r.home, glm::vec3(1, 2, 3));
    EXPECT_EQ(r.region, (std::array<int32_t, 2>{3, -2}));
    EXPECT_FLOAT_EQ(r.cooldown, 0.7f);
    EXPECT_EQ(r.attack.state, 2);
    EXPECT_EQ(r.fall.state, 2);
    EXPECT_FLOAT_EQ(r.stride_phase, 3.0f / 97.0f);
    EXPECT_FLOAT_EQ(r.distance_walked, 11.0f * 0.37f);
    EXPECT_FLOAT_EQ(r.age, 7.0f * 0.2f);
    const HostileCreature h = new_hostile_creature(2, CreatureKind::Thornhound, {}, {}, -2.2f, 1.0f);
    EXPECT_EQ(h.health, 36);
    EXPECT_EQ(h.water.swim_class, 3);
    EXPECT_FLOAT_EQ(h.water.air, 20.0f);
}

}  // namespace hostile_cases
}  // namespace
}  // namespace mf::game
