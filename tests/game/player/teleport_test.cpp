// A teleport with a drop: the player lands from a height slowed and unharmed, where the same
// fall without the drop's descent hurts.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

struct Landing {
    float health = 0.0f;
    float feet_y = 0.0f;
    float fastest_fall = 0.0f;  // the largest downward speed met
    int ticks_to_land = -1;
};

Landing fall_from(world::World& w, float height, float drop) {
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    testing::teleport_game(g, w, {kAreaX + 0.5f, float(kAreaY + 1) + height, kAreaZ + 0.5f}, drop);
    Landing out;
    for (int t = 0; t < 900; ++t) {
        FrameInput rest;
        game_tick(g, w, rest);
        out.fastest_fall = std::max(out.fastest_fall, -g.player.velocity.y);
        if (g.player.grounded) {
            out.ticks_to_land = t;
            break;
        }
    }
    out.health = g.player.health;
    out.feet_y = g.player.position.y;
    return out;
}

TEST(Teleport, ADropStartsAHarmlessDescentToTheGround) {
    // 36 blocks with the drop's descent: slowed and unharmed, landing on the floor.
    world::World w = testing::make_test_world(7301);
    const Landing slowed = fall_from(w, 36.0f, 36.0f);
    ASSERT_GE(slowed.ticks_to_land, 0);
    EXPECT_EQ(slowed.health, 1.0f);
    EXPECT_NEAR(slowed.feet_y, float(kAreaY + 1), 0.01f);
    EXPECT_LE(slowed.fastest_fall, 22.0f + 0.5f);
    // The cap 0.33 × height above the landing + 3.5 holds the fall back: about 4.7 s.
    EXPECT_GT(slowed.ticks_to_land, 4 * 60);

    // The same teleport without a drop (2 blocks or less count as none) falls freely and hurts.
    for (const float drop : {0.0f, 2.0f}) {
        const Landing free = fall_from(w, 36.0f, drop);
        ASSERT_GE(free.ticks_to_land, 0) << drop;
        EXPECT_LT(free.health, 0.9f) << drop;
        EXPECT_LT(free.ticks_to_land, slowed.ticks_to_land / 2) << drop;
    }
}

TEST(Teleport, TheMotionOfTheOldPlaceIsLeftBehind) {
    world::World w = testing::make_test_world(7302);
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    g.player.velocity = {5.0f, -30.0f, 2.0f};
    g.player.flying = 1;
    g.player.crouched = 1;  // the stance stays behind too
    const glm::vec3 to{kAreaX + 1.5f, float(kAreaY + 1), kAreaZ + 0.5f};
    testing::teleport_game(g, w, to, 0.0f);
    EXPECT_EQ(g.player.position, to);
    EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
    EXPECT_EQ(g.player.flying, 0);
    EXPECT_EQ(g.player.crouched, 0);
    FrameInput rest;
    game_tick(g, w, rest);
    EXPECT_EQ(g.player.health, 1.0f);
    EXPECT_NEAR(g.player.position.x, to.x, 1e-4f);
}

// Set down where the world's chunks round the place are all there, the game has nothing to wait
// for; set down beyond them, it waits for them (and the beasts with it), whatever it waited for
// before. "Round the place" is two chunks out, or the view's reach when it is shorter: the test
// world's chunks reach two chunks round the area's own.
TEST(Teleport, TheGameWaitsForTheChunksOnlyWhereSomeAreMissing) {
    world::World w = testing::make_test_world(7303);
    struct Case {
        const char* where;
        glm::vec3 to;
        int32_t view;
        uint8_t before, waits;
    };
    const Case cases[] = {
        {"at the area, two chunks out", {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 4, 1, 0},
        {"far beyond the chunks", {kAreaX + 2000.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 1, 0, 1},
        {"a chunk on, two chunks out", {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 24.5f}, 4, 0, 1},
        {"a chunk on, the view reaching one", {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 24.5f}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        state_of(w).view_radius = c.view;
        Game g = new_game(w, true);
        g.wait_for_chunks = c.before;
        testing::teleport_game(g, w, c.to, 0.0f);
        EXPECT_EQ(g.player.position, c.to) << c.where;
        EXPECT_EQ(g.wait_for_chunks, c.waits) << c.where;
        EXPECT_TRUE(g.events.notices.empty()) << c.where;
    }
}

}  // namespace
}  // namespace mf::game
