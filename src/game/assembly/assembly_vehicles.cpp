// The vehicles' glue: the riding part of the player stage, the ride the cameras follow, and a
// vehicle's strike on the walking player, which the avatar, the hands and a rowed boat take together.
#include <span>

#include "game/assembly.h"
#include "game/game.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_ride.h"
#include "world/stream/world.h"

namespace mf::game {

bool ride_vehicle(Game& game, const world::World& world) {
    const RideStep step = ride_step(game.vehicles, game.player, world, game.events);
    for (const PlayerHarm& h : step.harms)
        hurt_player(game, h.damage, h.direction);
    if (!step.riding) return false;
    step_hostile_creatures(game, world);
    return true;
}

void struck_by_vehicle(Game& game, const StruckByVehicle& struck) {
    if (!(game.player.health > 0.0f)) return;
    game.player.velocity = struck.thrown;
    push_sound_at(game.events, "veh_crash", game.player.position, 0.7f, 1.3f);
    hurt_player(game, struck.blow.damage, struck.blow.direction);
}

}  // namespace mf::game
