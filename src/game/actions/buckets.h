#pragma once
// Buckets: an empty one scoops a full cell of water or lava, a full one pours it back into the
// world; the held bucket is exchanged for the other kind in the pack.
#include <cstdint>

#include "game/records/slot.h"
#include "world/core/pos.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The use of a held bucket on the aimed block; false when the bucket (or the aim) cannot act, so
// the use goes on to the next action.
bool use_bucket(Game& game, world::World& world);
// Replaces one held bucket by `item`: the held stack changes when it is a single bucket, else
// one is taken from it and `item` goes into the pack. False, changing nothing, when it does not fit.
bool swap_held_bucket(Game& game, Slot item);

enum class Scooped : uint8_t { Water = 0, Lava = 1, Nothing = 2 };
// Takes a full water or lava cell out of the world (the fluids around wake).
Scooped scoop_fluid_at(world::World& world, const world::BlockPos& cell);

}  // namespace mf::game
