#include "models/posing.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <mutex>

#include "base/panic.h"
#include "models/rig.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

glm::vec3 vec(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

glm::vec3 normalised_or_zero(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

void check_bone(const Model& model, std::span<const glm::mat4> world, size_t bone) {
    if (bone >= model.bones.size() || bone >= world.size())
        panic("bone " + std::to_string(bone) + " beyond the bones of " + model.id);
}

// Rotation part of a matrix: column lengths are the scales, the x scale takes the determinant's sign.
glm::quat rotation_of(const glm::mat4& m) {
    glm::vec3 s{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    if (glm::determinant(glm::mat3(m)) < 0.0f) s.x = -s.x;
    glm::mat3 r;
    for (int c = 0; c < 3; ++c)
        r[c] = s[c] != 0.0f ? glm::vec3(m[c]) / s[c] : glm::vec3(0.0f);
    return glm::quat_cast(r);
}

// Shortest arc from unit c to unit w.
glm::quat arc_between(const glm::vec3& c, const glm::vec3& w) {
    const float d = glm::dot(c, w);
    if (d > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.99999976f) {
        const float s = std::signbit(c.z) ? -1.0f : 1.0f;
        const float a = -1.0f / (s + c.z);
        const glm::vec3 axis = glm::normalize(glm::vec3(c.x * c.y * a, s + c.y * c.y * a, -c.y));
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    const glm::vec3 x = glm::cross(c, w);
    return glm::normalize(glm::quat(1.0f + d, x.x, x.y, x.z));
}

void apply_turn(Pose& pose, size_t bone, const glm::quat& parent_rotation, const glm::vec3& c,
                const glm::vec3& w) {
    const glm::quat r = arc_between(c, w);
    auto& aim = pose.bones.at(bone).aim;
    aim = (glm::inverse(parent_rotation) * r * parent_rotation) * aim;
}

}  // namespace

size_t bone_index(const Model& model, std::string_view name) {
    if (const auto i = find_bone_index(model, name)) return *i;
    panic(model.id + " has no bone " + std::string(name));
}

const Clip& clip_named(const Model& model, std::string_view name) {
    if (const Clip* c = find_clip(model, name)) return *c;
    panic(model.id + " has no clip " + std::string(name));
}

glm::vec3 sole_position(const Model& model, size_t bone) {
    if (bone >= model.bones.size())
        panic("bone " + std::to_string(bone) + " beyond the bones of " + model.id);
    const auto id = bone_shape_id(model, bone);
    if (!id) panic("a sole needs a visible bone");
    const ShapeBox& b = shape_bounds().at(*id);
    return vec(model.bones[bone].pivot) + vec(b.centre) - glm::vec3(0.0f, b.half[1], 0.0f);
}

glm::vec3 sole_or_pivot(const Model& model, const Model& fallback, size_t bone) {
    if (bone < model.bones.size() && model.bones[bone].shape) return sole_position(model, bone);
    return vec(fallback.bones.at(bone).pivot);
}

void aim_bone_towards(const Model& model, Pose& pose, std::span<const glm::mat4> world, size_t bone,
                      const glm::vec3& local_direction, const glm::vec3& wanted) {
    check_bone(model, world, bone);
    const glm::vec3 w = normalised_or_zero(wanted);
    if (w == glm::vec3(0.0f)) return;
    const glm::vec3 c = normalised_or_zero(glm::mat3(world[bone]) * local_direction);
    if (c == glm::vec3(0.0f)) return;
    const int32_t parent = model.bones[bone].parent;
    const glm::quat q = parent < 0 ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : rotation_of(world[size_t(parent)]);
    apply_turn(pose, bone, q, c, w);
}

void aim_bone_at(const Model& model, Pose& pose, std::span<const glm::mat4> world, size_t bone,
                 const glm::vec3& point, const glm::vec3& target) {
    check_bone(model, world, bone);
    const glm::vec3 c = normalised_or_zero(glm::mat3(world[bone]) * (point - vec(model.bones[bone].pivot)));
    const glm::vec3 w = normalised_or_zero(target - glm::vec3(world[bone][3]));
    if (c == glm::vec3(0.0f) || w == glm::vec3(0.0f)) return;
    const int32_t parent = model.bones[bone].parent;
    const glm::mat4 frame =
        parent < 0 ? world[bone] * glm::inverse(bone_local_matrix(model, pose.bones.at(bone), bone))
                   : world[size_t(parent)];
    apply_turn(pose, bone, rotation_of(frame), c, w);
}

std::vector<glm::mat4> solve_two_bone_ik(const Model& model, Pose& pose, const glm::mat4& root, size_t upper,
                                         size_t lower, const glm::vec3& end_point, const glm::vec3& target,
                                         const glm::vec3& pole) {
    auto w = pose_world_matrices(model, pose, root);
    check_bone(model, w, upper);
    check_bone(model, w, lower);
    const float l1 = glm::length(vec(model.bones[lower].pivot) - vec(model.bones[upper].pivot));
    const float l2 = glm::length(end_point - vec(model.bones[lower].pivot));
    const float reach = l1 + l2 - 0.0001f;
    if (!(reach >= 0.05f)) panic("a limb of " + model.id + " too short to bend");
    const glm::vec3 j = glm::vec3(w[upper][3]);
    glm::vec3 n = normalised_or_zero(target - j);
    if (n == glm::vec3(0.0f)) n = {0.0f, -1.0f, 0.0f};
    const float d = std::clamp(glm::length(target - j), 0.05f, reach);
    const float a = (l1 * l1 - l2 * l2 + d * d) / (2.0f * d);
    const float h = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
    const glm::vec3 b = normalised_or_zero(pole - glm::dot(pole, n) * n);
    const glm::vec3 elbow = j + a * n + h * b;
    const glm::vec3 end = j + d * n;
    aim_bone_at(model, pose, w, upper, vec(model.bones[lower].pivot), elbow);
    w = pose_world_matrices(model, pose, root);
    aim_bone_at(model, pose, w, lower, end_point, end);
    return pose_world_matrices(model, pose, root);
}

float clip_ground_stride(const Model& model, const Clip& clip, size_t bone) {
    const glm::vec3 sole = sole_position(model, bone);
    const auto track = foot_track(model, clip, bone, sole, 0, 96);
    float y_min = std::numeric_limits<float>::infinity();
    for (const auto& p : track)
        y_min = std::min(y_min, p.y);
    auto speeds = ground_contact_speeds(track, y_min, 0, 96);
    if (speeds.empty()) return 0.0f;
    std::sort(speeds.begin(), speeds.end());
    return speeds[speeds.size() / 2];
}

void emit_model_instances(const Model& model, std::span<const glm::mat4> world, const glm::vec4& tint,
                          std::vector<PosedPart>& out, TileSlotFn tile_slot) {
    push_bone_instances(model, world, out, tint, BoneFilter::all(), tile_slot);
}

PlayerRig build_player_rig(const Model& m) {
    PlayerRig r;
    r.model = &m;
    r.torso = bone_index(m, "torso");
    r.right_leg = bone_index(m, "right_leg");
    r.left_leg = bone_index(m, "left_leg");
    r.torso_mask = bone_subtree_mask(m, r.torso);
    r.legs_mask = mask_union(bone_subtree_mask(m, r.right_leg), bone_subtree_mask(m, r.left_leg));
    r.right_arm = bone_index(m, "right_arm");
    r.left_arm = bone_index(m, "left_arm");
    r.right_arm_mask = bone_subtree_mask(m, r.right_arm);
    r.limbs_mask = mask_union(r.legs_mask, mask_union(r.right_arm_mask, bone_subtree_mask(m, r.left_arm)));
    r.walk = &clip_named(m, "player_walk");
    r.run = &clip_named(m, "run");
    r.sprint = &clip_named(m, "player_sprint");
    r.sneak = &clip_named(m, "player_sneak");
    r.right_shin = bone_index(m, "right_shin");
    r.root = bone_index(m, "root");
    r.body = bone_index(m, "body");
    r.head = bone_index(m, "head");
    r.right_forearm = bone_index(m, "right_forearm");
    r.left_forearm = bone_index(m, "left_forearm");
    r.right_item = bone_index(m, "right_item");
    r.left_shin = bone_index(m, "left_shin");
    r.body_mask = BoneMask(m.bones.size(), 0);
    r.body_mask[r.body] = 1;
    r.all_mask = BoneMask(m.bones.size(), 1);
    r.walk_stride = clip_ground_stride(m, *r.walk, r.right_shin);
    r.run_stride = clip_ground_stride(m, *r.run, r.right_shin);
    r.sprint_stride = clip_ground_stride(m, *r.sprint, r.right_shin);
    r.sneak_stride = clip_ground_stride(m, *r.sneak, r.right_shin);
    return r;
}

const PlayerRig& player_rig() {
    static const PlayerRig rig = build_player_rig(animated_model("ranger"));
    return rig;
}

}  // namespace mf::models
