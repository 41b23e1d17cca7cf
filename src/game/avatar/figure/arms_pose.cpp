#include "game/avatar/figure/arms_pose.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/panic.h"
#include "game/avatar/figure/arm_clearance.h"
#include "game/core/player.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "models/posing.h"
#include "world/core/terrain_hash.h"

namespace mf::game {
namespace {

using models::clamp01;
// The strike time of each swing kind, 8 the work stroke.
constexpr float kStrike[9] = {0.18f, 0.18f, 0.19f, 0.25f, 0.44f, 0.22f, 0.26f, 0.14f, 0.12f};

struct PunchRow {
    int side;  // 0 right, 1 left
    float t3, t0, t2, twist, lean;
    glm::vec3 a, c, e, pole;
};
constexpr PunchRow kPunches[4] = {
    {1,
     0.03f,
     0.1f,
     0.3f,
     0.3f,
     0.1f,
     {0.14f, 1.33f, -0.2f},
     {0.1f, 1.37f, -0.55f},
     {0.07f, 1.36f, -0.98f},
     {0.55f, -1.0f, 0.1f}},
    {0,
     0.036f,
     0.12f,
     0.34f,
     0.62f,
     0.17f,
     {0.15f, 1.32f, -0.18f},
     {0.07f, 1.36f, -0.58f},
     {-0.02f, 1.36f, -1.02f},
     {0.55f, -1.0f, 0.1f}},
    {1,
     0.048f,
     0.16f,
     0.4f,
     0.66f,
     0.1f,
     {0.24f, 1.34f, -0.2f},
     {0.5f, 1.42f, -0.42f},
     {-0.1f, 1.4f, -0.55f},
     {1.0f, 0.55f, 0.3f}},
    {0,
     0.063f,
     0.21f,
     0.5f,
     0.4f,
     -0.14f,
     {0.16f, 1.1f, -0.22f},
     {0.1f, 1.0f, -0.42f},
     {0.03f, 1.58f, -0.58f},
     {0.4f, -1.0f, -0.1f}},
};

// The sign of an arm side: the x of its upper arm's rest pivot.
float side_sign(int side) {
    const models::PlayerRig& rig = models::player_rig();
    const float x = rig.model->bones[side == 0 ? rig.right_arm : rig.left_arm].pivot[0];
    return x < 0.0f ? -1.0f : 1.0f;
}

const PunchRow& punch_row(uint8_t kind) {
    if (kind > 3) panic("punch kind " + std::to_string(kind));
    return kPunches[kind];
}

bool guards_with(Slot item) {
    if (item == item::Sword || item == item::Hatchet || item == item::Warhammer || item == item::Spear)
        return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig != Rig::Bow;
}

}  // namespace

bool settle_arms_input(ArmsPoseInput& in, const models::ArmsState& arms, const Player& player,
                       bool gun_in_hand) {
    in.stowed = models::arms_occupied(arms);
    WeaponPoseInput& w = in.weapons;
    classify_posed_items(w, in.held,
                         in.swing ? std::optional<Slot>(static_cast<Slot>(in.swing->item)) : std::nullopt,
                         w.throw_item);
    in.two_hand_weight = two_hand_hold_weight(in);
    return gun_in_hand && !in.stowed && !player.paired_finish && player.health > 0.0f && !in.swing;
}

ShownItem shown_item(const ArmsPoseInput& in) {
    if (in.finish_weapon) return {*in.finish_weapon, 0.0f};
    if (in.swing) return {static_cast<Slot>(in.swing->item), 0.0f};
    if (in.guard_weight > 0.05f || in.switch_to != in.held || in.switch_time >= 0.29f) return {in.held, 0.0f};
    if (in.switch_time < 0.115f) return {in.switch_from, world::smooth01(in.switch_time / 0.115f)};
    return {in.held, 1.0f - world::smooth01((in.switch_time - 0.115f) / 0.175f)};
}

glm::vec3 fist_guard_point(int side) {
    return mirrored({0.13f, 1.36f, -0.27f}, side_sign(side));
}

glm::vec3 punch_fist_point(const Punch& p) {
    const PunchRow& r = punch_row(p.kind);
    const float s = side_sign(r.side);
    const glm::vec3 g = fist_guard_point(r.side), a = mirrored(r.a, s), c = mirrored(r.c, s),
                    e = mirrored(r.e, s);
    const float t = p.time;
    if (t < r.t3) return g + (a - g) * world::smooth01(t / r.t3);
    if (t < r.t0) {
        const float q = std::pow((t - r.t3) / (r.t0 - r.t3), 1.6f);
        return (1.0f - q) * (1.0f - q) * a + 2.0f * (1.0f - q) * q * c + q * q * e;
    }
    return e + (g - e) * world::smooth01((t - r.t0 - 0.05f) / std::max(r.t2 - r.t0 - 0.05f, 0.05f));
}

void pose_arms(const ArmsPoseInput& in, models::Pose& pose, float weight, PoseMemory& memory) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    auto& bones = pose.bones;
    if (bones.size() < m.bones.size()) panic("an arms pose of " + std::to_string(bones.size()) + " bones");
    const bool finishing = in.finish_weapon.has_value();

    // 1. The item shown and the change's lowering.
    const ShownItem shown = shown_item(in);
    const Slot item = shown.item;
    const bool tool = is_tool_or_weapon(item);

    // 2. The carry.
    const bool carry = item != kEmptyHand && !in.stowed;
    if (carry) {
        const float lift = item == item::Lantern || item == item::Torch ? 0.12f : 0.32f;
        float& arm = bones[rig.right_arm].rotation.x;
        arm = arm * 0.45f + lift;
        float& fore = bones[rig.right_forearm].rotation.x;
        fore = std::max(fore, tool ? 0.42f : 0.95f);
        arm -= 0.6f * shown.switch_weight;
    }

    // 3. The guard.
    if (in.guard_weight > 0.01f && guards_with(item))
        models::blend_poses_masked(pose, models::sample_clip(m, models::clip_named(m, "guard"), 0.25f),
                                   in.guard_weight, rig.torso_mask);

    // 4. The melee swing, cross-faded from the swing it cut.
    if (!finishing && in.swing) {
        const models::SwingState& s = *in.swing;
        models::SwingPose sp = models::player_swing_pose(s);
        if (s.prev_kind != 255) {
            models::SwingState prev = s;
            prev.kind = s.prev_kind;
            prev.elapsed = s.prev_elapsed;
            prev.prev_kind = 255;
            const models::SwingPose from = models::player_swing_pose(prev);
            const float d = kStrike[std::min<uint8_t>(s.kind, 8)];
            const float dd = std::max(d - std::min(0.1f, std::max(0.055f, 0.4f * d)), 0.05f);
            models::Pose mixed = from.pose;
            models::blend_poses(mixed, sp.pose, world::smooth01(s.elapsed / dd));
            sp.pose = std::move(mixed);
        }
        models::blend_poses_masked(pose, sp.pose, sp.weight, rig.torso_mask);
        if (sp.whole_body) {
            models::blend_poses_masked(pose, sp.pose, weight * sp.weight, rig.legs_mask);
            models::blend_poses_masked(pose, sp.pose, weight * sp.weight, rig.body_mask);
        }
    }

    // 5. Placing and eating.
    const float t = in.hand_action_time;
    if (in.hand_action == 1 && t < 0.4f)
        models::blend_poses_masked(pose, models::sample_clip(m, models::clip_named(m, "player_place"), t),
                                   1.0f - world::smooth01((t - 0.3f) / 0.1f), rig.right_arm_mask);
    else if (in.hand_action == 2 && t < 1.2f)
        models::blend_poses_masked(
            pose, models::sample_clip(m, models::clip_named(m, "player_eat"), t),
            world::smooth01(std::min(t / 0.12f, 1.0f)) * (1.0f - world::smooth01(4.0f * (t - 0.95f))),
            rig.torso_mask);

    // 6. A held tool keeps its pitch between 0.45 and 1.05 unless another hold owns it.
    if (carry && !finishing && tool) {
        const float c = in.swing ? models::stroke_curve(*in.swing).lift : 0.0f;
        const float sum = bones[rig.torso].rotation.x + bones[rig.right_arm].rotation.x +
                          bones[rig.right_forearm].rotation.x + bones[rig.right_item].rotation.x;
        bones[rig.right_item].rotation.x += (std::clamp(sum, 0.45f, 1.05f) - sum) *
                                            (1.0f - std::max(in.two_hand_weight, in.fists_raised)) *
                                            (1.0f - std::max(c, in.guard_weight));
    }

    // 7. The raised fists and the punches.
    if (!finishing && !in.swing && (in.punch || in.fists_raised > 0.02f)) {
        models::Pose copy = pose;
        models::BoneMask chain(m.bones.size(), 0);
        for (size_t b :
             {rig.torso, rig.right_arm, rig.left_arm, rig.right_forearm, rig.left_forearm, rig.right_item})
            chain[b] = 1;
        const auto guard_pole = [](int side) { return mirrored({0.5f, -1.0f, 0.2f}, side_sign(side)); };
        if (!in.punch) {
            place_both_fists(
                copy, {{{0, fist_guard_point(0), guard_pole(0)}, {1, fist_guard_point(1), guard_pole(1)}}},
                memory.fists);
            models::blend_poses_masked(pose, copy, in.fists_raised, chain);
        } else {
            const Punch& p = *in.punch;
            const PunchRow& r = punch_row(p.kind);
            const float sp = side_sign(r.side);
            const float g =
                world::smooth01(p.time / r.t0) *
                (1.0f - world::smooth01((p.time - r.t0 - 0.05f) / std::max(r.t2 - r.t0 - 0.05f, 0.05f)));
            const float b = std::sin(base::kPi * clamp01(p.time / r.t3));
            models::BonePose& torso = copy.bones[rig.torso];
            torso.aim =
                glm::angleAxis(sp * (r.twist * g - 0.1f * b), glm::vec3(0.0f, 1.0f, 0.0f)) * torso.aim;
            torso.rotation.x -= r.lean * g;
            if (p.kind == 3) torso.rotation.x -= 0.12f * b;
            const int other = 1 - r.side;
            place_both_fists(copy,
                             {{{uint64_t(other), fist_guard_point(other), guard_pole(other)},
                               {uint64_t(r.side), punch_fist_point(p), mirrored(r.pole, sp)}}},
                             memory.fists);
            models::blend_poses_masked(pose, copy, 1.0f, chain);
        }
    }

    // 8. The bow, the energy weapon, the spear and the throw, then a firearm held ready.
    weapon_layers(in, carry, pose);
    if (in.gun && !finishing && !in.swing && !in.stowed) gun_body_layer(*in.gun, pose, memory.gun);

    // 9. The flinch of a blow taken, over everything.
    if (in.hurt_flinch > 0.0f) {
        const models::Clip& hurt = models::clip_named(m, "hurt");
        const models::Pose h =
            models::sample_clip(m, hurt, (1.0f - in.hurt_flinch / 0.24f) * hurt.length * 0.9f);
        models::add_pose_difference(pose, h, models::rest_pose(m), 1.0f, rig.all_mask);
    }
}

}  // namespace mf::game
