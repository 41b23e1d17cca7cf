#include "game/actions/picking.h"

#include "game/actions/mining/block_items.h"
#include "game/actions/mining/prop_breaking.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/core/sight/aim.h"
#include "world/biomes/block_items.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

world::BlockPos pick_pos_of(const std::array<int32_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

Slot first_drop(const world::PropYield& y) {
    return y.drops.empty() ? kEmptyCell : y.drops.front().item;
}

}  // namespace

Slot aimed_item(const AimRecord& aim, const world::World& world) {
    if (aim.ground_prop.tag == 1) {
        const auto prop = world::ground_prop_at(world, pick_pos_of(aim.ground_prop.cell));
        if (!prop) return kEmptyCell;
        const std::vector<Stack> loot = ground_prop_loot(prop->kind);
        return loot.empty() ? kEmptyCell : loot.front().item;
    }
    if (aim.cave_prop.tag == 1) {
        const auto prop =
            world::standing_prop_at(world::cave_prop_store(world), pick_pos_of(aim.cave_prop.cell));
        return prop ? first_drop(world::cave_prop_yield(cave_prop_id(prop->entry))) : kEmptyCell;
    }
    if (aim.flora_prop.tag != 2) {
        const auto prop =
            world::standing_prop_at(world::flora_feed_of(world), pick_pos_of(aim.flora_prop.cell));
        return prop ? first_drop(
                          world::flora_prop_yield(flora_prop_layer(prop->entry), flora_prop_id(prop->entry)))
                    : kEmptyCell;
    }
    if (aim.tree.flag == 1) {
        for (const world::PlacedTree& tree : world::tree_feed_of(world).standing) {
            if (tree.cell_x != aim.tree.id[0] || tree.cell_z != aim.tree.id[1]) continue;
            return world::tree_species_name(tree).find("irch") != std::string_view::npos ? item::Birch
                                                                                         : item::Log;
        }
        return kEmptyCell;
    }
    if (aim.target_kind != 2) return kEmptyCell;
    const world::BlockPos cell = pick_pos_of(aim.cell);
    const world::Block block = world::block_at(world, cell);
    const uint16_t shaped = world::shaped_block_item(block, world.aux_at(cell));
    if (shaped != world::kNotShaped && shaped != world::kNoItem) return shaped;
    const Slot item = item_for_block(block);
    if (item != kEmptyCell) return item;
    if (block == world::Block::DiamondOre || block == world::Block::DeepslateDiamondOre) return item::Diamond;
    if (block == world::Block::EmberOre) return item::EmberShard;
    return kEmptyCell;
}

}  // namespace mf::game
