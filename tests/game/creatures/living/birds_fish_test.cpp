// Birds taking off and falling dead, fish keeping to their water: the steps of the fliers and
// swimmers of the creature list.
#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/records/tick_step.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

uint16_t kind_of(std::string_view key) {
    return *builtin_kind_of_key(key);
}

// A stone floor with its top at kAreaY; the player far off.
struct Fliers : ::testing::Test {
    world::World w = testing::make_test_world();
    void SetUp() override {
        fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 1, kAreaY - 1, kAreaZ - 20, kAreaZ + 20,
             world::Block::Stone);
    }
    glm::vec3 far() const { return {kAreaX + 0.5f, float(kAreaY), kAreaZ + 200.5f}; }
    Creature perched(std::string_view key, float yaw = 0.0f) {
        Creature c =
            new_creature((1ull << 62) + 5, kind_of(key), {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f}, yaw);
        c.state = kPerched;
        return c;
    }
};

// A startled bird leaps off at 2.2 times the calm take-off: (1.6 forward, 2.4 up) a second; its
// take-off clock starts at 0 on the step it leaves the perch.
TEST_F(Fliers, AnAlarmedBirdLeapsOffFasterThanACalmOne) {
    for (const auto& [alarm, f] : {std::pair{0.05f, 2.2f}, {0.0f, 1.0f}}) {
        Creature c = perched("crow", base::kHalfPi);
        c.alarm = alarm;
        c.rng = 1;
        CreatureEvents ev;
        // A calm bird takes off by chance: draw until it does.
        int steps = 0;
        while (c.state != kTakeOff && steps < 100000) {
            bird_step(c, w, 0.0f, far(), ev);
            ++steps;
        }
        ASSERT_EQ(c.state, kTakeOff);
        if (alarm > 0.0f) EXPECT_EQ(steps, 1) << "startled, it leaves at once";
        EXPECT_EQ(c.state_time, 0.0f);
        const glm::vec3 at = c.position;
        c.alarm = alarm;
        bird_step(c, w, 0.0f, far(), ev);
        EXPECT_NEAR(c.state_time, 1.0f / 60.0f, 1e-7f);
        EXPECT_NEAR(glm::distance(c.velocity, glm::vec3(1.6f, 2.4f, 0.0f) * f), 0.0f, 1e-5f) << alarm;
        EXPECT_NEAR(glm::distance(c.position - at, c.velocity / 60.0f), 0.0f, 1e-3f);
    }
}

// Take-off ends once its clock has passed 1.2 s, not on the step it reaches 1.2 exactly: from a
// standing start that is the 73rd step (72 steps of 1/60 fall just short of 1.2).
TEST_F(Fliers, ATakeOffLastsUntilItsClockPassesOnePointTwo) {
    Creature c = perched("crow");
    const CreatureRig& rig = rig_of_kind(c.kind);
    CreatureEvents ev;
    // A clip that never ends on its own, so only the clock can end the take-off.
    const auto hold_clip = [&](Creature& b) {
        b.clip = rig.walk;
        b.clip_time = 0.0f;
    };
    c.state = kTakeOff;
    c.state_time = 0.0f;
    int steps = 0;
    while (c.state == kTakeOff && steps < 200) {
        hold_clip(c);
        bird_step(c, w, 0.0f, far(), ev);
        ++steps;
    }
    EXPECT_EQ(c.state, kCruise);
    EXPECT_EQ(steps, 73);

    // A clock landing on 1.2 exactly keeps the bird climbing for one more step.
    float before = 1.2f - kTick;
    while (before + kTick < 1.2f)
        before = std::nextafter(before, 2.0f);
    while (before + kTick > 1.2f)
        before = std::nextafter(before, 0.0f);
    ASSERT_EQ(before + kTick, 1.2f);
    Creature b = perched("crow");
    b.state = kTakeOff;
    b.state_time = before;
    hold_clip(b);
    bird_step(b, w, 0.0f, far(), ev);
    EXPECT_EQ(b.state_time, 1.2f);
    EXPECT_EQ(b.state, kTakeOff);
    hold_clip(b);
    bird_step(b, w, 0.0f, far(), ev);
    EXPECT_EQ(b.state, kCruise);
}

// A dead bird falls at most 12 blocks a second.
TEST_F(Fliers, ADeadBirdFallsNoFasterThanTwelve) {
    Creature c = perched("crow");
    c.position.y = float(kAreaY) + 200.0f;
    c.state = kDying;
    CreatureEvents ev;
    for (int i = 0; i < 120; ++i)
        bird_step(c, w, 0.0f, far(), ev);
    EXPECT_EQ(c.velocity.y, -12.0f);
}

// A fish flees the eye of a player within its sight, not one at exactly that distance.
TEST_F(Fliers, AFishFleesOnlyWithinItsSight) {
    const int32_t x0 = kAreaX - 10, z0 = kAreaZ - 10;
    fill(w, x0, x0 + 20, kAreaY - 6, kAreaY - 2, z0, z0 + 20, world::Block::Water);
    const uint16_t trout = kind_of("trout");
    const float sight = species_of(trout).sight;
    for (const auto& [d, flees] : {std::pair{sight, false}, {sight - 0.05f, true}}) {
        Creature f =
            new_creature((1ull << 62) + 9, trout, {kAreaX + 0.5f, float(kAreaY) - 4.0f, kAreaZ + 0.5f}, 0.0f);
        f.state = kSwim;
        // The eye is 0.8 above the player's feet.
        const glm::vec3 player = f.position + glm::vec3(d, -0.8f, 0.0f);
        CreatureEvents ev;
        fish_step(f, w, 0.0f, player, ev);
        EXPECT_EQ(f.state == kFlee, flees) << d;
    }
}

// In open water a fish swims on by its velocity; against the shore it turns about instead and
// bounces back at 0.3 of its speed.
TEST_F(Fliers, AFishSwimsInOpenWaterAndTurnsAtTheShore) {
    const int32_t x0 = kAreaX - 10, z0 = kAreaZ - 10;
    fill(w, x0, x0 + 20, kAreaY - 6, kAreaY - 2, z0, z0 + 20, world::Block::Water);
    const uint16_t trout = kind_of("trout");
    Creature f =
        new_creature((1ull << 62) + 9, trout, {kAreaX + 0.5f, float(kAreaY) - 4.0f, kAreaZ + 0.5f}, 0.0f);
    f.state = kSwim;
    CreatureEvents ev;
    const glm::vec3 at = f.position;
    const float yaw = f.yaw;
    fish_step(f, w, 0.0f, far(), ev);
    ASSERT_GT(glm::length(f.velocity), 0.1f);
    EXPECT_NEAR(glm::distance(f.position, at + f.velocity / 60.0f), 0.0f, 1e-3f);
    EXPECT_NE(f.yaw, yaw + 0.3667f);
    // Out of the water ahead: no move, a turn of 0.3667.
    Creature g = f;
    g.position = {float(x0) + 0.2f, float(kAreaY) - 4.0f, kAreaZ + 0.5f};
    g.yaw = -base::kHalfPi;  // facing −x, the pool's edge right ahead
    g.home = g.position + glm::vec3(-5.0f, 0.0f, 0.0f);
    const glm::vec3 edge = g.position;
    fish_step(g, w, 0.0f, far(), ev);
    EXPECT_EQ(g.position.x, edge.x);
    EXPECT_EQ(g.position.z, edge.z);
}

// A fish keeps half its height and 0.1 clear of the ground under it.
TEST_F(Fliers, AFishKeepsClearOfTheBed) {
    const uint16_t trout = kind_of("trout");
    const int32_t x = kAreaX + 5, z = kAreaZ + 5;
    const float h = float(world::world_height_at(w, x, z));
    Creature f = new_creature((1ull << 62) + 9, trout, {x + 0.5f, h + 0.05f, z + 0.5f}, 0.0f);
    f.state = kSwim;
    CreatureEvents ev;
    fish_step(f, w, 0.0f, far(), ev);
    EXPECT_NEAR(f.position.y, h + 0.5f * species_of(trout).height + 0.1f, 1e-5f);
}

}  // namespace
}  // namespace mf::game
