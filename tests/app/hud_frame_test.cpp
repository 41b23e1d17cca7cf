#include "app/hud_frame.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

// What the status line shows of the player's ride, fall and hotbar comes from the game it is
// filled from.
TEST(HudFrame, ShowsTheBoatRowedTheFallAndTheSelectedSlot) {
    const world::World world =
        world::World::create(4411, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    struct Case {
        const char* what;
        void (*set)(game::Game&);
        bool rowing;
        bool dead;
        uint32_t selected;
    };
    const Case cases[] = {
        {"on foot", [](game::Game&) {}, false, false, 0},
        {"rowing", [](game::Game& g) { g.ships.riding_boat = 0; }, true, false, 0},
        {"at a ship's helm",
         [](game::Game& g) {
             g.ships.helm = 0;
             g.ships.at_helm = 1;
         },
         false, false, 0},
        {"fallen", [](game::Game& g) { g.avatar.fallen = game::PlayerFall{}; }, false, true, 0},
        // A selection past the bar shows its last slot.
        {"slot 12", [](game::Game& g) { g.items.selected = 12; }, false, false, 8},
    };
    for (const Case& c : cases) {
        game::Game g;
        c.set(g);
        ui::FrameSnapshot snapshot;
        fill_hud_snapshot(snapshot, g, world);
        EXPECT_EQ(snapshot.hud.rowing, c.rowing) << c.what;
        EXPECT_EQ(snapshot.dead, c.dead) << c.what;
        EXPECT_EQ(snapshot.since_death.has_value(), c.dead) << c.what;
        EXPECT_EQ(snapshot.hud.selected, c.selected) << c.what;
    }
}

}  // namespace
}  // namespace mf::app
