// The boarding stages: their lengths and cues, the stage changes, and the rider's poses at the door,
// astride a saddle, up a cockpit ladder and tumbling out of a moving vehicle.
#include "game/vehicles/boarding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "game/records/catalogues/vehicle_catalogue.h"

namespace mf::game {
namespace {

BoardingGeometry car_seat(bool door) {
    BoardingGeometry q;
    q.cls = BoardClass::Car;
    q.seat = {0.2f, 0.55f, -0.4f};
    q.low = 0.25f;
    q.top = q.low;
    q.side = -1.0f;
    q.grip = q.seat + glm::vec3(0.5f, 0.38f, 0.0f);
    q.has_door = door ? 1 : 0;
    q.hinge = door ? glm::vec3(0.8f, 0.6f, -0.9f) : q.seat;
    q.handle = door ? glm::vec3(-0.4f, 0.85f, -0.9f) : q.seat;
    q.open_deg = door ? 65.0f : 0.0f;
    q.reach = door ? std::abs(q.handle.z - q.seat.z) : 0.5f;
    return q;
}

BoardingGeometry with_class(BoardClass c, float top) {
    BoardingGeometry q = car_seat(false);
    q.cls = c;
    q.top = top;
    return q;
}

// Runs a stage at 1/60 s until it changes or finishes; the seconds it took and the cues heard.
struct StageRun {
    float seconds = 0.0f;
    std::vector<std::pair<float, BoardingCue>> cues;
    BoardingStage next = BoardingStage::None;
    bool finished = false;
};
StageRun run_stage(Boarding b) {
    StageRun r;
    const BoardingStage first = b.stage;
    for (int i = 0; i < 1200; ++i) {
        const float before = b.elapsed;
        const BoardingEvents e = advance_boarding(b, 1.0f / 60.0f);
        for (BoardingCue c : e.cues)
            r.cues.push_back({before + 1.0f / 60.0f, c});
        r.seconds += 1.0f / 60.0f;
        if (e.finished || b.stage != first) {
            r.next = b.stage;
            r.finished = e.finished;
            return r;
        }
    }
    return r;
}

TEST(BoardingStages, LengthsByClassAndTheLadderRungs) {
    struct Case {
        const char* what;
        BoardingGeometry q;
        BoardingStage stage;
        float seconds;
    };
    const Case cases[] = {
        {"car door", car_seat(true), BoardingStage::OpenDoor, 0.85f},
        {"car get in", car_seat(true), BoardingStage::GetIn, 1.45f},
        {"car get out with a door", car_seat(true), BoardingStage::GetOut, 1.62f},
        {"car get out without", car_seat(false), BoardingStage::GetOut, 1.02f},
        {"car pull-out", car_seat(true), BoardingStage::Jack, 2.9f},
        {"saddle", with_class(BoardClass::Saddle, 0.0f), BoardingStage::GetIn, 1.15f},
        {"saddle pull-out", with_class(BoardClass::Saddle, 0.0f), BoardingStage::Jack, 1.65f},
        // A sill 1 m up: four rungs, five steps.
        {"cockpit ladder", with_class(BoardClass::Cockpit, 1.0f), BoardingStage::GetIn, 3.65f},
        // A sill at the ground still counts one rung.
        {"cockpit at the ground", with_class(BoardClass::Cockpit, 0.0f), BoardingStage::GetIn, 2.63f},
        {"hatch 1.3 m", with_class(BoardClass::Hatch, 1.3f), BoardingStage::GetIn, 2.95f},
        {"bail-out", car_seat(true), BoardingStage::BailOut, 1.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(boarding_stage_duration(c.q, c.stage), c.seconds, 1e-5f);
    }
    EXPECT_EQ(boarding_stage_duration(car_seat(false), BoardingStage::OpenDoor), 0.0f);
    EXPECT_TRUE(std::isinf(boarding_stage_duration(car_seat(true), BoardingStage::Seated)));
}

TEST(BoardingStages, StagesChangeOnTimeWithTheirCues) {
    Boarding b;
    b.geometry = car_seat(true);
    b.stage = BoardingStage::OpenDoor;
    StageRun door = run_stage(b);
    EXPECT_EQ(door.next, BoardingStage::GetIn);
    EXPECT_NEAR(door.seconds, 0.85f, 1.0f / 60.0f + 1e-4f);
    ASSERT_EQ(door.cues.size(), 1u);
    EXPECT_EQ(door.cues[0].second, BoardingCue::DoorOpen);
    EXPECT_NEAR(door.cues[0].first, 0.3f, 1.0f / 60.0f);

    // Without a door the door stage ends on the first step, silently.
    b.geometry = car_seat(false);
    StageRun none = run_stage(b);
    EXPECT_EQ(none.next, BoardingStage::GetIn);
    EXPECT_NEAR(none.seconds, 1.0f / 60.0f, 1e-6f);
    EXPECT_TRUE(none.cues.empty());

    // Hurried, the car's way in takes 1.0 s; getting out is never hurried.
    b.geometry = car_seat(true);
    b.stage = BoardingStage::GetIn;
    b.hurry = 1.0f;
    EXPECT_NEAR(run_stage(b).seconds, 1.0f, 1.0f / 60.0f + 1e-4f);
    b.stage = BoardingStage::GetOut;
    StageRun out = run_stage(b);
    EXPECT_TRUE(out.finished);
    EXPECT_NEAR(out.seconds, 1.62f, 1.0f / 60.0f + 1e-4f);

    // The cockpit ladder: 3.65 s, the canopy closing at 3.6 s.
    b = {};
    b.geometry = with_class(BoardClass::Cockpit, 1.0f);
    b.stage = BoardingStage::GetIn;
    StageRun ladder = run_stage(b);
    EXPECT_EQ(ladder.next, BoardingStage::Seated);
    EXPECT_NEAR(ladder.seconds, 3.65f, 1.0f / 60.0f + 1e-4f);
    ASSERT_EQ(ladder.cues.size(), 3u);
    EXPECT_EQ(ladder.cues[2].second, BoardingCue::CanopyClose);
    EXPECT_NEAR(ladder.cues[2].first, 3.6f, 1.0f / 60.0f);
}

TEST(BoardingStages, APulledOutOccupantIsReleasedByHisOwnClock) {
    struct Case {
        uint8_t eject;
        float released_at;
        bool punch;
        glm::vec3 dir;  // a car's occupant leaves by the door (side −1): a fighter faces +z
    };
    for (const Case c : {Case{0, 3.1f, false, glm::vec3(-0.5f, 0.0f, -1.0f) / std::sqrt(1.25f)},
                         Case{1, 3.35f, true, {0.0f, 0.0f, 1.0f}}}) {
        Boarding b;
        b.geometry = car_seat(true);
        b.stage = BoardingStage::Jack;
        b.eject = c.eject;
        b.occupant = 35;
        float t = 0.0f, punch = -1.0f, fall = -1.0f;
        BoardingEvents e;
        for (int i = 0; i < 400 && b.eject != 2; ++i) {
            e = advance_boarding(b, 1.0f / 60.0f);
            t += 1.0f / 60.0f;
            for (BoardingCue k : e.occupant_cues) {
                if (k == BoardingCue::PunchHit) punch = t;
                if (k == BoardingCue::JackFall) fall = t;
            }
        }
        SCOPED_TRACE(int(c.eject));
        EXPECT_NEAR(t, c.released_at, 1.0f / 60.0f + 1e-4f);
        EXPECT_EQ(e.released_id, 35);
        EXPECT_EQ(e.released, c.eject);
        EXPECT_NEAR(fall, 1.55f, 1.0f / 60.0f);
        if (c.punch)
            EXPECT_NEAR(punch, 2.9f, 1.0f / 60.0f);
        else
            EXPECT_LT(punch, 0.0f);
        EXPECT_NEAR(glm::distance(e.released_dir, c.dir), 0.0f, 1e-5f);
        EXPECT_EQ(b.stage, BoardingStage::Seated) << "the car's pull-out (2.9 s) is over by then";
    }
    // Off a saddle (side −1) the rider is thrown the other way: a fighter toward −z, a runner
    // toward +z, each released 0.6 or 0.35 s after standing up at 2.0 s.
    for (const Case c : {Case{0, 2.35f, false, glm::vec3(-0.5f, 0.0f, 1.0f) / std::sqrt(1.25f)},
                         Case{1, 2.6f, true, {0.0f, 0.0f, -1.0f}}}) {
        Boarding b;
        b.geometry = with_class(BoardClass::Saddle, 0.0f);
        b.stage = BoardingStage::Jack;
        b.eject = c.eject;
        float t = 0.0f;
        BoardingEvents e;
        for (int i = 0; i < 400 && b.eject != 2; ++i) {
            e = advance_boarding(b, 1.0f / 60.0f);
            t += 1.0f / 60.0f;
        }
        SCOPED_TRACE(int(c.eject));
        EXPECT_NEAR(t, c.released_at, 1.0f / 60.0f + 1e-4f);
        EXPECT_NEAR(glm::distance(e.released_dir, c.dir), 0.0f, 1e-5f);
    }
}

TEST(BoardingStages, TheStandPointByClass) {
    // The seat (0.2, 0.55, −0.4) on the left, 0.5 from the outside.
    struct Case {
        BoardClass cls;
        glm::vec3 want;
    };
    const Case cases[] = {
        {BoardClass::Car, {0.15f, 0.0f, -1.3f}},      {BoardClass::Cab, {0.15f, 0.0f, -1.3f}},
        {BoardClass::Saddle, {0.15f, 0.0f, -1.3f}},   {BoardClass::Open, {0.15f, 0.0f, -1.05f}},
        {BoardClass::Cockpit, {0.05f, 0.0f, -1.22f}}, {BoardClass::Hatch, {0.05f, 0.0f, -1.22f}},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(glm::distance(boarding_stand_point(with_class(c.cls, 0.5f)), c.want), 0.0f, 1e-5f)
            << int(c.cls);
}

TEST(BoardingStages, TheSideIsTheDoorsSideWordElseTheSignOfItsPlace) {
    struct Case {
        const char* door;  // side, kind and z of the seat's door
        float seat_z;
        float side;
    };
    const Case cases[] = {
        {R"("side": "left", "kind": "hinge", "pos": [0, 0.5, 0.6])", 0.3f, -1.0f},
        {R"("side": "right", "kind": "hinge", "pos": [0, 0.5, -0.6])", -0.3f, 1.0f},
        {R"("side": "top", "kind": "hinge", "pos": [0, 1.5, -0.4])", 0.3f, -1.0f},
        {R"("side": "top", "kind": "hinge", "pos": [0, 1.5, 0.4])", -0.3f, 1.0f},
        {R"("side": "rear", "kind": "hinge", "pos": [-2, 0.5, -0.2])", 0.3f, -1.0f},
        // Without a real door the seat's own side: right only beyond 0.05.
        {R"("side": "left", "kind": "opening", "pos": [0, 0.5, -0.6])", 0.3f, 1.0f},
        {R"("side": "left", "kind": "opening", "pos": [0, 0.5, -0.6])", 0.05f, -1.0f},
    };
    for (const Case& c : cases) {
        const std::string json =
            std::string(R"([{"id": "a", "size": [4, 2, 1.6], "seats": [{"pos": [0, 0.5, )") +
            std::to_string(c.seat_z) + R"(], "door": 0}], "doors": [{)" + c.door + "}]}]";
        const auto read = load_vehicle_catalogue(json);
        ASSERT_EQ(read.size(), 1u) << json;
        EXPECT_EQ(boarding_geometry(read[0], 0).side, c.side) << c.door << " " << c.seat_z;
    }
}

TEST(BoardingPoses, TheDoorIsOpenedByTheNearHandAndLetGo) {
    const BoardingGeometry q = car_seat(true);
    // The stand point: 0.22 m on from the handle away from the hinge and 0.27 m outward.
    const glm::vec3 stand = boarding_stand_point(q);
    EXPECT_NEAR(stand.x, -0.62f, 1e-5f);
    EXPECT_NEAR(stand.z, -1.17f, 1e-5f);
    EXPECT_EQ(stand.y, 0.0f);
    const models::RiderPose start = open_door_pose(q, 0.0f);
    EXPECT_EQ(start.door, 0.0f);
    const models::RiderPose pull = open_door_pose(q, 0.3f);
    EXPECT_GT(pull.right_hand.w, 0.9f) << "the car is on the rider's right";
    EXPECT_EQ(pull.left_hand.w, 0.0f);
    const models::RiderPose end = open_door_pose(q, 0.85f);
    EXPECT_NEAR(end.door, 0.75f, 1e-5f);
    EXPECT_EQ(end.right_hand.w, 0.0f);
    // The handle behind a left-hand hinge swings outward (toward −z).
    EXPECT_LT(end.right_hand.z, q.handle.z);
    // The feet step aside and back down.
    EXPECT_NEAR(end.right_foot.y, 0.0f, 1e-5f);
    EXPECT_LT(end.left_foot.z, start.left_foot.z);
}

TEST(BoardingPoses, ASaddleIsMountedLegOverAndTheRiderSitsOnIt) {
    const BoardingGeometry q = with_class(BoardClass::Saddle, 0.0f);
    const models::RiderPose a = approach_pose(q), s0 = saddle_get_in_pose(q, 0.0f);
    EXPECT_EQ(glm::vec3(s0.right_foot), glm::vec3(a.right_foot));
    EXPECT_EQ(glm::vec3(s0.left_foot), glm::vec3(a.left_foot));
    EXPECT_EQ(s0.left_hand.w, 0.0f) << "the outer hand (left, side −1) has not reached yet";
    // Over the saddle the inner (right) foot is raised above the seat.
    EXPECT_GT(saddle_get_in_pose(q, 0.55f).right_foot.y, q.seat.y + 0.3f);
    const models::RiderPose end = saddle_get_in_pose(q, 1.15f);
    EXPECT_NEAR(end.right_foot.y, q.low, 1e-5f);
    EXPECT_NEAR(end.left_foot.y, q.ground, 1e-5f);
    EXPECT_EQ(end.seat_point, q.seat);
    EXPECT_EQ(end.seat_blend, 1.0f);
    // Getting off is the mount played backwards.
    Boarding b;
    b.geometry = q;
    b.stage = BoardingStage::GetOut;
    b.elapsed = 1.15f;
    EXPECT_EQ(boarding_pose(b).seat_point, s0.seat_point);
}

TEST(BoardingPoses, TheCockpitLadderClimbsRungByRungAndSitsIn) {
    const BoardingGeometry q = with_class(BoardClass::Cockpit, 1.0f);
    // The lead-in pushes the canopy up with the left hand.
    const models::RiderPose lead = ladder_get_in_pose(q, 0.2f);
    EXPECT_GT(lead.left_hand.w, 0.5f);
    EXPECT_EQ(lead.right_hand.w, 0.0f);
    EXPECT_NEAR(ladder_get_in_pose(q, 0.7f).door, 1.0f, 1e-5f);
    // Step k lands a foot on rung k + 1: the right foot on 0.32, the left on 0.64, …
    const float rungs[] = {0.32f, 0.64f, 0.96f, 1.0f, 1.0f};
    for (int k = 0; k < 5; ++k) {
        const models::RiderPose p = ladder_get_in_pose(q, 0.7f + 0.34f * float(k) + 0.3f);
        EXPECT_NEAR(k % 2 == 0 ? p.right_foot.y : p.left_foot.y, rungs[k], 1e-4f) << k;
    }
    const models::RiderPose seated = ladder_get_in_pose(q, 3.65f);
    EXPECT_NEAR(glm::distance(seated.seat_point, q.seat), 0.0f, 1e-5f);
    EXPECT_NEAR(seated.door, 0.0f, 1e-5f) << "the canopy is shut";
    EXPECT_NEAR(seated.right_foot.y, q.low, 1e-5f);
}

TEST(BoardingPoses, ABailOutAtTwelveMetresASecondLandsBehindAndGetsUp) {
    const BoardingGeometry q = car_seat(true);
    Boarding b;
    b.geometry = q;
    b.stage = BoardingStage::BailOut;
    b.bail_speed = 12.0f;
    bool fell = false;
    StageRun r;
    while (b.stage == BoardingStage::BailOut) {
        const models::RiderPose p = boarding_pose(b);
        EXPECT_TRUE(std::isfinite(p.seat_point.x));
        const BoardingEvents e = advance_boarding(b, 1.0f / 60.0f);
        for (BoardingCue c : e.cues)
            fell = fell || c == BoardingCue::JackFall;
        if (e.finished) break;
    }
    EXPECT_TRUE(fell);
    b.elapsed = 1.9f;
    const models::RiderPose end = boarding_pose(b);
    EXPECT_NEAR(q.seat.x - end.seat_point.x, 10.83f, 0.01f) << "10.83 m behind the seat";
    EXPECT_NEAR(end.seat_point.y, q.ground + 0.675f, 1e-4f) << "standing";
    EXPECT_EQ(end.seat_blend, 0.0f);
    // Halfway the body is rolling backwards onto its back.
    b.elapsed = 0.6f;
    EXPECT_LT(boarding_pose(b).lean, -2.0f);
    // At rest nothing is left behind.
    b.bail_speed = 0.0f;
    b.elapsed = 1.9f;
    EXPECT_NEAR(boarding_pose(b).seat_point.x, q.seat.x, 1e-5f);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// The hip the game carries the player by: over the feet when standing, at the seat point when
// sitting.
glm::vec3 carried_hip(const models::RiderPose& p) {
    const float w = p.right_foot.w + p.left_foot.w;
    const glm::vec3 feet =
        w > 0.0f ? (glm::vec3(p.right_foot) * p.right_foot.w + glm::vec3(p.left_foot) * p.left_foot.w) / w
                 : p.seat_point - glm::vec3(0.0f, kStandingHip, 0.0f);
    return glm::mix(feet + glm::vec3(0.0f, kStandingHip, 0.0f), p.seat_point, p.seat_blend);
}

TEST(BoardingPoses, EveryClassGetsInAndOutWithoutAJumpEndingInTheSeatAndOnTheGround) {
    struct Case {
        const char* what;
        BoardingGeometry q;
    };
    BoardingGeometry cab = car_seat(true);
    cab.cls = BoardClass::Cab;
    cab.seat.y = 1.5f;
    cab.low = 1.08f;
    cab.top = 0.54f;
    cab.grip = cab.seat + glm::vec3(0.5f, 0.38f, 0.0f);
    BoardingGeometry open_right = with_class(BoardClass::Open, 0.25f);
    open_right.side = 1.0f;
    open_right.seat.z = 0.4f;
    const Case cases[] = {
        {"car with a door", car_seat(true)},
        {"car without one", car_seat(false)},
        {"cab with a door", cab},
        {"saddle", with_class(BoardClass::Saddle, 0.25f)},
        {"open seat, right side", open_right},
        {"cockpit", with_class(BoardClass::Cockpit, 1.0f)},
        {"hatch", with_class(BoardClass::Hatch, 1.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boarding b;
        b.geometry = c.q;
        b.stage = BoardingStage::Approach;
        glm::vec3 last = carried_hip(boarding_pose(b));
        float worst = 0.0f;
        const auto run = [&](BoardingStage until) {
            for (int i = 0; i < 600; ++i) {
                const BoardingEvents e = advance_boarding(b, 1.0f / 60.0f);
                const models::RiderPose p = boarding_pose(b);
                const glm::vec3 hip = carried_hip(p);
                worst = std::max(worst, glm::distance(hip, last));
                last = hip;
                if (b.stage == until || e.finished) return;
            }
            ADD_FAILURE() << "the stage never ended";
        };
        b.stage = BoardingStage::OpenDoor;
        run(BoardingStage::Seated);
        // In the seat as the ride sits: the hip at the seat, the hands on the controls.
        const models::RiderPose seated = riding_pose(c.q, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_LT(glm::distance(last, c.q.seat), 1e-4f);
        EXPECT_LT(glm::distance(carried_hip(seated), c.q.seat), 1e-4f);
        b.elapsed = 0.0f;
        b.stage = BoardingStage::GetOut;
        run(BoardingStage::None);
        const models::RiderPose out = boarding_pose(b);
        EXPECT_NEAR(last.y, c.q.ground + kStandingHip, 0.1f) << "standing";
        EXPECT_NEAR(out.right_foot.y, c.q.ground, 1e-4f);
        EXPECT_NEAR(out.left_foot.y, c.q.ground, 1e-4f);
        EXPECT_NEAR(out.door, 0.0f, 1e-4f) << "the door is shut again";
        EXPECT_GT(std::abs(last.z - c.q.seat.z), 0.3f) << "beside the vehicle, not in the seat";
        // No step of 1/60 s moves the body more than 0.2 m (12 m/s).
        EXPECT_LT(worst, 0.2f);
    }
}

TEST(BoardingPoses, ACarDoorIsPulledShutFromInsideAndClosedAgainFromOutside) {
    const BoardingGeometry q = car_seat(true);
    // In: held open while the body slides in, pulled shut by the near (right) hand on its inner
    // handle, which then takes the wheel.
    EXPECT_NEAR(car_get_in_pose(q, 0.78f).door, 0.75f, 1e-5f);
    const models::RiderPose pulling = car_get_in_pose(q, 1.08f);
    EXPECT_EQ(pulling.right_hand.w, 1.0f);
    const glm::vec3 inner = q.hinge + 0.55f * (q.handle - q.hinge) - glm::vec3(0.0f, 0.0f, 0.1f * q.side);
    EXPECT_LT(pulling.right_hand.z, inner.z) << "the door is still open: its inner handle is out";
    const models::RiderPose in = car_get_in_pose(q, 1.45f);
    EXPECT_EQ(in.door, 0.0f);
    EXPECT_LT(glm::distance(glm::vec3(in.right_hand), boarding_hand_points(q, 0.0f).first), 1e-5f);
    // Out: pushed open from inside, the rider steps out facing away, then turns and shuts it with
    // the hand by the door.
    EXPECT_NEAR(car_get_out_pose(q, 0.62f).door, 0.75f, 1e-5f);
    const models::RiderPose kerb = car_get_out_pose(q, 1.02f);
    EXPECT_EQ(kerb.seat_point, car_kerb_pose(q).seat_point);
    EXPECT_LT(kerb.facing.z, -0.9f) << "facing away from the car";
    // Turned to the open door's outer handle, the hand on it.
    const models::RiderPose shutting = door_close_pose(q, car_kerb_pose(q), 0.3f);
    const glm::vec3 feet = (glm::vec3(kerb.right_foot) + glm::vec3(kerb.left_foot)) / 2.0f;
    const glm::vec3 handle =
        glm::vec3(shutting.right_hand.w > 0.5f ? shutting.right_hand : shutting.left_hand);
    glm::vec3 to = handle - feet;
    to.y = 0.0f;
    EXPECT_GT(glm::dot(shutting.facing, glm::normalize(to)), 0.9f);
    EXPECT_GT(std::max(shutting.right_hand.w, shutting.left_hand.w), 0.9f);
    EXPECT_LT(door_close_pose(q, car_kerb_pose(q), 0.3f).door, 0.75f);
    EXPECT_EQ(door_close_pose(q, car_kerb_pose(q), 0.6f).door, 0.0f);
    // A cab whose step is the ground still steps up and down, at ground height.
    BoardingGeometry flat = q;
    flat.cls = BoardClass::Cab;
    flat.top = flat.ground;
    const bool lead_right = flat.side > 0.0f;
    const auto lead_y = [&](float t) {
        const models::RiderPose p = cab_get_in_pose(flat, t);
        return lead_right ? p.right_foot.y : p.left_foot.y;
    };
    EXPECT_GT(lead_y(0.34f), 0.1f) << "lifted on the way";
    EXPECT_NEAR(lead_y(0.48f), flat.ground, 1e-5f);
}

TEST(BoardingPoses, TheOccupantIsHauledOutByTheChestLiesOnHisBackAndGetsUp) {
    const BoardingGeometry q = car_seat(true);
    // The player: the door torn open in 0.6 s, both hands on the occupant's chest, then in.
    EXPECT_EQ(jack_pose(q, 0.3f, false).door, open_door_pose(q, 0.3f / 0.7f).door);
    const models::RiderPose haul = jack_pose(q, 1.0f, false);
    EXPECT_EQ(haul.door, 1.0f);
    EXPECT_EQ(haul.right_hand.w, 1.0f);
    EXPECT_EQ(haul.left_hand.w, 1.0f);
    const models::RiderPose occupant = occupant_pose(q, 1.0f, false);
    const glm::vec3 mid = (glm::vec3(haul.right_hand) + glm::vec3(haul.left_hand)) / 2.0f;
    EXPECT_LT(glm::distance(mid, occupant.seat_point), 0.6f) << "the hands are on him";
    EXPECT_GT(mid.y, occupant.seat_point.y) << "at his chest, above the hip";
    const models::RiderPose in = jack_pose(q, 2.9f, false);
    EXPECT_LT(glm::distance(in.seat_point, q.seat), 1e-4f);
    EXPECT_EQ(in.door, 0.0f);
    // The occupant: out through the door onto his back by 1.55 s, up on his feet by 2.75 s, and
    // standing apart from the car for the punch.
    const models::RiderPose down = occupant_pose(q, 1.55f, false);
    EXPECT_NEAR(down.lean, 1.5707964f, 1e-5f);
    EXPECT_NEAR(down.seat_point.y, q.ground + 0.13f, 1e-4f);
    EXPECT_GT(std::abs(down.seat_point.z - q.seat.z), q.reach + 0.5f);
    const models::RiderPose up = occupant_pose(q, 2.8f, true);
    EXPECT_NEAR(up.seat_point.y, q.ground + kStandingHip, 1e-4f);
    EXPECT_EQ(up.seat_blend, 0.0f);
    EXPECT_GT(occupant_pose(q, 2.75f + 0.3f, true).right_arm.x, 1.5f) << "the punch";
    EXPECT_GT(occupant_pose(q, 2.75f + 0.3f, false).head.y, 0.8f) << "a runner looks away";
    // A saddle's rider is pushed off the far side.
    const BoardingGeometry bike = with_class(BoardClass::Saddle, 0.25f);
    const models::RiderPose off = occupant_pose(bike, 0.8f, false);
    EXPECT_LT((off.seat_point.z - bike.seat.z) * bike.side, -1.0f);
    EXPECT_LT(glm::distance(jack_pose(bike, 1.65f, false).seat_point, bike.seat), 1e-4f);
}

// After the last rung both feet stand on the sill, still, until they step over it.
TEST(BoardingPoses, TheLadderEndsWithBothFeetOnTheSill) {
    for (const float top : {1.0f, 0.5f, 0.0f}) {
        const BoardingGeometry q = with_class(BoardClass::Cockpit, top);
        const float climb = boarding_stage_duration(q, BoardingStage::GetIn) - 0.7f - 1.25f;
        for (const float u : {0.0f, 0.07f, 0.136f, 0.19f}) {
            const models::RiderPose p = ladder_get_in_pose(q, 0.7f + climb + u);
            EXPECT_NEAR(p.right_foot.y, top, 1e-5f) << top << " " << u;
            EXPECT_NEAR(p.left_foot.y, top, 1e-5f) << top << " " << u;
        }
    }
}

// The hip passes through each pose's keys at their times.
TEST(BoardingPoses, TheHipPassesItsKeys) {
    const BoardingGeometry open = with_class(BoardClass::Open, 0.25f);
    const BoardingGeometry car = car_seat(true);
    const glm::vec3 s = open.seat;  // (0.2, 0.55, −0.4), side −1, reach 0.5
    struct Case {
        const char* what;
        glm::vec3 got;
        glm::vec3 want;
    };
    const Case cases[] = {
        {"open seat, standing", open_get_in_pose(open, 0.3f).seat_point, {s.x - 0.05f, 0.675f, s.z - 0.65f}},
        {"open seat, on the edge", open_get_in_pose(open, 0.55f).seat_point, {s.x, 0.85f, s.z - 0.5f}},
        {"open seat, seated", open_get_in_pose(open, 0.82f).seat_point, s},
        {"car get-out, seated", car_get_out_pose(car, 0.4f).seat_point, car.seat},
        {"car get-out, on the sill", car_get_out_pose(car, 0.62f).seat_point,
         car.seat + glm::vec3(0.0f, 0.02f, -0.42f)},
        {"car get-out, at the kerb",
         car_get_out_pose(car, 0.95f).seat_point,
         {car.seat.x + 0.08f, 0.675f, car.seat.z - (car.reach + 0.15f)}},
        // A bail-out at rest: no skid, so the keys themselves.
        {"bail-out, thrown up", bail_out_pose(car, 0.0f, 0.25f).seat_point,
         car.seat + glm::vec3(0.0f, 0.25f, -0.9f)},
        {"bail-out, falling",
         bail_out_pose(car, 0.0f, 0.5f).seat_point,
         {car.seat.x, 0.45f, car.seat.z - (car.reach + 1.4f)}},
        {"bail-out, lying",
         bail_out_pose(car, 0.0f, 0.75f).seat_point,
         {car.seat.x, 0.13f, car.seat.z - (car.reach + 1.8f)}},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(glm::distance(c.got, c.want), 0.0f, 1e-5f) << c.what;
}

// Getting out of a car the head bows to −0.3 by 0.6 s and comes back up by 0.95 s.
TEST(BoardingPoses, TheHeadAndTorsoOfACarGetOutFollowTheirTracks) {
    const BoardingGeometry q = car_seat(true);
    const std::pair<float, float> head[] = {
        {0.4f, 0.0f}, {0.5f, -0.15f}, {0.6f, -0.3f}, {0.775f, -0.15f}, {0.95f, 0.0f}};
    for (const auto& [t, x] : head)
        EXPECT_NEAR(car_get_out_pose(q, t).head.x, x, 1e-5f) << t;
    const std::pair<float, float> torso[] = {{0.4f, 0.05f}, {0.65f, 0.45f}, {0.9f, 0.22f}, {1.02f, 0.06f}};
    for (const auto& [t, x] : torso)
        EXPECT_NEAR(car_get_out_pose(q, t).torso.x, x, 1e-5f) << t;
}

}  // namespace
}  // namespace mf::game
