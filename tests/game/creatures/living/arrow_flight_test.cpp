// A creature's arrow in flight: it meets the player's body anywhere along a tick's flight, sticks in
// the first block it meets even when fast, and goes after its time.
#include "game/creatures/living/arrow_flight.h"

#include <gtest/gtest.h>

#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

CreatureArrow flying(glm::vec3 at, glm::vec3 velocity) {
    CreatureArrow a;
    a.position = at;
    a.velocity = velocity;
    return a;
}

TEST(ArrowFlight, HitsTheBodyAnywhereAlongTheTick) {
    world::World w = testing::make_test_world();
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const struct {
        const char* what;
        glm::vec3 from, velocity;
        float height;
        ArrowStep kind;
    } rows[] = {
        // 24 blocks a second passes 0.4 a tick: the body lies between the tick's two ends.
        {"through the chest",
         feet + glm::vec3(-0.2f, 1.2f, 0.0f),
         {24.0f, 0.0f, 0.0f},
         1.78f,
         ArrowStep::HitsPlayer},
        {"a hand's width past",
         feet + glm::vec3(-0.2f, 1.2f, 0.35f),
         {24.0f, 0.0f, 0.0f},
         1.78f,
         ArrowStep::Keep},
        {"just within the reach",
         feet + glm::vec3(-0.2f, 1.2f, 0.33f),
         {24.0f, 0.0f, 0.0f},
         1.78f,
         ArrowStep::HitsPlayer},
        {"over the head", feet + glm::vec3(-0.2f, 1.9f, 0.0f), {24.0f, 0.0f, 0.0f}, 1.78f, ArrowStep::Keep},
        {"over a crouch", feet + glm::vec3(-0.2f, 1.4f, 0.0f), {24.0f, 0.0f, 0.0f}, 1.25f, ArrowStep::Keep},
        {"at the feet of a tiny body",
         feet + glm::vec3(-0.2f, 0.08f, 0.0f),
         {24.0f, 0.0f, 0.0f},
         0.1f,
         ArrowStep::HitsPlayer},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CreatureArrow a = flying(r.from, r.velocity);
        const ArrowAnswer step = step_creature_arrow(a, w, feet, 0.28f, r.height);
        EXPECT_EQ(step.kind, r.kind);
        if (step.kind == ArrowStep::HitsPlayer) EXPECT_EQ(a.position, r.from);  // the arrow is not moved
    }
    CreatureArrow a = flying(feet + glm::vec3(-0.2f, 1.2f, 0.0f), {24.0f, 0.0f, 0.0f});
    EXPECT_EQ(step_creature_arrow(a, w, std::nullopt, 0.28f, 1.78f).kind, ArrowStep::Keep);
}

TEST(ArrowFlight, SticksInTheFirstBlockEvenWhenFastAndGoesInTime) {
    world::World w = testing::make_test_world();
    // A one-block wall at x + 3, and a player behind it on the same tick's flight.
    testing::fill(w, kAreaX + 3, kAreaX + 3, kAreaY, kAreaY + 3, kAreaZ, kAreaZ, world::Block::Stone);
    CreatureArrow fast = flying({kAreaX + 2.9f, kAreaY + 1.5f, kAreaZ + 0.5f}, {90.0f, 0.0f, 0.0f});
    EXPECT_EQ(step_creature_arrow(fast, w, std::nullopt, 0.28f, 1.78f).kind, ArrowStep::Keep);
    EXPECT_EQ(fast.flag, 1);
    EXPECT_EQ(fast.age, 0.0f);
    EXPECT_GE(fast.position.x, kAreaX + 3.0f);
    EXPECT_LT(fast.position.x, kAreaX + 3.2f);
    // The player is tested first: a flight reaching both the player and the wall hits the player.
    CreatureArrow both = flying({kAreaX + 2.5f, kAreaY + 1.5f, kAreaZ + 0.5f}, {60.0f, 0.0f, 0.0f});
    EXPECT_EQ(
        step_creature_arrow(both, w, glm::vec3(kAreaX + 2.7f, kAreaY + 1.0f, kAreaZ + 0.5f), 0.28f, 1.78f)
            .kind,
        ArrowStep::HitsPlayer);
    // Stuck, it stays six seconds; flying free, five (the age, a sum of sixtieths, passes the mark
    // on the last tick of each span).
    int ticks = 0;
    while (step_creature_arrow(fast, w, std::nullopt, 0.28f, 1.78f).kind == ArrowStep::Keep)
        ++ticks;
    EXPECT_EQ(ticks, 359);
    CreatureArrow free = flying({kAreaX - 20.5f, kAreaY + 50.0f, kAreaZ + 0.5f}, {0.0f, 0.0f, 0.0f});
    ticks = 0;
    while (step_creature_arrow(free, w, std::nullopt, 0.28f, 1.78f).kind == ArrowStep::Keep)
        ++ticks;
    EXPECT_EQ(ticks, 299);
    EXPECT_NEAR(free.velocity.y, -0.16333334f * 299.0f, 1e-3f);
}

// The edges of the body: it reaches 0.06 past the player's radius round the segment from 0.1
// above the feet to 0.1 below the head (a single point 0.1 up for a body lower than 0.2), and
// only strictly between 0.05 below the feet and 0.05 over the head.
TEST(ArrowFlight, TheBodysReachAndBandAtTheirEdges) {
    world::World w = testing::make_test_world();
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const float top = feet.y + 1.78f + 0.05f;  // the band's upper edge for a body of 1.78
    const struct {
        const char* what;
        glm::vec3 from;  // the flight runs 0.4 along +x from here
        float height;
        ArrowStep kind;
    } rows[] = {
        // Level with the chest, the reach is 0.28 + 0.06 = 0.34 from the body's axis.
        {"0.337 from the axis", feet + glm::vec3(-0.2f, 1.0f, 0.337f), 1.78f, ArrowStep::HitsPlayer},
        {"0.343 from the axis", feet + glm::vec3(-0.2f, 1.0f, 0.343f), 1.78f, ArrowStep::Keep},
        // Over the head the body's top is at 1.68: 0.3155 aside and 0.12 over it is 0.3376 away.
        {"beside and over the head's top", feet + glm::vec3(-0.2f, 1.80f, 0.3155f), 1.78f,
         ArrowStep::HitsPlayer},
        // A body of 0.1 is the single point 0.1 up: 0.3381 aside and 0.04 over it is 0.3405 away.
        {"beside a tiny body's point", feet + glm::vec3(-0.2f, 0.14f, 0.3381f), 0.1f, ArrowStep::Keep},
        {"0.048 below the feet", feet + glm::vec3(-0.2f, -0.048f, 0.0f), 1.78f, ArrowStep::HitsPlayer},
        {"0.052 below the feet", feet + glm::vec3(-0.2f, -0.052f, 0.0f), 1.78f, ArrowStep::Keep},
        {"0.048 over the head", feet + glm::vec3(-0.2f, 1.828f, 0.0f), 1.78f, ArrowStep::HitsPlayer},
        {"0.052 over the head", feet + glm::vec3(-0.2f, 1.832f, 0.0f), 1.78f, ArrowStep::Keep},
        // Leaving the body from its axis, the start is the nearest point: on the band's edge, out.
        {"just at the band's top, flying off", glm::vec3(feet.x, top, feet.z), 1.78f, ArrowStep::Keep},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CreatureArrow a = flying(r.from, {24.0f, 0.0f, 0.0f});
        EXPECT_EQ(step_creature_arrow(a, w, feet, 0.28f, r.height).kind, r.kind);
    }
}

// A slow arrow's one sub-step is its flight's end: ending in a wall, it sticks there. A free
// arrow whose age comes to 5 s exactly is not yet older than 5 s and flies on, falling by
// 0.16333334 a tick.
TEST(ArrowFlight, TheFlightsEndAndTheFiveSecondsAtTheirEdges) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX + 3, kAreaX + 3, kAreaY, kAreaY + 3, kAreaZ, kAreaZ, world::Block::Stone);
    CreatureArrow slow = flying({kAreaX + 2.9f, kAreaY + 1.5f, kAreaZ + 0.5f}, {6.0f, 0.0f, 0.0f});
    EXPECT_EQ(step_creature_arrow(slow, w, std::nullopt, 0.28f, 1.78f).kind, ArrowStep::Keep);
    EXPECT_EQ(slow.flag, 1);
    EXPECT_NEAR(slow.position.x, kAreaX + 3.0f, 1e-4f);

    CreatureArrow old = flying({kAreaX - 20.5f, kAreaY + 50.0f, kAreaZ + 0.5f}, {0.0f, 1.0f, 0.0f});
    old.age = 5.0f - 1.0f / 60.0f;
    ASSERT_EQ(old.age + 1.0f / 60.0f, 5.0f);
    EXPECT_EQ(step_creature_arrow(old, w, std::nullopt, 0.28f, 1.78f).kind, ArrowStep::Keep);
    EXPECT_FLOAT_EQ(old.velocity.y, 1.0f - 0.16333334f);
    EXPECT_FLOAT_EQ(old.position.y, kAreaY + 50.0f + (1.0f - 0.16333334f) / 60.0f);
    EXPECT_EQ(step_creature_arrow(old, w, std::nullopt, 0.28f, 1.78f).kind, ArrowStep::Remove);
}

}  // namespace
}  // namespace mf::game
