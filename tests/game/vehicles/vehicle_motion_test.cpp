// One step of a vehicle's motion: the drive force and its resistances on each ground, the wheels'
// scan for ground, fuel use, the helicopter's collective, gears, the engine level and the guard.
#include "game/vehicles/vehicle_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/num.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "test_world.h"
#include "vehicle_entries.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::entry_of;

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr float kG = 18.4f;

// A 4 × 2 × 1.5 car of 1200 kg with the catalogue's default stats: top speed 30, accel 4, brake
// 8, grip 0.7, offroad 0.3, a 50 l tank using 0.1.
VehicleEntry car(const std::string& extra = "") {
    return entry_of(R"({"id": "t", "size": [4, 2, 1.5], "mass": 1200, "drive": "wheels")" + extra + "}");
}

// A floor of `block` whose top is at kAreaY + 1.
struct Ground {
    world::World w = testing::make_test_world();
    explicit Ground(Block block = Block::Stone) {
        testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20, block);
    }
};

// Heading +x (yaw π/2), standing on the floor.
Vehicle standing(const VehicleEntry& e, float y = kAreaY + 1.0f) {
    return new_vehicle(0, e, {kAreaX + 0.5f, y, kAreaZ + 0.5f}, base::kHalfPi);
}

float forward_speed(const Vehicle& v) {
    return v.velocity.x * std::sin(v.yaw) - v.velocity.z * std::cos(v.yaw);
}

void set_forward_speed(Vehicle& v, float u) {
    v.velocity = {u * std::sin(v.yaw), 0.0f, -u * std::cos(v.yaw)};
}

DriveInput drive(float throttle, uint8_t up_key = 0) {
    return DriveInput{throttle, 0.0f, up_key, 0, 0};
}

// On stone (surface factor 1) the traction limit 1.1·g·0.7 ≈ 14.2 is above every force of the
// car; the rolling resistance at forward speed u is 0.0006·u·|u| + 0.25·sign(u).
TEST(VehicleMotion, TheDriveForceOfEachPedalAndSpeedOnStone) {
    struct Row {
        const char* what;
        float u;
        DriveInput in;
        float want;
    };
    const Row rows[] = {
        {"full throttle from rest", 0.0f, drive(1.0f), (4.0f - 0.25f) / 60.0f},
        // Above 0 the engine also makes up for the resistance: only the accel term is left.
        {"full throttle at 10", 10.0f, drive(1.0f), 10.0f + (8.0f / 9.0f) * 4.0f / 60.0f},
        {"half throttle at 10", 10.0f, drive(0.5f),
         10.0f + ((8.0f / 9.0f) * 2.0f + 0.5f * 0.31f - 0.31f) / 60.0f},
        // Past the top speed the engine holds back at most half its force.
        {"full throttle at 40", 40.0f, drive(1.0f), 40.0f - 0.5f * 4.0f / 60.0f},
        {"coasting at 10", 10.0f, drive(0.0f), 10.0f - 0.31f / 60.0f},
        {"a throttle inside the dead zone at 10", 10.0f, drive(0.05f), 10.0f - 0.31f / 60.0f},
        {"braking at 10", 10.0f, drive(-1.0f), 10.0f + (-8.0f - 0.31f) / 60.0f},
        {"the handbrake at 10", 10.0f, drive(0.0f, 1), 10.0f + (-0.6f * 8.0f - 0.31f) / 60.0f},
        {"reverse from rest", 0.0f, drive(-1.0f), (-0.7f * 4.0f - 0.25f) / 60.0f},
        {"full reverse at -5", -5.0f, drive(-1.0f),
         -5.0f + (-(1.0f - (5.0f / 9.0f) * (5.0f / 9.0f)) * 0.7f * 4.0f + 0.015f + 0.25f) / 60.0f},
        {"the throttle while rolling back at -10", -10.0f, drive(1.0f), -10.0f + (8.0f + 0.31f) / 60.0f},
        {"the handbrake rolling back at -10", -10.0f, drive(0.0f, 1), -10.0f + (0.6f * 8.0f + 0.31f) / 60.0f},
    };
    const VehicleEntry e = car();
    for (const Row& r : rows) {
        Ground g;
        Vehicle v = standing(e);
        set_forward_speed(v, r.u);
        step_vehicle(v, g.w, e, r.in, kG, 0.0f);
        EXPECT_NEAR(forward_speed(v), r.want, 2e-5f) << r.what;
        EXPECT_NEAR(v.grounded, 1.0f, 1e-6f) << r.what;
    }
}

// Coasting at 10 loses the resistance 0.06 + 0.25 + 0.6·(1 − s), with s = offroad·(1 − b) + b.
TEST(VehicleMotion, EachGroundSlowsACoastingCarByItsSurface) {
    struct Row {
        Block block;
        float b;
    };
    const Row rows[] = {{Block::Stone, 1.0f}, {Block::Grass, 0.8f},   {Block::Dirt, 0.8f},
                        {Block::Moss, 0.8f},  {Block::Podzol, 0.8f},  {Block::CoarseDirt, 0.8f},
                        {Block::Sand, 0.6f},  {Block::RedSand, 0.6f}, {Block::Gravel, 0.85f},
                        {Block::Snow, 0.45f}, {Block::Mud, 0.5f},     {Block::PackedIce, 0.25f}};
    const VehicleEntry e = car();
    for (const Row& r : rows) {
        Ground g(r.block);
        Vehicle v = standing(e);
        set_forward_speed(v, 10.0f);
        step_vehicle(v, g.w, e, drive(0.0f), kG, 0.0f);
        const float s = 0.3f * (1.0f - r.b) + r.b;
        EXPECT_NEAR(forward_speed(v), 10.0f - (0.31f + 0.6f * (1.0f - s)) / 60.0f, 2e-5f) << int(r.block);
    }
    // A snow vehicle runs freely on snow and ice, at 0.55 elsewhere.
    const VehicleEntry sled = car(R"(, "medium": "snow")");
    for (const auto& [block, s] : {std::pair{Block::Snow, 1.0f},
                                   {Block::PackedIce, 1.0f},
                                   {Block::Stone, 0.55f},
                                   {Block::Grass, 0.55f}}) {
        Ground g(block);
        Vehicle v = standing(sled);
        set_forward_speed(v, 10.0f);
        step_vehicle(v, g.w, sled, drive(0.0f), kG, 0.0f);
        EXPECT_NEAR(forward_speed(v), 10.0f - (0.31f + 0.6f * (1.0f - s)) / 60.0f, 2e-5f) << int(block);
    }
}

// On packed ice (s = 0.475) the brake's 8 is held to the traction limit 1.1·g·0.7·0.475.
TEST(VehicleMotion, TractionHoldsTheBrakeOnIce) {
    const VehicleEntry e = car();
    Ground g(Block::PackedIce);
    Vehicle v = standing(e);
    set_forward_speed(v, 10.0f);
    step_vehicle(v, g.w, e, drive(-1.0f), kG, 0.0f);
    const float limit = 1.1f * kG * 0.7f * 0.475f;
    EXPECT_NEAR(forward_speed(v), 10.0f + (-limit - 0.625f) / 60.0f, 2e-5f);
}

// A wheel 0.36 down in its ground scans from the cell 1.35 above it: a block just above that cell
// leaves the ground found, a block in it hides the ground.
TEST(VehicleMotion, TheWheelsScanForGroundFromJustAboveTheirReach) {
    const VehicleEntry e = car();
    for (const auto& [ceiling, grounded] : {std::pair{kAreaY + 3, 1.0f}, {kAreaY + 2, 0.0f}}) {
        Ground g;
        testing::fill(g.w, kAreaX - 20, kAreaX + 20, kAreaY + 1, kAreaY + 1, kAreaZ - 20, kAreaZ + 20,
                      Block::Stone);
        testing::fill(g.w, kAreaX - 20, kAreaX + 20, ceiling, ceiling, kAreaZ - 20, kAreaZ + 20,
                      Block::Stone);
        Vehicle v = standing(e, kAreaY + 1.64f);
        step_vehicle(v, g.w, e, std::nullopt, kG, 0.0f);
        EXPECT_EQ(v.grounded, grounded) << ceiling;
    }
}

// A running engine burns consumption × ((e + 1)/15000 + (0.8·e + 0.5)·|v|/60000) a step, e the
// effort (0 without a driver); a tank below half health leaks (1 − h)·0.4 a second.
TEST(VehicleMotion, FuelGoesByEffortAndSpeedAndLeaksFromABrokenTank) {
    struct Row {
        const char* what;
        float u;
        std::optional<DriveInput> in;
        float tank;
        float used;
    };
    const Row rows[] = {
        {"idling", 0.0f, std::nullopt, 1.0f, 0.1f * (1.0f / 15000.0f)},
        {"rolling without a driver", 10.0f, std::nullopt, 1.0f,
         0.1f * (1.0f / 15000.0f + 0.5f * 10.0f / 60000.0f)},
        {"full throttle at rest", 0.0f, drive(1.0f), 1.0f, 0.1f * (2.0f / 15000.0f)},
        {"full throttle at 10", 10.0f, drive(1.0f), 1.0f, 0.1f * (2.0f / 15000.0f + 1.3f * 10.0f / 60000.0f)},
        {"the handbrake at 10", 10.0f, drive(0.0f, 1), 1.0f,
         0.1f * (2.0f / 15000.0f + 1.3f * 10.0f / 60000.0f)},
        {"a tank at half health", 0.0f, std::nullopt, 0.5f, 0.1f / 15000.0f},
        {"a tank at 0.3", 0.0f, std::nullopt, 0.3f, 0.1f / 15000.0f + 0.7f * 0.4f / 60.0f},
    };
    const VehicleEntry e = car();
    for (const Row& r : rows) {
        Ground g;
        Vehicle v = standing(e);
        v.engine_on = true;
        v.fuel = 1.0f;
        set_forward_speed(v, r.u);
        for (Part& p : v.parts.list)
            if (p.kind == VehiclePartKind::FuelTank) p.health = r.tank;
        step_vehicle(v, g.w, e, r.in, kG, 0.0f);
        EXPECT_NEAR(1.0f - v.fuel, r.used, 2e-7f) << r.what;
    }
}

// A helicopter with its rotor at full speed: the collective (up +0.6, down −0.6 on 1) sets the
// climb, g·(c − 1) a second.
TEST(VehicleMotion, TheCollectiveClimbsHoldsOrSinksAHelicopter) {
    const VehicleEntry heli =
        entry_of(R"({"id": "h", "size": [8, 2.5, 3], "mass": 2000, "drive": "rotor", "medium": "air"})");
    for (const auto& [up, down, c] : {std::tuple{uint8_t(0), uint8_t(0), 1.0f},
                                      {uint8_t(1), uint8_t(0), 1.6f},
                                      {uint8_t(0), uint8_t(1), 0.4f}}) {
        Ground g;
        Vehicle v = standing(heli, kAreaY + 20.0f);
        v.rotor_power = 1.0f;
        step_vehicle(v, g.w, heli, DriveInput{0.0f, 0.0f, up, down, 0}, kG, 0.0f);
        EXPECT_NEAR(v.velocity.y, kG * (c - 1.0f) / 60.0f, 1e-5f) << c;
        EXPECT_NEAR(v.position.y, kAreaY + 20.0f + v.velocity.y / 60.0f, 1e-4f) << c;
        EXPECT_EQ(v.grounded, 0.0f);
    }
}

// An aeroplane 1.05 under a block flies on: its ground scan starts one cell above it.
TEST(VehicleMotion, APlaneFindsGroundFromTheCellAboveItToFourBelow) {
    const VehicleEntry plane =
        entry_of(R"({"id": "p", "size": [8, 10, 1], "mass": 900, "drive": "wing", "medium": "air"})");
    Ground g;
    const float y = kAreaY + 20.95f;
    testing::fill(g.w, kAreaX - 20, kAreaX + 20, kAreaY + 22, kAreaY + 22, kAreaZ - 20, kAreaZ + 20,
                  Block::Stone);
    Vehicle v = standing(plane, y);
    set_forward_speed(v, 30.0f);
    step_vehicle(v, g.w, plane, drive(0.0f), kG, 0.0f);
    EXPECT_EQ(v.grounded, 0.0f);
    EXPECT_LT(v.position.y, y + 0.1f);

    // Its scan reaches four cells down: falling 3.3 blocks in a step it still lands on the top
    // 2.95 below, with a hit.
    testing::fill(g.w, kAreaX - 20, kAreaX + 20, kAreaY + 17, kAreaY + 17, kAreaZ - 20, kAreaZ + 20,
                  Block::Stone);
    v = standing(plane, y);
    v.velocity = {0.0f, -200.0f, 0.0f};
    const VehicleEvents fell = step_vehicle(v, g.w, plane, std::nullopt, kG, 0.0f);
    EXPECT_EQ(v.position.y, kAreaY + 18.0f);
    EXPECT_EQ(v.velocity.y, 0.0f);
    EXPECT_EQ(fell.impacts.size(), 1u);
}

// Air vehicles note the height of the land under them (at least 4); others leave it.
TEST(VehicleMotion, OnlyAirVehiclesNoteTheGroundBelow) {
    Ground g;
    const int32_t h = world::world_height_at(g.w, kAreaX, kAreaZ);
    const float want = h >= 4 ? float(h + 1) : 4.0f;
    for (const char* drive_word : {"rotor", "wing", "balloon"}) {
        const VehicleEntry e =
            entry_of(std::string(R"({"id": "a", "size": [6, 3, 2.5], "medium": "air", "drive": ")") +
                     drive_word + "\"}");
        Vehicle v = standing(e, kAreaY + 30.0f);
        v.ground_y = -7.0f;
        step_vehicle(v, g.w, e, std::nullopt, kG, 0.0f);
        EXPECT_EQ(v.ground_y, want) << drive_word;
    }
    for (const char* drive_word : {"wheels", "bike", "hover", "propeller"}) {
        const VehicleEntry e =
            entry_of(std::string(R"({"id": "a", "size": [4, 2, 1.5], "drive": ")") + drive_word + "\"}");
        Vehicle v = standing(e);
        v.ground_y = -7.0f;
        step_vehicle(v, g.w, e, std::nullopt, kG, 0.0f);
        EXPECT_EQ(v.ground_y, -7.0f) << drive_word;
    }
}

// Gears split |u|/top speed into six for a bike, five for the other ground drives and one for the
// rest; rolling back faster than 0.3 is reverse (255).
TEST(VehicleMotion, GearsByTheShareOfTopSpeed) {
    struct Row {
        const char* drive;
        float u;
        int gear;
    };
    const Row rows[] = {
        {"wheels", 0.0f, 1},  {"wheels", 16.5f, 3},   {"wheels", 28.0f, 5}, {"wheels", 45.0f, 5},
        {"bike", 16.5f, 4},   {"bike", 28.0f, 6},     {"tracks", 16.5f, 3}, {"animal", 16.5f, 3},
        {"wheels", -0.2f, 1}, {"wheels", -2.0f, 255}, {"hover", 16.5f, 1},
    };
    Ground g;
    for (const Row& r : rows) {
        const VehicleEntry e =
            entry_of(std::string(R"({"id": "a", "size": [4, 2, 1.5], "drive": ")") + r.drive + "\"}");
        Vehicle v = standing(e);
        set_forward_speed(v, r.u);
        step_vehicle(v, g.w, e, std::nullopt, kG, 0.0f);
        EXPECT_EQ(uint8_t(v.gear), r.gear) << r.drive << " " << r.u;
    }
}

// A step whose speed reaches 600 is undone: back where it started, at rest.
TEST(VehicleMotion, ARunawayStepIsUndone) {
    const VehicleEntry e = car();
    for (const auto& [u, undone] : {std::pair{590.0f, false}, {700.0f, true}}) {
        Ground g;
        Vehicle v = standing(e);
        const glm::vec3 start = v.position;
        set_forward_speed(v, u);
        step_vehicle(v, g.w, e, std::nullopt, kG, 0.0f);
        if (undone) {
            EXPECT_EQ(v.position, start);
            EXPECT_EQ(v.velocity, glm::vec3(0.0f));
            EXPECT_EQ(v.angular_velocity, glm::vec3(0.0f));
        } else {
            EXPECT_GT(v.position.x, start.x + 9.0f) << u;
            EXPECT_GT(forward_speed(v), 580.0f);
        }
    }
}

// A bike's pitch follows the ground under its wheels 0.38·L ahead and behind, as
// atan(rise/(0.76·L)) held within ±0.6, eased by 0.08 a step; the wheelie adds 0.38.
TEST(VehicleMotion, ABikePitchesWithTheGroundUnderItsWheels) {
    const VehicleEntry bike = entry_of(R"({"id": "b", "size": [1, 0.5, 1.2], "mass": 150, "drive": "bike"})");
    struct Row {
        const char* what;
        int32_t front_top;  // the ground's top under the front wheel
        DriveInput in;
        float target;
    };
    const Row rows[] = {
        {"flat", kAreaY + 1, drive(0.0f), 0.0f},
        {"a step up ahead", kAreaY + 2, drive(0.0f), 0.6f},
        {"a step down ahead", kAreaY, drive(0.0f), -0.6f},
        {"a wheelie", kAreaY + 1, DriveInput{1.0f, 0.0f, 0, 0, 1}, 0.38f},
    };
    for (const Row& r : rows) {
        Ground g;
        // The rear wheel over cell kAreaX, the front one over kAreaX + 1.
        testing::fill(g.w, kAreaX + 1, kAreaX + 1, kAreaY - 1, kAreaY + 1, kAreaZ - 2, kAreaZ + 2,
                      Block::Air);
        testing::fill(g.w, kAreaX + 1, kAreaX + 1, kAreaY - 1, r.front_top - 1, kAreaZ - 2, kAreaZ + 2,
                      Block::Stone);
        Vehicle v = new_vehicle(0, bike, {kAreaX + 0.9f, kAreaY + 1.0f, kAreaZ + 0.5f}, base::kHalfPi);
        step_vehicle(v, g.w, bike, r.in, kG, 0.0f);
        EXPECT_NEAR(v.pitch, 0.07995558f * r.target, 1e-5f) << r.what;
    }
    // Parked without a rider it leans onto its stand, toward 0.12.
    Ground g;
    Vehicle v = new_vehicle(0, bike, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, base::kHalfPi);
    step_vehicle(v, g.w, bike, std::nullopt, kG, 0.0f);
    EXPECT_NEAR(v.roll, 0.12f * 0.064493f, 1e-6f);
}

}  // namespace
}  // namespace mf::game
