// The spacecraft's glue: the pilot's step at a rocket's helm, which stills the avatar and lets the
// beasts hunt, the moves after travel, which carry the avatar, the rocket held and the chunks'
// wait together, and the "/spaceship" command's smoke for the vehicles.
#include <cmath>
#include <glm/geometric.hpp>

#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/core/events.h"
#include "game/core/player_pose.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/spacecraft/flight/rocket_probes.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_look.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/vehicles/smoke_puffs.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::game {
bool pilot_rocket(Game& game, const world::World& world, const FrameInput& input) {
    const bool airless = world.kind() == world::WorldKind::Moon;
    if (!pilot_rocket(game.spacecraft, game.player, game.events, pack_in_use(game.items, game.player.mode),
                      input, game.clock, seat_hip_height(), airless, world))
        return false;
    if (game.spacecraft.rocket) {
        // Seated at the controls.
        AvatarState& a = game.avatar;
        a.gait_weight = a.speed = a.air_weight = 0.0f;
        a.swim_weight *= 0.8f;
        step_hostile_creatures(game, world);
    }
    return true;
}

void teleport_player(Game& game, const world::World& world, glm::vec3 p, float drop) {
    Player& player = game.player;
    player.position = player.prev_position = p;
    player.velocity = player.prev_velocity = glm::vec3(0.0f);
    player.flying = 0;
    player.crouched = 0;
    player.grounded = 0;
    game.avatar.hang.reset();
    game.avatar.climb.reset();
    // A drop of more than 2 m is slowed to the ground.
    game.avatar.descent_time = drop > 2.0f ? drop / 3.5f + 4.0f : 0.0f;
    game.avatar.descent_floor = p.y - drop;
    renew_feet_water(player, game.avatar, probe_water_surface(world, p, false), false);
    const auto [ready, total] = world::chunks_ready_around(world, p.x, p.y, p.z, 2);
    game.wait_for_chunks = ready < total ? 1 : 0;
    SpacecraftState& sc = game.spacecraft;
    if (!sc.rocket || *sc.rocket >= sc.rockets.size()) return;
    saved::Vessel& v = sc.rockets[*sc.rocket];
    v.position = p + glm::vec3(0.0f, 2.0f, 0.0f);
    v.tilt = glm::vec2(0.0f);
    v.velocity = glm::vec3(0.0f);
    v.flying = true;
    player.position = player.prev_position =
        rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, seat_hip_height(), 0.0f);
    player.yaw = player.body_yaw = v.yaw;
}

// ---- the crafts' glue

void spacecraft_chat_command(Game& game, const world::World& world, std::string_view text) {
    take_smoke_puffs(game.vehicles, spacecraft_chat_command(game.spacecraft, game.player, game.events, world,
                                                            text, game.clock));
}

}  // namespace mf::game
