// Stand-in for the inventory: pockets laid out from counts and layouts, and no guns, energy items
// or interactions yet.
#include "game/items/items.h"

#include "game/game.h"

namespace mf::game {

std::array<Pockets, 2> pockets_from_save(std::span<const uint16_t> counts,
                                         const std::array<std::array<uint16_t, 9>, 2>& layouts) {
    std::array<Pockets, 2> sets{};
    for (size_t mode = 0; mode < 2; ++mode) {
        for (size_t i = 0; i < 9; ++i) {
            const uint16_t item = layouts[mode][i];
            if (item == kEmptyCell || item >= counts.size()) continue;
            // A layout cell shows its item even with none held (an empty stack keeps its place).
            sets[mode].bars[i] = {item, counts[item]};
        }
    }
    return sets;
}

void resolve_ground_props(Game& game, const world::World&) {
    game.aim = AimRecord{};
}

bool interact_in_reach(Game&, const world::World&) {
    return false;
}

bool is_firearm(uint16_t) {
    return false;
}

bool is_energy_item(uint16_t item) {
    return item >= 374 && item <= 484;
}

bool is_melee_item(uint16_t item) {
    return item == 0 || item == 47 || item == 48 || item == 49;
}

void update_held_gun(Game&, const GunTrigger&) {}

}  // namespace mf::game
