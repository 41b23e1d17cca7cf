#pragma once
// The "/ship" command (a ship launched ahead of the player, or the nearest afloat ship set on
// fire) and taking a ship's helm.
#include <cstdint>
#include <string_view>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The player takes the helm of ship `index` (a valid index), or is told the ship burns.
void ship_helm_notice(Game& game, uint64_t index);
// `word`: 0 sloop, 1 cog, 2 galleon launch that ship; 3 burn sets the nearest afloat ship on fire.
void ship_chat_command(Game& game, const world::World& world, uint8_t word);

}  // namespace mf::game
