// Killed beasts: how long their bodies stay, and how they sink in deep water.
#include "game/dying_beasts.h"

#include <gtest/gtest.h>

#include "game/creatures/hostile.h"
#include "game/records/player_values.h"
#include "game_test_world.h"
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

}  // namespace dying_cases
}  // namespace
}  // namespace mf::game
