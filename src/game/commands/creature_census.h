#pragma once
// The creature chat commands: the census of the creatures around the player and the summoning of
// one creature in front of them. Both answer only through the game's chat lines.
#include <cstdint>
#include <string>
#include <string_view>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The census of the living creatures within 80 of the player: a summary line, then the species
// nearest first, four to a line; a note when the creature simulation is off.
void mobs_chat_command(Game& game);
// Places one creature of `kind` 5 ahead of the player's view, facing them, and says what it is;
// "no room" when there is no place for it. A kind beyond the roster does nothing.
void summon_creature(Game& game, const world::World& world, uint16_t kind);
// A roster label in the player's language ("creatures.legion.<field>.<value key>"), else the value.
std::string legion_label(std::string_view field, std::string_view value);

}  // namespace mf::game
