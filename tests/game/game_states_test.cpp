#include "game/game_states.h"

#include <gtest/gtest.h>

#include "game/game.h"

namespace mf::game {
namespace {

// The shell reads these single values instead of the states that hold them: each must follow
// its own state and no other.
TEST(GameStates, TheShellsSingleValuesFollowTheirStates) {
    struct Case {
        const char* what;
        void (*set)(Game&);
        uint64_t selected;
        bool fallen;
        bool rowing;
    };
    const Case cases[] = {
        {"a fresh game", [](Game&) {}, 0, false, false},
        {"slot 7 selected", [](Game& g) { g.items.selected = 7; }, 7, false, false},
        {"fallen", [](Game& g) { g.avatar.fallen = PlayerFall{}; }, 0, true, false},
        // Health alone is no fall: the fall is the avatar's own state.
        {"no health, not fallen", [](Game& g) { g.player.health = 0.0f; }, 0, false, false},
        {"rowing boat 0", [](Game& g) { g.ships.riding_boat = 0; }, 0, false, true},
        // Steering a ship or sitting in a vehicle is not rowing.
        {"at a ship's helm",
         [](Game& g) {
             g.ships.helm = 0;
             g.ships.at_helm = 1;
         },
         0, false, false},
        {"in a vehicle seat",
         [](Game& g) {
             g.vehicles.vehicle_seat = std::pair{0u, 0u};
         },
         0, false, false},
    };
    for (const Case& c : cases) {
        Game g;
        c.set(g);
        EXPECT_EQ(selected_slot(g), c.selected) << c.what;
        EXPECT_EQ(player_fallen(g), c.fallen) << c.what;
        EXPECT_EQ(player_rowing(g), c.rowing) << c.what;
    }
}

TEST(GameStates, TheFinishSettingReachesTheHands) {
    Game g;
    for (const bool hold : {false, true, false}) {
        set_finish_hold(g, hold);
        EXPECT_EQ(g.hands.finish_hold, hold ? 1 : 0);
    }
}

}  // namespace
}  // namespace mf::game
