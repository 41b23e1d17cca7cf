// The creature queries of missiles and blasts: the first body a segment meets and the bodies
// near a point.
#include "game/creatures/creature_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/creatures/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"

namespace mf::game {
namespace {

Creature body(uint64_t id, std::string_view key, glm::vec3 at) {
    Creature c = new_creature(id, *builtin_kind_of_key(key), at, 0.0f);
    c.size = 1.0f;
    c.health = 20;
    return c;
}

TEST(RaycastCreatures, BodyBoxesAndTheNineSamples) {
    const glm::vec3 at{10.0f, 5.0f, 10.0f};
    const float zombie_half = species_of(*builtin_kind_of_key("zombie")).half;
    const float crow_m = std::max(std::max(species_of(*builtin_kind_of_key("crow")).half,
                                           0.5f * species_of(*builtin_kind_of_key("crow")).height),
                                  0.12f);
    struct Case {
        const char* what;
        const char* key;
        glm::vec3 from, to;  // relative to the body's position
        bool hit;
        float t;
    };
    const Case cases[] = {
        // A bird fills a body round its position: its lower half is hit, the space above it not.
        {"below a crow's position", "crow", {-1, -0.1f, 0}, {1, -0.1f, 0}, true, 0.5f},
        {"above a crow's reach", "crow", {-1, crow_m + 0.02f, 0}, {1, crow_m + 0.02f, 0}, false, 0},
        // A walker stands on its feet, 0.05 wider than its half-width.
        {"within the walker's margin",
         "zombie",
         {-1, 1, zombie_half + 0.03f},
         {1, 1, zombie_half + 0.03f},
         true,
         0.5f},
        {"outside the margin", "zombie", {-1, 1, zombie_half + 0.07f}, {1, 1, zombie_half + 0.07f}, false, 0},
        {"under the walker's feet", "zombie", {-1, -0.05f, 0}, {1, -0.05f, 0}, false, 0},
        // The first sample is the segment's start.
        {"starting inside", "zombie", {0, 1, 0}, {8, 1, 0}, true, 0.0f},
        {"ending inside", "zombie", {-8, 1, 0}, {0, 1, 0}, true, 1.0f},
        // Samples 1 m apart pass by a crow lying half-way between two of them.
        {"between two samples", "crow", {-3.5f, 0, 0}, {4.5f, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Creature> list{body(7, c.key, at)};
        const auto hit = raycast_creatures(list, at + c.from, at + c.to);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(hit->id, 7u);
        EXPECT_FLOAT_EQ(hit->t, c.t);
        EXPECT_FLOAT_EQ(hit->point.x, at.x + c.from.x + c.t * (c.to.x - c.from.x));
    }
}

TEST(RaycastCreatures, TheNearestSampleWinsThenTheListOrder) {
    const glm::vec3 from{0.0f, 6.0f, 0.0f}, to{8.0f, 6.0f, 0.0f};
    const Creature far = body(1, "zombie", {6.0f, 5.0f, 0.0f});
    const Creature near = body(2, "zombie", {2.0f, 5.0f, 0.0f});
    const Creature twin = body(3, "zombie", {2.0f, 5.0f, 0.1f});
    EXPECT_EQ(raycast_creatures({far, near}, from, to)->id, 2u);
    EXPECT_EQ(raycast_creatures({near, twin}, from, to)->id, 2u);
    EXPECT_EQ(raycast_creatures({twin, near}, from, to)->id, 3u);
    EXPECT_FLOAT_EQ(raycast_creatures({far, near}, from, to)->t, 0.25f);

    // The dead and the held are passed through.
    Creature dead = near, held = near;
    dead.health = 0;
    held.state = kHeld;
    EXPECT_EQ(raycast_creatures({dead, held, far}, from, to)->id, 1u);
    EXPECT_FALSE(raycast_creatures({}, from, to));
}

TEST(CreaturesNearAPoint, TheFirstLivingBodyCentreWithinTheRadius) {
    const Creature a = body(1, "zombie", {0.0f, 0.0f, 0.0f});   // centre 0.99 up
    const Creature crow = body(2, "crow", {0.0f, 2.0f, 0.0f});  // a bird's centre is its position
    const glm::vec3 p{0.0f, 1.5f, 0.0f};
    EXPECT_TRUE(creature_within(crow, p, 0.51f));
    EXPECT_FALSE(creature_within(crow, p, 0.5f));  // closer than, not as close as
    EXPECT_FALSE(creature_within(crow, p, -1.0f));
    EXPECT_TRUE(creature_within(a, p, 0.52f));
    EXPECT_FALSE(creature_within(a, p, 0.5f));

    const auto first = first_creature_near({a, crow}, p, 0.6f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 1u);
    EXPECT_FLOAT_EQ(first->second.y, creature_centre(a).y);
    Creature dead = a;
    dead.health = 0;
    EXPECT_EQ(first_creature_near({dead, crow}, p, 0.6f)->first, 2u);
    EXPECT_FALSE(first_creature_near({dead, crow}, p, 0.4f));
}

}  // namespace
}  // namespace mf::game
