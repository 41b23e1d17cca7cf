#include "game/actions/placing/buckets.h"

#include "game/core/sight/aim.h"
#include "game/core/cells.h"
#include "game/core/events.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

bool full_fluid(const world::World& world, const world::BlockPos& cell) {
    const world::Block b = world::block_at(world, cell);
    return (b == world::Block::Water || b == world::Block::Lava) && world::fluid_level(world, cell) == 0;
}

}  // namespace

Scooped scoop_fluid_at(world::World& world, const world::BlockPos& cell) {
    if (!full_fluid(world, cell)) return Scooped::Nothing;
    const bool lava = world::block_at(world, cell) == world::Block::Lava;
    // The fluid writer keeps to the world's bounds and wakes the cell and its neighbours.
    if (!world::set_fluid_cell(world, cell, world::Block::Air, 0)) return Scooped::Nothing;
    return lava ? Scooped::Lava : Scooped::Water;
}

bool swap_held_bucket(Pockets& pack, uint64_t selected, Slot item) {
    Stack& held = pack.bar[selected < kBarSlots ? selected : kBarSlots - 1];
    if (held.amount == 1) {
        held.item = item;
        return true;
    }
    Pockets trial = pack;
    if (add_to_pack(trial, item, 1, 0, kPackSlots) != 0) return false;
    if (held.amount <= 1)
        held = Stack{};
    else
        --held.amount;
    add_to_pack(pack, item, 1, 0, kPackSlots);
    return true;
}

BucketUse bucket_use(const AimRecord& aim, GameMode mode, Slot held, Pockets& pack, uint64_t selected,
                     Events& events, world::World& world) {
    if (aim.target_kind != 2) return {};
    const bool normal = mode == GameMode::Normal;
    const world::BlockPos aimed{aim.cell[0], aim.cell[1], aim.cell[2]};
    if (held == item::Bucket) {
        if (!full_fluid(world, aimed)) return {};
        const bool lava = world::block_at(world, aimed) == world::Block::Lava;
        if (normal && !swap_held_bucket(pack, selected, lava ? item::LavaBucket : item::WaterBucket)) {
            push_chat_line(events, translate_key("chat.inventory.full"));
            return {true, false};
        }
        scoop_fluid_at(world, aimed);
        push_sound_at(events, "bucket_fill", centre_of(aimed), 0.6f, 1.0f);
        return {true, true};
    }
    if (held != item::WaterBucket && held != item::LavaBucket) return {};
    const world::Block there = world::block_at(world, aimed);
    const world::BlockPos target =
        there == world::Block::Water || there == world::Block::Lava
            ? aimed
            : world::BlockPos{aimed.x + aim.normal[0], aimed.y + aim.normal[1], aimed.z + aim.normal[2]};
    const bool lava = held == item::LavaBucket;
    if (!world::pour_fluid_at(world, target, lava)) return {};
    if (normal) swap_held_bucket(pack, selected, item::Bucket);
    push_sound_at(events, lava ? "lava_hiss" : "bucket_empty", centre_of(target), 0.55f, 1.0f);
    return {true, true};
}

}  // namespace mf::game
