#pragma once
// The avatar's figure: the player's body posed from the avatar record (locomotion, air and swing
// layers) and placed at the feet, facing the body's yaw. The drawing shows it; the fall keeps it
// as the body's starting pose.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <vector>

#include "base/json.h"
#include "game/core/core_fwd.h"
#include "models/avatar/player_pose.h"
#include "models/posed_part.h"

namespace mf::models {
struct PlayerRig;
}

namespace mf::game {

struct AvatarState;
struct FigureLean;
struct ClimbPlan;
struct ArmsPoseInput;

// How deep the feet are under the water's surface (0 out of water).
float water_depth_of(const Player& player, const AvatarState& avatar);
// The avatar's tint: white, fading as the body sinks from 0.76 m to 0.93 m under the surface,
// down to 1 − submersion.
glm::vec4 avatar_tint(const Player& player, const AvatarState& avatar);
// What a frame's draw list shows of the player model: its name, bones and clips, the parts drawn
// with its material and their triangles, the four gait strides and natural speeds, its height.
base::json::Value avatar_probe_report(std::span<const models::PosedPart> parts);
// The same for a given rig (the player's rig with a clip changed, in tests).
base::json::Value avatar_probe_report(std::span<const models::PosedPart> parts, const models::PlayerRig& rig);
// The world transform of the right hand's item point found in a finished draw list: the right
// forearm's part with its translation moved from the forearm's pivot to the item point; none when
// the forearm has no mesh or no part of it is in the list.
std::optional<glm::mat4> right_hand_anchor(std::span<const models::PosedPart> parts);
// The avatar values the player's poses read.
models::PlayerMotion player_motion_of(const Player& player, const AvatarState& avatar, float clock);
// The avatar values the swimming, gliding and climbing layers read.
models::PostureState posture_state_of(const AvatarState& avatar, float clock);
// The body frame of the player's current pose (model space).
glm::mat4 body_frame_of(const Player& player, const AvatarState& avatar, float clock);
// The swing the pose code reads for a melee swing record (item -1: none); a chained swing names
// the kind and clock of the swing it came from (255: none).
std::optional<models::SwingState> figure_swing(int32_t item, uint8_t kind, float time, uint8_t chained,
                                               uint8_t prev_kind = 255, float prev_time = 0.0f);
// A finishing move under way: its script and the time into it.
struct FigureFinish {
    uint8_t sequence = 0;
    float time = 0.0f;
};
// How much of the body a paired finish poses at a time into it: none at its start, all from
// 0.12 s, fading from its script's release point to its end.
float finish_blend_weight(uint8_t sequence, float time);
// The smallest distance from the held item's shaft (0.174 to 1.142 along the item point's −z) to
// the head's mesh box, given the posed player model's bone matrices; +inf without a head mesh.
float held_item_head_clearance(const std::vector<glm::mat4>& world);
// The face's part of the pose: the head nods, turns and tilts by the four expression weights
// (delight lifts the chin a little and tilts it, focus lowers it and turns it aside, surprise throws
// it back, worry lowers and tilts it the other way), scaled by 1 − fade (clamped to 0..1).
void express_face(const std::array<float, 4>& weights, float fade, models::BonePose& head);
// Appends the figure's posed parts at the player's current pose: walking, the air, swimming,
// gliding and climbing, then the arms with the held item, the swing and the flinch; a finishing
// move, when one plays, poses the whole body instead. A tool or weapon that would pass within 0.04
// of the head is turned away from it, 0.09 rad a try, up to twelve tries. Returns every bone's world matrix
// (the hands hold the item in hand). The figure's lean and exposure tint (`AvatarState::figure`)
// apply to every part and bone it appends, except while climbing or at a helm, whose hands hold
// fixed points in the world.
// During a climb the hands reach for its grip; at a ship's helm they hold `helm_grips` (right,
// left).
std::vector<glm::mat4> pose_figure(const Player& player, const AvatarState& avatar, float clock,
                                   const ArmsPoseInput& arms, const std::optional<FigureFinish>& finish,
                                   std::vector<models::PosedPart>& parts,
                                   const std::optional<std::array<glm::vec3, 2>>& helm_grips = std::nullopt);
// How harsh the climate is on the body, 0..1: heat above 30 °C and cold below 0 °C, in full 40
// degrees past them, or the body's own chill (wet in cold weather) when that is more.
float climate_exposure(float temperature, float chill);
// One tick of the figure's lean: on the ground the body tips forward with its speed along its
// facing and with its gain of speed, and leans into a turn by its speed times its rate of turn (a
// yaw that jumps by half a radian or more in a tick is no turn);
// in the air, in water, climbing or crawling it straightens; off foot (riding, piloting) it stands
// upright at once. `exposure` is kept for the tint.
void update_figure_lean(FigureLean& lean, const Player& player, const AvatarState& avatar, bool on_foot,
                        float exposure);
// The lean's turn of the body about the point 0.95 above the feet; none when upright (off foot,
// an amount of 0.01 or less, or no direction).
std::optional<glm::mat4> figure_lean_transform(const Player& player, const FigureLean& lean);
// The tint warmed by the climate's exposure: red × (1 + 0.9c), green × (1 + 0.25c), blue ×
// (1 − 0.35c), above c = 0.05.
glm::vec4 exposure_tint(glm::vec4 tint, float exposure);
// How much of the climb pose a climb shows at its time: rising between 8 % and 34 % of the climb
// (0.24 s for a step up of 1.5 m or less, 0.49 s above, 0.72 s out of water, 0.86 s up from a
// hang) and falling between 69 % and 95 %.
float climb_pose_weight(const ClimbPlan& climb);
// How much the hands reach for a climb's grip: a step up (kind 0) as its pose, only above a
// 1.5 m rise; out of water (1) and up from a hang (2) from the start, letting go toward the end.
float climb_reach_weight(const ClimbPlan& climb);

}  // namespace mf::game
