#pragma once
// Poses of the player's avatar "ranger": locomotion blended by speed and crouch depth, the air
// layer, melee and work swings with their stroke curve, and the bone lookups of the avatar code.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "models/animated.h"
#include "models/shapes.h"

namespace mf::models {

// The avatar values the poses read (the game's avatar record fills them).
struct PlayerMotion {
    float speed = 0.0f;       // m/s
    float gait_phase = 0.0f;  // 0..1
    float clock = 0.0f;       // seconds
    float eye_height = 1.61f;
    float air_weight = 0.0f;
    float vertical_speed = 0.0f;
    float land_timer = 0.0f;
    bool flying = false;
    float swim_weight = 0.0f;
};

// Weights of the walk, run and sprint clips at a speed (they sum to 1).
std::array<float, 3> gait_weights(float speed);
Pose player_locomotion_pose(const PlayerMotion& motion);
void player_air_pose(const PlayerMotion& motion, Pose& pose);

// Flails arms, legs and torso of the player rig toward angles driven by 8.7 × time, weight w.
void fall_flail(Pose& pose, float time, float w);

// The whole-body layers that replace walking: swimming with its crawl stroke, gliding, and the
// short climb onto a ledge.
struct PostureState {
    float swim_weight = 0.0f;
    float swim_phase = 0.0f;  // 0..1 through the swimming clip
    float swim_effort = 0.0f;
    float stroke_weight = 0.0f;  // the crawl stroke's share of swimming
    float stroke_phase = 0.0f;   // cycles of the crawl stroke
    float glide_weight = 0.0f;
    float speed = 0.0f;  // horizontal, m/s
    float clock = 0.0f;  // seconds
    std::optional<uint8_t> climb_kind;
    float climb_from = 0.0f, climb_to = 0.0f;  // heights where the climb began and ends
    float climb_time = 0.0f;
};
// Turns the root about a point `h` above the feet instead of the feet.
void hip_pivot_correction(Pose& pose, float h);
void posture_layers(const PostureState& state, Pose& pose);
// The body's pose from the locomotion, air and posture layers, reduced to the frame of the posed
// upper body: the root's turn and the torso's place.
glm::mat4 body_frame(const PlayerMotion& motion, const PostureState& state);

// A melee or work swing as the pose code reads it; kind 0..8 (8 the work swing).
struct SwingState {
    uint8_t prev_kind = 255;  // 255 none
    float prev_elapsed = 0.0f;
    float elapsed = 0.0f;
    uint16_t item = 0xFFFF;  // 0xFFFF no swing
    uint8_t chained = 0;
    uint8_t kind = 0;
    bool tool = false;  // the item is a tool or weapon (picks the work swing's clip)
};

struct SwingTiming {
    float total, windup, d, e;
};
SwingTiming swing_timing(uint8_t kind);

struct SwingClip {
    const Clip* clip = nullptr;
    float start = 0.0f, contact = 0.0f, end = 0.0f;
    bool whole_body = false;
};
SwingClip swing_clip(const Model& ranger, uint8_t kind, bool tool);

struct SwingPose {
    Pose pose;
    float weight = 0.0f;
    bool whole_body = false;
};
SwingPose player_swing_pose(const SwingState& swing);

struct Stroke {
    float lift = 0.0f;
    float strike = 0.0f;
};
Stroke stroke_curve(const SwingState& swing);

// What decides whether the arms are busy with something other than the held item.
struct ArmsState {
    uint16_t item = 500;  // 500 the empty hand
    std::optional<uint8_t> finish_sequence;  // a paired finish under way, with its clock
    float finish_time = 0.0f;
    SwingState swing;  // item 0xFFFF: no swing
    float guard_weight = 0.0f;
    bool ledge_climb = false;  // a planned climb under way
    float climb_rise = 0.0f;   // its top minus its start height
    bool fallen = false;
    float swim_weight = 0.0f;
    float flight_weight = 0.0f;
    bool hanging = false;
};
bool arms_occupied(const ArmsState& arms);

// Global shape id of the named bone of "ranger"; panics without such a bone or shape.
uint16_t named_bone_shape(std::string_view name);
std::optional<ShapeBox> player_bone_shape(size_t bone);
// The fist point of a side (0 right, 1 left) in the rest space of "ranger".
glm::vec3 fist_pose(int side);
// Bends that arm so its fist reaches `target`, the elbow toward `pole`.
void reach_fist(Pose& pose, int side, const glm::vec3& target, const glm::vec3& pole);

}  // namespace mf::models
