// A vehicle's parts by its drive, its doors' normals, riders thrown out, and what an impact or an
// explosion does around it.
#include "game/vehicles/vehicle_life.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/events.h"
#include "game/game.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicles_state.h"
#include "vehicle_entries.h"

namespace mf::game {
namespace {

using testing::entry_of;

std::optional<Part> part_of(const std::vector<Part>& parts, VehiclePartKind kind, uint8_t index = 0) {
    const auto it = std::find_if(parts.begin(), parts.end(),
                                 [&](const Part& p) { return p.kind == kind && p.index == index; });
    if (it == parts.end()) return std::nullopt;
    return *it;
}

// A 5 × 2 × 2 body: the engine's place by drive, the lights by drive and medium.
TEST(VehicleParts, TheEngineAndLightsSitWhereTheDriveHasThem) {
    struct Case {
        const char* drive;
        glm::vec3 engine;
    };
    const Case cases[] = {
        {"wheels", {1.8f, 0.9f, 0.0f}},     {"bike", {0.0f, 0.7f, 0.0f}},    {"tracks", {-1.75f, 1.0f, 0.0f}},
        {"propeller", {-1.5f, 0.6f, 0.0f}}, {"rotor", {0.0f, 1.5f, 0.0f}},   {"balloon", {0.0f, 0.3f, 0.0f}},
        {"legs", {-1.0f, 1.4f, 0.0f}},      {"animal", {3.75f, 1.0f, 0.0f}}, {"hover", {1.8f, 0.9f, 0.0f}},
        {"wing", {1.8f, 0.9f, 0.0f}},
    };
    for (const Case& c : cases) {
        const VehicleEntry e =
            entry_of(std::string(R"({"id": "a", "size": [5, 2, 2], "drive": ")") + c.drive + "\"}");
        const auto engine = part_of(vehicle_parts_from_entry(e), VehiclePartKind::Engine);
        ASSERT_TRUE(engine) << c.drive;
        EXPECT_NEAR(glm::distance(engine->local, c.engine), 0.0f, 1e-5f) << c.drive;
        EXPECT_NEAR(engine->radius, 0.9f, 1e-6f) << c.drive;
    }
    const VehicleEntry bike = entry_of(R"({"id": "a", "size": [5, 2, 2], "drive": "bike"})");
    const auto lamp = part_of(vehicle_parts_from_entry(bike), VehiclePartKind::Light);
    ASSERT_TRUE(lamp);
    EXPECT_NEAR(glm::distance(lamp->local, glm::vec3(2.4f, 1.2f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_FALSE(part_of(vehicle_parts_from_entry(bike), VehiclePartKind::Light, 1));
    const VehicleEntry car = entry_of(R"({"id": "a", "size": [5, 2, 2], "drive": "wheels"})");
    const auto parts = vehicle_parts_from_entry(car);
    ASSERT_TRUE(part_of(parts, VehiclePartKind::Light, 0) && part_of(parts, VehiclePartKind::Light, 1));
    EXPECT_NEAR(glm::distance(part_of(parts, VehiclePartKind::Light, 0)->local, glm::vec3(2.5f, 0.8f, -0.7f)),
                0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(part_of(parts, VehiclePartKind::Light, 1)->local, glm::vec3(2.5f, 0.8f, 0.7f)),
                0.0f, 1e-5f);
    const VehicleEntry sled =
        entry_of(R"({"id": "a", "size": [5, 2, 2], "drive": "wheels", "medium": "snow"})");
    EXPECT_FALSE(part_of(vehicle_parts_from_entry(sled), VehiclePartKind::Light));
    const VehicleEntry heli = entry_of(R"({"id": "a", "size": [5, 2, 2], "drive": "rotor"})");
    const auto rotors = vehicle_parts_from_entry(heli);
    ASSERT_TRUE(part_of(rotors, VehiclePartKind::Rotor, 0) && part_of(rotors, VehiclePartKind::Rotor, 1));
    EXPECT_NEAR(glm::distance(part_of(rotors, VehiclePartKind::Rotor, 0)->local, glm::vec3(0.0f, 2.0f, 0.0f)),
                0.0f, 1e-5f);
    EXPECT_NEAR(
        glm::distance(part_of(rotors, VehiclePartKind::Rotor, 1)->local, glm::vec3(-2.4f, 1.2f, 0.0f)), 0.0f,
        1e-5f);
}

TEST(VehicleParts, DoorsFaceOutByTheirSideElseByTheirPlace) {
    struct Case {
        const char* side;
        float z;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"top", -0.5f, {0.0f, 1.0f, 0.0f}},  {"right", -0.5f, {0.0f, 0.0f, 1.0f}},
        {"left", 0.5f, {0.0f, 0.0f, -1.0f}}, {"rear", 0.5f, {-1.0f, 0.0f, 0.0f}},
        {"", 0.05f, {0.0f, 0.0f, 1.0f}},     {"", 0.0f, {0.0f, 0.0f, -1.0f}},
        {"", -0.3f, {0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        VehicleDoor d;
        d.side = c.side;
        d.pos = {0.3f, 0.5f, c.z};
        EXPECT_EQ(door_normal(d), c.normal) << c.side << " " << c.z;
    }
}

// Townspeople thrown out keep half the vehicle's speed, plus 2 upward, and stop its driving.
TEST(VehicleEvents, ThrownTownspeopleFlyOutWithHalfTheSpeed) {
    VehiclesState s;
    s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), {10.0f, 5.0f, -3.0f}, 0.4f));
    Vehicle& v = s.vehicles[0];
    v.velocity = {6.0f, -2.0f, 4.0f};
    v.drive_mode = 1;
    ASSERT_GE(v.seats.size(), 2u);
    v.seats[0] = {kSeatTownsperson, 17};
    v.seats[1] = {kSeatPlayer, 0};
    throw_out_riders(s, 0);
    ASSERT_EQ(s.thrown_riders.size(), 1u);
    const ThrownRider& r = s.thrown_riders[0];
    EXPECT_EQ(r.number, 17u);
    EXPECT_EQ(r.velocity, glm::vec3(3.0f, 1.0f, 2.0f));
    EXPECT_EQ(r.yaw, 0.4f);
    EXPECT_EQ(r.stun, 1.2f);
    EXPECT_NEAR(
        glm::distance(r.position, v.position + yaw_turned(v.yaw, door_exit_point(vehicle_entry(0), 0))), 0.0f,
        1e-5f);
    EXPECT_EQ(v.seats[0], SeatOccupant{});
    EXPECT_EQ(v.seats[1].kind, kSeatPlayer) << "only townspeople are thrown";
    EXPECT_EQ(v.drive_mode, 2);
}

// Impacts above 1.5 knock, above 4 crash.
TEST(VehicleEvents, TheImpactSoundByItsSpeed) {
    struct Case {
        float speed;
        const char* sound;
    };
    for (const Case c :
         {Case{1.5f, ""}, Case{1.6f, "craft_impact"}, Case{4.0f, "craft_impact"}, Case{4.1f, "veh_crash"}}) {
        VehiclesState s;
        Events out;
        VehicleAftermath fx;
        Player player;
        s.vehicles.push_back(new_vehicle(0, vehicle_entry(0), glm::vec3(0.0f), 0.0f));
        VehicleEvents ev;
        ev.impacts = {{glm::vec3(1.0f), {1.0f, 0.0f, 0.0f}, c.speed}};
        apply_vehicle_events(s, 0, ev, out, fx, player, 1.0f);
        if (*c.sound == 0) {
            EXPECT_TRUE(out.sounds.empty()) << c.speed;
        } else {
            ASSERT_EQ(out.sounds.size(), 1u) << c.speed;
            EXPECT_EQ(out.sounds[0].name, c.sound) << c.speed;
        }
    }
}

// An explosion's blast: (clamp((1 + 0.35·R)·(0.8 + 0.2·f), 1.5, 5)/1.15)³ × 110000 with R the
// longest side (2 to 20) and f the tank's share; its 14 chunks fly out from the centre at 9 per
// unit of their offset (0.3·R) plus 7 upward; other running vehicles within R + 4 lose up to half
// their health.
TEST(VehicleEvents, AnExplosionsBlastChunksAndSplash) {
    struct Case {
        const char* id;
        float fuel;  // share of the tank
        float R;
        float k;
    };
    const Case cases[] = {
        {"bmx", 0.0f, 2.0f, 1.5f},  // 1.7 × 0.8 = 1.36 is raised to 1.5
        {"bmx", 1.0f, 2.0f, 1.7f},
        {"city_hatch", 0.5f, 3.9f, (1.0f + 0.35f * 3.9f) * 0.9f},
        {"airship", 1.0f, 20.0f, 5.0f},  // 8 is held to 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << c.fuel);
        VehiclesState s;
        Events out;
        VehicleAftermath fx;
        Player player;
        player.position = {500.0f, 0.0f, 0.0f};
        const auto index = find_vehicle_entry(c.id);
        ASSERT_TRUE(index);
        const VehicleEntry& e = vehicle_entry(*index);
        ASSERT_NEAR(std::clamp(std::max({e.length(), e.width(), e.height()}), 2.0f, 20.0f), c.R, 1e-6f);
        s.vehicles.push_back(new_vehicle(*index, e, glm::vec3(0.0f), 0.0f));
        s.vehicles[0].fuel = c.fuel * e.stats.fuel;
        const glm::vec3 centre{0.0f, 0.5f * e.height(), 0.0f};
        // Two running hatchbacks: 3 from the centre, and just beyond R + 4.
        const VehicleEntry& hatch = vehicle_entry(0);
        s.vehicles.push_back(new_vehicle(0, hatch, centre + glm::vec3(3.0f, 0.0f, 0.0f), 0.0f));
        s.vehicles.push_back(new_vehicle(0, hatch, centre + glm::vec3(0.0f, 0.0f, c.R + 4.1f), 0.0f));
        VehicleEvents ev;
        ev.exploded = true;
        apply_vehicle_events(s, 0, ev, out, fx, player, 10.0f);
        ASSERT_EQ(s.blast_requests.size(), 1u);
        const float k = c.k / 1.15f;
        EXPECT_NEAR(s.blast_requests[0].strength / (k * k * k * 110000.0f), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(s.blast_requests[0].centre, centre), 0.0f, 1e-5f);
        ASSERT_EQ(s.pieces.pieces.size(), 14u);
        for (const LoosePiece& p : s.pieces.pieces) {
            const glm::vec3 out_along = (p.position - centre) / (0.3f * c.R);
            EXPECT_NEAR(glm::distance(p.velocity, 9.0f * out_along + glm::vec3(0.0f, 7.0f, 0.0f)), 0.0f,
                        1e-3f);
            EXPECT_NEAR(p.size.x, 0.4f * std::fabs(out_along.y) + 0.2f, 1e-4f);
        }
        EXPECT_NEAR(
            s.vehicles[1].health,
            hatch.stats.health * (1.0f - (1.0f - 3.0f / (c.R + 4.0f)) * 0.5f * (1.0f - hatch.stats.armor)),
            1e-2f);
        EXPECT_EQ(s.vehicles[1].flash, 1.0f);
        EXPECT_EQ(s.vehicles[2].health, hatch.stats.health);
    }
}

}  // namespace
}  // namespace mf::game
