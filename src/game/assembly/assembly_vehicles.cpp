// The vehicles' rows of the tick: moving every vehicle (traffic, the player's controls, sleep,
// despawning, doors) and then the block impacts and blasts they left.
#include <cmath>

#include "game/actions/aim.h"
#include "game/actions/pack_access.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/destruction/blast.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game/vehicles/vehicle_tick.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

void deal(Game& game, std::span<const PlayerHarm> harms) {
    for (const PlayerHarm& h : harms)
        hurt_player(game, h.damage, h.direction);
}

void vehicle_consequences(Game& game, size_t index, const VehicleEvents& events) {
    deal(game, apply_vehicle_events(game.vehicles, index, events, game.events, game.effects, game.player,
                                    game.clock));
}

Flow advance_vehicles_stage(Game& game, world::World& world, FrameInput& input) {
    VehiclesState& s = game.vehicles;
    if (s.vehicle_zoom == 0.0f) s.vehicle_zoom = 1.0f;
    check_vehicle_world(s, world.seed());
    spawn_traffic(s, world, game.player.position);

    if (s.vehicle_seat && s.vehicle_seat->second == 0 && game.player.health > 0.0f)
        s.drive_input =
            DriveInput{std::clamp(input.move[1], -1.0f, 1.0f), std::clamp(input.move[0], -1.0f, 1.0f),
                       input.thrust_key, input.chute_key, input.sprint_key};
    else
        s.drive_input.reset();

    for (const auto& [index, events] :
         step_vehicles(s, world, game.player, place_gravity(world), game.clock, game.events))
        vehicle_consequences(game, index, events);

    for (const auto& [i, j] : vehicle_pairs(s, game.player.position)) {
        const VehicleCrash crash = resolve_vehicle_pair(s, i, j);
        for (const CrashSide& side : crash.sides) {
            if (s.vehicle_seat && s.vehicle_seat->first == side.index && side.impact.speed > 9.0f)
                hurt_player(game, std::min((side.impact.speed - 9.0f) * 0.035f, 0.9f), game.player.velocity);
            Vehicle& v = s.vehicles[side.index];
            vehicle_consequences(game, side.index,
                                 impact_damage_events(v, vehicle_entry(v.entry), side.impact));
        }
        if (!crash.sides.empty()) push_sound_at(game.events, "veh_crash", crash.point, crash.volume, 1.0f);
    }

    if (on_foot(game, carried::ForTheVehicles) && game.player.health > 0.0f)
        if (const auto harm = strike_pedestrian(s, game.player, game.events))
            hurt_player(game, harm->damage, harm->direction);
    step_fleeing_drivers(s, world, game.player.position);
    emit_vehicle_smoke(s, world, game.player.position, game.clock, game.events);
    step_vehicle_debris(s, world);
    advance_wreck_effects(s.wreck_effects, world);
    despawn_vehicles(s, game.player.position);
    ease_vehicle_doors(s);
    s.horn_cooldown = std::max(0.0f, s.horn_cooldown - 1.0f / 60.0f);
    const CameraRide ride = vehicle_camera_ride(game);
    update_vehicle_chase_camera(s.camera, s.vehicles, ride, {input.look[0], input.look[1]});
    return Flow::Next;
}

Flow apply_vehicle_impacts_stage(Game& game, world::World& world, FrameInput&) {
    VehiclesState& s = game.vehicles;
    const std::vector<VehicleHit> hits = std::exchange(s.vehicle_impacts, {});
    for (const VehicleHit& hit : hits) {
        if (!(hit.speed >= 2.0f) || !(hit.speed >= 18.0f || hit.normal.y < 0.7f)) continue;
        const RamResult ram = ram_blocks(game.destruction, world, hit.point, hit.normal, hit.energy,
                                         hit.radius, RamKind::Impact);
        apply_queued_damage(game);
        if (hit.vehicle >= s.vehicles.size()) continue;
        Vehicle& v = s.vehicles[hit.vehicle];
        const float mass = vehicle_entry(v.entry).mass;
        const float E = ram.spent, f = ram.resisting;
        if (ram.broken == 0 || f >= 0.5f) {
            if (E > 0.0f) {
                const float K = 0.5f * mass * glm::dot(v.velocity, v.velocity);
                if (K > 1.0f) v.velocity *= std::sqrt(std::clamp(1.0f - E / K, 0.0f, 1.0f));
            }
        } else {
            // The vehicle ploughs on through what broke, losing speed along its travel.
            const float len = glm::length(hit.normal);
            const glm::vec3 n = len > 0.0f && std::isfinite(len) ? -hit.normal / len : glm::vec3(0.0f);
            const float sp = hit.speed;
            const float lost =
                mass <= 0.0f
                    ? 0.25f * sp
                    : std::min(
                          (1.0f - f) * std::sqrt(2.0f * std::max(0.5f * mass * sp * sp - E, 0.0f) / mass),
                          sp) +
                          0.25f * sp;
            v.velocity -= n * lost;
            v.at_rest = false;
        }
    }
    for (const VehicleBlast& blast : std::exchange(s.blast_requests, {})) {
        explode_blocks(game.destruction, world, blast.centre, blast.strength, false);
        apply_queued_damage(game);
    }
    for (const MovingSphere& m : moving_vehicle_spheres(s.vehicles, game.player.position))
        push_rubble_from_sphere(game.destruction.rubble, m.centre, m.radius, m.velocity);
    return Flow::Next;
}

// Getting in and out, and the keys of the seat; the phases that move the player run in the
// player stage.
// Fuel (coal, charcoal, a lava bucket) or the repair hammer used on the vehicle in reach.
bool use_item_on_vehicle(Game& game, FrameInput& input) {
    VehiclesState& s = game.vehicles;
    if (!input.use_key || !on_foot(game, carried::ForTheVehicles)) return false;
    const Slot held = held_item(game.items, game.player.mode);
    const bool fuel = held == item::CoalOre || held == item::Charcoal || held == item::LavaBucket;
    if (!fuel && held != item::Warhammer) return false;
    const auto found = find_boarding_door(s.vehicles, game.player.position, 3.5f);
    if (!found) return false;
    Vehicle& v = s.vehicles[found->vehicle];
    if (!fuel) {
        repair_vehicle(v, game.events);
    } else if (refuel_vehicle(v, held == item::LavaBucket, game.events) &&
               game.player.mode == GameMode::Normal) {
        Pockets& pack = pack_in_use(game.items, game.player.mode);
        take_one_held(pack, game.items.selected);
        if (held == item::LavaBucket) give_to_pack(pack, item::Bucket, 1);
    }
    input.use_key = 0;
    input.use_held = 0;
    input.enter_key = 0;
    return true;
}

// The use button gets into the vehicle under the aim, at its door in reach (the enter key takes
// the nearest door of any vehicle); seated, it gets out as the enter key does. Pressed at anything
// else it is left to the other actions, so that a rocket or a block is placed beside a vehicle.
void use_button_on_vehicle(Game& game, const world::World& world, FrameInput& input, VehicleKeys& keys) {
    VehiclesState& s = game.vehicles;
    if (!input.use_key || ride_under_way(s)) return;
    if (s.vehicle_seat) {
        keys.enter = 1;
        return;
    }
    if (keys.enter || keys.drive) return;
    const AimRay ray =
        aim_ray(game.player, view_bob_offset(game.player), hand_item_transform(game.player, world));
    const auto aimed = vehicle_under_aim(s.vehicles, ray.origin, ray.direction, kReach);
    if (!aimed) return;
    keys.enter = 1;
    keys.aimed = aimed;
    input.use_key = 0;
    input.use_held = 0;
}

Flow vehicle_input_stage(Game& game, world::World& world, FrameInput& input) {
    if (!(game.player.health > 0.0f)) return Flow::Next;
    VehiclesState& s = game.vehicles;
    use_item_on_vehicle(game, input);
    VehicleKeys keys{input.enter_key,  input.drive_key,  input.craft_key, input.horn_key,
                     input.lights_key, input.toggle_key, input.unflip_key};
    use_button_on_vehicle(game, world, input, keys);
    const VehicleKeysOutcome out = vehicle_keys(s, game.player, keys, world, game.events);
    if (out.boarding) {
        // Getting in lets go of the keys too.
        input.use_key = 0;
        input.use_held = 0;
    }
    if (out.harm) hurt_player(game, out.harm->damage, out.harm->direction);
    if (!on_foot(game, carried::ForTheVehicles)) {
        input.fly_key = 0;
        input.craft_key = 0;
        input.unflip_key = 0;
    }
    input.enter_key = 0;
    input.drive_key = 0;
    return Flow::Next;
}

constexpr TickRow kVehiclesRows[] = {
    glue_row<advance_vehicles_stage>("advance_vehicles", "apply_craft_edits"),
    glue_row<apply_vehicle_impacts_stage>("apply_vehicle_impacts", "advance_vehicles"),
    glue_row<vehicle_input_stage>("vehicle_input", "vehicle_wheel"),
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
    const VehiclesState& s = game.vehicles;
    CameraRide ride;
    ride.zoom = game.vehicles.vehicle_zoom;
    if (s.vehicle_seat) {
        ride.vehicle = s.vehicle_seat->first;
        ride.riding = true;
        ride.seat = s.vehicle_seat->second;
    } else if (ride_under_way(s)) {
        ride.vehicle = s.ride_vehicle;
    }
    return ride;
}

std::span<const TickRow> vehicles_glue_rows() {
    return kVehiclesRows;
}

}  // namespace mf::game
