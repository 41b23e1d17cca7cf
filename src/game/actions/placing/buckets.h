#pragma once
// Buckets: an empty one scoops a full cell of water or lava, a full one pours it back into the
// world; the held bucket is exchanged for the other kind in the pack.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// What the use of a bucket did: `handled` false lets the use go on to the next action; `gesture`
// asks for the avatar's use gesture.
struct BucketUse {
    bool handled = false;
    bool gesture = false;
};
// The use of the `held` bucket on the aimed block; `pack` is the pack in use and `selected` its
// selected bar slot. Not handled when the bucket (or the aim) cannot act.
BucketUse bucket_use(const AimRecord& aim, GameMode mode, Slot held, Pockets& pack, uint64_t selected,
                     Events& events, world::World& world);
// Replaces one held bucket (of the bar slot `selected`) by `item`: the held stack changes when it
// is a single bucket, else one is taken from it and `item` goes into the pack. False, changing
// nothing, when it does not fit.
bool swap_held_bucket(Pockets& pack, uint64_t selected, Slot item);

enum class Scooped : uint8_t { Water = 0, Lava = 1, Nothing = 2 };
// Takes a full water or lava cell out of the world (the fluids around wake).
Scooped scoop_fluid_at(world::World& world, const world::BlockPos& cell);

}  // namespace mf::game
