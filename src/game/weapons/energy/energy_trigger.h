#pragma once
// The trigger of a held energy weapon by its family: continuous beams burn while the button is
// held, a charge weapon charges and fires on release, rail and arc shots strike at once and the
// projectile families launch bolts. Every shot first asks for its heat; an overheated weapon only
// clicks. Gadgets that fire energy weapons call it with the same narrow arguments.
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/reach/held_weapon_reach.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"

namespace mf::game {

struct EnergyScene;
struct ShotOrigin;

// One tick of the trigger of the energy weapon `held` (374–473) in a living hand; `eye` is the
// eye point every aiming ray starts from, `speed` the avatar's.
void energy_trigger(EnergyScene& scene, const Player& player, Slot held, float speed, glm::vec3 eye,
                    const TriggerButtons& buttons);

// Launches one shot of a projectile family from `origin` at `power` (1 for an ordinary shot,
// 0.2–1 for a released charge): one bolt per pellet; the newest 160 bolts stay.
void fire_energy_projectile(EnergyScene& scene, const ShotOrigin& origin, const EnergyWeapon& weapon,
                            float power);

// The shot origin of the held weapon: the eye, the aim, the muzzle and the hand.
ShotOrigin energy_shot_origin(const EnergyScene& scene, const Player& player, Slot held, float speed,
                              glm::vec3 eye);

}  // namespace mf::game
