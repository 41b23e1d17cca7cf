#include "models/avatar/view_model.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <tuple>

#include "base/num.h"
#include "models/bones.h"
#include "models/posing.h"

namespace mf::models {
namespace {

constexpr uint16_t kLantern = 5;
// How much higher the right hand holds a lantern in the first-person view (camera-frame metres).
constexpr float kViewLanternRaise = 0.1f;

glm::vec3 origin_of(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

// The turn carrying unit vector `from` onto unit vector `to`.
glm::quat turn_onto(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 f = glm::normalize(from), t = glm::normalize(to);
    const float c = glm::dot(f, t);
    if (c < -0.99999f) {
        // Opposite: half a turn about any axis across them.
        glm::vec3 across = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), f);
        if (glm::dot(across, across) < 1e-6f) across = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), f);
        return glm::angleAxis(base::kPi, glm::normalize(across));
    }
    const glm::vec3 a = glm::cross(f, t);
    return glm::normalize(glm::quat(1.0f + c, a.x, a.y, a.z));
}

// The two bones of one side drawn through `frame`.
void push_side(const Model& model, std::span<const glm::mat4> world, const glm::mat4& frame, size_t arm,
               size_t forearm, const glm::vec4& tint, std::vector<PosedPart>& parts) {
    std::vector<glm::mat4> placed(world.begin(), world.end());
    std::vector<uint8_t> flags(world.size(), 0);
    for (const size_t b : {arm, forearm}) {
        placed[b] = frame * world[b];
        flags[b] = 1;
    }
    push_bone_instances(model, placed, parts, tint, BoneFilter::mask_and_one_exclusion(flags, std::nullopt));
}

// Scales about a point.
glm::mat4 scale_about(const glm::vec3& point, float s) {
    return glm::translate(glm::mat4(1.0f), point) * glm::scale(glm::mat4(1.0f), glm::vec3(s)) *
           glm::translate(glm::mat4(1.0f), -point);
}

float sign_of(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// The gun view: the two forearms on the gun, the gun, and the ammunition of a reload.
void draw_gun_view(const ViewModelInput& in, const glm::mat4& camera, const glm::vec4& tint,
                   std::vector<PosedPart>& parts) {
    const GunLook& gun = *in.gun;
    // A scoped gun aimed through its scope hides the avatar.
    if (gun.scope && in.gun_aim > 0.8f) return;
    const PlayerRig& rig = player_rig();
    const Model& model = *rig.model;
    const float k =
        view_model_scale(view_model_half_fov(in.motion.speed, aim_zoom(in.gun_zoom, in.gun_aim)), 0.5f);
    const glm::mat4& M = in.gun_hold;
    const glm::vec3 G = in.gun_grip;
    const auto pivot = [&](size_t b) {
        const auto& p = model.bones[b].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    // The view's points in the rig's space: the eye at the head, a little ahead of it.
    const glm::vec3 shift(-0.03f, 0.14f + pivot(rig.head).y + 0.1f, -0.2f);
    Pose pose = rest_pose(model);
    reach_fist(pose, 0, origin_of(M) + shift, {0.8f * sign_of(pivot(rig.right_arm).x), -1.0f, 0.4f});
    reach_fist(pose, 1, G + shift, {0.7f * sign_of(pivot(rig.left_arm).x), -1.0f, 0.2f});
    const std::vector<glm::mat4> world = pose_world_matrices(model, pose, glm::mat4(1.0f));
    const glm::mat4 view = camera * glm::scale(glm::mat4(1.0f), glm::vec3(k));
    const glm::mat4 placed = view * glm::translate(glm::mat4(1.0f), -shift);
    for (const auto& [side, forearm, grip] :
         {std::tuple{0, rig.right_forearm, origin_of(M)}, std::tuple{1, rig.left_forearm, G}}) {
        const glm::vec3 at = glm::vec3(view * glm::vec4(grip, 1.0f));
        if (const auto shape = bone_shape_id(model, forearm)) {
            // A grip beyond the arm's reach (a long fore-end): the forearm slides on to it, its
            // elbow still toward the shoulder; the upper arm is not drawn here.
            const glm::vec3 fist =
                glm::vec3(world[forearm] * glm::vec4(fist_pose(side) - pivot(forearm), 1.0f));
            const glm::mat4 slide = glm::translate(glm::mat4(1.0f), grip + shift - fist);
            PosedPart p;
            p.model = scale_about(at, 0.62f) * placed * slide * world[forearm];
            p.tint = tint;
            p.packed_material = model.material;
            p.shape = *shape;
            parts.push_back(p);
        }
    }
    const glm::mat4 hold = view * M;
    draw_gun_model(gun, hold, in.gun_spin, parts);
    draw_reload_piece(in.reload, gun, glm::vec3(view * glm::vec4(G, 1.0f)), glm::vec3(hold[1]),
                      glm::vec3(hold[2]), parts);
}

}  // namespace

float view_model_half_fov(float speed, float aim_zoom) {
    return (1.1868238f + speed_fov_bonus(speed)) * aim_zoom * 0.5f;
}

float view_model_scale(float half_fov, float lo) {
    return std::clamp(std::tan(half_fov) / 0.46630767f, lo, 2.0f);
}

float aim_zoom(float zoom, float aim) {
    return 1.0f / (smooth(aim) * (std::max(zoom, 1.0f) - 1.0f) + 1.0f);
}

float speed_fov_bonus(float speed) {
    const float a = clamp01((speed - 13.0f) / 187.0f);
    const float b = clamp01((speed - 4.3f) / 8.5f);
    return (7.0f * b + 14.0f * std::sqrt(a)) * base::kRadiansPerDegree;
}

glm::mat4 view_camera_frame(const glm::vec3& eye, float yaw, float pitch) {
    const glm::quat q = glm::angleAxis(-yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
                        glm::angleAxis(pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    return glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(q);
}

ViewSway view_sway(const ViewModelInput& in) {
    const float c = in.motion.clock, phi = in.motion.gait_phase, g = in.gait_weight;
    const float flat = std::hypot(in.velocity.x, in.velocity.z);
    ViewSway s;
    s.x = std::sin(1.3f * c) * 0.025f - 0.05f * std::min(flat / 5.0f, 1.0f) +
          std::sin(4.0f * base::kPi * phi) * g * 0.16f;
    s.y = std::sin(0.9f * c + 1.0f) * 0.02f + std::cos(base::kTwoPi * phi) * g * 0.12f;
    s.clock = c;
    return s;
}

HeldSwap held_swap(const ViewModelInput& in) {
    if (in.swinging) return {in.swing_item, 0.0f};
    const float t = in.held_swap_time;
    if (in.guard_weight > 0.05f || in.held_item != in.held || t >= 0.29f) return {in.held, 0.0f};
    // The old item goes down, then the new one comes up.
    if (t < 0.115f) return {in.held_from, smooth(t / 0.115f)};
    return {in.held, 1.0f - smooth((t - 0.115f) / 0.175f)};
}

ViewModelDraw draw_view_model(const ViewModelInput& in, std::vector<PosedPart>& parts) {
    ViewModelDraw out;
    out.sway = view_sway(in);
    if (in.health == 0.0f) return out;

    const PlayerRig& rig = player_rig();
    const Model& model = *rig.model;
    out.shade = 1.0f - clamp01((in.submersion + 0.14f - 0.91f) / 0.17f) * in.submersion_weight;
    const glm::vec4 tint(1.0f, 1.0f, 1.0f, out.shade);
    const glm::mat4 camera = view_camera_frame(in.eye, in.yaw, in.pitch);

    const float x = in.swing_lift;
    const bool climbing = in.climb_kind != 255;
    const bool tall_climb = climbing && in.climb_rise > 1.5f;
    const bool swim = !climbing && (1.0f - std::max(x, in.guard_weight)) * in.motion.swim_weight > 0.45f;

    if (!climbing && !swim && in.gun && !in.arms_occupied) {
        draw_gun_view(in, camera, tint, parts);
        return out;
    }

    // The body pose.
    Pose pose = rest_pose(model);
    if (in.hanging) {
        // Both arms reach up to the ledge from the rest pose.
    } else if (tall_climb) {
        static constexpr float kClimbSeconds[3] = {0.49f, 0.72f, 0.86f};
        if (const Clip* clip = find_clip(model, "climb")) {
            const float length = kClimbSeconds[std::min<uint8_t>(in.climb_kind, 2)];
            pose = sample_clip(model, *clip, std::min(in.climb_time / length, 1.0f) * clip->length);
        }
    } else if (swim) {
        // Swimming keeps the rest pose with the limbs drawn out by the stroke.
        for (size_t b = 0; b < pose.bones.size(); ++b)
            if (rig.limbs_mask[b]) pose.bones[b].rotation *= 1.3f - 0.3f * in.swim_stroke;
    } else {
        Pose walk = player_locomotion_pose(in.motion);
        for (size_t b = 0; b < walk.bones.size(); ++b)
            if (rig.right_arm_mask[b]) walk.bones[b].rotation *= 0.18f;
        blend_poses_masked(pose, walk, 1.0f, rig.right_arm_mask);
    }
    const std::vector<glm::mat4> world = pose_world_matrices(model, pose, glm::mat4(1.0f));

    const HeldSwap swap = held_swap(in);
    const float w = swap.weight;
    const bool both = in.hanging || tall_climb || swim || in.one_hand_state != 2 ||
                      in.one_hand_time > 0.02f || in.two_hand_weight > 0.05f;
    const float r = 1.0f - in.reach_room;
    const float s_arm = swim ? 0.85f : 0.62f;
    const float u = swim ? 0.0f : (1.0f - std::max(x, in.guard_weight)) * in.motion.swim_weight;

    glm::mat4 right_frame(1.0f);
    for (int side = 0; side < (both ? 2 : 1); ++side) {
        const float sigma = side == 0 ? 1.0f : -1.0f;
        const size_t arm = side == 0 ? rig.right_arm : rig.left_arm;
        const size_t forearm = side == 0 ? rig.right_forearm : rig.left_forearm;
        const glm::vec3 A = origin_of(world[arm]);
        const glm::vec3 F = origin_of(world[forearm]);
        if (side == 0 && in.energy && !swim && !tall_climb && !in.swinging) {
            // The energy weapon rises from low right to the eye line as it is aimed, and kicks.
            const float e = smooth(in.energy_aim);
            const float k = view_model_scale(view_model_half_fov(in.motion.speed, 1.0f), 0.8f);
            const glm::vec3 at(0.2f * (1.0f - e), -0.11f * k * e - 0.26f * (1.0f - e),
                               -0.3f * e - 0.34f * (1.0f - e) + 0.05f * in.energy_kick);
            const glm::mat4 weapon =
                camera * glm::translate(glm::mat4(1.0f), at) *
                glm::rotate(glm::mat4(1.0f), 0.14f * in.energy_kick, glm::vec3(1, 0, 0)) *
                glm::scale(glm::mat4(1.0f), glm::vec3(k));
            // Drawn at the view's size across, at its own length along the view: the muzzle the
            // shots leave from (`energy_muzzle_point`) is scaled the same way.
            held_energy_model(*in.energy,
                              weapon * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 1.0f / k)), parts);
            // The right forearm at rest, its item point on the weapon's origin.
            const std::vector<glm::mat4> rest = pose_world_matrices(model, rest_pose(model), glm::mat4(1.0f));
            if (const auto shape = bone_shape_id(model, forearm)) {
                PosedPart p;
                // The rig's item point carries no turn of its own: the forearm is turned to run back
                // from the grip toward the eye, at the arms' first-person size.
                p.model = weapon * glm::rotate(glm::mat4(1.0f), base::kHalfPi, glm::vec3(1, 0, 0)) *
                          glm::scale(glm::mat4(1.0f), glm::vec3(0.62f)) * glm::inverse(rest[rig.right_item]) *
                          rest[forearm];
                p.tint = tint;
                p.packed_material = model.material;
                p.shape = *shape;
                parts.push_back(p);
            }
            right_frame = weapon;
            continue;
        }
        glm::mat4 frame;
        if (side == 1 && in.two_hand_weight > 0.05f) {
            // Both hands on one item: the left arm follows the right hand's frame.
            frame = right_frame;
        } else {
            const glm::vec3 along = F - A;
            const float dy = glm::length(along) > 0.0f ? glm::normalize(along).y : -1.0f;
            const float m = clamp01(std::acos(std::clamp(-dy, -1.0f, 1.0f)) / 1.25f);
            const glm::vec3 d = glm::normalize(glm::vec3(-0.18f * sigma, 0.2f, -0.96f));
            const float weight = (1.0f - smooth(m)) * (1.0f - in.two_hand_weight);
            const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
            const glm::quat aim = glm::slerp(identity, turn_onto(glm::vec3(0.0f, -1.0f, 0.0f), d), weight);
            const glm::quat twist = glm::slerp(identity, glm::angleAxis(2.0f * 0.21f * sigma, d), weight);
            // A lantern hangs below the fist: the right hand carries it higher, or it would hang
            // below the bottom of the view.
            const float raise = side == 0 && swap.item == kLantern ? kViewLanternRaise : 0.0f;
            const glm::vec3 offset(0.25f * sigma - 0.05f * r + 0.02f * w,
                                   -0.25f - 0.12f * r - 0.38f * w - 0.3f * u + raise,
                                   -0.13f + 0.2f * r + 0.06f * w);
            frame = camera * glm::translate(glm::mat4(1.0f), offset) * glm::mat4_cast(twist * aim) *
                    glm::scale(glm::mat4(1.0f), glm::vec3(s_arm)) * glm::translate(glm::mat4(1.0f), -A);
        }
        push_side(model, world, frame, arm, forearm, tint, parts);
        if (side != 0) {
            if (in.two_hand_weight > 0.05f) {
                // The left fist, carried through the left forearm into the right hand's frame.
                const auto& fp = model.bones[forearm].pivot;
                const glm::vec3 local = fist_pose(1) - glm::vec3(fp[0], fp[1], fp[2]);
                out.left_fist = glm::vec3(frame * world[forearm] * glm::vec4(local, 1.0f));
            }
            continue;
        }
        right_frame = frame;

        if (in.hanging || tall_climb) continue;
        const bool shown = swim ? swap.item == kLantern : !in.arms_occupied;
        if (!shown) continue;
        glm::mat4 item = frame * world[rig.right_item];
        if (!in.tool_or_weapon) {
            // The fist's up axis runs along the forearm, back toward the eye, so a flat item (a
            // sprite, side on in the fist) would show only its edge: anything else held stands
            // upright in the fist with its side toward the eye, at the fist's size.
            const glm::mat4 view = glm::inverse(camera) * item;
            const float size = glm::length(glm::vec3(view[1]));
            item = camera * glm::mat4(glm::vec4(0.0f, 0.0f, size, 0.0f), glm::vec4(0.0f, size, 0.0f, 0.0f),
                                      glm::vec4(-size, 0.0f, 0.0f, 0.0f), view[3]);
        } else {
            // A tool or weapon leans its shaft forward and up, less when held in both hands.
            const float lean = (1.0f - std::max(in.two_hand_weight, in.one_hand_time)) *
                               (1.0f - std::max(x, in.guard_weight));
            const glm::mat4 view = glm::inverse(camera) * item;
            const glm::vec3 axis(view[1]);
            if (glm::length(axis) > 0.0f) {
                const glm::quat turn = glm::slerp(
                    glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                    turn_onto(axis, glm::vec3(-0.29974535f, 0.65943974f, -0.68941426f)), clamp01(lean));
                const glm::vec3 at = origin_of(view);
                item = camera * glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(turn) *
                       glm::translate(glm::mat4(1.0f), -at) * view;
            }
        }
        out.item_frame = item;
        out.item = swap.item;
    }
    return out;
}

}  // namespace mf::models
