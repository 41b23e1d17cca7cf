// The spacecraft's glue: the moves after travel, which carry the avatar, the rocket held and the
// chunks' wait together, and the "/spaceship" command's smoke for the vehicles.
#include <string_view>

#include "game/assembly.h"
#include "game/avatar/travel/placement.h"
#include "game/game.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/vehicles/smoke_puffs.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::game {

void teleport_player(Game& game, const world::World& world, glm::vec3 p, float drop) {
    set_down_at(game.player, game.avatar, world, p, drop);
    const auto [ready, total] = world::chunks_ready_around(world, p.x, p.y, p.z, 2);
    game.wait_for_chunks = ready < total ? 1 : 0;
    carry_held_rocket(game.spacecraft, game.player, p, seat_hip_height());
}

// ---- the crafts' glue

void spacecraft_chat_command(Game& game, const world::World& world, std::string_view text) {
    take_smoke_puffs(game.vehicles, spacecraft_chat_command(game.spacecraft, game.player, game.events, world,
                                                            text, game.clock));
}

}  // namespace mf::game
