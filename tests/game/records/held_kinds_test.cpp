// What kind of item is in hand: the melee weapons the player guards with, the firearms and the
// energy items.
#include "game/records/items/held_kinds.h"

#include <gtest/gtest.h>

#include "game/records/items/slot.h"

namespace mf::game {
namespace {
namespace held_kind_cases {

TEST(HeldKinds, TheGuardTakesTheFourMeleeItemsAndEveryArsenalWeaponButTheBows) {
    const auto named = [](std::string_view name) { return *slot_from_name(name); };
    const struct {
        Slot item;
        bool melee;
    } cases[] = {{0, true},                     // Sword
                 {47, true},                    // Hatchet
                 {48, true},                    // Warhammer
                 {49, true},                    // Spear
                 {50, false},                   // the item after the Spear
                 {46, false},                   // and the one before the Hatchet
                 {named("ArmingSword"), true},  // sword rig
                 {named("Halberd"), true},      // spear rig
                 {named("RoundShield"), true},  // shield rig
                 {named("Shortbow"), false},    // bow rig
                 {named("Pickaxe"), false},     // a tool
                 {kEmptyHand, false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_melee_item(c.item), c.melee) << c.item;
}

TEST(HeldKinds, EnergyItemsRunFrom374To484) {
    const struct {
        Slot item;
        bool energy;
    } cases[] = {{373, false}, {374, true}, {484, true}, {485, false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_energy_item(c.item), c.energy) << c.item;
}

}  // namespace held_kind_cases
}  // namespace
}  // namespace mf::game
