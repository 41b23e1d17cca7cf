#include "game/actions/buckets.h"

#include "game/actions/pack_access.h"
#include "game/core/cells.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/item_names.h"
#include "game/records/text.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::game {
namespace {

bool full_fluid(const world::World& world, const world::BlockPos& cell) {
    const world::Block b = world::block_at(world, cell);
    return (b == world::Block::Water || b == world::Block::Lava) && world::fluid_level(world, cell) == 0;
}

void bucket_motion(Game& game) {
    game.avatar.use_gesture = 1;
    game.avatar.use_gesture_time = 0.0f;
}

}  // namespace

Scooped scoop_fluid_at(world::World& world, const world::BlockPos& cell) {
    if (!full_fluid(world, cell)) return Scooped::Nothing;
    const bool lava = world::block_at(world, cell) == world::Block::Lava;
    // The fluid writer keeps to the world's bounds and wakes the cell and its neighbours.
    if (!world::set_fluid_cell(world, cell, world::Block::Air, 0)) return Scooped::Nothing;
    return lava ? Scooped::Lava : Scooped::Water;
}

bool swap_held_bucket(Game& game, Slot item) {
    Pockets& pack = pack_in_use(game.items, game.player.mode);
    Stack& held = pack.bar[game.items.selected < kBarSlots ? game.items.selected : kBarSlots - 1];
    if (held.amount == 1) {
        held.item = item;
        return true;
    }
    Pockets trial = pack;
    if (add_to_pack(trial, item, 1, 0, kPackSlots) != 0) return false;
    take_one_held(pack_in_use(game.items, game.player.mode), game.items.selected);
    add_to_pack(pack, item, 1, 0, kPackSlots);
    return true;
}

bool use_bucket(Game& game, world::World& world) {
    const Slot held = held_item_of(game);
    const AimRecord& aim = game.aim;
    if (aim.target_kind != 2) return false;
    const bool normal = game.player.mode == GameMode::Normal;
    const world::BlockPos aimed{aim.cell[0], aim.cell[1], aim.cell[2]};
    if (held == item::Bucket) {
        if (!full_fluid(world, aimed)) return false;
        const bool lava = world::block_at(world, aimed) == world::Block::Lava;
        if (normal && !swap_held_bucket(game, lava ? item::LavaBucket : item::WaterBucket)) {
            push_chat_line(game.events, translate_key("chat.inventory.full"));
            return true;
        }
        scoop_fluid_at(world, aimed);
        push_sound_at(game.events, "bucket_fill", centre_of(aimed), 0.6f, 1.0f);
        bucket_motion(game);
        return true;
    }
    if (held != item::WaterBucket && held != item::LavaBucket) return false;
    const world::Block there = world::block_at(world, aimed);
    const world::BlockPos target =
        there == world::Block::Water || there == world::Block::Lava
            ? aimed
            : world::BlockPos{aimed.x + aim.normal[0], aimed.y + aim.normal[1], aimed.z + aim.normal[2]};
    const bool lava = held == item::LavaBucket;
    if (!world::pour_fluid_at(world, target, lava)) return false;
    if (normal) swap_held_bucket(game, item::Bucket);
    push_sound_at(game.events, lava ? "lava_hiss" : "bucket_empty", centre_of(target), 0.55f, 1.0f);
    bucket_motion(game);
    return true;
}

}  // namespace mf::game
