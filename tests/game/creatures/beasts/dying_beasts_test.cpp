// Idle beasts watching the player; killed beasts: how long their bodies stay, how they sink.
#include "game/creatures/beasts/dying_beasts.h"

#include <gtest/gtest.h>

#include "game/creatures/beasts/hostile.h"
#include "game/records/saved/player_values.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace dying_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

HostileCreature dead_beast(uint64_t id, glm::vec3 at) {
    HostileCreature b;
    b.id = id;
    b.kind = CreatureKind::Rirarod;
    b.position = at;
    b.health = 0;
    return b;
}

// A body on land lies still and is gone on the 169th step: 168 ticks stay below 2.8 s.
TEST(DyingBeasts, ABodyOnLandStaysWhereItFellFor168Ticks) {
    world::World w = testing::make_test_world();
    fill(w, X - 2, X + 2, Y, Y, Z - 2, Z + 2, Block::Stone);
    const glm::vec3 at{X + 0.5f, Y + 1.0f, Z + 0.5f};
    HostileCreature alive = dead_beast(2, at + glm::vec3(1.0f, 0.0f, 0.0f));
    alive.health = 50;
    std::vector<HostileCreature> beasts{dead_beast(1, at), alive};
    for (int i = 0; i < 168; ++i)
        age_dying_beasts(beasts, w, std::nullopt);
    ASSERT_EQ(beasts.size(), 2u);
    EXPECT_EQ(beasts[0].position, at);
    age_dying_beasts(beasts, w, std::nullopt);
    ASSERT_EQ(beasts.size(), 1u);
    EXPECT_EQ(beasts[0].id, 2u);
    EXPECT_EQ(beasts[0].fall.time, 0.0f) << "the living do not age";
}

// The victim of a paired finish stays however long it has been dead.
TEST(DyingBeasts, TheFinishVictimStaysWhileTheFinishLasts) {
    world::World w = testing::make_test_world();
    std::vector<HostileCreature> beasts{dead_beast(9, {X + 0.5f, Y + 1.0f, Z + 0.5f})};
    beasts[0].fall.time = 100.0f;
    Finish finish;
    finish.creature_id = 9;
    age_dying_beasts(beasts, w, finish);
    EXPECT_EQ(beasts.size(), 1u);
    age_dying_beasts(beasts, w, std::nullopt);
    EXPECT_TRUE(beasts.empty());
}

// In deep water a body sinks: -0.0708333 a second after one tick from rest, never below -16.
TEST(DyingBeasts, ABodyInDeepWaterSinks) {
    world::World w = testing::make_test_world();
    fill(w, X - 2, X + 2, Y - 20, Y - 20, Z - 2, Z + 2, Block::Stone);
    fill(w, X - 2, X + 2, Y - 19, Y + 4, Z - 2, Z + 2, Block::Water);
    HostileCreature b = dead_beast(3, {X + 0.5f, Y + 1.0f, Z + 0.5f});
    sink_dying_beast(b, w);
    EXPECT_FLOAT_EQ(b.fall_speed, -0.0708333f);
    EXPECT_LT(b.position.y, Y + 1.0f);
    b.fall_speed = -20.0f;
    sink_dying_beast(b, w);
    EXPECT_FLOAT_EQ(b.fall_speed, -16.0f);
}

// An idle beast on the ground within 5 blocks (inclusive) stops and turns by a small step toward the
// player; farther away, or in the air, or dead, it does something else.
TEST(IdleBeasts, WatchThePlayerOnlyWhenCloseAndOnTheGround) {
    world::World w = testing::make_test_world();
    fill(w, X - 12, X + 12, Y - 1, Y - 1, Z - 4, Z + 4, Block::Stone);
    const glm::vec3 player{X + 0.5f, static_cast<float>(Y), Z + 0.5f};
    struct Case {
        const char* what;
        float distance;
        float lift;  // height above the ground
        uint16_t health;
        bool watches;
    };
    const Case cases[] = {
        {"4.9 away on the ground", 4.9f, 0.0f, 54, true},
        {"exactly 5 away", 5.0f, 0.0f, 54, true},
        {"5.1 away", 5.1f, 0.0f, 54, false},
        {"4.9 away in the air", 4.9f, 0.5f, 54, false},
        {"dead", 4.9f, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Facing away from the player (+x), so a turn shows.
        HostileCreature b = new_hostile_creature(5, CreatureKind::Rirarod, {},
                                                 player + glm::vec3(c.distance, c.lift, 0.0f), 0.0f, 1.0f);
        b.health = c.health;
        b.gait = 1.0f;
        b.stun = 0.5f;
        b.hurt_flash = 0.01f;
        b.engaged = 1;
        const HostileCreature before = b;
        step_beast(b, w, player.x, player.z, 1.78f);
        if (c.watches) {
            EXPECT_EQ(b.position, before.position);
            EXPECT_FLOAT_EQ(b.gait, 0.78f);
            EXPECT_FLOAT_EQ(b.stun, 0.5f - 1.0f / 60.0f);
            EXPECT_EQ(b.hurt_flash, 0.0f);
            EXPECT_EQ(b.engaged, 0);
            EXPECT_FLOAT_EQ(b.yaw, -0.0275f) << "turns toward the player (west) by the clamp";
            EXPECT_EQ(b.age, before.age) << "the motion step did not run";
        } else if (c.health == 0) {
            EXPECT_EQ(b.position, before.position);
            EXPECT_EQ(b.age, before.age);
            EXPECT_EQ(b.yaw, before.yaw);
        } else {
            EXPECT_GT(b.age, before.age) << "the ordinary motion step ran";
        }
    }
}

// A beast right under the player (within 0.2) holds without turning.
TEST(IdleBeasts, DoNotTurnWhenThePlayerStandsOnThem) {
    world::World w = testing::make_test_world();
    fill(w, X - 2, X + 2, Y - 1, Y - 1, Z - 2, Z + 2, Block::Stone);
    HostileCreature b =
        new_hostile_creature(6, CreatureKind::Thornhound, {}, {X + 0.5f, Y, Z + 0.5f}, 1.0f, 1.0f);
    step_beast(b, w, X + 0.6f, Z + 0.6f, 1.25f);
    EXPECT_EQ(b.yaw, 1.0f);
}

}  // namespace dying_cases
}  // namespace
}  // namespace mf::game
