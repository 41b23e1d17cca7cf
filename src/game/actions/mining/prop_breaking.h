#pragma once
// Breaking the ground props (pebbles, rocks, logs, bushes, flowers …) by tapping or holding the
// primary action, and what each kind gives.
#include <array>
#include <cstdint>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct HandsState;

// The forage stacks of a kind (fruit, flowers, shells …), in order; empty for most kinds.
std::vector<Stack> prop_forage_loot(uint16_t kind);
// The forage stacks, then the kind's block drops as items.
std::vector<Stack> ground_prop_loot(uint16_t kind);

// One press of the primary action on the aimed prop. `pack` is the pack in use and `selected` its
// selected bar slot.
void tap_ground_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                     Pockets& pack, uint64_t selected, world::World& world);
// One tick of holding the action on the aimed prop.
void hold_ground_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects,
                      AimRecord& aim, Pockets& pack, uint64_t selected, float clock, world::World& world,
                      bool allowed);
// Breaks the prop at the cell now: its block drops fly out, its forage goes to the pack.
void break_ground_prop(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                       AimRecord& aim, Pockets& pack, world::World& world,
                       const std::array<int32_t, 3>& cell);

}  // namespace mf::game
