#pragma once
// The player and the plants: cutting wild plants and wheat along the aim, planting saplings,
// tilling soil with the shovel and sowing seeds on farmland; a strike that meets nothing else
// strips the leaves of the tree crown ahead, and a brisk walk through foliage rustles.
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/pockets.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct HandsState;

// Run before a block is started: true when a plant or wheat on the way to the aimed block was cut.
// `ray` is the aim's ray (`aim_ray`), `eye` the view's bobbing eye and `held` the item in hand.
bool cut_plants_along_aim(HandsState& hands, Player& player, Events& events, EffectsState& effects, Slot held,
                          float clock, const AimRecord& aim, const ViewRay& ray, glm::vec3 eye,
                          world::World& world);
// The use of a held Sapling on an aimed top face; true when the use was handled. `pack` is the
// pack in use and `selected` its selected bar slot.
bool use_sapling(HandsState& hands, const Player& player, Events& events, Pockets& pack, uint64_t selected,
                 const AimRecord& aim, world::World& world);
// Seeds on farmland or the shovel on tillable ground; true when it acted.
bool till_or_sow(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                 uint64_t selected, const AimRecord& aim, world::World& world);

// Each tick; acts only on the tick after a swing or work stroke struck (the strike flag, which
// it takes and clears). `eye` is the view's bobbing eye and `look` the look direction.
void break_foliage_around(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                          float clock, glm::vec3 eye, glm::vec3 look, world::World& world);
// Each tick: advances the saplings and the crowns the body pushes through, and rustles when the
// body moves briskly through foliage.
void rustle_foliage_near(HandsState& hands, const Player& player, Events& events, float clock,
                         world::World& world);

}  // namespace mf::game
