#include "game/actions/tree_felling.h"

#include <algorithm>

#include "game/records/slot.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {

float trunk_radius(const world::PlacedTree& tree) {
    return world::tree_dimensions(tree.species).trunk_half * world::tree_size_row(tree.size_class).width *
           tree.scale;
}

float fell_time(uint16_t item, const world::PlacedTree& tree) {
    const float base = std::min(2.2f, std::max(0.55f, trunk_radius(tree) / 0.32f));
    switch (item) {
        case item::Hatchet:
            return base * 2.4f;
        case item::Sword:
        case item::Warhammer:
        case item::Spear:
        case item::Pickaxe:
        case item::Shovel:
        case item::IronPickaxe:
        case item::DiamondPickaxe:
            return base * 6.5f;
        default:
            return base * 13.5f;
    }
}

}  // namespace mf::game
