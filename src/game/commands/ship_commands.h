#pragma once
// The "/ship" command's words: a ship kind to launch ahead of the player, or "burn" to set the
// nearest afloat ship on fire; anything else answers with the usage line.
#include <cstdint>

namespace mf::game {

enum class ShipCommand : uint8_t { Launch, Burn, Usage };

// `word`: 0 sloop, 1 cog, 2 galleon launch that kind; 3 burns; any other code is the usage.
ShipCommand ship_command_of(uint8_t word);

}  // namespace mf::game
