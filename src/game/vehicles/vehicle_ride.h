#pragma once
// Getting into vehicles and out again: which vehicle and door the player on foot can use, the
// vehicle keys (getting in or taking the wheel from a townsperson, getting out or bailing out,
// changing seats, the horn, the lights, the free look, putting an overturned vehicle back on its
// wheels), and the phases that walk the player to the door, open it, climb in and out; seated, the
// player rides at the seat.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/vehicles/vehicle_life.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Vehicle;
struct VehicleEntry;
struct VehiclesState;

// The vehicle (index) and the catalogue door the player at `player` can use within `reach`:
// door exit points within reach (up to the vehicle's height + 2.5 above or below), or, standing
// right at a vehicle's body, its nearest door at half its distance; the nearest wins.
struct BoardingDoor {
    uint32_t vehicle = 0;
    uint32_t door = 0;
};
std::optional<BoardingDoor> find_boarding_door(std::span<const Vehicle> vehicles, glm::vec3 player,
                                               float reach);
// The vehicle whose body (its catalogue box, from its base up to its height) the look ray from
// `origin` along the unit `direction` meets first within `reach` metres; none when it meets none.
std::optional<uint32_t> vehicle_under_aim(std::span<const Vehicle> vehicles, glm::vec3 origin,
                                          glm::vec3 direction, float reach);
// Where a rider steps out of door `door` in the vehicle frame (a vehicle without doors has its
// one opening on the left).
glm::vec3 door_point(const VehicleEntry& entry, uint32_t door);

// Fuel poured into the vehicle's tank: the whole tank (`whole`) or 10; false (nothing used) for a
// vehicle without a tank or with a full one. The chat line and the cue follow either way.
bool refuel_vehicle(Vehicle& v, bool whole, Events& events);
// The repair hammer: every part and the body mended by a third, an overturned vehicle righted;
// a burning or wrecked vehicle is beyond repair.
void repair_vehicle(Vehicle& v, Events& events);

// The phases of getting in and out: the walk to the vehicle, then the boarding stages of the
// same numbers (the door, getting in, getting out, pulling an occupant out).
enum class RidePhase : uint8_t {
    Approach = 0,
    OpenDoor = 1,
    ClimbIn = 2,
    SeatChange = 3,
    ClimbOut = 4,
    Hijack = 5
};
// Faster than this (m/s) getting out is a bail-out.
inline constexpr float kBailOutSpeed = 9.0f;

// The vehicle keys of one tick (each pressed this tick).
struct VehicleKeys {
    uint8_t enter = 0;  // get in (any free seat) or out
    uint8_t drive = 0;  // get in at the wheel, taking it from a townsperson
    uint8_t change_seat = 0;
    uint8_t horn = 0;
    uint8_t lights = 0;
    uint8_t toggle = 0;
    uint8_t unflip = 0;
    // Getting in with the use button: only this vehicle (the one under the aim) is boarded.
    std::optional<uint32_t> aimed;
};
// What the keys did that other systems must see: a boarding started (the player lets go of what
// it holds), and the harm of a bail-out.
struct VehicleKeysOutcome {
    bool boarding = false;
    std::optional<PlayerHarm> harm;
};
// Getting out takes the seat's own side, else its far side, where the player's box stands clear;
// with both shut the rider stays seated.
VehicleKeysOutcome vehicle_keys(VehiclesState& s, Player& player, const VehicleKeys& keys,
                                const world::World& world, Events& events);

// The riding part of the player stage: the phases of getting in or out, or sitting at the seat.
// `riding` when the player is in a vehicle or on the way (the rest of the player stage then
// waits); `harms` for the assembly to deal.
struct RideStep {
    bool riding = false;
    std::vector<PlayerHarm> harms;
};
RideStep ride_step(VehiclesState& s, Player& player, const world::World& world, Events& events);

// Where the walk to seat `seat` ends: the boarding's stand point beside the vehicle, in the world.
glm::vec3 boarding_stand_world(const Vehicle& v, uint32_t seat);

// After a load: the player sits again in the seat a restored vehicle was saved with, when the
// player lives, the vehicle is no wreck and the seat exists and is free. Every saved seat mark is
// cleared either way; true when seated.
bool take_saved_seat(VehiclesState& s, Player& player);

}  // namespace mf::game
