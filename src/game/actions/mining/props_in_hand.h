#pragma once
// Cave props and flora props in the player's hands: taking the aimed one whole, or mining it
// until it breaks, and giving its drops to the pack.
#include <cstdint>
#include <span>
#include <string_view>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "world/biomes/prop_yields.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
struct StandingProp;
}  // namespace mf::world

namespace mf::game {

struct EffectsState;
struct HandsState;

// Adds each drop to the pack whole or not at all, with one chat line of what was added.
void grant_drops(Events& events, Pockets& pack, std::span<const world::PropDrop> drops);
// Takes the aimed prop whole; true when the action was spent (taken, or refused as too much).
// `pack` is the pack in use and `selected` its selected bar slot.
bool pick_cave_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                    uint64_t selected, world::World& world);
bool pick_flora_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                     uint64_t selected, world::World& world);
// One tick of the mine action on the aimed prop.
void mine_cave_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                    Pockets& pack, uint64_t selected, float clock, world::World& world, bool mine_held);
void mine_flora_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                     Pockets& pack, uint64_t selected, float clock, world::World& world, bool mine_held);

// The flora layer index (0..14) of a catalogue layer name.
uint8_t flora_layer_index(std::string_view layer);
// The catalogue's id and name of a standing prop; "" beyond the catalogue.
std::string_view cave_prop_id(uint32_t entry);
std::string_view cave_prop_name(uint32_t entry);
std::string_view flora_prop_id(uint32_t entry);
std::string_view flora_prop_name(uint32_t entry);
uint8_t flora_prop_layer(uint32_t entry);

}  // namespace mf::game
