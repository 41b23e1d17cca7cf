#pragma once
// The shots' own side of the gun stage: a shot's flight under gravity through the blocks and
// water along its step, where it sticks, expires or asks for an explosion, the burst and report of
// that explosion, how long a shot lives and how much a pellet hurts, and the wear block hits leave
// until the block breaks. The creatures and beasts along a step, and what an explosion hurts, are
// the gun stage's (shot_strikes.h).
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/weapons/weapons_state.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct DestructionState;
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

// One step of a flying shot up to what it may meet: the segment of the step, the samples along it
// (every 0.2 m) and the first solid one (`solid` 0: none; `solid_at` its share of the step, 2
// without one).
struct ShotFlight {
    bool flying = false;  // false: the step ended here, and `keep` tells whether the shot stays
    bool keep = false;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float length = 0.0f;
    int samples = 1;
    int solid = 0;
    float solid_at = 2.0f;
    world::Block solid_block = world::Block::Air;  // the block met there
    glm::vec3 direction{0.0f, -1.0f, 0.0f};
};
// The point at share `t` of the step.
glm::vec3 shot_point(const ShotFlight& flight, float t);
// The first half of a shot's tick: it ages; a stuck shot takes its step; an old one expires (a
// blast asked for when it explodes); a flying one falls, leaves its trails and is sampled along
// the step, ending where it meets water first. The creatures and beasts along the step are tested
// next by the caller.
ShotFlight fly_shot(EffectStore& fx, const world::World& world, Shot& shot, std::vector<ShotBlast>& blasts,
                    std::vector<ShotImpact>& impacts);
// The last half, when no creature or beast took the shot: it meets the first solid block (asks
// for a blast, or leaves an impact and sticks or goes), else it flies on; false when it is gone.
bool shot_meets_block(EffectStore& fx, Events& events, Shot& shot, const ShotFlight& flight,
                      std::vector<ShotBlast>& blasts, std::vector<ShotImpact>& impacts);

// The catalogue row of a shot's gun; panics outside the catalogue.
const GunSpec& shot_gun(uint64_t index);
// A damage rounded to a whole number of at least 1 (1 when not finite).
uint16_t clamp_damage(float damage);

// Seconds a shot lives: 8 for flares, rockets, harpoons and smoke trails, else 2.5.
float shot_lifetime(const Shot& shot);
// The damage of a pellet after its flight: shotgun pellets fall off from 12 m to a quarter at 34.5 m.
uint16_t pellet_damage(const GunSpec& gun, float travelled);
// Wears `damage` into the cell; breaks it once the worn total reaches its toughness.
BlockDamage damage_block(DestructionState& destruction, world::World& world, std::array<int32_t, 3> cell,
                         glm::vec3 sound_at, glm::vec3 normal, float damage);
// The burst of a shot's explosion, coloured by the ground under it, and its report; its radius
// max(blast, 0.8) is returned for what it hurts and carves.
float shot_blast_effects(EffectStore& fx, Events& events, const world::World& world, const ShotBlast& blast);
// One tick of a shot stuck in a block face: a flare burns with embers and smoke for 9 s, the
// others stay 6 s; false when it is gone.
bool step_stuck_shot(EffectStore& store, Shot& shot, const GunSpec& gun);
// The burst a shot's impact type throws off the struck face (the normal, or straight up without
// one), then a flash: "flare" ten sparks of the flash colour; "steam" six steam puffs and two puffs
// of the struck block's (linear) colour; "splinter" six tumbling splinters of the block's colour;
// "spark" three puffs and seven hot sparks; any other type six puffs.
void impact_burst(EffectStore& store, std::string_view impact, glm::vec3 point, glm::vec3 normal,
                  std::array<float, 3> flash_colour, std::array<float, 4> block);
// The extra burst of flare and steam rounds at the struck face (`impact_burst` with the tracer's
// colour); the other impacts' bursts come from the struck material alone.
void spawn_special_impact(EffectStore& store, std::string_view impact, glm::vec3 point, glm::vec3 normal,
                          std::array<float, 4> block, std::array<float, 3> tracer);

}  // namespace mf::game
