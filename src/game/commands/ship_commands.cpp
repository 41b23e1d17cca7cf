#include "game/commands/ship_commands.h"

namespace mf::game {

ShipCommand ship_command_of(uint8_t word) {
    if (word < 3) return ShipCommand::Launch;
    return word == 3 ? ShipCommand::Burn : ShipCommand::Usage;
}

}  // namespace mf::game
