#pragma once
// The fallen player's body: the scripted fall in its style (a clip collapse, a flailing fall, a
// fall from a shot, a hand-keyed fall, a toppling hurt), the body tilted along the ground under
// it and lifted out of it, the held weapon dropping beside it, an arrow in the chest after a
// shot, and the hand waving as the quicksand takes the body.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::game {

struct AvatarState;
struct PlayerFall;

// Blends the flailing limb angles of time `time` into the pose with weight `weight` (nothing at
// 0.001 or less; 1 at most).
void crumple_pose(models::Pose& pose, float time, float weight);

// The pose and the model matrix of a fall at its time (steps before the ground tilt).
struct FallPose {
    models::Pose pose;
    glm::mat4 model{1.0f};
};
FallPose fall_pose_at(const PlayerFall& fall, glm::vec3 position, bool on_ground);

// How far the hand shows over the quicksand `elapsed` seconds into the sinking (metres; below
// −0.05 nothing shows).
float sink_depth(float elapsed);

// An arrow stuck at `point`, its shaft running back along −`direction`.
void draw_stuck_arrow(glm::vec3 point, glm::vec3 direction, std::vector<models::PosedPart>& out);

// The body of a death in airless space or on the Moon: the struggle of its first seconds with
// both hands at the throat, then the floating pose (in space) tumbling slowly, or tipped over (on
// the Moon). The pose, the model matrix and every bone's world matrix.
struct VacuumBody {
    models::Pose pose;
    glm::mat4 model{1.0f};
    std::vector<glm::mat4> world;
};
VacuumBody vacuum_death_pose(const Player& player, const PlayerFall& fall);
// Appends that body, frosted and growing ice crystals head first; false (nothing drawn) for a
// fall of any other cause.
bool draw_vacuum_death_body(const Player& player, const AvatarState& avatar, const PlayerFall& fall,
                            std::vector<models::PosedPart>& parts);

// What the caller draws with the body: the held item's frame (the right hand, or the ground
// beside the body for a dropped weapon), if the body shows at all.
struct FallenDraw {
    std::optional<glm::mat4> item;
    // The avatar's posed bones as drawn, and its `body_count` parts from `body_first` (none when
    // no avatar body shows).
    std::vector<glm::mat4> bones;
    size_t body_first = 0, body_count = 0;
};
// Appends the fallen body (the airless death's own body for its causes, without the item);
// `drops_item` tells whether the held item is a melee weapon that falls
// from the hand.
FallenDraw draw_fallen_body(const Player& player, const AvatarState& avatar, const PlayerFall& fall,
                            bool drops_item, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
