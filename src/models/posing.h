#pragma once
// From poses to the renderer: bone world matrices turned toward a direction or a point, the
// two-bone limb solver, a foot's sole and the ground stride of a walk cycle, the instances of a
// posed model, and the player rig of "ranger".
#include <algorithm>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "base/num.h"
#include "models/animated.h"
#include "models/bones.h"
#include "models/posed_part.h"

namespace mf::models {

// A pose weight: x clamped to [0, 1].
using base::clamp01;
// The smoothstep of x clamped to [0, 1].
inline float smooth(float x) {
    return base::smooth01(x);
}

// Bottom centre of the bone's shape box in model space at rest; panics on a bone without shape.
glm::vec3 sole_position(const Model& model, size_t bone);
// The sole when the bone carries a shape, else the pivot of the same bone in the fallback model.
glm::vec3 sole_or_pivot(const Model& model, const Model& fallback, size_t bone);

// Turns the bone so that `local_direction` (in its own frame) points along `wanted`.
void aim_bone_towards(const Model& model, Pose& pose, std::span<const glm::mat4> world, size_t bone,
                      const glm::vec3& local_direction, const glm::vec3& wanted);
// Turns the bone so that `point` (model space, on the bone) points at the world `target`.
void aim_bone_at(const Model& model, Pose& pose, std::span<const glm::mat4> world, size_t bone,
                 const glm::vec3& point, const glm::vec3& target);
// Bends upper and lower so that `end_point` (model space, on the lower bone) reaches `target`,
// the middle joint toward `pole`; answers the world matrices of the adjusted pose.
std::vector<glm::mat4> solve_two_bone_ik(const Model& model, Pose& pose, const glm::mat4& root, size_t upper,
                                         size_t lower, const glm::vec3& end_point, const glm::vec3& target,
                                         const glm::vec3& pole);

// Metres per clip cycle that the foot of `bone` carries over the ground (the median speed of its
// grounded samples).
float clip_ground_stride(const Model& model, const Clip& clip, size_t bone);

// Appends one instance per bone with a shape, in bone order; a creature model whose tile is not
// resident appends nothing.
void emit_model_instances(const Model& model, std::span<const glm::mat4> world, const glm::vec4& tint,
                          std::vector<PosedPart>& out, TileSlotFn tile_slot = legion_tile_slot);

// The first bone named `name`; panics with "<id> has no bone <name>".
size_t bone_index(const Model& model, std::string_view name);
// The first clip named `name`; panics with "<id> has no clip <name>".
const Clip& clip_named(const Model& model, std::string_view name);

struct PlayerRig {
    BoneMask torso_mask, legs_mask, limbs_mask, right_arm_mask, body_mask, all_mask;
    const Model* model = nullptr;
    const Clip* walk = nullptr;
    const Clip* run = nullptr;
    const Clip* sprint = nullptr;
    const Clip* sneak = nullptr;
    size_t root = 0, body = 0, torso = 0, head = 0, right_arm = 0, left_arm = 0, right_forearm = 0,
           left_forearm = 0, right_item = 0, right_leg = 0, left_leg = 0, right_shin = 0, left_shin = 0;
    float walk_stride = 0.0f, run_stride = 0.0f, sprint_stride = 0.0f, sneak_stride = 0.0f;
};

// Built from "ranger" on first use.
const PlayerRig& player_rig();
PlayerRig build_player_rig(const Model& ranger);

}  // namespace mf::models
