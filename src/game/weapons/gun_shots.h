#pragma once
// The gun stage: every live shot flies under gravity and is tested against blocks, water, the
// creatures and the beasts along its step; it hits, sticks, explodes or expires. Explosions hurt
// what stands near and carve blocks; block hits wear the struck block down until it breaks.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/weapons/weapons_state.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct GunSpec;

// An explosion a shot asked for during the step.
struct ShotBlast {
    glm::vec3 point{0.0f};
    uint64_t gun = 0;
};

// A block face or water surface a shot met: kind 0 block, 1 water.
struct ShotImpact {
    uint64_t gun = 0;
    std::array<int32_t, 3> cell{};
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 direction{0.0f, -1.0f, 0.0f};
    uint8_t kind = 0;
};

// The answer of one blow to a block: crack stages newly crossed (0..8), damage over toughness,
// and whether it broke.
struct BlockDamage {
    uint64_t stages = 0;
    float fraction = 0.0f;
    bool broken = false;
};

struct CreatureRayHit {
    bool hit = false;
    size_t index = 0;  // in the creature list
    float fraction = 0.0f;
    glm::vec3 point{0.0f};
};
// The first living creature of the creature list met along the segment, each an upright
// cylinder of its species' width and height.
CreatureRayHit raycast_creatures(const Game& game, glm::vec3 a, glm::vec3 b);

// Seconds a shot lives: 8 for flares, rockets, harpoons and smoke trails, else 2.5.
float shot_lifetime(const Shot& shot);
// The damage of a pellet after its flight: shotgun pellets fall off from 12 m to a quarter at 34.5 m.
uint16_t pellet_damage(const GunSpec& gun, float travelled);
// Wears `damage` into the cell; breaks it once the worn total reaches its toughness.
BlockDamage damage_block(Game& game, world::World& world, std::array<int32_t, 3> cell, glm::vec3 sound_at,
                         glm::vec3 normal, float damage);
// One tick of one shot; false when it is gone.
bool step_shot(Game& game, world::World& world, Shot& shot, std::vector<ShotBlast>& blasts,
               std::vector<ShotImpact>& impacts);
// Everything one impact of the tick does, in order: burst and sound, the block's wear, the marks.
void handle_impact(Game& game, world::World& world, const ShotImpact& impact);
// The gun stage of the tick.
void tick_shots(Game& game, world::World& world);

}  // namespace mf::game
