// The vehicles' glue: the block impacts and blasts the vehicles left, which the destruction of
// blocks answers within the stage, and the riding part of the player stage.
#include <utility>
#include <vector>

#include "game/assembly.h"
#include "game/destruction/blast.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicle_tick.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

void deal(Game& game, std::span<const PlayerHarm> harms) {
    for (const PlayerHarm& h : harms)
        hurt_player(game, h.damage, h.direction);
}

// Each ram's answer slows its vehicle at once, and what it broke is drained into the game before
// the next ram, so the step needs the vehicles' and the destruction's states together.
Flow apply_vehicle_impacts_stage(Game& game, world::World& world, FrameInput&) {
    VehiclesState& s = game.vehicles;
    const std::vector<VehicleHit> hits = std::exchange(s.vehicle_impacts, {});
    for (const VehicleHit& hit : hits) {
        if (!impact_rams_blocks(hit)) continue;
        const RamResult ram = ram_blocks(game.destruction, world, hit.point, hit.normal, hit.energy,
                                         hit.radius, RamKind::Impact);
        apply_queued_damage(game);
        take_ram(s, hit, ram);
    }
    for (const VehicleBlast& blast : std::exchange(s.blast_requests, {})) {
        explode_blocks(game.destruction, world, blast.centre, blast.strength, false);
        apply_queued_damage(game);
    }
    for (const MovingSphere& m : moving_vehicle_spheres(s.vehicles, game.player.position))
        push_rubble_from_sphere(game.destruction.rubble, m.centre, m.radius, m.velocity);
    return Flow::Next;
}

constexpr TickRow kVehiclesRows[] = {
    glue_row<apply_vehicle_impacts_stage>("apply_vehicle_impacts", "advance_vehicles"),
};

}  // namespace

bool ride_vehicle(Game& game, const world::World& world) {
    const RideStep step = ride_step(game.vehicles, game.player, world, game.events);
    deal(game, step.harms);
    if (!step.riding) return false;
    step_hostile_creatures(game, world);
    return true;
}

CameraRide vehicle_camera_ride(const Game& game) {
    return vehicle_camera_ride(game.vehicles);
}

void struck_by_vehicle(Game& game, const StruckByVehicle& struck) {
    if (!(game.player.health > 0.0f)) return;
    game.player.velocity = struck.thrown;
    push_sound_at(game.events, "veh_crash", game.player.position, 0.7f, 1.3f);
    hurt_player(game, struck.blow.damage, struck.blow.direction);
}

std::span<const TickRow> vehicles_glue_rows() {
    return kVehiclesRows;
}

}  // namespace mf::game
