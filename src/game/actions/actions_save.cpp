#include "game/actions/actions_save.h"

#include <cmath>

#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/mined_rocks.h"
#include "game/actions/trees/block_trees.h"
#include "game/actions/trees/falling_trees.h"
#include "game/actions/trees/tree_felling.h"
#include "game/core/snapshot_views.h"
#include "game/records/headings.h"

namespace mf::game {
namespace {

saved::LooseBlock saved_loose(const LooseBlock& b) {
    saved::LooseBlock out;
    out.position = b.position;
    out.block = static_cast<world::Block>(b.block);
    out.amount = b.amount;
    out.velocity = b.velocity;
    out.lateral = {b.lateral[0], b.lateral[1]};
    out.age = b.age;
    out.spin = b.spin;
    if (b.item != kEmptyCell) out.item = static_cast<SavedSlot>(b.item);
    return out;
}

LooseBlock live_loose(const saved::LooseBlock& b) {
    LooseBlock out;
    out.position = b.position;
    out.block = world::block_id(b.block);
    out.amount = b.amount;
    out.velocity = b.velocity;
    out.lateral = {b.lateral.x, b.lateral.y};
    out.age = b.age;
    out.spin = b.spin;
    out.item = b.item ? static_cast<Slot>(*b.item) : kEmptyCell;
    return out;
}

}  // namespace

std::vector<ThrownDrop> snapshot_thrown_items(std::span<const ThrownItem> thrown) {
    std::vector<ThrownDrop> out;
    out.reserve(thrown.size());
    for (const ThrownItem& t : thrown) {
        // A point-first item was thrown by its grip, 1.1 behind its point.
        const glm::vec3 at = flies_point_first(t.item) ? t.position - 1.1f * long_axis(t) : t.position;
        out.push_back({t.item, t.amount, at});
    }
    return out;
}

void save_hands(const HandsState& hands, saved::GameSave& out) {
    out.kills = hands.kills;
    out.finish_counts = hands.finish_counts;
    save_loose_blocks(hands, out);
    out.mined_rocks = locked_list_snapshot(hands.mined_rocks);
}

void save_loose_blocks(const HandsState& hands, saved::GameSave& out) {
    // The pieces of a tree still toppling are not lost: they travel as loose blocks.
    std::vector<LooseBlock> loose = hands.loose_blocks;
    for (const FallingTree& tree : hands.falling_trees) {
        if (!tree.drops) continue;
        for (const TreePiece& piece : felled_tree_pieces(tree)) {
            LooseBlock b;
            b.position = piece.position;
            b.spin = drop_spin(piece.position);
            b.block = piece.block;
            loose.push_back(b);
        }
    }
    for (const ToppleBody& body : hands.toppling) {
        if (!body.drops) continue;
        for (const auto& [position, block] : falling_tree_yield(body, turn_about(body.axis, body.angle))) {
            LooseBlock b;
            b.position = position;
            b.spin = drop_spin(position);
            b.block = block;
            loose.push_back(b);
        }
    }
    for (const LooseBlock& b : loose)
        out.loose_blocks.push_back(saved_loose(b));
    // What was thrown and still flies or lies in the world comes back dropped where it was.
    for (const ThrownDrop& d : snapshot_thrown_items(hands.thrown)) {
        saved::LooseBlock b;
        b.position = d.at;
        b.amount = d.amount;
        b.item = static_cast<SavedSlot>(d.item);
        out.loose_blocks.push_back(b);
    }
}

void restore_hands(HandsState& hands, RestoreStage stage, RestoreContext&, const saved::GameSave& save) {
    if (stage == RestoreStage::Objects) {
        hands.use_target = -1;
        hands.use_progress = 0;
        hands.loose_blocks.clear();
        for (const saved::LooseBlock& b : save.loose_blocks)
            if (keep_loose_block(b)) hands.loose_blocks.push_back(live_loose(b));
    } else if (stage == RestoreStage::State) {
        hands.kills = save.kills;
        hands.finish_counts = save.finish_counts;
        hands.finish_pending = 0;
    }
}

bool keep_loose_block(const saved::LooseBlock& b) {
    if (b.amount == 0) return false;
    for (float v :
         {b.position.x, b.position.y, b.position.z, b.velocity, b.lateral.x, b.lateral.y, b.age, b.spin})
        if (!std::isfinite(v)) return false;
    const Slot item = b.item ? static_cast<Slot>(*b.item) : kEmptyCell;
    if (item != kEmptyHand && item != kEmptyCell) return true;
    return item_for_block(b.block) != kEmptyCell;
}

}  // namespace mf::game
