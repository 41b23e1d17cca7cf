// The vehicles' rows of the tick: the wheel on the chase camera's zoom, the keys of getting in and
// out and of the seat, moving every vehicle (traffic, the player's controls, sleep, despawning,
// doors), the block impacts and blasts they left, and the ride that moves the player in place of
// the walk. What they do to the player, the pack and the
// effects goes out as notices; the blocks they ram answer at once.
#include <algorithm>
#include <span>
#include <utility>

#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/stage.h"
#include "game/core/reach/strike_services.h"
#include "game/core/camera/zoom_wheel.h"
#include "game/destruction/blast.h"
#include "game/destruction/destruction_state.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/items/slot.h"
#include "game/records/tick_step.h"
#include "game/records/wreck_effects.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game/vehicles/vehicle_tick.h"
#include "game/vehicles/vehicles_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The wheel steps the chase camera's zoom while the player rides or gets in or out.
void vehicle_wheel_stage(VehiclesState& s, TickContext& tick) {
    if (!player_on_foot(s)) zoom_wheel(tick.views.selected_slot, tick.input, s.vehicle_zoom, 0.4f, 2.6f);
}

void advance_vehicles_stage(VehiclesState& s, TickContext& tick) {
    Player& player = tick.player;
    const FrameInput& input = tick.input;
    if (s.vehicle_zoom == 0.0f) s.vehicle_zoom = 1.0f;
    check_vehicle_world(s, tick.world.seed());
    spawn_traffic(s, tick.world, player.position);

    if (s.vehicle_seat && s.vehicle_seat->second == 0 && player.health > 0.0f)
        s.drive_input =
            DriveInput{std::clamp(input.move[1], -1.0f, 1.0f), std::clamp(input.move[0], -1.0f, 1.0f),
                       input.thrust_key, input.chute_key, input.sprint_key};
    else
        s.drive_input.reset();

    // The debris of each vehicle's events comes first, then the blows they deal.
    VehicleAftermath aftermath;
    const auto consequences = [&](size_t index, const VehicleEvents& events) {
        for (const PlayerHarm& harm :
             apply_vehicle_events(s, index, events, tick.events, aftermath, player, tick.clock))
            aftermath.steps.emplace_back(harm);
    };
    for (const auto& [index, events] :
         step_vehicles(s, tick.world, player, tick.views.gravity, tick.clock, tick.events))
        consequences(index, events);

    for (const auto& [i, j] : vehicle_pairs(s, player.position)) {
        const VehicleCrash crash = resolve_vehicle_pair(s, i, j);
        for (const CrashSide& side : crash.sides) {
            if (s.vehicle_seat && s.vehicle_seat->first == side.index && side.impact.speed > 9.0f)
                aftermath.steps.emplace_back(
                    HurtPlayer{std::min((side.impact.speed - 9.0f) * 0.035f, 0.9f), player.velocity});
            Vehicle& v = s.vehicles[side.index];
            consequences(side.index, impact_damage_events(v, vehicle_entry(v.entry), side.impact));
        }
        if (!crash.sides.empty()) push_sound_at(tick.events, "veh_crash", crash.point, crash.volume, 1.0f);
    }

    // Whether a blow above felled the player is only known once it is dealt: the strike asks again.
    if (player_on_foot(s) && player.health > 0.0f)
        if (const auto struck = strike_pedestrian(s, player)) aftermath.steps.emplace_back(*struck);
    step_fleeing_drivers(s, tick.world, player.position);
    emit_vehicle_smoke(s, tick.world, player.position, tick.clock, tick.events);
    step_vehicle_debris(s, tick.world);
    advance_wreck_effects(s.wreck_effects, tick.world);
    despawn_vehicles(s, player.position);
    ease_vehicle_doors(s);
    s.horn_cooldown = std::max(0.0f, s.horn_cooldown - kTick);
    update_vehicle_chase_camera(s.camera, s.vehicles, vehicle_camera_ride(s), {input.look[0], input.look[1]});
    if (!aftermath.steps.empty()) post_notice(tick.events, std::move(aftermath));
}

// Each ram's answer slows its vehicle at once, and what it broke is handed on before the next ram.
void apply_vehicle_impacts_stage(VehiclesState& s, TickContext& tick) {
    DestructionState& destruction = tick.services.destruction;
    for (const VehicleHit& hit : std::exchange(s.vehicle_impacts, {})) {
        if (!impact_rams_blocks(hit)) continue;
        const RamResult ram = ram_blocks(destruction, tick.world, hit.point, hit.normal, hit.energy,
                                         hit.radius, RamKind::Impact);
        tick.services.aftermath.drain_destruction();
        take_ram(s, hit, ram);
    }
    for (const VehicleBlast& blast : std::exchange(s.blast_requests, {})) {
        explode_blocks(destruction, tick.world, blast.centre, blast.strength, false);
        tick.services.aftermath.drain_destruction();
    }
    for (const MovingSphere& m : moving_vehicle_spheres(s.vehicles, tick.player.position))
        push_rubble_from_sphere(destruction.rubble, m.centre, m.radius, m.velocity);
}

// Fuel (coal, charcoal, a lava bucket) or the repair hammer used on the vehicle in reach.
bool use_item_on_vehicle(VehiclesState& s, TickContext& tick) {
    FrameInput& input = tick.input;
    if (!input.use_key || !player_on_foot(s)) return false;
    const Slot held = tick.views.held_item;
    const bool fuel = held == item::CoalOre || held == item::Charcoal || held == item::LavaBucket;
    if (!fuel && held != item::Warhammer) return false;
    const auto found = find_boarding_door(s.vehicles, tick.player.position, 3.5f);
    if (!found) return false;
    Vehicle& v = s.vehicles[found->vehicle];
    if (!fuel) {
        repair_vehicle(v, tick.events);
    } else if (refuel_vehicle(v, held == item::LavaBucket, tick.events) &&
               tick.player.mode == GameMode::Normal) {
        post_notice(tick.events, HeldItemSpent{held == item::LavaBucket ? Slot{item::Bucket} : kEmptyHand});
    }
    input.use_key = 0;
    input.use_held = 0;
    input.enter_key = 0;
    return true;
}

// The use button gets into the vehicle under the aim, at its door in reach (the enter key takes
// the nearest door of any vehicle); seated, it gets out as the enter key does. Pressed at anything
// else it is left to the other actions, so that a rocket or a block is placed beside a vehicle.
void use_button_on_vehicle(VehiclesState& s, const ViewRay& look, FrameInput& input, VehicleKeys& keys) {
    if (!input.use_key || ride_under_way(s)) return;
    if (s.vehicle_seat) {
        keys.enter = 1;
        return;
    }
    if (keys.enter || keys.drive) return;
    const auto aimed = vehicle_under_aim(s.vehicles, look.origin, look.direction, kReach);
    if (!aimed) return;
    keys.enter = 1;
    keys.aimed = aimed;
    input.use_key = 0;
    input.use_held = 0;
}

// Getting in and out, and the keys of the seat; the phases that move the player run in the
// player stage.
void vehicle_input_stage(VehiclesState& s, TickContext& tick) {
    if (!(tick.player.health > 0.0f)) return;
    FrameInput& input = tick.input;
    use_item_on_vehicle(s, tick);
    VehicleKeys keys{input.enter_key,  input.drive_key,  input.craft_key, input.horn_key,
                     input.lights_key, input.toggle_key, input.unflip_key};
    use_button_on_vehicle(s, tick.views.look, input, keys);
    const VehicleKeysOutcome out = vehicle_keys(s, tick.player, keys, tick.world, tick.events);
    if (out.boarding) {
        // Getting in lets go of the keys too.
        input.use_key = 0;
        input.use_held = 0;
    }
    if (out.harm) post_notice(tick.events, *out.harm);
    if (!player_on_foot(s)) {
        input.fly_key = 0;
        input.craft_key = 0;
        input.unflip_key = 0;
    }
    input.enter_key = 0;
    input.drive_key = 0;
}

// Getting in or out, a tumble, or the seat moves the player in place of the walk, and the hurt of
// it lands at once. A ride under way claims the player: the beasts hunt, then the tick goes on to
// the aim.
void ride_stage(VehiclesState& s, TickContext& tick) {
    const RideStep step = ride_step(s, tick.player, tick.world, tick.events);
    for (const PlayerHarm& h : step.harms)
        tick.services.avatar.hurt(h.damage, h.direction);
    if (step.riding) tick.claim = Claim::Ride;
}

constexpr TickRow kVehiclesRows[] = {
    row<advance_vehicles_stage>("advance_vehicles", "apply_craft_edits"),
    row<apply_vehicle_impacts_stage>("apply_vehicle_impacts", "advance_vehicles"),
    row<vehicle_wheel_stage>("vehicle_wheel", "craft_input"),
    row<vehicle_input_stage>("vehicle_input", "vehicle_wheel"),
    row<ride_stage>("ride_vehicle", "look_and_flight"),
};

}  // namespace

extern constexpr std::span<const TickRow> vehicles_rows = kVehiclesRows;

}  // namespace mf::game
