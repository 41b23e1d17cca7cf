// The spacecraft's glue: the "/spaceship" command's smoke for the vehicles.
#include <string_view>

#include "game/assembly.h"
#include "game/game.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/vehicles/smoke_puffs.h"
#include "world/stream/world.h"

namespace mf::game {

// ---- the crafts' glue

void spacecraft_chat_command(Game& game, const world::World& world, std::string_view text) {
    take_smoke_puffs(game.vehicles, spacecraft_chat_command(game.spacecraft, game.player, game.events, world,
                                                            text, game.clock));
}

}  // namespace mf::game
