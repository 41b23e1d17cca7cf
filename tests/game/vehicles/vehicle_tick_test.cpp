// The vehicle stages of the tick: a traffic driver's pedals, vehicles meeting, a walker struck,
// smoke puffs and their lives, falling debris and the doors of a ride.
#include "game/vehicles/vehicle_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/blast.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// Facing +z (yaw π) toward a route end 40 ahead; forward speed s.
Vehicle on_route(float s) {
    Vehicle v = new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), base::kPi);
    v.route = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 40.0f}, 0.0f, 0.0f};
    v.drive_mode = 1;
    v.velocity = {0.0f, 0.0f, s};
    return v;
}

// Without anyone ahead the driver holds 5.5: throttle (5.5 − s)/2 within −1..0.7.
TEST(VehicleTick, ATrafficDriverHoldsItsCruisingSpeed) {
    for (const auto& [s, throttle] : {std::pair{0.0f, 0.7f},
                                      {4.5f, 0.5f},
                                      {5.0f, 0.25f},
                                      {5.5f, 0.0f},
                                      {6.0f, -0.25f},
                                      {7.5f, -1.0f},
                                      {9.0f, -1.0f}}) {
        Events events;
        Vehicle v = on_route(s);
        EXPECT_NEAR(traffic_driver_input(v, std::nullopt, events).throttle, throttle, 1e-5f) << s;
    }
    // Waiting at an end it turns on the spot and loses a tenth of its speed a tick.
    Events events;
    Vehicle v = on_route(2.0f);
    v.velocity.y = -1.0f;
    v.route.wait = 1.0f;
    const DriveInput in = traffic_driver_input(v, std::nullopt, events);
    EXPECT_EQ(in.throttle, 0.0f);
    EXPECT_NEAR(v.velocity.z, 1.8f, 1e-6f);
    EXPECT_NEAR(v.velocity.y, -0.9f, 1e-6f);
}

// Within 3 of its end the driver has arrived: it brakes with no keys held, waits 2.2 s and heads
// for the other end; 3 away it still drives on.
TEST(VehicleTick, ADriverArrivesWithinThreeOfItsEnd) {
    for (const auto& [z, arrived] : {std::pair{38.0f, true}, {37.0f, false}}) {
        Events events;
        Vehicle v = on_route(0.0f);
        v.position.z = z;
        const DriveInput in = traffic_driver_input(v, std::nullopt, events);
        if (arrived) {
            EXPECT_EQ(in.throttle, -1.0f);
            EXPECT_EQ(in.steer, 0.0f);
            EXPECT_EQ(in.up_key, 0);
            EXPECT_EQ(in.down_key, 0);
            EXPECT_EQ(in.boost_key, 0);
            EXPECT_EQ(v.route.wait, 2.2f);
            EXPECT_EQ(v.drive_mode, 0);
        } else {
            EXPECT_NEAR(in.throttle, 0.7f, 1e-6f) << "cruising from a stop";
            EXPECT_EQ(v.route.wait, 0.0f);
            EXPECT_EQ(v.drive_mode, 1);
        }
    }
}

// A walker within 9 ahead (the direction to them 0.6 or more along the car's heading) makes the
// driver brake while it rolls faster than 0.3 and then wait; one farther or off to the side does
// not.
TEST(VehicleTick, ADriverBrakesForAWalkerAhead) {
    struct Case {
        glm::vec3 walker;
        float s, throttle;
    };
    for (const Case c : {Case{{0.0f, 0.0f, 5.0f}, 2.0f, -1.0f},  // straight ahead
                         Case{{0.0f, 0.0f, 5.0f}, 0.31f, -1.0f},
                         Case{{0.0f, 0.0f, 5.0f}, 0.29f, 0.0f},    // all but stopped: it waits
                         Case{{5.0f, 0.0f, 5.0f}, 2.0f, -1.0f},    // 0.71 along
                         Case{{6.0f, 0.0f, 4.0f}, 2.0f, 0.7f},     // 0.55 along: drives on
                         Case{{0.0f, 0.0f, 9.5f}, 2.0f, 0.7f}}) {  // beyond 9
        Events events;
        Vehicle v = on_route(c.s);
        const float throttle = traffic_driver_input(v, c.walker, events).throttle;
        // Driving on it makes for 5.5: (5.5 - 2) / 2, held to 0.7.
        EXPECT_NEAR(throttle, c.throttle, 1e-5f) << c.walker.x << " " << c.walker.z << " " << c.s;
    }
}

// Two hatchbacks (3.9 long) touch when their centres are within 0.45·3.9·2 = 3.51.
TEST(VehicleTick, VehiclesTouchWithinTheirRadii) {
    for (const auto& [d, touch] : {std::pair{3.5f, true}, {3.52f, false}}) {
        VehiclesState s;
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {0.0f, 0.0f, 0.0f}, 0.0f));
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {d, 0.0f, 0.0f}, 0.0f));
        resolve_vehicle_pair(s, 0, 1);
        if (touch) {
            // Pushed apart to exactly the sum of the radii, each by half the overlap.
            EXPECT_NEAR(s.vehicles[1].position.x - s.vehicles[0].position.x, 3.51f, 1e-5f);
            EXPECT_NEAR(s.vehicles[0].position.x, -0.005f, 1e-5f);
        } else {
            EXPECT_EQ(s.vehicles[1].position.x, d);
        }
    }
}

// A vehicle at 4 throws a walker in its way; at 3.9 it does not.
TEST(VehicleTick, AVehicleAtFourStrikesAWalker) {
    for (const auto& [speed, hit] : {std::pair{3.9f, false}, {4.0f, true}}) {
        VehiclesState s;
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {0.0f, 0.0f, 0.0f}, base::kHalfPi));
        s.vehicles[0].velocity = {speed, 0.0f, 0.0f};
        Player player;
        player.position = {1.0f, 0.0f, 0.0f};
        const auto struck = strike_pedestrian(s, player);
        EXPECT_EQ(struck.has_value(), hit) << speed;
        if (hit) {
            EXPECT_NEAR(struck->blow.damage, 4.0f * 0.035f, 1e-6f);
            EXPECT_NEAR(glm::distance(struck->thrown, glm::vec3(3.2f, 2.6f, 0.0f)), 0.0f, 1e-5f);
        }
    }
}

// The walker's body, at its middle 0.9 above the feet, is struck inside the vehicle's box widened
// by 0.3 (a hatchback: 3.9 long, 1.7 wide, 1.5 high) and from 0.5 below its floor; on the box's
// length edge, 2.25 from the middle, it is missed.
TEST(VehicleTick, AWalkerIsStruckInsideTheWidenedBox) {
    struct Case {
        glm::vec3 local;  // of the walker's middle
        bool hit;
    };
    for (const Case c : {Case{{2.24f, 0.5f, 0.0f}, true}, Case{{2.25f, 0.5f, 0.0f}, false},
                         Case{{-2.24f, 0.5f, 0.0f}, true}, Case{{-2.26f, 0.5f, 0.0f}, false},
                         Case{{0.0f, 0.5f, 1.14f}, true}, Case{{0.0f, 0.5f, -1.16f}, false},
                         Case{{0.0f, -0.49f, 0.0f}, true}, Case{{0.0f, -0.51f, 0.0f}, false},
                         Case{{0.0f, 1.79f, 0.0f}, true}, Case{{0.0f, 1.81f, 0.0f}, false}}) {
        VehiclesState s;
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), 0.0f));
        Vehicle& v = s.vehicles[0];
        v.velocity = vehicle_forward(v) * 4.5f;
        Player player;
        player.position = vehicle_point_to_world(v, c.local) - glm::vec3(0.0f, 0.9f, 0.0f);
        EXPECT_EQ(strike_pedestrian(s, player).has_value(), c.hit)
            << c.local.x << " " << c.local.y << " " << c.local.z;
    }
}

// A vehicle is stepped while it lies within 220 of the player, or burns, or is the player's; one
// asleep only when it is the player's or a driver's, and none off the loaded world but the
// player's.
TEST(VehicleTick, VehiclesAreSteppedNearThePlayerAwakeAndOnTheLoadedWorld) {
    world::World w = testing::make_test_world();
    Player player;
    player.position = {kAreaX + 0.5f - 200.0f, kAreaY + 5.0f, kAreaZ + 0.5f};
    struct Case {
        float x;  // from the player
        bool burning, asleep, driven, seated, stepped;
    };
    const Case cases[] = {
        {219.5f, false, false, false, false, true}, {220.0f, false, false, false, false, false},
        {220.0f, true, false, false, false, true},  {300.0f, false, false, false, true, true},
        {200.0f, false, true, false, false, false}, {200.0f, false, true, true, false, true},
        {200.0f, false, true, false, true, true},   {-100.0f, false, false, false, false, false},
        {-100.0f, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        VehiclesState s;
        s.vehicles.push_back(
            new_vehicle(0, vehicle_entry(0), player.position + glm::vec3(c.x, 0.0f, 0.0f), 0.0f));
        Vehicle& v = s.vehicles[0];
        if (c.burning) v.life = 2.0f;
        v.at_rest = c.asleep;
        if (c.driven) {
            v.seats[0] = {kSeatTownsperson, 0};
            v.drive_mode = 2;  // off its route
        }
        if (c.seated) {
            v.seats[0] = {kSeatPlayer, 0};
            s.vehicle_seat = std::pair{0u, 0u};
        }
        Events events;
        const auto stepped = step_vehicles(s, w, player, 18.4f, 0.0f, events);
        EXPECT_EQ(stepped.size(), c.stepped ? 1u : 0u)
            << c.x << " " << c.burning << c.asleep << c.driven << c.seated;
    }
}

// A block impact rams the blocks at 2 or faster, and on a floor (a normal 0.7 up or more) only
// from 18.
TEST(VehicleTick, ImpactsRamTheBlocksByTheirSpeedAndFace) {
    struct Case {
        float speed, up;
        bool rams;
    };
    for (const Case c : {Case{1.9f, 0.0f, false}, Case{2.0f, 0.69f, true}, Case{2.0f, 0.7f, false},
                         Case{17.9f, 1.0f, false}, Case{18.0f, 1.0f, true}, Case{NAN, 0.0f, false}}) {
        VehicleHit hit;
        hit.speed = c.speed;
        hit.normal = {0.0f, c.up, 0.0f};
        EXPECT_EQ(impact_rams_blocks(hit), c.rams) << c.speed << " " << c.up;
    }
}

// The rammed blocks answer a hatchback (1050 kg) at 10 m/s, 52 500 J: holding (nothing broken, or
// half or more still resisting) they take their energy off its motion; giving way they let it
// plough on, less what they cost and a quarter of its speed.
TEST(VehicleTick, TheRammedBlocksSlowTheVehicleByWhatTheyTook) {
    struct Case {
        uint64_t broken;
        float spent, resisting, speed_after;
    };
    for (const Case c : {Case{0, 39375.0f, 0.0f, 5.0f},      // three quarters taken: half the speed
                         Case{3, 39375.0f, 0.5f, 5.0f},      // half still resisting holds too
                         Case{0, 60000.0f, 0.0f, 0.0f},      // more than it had: it stops
                         Case{2, 18900.0f, 0.25f, 1.5f}}) {  // 8 m/s left, 3/4 of it and 2.5 lost
        VehiclesState s;
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), 0.0f));
        s.vehicles[0].velocity = {10.0f, 0.0f, 0.0f};
        s.vehicles[0].at_rest = true;
        VehicleHit hit;
        hit.vehicle = 0;
        hit.speed = 10.0f;
        hit.normal = {-1.0f, 0.0f, 0.0f};
        RamResult ram;
        ram.broken = c.broken;
        ram.spent = c.spent;
        ram.resisting = c.resisting;
        take_ram(s, hit, ram);
        EXPECT_NEAR(s.vehicles[0].velocity.x, c.speed_after, 1e-4f) << c.broken << " " << c.spent;
        EXPECT_EQ(s.vehicles[0].at_rest, c.broken == 0 || c.resisting >= 0.5f) << "ploughing wakes it";
    }
    // A hit of a vehicle that is gone changes nothing.
    VehiclesState none;
    VehicleHit gone;
    gone.vehicle = 3;
    take_ram(none, gone, RamResult{});
    EXPECT_TRUE(none.vehicles.empty());
}

// Every 0.25 s a burning vehicle gives a flame at its engine and smoke on its roof; without an
// Engine part the engine point is (0, 1, 0).
TEST(VehicleTick, ABurningVehicleSmokesFromItsEngineAndRoof) {
    world::World w = testing::make_test_world();
    VehiclesState s;
    const VehicleEntry& e = vehicle_entry(0);
    s.vehicles.push_back(new_vehicle(0, e, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 0.0f));
    Vehicle& v = s.vehicles[0];
    std::erase_if(v.parts.list, [](const Part& p) { return p.kind == VehiclePartKind::Engine; });
    v.life = 2.0f;  // burning for 2 s
    Events events;
    s.smoke_timer = 0.24f;  // the next tick emits; the new puffs then rise for that tick
    emit_vehicle_smoke(s, w, v.position, 0.0f, events);
    ASSERT_TRUE(s.vehicle_smoke);
    ASSERT_EQ(s.vehicle_smoke->puffs.size(), 2u);
    const glm::vec3 rise{0.0f, 0.9f / 60.0f, 0.0f};
    EXPECT_NEAR(glm::distance(s.vehicle_smoke->puffs[0].position,
                              vehicle_point_to_world(v, {0.0f, 1.6f, 0.0f}) + rise),
                0.0f, 1e-4f);
    EXPECT_NEAR(s.vehicle_smoke->puffs[0].size, 0.8f + 2.0f * 0.12f, 1e-5f);
    EXPECT_NEAR(glm::distance(s.vehicle_smoke->puffs[1].position,
                              vehicle_point_to_world(v, {0.0f, e.height(), 0.0f}) + rise),
                0.0f, 1e-4f);
    EXPECT_EQ(s.vehicle_smoke->puffs[1].size, 0.6f);
}

// An explosion's puff lasts 1.6 s, a smoke puff 4 s.
TEST(VehicleTick, PuffsLastByTheirKind) {
    world::World w = testing::make_test_world();
    VehiclesState s;
    s.vehicle_smoke.emplace();
    s.vehicle_smoke->puffs = {{glm::vec3(0.0f), 1.0f, 0.0f, 0}, {glm::vec3(0.0f), 1.0f, 0.0f, 1}};
    s.smoke_timer = -1000.0f;  // no new puffs
    Events events;
    const auto alive_after = [&](int ticks) {
        for (int i = 0; i < ticks; ++i)
            emit_vehicle_smoke(s, w, glm::vec3(0.0f), 0.0f, events);
        return s.vehicle_smoke->puffs.size();
    };
    EXPECT_EQ(alive_after(95), 2u);  // 1.58 s
    EXPECT_EQ(alive_after(2), 1u);   // 1.62 s: the explosion's is gone
    EXPECT_EQ(s.vehicle_smoke->puffs[0].flag, 1);
    EXPECT_EQ(alive_after(141), 1u);  // 3.97 s
    EXPECT_EQ(alive_after(3), 0u);
}

// A fire burning far longer than a vehicle lasts (a burn time as a save may hold it) still puts up
// smoke of at most 60; its flame keeps the full size.
TEST(VehicleTick, TheSmokeOfALongFireIsHeldToSixty) {
    world::World w = testing::make_test_world();
    VehiclesState s;
    s.vehicles.push_back(
        new_vehicle(0, vehicle_entry(0), {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 0.0f));
    s.vehicles[0].life = 500.0f;  // size 0.8 + 500 · 0.12 = 60.8
    Events events;
    s.smoke_timer = 0.24f;
    emit_vehicle_smoke(s, w, s.vehicles[0].position, 0.0f, events);
    ASSERT_TRUE(s.vehicle_smoke);
    ASSERT_EQ(s.vehicle_smoke->puffs.size(), 2u);
    EXPECT_EQ(s.vehicle_smoke->puffs[0].size, 60.0f);
    EXPECT_EQ(s.vehicle_smoke->puffs[1].size, 0.6f);
}

// A falling piece lands with its bottom on the block it meets.
TEST(VehicleTick, DebrisLandsOnTopOfTheBlockBelow) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY, kAreaY, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    VehiclesState s;
    push_loose_piece(s.pieces, {kAreaX + 0.5f, kAreaY + 3.0f, kAreaZ + 0.5f}, glm::vec3(0.0f),
                     {0.3f, 0.4f, 0.3f}, glm::vec3(1.0f));
    for (int i = 0; i < 120; ++i)
        step_vehicle_debris(s, w);
    ASSERT_EQ(s.pieces.pieces.size(), 1u);
    EXPECT_EQ(s.pieces.pieces[0].flag, 1);
    EXPECT_NEAR(s.pieces.pieces[0].position.y, kAreaY + 1.0f + 0.2f, 1e-5f);
    EXPECT_EQ(s.pieces.pieces[0].velocity, glm::vec3(0.0f));
}

// During a ride with a door, only that door of that vehicle follows the boarding pose.
TEST(VehicleTick, OnlyTheRiddenDoorOpens) {
    VehiclesState s;
    for (int i = 0; i < 2; ++i)
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {10.0f * float(i), 0.0f, 0.0f}, 0.0f));
    ASSERT_GE(s.vehicles[1].door_open.size(), 2u);
    s.ride_state = RideState::ThroughDoor;
    s.ride_vehicle = 1;
    s.ride_door = 1;
    s.boarding.stage = BoardingStage::OpenDoor;
    s.boarding_door = 1.0f;
    ease_vehicle_doors(s);
    EXPECT_NEAR(s.vehicles[1].door_open[1], 0.139292f, 1e-6f);
    EXPECT_EQ(s.vehicles[1].door_open[0], 0.0f);
    EXPECT_EQ(s.vehicles[0].door_open[1], 0.0f);
    // Once the ride is over it swings shut again.
    s.ride_state = RideState::None;
    ease_vehicle_doors(s);
    EXPECT_NEAR(s.vehicles[1].door_open[1], 0.139292f * (1.0f - 0.139292f), 1e-6f);
}

}  // namespace
}  // namespace mf::game
