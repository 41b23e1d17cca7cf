// The vehicles' stages of the tick as the rest of the game meets them: the wheel on the seated
// zoom, the place's pull on a falling vehicle, and what a step leaves for the player and the
// effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "game/core/events.h"
#include "game/destruction/destruction_state.h"
#include "game/game.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/tick.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaZ;

struct VehicleStages : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = [this] {
        Game game = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
        game.player.mode = GameMode::Normal;
        game.player.yaw = 0.0f;
        spawn_vehicle_ahead(game.vehicles, w, game.player.position, 0.0f, *find_vehicle_entry("city_hatch"),
                            game.events);
        game.events = {};
        return game;
    }();
    bool heard(std::string_view name) const {
        return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                           [&](const SoundCue& c) { return c.name == name; });
    }
};

// The wheel steps the zoom from the selected bar slot while seated or getting in: the slot after
// it (round the nine) zooms out by 1.15 up to 2.6, the slot before it back in down to 0.4, any
// other slot is left to the hotbar; on foot it is the hotbar's alone.
TEST_F(VehicleStages, TheWheelStepsTheSeatedZoomFromTheSelectedSlot) {
    struct Case {
        bool seated;
        uint64_t to;
        float from, zoom;
        RideState ride = RideState::None;
        uint64_t selected = 4;
    };
    for (const Case c :
         {Case{true, 5, 1.0f, 1.15f}, Case{true, 3, 1.0f, 1.0f / 1.15f}, Case{true, 7, 1.0f, 1.0f},
          Case{false, 5, 1.0f, 1.0f}, Case{true, 5, 2.5f, 2.6f}, Case{true, 3, 0.45f, 0.4f},
          Case{false, 5, 1.0f, 1.15f, RideState::ThroughDoor}, Case{true, 0, 1.0f, 1.15f, RideState::None, 8},
          Case{true, 8, 1.0f, 1.0f / 1.15f, RideState::None, 0}}) {
        g.items.selected = c.selected;
        g.vehicles.vehicle_zoom = c.from;
        g.vehicles.ride_state = c.ride;
        if (c.seated)
            g.vehicles.vehicle_seat = {{0, 0}};
        else
            g.vehicles.vehicle_seat.reset();
        FrameInput input;
        input.select = {1, c.to};
        testing::run_tick_stage(g, w, "vehicle_wheel", input);
        EXPECT_NEAR(g.vehicles.vehicle_zoom, c.zoom, 1e-6f) << c.seated << " " << c.to << " " << c.from;
    }
}

// The driver's keys steer the vehicle only from the driver's seat and while alive, each held
// within -1..1; a passenger, a fallen driver or a player on foot leaves no drive input. The horn
// cools down by a tick's length each step.
TEST_F(VehicleStages, OnlyALivingDriverSteersAndTheHornCoolsByATick) {
    struct Case {
        std::optional<std::pair<uint32_t, uint32_t>> seat;
        float health;
        float forward, strafe;
        std::optional<std::pair<float, float>> drive;  // throttle, steer
    };
    using P = std::pair<float, float>;
    const Case cases[] = {
        {{{0, 0}}, 100.0f, -0.5f, 0.25f, P{-0.5f, 0.25f}}, {{{0, 0}}, 100.0f, 3.0f, -2.0f, P{1.0f, -1.0f}},
        {{{0, 0}}, 0.05f, -3.0f, 2.0f, P{-1.0f, 1.0f}},    {{{0, 0}}, 0.0f, 1.0f, 0.0f, std::nullopt},
        {{{0, 1}}, 100.0f, 1.0f, 0.0f, std::nullopt},      {std::nullopt, 100.0f, 1.0f, 0.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        g.vehicles.vehicle_seat = c.seat;
        g.player.health = c.health;
        g.vehicles.horn_cooldown = 0.5f;
        FrameInput input;
        input.move = {c.strafe, c.forward};
        testing::run_tick_stage(g, w, "advance_vehicles", input);
        const std::optional<DriveInput>& drive = g.vehicles.drive_input;
        ASSERT_EQ(drive.has_value(), c.drive.has_value()) << c.health << " " << c.forward;
        if (drive) {
            EXPECT_FLOAT_EQ(drive->throttle, c.drive->first);
            EXPECT_FLOAT_EQ(drive->steer, c.drive->second);
        }
        EXPECT_NEAR(g.vehicles.horn_cooldown, 0.5f - 1.0f / 60.0f, 1e-6f);
    }
    // The last of the cooldown runs out at 0.
    g.vehicles.horn_cooldown = 0.01f;
    testing::run_tick_stage(g, w, "advance_vehicles");
    EXPECT_EQ(g.vehicles.horn_cooldown, 0.0f);
}

// The chase camera's zoom starts at 1 when unset (0) and is kept from tick to tick once set; a
// NaN is left as it is.
TEST_F(VehicleStages, AnUnsetZoomStartsAtOneAndASetOneIsKept) {
    for (const auto& [before, after] : {std::pair{0.0f, 1.0f}, {1.8f, 1.8f}, {0.4f, 0.4f}}) {
        g.vehicles.vehicle_zoom = before;
        testing::run_tick_stage(g, w, "advance_vehicles");
        EXPECT_EQ(g.vehicles.vehicle_zoom, after) << before;
    }
    g.vehicles.vehicle_zoom = NAN;
    testing::run_tick_stage(g, w, "advance_vehicles");
    EXPECT_TRUE(std::isnan(g.vehicles.vehicle_zoom));
}

// A vehicle in the air falls by the pull of the place it is in: 18.4 at home, 2.944 on the Moon.
TEST_F(VehicleStages, AVehicleInTheAirFallsByThePlacesPull) {
    for (const auto& [kind, pull] :
         {std::pair{world::WorldKind::Biomes, 18.4f}, {world::WorldKind::Moon, 2.944f}}) {
        state_of(w).kind = kind;
        Vehicle& car = g.vehicles.vehicles[0];
        car.position.y += 8.0f;
        car.velocity = glm::vec3(0.0f);
        car.at_rest = false;
        const float before = car.position.y;
        testing::run_tick_stage(g, w, "advance_vehicles");
        EXPECT_NEAR(car.velocity.y, -pull / 60.0f, 1e-3f) << static_cast<int>(kind);
        EXPECT_LT(car.position.y, before);
    }
}

// A vehicle at speed running into the walker throws them, with a crash at their feet, and hurts
// them; the pieces of a knock go to the effects.
TEST_F(VehicleStages, AStepsStrikeThrowsAndHurtsTheWalkerAndItsDebrisFlies) {
    Vehicle& car = g.vehicles.vehicles[0];
    g.player.position = car.position;
    g.player.prev_position = g.player.position;
    car.velocity = vehicle_orientation(car) * glm::vec3(8.0f, 0.0f, 0.0f);
    car.at_rest = false;
    testing::run_tick_stage(g, w, "advance_vehicles");
    EXPECT_TRUE(heard("veh_crash"));
    EXPECT_LT(g.player.health, 1.0f);
    EXPECT_GT(g.player.velocity.y, 2.0f) << "thrown up and along";
    EXPECT_GT(glm::length(glm::vec2(g.player.velocity.x, g.player.velocity.z)), 4.0f);

    const size_t debris = g.effects.debris.size();
    post_notice(g.events, VehicleAftermath{{DebrisBurst{car.position, 7, {0.5f, 0.45f, 0.4f, 1.0f}, 6}}});
    hand_notices(g, w);
    EXPECT_EQ(g.effects.debris.size(), debris + 6);
}

// The step's consequences are dealt in the order they happened: a blow that fells the player
// comes first, so the strike after it neither throws the fallen body nor sounds; a strike on a
// standing player lands.
TEST_F(VehicleStages, AStrikeAfterAFellingBlowOfTheSameStepDoesNotLand) {
    const StruckByVehicle strike{{3.2f, 2.6f, 0.0f}, {0.14f, {4.0f, 0.0f, 0.0f}}};
    for (const bool felled_first : {false, true}) {
        Game game = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
        game.player.mode = GameMode::Normal;
        VehicleAftermath aftermath;
        if (felled_first) aftermath.steps.emplace_back(HurtPlayer{5.0f, {0.0f, 0.0f, 1.0f}});
        aftermath.steps.emplace_back(strike);
        post_notice(game.events, aftermath);
        hand_notices(game, w);
        const bool crash = std::any_of(game.events.sounds.begin(), game.events.sounds.end(),
                                       [](const SoundCue& c) { return c.name == "veh_crash"; });
        EXPECT_EQ(crash, !felled_first) << felled_first;
        if (felled_first) {
            EXPECT_EQ(game.player.health, 0.0f);
            EXPECT_NE(game.player.velocity, strike.thrown);
        } else {
            EXPECT_EQ(game.player.velocity, strike.thrown);
            EXPECT_LT(game.player.health, 1.0f);
            EXPECT_GT(game.player.health, 0.0f);
        }
    }
}

// Getting out at 12 m/s is a bail-out: the keys' stage throws the player clear and the blow of
// 0.06 lands on them in the Normal mode.
TEST_F(VehicleStages, ABailOutFromTheKeysHurtsThePlayer) {
    Vehicle& car = g.vehicles.vehicles[0];
    car.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    car.velocity = {12.0f, 0.0f, 0.0f};
    FrameInput input;
    input.enter_key = 1;
    testing::run_tick_stage(g, w, "vehicle_input", input);
    EXPECT_FALSE(g.vehicles.vehicle_seat);
    EXPECT_NEAR(g.player.health, 1.0f - 0.06f * world::player_damage_scale(), 1e-5f);
}

// A vehicle's blast breaks the blocks round it and is handed on within the stage: nothing it
// queued waits in the destruction for its own stage. A moving vehicle shoves the rubble out of
// its way.
TEST_F(VehicleStages, ABlastOfTheImpactsIsHandedOnAtOnceAndMovingVehiclesShoveTheRubble) {
    const world::BlockPos floor{kAreaX + 6, testing::kAreaY, kAreaZ + 6};
    g.vehicles.blast_requests.push_back({glm::vec3(floor.x + 0.5f, floor.y + 0.5f, floor.z + 0.5f), 2.0e6f});
    Vehicle& car = g.vehicles.vehicles[0];
    car.velocity = {6.0f, 0.0f, 0.0f};
    car.at_rest = false;
    RubblePiece piece;
    // Just ahead of the middle of its body, where it drives.
    piece.position = vehicle_point_to_world(car, {0.0f, 0.4f * vehicle_entry(car.entry).height(), 0.0f}) +
                     glm::vec3(0.5f, 0.0f, 0.0f);
    g.destruction.rubble.push_back(piece);
    testing::run_tick_stage(g, w, "apply_vehicle_impacts");
    EXPECT_EQ(world::block_at(w, floor), world::Block::Air);
    EXPECT_TRUE(g.destruction.sounds.empty());
    EXPECT_FALSE(g.events.sounds.empty());
    ASSERT_FALSE(g.destruction.rubble.empty());
    EXPECT_NEAR(g.destruction.rubble.front().velocity.x, 6.0f * 1.15f, 1e-4f)
        << "shoved on at 1.15 times its speed";
}

// A vehicle's knock into a stone wall at 10 m/s rams the wall within the stage, and the wall's
// answer changes the vehicle's motion at once.
TEST_F(VehicleStages, AKnockIntoAWallIsAnsweredWithinTheStage) {
    Vehicle& car = g.vehicles.vehicles[0];
    const world::BlockPos wall{kAreaX + 8, testing::kAreaY + 1, kAreaZ};
    testing::fill(w, wall.x, wall.x, wall.y, wall.y + 2, wall.z - 2, wall.z + 2, world::Block::Stone);
    car.velocity = {10.0f, 0.0f, 0.0f};
    g.vehicles.vehicle_impacts.push_back({0,
                                          10.0f,
                                          car.entry,
                                          glm::vec3(wall.x, wall.y + 0.5f, wall.z + 0.5f),
                                          {-1.0f, 0.0f, 0.0f},
                                          0.5f * vehicle_entry(car.entry).mass * 100.0f,
                                          1.0f});
    testing::run_tick_stage(g, w, "apply_vehicle_impacts");
    EXPECT_TRUE(g.vehicles.vehicle_impacts.empty());
    EXPECT_NE(car.velocity, glm::vec3(10.0f, 0.0f, 0.0f));
}

// A parked hatchback (1050 kg) with the player on foot beside it, and a delivery van (2614 kg)
// coming up behind at `speed`, 0.2 into the hatchback once it has moved by its tick.
Game van_behind_a_hatchback(world::World& w, float speed) {
    Game game = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
    game.player.mode = GameMode::Normal;
    game.player.yaw = 0.0f;
    spawn_vehicle_ahead(game.vehicles, w, game.player.position, 0.0f, *find_vehicle_entry("city_hatch"),
                        game.events);
    game.events = {};
    Vehicle car = game.vehicles.vehicles.at(0);
    car.velocity = glm::vec3(0.0f);
    car.at_rest = true;
    const glm::vec3 ahead = vehicle_orientation(car) * glm::vec3(1.0f, 0.0f, 0.0f);
    const uint16_t van_entry = *find_vehicle_entry("van_delivery");
    const float apart = 0.45f * (3.9f + 5.347f) - 0.2f + speed / 60.0f;
    Vehicle van = new_vehicle(van_entry, vehicle_entry(van_entry), car.position - ahead * apart, car.yaw);
    van.velocity = ahead * speed;
    van.at_rest = false;
    // Off to the side, out of the van's way.
    game.player.position = game.player.prev_position =
        car.position + vehicle_orientation(car) * glm::vec3(0.0f, 0.0f, 12.0f);
    game.vehicles.vehicles = {van, car};
    return game;
}

// A crash hurts the player in the crashed vehicle by the impulse it took beyond 9, 0.035 for each,
// at most 0.9; the other vehicle's share and a crash the player watches hurt nobody. The hatchback
// takes the impulse 2 · c · 2614 / 3664 (c the closing speed, the van's own step losing under a
// thousandth of it), the van 2 · c · 1050 / 3664; the cue is min(0.04 · c + 0.4, 1.3) loud.
TEST_F(VehicleStages, ACrashHurtsItsRiderByTheImpulseBeyondNineAtMostNineTenths) {
    struct Case {
        float speed;
        bool seated;
        float hurt, volume;
    };
    for (const Case c : {Case{6.0f, true, 0.0f, 0.64f},      // impulse 8.56: below 9
                         Case{6.7f, true, 0.0196f, 0.668f},  // 9.56
                         Case{14.0f, true, 0.3842f, 0.96f},  // 19.98; the van's 8.02 hurts nobody
                         Case{30.0f, true, 0.9f, 1.3f},      // 42.8, the van's 17.2
                         Case{30.0f, false, 0.0f, 1.3f}}) {  // watched from the roadside
        world::World here = testing::make_test_world();
        Game game = van_behind_a_hatchback(here, c.speed);
        if (c.seated) {
            Vehicle& car = game.vehicles.vehicles[1];
            car.seats[0] = {kSeatPlayer, 0};
            game.vehicles.vehicle_seat = std::pair{1u, 0u};
            game.player.position = game.player.prev_position = car.position;
        }
        testing::run_tick_stage(game, here, "advance_vehicles");
        EXPECT_NEAR(game.player.health, 1.0f - c.hurt * world::player_damage_scale(), 1e-3f)
            << c.speed << " " << c.seated;
        const auto crash = std::find_if(game.events.sounds.begin(), game.events.sounds.end(),
                                        [](const SoundCue& s) { return s.name == "veh_crash"; });
        ASSERT_NE(crash, game.events.sounds.end()) << c.speed;
        EXPECT_NEAR(crash->volume, c.volume, 1e-3f) << c.speed;
        EXPECT_EQ(crash->pitch, 1.0f);
    }
}

// A vehicle at 8 strikes only a living player on foot, one at 0.05 health too: the blow is
// 8 · 0.035 = 0.28, and one who stands it is thrown along at 0.8 of the car's speed and up at
// 0.15 · 8 + 2 = 3.2. The rider inside the speeding car, the player getting into it and a fallen
// body in its way are neither thrown nor hurt.
TEST_F(VehicleStages, AVehicleStrikesOnlyALivingWalker) {
    struct Case {
        bool seated;
        RideState ride;
        float health;
        bool struck;
    };
    for (const Case c :
         {Case{true, RideState::None, 1.0f, false}, Case{false, RideState::ThroughDoor, 1.0f, false},
          Case{false, RideState::None, 0.0f, false}, Case{false, RideState::None, 0.05f, true},
          Case{false, RideState::None, 1.0f, true}}) {
        world::World here = testing::make_test_world();
        Game game = testing::player_on_floor(here, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
        game.player.mode = GameMode::Normal;
        spawn_vehicle_ahead(game.vehicles, here, game.player.position, 0.0f,
                            *find_vehicle_entry("city_hatch"), game.events);
        game.events = {};
        Vehicle& car = game.vehicles.vehicles[0];
        const glm::vec3 ahead = vehicle_orientation(car) * glm::vec3(1.0f, 0.0f, 0.0f);
        car.velocity = ahead * 8.0f;
        car.at_rest = false;
        if (c.seated) {
            car.seats[0] = {kSeatPlayer, 0};
            game.vehicles.vehicle_seat = std::pair{0u, 0u};
        }
        game.vehicles.ride_state = c.ride;
        game.player.health = c.health;
        game.player.position = game.player.prev_position = car.position;
        testing::run_tick_stage(game, here, "advance_vehicles");
        const bool crash = std::any_of(game.events.sounds.begin(), game.events.sounds.end(),
                                       [](const SoundCue& s) { return s.name == "veh_crash"; });
        EXPECT_EQ(crash, c.struck) << c.seated << " " << c.health;
        if (c.struck) {
            EXPECT_NEAR(game.player.health, std::max(0.0f, c.health - 0.28f * world::player_damage_scale()),
                        1e-3f);
        }
        if (c.struck && game.player.health > 0.0f) {
            // The car's own step slows it a little before it strikes.
            EXPECT_NEAR(glm::dot(game.player.velocity, ahead), 6.4f, 0.05f);
            EXPECT_NEAR(game.player.velocity.y, 3.2f, 0.01f);
        } else if (!c.struck) {
            EXPECT_EQ(game.player.velocity, glm::vec3(0.0f));
            EXPECT_EQ(game.player.health, c.health);
        }
    }
}

}  // namespace
}  // namespace mf::game
