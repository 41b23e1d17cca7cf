#pragma once
// A shot meeting a block face or a water surface: the burst of pieces by what was hit, the
// material's sound, the wear on the block and the mark left on its face; and the ageing of
// those marks.
#include <cstdint>
#include <vector>

#include "game/weapons/weapons_state.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct ShotImpact;

// The material code of a struck block: 0 stone (and anything without a class), 1 wood, 2 earth,
// 3 glass and ice, 4 metal, 5 foliage, 6 water.
uint8_t impact_code(world::Block block);

// Everything one impact of the tick does, in order.
void handle_impact(Game& game, world::World& world, const ShotImpact& impact);

// Drops the marks older than 120 s and those whose cell no longer holds their block, in order;
// whether any went.
bool prune_decals(std::vector<BulletDecal>& decals, const world::World& world);
// Every tick before the shots move: the marks age, and every 0.25 s the list is pruned.
void age_decals(Game& game, const world::World& world);

}  // namespace mf::game
