#include "models/avatar/player_pose.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "models/avatar/finisher.h"
#include "models/posing.h"

namespace mf::models {
namespace {

// Smoothstep of x clamped to 0..1.
float S(float x) {
    const float u = clamp01(x);
    return u * u * (3.0f - 2.0f * u);
}

void scale_limbs(Pose& p, const BoneMask& mask, float g) {
    for (size_t j = 0; j < p.bones.size() && j < mask.size(); ++j)
        if (mask[j]) p.bones[j].rotation *= g;
}

float stride_factor(float vm, float stride, float length) {
    return std::clamp(std::sqrt(vm / (stride / length)), 0.72f, 1.45f);
}

struct SwingRow {
    SwingTiming timing;
    const char* clip;
    const char* event;
    int occurrence;
    float offset, contact, start, end;
    bool whole_body;
};

constexpr SwingRow kRows[8] = {
    {{0.46f, 0.18f, 0.10365f, 0.373f}, "attack_combo", "slash", 0, 0.07f, 0.33f, 0.0f, 0.5f, true},
    {{0.46f, 0.18f, 0.09005f, 0.373f}, "attack_combo", "slash", 1, 0.07f, 0.79f, 0.46f, 0.96f, true},
    {{0.44f, 0.19f, 0.12182f, 0.290431f}, "thrust", "slash", 0, 0.0f, 0.36f, 0.0f, 0.7f, true},
    {{0.58f, 0.25f, 0.08346f, 0.3881317f}, "attack", "slash", 0, 0.08f, 0.38f, 0.0f, 0.75f, true},
    {{0.86f, 0.44f, 0.07524f, 0.2634214f}, "attack_combo", "slash", 2, 0.02f, 1.3f, 0.96f, 1.75f, true},
    {{0.52f, 0.22f, 0.08249f, 0.3027628f}, "attack", "slash", 0, 0.08f, 0.38f, 0.06f, 0.75f, false},
    {{0.62f, 0.26f, 0.07139f, 0.28375f}, "attack_combo", "slash", 2, 0.02f, 1.3f, 0.96f, 1.75f, false},
    {{0.42f, 0.14f, 0.07143f, 0.5311f}, "attack", "slash", 0, 0.08f, 0.38f, 0.0f, 0.75f, true},
};
constexpr SwingTiming kWorkTiming{0.28f, 0.12f, 0.1f, 0.3475f};
constexpr SwingRow kMineRow{kWorkTiming, "player_mine", "dust", 0, 0.0f, 0.2f, 0.0f, 0.4f, false};
constexpr SwingRow kSweepRow{kWorkTiming, "player_swing", "sweep", 0, -0.01f, 0.19f, 0.0f, 0.35f, false};

const SwingRow& row_of(uint8_t kind, bool tool) {
    if (kind < 8) return kRows[kind];
    if (kind == 8) return tool ? kMineRow : kSweepRow;
    panic("swing kind " + std::to_string(kind));
}

Stroke own_stroke(const SwingTiming& r, float t) {
    const float e = r.e * r.windup;
    const float s0 = r.windup - e;
    const float f = r.windup + (1.22f * r.d + 0.8f) * e;
    const float g = f + (r.d + 0.05f) * (r.total - f);
    return {S(t / s0) * (1.0f - S((t - g) / (r.total - g))), S((t - s0) / (f - s0))};
}

}  // namespace

std::array<float, 3> gait_weights(float v) {
    const float l = S((v - 2.5f) / 1.3f), m = S((v - 4.9f) / 1.1f);
    return {1.0f - l, (1.0f - m) * l, m};
}

Pose player_locomotion_pose(const PlayerMotion& in) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const float v = in.speed;
    const std::array<float, 3> weights = gait_weights(v);
    const std::array<const Clip*, 3> clips = {rig.walk, rig.run, rig.sprint};
    const std::array<float, 3> strides = {rig.walk_stride, rig.run_stride, rig.sprint_stride};
    float u = std::fmod(in.gait_phase + 0.75f, 1.0f);
    if (u < 0.0f) u += 1.0f;
    const float vm = std::max(v, 0.4f);
    std::optional<Pose> gait;
    float sum = 0.0f;
    for (size_t i = 0; i < 3; ++i) {
        if (weights[i] < 0.001f) continue;
        Pose q = sample_clip(m, *clips[i], u * clips[i]->length);
        scale_limbs(q, rig.limbs_mask, stride_factor(vm, strides[i], clips[i]->length));
        sum += weights[i];
        if (!gait)
            gait = std::move(q);
        else
            blend_poses(*gait, q, weights[i] / sum);
    }
    Pose idle = sample_clip(m, clip_named(m, "player_idle"), in.clock);
    const float k = S(v / 1.1f);
    if (gait) blend_poses(idle, *gait, k);
    const float crouch = clamp01((1.61f - in.eye_height) / 0.51f);
    if (crouch > 0.01f) {
        Pose c = sample_clip(m, clip_named(m, "crouch_idle"), in.clock);
        const Clip& sneak = *rig.sneak;
        const Pose a = sample_clip(m, sneak, u * sneak.length);
        const Pose b = sample_clip(m, sneak, 0.875f * sneak.length);
        add_pose_difference(c, a, b, k * stride_factor(vm, rig.sneak_stride, sneak.length), rig.limbs_mask);
        blend_poses(idle, c, crouch);
    }
    return idle;
}

void fall_flail(Pose& pose, float time, float w) {
    if (!(w > 0.001f)) return;
    const PlayerRig& rig = player_rig();
    const float t = std::min(w, 1.0f);
    const float a = 8.7f * time;
    // Arms windmill out to the sides, legs pedal, the torso rocks.
    const std::pair<size_t, glm::vec3> targets[] = {
        {rig.right_arm, {1.6f + 0.9f * std::sin(a), 0.0f, 1.1f + 0.4f * std::cos(a)}},
        {rig.left_arm, {1.6f + 0.9f * std::sin(a + 2.1f), 0.0f, -1.1f - 0.4f * std::cos(a + 2.1f)}},
        {rig.right_forearm, {0.6f + 0.5f * std::cos(a + 0.7f), 0.0f, 0.0f}},
        {rig.left_forearm, {0.6f + 0.5f * std::cos(a + 2.8f), 0.0f, 0.0f}},
        {rig.right_leg, {0.5f * std::sin(a + 1.3f), 0.0f, 0.15f}},
        {rig.left_leg, {0.5f * std::sin(a + 4.4f), 0.0f, -0.15f}},
        {rig.right_shin, {-0.6f + 0.4f * std::cos(a + 1.3f), 0.0f, 0.0f}},
        {rig.left_shin, {-0.6f + 0.4f * std::cos(a + 4.4f), 0.0f, 0.0f}},
        {rig.torso, {0.12f * std::sin(a * 0.5f), 0.1f * std::cos(a * 0.5f), 0.0f}},
    };
    for (const auto& [bone, angles] : targets)
        if (bone < pose.bones.size())
            pose.bones[bone].rotation = pose.bones[bone].rotation * (1.0f - t) + angles * t;
}

void player_air_pose(const PlayerMotion& in, Pose& pose) {
    const Model& m = *player_rig().model;
    const float a = in.air_weight, vy = in.vertical_speed;
    const Clip& jump = clip_named(m, "jump");
    if (a > 0.01f) {
        Pose p = sample_clip(m, jump, 0.58f - 0.18f * clamp01(vy / 5.0f));
        blend_poses(p, sample_clip(m, clip_named(m, "fall"), in.clock), S(-vy / 7.0f));
        blend_poses(pose, p, a);
    }
    const float a2 = a * S((-10.0f - vy) / 6.0f);
    if (a2 > 0.01f && !in.flying && in.swim_weight < 0.5f) fall_flail(pose, in.clock, a2);
    const float q = clamp01(in.land_timer / 0.23f);
    if (q > 0.0f) blend_poses(pose, sample_clip(m, jump, 0.9f), 0.8f * q);
}

void hip_pivot_correction(Pose& pose, float h) {
    BonePose& root = pose.bones.at(player_rig().root);
    const glm::vec3 up(0.0f, h, 0.0f);
    const float y0 = std::min(root.position.y, 0.08f);
    root.position = up - euler_rotation(root.rotation) * up + glm::vec3(0.0f, y0, 0.0f);
}

void posture_layers(const PostureState& st, Pose& pose) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const auto frac = [](float x) { return x - std::floor(x); };
    const float w = st.swim_weight;
    if (!st.climb_kind && w > 0.01f) {
        const Clip& swim = clip_named(m, "player_swim");
        Pose p = sample_clip(m, swim, st.swim_phase * swim.length);
        const float k = 0.25f + 0.75f * st.swim_effort;
        p.bones[rig.root].rotation *= k;
        p.bones[rig.head].rotation *= k;
        hip_pivot_correction(p, 0.86f);
        const float sw = st.stroke_weight * w;
        if (sw > 0.01f) {
            Pose c = p;
            const auto arm = [&](size_t upper, size_t lower, float u) {
                c.bones[upper].rotation = {base::kPi - base::kTwoPi * u, 0.0f, 0.0f};
                c.bones[lower].rotation = {u < 0.5f ? 0.25f * std::max(std::sin(base::kTwoPi * u), 0.0f)
                                                    : 1.35f * std::sin(base::kTwoPi * (u - 0.5f)),
                                           0.0f, 0.0f};
            };
            const float u = frac(st.stroke_phase);
            arm(rig.right_arm, rig.right_forearm, u);
            arm(rig.left_arm, rig.left_forearm, frac(st.stroke_phase + 0.5f));
            c.bones[rig.root].rotation.z += 0.38f * std::sin(base::kTwoPi * st.stroke_phase - 0.6f);
            const float b = std::clamp((u - 0.62f) / 0.16f, -1.0f, 1.0f);
            c.bones[rig.head].rotation.y += 1.1f * std::max(0.0f, 1.0f - b * b);
            blend_poses(p, c, sw);
        }
        blend_poses(pose, p, w);
    }
    const float g = st.glide_weight;
    if (g > 0.01f) {
        Pose p = sample_clip(m, clip_named(m, "player_elytra"), st.clock);
        const float s = clamp01(st.speed / 7.0f);
        const float k = 0.55f + 0.45f * s;
        p.bones[rig.root].rotation *= k;
        p.bones[rig.head].rotation *= k;
        p.bones[rig.right_arm].rotation = {2.95f * std::max(s, 0.6f), 0.0f, -0.06f};
        p.bones[rig.right_forearm].rotation = glm::vec3(0.0f);
        hip_pivot_correction(p, 0.9f);
        blend_poses(pose, p, g);
    }
    if (st.climb_kind == 0) {
        const bool tall = st.climb_to - st.climb_from > 1.5f;
        const float u = std::min(st.climb_time / (tall ? 0.49f : 0.24f), 1.0f);
        const Clip& climb = clip_named(m, "climb");
        const Pose p = sample_clip(m, climb, u * climb.length);
        const float weight =
            S(std::min(6.0f * u, 1.0f)) * (1.0f - 0.6f * S((u - 0.8f) / 0.2f)) * (tall ? 1.0f : 0.55f);
        blend_poses(pose, p, weight);
    }
}

glm::mat4 body_frame(const PlayerMotion& motion, const PostureState& state) {
    const PlayerRig& rig = player_rig();
    Pose pose = player_locomotion_pose(motion);
    player_air_pose(motion, pose);
    posture_layers(state, pose);
    const std::vector<glm::mat4> world = pose_world_matrices(*rig.model, pose, glm::mat4(1.0f));
    const glm::mat4& root = world[rig.root];
    glm::mat3 r(glm::normalize(glm::vec3(root[0])), glm::normalize(glm::vec3(root[1])),
                glm::normalize(glm::vec3(root[2])));
    if (glm::determinant(glm::mat3(root)) < 0.0f) r[0] = -r[0];
    const auto& pv = rig.model->bones[rig.torso].pivot;
    const glm::vec3 t = glm::vec3(world[rig.torso][3]) - r * glm::vec3(pv[0], pv[1], pv[2]);
    glm::mat4 out(r);
    out[3] = glm::vec4(t, 1.0f);
    return out;
}

SwingTiming swing_timing(uint8_t kind) {
    return row_of(kind, false).timing;
}

SwingClip swing_clip(const Model& ranger, uint8_t kind, bool tool) {
    const SwingRow& r = row_of(kind, tool);
    SwingClip out;
    out.clip = &clip_named(ranger, r.clip);
    out.start = r.start;
    out.end = r.end;
    out.whole_body = r.whole_body;
    out.contact = r.contact;
    int skip = r.occurrence;
    for (const auto& [time, effect, bone] : out.clip->events) {
        if (effect != r.event) continue;
        if (skip-- > 0) continue;
        out.contact = r.offset + time;
        break;
    }
    return out;
}

SwingPose player_swing_pose(const SwingState& s) {
    const Model& m = *player_rig().model;
    const SwingTiming r = row_of(s.kind, s.tool).timing;
    const SwingClip c = swing_clip(m, s.kind, s.tool);
    const float tau = std::min(std::max(s.elapsed, 0.0f), r.total);
    const float ct = r.windup > tau ? c.start + (c.contact - c.start) * tau / std::max(r.windup, 0.001f)
                                    : c.contact + (c.end - c.contact) * (tau - r.windup) /
                                                      std::max(r.total - r.windup, 0.001f);
    const float weight = S(tau / 0.07f) * (1.0f - S((tau - 0.78f * r.total) / (0.22f * r.total)));
    return {sample_clip(m, *c.clip, ct), weight, c.whole_body};
}

Stroke stroke_curve(const SwingState& s) {
    const SwingTiming r = row_of(s.kind, s.tool).timing;
    const Stroke own = own_stroke(r, s.elapsed);
    if (s.prev_kind == 255) return own;
    SwingState prev = s;
    prev.kind = s.prev_kind;
    prev.elapsed = s.prev_elapsed;
    prev.prev_kind = 255;
    prev.chained = 1;
    const Stroke from = stroke_curve(prev);
    const float k = S(s.elapsed / std::max(r.windup - std::clamp(0.4f * r.windup, 0.055f, 0.1f), 0.05f));
    return {from.lift + (own.lift - from.lift) * k, from.strike + (own.strike - from.strike) * k};
}

uint16_t named_bone_shape(std::string_view name) {
    const Model& m = *player_rig().model;
    const size_t b = bone_index(m, name);
    const auto id = bone_shape_id(m, b);
    if (!id) panic("bone " + std::string(name) + " has no mesh");
    return *id;
}

std::optional<ShapeBox> player_bone_shape(size_t bone) {
    const Model& m = *player_rig().model;
    if (bone >= m.bones.size()) panic("bone " + std::to_string(bone) + " beyond the bones of " + m.id);
    const auto id = bone_shape_id(m, bone);
    if (!id) return std::nullopt;
    return shape_bounds().at(*id);
}

glm::vec3 fist_pose(int side) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const auto pivot = [&](size_t b) {
        const auto& p = m.bones[b].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    if (side == 0) return pivot(rig.right_item);
    glm::vec3 d = pivot(rig.right_item) - pivot(rig.right_forearm);
    d.x = -d.x;
    return pivot(rig.left_forearm) + d;
}

void reach_fist(Pose& pose, int side, const glm::vec3& target, const glm::vec3& pole) {
    const PlayerRig& rig = player_rig();
    solve_two_bone_ik(*rig.model, pose, glm::mat4(1.0f), side == 0 ? rig.right_arm : rig.left_arm,
                      side == 0 ? rig.right_forearm : rig.left_forearm, fist_pose(side), target, pole);
}

bool arms_occupied(const ArmsState& a) {
    if (a.item == 500) return false;
    const float x = a.finish_sequence        ? finisher_arm_envelope(*a.finish_sequence, a.finish_time)
                    : a.swing.item == 0xFFFF ? 0.0f
                                             : stroke_curve(a.swing).lift;
    const float b = std::max(x, a.guard_weight);
    if (!a.ledge_climb && !a.fallen && (1.0f - b) * a.swim_weight > 0.45f) return true;
    if ((1.0f - b) * a.flight_weight > 0.45f) return true;
    if (a.ledge_climb && a.climb_rise > 1.5f) return true;
    return a.hanging;
}

}  // namespace mf::models
