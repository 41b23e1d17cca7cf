// The creature queries of missiles and blasts: the first body a segment meets and the bodies
// near a point.
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

#include "game/creatures/living/creature.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/beasts/hostile.h"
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

// The look ray's beasts: only one whose aim point (its feet raised by 1.012 for a Rirarod, 0.594
// for a Thornhound) lies within 8.2 of the eye and within 2.8 of the ray is asked for its body;
// the one it names carries a bar of its health out of 54 (Rirarod) or 36 (Thornhound).
TEST(LookAtBodies, BeastsCulledByTheirAimPointThenNamedWithTheirBar) {
    struct Case {
        const char* what;
        CreatureKind kind;
        glm::vec3 aim;  // the aim point, the eye at the origin looking along −z
        uint16_t health;
        bool asked;
        float bar;
    };
    const Case cases[] = {
        {"a Rirarod just within reach", CreatureKind::Rirarod, {0.0f, 0.0f, -8.19f}, 27, true, 0.5f},
        {"a Rirarod just beyond it", CreatureKind::Rirarod, {0.0f, 0.0f, -8.21f}, 27, false, 0},
        {"a Thornhound just within reach", CreatureKind::Thornhound, {0.0f, 0.0f, -8.19f}, 18, true, 0.5f},
        {"a Thornhound just beyond it", CreatureKind::Thornhound, {0.0f, 0.0f, -8.21f}, 18, false, 0},
        {"just within 2.8 of the ray", CreatureKind::Rirarod, {2.79f, 0.0f, -4.0f}, 54, true, 1.0f},
        {"just beyond 2.8 of the ray", CreatureKind::Rirarod, {2.81f, 0.0f, -4.0f}, 54, false, 0},
        {"a Thornhound just beyond 2.8 above the ray",
         CreatureKind::Thornhound,
         {0.0f, 2.81f, -4.0f},
         36,
         false,
         0},
    };
    const glm::vec3 eye{0.0f}, ahead{0.0f, 0.0f, -1.0f};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CreaturesState cs;
        HostileCreature b;
        b.kind = k.kind;
        b.health = k.health;
        b.position = k.aim - glm::vec3(0.0f, k.kind == CreatureKind::Rirarod ? 1.012f : 0.594f, 0.0f);
        cs.hostiles.push_back(b);
        int asked = 0;
        const BodyAim aim = bodies_along_look(
            cs, 0.0f, eye, eye, ahead, 10.0f, 100.0f,
            [&](const HostileCreature&, float) -> std::optional<float> {
                ++asked;
                return 3.0f;
            },
            [](std::span<const models::PosedPart>, float) -> std::optional<float> { return std::nullopt; },
            [](glm::vec3) { return true; });
        EXPECT_EQ(asked, k.asked ? 1 : 0);
        if (!k.asked) {
            EXPECT_EQ(aim.target_kind, -1);
            continue;
        }
        EXPECT_EQ(aim.target_kind, 0);
        EXPECT_FLOAT_EQ(aim.bar, k.bar);
        EXPECT_FLOAT_EQ(aim.best, 3.0f);
    }
}

// The look ray's creatures: a ball of radius max(radius, height / 2) × size + 0.08 round the
// body's centre, a bird's or a fish's centre being its position and a walker's raised by 0.55 of
// its height; the bar is its health out of its kind's.
TEST(LookAtBodies, CreaturesAreBallsRoundTheirCentres) {
    struct Case {
        const char* what;
        const char* key;
        float below;  // how far below the ball's top (measured from the centre) the ray passes
        bool seen;
    };
    const Case cases[] = {
        {"through a crow's ball just above its centre", "crow", 0.02f, true},
        {"over a crow's ball", "crow", -0.02f, false},
        {"through a zombie's ball near its top", "zombie", 0.02f, true},
        {"over a zombie's ball", "zombie", -0.02f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint16_t kind = *builtin_kind_of_key(k.key);
        const SpeciesBody sb = species_body(kind);
        const float r = std::max(sb.radius, sb.height * 0.5f) + 0.08f;
        const bool centred = sb.posture == 5 || sb.posture == 6;
        ASSERT_EQ(centred, std::string_view(k.key) == "crow");
        const glm::vec3 feet{0.0f, 10.0f, -4.0f};
        const glm::vec3 centre = feet + glm::vec3(0.0f, centred ? 0.0f : 0.55f * sb.height, 0.0f);
        CreaturesState cs;
        Creature c = body(5, k.key, feet);
        c.health = 4;
        cs.creatures.push_back(c);
        const glm::vec3 eye{0.0f, centre.y + r - k.below, 0.0f};
        const BodyAim aim = bodies_along_look(
            cs, 0.0f, eye, eye, {0.0f, 0.0f, -1.0f}, 10.0f, 100.0f,
            [](const HostileCreature&, float) -> std::optional<float> { return std::nullopt; },
            [](std::span<const models::PosedPart>, float) -> std::optional<float> { return std::nullopt; },
            [](glm::vec3) { return true; });
        EXPECT_EQ(aim.target_kind, k.seen ? 0 : -1);
        if (!k.seen) continue;
        EXPECT_FLOAT_EQ(aim.bar, 4.0f / float(sb.health));
        EXPECT_EQ(aim.text, species_name(kind));
    }
}

// A thrown body meets a living beast (even one of health 1) standing in its upright cylinder:
// radius 0.4 and height 1.84 for a Rirarod, 0.39 and 1.08 for a Thornhound.
TEST(LookAtBodies, ThrownBodiesMeetBeastsInTheirCylinders) {
    struct Case {
        const char* what;
        CreatureKind kind;
        uint16_t health;
        float side, up;  // the segment's offset from the beast's feet
        bool hit;
    };
    const Case cases[] = {
        {"a Thornhound just within its radius", CreatureKind::Thornhound, 36, 0.385f, 0.5f, true},
        {"a Thornhound just beyond it", CreatureKind::Thornhound, 36, 0.395f, 0.5f, false},
        {"a Rirarod at 0.395", CreatureKind::Rirarod, 54, 0.395f, 0.5f, true},
        {"a Rirarod beyond 0.4", CreatureKind::Rirarod, 54, 0.405f, 0.5f, false},
        {"a Thornhound below its top", CreatureKind::Thornhound, 36, 0.0f, 1.07f, true},
        {"over a Thornhound", CreatureKind::Thornhound, 36, 0.0f, 1.09f, false},
        {"a Rirarod below its top", CreatureKind::Rirarod, 54, 0.0f, 1.83f, true},
        {"over a Rirarod", CreatureKind::Rirarod, 54, 0.0f, 1.85f, false},
        {"a beast of health 1", CreatureKind::Thornhound, 1, 0.0f, 0.5f, true},
        {"a dead beast", CreatureKind::Thornhound, 0, 0.0f, 0.5f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CreaturesState cs;
        HostileCreature b;
        b.kind = k.kind;
        b.health = k.health;
        b.position = {3.0f, 2.0f, 3.0f};
        cs.hostiles.push_back(b);
        // Along x through the beast's column: the sample at 4/8 lies over its feet.
        const glm::vec3 start = b.position + glm::vec3(-2.0f, k.up, k.side);
        const BeastOnSegment met = first_beast_on_segment(cs, start, start + glm::vec3(4.0f, 0.0f, 0.0f));
        EXPECT_EQ(met.hit, k.hit);
        if (k.hit) EXPECT_FLOAT_EQ(met.fraction, 0.5f);
    }
}

}  // namespace
}  // namespace mf::game
