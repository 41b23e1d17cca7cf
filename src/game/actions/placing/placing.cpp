#include "game/actions/placing/placing.h"

#include <cmath>
#include <cstdlib>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/aim_lookups.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/pack_access.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/records/headings.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "world/stream/edits/floor.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;
using world::BlockPos;

bool overlaps(float lo, float hi, int32_t cell) {
    return std::floor(lo) <= static_cast<float>(cell) && static_cast<float>(cell) <= std::floor(hi);
}

bool box_covers(glm::vec3 feet, float half, float height, const BlockPos& c) {
    return overlaps(feet.x - half, feet.x + half, c.x) && overlaps(feet.z - half, feet.z + half, c.z) &&
           overlaps(feet.y + 0.0005f, feet.y + height, c.y);
}

// One furnace slot thrown out of the broken block; slot index i picks its direction.
void spill_slot(std::vector<LooseBlock>& loose, const std::array<int32_t, 3>& cell, uint64_t i,
                const Stack& slot) {
    if (slot.item == kEmptyCell || slot.item == item::Empty || slot.amount == 0) return;
    const uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(cell[0]));
    const uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(cell[2]));
    const uint64_t h = x ^ (z << 20);
    const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64((i ^ h) + kGoldenStep)));
    LooseBlock piece;
    piece.lateral = {1.1f * u.x * 0.75f, 1.1f * u.z * 0.75f};
    piece.velocity = (std::fabs(u.y) + 2.6f) * 0.75f;
    const float cx = cell[0] + 0.5f, cy = cell[1] + 0.5f, cz = cell[2] + 0.5f;
    piece.position = {cx, cy, cz};
    piece.spin = drop_spin(piece.position);
    const uint8_t placed = item_block(slot.item);
    piece.block = placed == kNoBlock ? world::block_id(world::Block::Air) : placed;
    piece.item = placed == kNoBlock || is_slab_or_stairs(slot.item) ? slot.item : kNoItem;
    piece.amount = slot.amount;
    add_loose_block(loose, piece);
}

}  // namespace

void spill_furnace(std::vector<LooseBlock>& loose, const std::array<int32_t, 3>& cell, const Stack& input,
                   const Stack& fuel, const Stack& output) {
    spill_slot(loose, cell, 0, input);
    spill_slot(loose, cell, 1, fuel);
    spill_slot(loose, cell, 2, output);
}

void place_block_item(HandsState& hands, const Player& player, Events& events, Pockets& pack,
                      uint64_t selected, const AimRecord& aim, world::World& world,
                      std::span<const StandingBeast> beasts, const BlockRecordsMade& records_made,
                      Slot item) {
    const uint8_t placed = item_block(item);
    if (placed == 0xFF) return;
    const Block block = static_cast<Block>(placed);
    if (aim.target_kind != 2 || aim.normal == std::array<int32_t, 3>{}) return;

    uint8_t shape = 0;
    const uint8_t kind = slab_kind(item);
    if (kind == 0) {
        shape = aim.normal[1] < 0 ? 2 : 1;
    } else if (kind == 1) {
        const float dx = std::sin(player.yaw), dz = -std::cos(player.yaw);
        if (std::fabs(dx) > std::fabs(dz))
            shape = dx > 0.0f ? 4 : 6;
        else
            shape = dz > 0.0f ? 5 : 3;
    }

    const BlockPos c{aim.cell[0] + aim.normal[0], aim.cell[1] + aim.normal[1], aim.cell[2] + aim.normal[2]};
    const Block there = world::block_at(world, c);
    const bool thin_snow = there == Block::Snow && shape_byte_at(world, c) >= 218;

    if (box_covers(player.position, 0.2795f, player.crouched ? 1.2495f : 1.7795f, c)) return;
    for (const StandingBeast& b : beasts) {
        const bool hound = b.kind == CreatureKind::Thornhound;
        if (box_covers(b.feet, hound ? 0.3095f : 0.3195f, hound ? 1.0795f : 1.8395f, c)) return;
    }
    if (!(there == Block::Air || there == Block::Water || there == Block::Lava || thin_snow)) return;
    if (player.mode == GameMode::Normal && held_item_of(pack, selected) != item) return;
    if (block == Block::Torch) {
        bool supported = false;
        for (const BlockPos n :
             {BlockPos{c.x, c.y - 1, c.z}, BlockPos{c.x + 1, c.y, c.z}, BlockPos{c.x - 1, c.y, c.z},
              BlockPos{c.x, c.y, c.z + 1}, BlockPos{c.x, c.y, c.z - 1}})
            supported = supported || world::supports_torch(world::block_at(world, n));
        if (!supported) {
            push_chat_line(events, translate_key("chat.torch_needs_support"));
            return;
        }
    }

    bool changed;
    if (shape != 0) {
        const bool inside = std::abs(c.x) <= 1'048'576 && std::abs(c.z) <= 1'048'576 && c.y <= 1023 &&
                            (c.y >= -59 || (c.y == -60 && world::floor_cell_is_open(world, c.x, c.z)));
        changed = inside && world::put_block(world, c, block, shape);
    } else {
        changed = world::set_block_by_game(world, c, block);
    }
    if (!changed) return;

    world::wake_fluids_around(world, c);
    const std::array<int32_t, 3> cell{c.x, c.y, c.z};
    records_made(block, cell);
    if (player.mode == GameMode::Normal) take_one_held(pack, selected);
    hands.hand_action = 1;
    hands.hand_action_time = 0.0f;
    push_sound_at(events, block_place_sound(block, true), glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), 0.7f,
                  1.0f);
}

}  // namespace mf::game
