// The vehicles: their catalogue, frame, collisions, damage, events, spawning and tick stages.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "base/num.h"
#include "game/actions/aim.h"
#include "game/actions/pack_access.h"
#include "game/avatar/avatar.h"
#include "game/commands/vehicle_commands.h"
#include "game/core/player_pose.h"
#include "game/core/sight/body_box.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/species_sounds.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/snapshot.h"
#include "game/tick.h"
#include "game/vehicles/boarding.h"
#include "game/vehicles/rider_seat.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_hud.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicle_motion.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game/vehicles/vehicle_tick.h"
#include "game/vehicles/vehicles_draw.h"
#include "game/vehicles/vehicles_save.h"
#include "game_test_world.h"
#include "models/posing.h"
#include "models/shapes.h"
#include "vehicle_entries.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::entry_of;

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

uint16_t index_of(std::string_view id) {
    const auto i = find_vehicle_entry(id);
    EXPECT_TRUE(i) << id;
    return i.value_or(0);
}

TEST(VehicleCatalogue, TheShippedCatalogueHoldsItsEntriesAndEveryModel) {
    const auto cat = vehicle_catalogue();
    ASSERT_EQ(cat.size(), 123u);
    const VehicleEntry& hatch = cat[0];
    EXPECT_EQ(hatch.id, "city_hatch");
    EXPECT_EQ(hatch.model, "veh-city_hatch");
    EXPECT_EQ(hatch.size, glm::vec3(3.9f, 1.7f, 1.5f));
    EXPECT_EQ(hatch.mass, 1050.0f);
    ASSERT_EQ(hatch.seats.size(), 4u);
    ASSERT_EQ(hatch.doors.size(), 4u);
    EXPECT_EQ(hatch.doors[0].hinge, glm::vec3(0.778f, 0.949f, -0.855f));
    EXPECT_EQ(hatch.stats.top_speed, 45.0f);
    EXPECT_EQ(hatch.stats.health, 783.0f);
    EXPECT_EQ(cat.back().id, "solar_rover");
    const auto tank = cat[index_of("tank_main")];
    EXPECT_EQ(tank.drive_kind, DriveKind::Tracks);
    EXPECT_EQ(tank.stats.armor, 0.9f);
    // Every entry's generated model is in the archive, so the availability gate lets them all by.
    const auto flags = vehicle_model_flags();
    ASSERT_EQ(flags.size(), 123u);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 123);
    EXPECT_EQ(vehicle_entry(500).id, "solar_rover");  // an index beyond reads the last entry
}

TEST(VehicleCatalogue, TheShippedDoorsAndBonesKeepTheirTallies) {
    std::map<std::string, int> side, kind, bone_kind, bone_name;
    int doors = 0, unboned = 0, bones = 0;
    for (const VehicleEntry& e : vehicle_catalogue()) {
        for (const VehicleDoor& d : e.doors) {
            ++doors;
            ++side[d.side];
            ++kind[d.kind];
            unboned += d.bone ? 0 : 1;
        }
        for (const EntryBone& b : e.parts.bones) {
            ++bones;
            ++bone_kind[b.kind.value_or("none")];
            const size_t cut = b.name.find('_');
            ++bone_name[b.name.starts_with("track_") || cut == std::string::npos ? b.name
                                                                                 : b.name.substr(0, cut + 1)];
        }
    }
    EXPECT_EQ(doors, 263);
    EXPECT_EQ(side, (std::map<std::string, int>{{"left", 124}, {"right", 111}, {"top", 18}, {"rear", 10}}));
    EXPECT_EQ(kind, (std::map<std::string, int>{{"hinge", 171}, {"opening", 74}, {"slide", 18}}));
    EXPECT_EQ(unboned, 75);
    EXPECT_EQ(bones, 713);
    EXPECT_EQ(bone_kind,
              (std::map<std::string, int>{
                  {"right", 249}, {"left", 241}, {"none", 163}, {"centre", 31}, {"top", 15}, {"rear", 14}}));
    EXPECT_EQ(bone_name, (std::map<std::string, int>{{"wheel_", 360},
                                                     {"door_", 190},
                                                     {"steer", 72},
                                                     {"prop_", 34},
                                                     {"leg_", 18},
                                                     {"rotor_", 11},
                                                     {"animal_", 9},
                                                     {"track_l", 8},
                                                     {"track_r", 8},
                                                     {"turret", 3}}));
}

TEST(VehicleCatalogue, EntriesAreNormalisedAtLoad) {
    const VehicleEntry bare = entry_of(R"({"id": "a", "size": [4, 2, 1.5]})");
    ASSERT_EQ(bare.seats.size(), 1u);
    EXPECT_NEAR(bare.seats[0].pos.y, 0.45f, 1e-6f);
    EXPECT_EQ(bare.seats[0].pos.x, 0.0f);
    EXPECT_EQ(bare.seats[0].door, 0);
    EXPECT_EQ(bare.mass, 1200.0f);
    const EntryStats& s = bare.stats;
    EXPECT_EQ(std::vector<float>({s.top_speed, s.accel, s.brake, s.handling, s.grip, s.health, s.armor,
                                  s.fuel, s.consumption, s.offroad, s.boost, s.cargo}),
              std::vector<float>({30, 4, 8, 0.5f, 0.7f, 800, 0.1f, 50, 0.1f, 0.3f, 0, 2}));
    EXPECT_EQ(entry_of(R"({"id": "a", "size": [4, 2, 1.5], "seats": []})").seats.size(), 1u);

    const VehicleEntry odd = entry_of(
        R"({"id": "b", "size": [0.1, 300, 1e39], "mass": 5, "medium": " Air ", "drive": "Helicopter",
            "stats": {"armor": 2, "grip": 0, "health": 1, "top_speed": 0, "cargo": -3},
            "doors": [{"pos": [1, 0, 0]}], "class_key": "x", "also": ["water"],
            "parts": {"bones": [{"name": "wheel_0", "front": true, "radius": 0.3}], "expected": 1,
                      "size_m": [1, 2, 3], "problems": [], "source": "s"}})");
    EXPECT_EQ(odd.size, glm::vec3(0.4f, 200.0f, 2.0f));
    EXPECT_EQ(odd.mass, 20.0f);
    EXPECT_EQ(odd.medium_kind, MediumKind::Air);
    EXPECT_EQ(odd.drive_kind, DriveKind::Rotor);
    EXPECT_EQ(odd.stats.armor, 0.95f);
    EXPECT_EQ(odd.stats.grip, 0.05f);
    EXPECT_EQ(odd.stats.health, 10.0f);
    EXPECT_EQ(odd.stats.top_speed, 0.5f);
    EXPECT_EQ(odd.stats.cargo, -3.0f);
    ASSERT_EQ(odd.doors.size(), 1u);
    EXPECT_TRUE(odd.doors[0].side.empty() && odd.doors[0].kind.empty() && !odd.doors[0].hinge &&
                !odd.doors[0].bone);
    EXPECT_EQ(odd.doors[0].open_deg, 70.0f);

    struct Word {
        const char* medium;
        const char* drive;
        MediumKind m;
        DriveKind d;
    };
    for (const Word& w : {Word{"rail", "jet", MediumKind::Ground, DriveKind::Wheels},
                          Word{"ground", "Walker", MediumKind::Ground, DriveKind::Legs},
                          Word{"UNDERWATER", "screw", MediumKind::Underwater, DriveKind::Propeller},
                          Word{"snow", "drawn", MediumKind::Snow, DriveKind::Animal}}) {
        const VehicleEntry e = entry_of(std::string(R"({"id": "c", "size": [1, 1, 1], "medium": ")") +
                                        w.medium + R"(", "drive": ")" + w.drive + "\"}");
        EXPECT_EQ(e.medium_kind, w.m) << w.medium;
        EXPECT_EQ(e.drive_kind, w.d) << w.drive;
    }
}

TEST(VehicleCatalogue, AnUnreadableDocumentGivesAnEmptyCatalogue) {
    for (const char* doc : {R"([{"size": [1, 1, 1]}])", R"([{"id": "a"}])",
                            R"([{"id": "a", "size": [1, 1, 1], "mass": 3, "mass": 4}])",
                            R"([{"id": "a", "size": [1, 1, 1], "seats": [{"door": 1}]}])",
                            R"([{"id": "a", "size": [1, 1, 1]}] x)"})
        EXPECT_TRUE(load_vehicle_catalogue(doc).empty()) << doc;
    EXPECT_EQ(load_vehicle_catalogue("[{\"id\": \"a\", \"size\": [1, 1, 1]}] \n\t\r ").size(), 1u);
}

TEST(VehicleCatalogue, BoardingClassesByTheirRules) {
    struct Case {
        const char* cls;
        const char* drive;
        const char* medium;
        std::optional<std::string_view> side;
        float height;
        BoardingClass want;
    };
    const Case cases[] = {
        {"car_city", "animal", "ground", "left", 0.5f, BoardingClass::Saddle},
        {"moto", "wheels", "ground", "left", 0.5f, BoardingClass::Saddle},
        {"Bicycle", "wheels", "ground", std::nullopt, 0.5f, BoardingClass::Saddle},
        {"aircraft", "balloon", "air", "left", 0.2f, BoardingClass::Cockpit},
        {"hot_balloon", "balloon", "air", std::nullopt, 0.2f, BoardingClass::Open},
        {"military", "tracks", "ground", "top", 1.0f, BoardingClass::Hatch},
        {"armoured_car", "wheels", "ground", "left", 0.5f, BoardingClass::Hatch},
        {"truck", "wheels", "ground", "left", 1.75f, BoardingClass::Cab},
        {"car_city", "wheels", "ground", "left", 0.48f, BoardingClass::Car},
        {"car_city", "wheels", "ground", "rear", 0.48f, BoardingClass::Open},
        {"car_city", "wheels", "ground", std::nullopt, 0.48f, BoardingClass::Open},
        {"car_city", "wheels", "ground", "Top", 0.48f, BoardingClass::Car},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boarding_class_of(c.cls, c.drive, c.medium, c.side, c.height), c.want)
            << c.cls << " " << c.drive;
}

// The seat height's edge: above 1.2 a side door leads up into a cab, at 1.2 into a car.
TEST(VehicleCatalogue, ASeatAbove1Point2IsACab) {
    for (const auto& [height, want] :
         {std::pair{1.2f, BoardingClass::Car}, std::pair{1.21f, BoardingClass::Cab},
          std::pair{1.25f, BoardingClass::Cab}})
        EXPECT_EQ(boarding_class_of("car_city", "wheels", "ground", "left", height), want) << height;
}

// The canonical words of the two kind codes, each in its place; a code past the list reads as
// the last word.
TEST(VehicleCatalogue, KindCodesHaveTheirWords) {
    const char* media[] = {"ground", "snow", "water", "underwater", "air"};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(medium_kind_name(static_cast<MediumKind>(k)), media[k]);
    EXPECT_EQ(medium_kind_name(static_cast<MediumKind>(9)), "air");
    const char* drives[] = {"wheels", "bike", "tracks",  "hover", "propeller",
                            "rotor",  "wing", "balloon", "legs",  "animal"};
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(drive_kind_name(static_cast<DriveKind>(k)), drives[k]);
    EXPECT_EQ(drive_kind_name(static_cast<DriveKind>(12)), "animal");
}

// A typed word loses Unicode white space at both ends (one-, two- and three-byte spaces, at the
// very end too) and its ASCII capitals; other characters stay, even where they look blank.
TEST(VehicleCatalogue, TypedWordsFoldTheirUnicodeSpaces) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"\tCity_Hatch\r", "city_hatch"},
        {"\x0b\x0cmoto\x0d\x09", "moto"},
        {"\x08moto\x0e", "\x08moto\x0e"},  // backspace and shift-out are not blanks
        {"\u00a0moto\u00a0", "moto"},      // two-byte no-break space, at the very end
        {"\u0085moto\u0085", "moto"},
        {"\u1680moto\u3000", "moto"},  // three-byte spaces, the last ending the text
        {"\u2000\u200amoto\u2028\u2029\u202f\u205f", "moto"},
        {"\u200bmoto\u200b", "\u200bmoto\u200b"},  // zero-width space: not white space
        {"\u2030moto", "\u2030moto"},              // per mille
        {"\u3001moto", "\u3001moto"},              // ideographic comma
        {"\xe2\x80", "\xe2\x80"},                  // a cut three-byte lead
        {"\u1000moto", "\u1000moto"},              // Myanmar KA: a lead other than E2 before 80 80
        {"\u2100moto", "\u2100moto"},              // account of: E2 with another second byte
        {"MoTo Bike ZEBRA", "moto bike zebra"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folded_word(c.text), c.want) << c.text;
}

TEST(VehicleCatalogue, NamesAreFoundByIdThenClass) {
    EXPECT_EQ(find_vehicle_entry("  City_Hatch\t"), 0);
    const auto moto = find_vehicle_entry("moto");
    ASSERT_TRUE(moto);
    EXPECT_EQ(vehicle_catalogue()[*moto].id, "scooter");  // the first of its class
    EXPECT_EQ(find_vehicle_entry("   "), std::nullopt);
    EXPECT_EQ(parse_vehicle_word("MOTO"), uint16_t(2 + *moto));
    EXPECT_EQ(door_seats(vehicle_catalogue()[0], 2), std::vector<uint32_t>{2});
    VehicleEntry e = entry_of(R"({"id": "a", "size": [1, 1, 1], "seats": [{"pos": [0, 0, 0], "door": -1}]})");
    EXPECT_EQ(door_seats(e, 0), std::vector<uint32_t>{0});
}

TEST(VehicleFrame, OrientationAndModelMatrix) {
    Vehicle v;
    v.yaw = base::kHalfPi;
    const glm::quat q = vehicle_orientation(v);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    v.yaw = 0.0f;
    EXPECT_NEAR(vehicle_orientation(v).y, std::sin(base::kQuarterPi), 1e-6f);
    EXPECT_NEAR(glm::length(vehicle_forward(v) - glm::vec3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-6f);
    v.yaw = 0.3f;
    v.pitch = 0.2f;
    v.roll = 0.1f;
    v.position = {10.0f, 20.0f, 30.0f};
    const glm::mat4 m = vehicle_model_matrix(v);
    const float want[4][3] = {{0.28963f, 0.19867f, -0.93629f},
                              {0.03696f, 0.97517f, 0.21835f},
                              {0.95643f, -0.09784f, 0.27510f},
                              {10, 20, 30}};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[c][r], want[c][r], 1e-5f) << c << r;
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    EXPECT_NEAR(glm::length(vehicle_world_to_local(v, vehicle_point_to_world(v, p)) - p), 0.0f, 1e-5f);
}

TEST(VehicleFrame, WheelPointsByDrive) {
    const VehicleEntry& hatch = vehicle_catalogue()[0];
    const auto w = vehicle_wheel_points(hatch);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_NEAR(w[0].x, 0.33f * 3.9f, 1e-6f);
    EXPECT_NEAR(w[0].z, -0.42f * 1.7f, 1e-6f);
    EXPECT_NEAR(w[0].y, 0.27f, 1e-6f);
    EXPECT_EQ(vehicle_wheel_points(vehicle_catalogue()[index_of("bus_city")]).size(), 6u);  // longer than 7
    EXPECT_EQ(vehicle_wheel_points(vehicle_catalogue()[index_of("mtb")]).size(), 2u);
}

// A car standing on a stone floor in the test area, its long axis along x.
struct Yard {
    world::World w = testing::make_test_world();
    Yard() {
        testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20,
                      world::Block::Stone);
    }
};

// The chase eye behind a car heading +x, with a trunk, a wall or nothing on the way back.
TEST(VehicleFrame, TheChaseEyeKeepsClearOfBlocksAndTreeTrunks) {
    const uint16_t hatch = index_of("city_hatch");
    const VehicleEntry& e = vehicle_entry(hatch);
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const glm::vec3 base = at + glm::vec3(0.0f, 0.65f * e.height(), 0.0f);
    VehicleCamera cam;
    cam.orbit_yaw = base::kHalfPi;
    const glm::vec3 offset = chase_offset(e, cam.orbit_yaw, cam.orbit_pitch, 1.0f);
    ASSERT_LT(offset.x, -6.0f) << "the orbit lies behind, toward -x";
    CameraRide ride;
    ride.vehicle = 0;
    ride.riding = true;
    world::PlacedTree oak;
    oak.species = 1;
    oak.size_class = 6;
    oak.scale = 1.0f;
    struct Case {
        const char* what;
        int trunk_dx;  // 0: none
        int wall_dx;   // 0: none
    };
    for (const Case c : {Case{"open", 0, 0}, Case{"trunk 3 back", -3, 0},
                         Case{"trunk 5 back, off the line", -5, 0}, Case{"wall 4 back", 0, -4}}) {
        SCOPED_TRACE(c.what);
        Yard yard;
        const std::vector<Vehicle> cars{new_vehicle(hatch, e, at, base::kHalfPi)};
        if (c.trunk_dx != 0) {
            oak.cell_x = kAreaX + c.trunk_dx;
            oak.cell_z = kAreaZ;
            oak.x = float(oak.cell_x) + 0.5f;
            oak.y = kAreaY + 1.0f;
            // The second trunk stands 0.1 beside the line: only a side ray of the bundle meets it.
            oak.z = at.z + (c.trunk_dx == -5 ? 0.1f + world::trunk_half_width(oak) + 0.08f : 0.0f);
            world::state_of(yard.w).trees.standing.push_back(oak);
        }
        if (c.wall_dx != 0)
            testing::fill(yard.w, kAreaX + c.wall_dx, kAreaX + c.wall_dx, kAreaY + 1, kAreaY + 8, kAreaZ - 3,
                          kAreaZ + 3, world::Block::Stone);
        const VehicleView view = vehicle_camera(cam, cars, ride, yard.w);
        ASSERT_TRUE(view.active);
        const glm::vec3 u = glm::normalize(offset);
        if (c.trunk_dx == 0 && c.wall_dx == 0) {
            EXPECT_NEAR(glm::distance(view.eye, base + offset), 0.0f, 1e-4f);
            continue;
        }
        // On the segment from the base, short of the obstacle.
        EXPECT_NEAR(glm::length(glm::cross(view.eye - base, u)), 0.0f, 1e-3f);
        if (c.wall_dx != 0) {
            EXPECT_GT(view.eye.x, float(kAreaX + c.wall_dx + 1) + 0.05f);
            continue;
        }
        const float r = world::trunk_half_width(oak);
        const float from_trunk = glm::length(glm::vec2(view.eye.x - oak.x, view.eye.z - oak.z));
        EXPECT_GT(from_trunk, r + 0.08f) << "outside the trunk";
        EXPECT_GT(view.eye.x, oak.x) << "on the car's side of the trunk";
        EXPECT_LT(glm::distance(view.eye, base), glm::length(offset) - 1.0f) << "pulled in";
    }
}

TEST(VehicleCollision, AWallStraightAheadBouncesTheCarWithOneImpact) {
    Yard yard;
    const VehicleEntry& e = vehicle_catalogue()[0];
    // A wall across x at kAreaX + 4, and the car's nose 0.1 short of it, heading +x (yaw π/2).
    testing::fill(yard.w, kAreaX + 4, kAreaX + 4, kAreaY + 1, kAreaY + 4, kAreaZ - 5, kAreaZ + 5,
                  world::Block::Stone);
    Vehicle v =
        new_vehicle(0, e, {kAreaX + 4.0f - 0.46f * 3.9f - 0.1f, kAreaY + 1.0f, kAreaZ + 0.5f}, base::kHalfPi);
    v.velocity = {10.0f, 0.0f, 0.0f};
    v.at_rest = true;
    std::vector<VehicleImpact> impacts;
    const float y = v.position.y;
    EXPECT_TRUE(move_vehicle_with_collision(v, yard.w, e, 10.0f / 60.0f, 0.0f, 0.3f, impacts));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_FLOAT_EQ(impacts[0].speed, 10.0f);
    EXPECT_EQ(impacts[0].normal, glm::vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(v.velocity.x, -2.5f);  // a quarter of the speed, away from the wall
    EXPECT_FALSE(v.at_rest);
    EXPECT_EQ(v.position.y, y);

    // Sliding along the wall while pushed into it: x stays, z moves, no impact.
    Vehicle s = new_vehicle(0, e, v.position, base::kHalfPi);
    s.velocity = {0.0f, 0.0f, 5.0f};
    impacts.clear();
    const float x = s.position.x;
    move_vehicle_with_collision(s, yard.w, e, 0.5f, 0.2f, 0.3f, impacts);
    EXPECT_TRUE(impacts.empty());
    EXPECT_EQ(s.position.x, x);
    EXPECT_FLOAT_EQ(s.position.z, kAreaZ + 0.7f);
    // A free move of 0.00001 on the blocked-free axis leaves it exactly.
    Vehicle t = new_vehicle(0, e, {kAreaX - 5.0f, kAreaY + 1.0f, kAreaZ + 0.5f}, base::kHalfPi);
    const glm::vec3 before = t.position;
    EXPECT_FALSE(move_vehicle_with_collision(t, yard.w, e, 0.0f, 0.0f, 0.3f, impacts));
    EXPECT_EQ(t.position, before);
}

// A ledge (top kAreaY + 2) for x < kAreaX + 1, a one-block trench at x = kAreaX + 1 and a bank
// rising one block above the ledge beyond it. Driven off the ledge, the hatchback's front wheels
// drop into the trench and its nose sinks into the bank (the suspension moves the body up and
// down without the clearance test); it must still back out onto the ledge.
TEST(VehicleCollision, ACarWhoseNoseSankIntoABankBacksOutButGoesNoDeeper) {
    Yard yard;
    testing::fill(yard.w, kAreaX - 20, kAreaX, kAreaY + 1, kAreaY + 1, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Grass);
    testing::fill(yard.w, kAreaX + 2, kAreaX + 20, kAreaY + 1, kAreaY + 2, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Grass);
    const VehicleEntry& e = vehicle_catalogue()[0];
    Vehicle v = new_vehicle(0, e, {kAreaX - 4.0f, kAreaY + 2.0f, kAreaZ + 0.5f}, base::kHalfPi);
    // On the way it tips forward into the trench (too little for the righting key) and its nose
    // reaches the bank.
    float lowest = 0.0f, nose = 0.0f;
    for (int i = 0; i < 240; ++i) {
        step_vehicle(v, yard.w, e, DriveInput{i < 90 ? 1.0f : 0.0f, 0.0f, 0, 0, 0}, 18.4f, 0.0f);
        lowest = std::min(lowest, v.pitch);
        nose = std::max(nose, v.position.x + 0.46f * 3.9f - float(kAreaX));
    }
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(lowest, -0.9f);
    EXPECT_FALSE(v.flipped);
    EXPECT_GT(nose, 2.0f);
    // Forward, the bank holds it.
    for (int i = 0; i < 120; ++i)
        step_vehicle(v, yard.w, e, DriveInput{1.0f, 0.0f, 0, 0, 0}, 18.4f, 0.0f);
    EXPECT_LT(v.position.x + 0.46f * 3.9f, kAreaX + 2.1f);
    // Reversing climbs back onto the ledge, level again.
    for (int i = 0; i < 240; ++i)
        step_vehicle(v, yard.w, e, DriveInput{-1.0f, 0.0f, 0, 0, 0}, 18.4f, 0.0f);
    EXPECT_LT(v.position.x, kAreaX - 2.0f);
    EXPECT_NEAR(v.position.y, kAreaY + 2.0f, 0.05f);
    EXPECT_NEAR(v.pitch, 0.0f, 0.05f);

    // One step of a body whose nose is 0.2 into the bank: away is free, deeper or into a block it
    // was not in is blocked.
    struct Case {
        const char* what;
        float dx;
        bool wall_behind;
        bool blocked;
    };
    const Case cases[] = {
        {"backing away", -0.05f, false, false},
        {"driving deeper", 0.05f, false, true},
        {"backing into a post behind", -0.7f, true, true},
    };
    for (const Case& c : cases) {
        Yard bank;
        testing::fill(bank.w, kAreaX + 2, kAreaX + 4, kAreaY + 1, kAreaY + 3, kAreaZ - 5, kAreaZ + 5,
                      world::Block::Stone);
        // The post meets the rear test points (at kAreaX − 1.39) only once the body moves back.
        if (c.wall_behind) world::put_block(bank.w, {kAreaX - 3, kAreaY + 1, kAreaZ}, world::Block::Stone, 0);
        Vehicle s =
            new_vehicle(0, e, {kAreaX + 2.2f - 0.46f * 3.9f, kAreaY + 1.0f, kAreaZ + 0.5f}, base::kHalfPi);
        s.velocity = {c.dx * 60.0f, 0.0f, 0.0f};
        std::vector<VehicleImpact> impacts;
        const float x = s.position.x;
        ASSERT_TRUE(vehicle_clearance_hit(bank.w, e, s.position, s.yaw, 0.3f)) << c.what;
        EXPECT_EQ(move_vehicle_with_collision(s, bank.w, e, c.dx, 0.0f, 0.3f, impacts), c.blocked) << c.what;
        EXPECT_EQ(s.position.x, c.blocked ? x : x + c.dx) << c.what;
        EXPECT_EQ(impacts.size(), c.blocked ? 1u : 0u) << c.what;
    }
}

TEST(VehicleCollision, ClearanceSamplesEvenATinyBody) {
    Yard yard;
    const VehicleEntry tiny = entry_of(R"({"id": "t", "size": [0.5, 0.5, 1]})");
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    EXPECT_FALSE(vehicle_clearance_hit(yard.w, tiny, at, 0.0f, 0.1f));
    world::put_block(yard.w, {kAreaX, kAreaY + 1, kAreaZ}, world::Block::Stone, 0);
    EXPECT_TRUE(vehicle_clearance_hit(yard.w, tiny, at, 0.0f, 0.1f));
}

TEST(VehicleDamage, ImpactsBelowFourChangeNothingAndPartsRaiseTheirEvents) {
    const VehicleEntry& e = vehicle_catalogue()[0];
    Vehicle v = new_vehicle(0, e, {0.0f, 0.0f, 0.0f}, base::kHalfPi);
    const Vehicle before = v;
    VehicleEvents ev;
    apply_impact_damage(v, e, {{2.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, 4.0f}, ev);
    EXPECT_EQ(v.health, before.health);
    EXPECT_EQ(v.flash, 0.0f);
    EXPECT_EQ(v.parts.list, before.parts.list);
    EXPECT_TRUE(ev.part_events.empty());

    // An engine at 0.5 struck hard enough to go to 0 raises EngineDead alone.
    for (Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Engine) p.health = 0.5f;
    apply_impact_damage(v, e, {vehicle_point_to_world(v, {1.4f, 0.7f, 0.0f}), {1.0f, 0.0f, 0.0f}, 40.0f}, ev);
    EXPECT_LT(v.health, e.stats.health);
    EXPECT_EQ(v.flash, 1.0f);
    const auto count = [&](PartEventKind k) {
        return std::count_if(ev.part_events.begin(), ev.part_events.end(),
                             [&](const PartEvent& p) { return p.kind == k; });
    };
    EXPECT_EQ(count(PartEventKind::EngineDead), 1);
    EXPECT_EQ(count(PartEventKind::EngineDamaged), 0);
    // Parts at 0 are skipped: a second blow raises no second EngineDead.
    const size_t n = ev.part_events.size();
    apply_impact_damage(v, e, {vehicle_point_to_world(v, {1.4f, 0.7f, 0.0f}), {1.0f, 0.0f, 0.0f}, 40.0f}, ev);
    EXPECT_EQ(count(PartEventKind::EngineDead), 1);
    EXPECT_GE(ev.part_events.size(), n);

    // A bike falls over above 7, not at 7.
    const VehicleEntry& bike = vehicle_catalogue()[index_of("mtb")];
    for (const float speed : {7.0f, 7.1f}) {
        Vehicle b = new_vehicle(index_of("mtb"), bike, {0.0f, 0.0f, 0.0f}, 0.0f);
        VehicleEvents be;
        apply_impact_damage(b, bike, {{0.0f, 0.5f, -1.0f}, {0.0f, 0.0f, 1.0f}, speed}, be);
        EXPECT_EQ(b.flipped, speed > 7.0f);
        EXPECT_EQ(be.thrown, speed > 7.0f);
        EXPECT_EQ(std::fabs(b.roll), speed > 7.0f ? 1.35f : 0.0f);
    }
}

TEST(VehicleDamage, AirframeLiftFromRotorAndWings) {
    const auto part = [](VehiclePartKind k, uint8_t i, float h) { return Part{k, i, {}, 1.0f, h}; };
    EXPECT_EQ(airframe_lift({}), std::pair(1.0f, 0.0f));
    const std::vector<Part> dead_rotor = {part(VehiclePartKind::Rotor, 0, 0.0f),
                                          part(VehiclePartKind::Wing, 0, 1.0f),
                                          part(VehiclePartKind::Wing, 1, 1.0f)};
    EXPECT_EQ(airframe_lift(dead_rotor).first, 0.0f);
    const std::vector<Part> wings = {part(VehiclePartKind::Wing, 0, 0.0f),
                                     part(VehiclePartKind::Wing, 1, 1.0f)};
    EXPECT_EQ(airframe_lift(wings), std::pair(0.6f, -1.0f));
    const std::vector<Part> three = {
        part(VehiclePartKind::Wing, 0, 0.0f), part(VehiclePartKind::Wing, 1, 1.0f),
        part(VehiclePartKind::Wing, 2, 1.0f), part(VehiclePartKind::Rotor, 1, 0.0f)};
    EXPECT_EQ(airframe_lift(three), std::pair(1.0f, 0.0f));
    EXPECT_EQ(wing_healths(three).size(), 3u);
}

TEST(VehicleDamage, RubbleIsPushedOutOfAMovingSphere) {
    std::vector<RubblePiece> pieces(2);
    pieces[0].position = {0.0f, 0.0f, 0.0f};  // at the centre: straight up
    pieces[1].position = {0.5f, 0.0f, 0.0f};
    pieces[1].velocity = {9.0f, 0.0f, 0.0f};  // already leaving faster than the push
    pieces[1].resting = 1;
    EXPECT_EQ(push_rubble_from_sphere(pieces, glm::vec3(0.0f), 1.0f, {2.0f, 0.0f, 0.0f}), 2u);
    EXPECT_NEAR(pieces[0].position.y, 1.0f + pieces[0].half_size, 1e-3f);
    EXPECT_EQ(pieces[0].position.x, 0.0f);
    EXPECT_EQ(pieces[1].velocity, glm::vec3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(pieces[1].resting, 0);
}

TEST(VehicleEvents, ExplosionsClampTheirRadiusAndHurtNearby) {
    struct Case {
        const char* id;
        float radius;
    };
    for (const Case c : {Case{"bmx", 2.0f}, Case{"airship", 20.0f}, Case{"city_hatch", 3.9f}}) {
        VehiclesState s;
        Events out;
        VehicleAftermath fx;
        Player player;
        player.position = {100.0f, 0.0f, 0.0f};
        const uint16_t i = index_of(c.id);
        s.vehicles.push_back(new_vehicle(i, vehicle_entry(i), glm::vec3(0.0f), 0.0f));
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {2.0f, 0.0f, 0.0f}, 0.0f));
        s.vehicles[1].life = 1.0f;  // burning: no splash damage
        VehicleEvents ev;
        ev.exploded = true;
        apply_vehicle_events(s, 0, ev, out, fx, player, 10.0f);
        ASSERT_EQ(s.blast_requests.size(), 1u) << c.id;
        const float f = 0.75f;  // a new vehicle's fuel share
        const float k = std::clamp((1.0f + 0.35f * c.radius) * (0.8f + 0.2f * f), 1.5f, 5.0f) / 1.15f;
        EXPECT_NEAR(s.blast_requests[0].strength, k * k * k * 110000.0f, 1.0f) << c.id;
        ASSERT_FALSE(out.sounds.empty());
        EXPECT_NEAR(out.sounds[0].pitch, std::max(0.7f, 1.2f - 0.02f * c.radius), 1e-5f) << c.id;
        EXPECT_EQ(s.vehicles[1].health, vehicle_entry(0).stats.health);
        EXPECT_EQ(s.pieces.pieces.size(), 14u);
        EXPECT_EQ(s.vehicle_smoke->puffs.size(), 3u);
    }
}

TEST(VehicleEvents, ImpactsQueueHitsAndSoundsByTheirSpeed) {
    VehiclesState s;
    Events out;
    VehicleAftermath fx;
    Player player;
    s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), 0.0f));
    VehicleEvents ev;
    ev.impacts = {{glm::vec3(1.0f), {1.0f, 0.0f, 0.0f}, 1.5f},
                  {glm::vec3(1.0f), {1.0f, 0.0f, 0.0f}, 4.0f},
                  {glm::vec3(1.0f), {1.0f, 0.0f, 0.0f}, 10.0f}};
    ev.part_events = {{PartEventKind::GlassBroken, 0, {0.7f, 1.2f, 0.0f}}};
    out.sounds.resize(128);  // a full cue queue still gets the debris and the glass
    apply_vehicle_events(s, 0, ev, out, fx, player, 1.0f);
    ASSERT_EQ(s.vehicle_impacts.size(), 3u);
    EXPECT_FLOAT_EQ(s.vehicle_impacts[2].energy, 0.5f * 1050.0f * 100.0f);
    // One burst of six pieces at the 10 knock; the 4 knock throws none.
    ASSERT_EQ(fx.steps.size(), 1u);
    const auto* burst = std::get_if<DebrisBurst>(&fx.steps[0]);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->count, 6u);
    EXPECT_EQ(burst->at, glm::vec3(1.0f));
    EXPECT_EQ(s.pieces.pieces.size(), 8u);
    out.sounds.clear();
    apply_vehicle_events(s, 0,
                         VehicleEvents{{ev.impacts[0], ev.impacts[1]}, {}, false, false, false, false, false},
                         out, fx, player, 1.0f);
    ASSERT_EQ(out.sounds.size(), 1u);  // 1.5 plays nothing, 4 the light knock
    EXPECT_EQ(out.sounds[0].name, "craft_impact");

    // The 401st loose piece pushes out the oldest.
    PiecePool pool;
    for (int i = 0; i < 401; ++i)
        push_loose_piece(pool, {float(i), 0.0f, 0.0f}, {}, glm::vec3(0.1f), glm::vec3(1.0f));
    ASSERT_EQ(pool.pieces.size(), 400u);
    EXPECT_EQ(pool.pieces.front().position.x, 1.0f);
}

TEST(VehicleParts, PartsFollowTheEntry) {
    const auto kinds = [](const std::vector<Part>& parts, VehiclePartKind k) {
        return std::count_if(parts.begin(), parts.end(), [&](const Part& p) { return p.kind == k; });
    };
    const auto hatch = vehicle_parts_from_entry(vehicle_catalogue()[0]);
    EXPECT_EQ(kinds(hatch, VehiclePartKind::Glass), 6);
    EXPECT_EQ(kinds(hatch, VehiclePartKind::Tyre), 4);
    EXPECT_EQ(kinds(hatch, VehiclePartKind::Door), 4);
    EXPECT_EQ(kinds(hatch, VehiclePartKind::Light), 2);
    const auto tank = vehicle_parts_from_entry(vehicle_catalogue()[index_of("tank_main")]);
    EXPECT_EQ(kinds(tank, VehiclePartKind::Glass), 0);  // top hatches only
    EXPECT_EQ(kinds(tank, VehiclePartKind::Track), 2);
    const auto sleigh = vehicle_parts_from_entry(vehicle_catalogue()[index_of("horse_sleigh")]);
    EXPECT_EQ(kinds(sleigh, VehiclePartKind::FuelTank), 0);
    EXPECT_EQ(kinds(sleigh, VehiclePartKind::Door), 0);  // openings have no panels
}

TEST(VehicleSave, RestoreKeepsSoundVehiclesOfTheCatalogue) {
    saved::Vehicle good;
    good.id = "city_hatch";
    good.position = {1.0f, 2.0f, 3.0f};
    saved::Vehicle unknown = good, broken = good, partless = good;
    unknown.id = "flying_carpet";
    broken.velocity.y = NAN;
    good.parts.list = {Part{VehiclePartKind::Body, 0, {}, 2.0f, 0.5f}};
    const std::vector<saved::Vehicle> saved = {good, unknown, broken, partless};
    const std::vector<Vehicle> back = restore_vehicles(saved);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].parts.list.size(), 1u);
    EXPECT_EQ(back[1].parts.list.size(), vehicle_parts_from_entry(vehicle_catalogue()[0]).size());
    EXPECT_EQ(back[1].door_open.size(), 4u);
    EXPECT_EQ(back[1].drive_mode, 2);
}

TEST(VehicleMotion, AParkedCarSettlesAndItsEngineStops) {
    Yard yard;
    const VehicleEntry& e = vehicle_catalogue()[0];
    Vehicle v = new_vehicle(0, e, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 0.3f);
    v.engine_on = true;
    for (int i = 0; i < 120; ++i)
        step_vehicle(v, yard.w, e, std::nullopt, 18.4f, 0.0f);
    EXPECT_NEAR(v.position.y, kAreaY + 1.0f, 0.05f);  // the wheels stand on the floor
    EXPECT_EQ(v.grounded, 1.0f);
    EXPECT_FALSE(v.engine_on);  // 1.5 s without a driver
    EXPECT_LT(glm::length(v.velocity), 0.05f);

    // Rolling forward with the throttle released never creeps backward.
    v.velocity = 3.0f * vehicle_forward(v);
    float u = 3.0f;
    for (int i = 0; i < 900 && u >= 0.0f; ++i) {
        step_vehicle(v, yard.w, e, DriveInput{}, 18.4f, 0.0f);
        u = std::sin(v.yaw) * v.velocity.x - std::cos(v.yaw) * v.velocity.z;
    }
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 0.05f);
    // With the throttle it drives off and its wheels turn.
    const float spin = v.wheel_spin;
    for (int i = 0; i < 60; ++i)
        step_vehicle(v, yard.w, e, DriveInput{1.0f, 0.0f, 0, 0, 0}, 18.4f, 0.0f);
    EXPECT_GT(glm::length(v.velocity), 1.0f);
    EXPECT_NE(v.wheel_spin, spin);
}

TEST(VehicleMotion, ABurningVehicleBecomesAWreckAfterNineSeconds) {
    Yard yard;
    const VehicleEntry& e = vehicle_catalogue()[0];
    Vehicle v = new_vehicle(0, e, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 0.0f);
    v.health = 0.0f;
    VehicleEvents first = step_vehicle(v, yard.w, e, std::nullopt, 18.4f, 0.0f);
    EXPECT_TRUE(first.on_fire);
    bool exploded = false;
    int steps = 1;
    while (!exploded && steps < 1000) {
        exploded = step_vehicle(v, yard.w, e, std::nullopt, 18.4f, 0.0f).exploded;
        ++steps;
    }
    EXPECT_EQ(steps, 541);  // 9 s of burning after the step that lit it
    EXPECT_TRUE(is_wreck(v));
    EXPECT_EQ(v.health, 0.0f);
}

TEST(VehicleSpawn, OnlyMedievalEntriesWithTheWordSpawn) {
    const auto cat = vehicle_catalogue();
    EXPECT_FALSE(vehicle_spawn_allowed("town", 0, cat[0]));  // modern
    EXPECT_TRUE(vehicle_spawn_allowed("farm", index_of("farm_cart"), cat[index_of("farm_cart")]));
    EXPECT_FALSE(vehicle_spawn_allowed("airfield", index_of("farm_cart"), cat[index_of("farm_cart")]));
    for (uint64_t h = 0; h < 64; ++h)
        for (const char* word : {"town", "road", "farm", "beach", "airfield"}) {
            const auto pick = pick_spawn_entry(spawn_mix(h), word);
            ASSERT_TRUE(pick) << word;
            EXPECT_EQ(cat[*pick].era, "medieval");
        }
    EXPECT_EQ(pick_spawn_entry(1, "lava_lake"), std::nullopt);
    EXPECT_EQ(vehicle_catalogue()[*pick_spawn_entry(0, "airfield")].id, "hot_air_balloon");
}

TEST(VehicleSpawn, PlacementNeedsGroundRoomAndFooting) {
    // The test world's columns have no generated ground, so the spawn's scan (24 above the ground
    // height, 60 down) reaches a floor at level kFloor.
    constexpr int32_t kFloor = -40;
    struct {
        world::World w = testing::make_test_world();
    } yard;
    testing::fill(yard.w, kAreaX - 20, kAreaX + 20, kFloor, kFloor, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Stone);
    VehiclesState s;
    const uint16_t cart = index_of("farm_cart");
    const auto placed = spawn_vehicle_at(s, yard.w, cart, kAreaX + 0.5f, kAreaZ + 0.5f, 0.0f);
    ASSERT_TRUE(placed);
    EXPECT_EQ(s.vehicles[*placed].position.y, kFloor + 1.0f);
    // A pillar in the way, then a cliff under one corner, refuse.
    testing::fill(yard.w, kAreaX + 10, kAreaX + 10, kFloor + 1, kFloor + 3, kAreaZ + 10, kAreaZ + 10,
                  world::Block::Stone);
    EXPECT_FALSE(spawn_vehicle_at(s, yard.w, cart, kAreaX + 10.5f, kAreaZ + 10.5f, 0.0f));
    testing::fill(yard.w, kAreaX - 20, kAreaX - 12, kFloor, kFloor, kAreaZ - 20, kAreaZ - 10,
                  world::Block::Air);
    EXPECT_FALSE(spawn_vehicle_at(s, yard.w, cart, kAreaX - 11.0f, kAreaZ - 9.5f, 0.0f));
    // A boat needs water deeper than 0.6 of its height.
    EXPECT_FALSE(spawn_vehicle_at(s, yard.w, index_of("rowboat"), kAreaX + 5.5f, kAreaZ + 5.5f, 0.0f));
    EXPECT_EQ(s.vehicles.size(), 1u);
}

TEST(VehicleTick, TrafficWaitsAtItsEndsAndHonksOnce) {
    Events events;
    Vehicle v = new_vehicle(0, vehicle_entry(0), {0.0f, 0.0f, 0.0f}, 0.0f);
    v.route = {{0.0f, 0.0f, 40.0f}, {0.0f, 0.0f, -1.0f}, 0.0f, 0.0f};
    v.drive_mode = 1;
    const DriveInput arrived = traffic_driver_input(v, std::nullopt, events);
    EXPECT_EQ(arrived.throttle, -1.0f);
    EXPECT_EQ(v.route.wait, 2.2f);
    EXPECT_EQ(v.drive_mode, 0);
    int waited = 0;
    while (v.route.wait > 0.0f) {
        traffic_driver_input(v, std::nullopt, events);
        ++waited;
    }
    EXPECT_TRUE(waited == 132 || waited == 133) << waited;  // 2.2 s, less the float steps' rounding
    EXPECT_NEAR(v.yaw, float(waited) * 0.023799945f, 1e-4f);
    // A walker 8 ahead: brake, and one honk after 1.5 s.
    v.yaw = base::kPi;  // facing +z, toward the start at z 40
    for (int i = 0; i < 120; ++i)
        traffic_driver_input(v, glm::vec3(0.0f, 0.0f, 8.0f), events);
    EXPECT_EQ(std::count_if(events.sounds.begin(), events.sounds.end(),
                            [](const SoundCue& c) { return c.name == "veh_horn"; }),
              1);
    const DriveInput free = traffic_driver_input(v, glm::vec3(20.0f, 0.0f, 0.0f), events);
    EXPECT_GT(free.throttle, 0.0f);
    EXPECT_EQ(v.route.honk, 0.0f);
}

TEST(VehicleTick, DespawningKeepsOwnedAndTheRiddenVehicle) {
    VehiclesState s;
    for (const float x : {1000.0f, 10.0f, 1000.0f, 1000.0f})
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {x, 0.0f, 0.0f}, 0.0f));
    s.vehicles[2].owned = true;
    s.vehicle_seat = std::pair<uint32_t, uint32_t>{3, 1};
    despawn_vehicles(s, glm::vec3(0.0f));
    ASSERT_EQ(s.vehicles.size(), 3u);
    EXPECT_TRUE(s.vehicles[1].owned);
    EXPECT_EQ(s.vehicle_seat->first, 2u);
    // A world of another seed drops everything and frees the seat.
    s.vehicles_seed = 5;
    check_vehicle_world(s, 6);
    EXPECT_TRUE(s.vehicles.empty());
    EXPECT_FALSE(s.vehicle_seat);
    EXPECT_EQ(s.vehicles_seed, 6u);
}

TEST(VehicleTick, TwoCarsMeetingSlowlyBounceWithoutACrash) {
    VehiclesState s;
    s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {0.0f, 0.0f, 0.0f}, 0.0f));
    s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {3.0f, 0.0f, 0.0f}, 0.0f));
    s.vehicles[0].velocity = {4.0f, 0.0f, 0.0f};
    const VehicleCrash slow = resolve_vehicle_pair(s, 0, 1);
    EXPECT_TRUE(slow.sides.empty());
    EXPECT_LT(s.vehicles[0].velocity.x, 4.0f);
    s.vehicles[0].position = {0.0f, 0.0f, 0.0f};
    s.vehicles[1].position = {3.0f, 0.0f, 0.0f};
    s.vehicles[0].velocity = {10.0f, 0.0f, 0.0f};
    s.vehicles[1].velocity = {};
    const VehicleCrash fast = resolve_vehicle_pair(s, 0, 1);
    ASSERT_EQ(fast.sides.size(), 2u);
    EXPECT_FLOAT_EQ(fast.sides[0].impact.speed, 10.0f);  // 2 · c · m / (2m)
    // A truck stacked higher than the taller one's height does not touch.
    s.vehicles[1].position = {1.0f, 5.0f, 0.0f};
    EXPECT_TRUE(resolve_vehicle_pair(s, 0, 1).sides.empty());
}

namespace {
// The "/vehicle" request as the chat sends it: the command picks the entry, the vehicles put it
// ahead of the player.
void vehicle_request(Game& g, const world::World& w, uint16_t code) {
    if (const auto entry = vehicle_chat_command(g.player.mode == GameMode::Dreamer, g.events, code, g.clock))
        spawn_vehicle_ahead(g.vehicles, w, g.player.position, g.player.yaw, *entry, g.events);
}
}  // namespace

TEST(VehicleCommand, DreamerListsAndPutsAHatchbackAhead) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    g.player.mode = GameMode::Dreamer;
    g.player.yaw = 0.0f;  // looking toward −z
    vehicle_request(g, w, 0);
    // The header and one line a class; the chat keeps the last 16.
    ASSERT_EQ(g.events.chat.size(), 16u);
    EXPECT_TRUE(g.events.chat.back().starts_with("aircraft (10): gyrocopter tourer_plane"))
        << g.events.chat.back();
    g.events.chat.clear();
    vehicle_request(g, w, *parse_vehicle_word(" CITY_HATCH"));
    ASSERT_EQ(g.vehicles.vehicles.size(), 1u);
    const Vehicle& car = g.vehicles.vehicles[0];
    EXPECT_EQ(car.id, "city_hatch");
    EXPECT_TRUE(car.owned);
    EXPECT_EQ(car.fuel, 40.0f);
    const float d = 0.6f * 3.9f + 3.0f;
    EXPECT_NEAR(car.position.x, g.player.position.x, 1e-4f);
    EXPECT_NEAR(car.position.z, g.player.position.z - d, 1e-4f);
    EXPECT_EQ(car.position.y, kAreaY + 1.0f);
    EXPECT_NEAR(car.yaw, base::kHalfPi, 1e-6f);
    ASSERT_EQ(g.events.chat.size(), 1u);
    // Two random requests in one tick pick the same entry.
    vehicle_request(g, w, 1);
    vehicle_request(g, w, 1);
    ASSERT_EQ(g.vehicles.vehicles.size(), 3u);
    EXPECT_EQ(g.vehicles.vehicles[1].id, g.vehicles.vehicles[2].id);
    // Drawn from its model: a piece per shaped bone, the wheels among them.
    std::vector<models::PosedPart> parts;
    const Vehicle& first = g.vehicles.vehicles[0];  // the two requests grew the list: `car` moved
    draw_vehicle(first, vehicle_entry(first.entry), false, parts);
    EXPECT_GE(parts.size(), 10u);

    // The tick lets it settle on the floor and sleep.
    FrameInput input;
    for (int i = 0; i < 150; ++i)
        game_tick(g, w, input);
    EXPECT_NEAR(g.vehicles.vehicles[0].position.y, kAreaY + 1.0f, 0.05f);
    EXPECT_TRUE(g.vehicles.vehicles[0].at_rest);
}

TEST(VehicleCommand, AHatchbackPutDownByHandStepsAsideFromATrunkOrFindsNoRoom) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    g.player.mode = GameMode::Dreamer;
    g.player.yaw = 0.0f;
    const uint16_t hatch = index_of("city_hatch");
    const VehicleEntry& e = vehicle_entry(hatch);
    const float d = 0.6f * 3.9f + 3.0f;
    const glm::vec2 ahead{g.player.position.x, g.player.position.z - d};
    // A trunk beside the spot ahead, where the body would stand (its centre column is free).
    testing::fill(w, kAreaX + 1, kAreaX + 1, kAreaY + 1, kAreaY + 6, int32_t(std::floor(ahead.y)),
                  int32_t(std::floor(ahead.y)), world::Block::Log);
    spawn_vehicle_ahead(g.vehicles, w, g.player.position, g.player.yaw, hatch, g.events);
    ASSERT_EQ(g.vehicles.vehicles.size(), 1u);
    const Vehicle& car = g.vehicles.vehicles[0];
    EXPECT_FALSE(vehicle_clearance_hit(w, e, car.position, car.yaw, 0.35f));
    EXPECT_EQ(car.position.y, kAreaY + 1.0f);
    const glm::vec2 moved = glm::vec2(car.position.x, car.position.z) - ahead;
    EXPECT_GT(glm::length(moved), 0.5f) << "not on the trunk";
    // No nearer whole-metre spot fits.
    for (int dz = -8; dz <= 8; ++dz)
        for (int dx = -8; dx <= 8; ++dx)
            if (float(dx * dx + dz * dz) < glm::dot(moved, moved) - 1e-3f)
                EXPECT_FALSE(hand_placed_spot(w, e, ahead.x + float(dx), ahead.y + float(dz), car.yaw,
                                              g.player.position.y))
                    << dx << " " << dz;
    // Walled in by rock over the whole yard nothing fits: refused, with the error sound.
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY + 1, kAreaY + 20, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Stone);
    testing::fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 2, kAreaZ, kAreaZ, world::Block::Air);
    g.events.sounds.clear();
    spawn_vehicle_ahead(g.vehicles, w, g.player.position, g.player.yaw, hatch, g.events);
    EXPECT_EQ(g.vehicles.vehicles.size(), 1u);
    EXPECT_NE(std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                           [](const SoundCue& c) { return c.name == "ui_error"; }),
              g.events.sounds.end());
}

// Whether the segment from a to b crosses a triangle of a drawn piece, among the pieces `keep`
// accepts (Möller–Trumbore on the shape's triangles in the piece's matrix).
template <class Keep>
bool segment_meets_pieces(const std::vector<models::PosedPart>& parts, glm::vec3 a, glm::vec3 b, Keep keep) {
    const glm::vec3 d = b - a;
    for (const models::PosedPart& p : parts) {
        if (!keep(p) || p.shape == 0) continue;
        const models::OrganicShape& shape = models::shape_atlas().shapes.at(p.shape - 1);
        const auto at = [&](uint32_t i) {
            const auto& q = shape.vertices.at(i).position;
            return glm::vec3(p.model * glm::vec4(q[0], q[1], q[2], 1.0f));
        };
        for (size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
            const glm::vec3 v0 = at(shape.indices[t]), v1 = at(shape.indices[t + 1]),
                            v2 = at(shape.indices[t + 2]);
            const glm::vec3 e1 = v1 - v0, e2 = v2 - v0, h = glm::cross(d, e2);
            const float det = glm::dot(e1, h);
            if (std::abs(det) < 1e-9f) continue;
            const glm::vec3 sv = a - v0;
            const float u = glm::dot(sv, h) / det;
            if (u < 0.0f || u > 1.0f) continue;
            const glm::vec3 qv = glm::cross(sv, e1);
            const float w = glm::dot(d, qv) / det;
            if (w < 0.0f || u + w > 1.0f) continue;
            const float k = glm::dot(e2, qv) / det;
            if (k > 0.0f && k < 1.0f) return true;
        }
    }
    return false;
}

// The driver of a closed car is seen through its windows: from beside, behind and ahead at eye
// height, the sight line to the driver's head crosses glass and nothing opaque. Broken glass is gone; the
// cockpit view draws no glass.
TEST(VehicleDraw, TheDriverOfAClosedCarShowsThroughTheWindows) {
    const uint16_t hatch = index_of("city_hatch");
    const VehicleEntry& e = vehicle_entry(hatch);
    Vehicle car = new_vehicle(hatch, e, {10.0f, 20.0f, -4.0f}, 0.4f);
    const glm::vec3 head = vehicle_point_to_world(car, e.seats[0].pos + glm::vec3(0.0f, 0.72f, 0.0f));
    const auto glass = [](const models::PosedPart& p) { return p.packed_material == 14; };
    const auto opaque = [](const models::PosedPart& p) { return p.packed_material != 14; };
    std::vector<models::PosedPart> parts;
    draw_vehicle(car, e, false, parts);
    ASSERT_TRUE(std::any_of(parts.begin(), parts.end(), glass));
    struct View {
        const char* what;
        glm::vec3 local;  // the viewer in the car's frame
    };
    for (const View view : {View{"the driver's side", {0.3f, 1.3f, -5.0f}},
                            View{"behind", {-6.0f, 1.3f, -0.4f}}, View{"ahead", {6.0f, 1.6f, -0.4f}}}) {
        SCOPED_TRACE(view.what);
        const glm::vec3 from = vehicle_point_to_world(car, view.local);
        EXPECT_FALSE(segment_meets_pieces(parts, from, head, opaque));
        EXPECT_TRUE(segment_meets_pieces(parts, from, head, glass));
    }
    // The side window of the driver's door broken: nothing in that window at all.
    Vehicle broken = car;
    for (Part& p : broken.parts.list)
        if (p.kind == VehiclePartKind::Glass && p.index == 2) p.health = 0.0f;
    std::vector<models::PosedPart> open;
    draw_vehicle(broken, e, false, open);
    const glm::vec3 side = vehicle_point_to_world(car, {0.3f, 1.3f, -5.0f});
    EXPECT_LT(std::count_if(open.begin(), open.end(), glass),
              std::count_if(parts.begin(), parts.end(), glass));
    EXPECT_FALSE(segment_meets_pieces(open, side, head, opaque));
    std::vector<models::PosedPart> cockpit;
    draw_vehicle(car, e, true, cockpit);
    EXPECT_EQ(std::count_if(cockpit.begin(), cockpit.end(), glass), 0);

    // The light helicopter's pilot sits in its bubble, seen from beside and ahead.
    const uint16_t heli = index_of("heli_light");
    const VehicleEntry& h = vehicle_entry(heli);
    const Vehicle copter = new_vehicle(heli, h, {-30.0f, 20.0f, 8.0f}, 2.0f);
    const glm::vec3 pilot = vehicle_point_to_world(copter, h.seats[0].pos + glm::vec3(0.0f, 0.72f, 0.0f));
    std::vector<models::PosedPart> flown;
    draw_vehicle(copter, h, false, flown);
    for (const glm::vec3 local : {glm::vec3(2.25f, 2.0f, -6.0f), glm::vec3(9.0f, 2.2f, -0.4f)}) {
        SCOPED_TRACE(local.z);
        const glm::vec3 from = vehicle_point_to_world(copter, local);
        EXPECT_FALSE(segment_meets_pieces(flown, from, pilot, opaque));
        EXPECT_TRUE(segment_meets_pieces(flown, from, pilot, glass));
    }
}

TEST(VehicleDraw, DriversRunningOffStandAndThrownRidersLieDown) {
    VehiclesState s;
    const glm::vec3 at{10.0f, 5.0f, -3.0f};
    s.fleeing_drivers.push_back({1, at, {}, 0.0f, 0.0f, 1.0f});
    std::vector<models::PosedPart> standing;
    draw_vehicle_people(s, at, standing);
    ASSERT_FALSE(standing.empty());
    const auto top = [](const std::vector<models::PosedPart>& parts) {
        float y = -1e9f;
        for (const auto& p : parts)
            y = std::max(y, p.model[3][1]);
        return y;
    };
    EXPECT_GT(top(standing), at.y + 1.2f) << "a stunned driver stands";
    s.fleeing_drivers.clear();
    s.thrown_riders.push_back({1, at, {}, 0.7f, 0.0f, 1.2f});
    std::vector<models::PosedPart> lying;
    draw_vehicle_people(s, at, lying);
    EXPECT_EQ(lying.size(), standing.size()) << "the same figure";
    EXPECT_LT(top(lying), at.y + 0.8f) << "a thrown rider lies down";
    std::vector<models::PosedPart> far;
    draw_vehicle_people(s, at + glm::vec3(kPeopleRange + 1.0f, 0, 0), far);
    EXPECT_TRUE(far.empty());
}

TEST(VehicleBoarding, TheNearestDoorWithinReachOrOfTheVehicleStoodAt) {
    const uint16_t hatch = index_of("city_hatch"), bus = index_of("bus_city");
    const VehicleEntry& car_e = vehicle_entry(hatch);
    const auto car_at = [&](glm::vec3 p) { return new_vehicle(hatch, car_e, p, 0.0f); };
    const auto exit_of = [](const Vehicle& v, uint32_t door) {
        return v.position + yaw_turned(v.yaw, door_point(vehicle_entry(v.entry), door));
    };
    {
        // 3 above a car 1.5 high an exit point in reach is offered, 4.5 above none is.
        std::vector<Vehicle> vs{car_at({0, 0, 0})};
        const glm::vec3 door = exit_of(vs[0], 0);
        ASSERT_LT(car_e.height(), 2.0f);
        EXPECT_TRUE(find_boarding_door(vs, door + glm::vec3(0, car_e.height() + 2.4f, 0), 4.0f).has_value() ==
                    (car_e.height() + 2.4f < 4.0f));
        EXPECT_FALSE(find_boarding_door(vs, door + glm::vec3(0, car_e.height() + 2.6f, 0), 40.0f));
        const auto at = find_boarding_door(vs, door + glm::vec3(0, 0.5f, 0), 4.0f);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->door, 0u);
    }
    {
        // Beyond 40 a vehicle is never offered, whatever the reach.
        std::vector<Vehicle> vs{new_vehicle(bus, vehicle_entry(bus), {40.1f, 0, 0}, 0.0f)};
        EXPECT_FALSE(find_boarding_door(vs, {0, 0, 0}, 100.0f));
    }
    {
        // Two cars, a door of each at the same distance: the earlier vehicle keeps it.
        std::vector<Vehicle> vs{car_at({0, 0, 0}), car_at({0, 0, 0})};
        const auto at = find_boarding_door(vs, exit_of(vs[0], 0) + glm::vec3(0, 0, 0.01f), 4.0f);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->vehicle, 0u);
    }
    {
        // Standing at a long bus's rear corner its nearest door counts half its distance D: it
        // beats a car door 0.75 D away (whose body the player does not stand at).
        const VehicleEntry& bus_e = vehicle_entry(bus);
        std::vector<Vehicle> vs{new_vehicle(bus, bus_e, {0, 0, 0}, 0.0f), car_at({0, 0, 0})};
        const glm::vec3 p = yaw_turned(0.0f, {-0.5f * bus_e.length() + 0.3f, 0.0f, bus_e.width() / 2 + 0.8f});
        float D = 1e9f;
        for (uint32_t k = 0; k < std::max<size_t>(1, bus_e.doors.size()); ++k)
            D = std::min(D, glm::distance(exit_of(vs[0], k), p));
        ASSERT_GT(D, 1.5f);
        const glm::vec3 o = exit_of(vs[1], 0);  // the car's door from its centre
        const glm::vec3 away = -glm::normalize(glm::vec3(o.x, 0, o.z));
        vs[1].position = p + away * (0.75f * D) - o;
        ASSERT_NEAR(glm::distance(exit_of(vs[1], 0), p), 0.75f * D, 1e-3f);
        const auto at = find_boarding_door(vs, p, 40.0f);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->vehicle, 0u);
        // Only the car's door is within a reach of 0.8 D, yet the bus stood at still wins.
        const auto near = find_boarding_door(vs, p, 0.8f * D);
        ASSERT_TRUE(near);
        EXPECT_EQ(near->vehicle, 0u);
    }
}

// The use button boards the vehicle whose body the look ray meets: its catalogue box from its base
// up to its height, turned with the vehicle, the nearer of two in line, nothing beyond the reach,
// above the roof or behind the eye.
TEST(VehicleBoarding, TheLookRayPicksTheVehicleWhoseBoxItMeets) {
    const uint16_t hatch = index_of("city_hatch");
    const VehicleEntry& e = vehicle_entry(hatch);
    const float L = e.length(), W = e.width(), H = e.height();
    ASSERT_GT(L, W + 0.6f);
    const glm::vec3 x{1, 0, 0};
    // Yaw a half pi heads +x (the length along x); yaw 0 turns it a quarter (the length along z).
    const Vehicle along = new_vehicle(hatch, e, {0, 0, 0}, base::kHalfPi);
    const Vehicle across = new_vehicle(hatch, e, {0, 0, 0}, 0.0f);
    struct Case {
        const char* what;
        const Vehicle* v;
        glm::vec3 origin, direction;
        float reach;
        bool meets;
    };
    const Case cases[] = {
        {"2 m behind its tail, looking at it", &along, {-L / 2 - 2, H / 2, 0}, x, 5.4f, true},
        {"the same with a reach of 1.9", &along, {-L / 2 - 2, H / 2, 0}, x, 1.9f, false},
        {"just over the roof", &along, {-L / 2 - 2, H + 0.05f, 0}, x, 5.4f, false},
        {"just under its base", &along, {-L / 2 - 2, -0.05f, 0}, x, 5.4f, false},
        {"looking away", &along, {-L / 2 - 2, H / 2, 0}, -x, 5.4f, false},
        {"from inside", &along, {0, H / 2, 0}, x, 0.5f, true},
        {"along its right flank, 0.1 inside", &along, {-L / 2 - 2, H / 2, W / 2 - 0.1f}, x, 5.4f, true},
        {"along its left flank, 0.1 inside", &along, {-L / 2 - 2, H / 2, -W / 2 + 0.1f}, x, 5.4f, true},
        {"0.1 beside its right flank", &along, {-L / 2 - 2, H / 2, W / 2 + 0.1f}, x, 5.4f, false},
        {"beside its flank, a quarter turned: the length is along z",
         &across,
         {-4, H / 2, L / 2 - 0.1f},
         x,
         5.4f,
         true},
        {"beside its flank, heading +x: the width is along z",
         &along,
         {-4, H / 2, L / 2 - 0.1f},
         x,
         5.4f,
         false},
    };
    for (const Case& c : cases) {
        const std::vector<Vehicle> vs{*c.v};
        EXPECT_EQ(vehicle_under_aim(vs, c.origin, c.direction, c.reach).has_value(), c.meets) << c.what;
    }
    // Two in line: the nearer is meant, whichever comes first in the list.
    const std::vector<Vehicle> two{new_vehicle(hatch, e, {L + 3, 0, 0}, base::kHalfPi), along};
    EXPECT_EQ(vehicle_under_aim(two, {-L / 2 - 1, H / 2, 0}, x, 40.0f), std::optional<uint32_t>{1u});
    EXPECT_EQ(vehicle_under_aim(two, {L / 2 + 1, H / 2, 0}, x, 40.0f), std::optional<uint32_t>{0u});
}

struct RidePlay : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = [this] {
        Game game = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 30, kAreaZ + 30);
        game.player.mode = GameMode::Dreamer;
        game.player.yaw = 0.0f;
        spawn_vehicle_ahead(game.vehicles, w, game.player.position, 0.0f, index_of("city_hatch"),
                            game.events);
        // Step up to the car's near side.
        game.player.position.z -= 1.5f;
        game.player.prev_position = game.player.position;
        game.events.chat.clear();
        return game;
    }();
    int tick(FrameInput in = {}, int n = 1) {
        for (int i = 0; i < n; ++i) {
            FrameInput copy = in;
            copy.look_applied = 1;
            game_tick(g, w, copy);
        }
        return n;
    }
    bool heard(std::string_view name) const {
        return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                           [&](const SoundCue& c) { return c.name == name; });
    }
};

// The use button boards the car only while the look ray meets it: looking away, the press is left
// to the other actions (a block or a rocket placed beside the car) and nobody gets in; the enter
// key boards the car in reach wherever the player looks.
struct RideAim : RidePlay {
    bool look_meets_car() {
        const ViewRay ray = aim_ray(g.player, view_bob_offset(g.player), hand_item_transform(g.player, w));
        return vehicle_under_aim(g.vehicles.vehicles, ray.origin, ray.direction, kReach).has_value();
    }
    // Turns the player (in steps of 1/32 of a turn) until the look ray meets the car or not.
    bool turn_until(bool meets) {
        for (int k = 0; k < 64; ++k) {
            g.player.yaw = float(k) * base::kPi / 32;
            if (look_meets_car() == meets) return true;
        }
        return false;
    }
};

TEST_F(RideAim, LookingAwayTheUseButtonBoardsNothingTheEnterKeyStill) {
    ASSERT_TRUE(turn_until(false));
    FrameInput use;
    use.use_key = 1;
    tick(use);
    EXPECT_EQ(g.vehicles.ride_state, RideState::None) << "no boarding";
    EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatEmpty);
    FrameInput enter;
    enter.enter_key = 1;
    tick(enter);
    EXPECT_NE(g.vehicles.ride_state, RideState::None) << "boarding started";
}

// With the enter key down the use button adds nothing: the enter key takes the nearest door of
// any vehicle even while the player looks at another car in reach.
TEST_F(RideAim, TheEnterKeyTakesTheNearestDoorWhateverTheUseButtonAimsAt) {
    const Vehicle& near_car = g.vehicles.vehicles[0];
    Vehicle far_car = near_car;
    // Straight behind the player, a little farther than the near car's door.
    const glm::vec3 away = g.player.position - near_car.position;
    far_car.position = g.player.position + glm::vec3(away.x, 0.0f, away.z) * (4.0f / glm::length(away));
    g.vehicles.vehicles.push_back(far_car);
    ASSERT_EQ(find_boarding_door(g.vehicles.vehicles, g.player.position, 4.0f)->vehicle, 0u);
    bool aims_at_far = false;
    for (int k = 0; k < 64 && !aims_at_far; ++k) {
        g.player.yaw = float(k) * base::kPi / 32;
        const ViewRay ray = aim_ray(g.player, view_bob_offset(g.player), hand_item_transform(g.player, w));
        aims_at_far = vehicle_under_aim(g.vehicles.vehicles, ray.origin, ray.direction, kReach) == 1u;
    }
    ASSERT_TRUE(aims_at_far);
    FrameInput both;
    both.enter_key = 1;
    both.use_key = 1;
    tick(both);
    ASSERT_NE(g.vehicles.ride_state, RideState::None) << "boarding started";
    EXPECT_EQ(g.vehicles.ride_vehicle, 0u);
}

// Getting in lets go of a ledge hung from and of a climb under way.
TEST_F(RideAim, GettingInLetsGoOfTheLedgeAndTheClimb) {
    g.avatar.hang = LedgeHang{};
    g.avatar.climb = ClimbPlan{};
    FrameInput enter;
    enter.enter_key = 1;
    tick(enter);
    ASSERT_NE(g.vehicles.ride_state, RideState::None) << "boarding started";
    EXPECT_FALSE(g.avatar.hang);
    EXPECT_FALSE(g.avatar.climb);
}

TEST_F(RideAim, LookingAtTheCarTheUseButtonBoardsIt) {
    ASSERT_TRUE(turn_until(true));
    FrameInput use;
    use.use_key = 1;
    tick(use);
    EXPECT_NE(g.vehicles.ride_state, RideState::None) << "boarding started";
}

// Seated, the use button gets out as the enter key does, wherever the player looks.
TEST_F(RideAim, SeatedTheUseButtonGetsOut) {
    g.vehicles.vehicles[0].seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    FrameInput use;
    use.use_key = 1;
    tick(use);
    EXPECT_NE(g.vehicles.ride_state, RideState::None) << "getting out started";
    EXPECT_EQ(g.vehicles.boarding.stage, BoardingStage::GetOut);
}

TEST_F(RidePlay, TheDriveKeyWalksToTheDoorOpensItClimbsInAndDrivesThenClimbsOut) {
    FrameInput drive;
    drive.drive_key = 1;
    tick(drive);
    ASSERT_NE(g.vehicles.ride_state, RideState::None) << "boarding started";
    EXPECT_EQ(g.vehicles.ride_leaving, 0) << "getting in";
    EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatPlayer) << "the seat is claimed at once";
    int ticks = 1;
    bool opened = false, closed = false;
    std::array<int, 6> in_phase{};
    while (!g.vehicles.vehicle_seat && ticks < 400) {
        g.events.sounds.clear();
        if (g.vehicles.ride_state != RideState::None) ++in_phase[size_t(g.vehicles.ride_phase)];
        ticks += tick();
        opened = opened || heard("veh_door_open");
        closed = closed || heard("veh_door_close");
        // The hand pulls the door from 0.3 s of the door stage on.
        if (g.vehicles.ride_state != RideState::None && int(g.vehicles.ride_phase) == 1 &&
            g.vehicles.ride_time > 0.45f)
            EXPECT_GT(g.vehicles.vehicles[0].door_open[g.vehicles.ride_door], 0.0f) << "the door swings open";
    }
    ASSERT_TRUE(g.vehicles.vehicle_seat);
    EXPECT_EQ(g.vehicles.vehicle_seat->second, 0u);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(heard("veh_start"));
    EXPECT_TRUE(closed);
    // The walk (at most 1.6 s), then the boarding stages: the door (0.85 s) and getting in (1.45 s).
    EXPECT_LE(in_phase[0], 97);
    EXPECT_NEAR(in_phase[1], 51, 1);
    EXPECT_NEAR(in_phase[2], 87, 1);
    ASSERT_FALSE(g.events.chat.empty());
    EXPECT_EQ(g.events.chat.back(),
              fill_key("chat.vehicle.driving",
                       {{"name", vehicle_display_name(vehicle_entry(g.vehicles.vehicles[0].entry))}}));
    EXPECT_TRUE(g.vehicles.vehicles[0].owned);
    // Seated: the player rides at the seat; forward drives the car.
    const glm::vec3 start = g.vehicles.vehicles[0].position;
    FrameInput forward;
    forward.move = {0.0f, 1.0f};
    tick(forward, 180);
    const Vehicle& car = g.vehicles.vehicles[0];
    EXPECT_GT(glm::distance(car.position, start), 5.0f) << "driven";
    const glm::vec3 seat = vehicle_point_to_world(car, vehicle_entry(car.entry).seats[0].pos);
    EXPECT_LT(glm::distance(g.player.position + glm::vec3(0, g.player.eye_height, 0), seat), 0.5f);
    // Braked to a stop, the enter key gets out in 1.62 s (out, and the door shut from outside)
    // and frees the seat.
    FrameInput brake;
    brake.move = {0.0f, -1.0f};
    for (int i = 0; i < 600 && glm::length(g.vehicles.vehicles[0].velocity) > 1.0f; ++i)
        tick(brake);
    ASSERT_LT(glm::length(g.vehicles.vehicles[0].velocity), kBailOutSpeed);
    FrameInput out;
    out.enter_key = 1;
    tick(out);
    EXPECT_FALSE(g.vehicles.vehicle_seat);
    EXPECT_EQ(int(g.vehicles.ride_phase), int(RidePhase::ClimbOut));
    EXPECT_EQ(g.vehicles.ride_leaving, 1) << "getting out";
    tick({}, 96);
    EXPECT_NE(g.vehicles.ride_state, RideState::None) << "still closing the door";
    tick({}, 3);
    EXPECT_EQ(g.vehicles.ride_state, RideState::None);
    EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatEmpty);
    EXPECT_TRUE(g.player.grounded);
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
}

TEST_F(RidePlay, TheCraftKeyMovesTheSeatedPlayerToTheNextFreeSeat) {
    Vehicle& car = g.vehicles.vehicles[0];
    ASSERT_EQ(car.seats.size(), 4u);
    car.seats[0] = {kSeatPlayer, 0};
    car.seats[1] = {kSeatTownsperson, 4};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    FrameInput change;
    change.craft_key = 1;
    tick(change);
    ASSERT_TRUE(g.vehicles.vehicle_seat);
    EXPECT_EQ(g.vehicles.vehicle_seat->second, 2u) << "seat 1 is taken";
    EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatEmpty);
    EXPECT_EQ(g.vehicles.vehicles[0].seats[2].kind, kSeatPlayer);
    EXPECT_EQ(g.events.chat.back(), fill_key("chat.vehicle.seat_passenger", {}));
    // Round the seats back to the wheel.
    tick(change);
    tick(change);
    EXPECT_EQ(g.vehicles.vehicle_seat->second, 0u);
    EXPECT_EQ(g.events.chat.back(), fill_key("chat.vehicle.seat_driver", {}));
}

TEST_F(RidePlay, ASaveMadeSeatedLoadsSeatedInTheSameVehicleAndSeat) {
    // A second car first, so the ridden one is not the first of the list.
    spawn_vehicle_ahead(g.vehicles, w, g.player.position + glm::vec3(12.0f, 0.0f, 0.0f), 0.0f,
                        index_of("city_hatch"), g.events);
    ASSERT_EQ(g.vehicles.vehicles.size(), 2u);
    FrameInput drive;
    drive.drive_key = 1;
    tick(drive);
    for (int i = 0; i < 400 && !g.vehicles.vehicle_seat; ++i)
        tick();
    ASSERT_TRUE(g.vehicles.vehicle_seat);
    FrameInput change;
    change.craft_key = 1;
    tick(change);
    const auto seated = *g.vehicles.vehicle_seat;
    ASSERT_EQ(seated.second, 1u);
    const saved::GameSave snap = snapshot_player(g);
    const std::string text = saved::game_save_to_text(snap);
    EXPECT_EQ(g.vehicles.vehicles[seated.first].rider, std::nullopt) << "the live vehicle keeps no mark";

    const auto load = [&](const saved::GameSave& save) {
        Game fresh;
        restore_game(fresh, save, w);
        return fresh;
    };
    {
        Game back = load(*saved::game_save_from_text(text));
        ASSERT_TRUE(back.vehicles.vehicle_seat);
        EXPECT_EQ(*back.vehicles.vehicle_seat, seated);
        EXPECT_EQ(back.vehicles.ride_state, RideState::None);
        const Vehicle& car = back.vehicles.vehicles[seated.first];
        EXPECT_EQ(car.seats[seated.second].kind, kSeatPlayer);
        EXPECT_EQ(car.rider, std::nullopt);
        const glm::vec3 seat = vehicle_point_to_world(car, vehicle_entry(car.entry).seats[seated.second].pos);
        EXPECT_LT(glm::distance(back.player.position + glm::vec3(0, back.player.eye_height, 0), seat), 0.01f);
        // Saved again at once, the same text: the ride survives any number of loads.
        EXPECT_EQ(saved::game_save_to_text(snapshot_player(back)), text);
    }
    // Loads that leave the player on foot, every seat free.
    struct Case {
        const char* what;
        void (*edit)(saved::GameSave&, size_t);
    };
    const Case cases[] = {
        {"an older save without the seat", [](saved::GameSave& s, size_t i) { s.vehicles[i].rider.reset(); }},
        {"a wreck", [](saved::GameSave& s, size_t i) { s.vehicles[i].life = saved::Wreck{}; }},
        {"a seat past the vehicle's", [](saved::GameSave& s, size_t i) { s.vehicles[i].rider = 4; }},
        {"a dead player", [](saved::GameSave& s, size_t) { s.health = 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saved::GameSave save = *saved::game_save_from_text(text);
        c.edit(save, seated.first);
        Game back = load(save);
        EXPECT_FALSE(back.vehicles.vehicle_seat);
        for (const Vehicle& v : back.vehicles.vehicles) {
            EXPECT_EQ(v.rider, std::nullopt);
            for (const SeatOccupant& o : v.seats)
                EXPECT_EQ(o.kind, kSeatEmpty);
        }
    }
    // Saved on foot, the vehicles' records carry no seat at all.
    g.vehicles.vehicle_seat.reset();
    g.vehicles.vehicles[seated.first].seats[seated.second] = {};
    EXPECT_EQ(saved::game_save_to_text(snapshot_player(g)).find("\"rider\""), std::string::npos);
    // Saved halfway into the car, the player is saved on foot.
    tick(drive);
    ASSERT_NE(g.vehicles.ride_state, RideState::None);
    for (const saved::Vehicle& v : snapshot_player(g).vehicles)
        EXPECT_EQ(v.rider, std::nullopt);
}

TEST_F(RidePlay, BailingOutHurtsByTheSpeedAndAHijackPullsTheDriverOut) {
    // Seated at the wheel by hand, the car at 12 m/s (it keeps it for the key's tick).
    Vehicle& car = g.vehicles.vehicles[0];
    car.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    VehicleKeys keys;
    keys.enter = 1;
    struct Case {
        float speed, hurt;
    };
    for (const Case c : {Case{12.0f, 0.06f}, Case{100.0f, 0.6f}, Case{9.5f, 0.02f}}) {
        g.vehicles.vehicle_seat = std::pair{0u, 0u};
        g.vehicles.vehicles[0].velocity = {c.speed, 0, 0};
        const VehicleKeysOutcome o = vehicle_keys(g.vehicles, g.player, keys, w, g.events);
        ASSERT_TRUE(o.harm) << c.speed;
        EXPECT_NEAR(o.harm->damage, c.hurt, 1e-5f) << c.speed;
        EXPECT_FALSE(g.vehicles.vehicle_seat);
        EXPECT_EQ(g.vehicles.ride_state, RideState::None) << "thrown clear at once";
        EXPECT_NEAR(g.player.velocity.x, 0.6f * c.speed, 1e-4f);
    }
    // A townsperson at the wheel: the drive key slows the car to 30 % and pulls them out.
    g.vehicles.vehicles[0].seats[0] = {kSeatTownsperson, 7};
    g.vehicles.vehicles[0].velocity = {1.0f, 0, 0};
    g.player.position =
        g.vehicles.vehicles[0].position +
        yaw_turned(g.vehicles.vehicles[0].yaw, door_point(vehicle_entry(g.vehicles.vehicles[0].entry), 0));
    VehicleKeys drive;
    drive.drive = 1;
    ASSERT_TRUE(vehicle_keys(g.vehicles, g.player, drive, w, g.events).boarding);
    EXPECT_NEAR(g.vehicles.vehicles[0].velocity.x, 0.3f, 1e-5f);
    EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatTownsperson) << "claimed when the pull-out ends";
    g.vehicles.vehicles[0].velocity = glm::vec3(0.0f);
    int ticks = 0;
    int pulling = 0;
    bool occupant_drawn = false;
    while (!g.vehicles.vehicle_seat && ticks < 600) {
        if (g.vehicles.ride_state != RideState::None &&
            int(g.vehicles.ride_phase) == int(RidePhase::Hijack)) {
            ++pulling;
            std::vector<models::PosedPart> people;
            draw_vehicle_people(g.vehicles, g.player.position, people);
            occupant_drawn = occupant_drawn || !people.empty();
        }
        ticks += tick();
    }
    EXPECT_TRUE(occupant_drawn) << "the driver is seen being pulled out";
    ASSERT_TRUE(g.vehicles.vehicle_seat);
    EXPECT_NEAR(pulling, 174, 1) << "2.9 s of pulling the driver out";
    // The driver, a runner (7 is no multiple of 5), is let go 3.1 s into the pull-out.
    EXPECT_TRUE(g.vehicles.fleeing_drivers.empty());
    tick({}, 11);
    EXPECT_TRUE(g.vehicles.fleeing_drivers.empty());
    tick({}, 2);
    ASSERT_EQ(g.vehicles.fleeing_drivers.size(), 1u);
    EXPECT_EQ(g.vehicles.fleeing_drivers[0].look, 7u);
    EXPECT_NE(
        std::find(g.events.chat.begin(), g.events.chat.end(),
                  fill_key("chat.vehicle.stolen",
                           {{"name", vehicle_display_name(vehicle_entry(g.vehicles.vehicles[0].entry))}})),
        g.events.chat.end());
}

TEST(VehicleBoarding, TheGeometryComesFromTheSeatAndItsCatalogueDoor) {
    const VehicleEntry& car = vehicle_catalogue()[index_of("city_hatch")];
    const VehicleDoor& door = car.doors[0];
    ASSERT_TRUE(door.hinge);
    const BoardingGeometry q = boarding_geometry(car, 0);
    EXPECT_EQ(q.cls, BoardClass::Car);
    EXPECT_EQ(q.has_door, 1);
    EXPECT_EQ(q.side, -1.0f);
    EXPECT_EQ(q.hinge, *door.hinge);
    // The handle out from the hinge past the door's middle, at least 0.3 above the seat.
    EXPECT_NEAR(q.handle.x, door.hinge->x + 1.8f * (door.pos.x - door.hinge->x), 1e-5f);
    EXPECT_NEAR(q.handle.z, door.hinge->z + 1.8f * (door.pos.z - door.hinge->z), 1e-5f);
    EXPECT_NEAR(q.handle.y, std::max(door.pos.y, car.seats[0].pos.y + 0.3f), 1e-5f);
    EXPECT_NEAR(q.reach, std::abs(q.handle.z - q.seat.z), 1e-6f);
    EXPECT_EQ(q.open_deg, door.open_deg);
    // A torn-off door leaves a doorless seat: nothing to open.
    const BoardingGeometry torn = boarding_geometry(car, 0, true);
    EXPECT_EQ(torn.has_door, 0);
    EXPECT_EQ(torn.hinge, torn.seat);
    EXPECT_EQ(torn.handle, torn.seat);
    EXPECT_EQ(boarding_stage_duration(torn, BoardingStage::OpenDoor), 0.0f);
    // A tank's top hatch: the lid's handle twice as far out, just above the hinge.
    const VehicleEntry& tank = vehicle_catalogue()[index_of("tank_main")];
    const BoardingGeometry lid = boarding_geometry(tank, 0);
    EXPECT_EQ(lid.cls, BoardClass::Hatch);
    const VehicleDoor& hatch = tank.doors[size_t(tank.seats[0].door)];
    EXPECT_NEAR(lid.handle.z, hatch.hinge->z + 2.0f * (hatch.pos.z - hatch.hinge->z), 1e-5f);
    EXPECT_NEAR(lid.handle.y, hatch.hinge->y + 0.05f, 1e-5f);
    // A bicycle's open side is no door.
    const BoardingGeometry bike = boarding_geometry(vehicle_catalogue()[index_of("bicycle_city")], 0);
    EXPECT_EQ(bike.cls, BoardClass::Saddle);
    EXPECT_EQ(bike.has_door, 0);
}

TEST_F(RidePlay, ABikeIsMountedByItsSaddleAndAHelicopterClimbedIntoByItsLadder) {
    struct Case {
        const char* id;
        BoardClass cls;
        const char* cue;  // heard on the way in
        float seconds;    // getting in, as played
    };
    // The light helicopter's cockpit sill sits low enough for a four-rung ladder.
    for (const Case c : {Case{"bicycle_city", BoardClass::Saddle, "veh_bike_mount", 1.15f},
                         Case{"heli_light", BoardClass::Cockpit, "veh_canopy_close", 3.65f}}) {
        SCOPED_TRACE(c.id);
        g.vehicles.vehicles.clear();
        g.vehicles.vehicle_seat.reset();
        spawn_vehicle_ahead(g.vehicles, w, g.player.position + glm::vec3(0.0f, 0.0f, 1.5f), 0.0f,
                            index_of(c.id), g.events);
        ASSERT_EQ(g.vehicles.vehicles.size(), 1u);
        const Vehicle& v = g.vehicles.vehicles[0];
        const BoardingGeometry q = boarding_geometry(vehicle_entry(v.entry), 0);
        ASSERT_EQ(q.cls, c.cls);
        g.player.position = boarding_stand_world(v, 0) + glm::vec3(0.0f, 0.0f, -1.0f);
        g.player.position.y = v.position.y;
        g.player.prev_position = g.player.position;
        FrameInput drive;
        drive.drive_key = 1;
        tick(drive);
        ASSERT_NE(g.vehicles.ride_state, RideState::None);
        int getting_in = 0;
        bool heard_cue = false;
        float worst = 0.0f;
        glm::vec3 last = g.player.position;
        for (int i = 0; i < 600 && !g.vehicles.vehicle_seat; ++i) {
            g.events.sounds.clear();
            if (g.vehicles.boarding.stage == BoardingStage::GetIn) ++getting_in;
            tick();
            heard_cue = heard_cue || heard(c.cue);
            // The walk, the stages and the seat at the end: no jumps on the way.
            worst = std::max(worst, glm::distance(g.player.position, last));
            last = g.player.position;
            // While getting in, the figure is drawn in its boarding pose.
            if (g.vehicles.boarding.stage != BoardingStage::None)
                EXPECT_TRUE(vehicle_rider_pose(g.vehicles, *models::player_rig().model));
        }
        ASSERT_TRUE(g.vehicles.vehicle_seat);
        EXPECT_EQ(g.vehicles.vehicle_seat->second, 0u);
        EXPECT_TRUE(heard_cue);
        EXPECT_NEAR(float(getting_in) / 60.0f, boarding_stage_duration(q, BoardingStage::GetIn), 0.05f);
        EXPECT_NEAR(float(getting_in) / 60.0f, c.seconds, 0.05f);
        EXPECT_LT(worst, 0.25f) << "carried along the pose, no jumps";
        // Out again the way it came: on the ground beside it, the seat free.
        FrameInput out;
        out.enter_key = 1;
        tick(out);
        ASSERT_EQ(g.vehicles.boarding.stage, BoardingStage::GetOut);
        for (int i = 0; i < 600 && g.vehicles.ride_state != RideState::None; ++i)
            tick();
        EXPECT_EQ(g.vehicles.ride_state, RideState::None);
        EXPECT_EQ(g.vehicles.vehicles[0].seats[0].kind, kSeatEmpty);
        EXPECT_TRUE(g.player.grounded);
        EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
        EXPECT_GT(glm::distance(glm::vec2(g.player.position.x, g.player.position.z),
                                glm::vec2(v.position.x, v.position.z)),
                  0.3f);
    }
}

TEST_F(RidePlay, TownsfolkAreDrawnSittingInTheirSeatsWithinTheirRange) {
    Vehicle& car = g.vehicles.vehicles[0];
    const auto count = [&](glm::vec3 viewer) {
        std::vector<models::PosedPart> parts;
        draw_vehicles(g.vehicles, viewer, parts);
        return parts;
    };
    const size_t empty = count(car.position).size();
    car.seats[0] = {kSeatTownsperson, 0};
    const std::vector<models::PosedPart> driven = count(car.position);
    ASSERT_GT(driven.size(), empty + 5) << "a whole figure";
    // The figure sits at the driver's seat: its lowest piece near the seat, none outside the car.
    const glm::vec3 seat = vehicle_point_to_world(car, vehicle_entry(car.entry).seats[0].pos);
    float nearest = 1e9f;
    for (size_t i = empty; i < driven.size(); ++i)
        nearest = std::min(nearest, glm::distance(glm::vec3(driven[i].model[3]), seat));
    EXPECT_LT(nearest, 0.5f);
    // A seat record beyond the catalogue's seats has nowhere to sit; out of range nobody is drawn.
    car.seats.resize(vehicle_entry(car.entry).seats.size() + 1);
    car.seats.back() = {kSeatTownsperson, 0};
    EXPECT_EQ(count(car.position).size(), driven.size());
    const glm::vec3 far = car.position + glm::vec3(kPeopleRange + 5.0f, 0.0f, 0.0f);
    car.seats[0] = {};
    const size_t far_empty = count(far).size();
    car.seats[0] = {kSeatTownsperson, 0};
    EXPECT_EQ(count(far).size(), far_empty);
}

// A wall of stone one block thick along one side of the car, clear of its body, from its floor up
// past the player's head (the car stands with its sides across the z cells, 0.02 from a cell's
// edge, so the block next to each kerb stands free of the body).
void wall_beside(world::World& w, const Vehicle& car, float side) {
    for (float x = -2.5f; x <= 2.5f; x += 0.5f) {
        const glm::vec3 p = vehicle_point_to_world(car, {x, 0.0f, side * 1.2f});
        for (int32_t y = 0; y < 3; ++y)
            world::put_block(
                w, {int32_t(std::floor(p.x)), int32_t(car.position.y) + y, int32_t(std::floor(p.z))},
                world::Block::Stone, 0);
    }
}

TEST_F(RidePlay, GettingOutBesideAWallTakesTheFarSideOrStaysSeated) {
    Vehicle& car = g.vehicles.vehicles[0];
    ASSERT_NEAR(std::abs((vehicle_point_to_world(car, {0.0f, 0.0f, 1.0f}) - car.position).z), 1.0f, 1e-5f);
    ASSERT_NEAR(vehicle_entry(car.entry).width(), 1.7f, 1e-5f);
    car.position.z = std::floor(car.position.z) + 0.87f;
    car.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    const float own = boarding_geometry(vehicle_entry(car.entry), 0).side;
    wall_beside(w, car, own);
    VehicleKeys keys;
    keys.enter = 1;
    vehicle_keys(g.vehicles, g.player, keys, w, g.events);
    ASSERT_EQ(g.vehicles.boarding.stage, BoardingStage::GetOut);
    EXPECT_EQ(g.vehicles.boarding.geometry.side, -own) << "out over the seat on the far side";
    EXPECT_EQ(g.vehicles.boarding.geometry.has_door, 0);
    for (int i = 0; i < 600 && g.vehicles.ride_state != RideState::None; ++i)
        tick();
    ASSERT_EQ(g.vehicles.ride_state, RideState::None);
    const Vehicle& after = g.vehicles.vehicles[0];
    EXPECT_GT(vehicle_point_to_world(after, {0.0f, 1.0f, 0.0f}).y - after.position.y, 0.99f)
        << "still upright";
    EXPECT_TRUE(g.player.grounded);
    EXPECT_NEAR(g.player.position.y, after.position.y, 0.01f) << "on the floor beside it";
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
    EXPECT_LT(own * vehicle_world_to_local(after, g.player.position).z, -0.9f);

    // Walled in on both sides: the rider stays in the seat and is told why.
    Vehicle& again = g.vehicles.vehicles[0];
    again.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    wall_beside(w, again, -own);
    g.events.chat.clear();
    vehicle_keys(g.vehicles, g.player, keys, w, g.events);
    EXPECT_EQ(g.vehicles.boarding.stage, BoardingStage::None);
    EXPECT_TRUE(g.vehicles.vehicle_seat);
    ASSERT_EQ(g.events.chat.size(), 1u);
    EXPECT_EQ(g.events.chat[0], "chat.vehicle.exit_blocked");
}

TEST_F(RidePlay, ABailOutAtTwelveTumblesOutAndLandsBehindTheVehicle) {
    Vehicle& car = g.vehicles.vehicles[0];
    car.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    car.velocity = 12.0f * vehicle_forward(car);
    const glm::vec3 forward = vehicle_forward(car);
    // The rider's hip at the seat, in the seat frame the tumble starts from.
    const glm::vec3 seat = vehicle_point_to_world(car, boarding_geometry(vehicle_entry(car.entry), 0).seat);
    VehicleKeys keys;
    keys.enter = 1;
    ASSERT_TRUE(vehicle_keys(g.vehicles, g.player, keys, w, g.events).harm);
    ASSERT_EQ(g.vehicles.tumble.stage, BoardingStage::BailOut);
    int ticks = 0;
    bool fell = false;
    while (g.vehicles.tumble.stage != BoardingStage::None && ticks < 300) {
        g.events.sounds.clear();
        ticks += tick();
        fell = fell || heard("veh_jack_fall");
    }
    EXPECT_TRUE(fell);
    EXPECT_NEAR(ticks, 114, 1) << "1.9 s of rolling and getting up";
    // The body skids 12·1.9 − 3·1.9² = 11.97 m on while the car would have gone 22.8 m: 10.83 behind.
    const float along = glm::dot(g.player.position - seat, forward);
    EXPECT_NEAR(along, 22.8f - 10.83f, 0.05f);
    EXPECT_TRUE(g.player.grounded);
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
    EXPECT_FALSE(g.vehicles.vehicle_seat);
}

TEST_F(RidePlay, AVehicleDrivingOffLeavesTheWalkerAndAWreckRefuses) {
    FrameInput enter;
    enter.enter_key = 1;
    tick(enter);
    ASSERT_NE(g.vehicles.ride_state, RideState::None);
    const uint32_t seat = g.vehicles.ride_seat;
    g.vehicles.vehicles[0].velocity = {6.5f, 0, 0};
    g.vehicles.vehicles[0].at_rest = false;
    tick();
    EXPECT_EQ(g.vehicles.ride_state, RideState::None) << "walk abandoned";
    EXPECT_EQ(g.vehicles.vehicles[0].seats[seat].kind, kSeatEmpty);
    g.vehicles.vehicles[0].velocity = glm::vec3(0.0f);
    g.vehicles.vehicles[0].life = saved::Wreck{};
    g.events.chat.clear();
    tick(enter);
    EXPECT_EQ(g.vehicles.ride_state, RideState::None);
    ASSERT_EQ(g.events.chat.size(), 1u);
    EXPECT_EQ(g.events.chat[0],
              fill_key("chat.vehicle.wrecked",
                       {{"name", vehicle_display_name(vehicle_entry(g.vehicles.vehicles[0].entry))}}));
}

TEST_F(RidePlay, ThePromptOnFootThePanelRidingAndItsFirstWarning) {
    Vehicle& car = g.vehicles.vehicles[0];
    const std::string name = vehicle_display_name(vehicle_entry(car.entry));
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).prompt,
              fill_key("hud.vehicle.prompt_enter", {{"name", name}}));
    car.seats[0] = {kSeatTownsperson, 3};
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).prompt,
              fill_key("hud.vehicle.prompt_steal", {{"name", name}}));
    car.seats[0] = {};
    g.player.position.z += 8.0f;
    EXPECT_FALSE(vehicle_hud(g.vehicles, g.player).prompt) << "out of reach";
    // Riding: the warnings in their order, fire first.
    car.seats[0] = {kSeatPlayer, 0};
    g.vehicles.vehicle_seat = std::pair{0u, 0u};
    const VehicleEntry& e = vehicle_entry(car.entry);
    car.velocity = {10.0f, 0, 0};
    VehicleHud h = vehicle_hud(g.vehicles, g.player);
    EXPECT_TRUE(h.riding);
    EXPECT_TRUE(h.driver);
    EXPECT_NEAR(h.speed, 36.0f, 1e-3f);
    EXPECT_FALSE(h.warning);
    car.fuel = 0.1f * e.stats.fuel;
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).warning, "hud.vehicle.warn.fuel");
    for (Part& p : car.parts.list)
        if (p.kind == VehiclePartKind::Tyre) {
            p.health = 0.0f;
            break;
        }
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).warning, "hud.vehicle.warn.tyre");
    car.flipped = true;
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).warning, "hud.vehicle.warn.flipped");
    car.life = 2.0f;  // burning
    EXPECT_EQ(vehicle_hud(g.vehicles, g.player).warning, "hud.vehicle.warn.fire");
}

TEST_F(RidePlay, LoopsOfTheEnginesAroundTheListenerLoudestFirstKept) {
    Vehicle& car = g.vehicles.vehicles[0];
    const VehicleEntry& e = vehicle_entry(car.entry);
    ASSERT_TRUE(engine_loop_sound(e));
    EXPECT_TRUE(update_vehicle_loop_sounds(g.vehicles, car.position).empty()) << "engine off";
    car.engine_on = true;
    car.engine_load = 0.5f;
    // A second car farther off asks for the same loop more quietly: one entry, the louder.
    g.vehicles.vehicles.push_back(g.vehicles.vehicles[0]);
    g.vehicles.vehicles.back().position.x += 30.0f;
    Vehicle& first = g.vehicles.vehicles[0];
    auto loops = update_vehicle_loop_sounds(g.vehicles, first.position);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].name, *engine_loop_sound(e));
    EXPECT_NEAR(loops[0].volume, 0.3f + 0.55f * 0.5f, 1e-5f);
    EXPECT_NEAR(loops[0].pitch, 0.65f + 0.95f * 0.5f, 1e-5f);
    // Beyond 160 (less 0.4 of its size) nothing; a burning car adds the fire.
    const float size = std::max({e.length(), e.width(), e.height()});
    EXPECT_TRUE(update_vehicle_loop_sounds(g.vehicles, first.position + glm::vec3(0, 0, 160.5f + 0.4f * size))
                    .empty());
    first.life = 1.0f;
    loops = update_vehicle_loop_sounds(g.vehicles, first.position);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1].name, "boat_loop_fire");
    EXPECT_NEAR(loops[1].volume, 0.8f, 1e-5f);
    // Words and drives.
    VehicleEntry w = e;
    for (const auto& [sound, drive, loop] : std::vector<std::tuple<std::string, DriveKind, std::string>>{
             {"diesel_heavy", DriveKind::Wheels, "veh_loop_diesel"},
             {"hooves", DriveKind::Wheels, "veh_loop_hooves"},
             {"whatever", DriveKind::Balloon, "veh_loop_burner"},
             {"whatever", DriveKind::Wheels, "veh_loop_engine_small"},
             {"silent", DriveKind::Rotor, ""}}) {
        w.sound = sound;
        w.drive_kind = drive;
        EXPECT_EQ(std::string(engine_loop_sound(w).value_or("")), loop) << sound;
    }
}

TEST_F(RidePlay, FuelFillsTheTankAndTheHammerMendsButNotAWreck) {
    g.player.mode = GameMode::Normal;
    Vehicle& car = g.vehicles.vehicles[0];
    const float tank = vehicle_entry(car.entry).stats.fuel;
    ASSERT_GT(tank, 20.0f);
    car.fuel = 5.0f;
    const auto use = [&](Slot item, uint16_t count) {
        set_pack_slot(g.items, g.player.mode, 0, item, count);
        g.items.selected = 0;
        g.events.chat.clear();
        FrameInput click;
        click.use_key = click.enter_key = 1;  // as the right button sends them
        tick(click);
    };
    use(item::Charcoal, 3);
    EXPECT_FLOAT_EQ(car.fuel, 15.0f);
    EXPECT_EQ(pack_in_use(g.items, g.player.mode).bar[0].amount, 2u) << "one used";
    EXPECT_EQ(g.vehicles.ride_state, RideState::None) << "refuelling does not board";
    EXPECT_EQ(g.events.chat.back(),
              fill_key("chat.vehicle.refuelled", {{"pct", std::to_string(std::lround(1500.0f / tank))}}));
    use(item::LavaBucket, 1);
    EXPECT_FLOAT_EQ(car.fuel, tank) << "a lava bucket fills the tank";
    EXPECT_EQ(pack_in_use(g.items, g.player.mode).bar[0].item, item::Bucket) << "the bucket comes back";
    use(item::Charcoal, 3);
    EXPECT_EQ(g.events.chat.back(), fill_key("chat.vehicle.tank_full", {}));
    EXPECT_EQ(pack_in_use(g.items, g.player.mode).bar[0].amount, 3u) << "nothing used on a full tank";
    // The hammer mends a third of every part and of the body.
    const float full = vehicle_entry(car.entry).stats.health;
    car.health = 0.5f * full;
    car.parts.list[0].health = 0.1f;
    use(item::Warhammer, 1);
    EXPECT_FLOAT_EQ(car.health, 0.84f * full);
    EXPECT_FLOAT_EQ(car.parts.list[0].health, 0.44f);
    car.life = saved::Wreck{};
    use(item::Warhammer, 1);
    EXPECT_EQ(g.events.chat.back(), fill_key("chat.vehicle.beyond_repair", {}));
    EXPECT_FLOAT_EQ(car.health, 0.84f * full);
}

// Fuel goes in from beside the vehicle; from a seat the use key is not a refuel.
TEST_F(RidePlay, FuelGoesInFromBesideTheVehicleNotFromASeat) {
    g.player.mode = GameMode::Normal;
    Vehicle& car = g.vehicles.vehicles[0];
    for (const bool seated : {false, true}) {
        car.fuel = 5.0f;
        if (seated)
            g.vehicles.vehicle_seat = {{0, 1}};
        else
            g.vehicles.vehicle_seat.reset();
        set_pack_slot(g.items, g.player.mode, 0, item::Charcoal, 3);
        g.items.selected = 0;
        FrameInput click;
        click.use_key = click.enter_key = 1;  // as the right button sends them
        tick(click);
        EXPECT_FLOAT_EQ(car.fuel, seated ? 5.0f : 15.0f) << seated;
        EXPECT_EQ(pack_in_use(g.items, g.player.mode).bar[0].amount, seated ? 3u : 2u) << seated;
    }
}

TEST(VehicleCommand, APutDownBoatFloatsOnTheWaterAhead) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 4, kAreaY - 4, kAreaZ - 30, kAreaZ - 3,
                  world::Block::Stone);
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 3, kAreaY, kAreaZ - 30, kAreaZ - 3,
                  world::Block::Water);
    const uint16_t boat = index_of("rowboat");
    spawn_vehicle_ahead(g.vehicles, w, g.player.position, 0.0f, boat, g.events);
    ASSERT_EQ(g.vehicles.vehicles.size(), 1u);
    EXPECT_NEAR(g.vehicles.vehicles[0].position.y, kAreaY + 1.0f - 0.3f * vehicle_entry(boat).height(),
                1e-4f);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

TEST(SpeciesSounds, EveryBuiltInKindHasItsFourNames) {
    const auto names = species_sound_names();
    ASSERT_EQ(names.size(), 77u);
    EXPECT_EQ(names[0].call, "zombie_call");
    EXPECT_EQ(names[4].death, "skeleton_archer_death");
    EXPECT_EQ(species_sound_names().data(), names.data());  // built once
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// A paved street under a roof: the finder takes the street, not the roof over it.
TEST(VehicleSpawn, StreetsAreFoundOnTheGroundNotOnRoofs) {
    world::World w = testing::make_test_world();
    const int32_t x0 = testing::kAreaX - 30, z = testing::kAreaZ;
    // The street follows the columns' own ground height (the empty test chunks hold nothing
    // else); a roof 9 above the highest of it covers part of it.
    int32_t high = world::world_height_at(w, x0, z);
    for (int32_t x = x0; x <= x0 + 40; ++x) {
        const int32_t h = world::world_height_at(w, x, z);
        high = std::max(high, h);
        testing::fill(w, x, x, h - 1, h - 1, z - 3, z + 3, world::Block::Stone);
    }
    testing::fill(w, x0 + 5, x0 + 30, high + 8, high + 8, z - 3, z + 3, world::Block::Stone);
    // One line of the rectangle (z0 + trunc(5 · h / 10)) runs down the street.
    const auto roads = find_settlement_roads(w, x0, z - 20, 40, 40);
    ASSERT_FALSE(roads.empty());
    EXPECT_EQ(roads[0].start.z, float(z) + 0.5f);
    EXPECT_GE(roads[0].length, 30.0f);
    for (const RoadSegment& r : roads) {
        EXPECT_LE(r.start.y, float(high)) << "a roof taken for a street";
        EXPECT_LE(r.end.y, float(high)) << "a roof taken for a street";
    }
}

}  // namespace
}  // namespace mf::game
