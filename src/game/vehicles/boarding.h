#pragma once
// The stages of boarding a vehicle as one small state machine (approach, door, getting in, riding,
// getting out, pulling an occupant out, bailing out), their lengths and timed cues, and the
// rider's pose in the vehicle's frame (x forward, y up, z right) at each of them. Pure: nothing
// here reads the world or draws a number.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <utility>
#include <vector>

#include "models/avatar/rider_animation.h"

namespace mf::game {

enum class BoardingStage : uint32_t {
    Approach = 0,
    OpenDoor = 1,
    GetIn = 2,
    Seated = 3,
    GetOut = 4,
    Jack = 5,
    BailOut = 6,
    None = 0xFFFFFFFFu
};
// The way a seat is entered (the catalogue's boarding classes).
enum class BoardClass : uint8_t { Car = 0, Cab = 1, Saddle = 2, Open = 3, Cockpit = 4, Hatch = 5 };

struct BoardingGeometry {
    glm::vec3 seat{0.0f};
    float low = 0.0f;
    float ground = 0.0f;
    float top = 0.0f;
    float side = 1.0f;
    float reach = 0.25f;
    glm::vec3 hinge{0.0f};
    glm::vec3 handle{0.0f};
    float open_deg = 0.0f;
    glm::vec3 grip{0.0f};
    float grip_half = 0.17f;
    BoardClass cls = BoardClass::Car;
    uint8_t has_door = 0;
};

struct Boarding {
    BoardingStage stage = BoardingStage::None;
    int32_t occupant = 0;
    uint64_t door = 0;
    float elapsed = 0.0f;
    BoardingGeometry geometry;
    int32_t released_id = 0;
    float eject_time = 0.0f;
    uint8_t eject = 2;  // 0 the occupant flees, 1 fights back, 2 nobody to release
    float hurry = 0.0f;
    float bail_speed = 0.0f;
    float steer = 0.0f;
    float speed = 0.0f;
    float jolt = 0.0f;
    float seated_time = 0.0f;
};

// Cue codes: the sound and volume of each.
enum class BoardingCue : uint8_t {
    DoorOpen = 0,
    DoorClose = 1,
    JackStruggle = 2,
    JackFall = 3,
    BikeMount = 4,
    CanopyClose = 5,
    LadderClimb = 6,
    PunchHit = 7
};
struct CueSound {
    const char* name;
    float volume;
};
CueSound boarding_cue_sound(BoardingCue cue);

struct BoardingEvents {
    std::vector<BoardingCue> cues;
    std::vector<BoardingCue> occupant_cues;
    int32_t released_id = 0;
    uint8_t released = 2;
    glm::vec3 released_dir{0.0f};
    uint8_t finished = 0;
};

struct VehicleEntry;
// The geometry of seat `seat` of an entry: its seat frame, and its door's hinge and handle (the
// handle out from the hinge past the door's middle). A seat without a hinged door, or whose door
// is torn off (`door_broken`), is boarded as doorless: hinge and handle at the seat.
BoardingGeometry boarding_geometry(const VehicleEntry& e, uint32_t seat, bool door_broken = false);
// The standing hip above the feet, where a finished stand-up leaves the rider.
inline constexpr float kStandingHip = 0.675f;

// Seconds a stage lasts; +inf for those ended from outside (approach, seated).
float boarding_stage_duration(const BoardingGeometry& q, BoardingStage stage);
// Where the rider stands outside the vehicle, on the ground.
glm::vec3 boarding_stand_point(const BoardingGeometry& q);
// One step: timed cues, the stage clock, the pulled-out occupant's clock and release, and the
// stage changes.
BoardingEvents advance_boarding(Boarding& b, float dt);
// The vehicle's frame a bail-out's pose is in: the frame at the moment of letting go, carried on
// at the bail-out speed for the pose's time.
glm::mat4 bail_out_frame(const Boarding& b, const glm::mat4& frame_at_bail);
// The rider's pose for the record as it stands.
models::RiderPose boarding_pose(const Boarding& b);

// Shared helpers of the poses.
float smoothstep01(float x);
float key_track(float t, std::initializer_list<std::pair<float, float>> keys);
glm::vec3 key_track3(float t, std::initializer_list<std::pair<float, glm::vec3>> keys);
glm::vec3 right_of(glm::vec3 f);
std::pair<glm::vec3, glm::vec3> boarding_hand_points(const BoardingGeometry& q, float steer);

// The families of poses.
models::RiderPose approach_pose(const BoardingGeometry& q);
models::RiderPose open_door_pose(const BoardingGeometry& q, float t);
models::RiderPose saddle_get_in_pose(const BoardingGeometry& q, float t);
models::RiderPose ladder_get_in_pose(const BoardingGeometry& q, float t);
models::RiderPose car_get_in_pose(const BoardingGeometry& q, float t);
models::RiderPose cab_get_in_pose(const BoardingGeometry& q, float t);
models::RiderPose car_get_out_pose(const BoardingGeometry& q, float t);
// Standing beside the vehicle once out, where closing the door from outside starts.
models::RiderPose car_kerb_pose(const BoardingGeometry& q);
models::RiderPose cab_kerb_pose(const BoardingGeometry& q);
models::RiderPose door_close_pose(const BoardingGeometry& q, const models::RiderPose& start, float t);
models::RiderPose open_get_in_pose(const BoardingGeometry& q, float t);
// Getting in by the seat's class, and out: a car's own way out, the others' way in backwards.
models::RiderPose get_in_pose(const BoardingGeometry& q, float t);
models::RiderPose get_out_pose(const BoardingGeometry& q, float t);
// The occupant pulled out of the seat, by his own clock: dragged out through the door (or thrown
// off the far side), on his back, up again, then fighting or looking away.
models::RiderPose occupant_pose(const BoardingGeometry& q, float t, bool fights);
// Pulling the occupant out: the door torn open, the occupant hauled out by the chest, then in.
models::RiderPose jack_pose(const BoardingGeometry& q, float t, bool fights);
models::RiderPose riding_pose(const BoardingGeometry& q, float steer, float speed, float jolt,
                              float seated_time);
models::RiderPose stand_up_pose(float u, glm::vec3 lying, glm::vec3 facing, float ground);
models::RiderPose bail_out_pose(const BoardingGeometry& q, float bail_speed, float t);

}  // namespace mf::game
