#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/game.h"
#include "game/shell.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::make_test_world;

TEST(MapWrap, LeavingThePeriodMovesThePlayerAndNearbyCreaturesByWholePeriods) {
    world::World w = make_test_world();
    Game g;
    g.player.position = {9000.5f, 80.0f, -100.0f};
    g.player.prev_position = {8999.5f, 80.0f, -100.0f};
    g.creatures.hostiles.resize(2);
    g.creatures.hostiles[0].position = {9100.0f, 70.0f, -50.0f};   // within 1500 blocks: travels along
    g.creatures.hostiles[1].position = {6000.0f, 70.0f, -100.0f};  // 3000 blocks away: stays
    g.effects.debris.resize(3);

    const auto shift = wrap_game_world(g, w);
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->first, -16384.0f);
    EXPECT_EQ(shift->second, 0.0f);
    EXPECT_EQ(g.player.position, glm::vec3(9000.5f - 16384.0f, 80.0f, -100.0f));
    EXPECT_EQ(g.player.prev_position, glm::vec3(8999.5f - 16384.0f, 80.0f, -100.0f));
    EXPECT_EQ(g.creatures.hostiles[0].position, glm::vec3(9100.0f - 16384.0f, 70.0f, -50.0f));
    EXPECT_EQ(g.creatures.hostiles[1].position, glm::vec3(6000.0f, 70.0f, -100.0f));
    EXPECT_TRUE(g.effects.debris.empty());
}

TEST(MapWrap, InsideThePeriodOrAtANonFinitePositionNothingMoves) {
    world::World w = make_test_world();
    for (const glm::vec3 p : {glm::vec3(8191.0f, 64.0f, -8192.0f),
                              glm::vec3(std::numeric_limits<float>::quiet_NaN(), 64.0f, 9000.0f)}) {
        Game g;
        g.player.position = p;
        g.effects.debris.resize(2);
        EXPECT_FALSE(wrap_game_world(g, w));
        EXPECT_EQ(g.effects.debris.size(), 2u);
    }
}

}  // namespace
}  // namespace mf::game
