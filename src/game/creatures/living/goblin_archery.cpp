#include "game/creatures/living/goblin_archery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "base/panic.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "models/bones.h"
#include "models/posing.h"

namespace mf::game {
namespace {

constexpr uint16_t kGoblinKind = 6;
constexpr uint8_t kShootState = 6;
constexpr float kBowFadeIn = 0.12f, kBowFadeOut = 0.15f;
constexpr float kHandScale = 0.72f;

size_t archery_clip_index(const models::Model& m, std::string_view name) {
    for (size_t i = 0; i < m.clips.size(); ++i)
        if (m.clips[i].name == name) return i;
    panic(m.id + " has no clip " + std::string(name));
}

glm::vec3 archery_pivot(const models::Model& m, size_t bone) {
    const auto& p = m.bones.at(bone).pivot;
    return {p[0], p[1], p[2]};
}

GoblinArchery build_goblin_archery() {
    const models::Model& archer = models::animated_model("skeleton_archer");
    const models::Model& goblin = models::animated_model("goblin");
    GoblinArchery a;
    a.archer_model = &archer;
    a.shot_clip = archery_clip_index(archer, "bow_quick_shot");
    const models::Clip& shot = archer.clips[a.shot_clip];
    a.release_time = 0.5f * shot.length;
    for (const auto& [time, effect, bone] : shot.events)
        if (effect == "slash") {
            a.release_time = time;
            break;
        }
    a.shot_length = shot.length;
    a.bow_bone = models::bone_index(archer, "left_item_bow");
    a.arrow_bone = models::bone_index(archer, "left_item_bow_arrow");
    {
        const models::Pose p = models::sample_clip(archer, shot, a.release_time - 0.02f);
        const auto w = models::pose_world_matrices(archer, p, glm::mat4(1.0f));
        const glm::vec3 d =
            glm::vec3(w[a.arrow_bone][3]) - glm::vec3(w[models::bone_index(archer, "torso")][3]);
        a.aim_yaw = d.x * d.x + d.z * d.z > 0.0001f ? std::atan2(d.x, -d.z) : 0.0f;
    }
    for (std::string_view name : {"torso", "head", "right_arm", "right_forearm", "left_arm", "left_forearm"})
        a.bone_pairs.emplace_back(models::bone_index(goblin, name), models::bone_index(archer, name));
    a.shot_mask = models::bone_subtree_mask(goblin, models::bone_index(goblin, "torso"));
    for (size_t i = 0; i < goblin.bones.size(); ++i)
        if (goblin.bones[i].name == "cape") a.shot_mask[i] = 0;
    const glm::vec3 R = archery_pivot(goblin, models::bone_index(goblin, "right_forearm"));
    const glm::vec3 I = archery_pivot(goblin, models::bone_index(goblin, "right_item"));
    a.grip_offset = {R.x - I.x, I.y - R.y, I.z - R.z};
    a.archer_grip_offset = archery_pivot(archer, models::bone_index(archer, "left_item")) -
                           archery_pivot(archer, models::bone_index(archer, "left_forearm"));
    a.hold_clip = archery_clip_index(archer, "bow_idle");
    a.hold_mask = models::bone_subtree_mask(goblin, models::bone_index(goblin, "left_arm"));
    a.hand_item_mask = models::bone_subtree_mask(goblin, models::bone_index(goblin, "right_item"));
    a.forearm_bone = models::bone_index(goblin, "left_forearm");
    a.archer_forearm_bone = models::bone_index(archer, "left_forearm");
    return a;
}

// The archer's item frame re-anchored at the goblin's left-hand grip and shrunk to its hand.
glm::mat4 goblin_hand_frame(const GoblinArchery& a, const glm::mat4& forearm) {
    return forearm * glm::translate(glm::mat4(1.0f), a.grip_offset) *
           glm::scale(glm::mat4(1.0f), glm::vec3(kHandScale)) *
           glm::translate(glm::mat4(1.0f), -a.archer_grip_offset);
}

}  // namespace

const GoblinArchery& goblin_archery() {
    static const GoblinArchery archery = build_goblin_archery();
    return archery;
}

std::optional<GoblinBow> goblin_bow_pose(const Creature& c, models::Pose& pose) {
    if (c.kind != kGoblinKind || !c.bow_out || c.health == 0) return std::nullopt;
    const GoblinArchery& a = goblin_archery();
    GoblinBow bow;
    float t = 0.0f, w = 1.0f;
    size_t clip = a.hold_clip;
    const models::BoneMask* mask = &a.hold_mask;
    if (c.state == kShootState) {
        t = c.state_time;
        clip = a.shot_clip;
        mask = &a.shot_mask;
        const float m = std::min(t / kBowFadeIn, (a.shot_length - t) / kBowFadeOut);
        w = std::clamp(std::isnan(m) ? t / kBowFadeIn : m, 0.0f, 1.0f);
        bow.arrow_shown = c.state_arg == 0;
    } else {
        t = c.clip_time;
    }
    const models::Model& archer = *a.archer_model;
    const models::Pose A = models::sample_clip(archer, archer.clips[clip], t);
    models::Pose B = pose;
    for (const auto& [g, r] : a.bone_pairs)
        B.bones.at(g).rotation = A.bones.at(r).rotation;
    models::blend_poses_masked(pose, B, w, *mask);
    const auto W = models::pose_world_matrices(archer, A, glm::mat4(1.0f));
    const glm::mat4 F = glm::inverse(W[a.archer_forearm_bone]);
    bow.bow_rel = F * W[a.bow_bone];
    bow.arrow_rel = F * W[a.arrow_bone];
    return bow;
}

void push_bow_instances(const GoblinBow& bow, std::span<const glm::mat4> bones,
                        std::vector<models::PosedPart>& parts) {
    const GoblinArchery& a = goblin_archery();
    const glm::mat4 H = goblin_hand_frame(a, bones[a.forearm_bone]);
    const models::Model& archer = *a.archer_model;
    std::vector<glm::mat4> frames(archer.bones.size(), glm::mat4(1.0f));
    frames[a.bow_bone] = H * bow.bow_rel;
    frames[a.arrow_bone] = H * bow.arrow_rel;
    // The bow and arrow take neither the goblin's hit tint nor its shade.
    const models::BoneMask every(archer.bones.size(), 1);
    for (const size_t bone : {a.bow_bone, a.arrow_bone}) {
        if (bone == a.arrow_bone && !bow.arrow_shown) continue;
        models::push_bone_instances(archer, frames, parts, glm::vec4(1.0f),
                                    models::BoneFilter::mask_and_one_index(every, bone));
    }
}

std::optional<glm::vec3> goblin_arrow_origin(const Creature& c) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    models::Pose pose = rig_pose(c, rig);
    const auto bow = goblin_bow_pose(c, pose);
    if (!bow) return std::nullopt;
    const glm::quat q(std::cos(-c.yaw / 2.0f), 0.0f, std::sin(-c.yaw / 2.0f), 0.0f);
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), c.position) * glm::mat4_cast(q) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(c.size));
    const auto matrices = models::pose_world_matrices(*rig.model, pose, root);
    const glm::mat4 H = goblin_hand_frame(goblin_archery(), matrices.at(goblin_archery().forearm_bone));
    return glm::vec3((H * bow->arrow_rel)[3]);
}

}  // namespace mf::game
