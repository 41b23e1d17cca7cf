#pragma once
// Cave props and flora props in the player's hands: taking the aimed one whole, or mining it
// until it breaks, and giving its drops to the pack.
#include <cstdint>
#include <span>
#include <string_view>

#include "world/biomes/prop_yields.h"

namespace mf::world {
class World;
struct StandingProp;
}  // namespace mf::world

namespace mf::game {

struct Game;

// Adds each drop to the pack whole or not at all, with one chat line of what was added.
void grant_drops(Game& game, std::span<const world::PropDrop> drops);
// Takes the aimed prop whole; true when the action was spent (taken, or refused as too much).
bool pick_cave_prop(Game& game, world::World& world);
bool pick_flora_prop(Game& game, world::World& world);
// One tick of the mine action on the aimed prop.
void mine_cave_prop(Game& game, world::World& world, bool mine_held);
void mine_flora_prop(Game& game, world::World& world, bool mine_held);

// The flora layer index (0..14) of a catalogue layer name.
uint8_t flora_layer_index(std::string_view layer);
// The catalogue's id and name of a standing prop; "" beyond the catalogue.
std::string_view cave_prop_id(uint32_t entry);
std::string_view cave_prop_name(uint32_t entry);
std::string_view flora_prop_id(uint32_t entry);
std::string_view flora_prop_name(uint32_t entry);
uint8_t flora_prop_layer(uint32_t entry);

}  // namespace mf::game
