#pragma once
// A shot meeting a block face or a water surface: the burst of pieces by what was hit, the
// material's sound, the wear on the block and the mark left on its face; and the ageing of
// those marks.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/weapons/weapons_state.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct BlockDamage;
struct ShotImpact;

// The material code of a struck block: 0 stone (and anything without a class), 1 wood, 2 earth,
// 3 glass and ice, 4 metal, 5 foliage, 6 water.
uint8_t impact_code(world::Block block);

// What the first half of an impact found, for the marks left after the block has taken its wear.
struct ImpactHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    std::array<float, 4> colour{};
    world::Block block = world::Block::Air;
    uint8_t code = 0;
    float energy = 0.0f;  // the wear the block takes
    float q = 0.0f;       // the shot's strength, sqrt(energy / 2400)
};

// The burst and the material's sound of one impact; nothing further for water. The caller then
// wears the block by `energy` and leaves the marks.
std::optional<ImpactHit> impact_effects(WeaponsState& weapons, Events& events, const world::World& world,
                                        const ShotImpact& impact);
// The mark on the face and the chips of each worn stage, unless the block broke.
void impact_marks(WeaponsState& weapons, const ShotImpact& impact, const ImpactHit& hit,
                  const BlockDamage& worn);

// Drops the marks older than 120 s and those whose cell no longer holds their block, in order;
// whether any went.
bool prune_decals(std::vector<BulletDecal>& decals, const world::World& world);
// Every tick before the shots move: the marks age, and every 0.25 s the list is pruned.
void age_decals(GunState& gun, const world::World& world);

}  // namespace mf::game
