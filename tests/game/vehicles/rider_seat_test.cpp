// The seated rider: seat frames from the catalogue, the riding pose and the posed figure.
#include "game/vehicles/rider_seat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicles_state.h"
#include "models/animated.h"
#include "models/avatar/rider_animation.h"
#include "models/posing.h"

namespace mf::game {
namespace {

void expect_near(glm::vec3 a, glm::vec3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(SeatFrame, StylesByTheVehiclesWordsTheAnchorAndTheHeight) {
    struct Case {
        const char* name;
        const char* locomotion;
        const char* domain;
        std::optional<std::string_view> anchor;
        float height;
        uint8_t style;
    };
    const Case cases[] = {
        {"city_hatch", "wheels", "ground", "left", 0.6f, 0},
        {"city_hatch", "wheels", "ground", std::nullopt, 0.6f, 3},
        {"city_hatch", "wheels", "ground", "rear", 0.6f, 3},
        {"box_truck", "wheels", "ground", "left", 1.5f, 1},
        {"sport_moto", "wheels", "ground", "left", 0.8f, 2},
        {"cart", "animal", "ground", std::nullopt, 1.0f, 2},
        {"jetski_red", "propeller", "water", std::nullopt, 0.5f, 2},
        {"hot_air_balloon", "balloon", "air", std::nullopt, 0.5f, 3},
        {"heli", "rotor", "air", "left", 0.5f, 4},
        {"battle_tank", "tracks", "ground", "left", 0.5f, 5},
        {"van", "wheels", "ground", "top", 0.5f, 5},
        {"submarine_deep", "propeller", "underwater", std::nullopt, 2.0f, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seat_style_from_keywords(c.name, c.locomotion, c.domain, c.anchor, c.height), c.style)
            << c.name;
}

TEST(SeatFrame, LowPointRestGripAndLiftByStyle) {
    const glm::vec3 E(4.0f, 1.5f, 1.8f), S(0.2f, 0.5f, -0.4f);
    struct Case {
        uint8_t style;
        float low, rest, gx, gy, lift;
    };
    const Case cases[] = {
        {0, 0.2f, 0.2f, 0.7f, 0.88f, 0.17f},   {1, 0.1f, 0.05f, 0.7f, 0.88f, 0.17f},
        {2, 0.05f, 0.05f, 0.75f, 0.7f, 0.34f}, {3, 0.2f, 0.2f, 0.68f, 0.72f, 0.17f},
        {4, 0.1f, 0.55f, 0.62f, 0.55f, 0.0f},  {5, 0.1f, 0.72f * 1.5f, 0.7f, 0.88f, 0.17f},
    };
    for (const Case& c : cases) {
        const SeatFrame f = seat_frame(c.style, E, S, std::nullopt, 0.0f);
        EXPECT_NEAR(f.low, c.low, 1e-5f) << int(c.style);
        EXPECT_NEAR(f.rest, c.rest, 1e-5f) << int(c.style);
        EXPECT_NEAR(f.grip.x, c.gx, 1e-5f) << int(c.style);
        EXPECT_NEAR(f.grip.y, c.gy, 1e-5f) << int(c.style);
        EXPECT_EQ(f.grip.z, S.z);
        EXPECT_NEAR(f.lift, c.lift, 1e-6f) << int(c.style);
    }
    // The low point keeps above the ground, but astride it hangs free.
    const glm::vec3 deep(0.0f, 0.1f, 0.0f);
    EXPECT_NEAR(seat_frame(0, E, deep, std::nullopt, 0.0f).low, 0.05f, 1e-6f);
    EXPECT_NEAR(seat_frame(4, E, deep, std::nullopt, 0.0f).low, 0.1f, 1e-6f);
    EXPECT_NEAR(seat_frame(2, E, deep, std::nullopt, 0.0f).low, -0.35f, 1e-6f);
}

TEST(SeatFrame, SideClearanceAndReachWithAndWithoutAnAnchor) {
    const glm::vec3 E(4.0f, 1.5f, 1.8f);
    // Without an anchor the side is the seat's half; the clearance never below 0.25.
    EXPECT_EQ(seat_frame(3, E, {0.0f, 0.5f, 0.05f}, std::nullopt, 0.0f).side, -1.0f);
    EXPECT_EQ(seat_frame(3, E, {0.0f, 0.5f, 0.06f}, std::nullopt, 0.0f).side, 1.0f);
    EXPECT_NEAR(seat_frame(3, E, {0.0f, 0.5f, 0.4f}, std::nullopt, 0.0f).clearance, 0.5f, 1e-6f);
    EXPECT_NEAR(seat_frame(3, E, {0.0f, 0.5f, 0.8f}, std::nullopt, 0.0f).clearance, 0.25f, 1e-6f);
    const SeatFrame plain = seat_frame(3, E, {0.0f, 0.5f, 0.4f}, SeatAnchor{"none", {}, {}, 9.0f}, 0.0f);
    EXPECT_EQ(plain.anchored, 0);
    EXPECT_EQ(plain.anchor_value, 0.0f);

    // A named side wins over where the anchor lies.
    const glm::vec3 S(0.0f, 0.5f, -0.4f), P(0.3f, 0.6f, -0.9f), Q(0.8f, 0.6f, -0.9f);
    const SeatFrame right = seat_frame(0, E, S, SeatAnchor{"right", P, Q, 70.0f}, 0.0f);
    EXPECT_EQ(right.side, 1.0f);
    EXPECT_EQ(right.anchored, 1);
    EXPECT_EQ(right.anchor_value, 70.0f);
    expect_near(right.anchor, Q, 0.0f, "the anchor is the second point");
    // Reach 1.8 of the way out from the second point, at least 0.3 above the seat.
    expect_near(right.reach, {0.8f - 0.9f, 0.8f, -0.9f}, 1e-5f, "side reach");
    EXPECT_NEAR(right.clearance, 0.5f, 1e-5f) << "from the reach for a side door";
    EXPECT_EQ(
        seat_frame(0, E, {0.0f, 0.5f, 0.4f}, SeatAnchor{"left", {0, 0, 0.9f}, {0, 0, 0.9f}, 0}, 0.0f).side,
        -1.0f);
    const SeatFrame top = seat_frame(5, E, S, SeatAnchor{"top", P, Q, 0.0f}, 0.0f);
    expect_near(top.reach, {0.8f - 1.0f, 0.65f, -0.9f}, 1e-5f, "top reach");
    EXPECT_NEAR(top.clearance, 0.5f, 1e-5f) << "from the width for a hatch";
}

VehicleEntry test_entry() {
    VehicleEntry e;
    e.id = "test_sedan";
    e.size = {4.0f, 1.8f, 1.5f};
    e.seats = {{{0.2f, 0.5f, -0.4f}, 0}, {{0.2f, 0.5f, 0.4f}, 1}, {{-0.8f, 0.5f, 0.0f}, 2}};
    VehicleDoor left{
        {0.3f, 0.6f, -0.85f}, "left", "hinge", glm::vec3(0.9f, 0.6f, -0.9f), 70.0f, 0.0f, "door_l"};
    VehicleDoor right{{0.3f, 0.6f, 0.85f}, "right", "opening", std::nullopt, 70.0f, 0.0f, std::nullopt};
    VehicleDoor rear{{-1.9f, 0.6f, 0.0f}, "rear", "hinge", glm::vec3(-1.9f, 1.2f, 0.0f), 80.0f, 0.0f,
                     std::nullopt};
    e.doors = {left, right, rear};
    e.parts.bones = {{"door_l", "door", std::nullopt, glm::vec3(1.1f, 0.9f, 0.1f)}};
    return e;
}

TEST(SeatAnchors, SeatsTheirDoorsAndWhatTheyName) {
    const VehicleEntry e = test_entry();
    // The left door lies at nearly its hinge's side distance: the spot moves to the hinge less K.
    const SeatFrame driver = seat_anchor_frame(e, 0, false);
    EXPECT_EQ(driver.style, 0);
    EXPECT_EQ(driver.side, -1.0f);
    EXPECT_EQ(driver.anchored, 1);
    expect_near(driver.anchor, {0.9f, 0.6f, -0.9f}, 0.0f, "the hinge is the second point");
    // P = (0.9 − 0.55, 0.6, −0.9), reach 1.8 of the way from the hinge.
    expect_near(driver.reach, {0.9f + 1.8f * -0.55f, 0.8f, -0.9f}, 1e-5f, "reach past the moved spot");
    // An opening never names itself; plain leaves even a door unnamed.
    EXPECT_EQ(seat_anchor_frame(e, 1, false).style, 3);
    EXPECT_EQ(seat_anchor_frame(e, 0, true).style, 3);
    EXPECT_EQ(seat_anchor_frame(e, 0, true).side, -1.0f) << "unnamed, the side is where the spot lies";
    // A rear door is named but seats as the open seat.
    EXPECT_EQ(seat_anchor_frame(e, 2, false).style, 3);
    // Beyond the seats: (0, 0.5, 0), no anchor.
    const SeatFrame none = seat_anchor_frame(e, 7, false);
    expect_near(none.seat, {0.0f, 0.5f, 0.0f}, 0.0f, "default seat");
    EXPECT_EQ(none.anchored, 0);
}

TEST(SeatAnchors, TheDoorPanelSetsHowFarTheSpotReachesIn) {
    // The door's far side without its hinge: the spot moves 0.5 − K along x.
    struct Case {
        float panel, K;
    };
    for (const Case c : {Case{10.0f, 1.25f}, Case{0.1f, 0.2f}, Case{1.0f, 0.5f}}) {
        VehicleEntry e = test_entry();
        e.doors[0].hinge.reset();
        e.parts.bones[0].size = glm::vec3(c.panel, 0.9f, 0.1f);
        const SeatFrame f = seat_anchor_frame(e, 0, false);
        // P.x = 0.3 + 0.5 − K; the second point (0.8, 0.6, −0.85); reach 1.8 of the way out.
        const float px = 0.8f - c.K;
        EXPECT_NEAR(f.reach.x, 0.8f + 1.8f * (px - 0.8f), 1e-5f) << c.panel;
    }
    VehicleEntry e = test_entry();
    e.doors[0].hinge.reset();
    e.parts.bones[0].kind = "wheel";  // not a door panel: K stays 0.45
    EXPECT_NEAR(seat_anchor_frame(e, 0, false).reach.x, 0.8f + 1.8f * -0.45f, 1e-5f);
}

TEST(SeatedPose, HandsOnTheControlsFeetBeforeTheSeatAndTheBodyAnswering) {
    const SeatFrame car = seat_frame(0, {4.0f, 1.5f, 1.8f}, {0.2f, 0.5f, -0.4f}, std::nullopt, 0.0f);
    const auto [r0, l0] = control_hand_points(car, 0.0f);
    expect_near(r0, car.grip + glm::vec3(0, 0, 0.17f), 1e-6f, "right on the wheel");
    expect_near(l0, car.grip - glm::vec3(0, 0, 0.17f), 1e-6f, "left on the wheel");
    const auto [r1, l1] = control_hand_points(car, 1.0f);
    EXPECT_NEAR(glm::distance(r1, car.grip), 0.17f, 1e-5f) << "the wheel turns, the hands stay on its rim";
    EXPECT_LT(r1.y, r0.y - 0.1f) << "the rim turns about its column";
    EXPECT_GT(l1.y, l0.y + 0.1f) << "the other hand goes the other way";
    const SeatFrame stick = seat_frame(4, {4.0f, 1.5f, 1.8f}, {0.2f, 0.5f, 0.0f}, std::nullopt, 0.0f);
    expect_near(control_hand_points(stick, 1.0f).first, stick.grip + glm::vec3(0, 0, 0.11f), 1e-6f, "stick");
    expect_near(control_hand_points(stick, 1.0f).second, stick.grip + glm::vec3(-0.12f, 0, -0.22f), 1e-6f,
                "throttle");

    const models::RiderPose p = seated_pose(car, 0.5f, 10.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.seat_blend, 1.0f);
    expect_near(p.seat_point, car.seat, 0.0f, "seated at the seat");
    // Seat 0.3 above the low point: the foot reaches √(0.36 − 0.09) forward.
    EXPECT_NEAR(p.right_foot.x, 0.2f + std::sqrt(0.27f), 1e-5f);
    EXPECT_NEAR(p.right_foot.z - p.left_foot.z, 0.24f, 1e-6f);
    EXPECT_EQ(p.right_foot.y, car.low);
    EXPECT_NEAR(p.torso.z, -0.08f * 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(p.head.y, -0.125f, 1e-6f);
    EXPECT_NEAR(seated_pose(car, 0.0f, 0.0f, 1.0f, 0.0f).torso.x, 0.56f, 1e-6f) << "a jolt throws the body";
    const SeatFrame bike = seat_frame(2, {2.0f, 1.2f, 0.7f}, {0.0f, 0.9f, 0.0f}, std::nullopt, 0.0f);
    const models::RiderPose b = seated_pose(bike, 1.0f, 40.0f, 0.0f, 0.0f);
    EXPECT_NEAR(b.right_foot.z, 0.228f, 1e-6f);
    EXPECT_NEAR(b.torso.x, 0.06f + 0.12f + 0.32f, 1e-6f) << "astride the rider leans over the bars";
    EXPECT_NEAR(b.torso.z, -0.18f * 1.3f, 1e-6f);
    EXPECT_EQ(b.head.y, 0.0f);
}

const models::Model& ranger() {
    return *models::player_rig().model;
}

glm::vec3 sole_at(const models::Model& m, const std::vector<glm::mat4>& world, size_t shin, glm::vec3 sole) {
    const auto& pv = m.bones[shin].pivot;
    return glm::vec3(world[shin] * glm::vec4(sole - glm::vec3(pv[0], pv[1], pv[2]), 1.0f));
}

TEST(RiderAnimation, TheRangerSitsWithItsFeetAndHandsOnTheirTargets) {
    const models::Model& m = ranger();
    const auto rig = models::seat_rider_pose(m);
    ASSERT_TRUE(rig);
    EXPECT_FALSE(models::find_bone_index(m, "no_such_bone"));
    const SeatFrame car = seat_frame(0, {4.0f, 1.5f, 1.8f}, {0.2f, 0.5f, -0.4f}, std::nullopt, 0.0f);
    const models::RiderPose p = seated_pose(car, 0.0f, 0.0f, 0.0f, 0.0f);
    const models::RiderAnimation a = models::animate_riders(m, *rig, p, 1.0f);
    // Seated: the hips at the seat point exactly, facing forward (+x).
    const glm::vec3 hips = glm::vec3(a.root * glm::vec4(0.0f, rig->hip_height, 0.0f, 1.0f));
    expect_near(hips, car.seat, 1e-5f, "hips at the seat");
    expect_near(glm::vec3(a.root * glm::vec4(0, 0, -1, 0)), {1, 0, 0}, 1e-5f, "the model's front is forward");
    const std::vector<glm::mat4> world = models::pose_world_matrices(m, a.pose, a.root);
    expect_near(sole_at(m, world, rig->right_shin, rig->right_sole), glm::vec3(p.right_foot), 0.06f,
                "right foot");
    expect_near(sole_at(m, world, rig->left_shin, rig->left_sole), glm::vec3(p.left_foot), 0.06f,
                "left foot");
    const auto hand = [&](size_t forearm, glm::vec3 item) { return sole_at(m, world, forearm, item); };
    expect_near(hand(rig->right_forearm, rig->right_item), glm::vec3(p.right_hand), 0.06f, "right hand");
    expect_near(hand(rig->left_forearm, rig->left_item), glm::vec3(p.left_hand), 0.06f, "left hand");
    EXPECT_EQ(a.pose.bones[rig->torso].aim, glm::quat(1, 0, 0, 0)) << "hands in reach leave the torso";
}

TEST(RiderAnimation, StandingOriginsLegDropAndTheTorsoReachingOut) {
    const models::Model& m = ranger();
    const auto rig = models::seat_rider_pose(m);
    ASSERT_TRUE(rig);
    models::RiderPose p;
    p.facing = {1, 0, 0};
    p.seat_point = {1.0f, 2.0f, 3.0f};
    // No feet and not seated: the seat point lowered by the hip height.
    expect_near(glm::vec3(models::animate_riders(m, *rig, p, 1.0f).root[3]),
                p.seat_point - glm::vec3(0, rig->hip_height, 0), 1e-5f, "standing at the seat point");
    // Feet far below: the body drops 0.35 at most, less as it sits.
    p.right_foot = {1.0f, -5.0f, 3.1f, 1.0f};
    p.left_foot = {1.0f, -5.0f, 2.9f, 1.0f};
    const float stand = std::max(-5.0f, -5.0f - 0.3f);
    const float on_feet = models::animate_riders(m, *rig, p, 1.0f).root[3].y;
    EXPECT_LE(on_feet, stand);
    EXPECT_GE(on_feet, stand - 0.35f);
    p.seat_blend = 0.5f;
    const float half = 0.5f * stand + 0.5f * (2.0f - rig->hip_height);
    EXPECT_NEAR(models::animate_riders(m, *rig, p, 1.0f).root[3].y, half - 0.35f * 0.5f, 1e-5f);
    // Light feet place the body but do not drop it.
    p.seat_blend = 0.0f;
    p.right_foot.w = p.left_foot.w = 0.4f;
    EXPECT_NEAR(models::animate_riders(m, *rig, p, 1.0f).root[3].y, stand, 1e-5f);
    // A hand far out turns the torso toward it, by 1.15 rad a pass at most.
    models::RiderPose reach;
    reach.facing = {1, 0, 0};
    reach.seat_point = {0.0f, 1.0f, 0.0f};
    reach.seat_blend = 1.0f;
    reach.right_hand = {0.0f, 1.2f, 3.0f, 1.0f};
    const models::RiderAnimation a = models::animate_riders(m, *rig, reach, 1.0f);
    const float turned = 2.0f * std::acos(std::min(std::abs(a.pose.bones[rig->torso].aim.w), 1.0f));
    EXPECT_GT(turned, 0.3f);
    EXPECT_LE(turned, 3.0f * 1.15f + 1e-4f);
}

TEST(RiderAnimation, ItemPointsFallBackAlongTheArm) {
    models::Model m = ranger();
    const auto with = models::seat_rider_pose(m);
    ASSERT_TRUE(with);
    for (auto& b : m.bones)
        if (b.name == "right_item" || b.name == "left_item") b.name += "_gone";
    const auto without = models::seat_rider_pose(m);
    ASSERT_TRUE(without) << "the item bones are not needed";
    const auto pivot = [&](const char* name) {
        const auto& p = m.bones[*models::find_bone_index(m, name)].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    const glm::vec3 elbow = pivot("right_forearm");
    expect_near(without->right_item, 2.0f * elbow - pivot("right_arm"), 1e-6f,
                "one upper arm past the elbow");
    glm::vec3 mirrored = without->right_item - elbow;
    mirrored.x = -mirrored.x;
    expect_near(without->left_item, pivot("left_forearm") + mirrored, 1e-6f, "the left mirrors the right");
    for (auto& b : m.bones)
        if (b.name == "torso") b.name = "chest";
    EXPECT_FALSE(models::seat_rider_pose(m)) << "without a torso there is no rider";
}

TEST(VehicleRiderPose, OnlyASeatedPlayerOfAListedVehicleIsPosedInItsSeat) {
    VehiclesState s;
    Vehicle v;
    v.entry = 0;
    v.position = {10.0f, 64.0f, -5.0f};
    v.yaw = 0.7f;
    s.vehicles.push_back(v);
    const models::Model& m = ranger();
    EXPECT_FALSE(vehicle_rider_pose(s, m)) << "on foot";
    s.vehicle_seat = {{1u, 0u}};
    EXPECT_FALSE(vehicle_rider_pose(s, m)) << "an index past the list";
    s.vehicle_seat = {{0u, 0u}};
    s.ride_state = RideState::ThroughDoor;
    EXPECT_FALSE(vehicle_rider_pose(s, m)) << "climbing in, the figure is drawn on foot";
    s.ride_state = RideState::None;
    const auto placed = vehicle_rider_pose(s, m);
    ASSERT_TRUE(placed);
    const auto rig = models::seat_rider_pose(m);
    const glm::vec3 hips = glm::vec3(placed->world * glm::vec4(0.0f, rig->hip_height, 0.0f, 1.0f));
    const glm::vec3 seat = vehicle_point_to_world(s.vehicles[0], vehicle_entry(0).seats[0].pos);
    expect_near(hips, seat, 1e-4f, "hips at the seat in the world");
    expect_near(glm::vec3(placed->world * glm::vec4(0, 0, -1, 0)), vehicle_forward(s.vehicles[0]), 1e-4f,
                "facing the way the car points");
}

}  // namespace
}  // namespace mf::game
