#pragma once
// The first-person view model: the avatar's arms and the item in hand, placed in front of the
// camera, and the view sway the held-item drawing reads. The game fills a ViewModelInput from its
// records each frame; the drawing appends the arm parts and answers where the item goes.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/avatar/player_pose.h"
#include "models/held/held_gear.h"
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
    bool bow = false;             // the drawn item is a bow: it waits for the left hand

    // The gun in hand (the hotbar item), with its aim, barrel spin and reload.
    std::optional<GunLook> gun;
    float gun_zoom = 1.0f;  // the catalogue's aimed magnification
    float gun_aim = 0.0f;   // 0 at the hip, 1 aimed down the sights
    float gun_spin = 0.0f;  // radians
    // Where the gun sits in the eye's frame (x right, y up, the barrel along -z, origin at the
    // grip) and where the support hand holds it, in the same frame.
    glm::mat4 gun_hold{1.0f};
    glm::vec3 gun_grip{0.0f};
    std::optional<ReloadProgress> reload;

    // The energy weapon or gadget in hand.
    std::optional<EnergyLook> energy;
    float energy_aim = 0.0f;
    float energy_kick = 0.0f;
};

// What the drawing leaves for the held-item drawing.
struct ViewModelDraw {
    ViewSway sway;
    float shade = 1.0f;                   // the fourth tint component of every part
    std::optional<glm::mat4> item_frame;  // where the item in the right hand goes (world space)
    uint16_t item = 0;                    // which item goes there
    std::optional<glm::vec3> left_fist;   // the left fist on a two-handed item (world space)
};

// Half the vertical field of view the view model is placed for: the base view widened by speed,
// narrowed by the gun's aimed zoom factor.
float view_model_half_fov(float speed, float aim_zoom);
// The scale of the view model for a half field of view, at least `lo`, at most 2.
float view_model_scale(float half_fov, float lo);
// The zoom of a gun's aim: 1 at the hip, 1 / zoom aimed.
float aim_zoom(float zoom, float aim);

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

// Draws the arms into `parts` and answers the sway and the item frame. A gun held with free arms
// is drawn here with the two forearms on it (the gun view), as is an energy weapon; everything
// else the hand holds is left to the caller at the item frame. With health at 0 only the sway is
// answered.
ViewModelDraw draw_view_model(const ViewModelInput& in, std::vector<PosedPart>& parts);

}  // namespace mf::models
