#pragma once
// What an energy shot does once it exists: a bolt's flight and end, the instant rail shot, the
// area effects of plasma, charge and graviton weapons, what a hit does to a block, and the heat
// every shot costs. The marks, sparks, traces and fields a hit leaves stay in the weapons' state
// for the effects builder.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreatureStrikes;
struct EnergyBolt;
struct WeaponsState;

// What one energy step needs of the rest of the game: the weapons' state, the tick's cues, the
// world it edits, the game clock and the creatures' strike service.
struct EnergyScene {
    WeaponsState& weapons;
    Events& events;
    world::World& world;
    float clock = 0.0f;
    CreatureStrikes& creatures;
};

// Where a shot leaves from: the eye, the unit aim, the muzzle, whether the player stands on the
// ground, and the hand point where the held weapon's own sounds sit.
struct ShotOrigin {
    glm::vec3 eye{0.0f};
    glm::vec3 aim{0.0f, 0.0f, -1.0f};
    glm::vec3 muzzle{0.0f};
    glm::vec3 hand{0.0f};
    bool grounded = true;
};

// The catalogue weapon of index `index`; an index beyond the catalogue is a broken invariant.
const EnergyWeapon& energy_weapon_at(uint64_t index);

// The hit kind (death style) a weapon of `family` deals to creatures.
uint8_t energy_hit_kind(EnergyFamily family);

// Sizes the heat lists to the catalogue, every weapon cold, when they do not match it.
void ensure_heat_lists(WeaponsState& weapons);

// Adds heat for a shot (or a tick of beam or charge) of weapon `index`; false when the weapon has
// overheated on it and must not fire. Dreamer mode caps heat below overheating.
bool add_heat(WeaponsState& weapons, Events& events, GameMode mode, glm::vec3 hand, uint64_t index,
              float amount);
// One tick of cooling for every weapon not firing (`held` the held weapon's index or −1); a held
// weapon that becomes ready again plays "energy_ready".
void cool_energy_weapons(WeaponsState& weapons, Events& events, int64_t held);

// Advances one bolt by a tick and applies its hit; false once it is spent or has hit.
bool energy_impact_effects(EnergyScene& scene, EnergyBolt& bolt);
// One rail shot of `weapon` from `origin`: through every body on the line, to the first block.
void fire_rail(EnergyScene& scene, const ShotOrigin& origin, const EnergyWeapon& weapon);
// The effects of a hit of `damage` and size factor `size` around `point` (`block` the block hit,
// if any).
void energy_area_effects(EnergyScene& scene, glm::vec3 point, const BlockRayHit& block,
                         const EnergyWeapon& weapon, float damage, float size);
// What `effect` does to the block hit; true when the world changed.
bool energy_block_hit(EnergyScene& scene, const BlockRayHit& block, EnergyEffect effect,
                      const EnergyWeapon& weapon);
// Appends a field of the graviton weapon at `centre` with its sound (the oldest of 12 goes).
void add_graviton_field(EnergyScene& scene, glm::vec3 centre, const EnergyWeapon& weapon);

// The graviton fields' shove on the bodies between 0.2 m and their radius: a pull or a lift draws
// them in, a push throws them out, a lift also raises them where there is headroom above their feet.
void act_energy_fields(WeaponsState& weapons, const world::World& world, CreatureStrikes& creatures);

// The energy stage of the tick, with `held` the item in hand: the weapon's motion, the cooling,
// the bolts' flight and hits (bolts launched meanwhile follow the survivors), the fields' shove and
// the ageing of the effects.
void advance_energy_stage(WeaponsState& weapons, Events& events, world::World& world, float clock, Slot held,
                          CreatureStrikes& creatures);

// The energy beams' toughness of a block: 9 for Air, Water and Lava.
float block_toughness(uint8_t block);

}  // namespace mf::game
