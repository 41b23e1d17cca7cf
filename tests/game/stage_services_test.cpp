#include <gtest/gtest.h>

#include <optional>

#include "game/actions/actions_state.h"
#include "game/core/reach/strike_services.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/tick_rows.h"
#include "game/weapons/shot_strikes.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::make_test_world;

// An arrow that falls out of the block it stuck in lies loose where it fell: one arrow, tossed up at
// 0.6 and turned by its spin.
TEST(StageServices, AFallenArrowLiesLooseTossedUp) {
    world::World w = make_test_world();
    Game g = new_game(w, false);
    g.hands.loose_blocks.clear();
    const glm::vec3 at{3.5f, 70.25f, -2.5f};
    with_stage_services(g, w, [&](Services& s) { s.aftermath.drop_arrow(at, 1.25f); });
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    const LooseBlock& arrow = g.hands.loose_blocks[0];
    EXPECT_EQ(arrow.position, at);
    EXPECT_FLOAT_EQ(arrow.velocity, 0.6f);
    EXPECT_EQ(arrow.item, item::Arrow);
    EXPECT_EQ(arrow.amount, 1u);
    EXPECT_FLOAT_EQ(arrow.spin, 1.25f);
}

// A shot's flight reads the gun in hand: the eye and the muzzle while a gun is held, nothing
// otherwise.
TEST(StageServices, TheGunInHandAnswersOnlyWhileAGunIsHeld) {
    world::World w = make_test_world();
    const Slot gun = static_cast<Slot>(142 + gun_catalog().guns.front().index);
    for (const bool holding : {true, false}) {
        Game g = new_game(w, false);
        set_pack_slot(g.items, g.player.mode, static_cast<uint32_t>(g.items.selected),
                      holding ? gun : Slot(item::Planks), 1);
        GameWeaponBearer bearer(g);
        const GunInHand in_hand = gun_in_hand(g.weapons, g.player, bearer);
        EXPECT_EQ(in_hand.held, holding);
        EXPECT_EQ(in_hand.eye, holding ? eye_position(g) : glm::vec3(0.0f)) << holding;
        EXPECT_EQ(in_hand.muzzle.has_value(), holding);
    }
}

}  // namespace
}  // namespace mf::game
