#pragma once
// The avatar's figure: the player's body posed from the avatar record (locomotion, air and swing
// layers) and placed at the feet, facing the body's yaw. The drawing shows it; the fall keeps it
// as the body's starting pose.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <optional>
#include <vector>

#include "models/player_pose.h"
#include "models/posed_part.h"

namespace mf::game {

struct AvatarState;
struct ArmsPoseInput;

// The avatar values the player's poses read.
models::PlayerMotion player_motion_of(const AvatarState& avatar, float clock);
// The avatar values the swimming, gliding and climbing layers read.
models::PostureState posture_state_of(const AvatarState& avatar, float clock);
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
// Appends the figure's posed parts at the player's current pose: walking, the air, swimming,
// gliding and climbing, then the arms with the held item, the swing and the flinch; a finishing
// move, when one plays, poses the whole body instead. Returns every bone's world matrix (the
// hands hold the item in hand).
std::vector<glm::mat4> pose_figure(const AvatarState& avatar, float clock, const ArmsPoseInput& arms,
                                   const std::optional<FigureFinish>& finish,
                                   std::vector<models::PosedPart>& parts);

}  // namespace mf::game
