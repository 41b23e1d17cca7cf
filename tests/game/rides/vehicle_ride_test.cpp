// Getting out of a vehicle: onto the ground under a low roof, letting a half-pulled-out driver go,
// and being put out of a vehicle that became a wreck.
#include "game/vehicles/vehicle_ride.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "game/game.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/boarding.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game_test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// The player in the driver's seat of a hatchback heading +x on a stone floor (top kAreaY + 1).
struct RideOut : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = [this] {
        Game game = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
        game.player.mode = GameMode::Dreamer;
        spawn_vehicle_ahead(game.vehicles, w, game.player.position, 0.0f, *find_vehicle_entry("city_hatch"),
                            game.events);
        game.vehicles.vehicles[0].seats[0] = {kSeatPlayer, 0};
        game.vehicles.vehicle_seat = std::pair{0u, 0u};
        game.events.chat.clear();
        return game;
    }();
    Vehicle& car() { return g.vehicles.vehicles[0]; }
    const VehicleEntry& entry() { return vehicle_entry(car().entry); }
    void get_out() {
        VehicleKeys keys;
        keys.enter = 1;
        vehicle_keys(g.vehicles, g.player, keys, w, g.events);
    }
};

// Riding 0.4 high on its springs, with a roof 1.6 above the way out: the player still steps down
// onto the floor, not up onto the roof.
TEST_F(RideOut, GettingOutUnderALowRoofEndsOnTheFloor) {
    ASSERT_NEAR(car().yaw, base::kHalfPi, 1e-6f);
    car().position.y = kAreaY + 1.4f;
    const float side = boarding_geometry(entry(), 0).side;
    const int32_t x = int32_t(std::floor(car().position.x)), z = int32_t(std::floor(car().position.z));
    const int32_t near = z + int32_t(side) * 1, far = z + int32_t(side) * 5;
    testing::fill(w, x - 4, x + 4, kAreaY + 3, kAreaY + 3, std::min(near, far), std::max(near, far),
                  world::Block::Stone);
    get_out();
    ASSERT_EQ(g.vehicles.boarding.stage, BoardingStage::GetOut);
    ASSERT_EQ(g.vehicles.boarding.geometry.side, side) << "its own side is clear";
    for (int i = 0; i < 300 && g.vehicles.ride_state != RideState::None; ++i)
        ride_step(g.vehicles, g.player, w, g.events);
    ASSERT_EQ(g.vehicles.ride_state, RideState::None);
    EXPECT_EQ(g.player.position.y, kAreaY + 1.0f);
    EXPECT_GT(side * vehicle_world_to_local(car(), g.player.position).z, 0.9f) << "beside the car";
}

// Getting out while the driver the player pulled out is still on his way: he is let go at once,
// running backward along the car at 3 m/s.
TEST_F(RideOut, GettingOutLetsAHalfPulledOutDriverRunOff) {
    Boarding& b = g.vehicles.boarding;
    b.stage = BoardingStage::Seated;
    b.geometry = boarding_geometry(entry(), 0);
    b.occupant = 7;
    b.eject = 0;
    get_out();
    ASSERT_EQ(g.vehicles.fleeing_drivers.size(), 1u);
    const FleeingDriver& f = g.vehicles.fleeing_drivers[0];
    EXPECT_NEAR(glm::distance(f.velocity, -3.0f * vehicle_forward(car())), 0.0f, 1e-5f);
    EXPECT_EQ(f.stun, 0.0f);
    EXPECT_EQ(f.look, 7u);
    EXPECT_NEAR(glm::distance(f.position, vehicle_point_to_world(car(), boarding_stand_point(b.geometry))),
                0.0f, 1e-4f);
}

// A vehicle that turned into a wreck puts its rider out by the door, at rest.
TEST_F(RideOut, AWreckPutsItsRiderOutAtRest) {
    car().life = saved::Wreck{};
    g.player.velocity = {5.0f, 1.0f, 0.0f};
    const RideStep step = ride_step(g.vehicles, g.player, w, g.events);
    EXPECT_FALSE(step.riding);
    EXPECT_FALSE(g.vehicles.vehicle_seat);
    EXPECT_EQ(car().seats[0].kind, kSeatEmpty);
    EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
    const glm::vec3 door = car().position + yaw_turned(car().yaw, door_exit_point(entry(), 0));
    EXPECT_NEAR(glm::distance(g.player.position, door + glm::vec3(0.0f, 0.3f, 0.0f)), 0.0f, 1e-4f);
}

// A walk to a vehicle that is no longer in the list (the last one gone) ends the ride on foot.
TEST_F(RideOut, AWalkToAVehicleThatIsGoneEndsTheRide) {
    g.vehicles.vehicle_seat.reset();
    g.vehicles.ride_state = RideState::ThroughDoor;
    g.vehicles.ride_phase = float(RidePhase::Approach);
    g.vehicles.ride_vehicle = 0;
    std::vector<Vehicle>().swap(g.vehicles.vehicles);
    const RideStep step = ride_step(g.vehicles, g.player, w, g.events);
    EXPECT_FALSE(step.riding);
    EXPECT_EQ(g.vehicles.ride_state, RideState::None);
    EXPECT_EQ(g.vehicles.boarding_kind, -1);
}

}  // namespace
}  // namespace mf::game
