// What the magazines give back to a save: their rounds as ammunition, in gun item order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

// Loaded guns give their rounds as stacks of their own ammunition, ordered by the gun's item
// whatever the map's order; an empty magazine and an item that is no gun give nothing.
TEST(MagazineAmmo, LoadedGunsGiveTheirRoundsInGunItemOrder) {
    const Slot kalash = *slot_from_name("GunKalash");
    const Slot pistol = *slot_from_name("GunServicePistol");
    const Slot empty = *slot_from_name("GunSawnOff");
    const Slot first = std::min(kalash, pistol), second = std::max(kalash, pistol);
    ASSERT_NE(first, second);
    const Slot ammo_first = gun_ammo_item(*gun_spec(first)), ammo_second = gun_ammo_item(*gun_spec(second));
    ASSERT_NE(ammo_first, ammo_second);
    WeaponsState w;
    w.gun.rounds[second] = {1, 0};  // a single round still goes back
    w.gun.rounds[empty] = {0, 0};
    w.gun.rounds[item::Stone] = {4, 0};
    w.gun.rounds[first] = {17, 1};
    EXPECT_EQ(magazine_ammo(w), (std::vector<Stack>{{ammo_first, 17}, {ammo_second, 1}}));
    EXPECT_TRUE(magazine_ammo(WeaponsState{}).empty());
}

}  // namespace
}  // namespace mf::game
