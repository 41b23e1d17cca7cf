#pragma once
// The first-person view model: the avatar's arms and the item in hand, placed in front of the
// camera, and the view sway the held-item drawing reads. The game fills a ViewModelInput from its
// records each frame; the drawing appends the arm parts and answers where the item goes.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/player_pose.h"
#include "models/posed_part.h"

namespace mf::models {

// The sway of the view model this frame.
struct ViewSway {
    float x = 0.0f;
    float y = 0.0f;
    float clock = 0.0f;
};

// The avatar values the view model reads.
struct ViewModelInput {
    PlayerMotion motion;       // the locomotion pose's values
    glm::vec3 eye{0.0f};       // the eye point (the camera frame's origin)
    float yaw = 0.0f;          // radians; 0 looks along -z
    float pitch = 0.0f;        // radians; positive looks up
    glm::vec3 velocity{0.0f};  // m/s
    float gait_weight = 0.0f;  // how much the gait shows, 0..1
    float swim_stroke = 0.0f;  // 0..1 through a stroke
    float health = 1.0f;
    float submersion = 0.0f;  // how deep the eye is under water
    float submersion_weight = 0.0f;
    float swing_lift = 0.0f;  // the stroke curve's lift of the swing under way (0 without one)
    bool swinging = false;    // a swing is under way
    uint16_t swing_item = 0;  // its item
    float guard_weight = 0.0f;
    float reach_room = 1.0f;  // 0..1, how much room the arms have before a wall
    float two_hand_weight = 0.0f;
    uint8_t one_hand_state = 2;  // 2: no one-hand record
    float one_hand_time = 0.0f;
    bool hanging = false;      // hanging from a ledge
    uint8_t climb_kind = 255;  // the climb under way: 0 step-up, 1 out of water, 2 from a hang; 255 none
    float climb_rise = 0.0f;   // how high it climbs
    float climb_time = 0.0f;   // seconds into it
    uint16_t held = 0;         // the item in hand
    uint16_t held_item = 0;    // the item the swap went to
    uint16_t held_from = 0;    // the item the swap left
    float held_swap_time = 1.0f;
    bool tool_or_weapon = false;  // whether the drawn item is a tool or weapon
    bool arms_occupied = false;   // the drawn item keeps the arms from showing it
};

// What the drawing leaves for the held-item drawing.
struct ViewModelDraw {
    ViewSway sway;
    float shade = 1.0f;                   // the fourth tint component of every part
    std::optional<glm::mat4> item_frame;  // where the item in the right hand goes (world space)
    uint16_t item = 0;                    // which item goes there
};

// Extra field of view (radians) at a speed: none below 4.3 m/s, up to 7° by 12.8 m/s and up to
// 14° more from 13 to 200 m/s.
float speed_fov_bonus(float speed);

// The camera frame: the turn of the view by yaw and pitch, at `eye`.
glm::mat4 view_camera_frame(const glm::vec3& eye, float yaw, float pitch);

// The view sway of an input.
ViewSway view_sway(const ViewModelInput& in);

// The swap of the item in hand: which item shows and how far down it is (0 in place, 1 away).
struct HeldSwap {
    uint16_t item = 0;
    float weight = 0.0f;
};
HeldSwap held_swap(const ViewModelInput& in);

// Draws the arms (body view) into `parts` and answers the sway and the item frame. With health
// at 0 only the sway is answered.
ViewModelDraw draw_view_model(const ViewModelInput& in, std::vector<PosedPart>& parts);

}  // namespace mf::models
