#include "game/avatar/figure/weapon_poses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <string>

#include "base/num.h"
#include "base/panic.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

using models::clamp01;
float ss(float x) {
    return (3.0f - 2.0f * x) * x * x;
}
// The larger of two values, passing over a NaN.
float max_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

float sign_of_arm(size_t arm) {
    return models::player_rig().model->bones[arm].pivot[0] < 0.0f ? -1.0f : 1.0f;
}

glm::vec3 pivot(size_t bone) {
    const auto& p = models::player_rig().model->bones[bone].pivot;
    return {p[0], p[1], p[2]};
}

std::vector<glm::mat4> world_of(const models::Pose& pose) {
    return models::pose_world_matrices(*models::player_rig().model, pose, glm::mat4(1.0f));
}

glm::vec3 origin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

glm::vec3 unit_or(const glm::vec3& v, const glm::vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-6f && std::isfinite(l) ? v / l : fallback;
}

// The rotation of a frame with the three axes as columns.
glm::quat frame_rotation(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z) {
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// The bow's grip frame for an aim and an up at right angles to it.
glm::quat bow_frame(const glm::vec3& a, const glm::vec3& u) {
    return frame_rotation(glm::cross(a, u), -a, -u);
}

models::BoneMask arm_chain_mask() {
    const models::PlayerRig& rig = models::player_rig();
    models::BoneMask chain(rig.model->bones.size(), 0);
    for (const size_t b :
         {rig.torso, rig.right_arm, rig.left_arm, rig.right_forearm, rig.left_forearm, rig.right_item})
        chain[b] = 1;
    return chain;
}

glm::vec3 left_fist_world(const std::vector<glm::mat4>& world) {
    const models::PlayerRig& rig = models::player_rig();
    return glm::vec3(world[rig.left_forearm] *
                     glm::vec4(models::fist_pose(1) - pivot(rig.left_forearm), 1.0f));
}

// The bow: carried low, or raised and drawn along the aim.
void bow_layer(const ArmsPoseInput& in, float guard, models::Pose& pose) {
    const WeaponPoseInput& w = in.weapons;
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const float sR = sign_of_arm(rig.right_arm), sL = sign_of_arm(rig.left_arm);
    const bool follow = w.motion.bow_released && !w.motion.bow_drawing && w.motion.bow_release_time < 0.62f;
    const float f = follow ? 1.0f - ss(clamp01((w.motion.bow_release_time - 0.3f) / 0.32f)) : 0.0f;
    const float D = std::max(w.motion.bow_up, f);
    const models::BoneMask chain = arm_chain_mask();

    if (!w.weapon_posed_by_caller && D < 0.99f) {
        const float h_spear = w.spear_held && w.throw_item < 0 ? 1.0f - guard : 0.0f;
        const float h_throw = w.throw_item >= 0 ? throw_weight(w.throw_time) : 0.0f;
        const float wc = (1.0f - D) * (1.0f - std::max({guard, h_spear, h_throw, in.fists_raised}));
        if (wc >= 0.01f) {
            models::Pose copy = pose;
            const glm::vec3 P = origin(world_of(copy)[rig.right_item]);
            models::reach_fist(copy, 0, 0.3f * P + glm::vec3(0.7f * 0.31f * sR, 0.602f, -0.084f),
                               {0.3f * sR, -0.2f, 1.0f});
            const glm::vec3 nc(0.0f, 0.1191452f, 0.9928768f);
            const glm::vec3 raw = glm::normalize(glm::vec3(0.1f * sR, 1.0f, -0.35f));
            const glm::vec3 up = glm::normalize(raw - glm::dot(raw, nc) * nc);
            turn_bone_to(m, copy, rig.right_item, bow_frame(-nc, up), 1.0f);
            models::blend_poses_masked(pose, copy, wc, chain);
        }
    }
    if (D <= 0.01f) return;

    models::Pose copy = pose;
    const glm::vec3 n = w.weapon_posed_by_caller ? glm::vec3(0.0f, 0.0f, -1.0f)
                                                 : unit_or(w.aim, glm::vec3(0.0f, 0.0f, -1.0f));
    const float th = w.motion.bow_hold_time;
    float r = 1.0f, draw = 0.0f;
    if (w.motion.bow_drawing) {
        r = ss(clamp01(th / 0.24f));
        const float u = 1.0f - clamp01((th - 0.24f) / 0.76f);
        draw = 1.0f - u * u;
    } else if (follow) {
        draw = w.motion.bow_release_draw;
    }
    glm::vec3 tremor(0.0f);
    if (w.motion.bow_drawing && th - 1.0f > 0.0f) {
        const float k = th - 1.0f, t = w.clock;
        const float A = 0.0025f + 0.007f * ss(clamp01((k - 1.4f) / 2.5f));
        tremor = {A * std::sin(31.0f * t), A * std::sin(23.0f * t + 1.0f) + 0.006f * std::sin(1.9f * t),
                  A * std::sin(17.0f * t + 2.0f)};
    }
    const float kick = follow ? std::sin(base::kPi * std::min(w.motion.bow_release_time / 0.28f, 1.0f)) *
                                    w.motion.bow_release_draw
                              : 0.0f;

    models::BonePose& torso = copy.bones[rig.torso];
    torso.aim = glm::angleAxis(0.55f * r * sR, kUp) * torso.aim;
    std::vector<glm::mat4> world = world_of(copy);
    const glm::vec3 S = origin(world[rig.right_arm]), P = origin(world[rig.right_item]);
    const glm::vec3 hold = S + 0.62f * n + glm::vec3(-0.06f * sR, 0.0f, 0.0f) + tremor +
                           kick * (0.03f * n + glm::vec3(0.0f, -0.06f, 0.0f));
    models::reach_fist(copy, 0, P + (hold - P) * r, {0.6f * sR, -1.0f, 0.0f});
    glm::vec3 up = unit_or(kUp - n.y * n, glm::vec3(0.0f, 0.0f, 1.0f));
    up = glm::angleAxis(-(0.14f + 0.25f * kick), n) * up;
    turn_bone_to(m, copy, rig.right_item, bow_frame(n, up), r);

    world = world_of(copy);
    const glm::vec3 B = origin(world[rig.right_item]);
    glm::vec3 target;
    if (w.motion.bow_drawing && th < 0.24f) {
        const glm::vec3 W = left_fist_world(world), B1 = B - 0.16f * n;
        const glm::vec3 C = (W + B1) * 0.5f + glm::vec3(0.05f * sL, 0.1f, 0.0f);
        const float e = ss(clamp01(th / 0.24f));
        target = (1.0f - e) * (1.0f - e) * W + 2.0f * (1.0f - e) * e * C + e * e * B1;
    } else {
        target = B - (0.16f + 0.42f * draw) * n;
    }
    target += 1.4f * tremor;
    if (follow) {
        const float q = 1.0f - std::min(w.motion.bow_release_time / 0.08f, 1.0f);
        const float g = 1.0f - q * q;
        const glm::vec3 L = sL * unit_or(glm::vec3(-n.z, 0.0f, n.x), glm::vec3(1.0f, 0.0f, 0.0f));
        target += g * std::max(draw, 0.4f) * (0.1f * L - 0.12f * n + glm::vec3(0.0f, 0.03f, 0.0f));
    }
    models::reach_fist(copy, 1, target, {0.8f * sL, 0.25f, 0.5f});
    models::blend_poses_masked(pose, copy, D, chain);
    pose.bones[rig.head].rotation.y -= D * 0.55f * r * sR;
}

// The energy weapon raised along the aim.
void energy_layer(const WeaponPoseInput& w, models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const float h = w.motion.energy_hold, k = w.motion.energy_kick, s = sign_of_arm(rig.right_arm);
    models::Pose copy = pose;
    copy.bones[rig.torso].aim = glm::angleAxis(0.3f * h * s, kUp) * copy.bones[rig.torso].aim;
    const std::vector<glm::mat4> world = world_of(copy);
    const glm::vec3 S = origin(world[rig.right_arm]), I = origin(world[rig.right_item]);
    const glm::vec3 n = unit_or(w.aim, glm::vec3(0.0f, 0.0f, -1.0f));
    const float L = 0.6f - 0.06f * k;
    models::reach_fist(copy, 0, h * (S + L * n + glm::vec3(-0.04f * s, -0.03f, 0.0f)) + (1.0f - h) * I,
                       {0.6f * s, -1.0f, 0.0f});
    const glm::vec3 u = unit_or(kUp - n.y * n, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 a = unit_or(glm::vec3(-n.z, 0.0f, n.x), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat frame = glm::angleAxis(0.12f * k, a) * frame_rotation(glm::cross(u, n), -n, u);
    turn_bone_to(*rig.model, copy, rig.right_item, frame, std::min(h, 1.0f));
    pose = std::move(copy);
}

void apply_grip(const SpearGrip& g, float w, models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const float s = sign_of_arm(rig.right_arm), sL = sign_of_arm(rig.left_arm);
    models::Pose copy = pose;
    copy.bones[rig.torso].rotation = {-g.lean, 0.0f, 0.0f};
    copy.bones[rig.torso].aim = glm::angleAxis(g.yaw * s, kUp);
    models::reach_fist(copy, 0, g.origin, {0.9f * s, -0.6f, 0.7f});
    models::aim_bone_towards(*rig.model, copy, world_of(copy), rig.right_item, {0.0f, 0.0f, -1.0f},
                             g.direction);
    models::reach_fist(copy, 1, front_hand(g), {0.7f * sL, -1.0f, 0.15f});
    models::blend_poses_masked(pose, copy, w, arm_chain_mask());
    pose.bones[rig.head].rotation.y -= s * g.yaw * w;
    pose.bones[rig.head].rotation.x += 0.6f * g.lean * w;
}

struct ThrowKey {
    float time;
    glm::vec3 hand, pole, other;
    float yaw, lean;
};
constexpr std::array<ThrowKey, 6> kThrowKeys = {{
    {0.0f, {0.3f, 0.95f, -0.12f}, {1.0f, -1.0f, 0.2f}, {-0.3f, 0.92f, -0.05f}, 0.0f, 0.0f},
    {0.12f, {0.34f, 1.36f, 0.16f}, {1.0f, -0.2f, 0.3f}, {-0.2f, 1.3f, -0.35f}, -0.35f, -0.03f},
    {0.26f, {0.36f, 1.6f, 0.3f}, {1.0f, 0.25f, 0.4f}, {-0.18f, 1.4f, -0.42f}, -0.7f, -0.1f},
    {0.34f, {0.22f, 1.66f, -0.3f}, {1.0f, 0.1f, 0.0f}, {-0.3f, 1.15f, -0.1f}, 0.3f, 0.15f},
    {0.48f, {0.0f, 1.12f, -0.42f}, {1.0f, -0.6f, 0.2f}, {-0.32f, 0.98f, 0.14f}, 0.55f, 0.28f},
    {0.74f, {0.28f, 0.92f, -0.12f}, {1.0f, -1.0f, 0.2f}, {-0.3f, 0.92f, 0.0f}, 0.1f, 0.04f},
}};

// One throw track sampled by the cubic Hermite spline through the keys at times `t`.
template <typename T, typename Get>
T hermite(const std::array<float, 6>& t, float tau, Get get) {
    const float tc = std::min(std::max(tau, 0.0f), t[5]);
    size_t i = 0;
    for (size_t k = 0; k < 5; ++k)
        if (t[k] <= tc) i = k;
    const float dt = std::max(t[i + 1] - t[i], 0.0001f);
    const float u = (tc - t[i]) / dt;
    const auto tangent = [&](size_t k) -> T {
        if (k == 0 || k == 5) return T(0.0f);
        return (get(k + 1) - get(k - 1)) / (t[k + 1] - t[k - 1]);
    };
    const float u2 = u * u, u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * get(i) + (u3 - 2.0f * u2 + u) * dt * tangent(i) +
           (3.0f * u2 - 2.0f * u3) * get(i + 1) + (u3 - u2) * dt * tangent(i + 1);
}

std::array<float, 6> throw_key_times(bool spear) {
    const float r = spear ? 0.4f : 0.34f;
    std::array<float, 6> t{};
    for (size_t k = 0; k < 6; ++k) {
        const float base = kThrowKeys[k].time;
        t[k] = k <= 3 ? r * base / 0.34f : r + (0.74f - r) * (base - 0.34f) / 0.4f;
    }
    return t;
}

void throw_layer(const WeaponPoseInput& w, models::Pose& pose) {
    const float wt = throw_weight(w.throw_time);
    if (wt < 0.01f) return;
    const models::PlayerRig& rig = models::player_rig();
    const float s = sign_of_arm(rig.right_arm), sL = sign_of_arm(rig.left_arm);
    const auto t = throw_key_times(w.throw_spear);
    const float tau = w.throw_time;
    const glm::vec3 hand = hermite<glm::vec3>(t, tau, [](size_t k) { return kThrowKeys[k].hand; });
    const glm::vec3 pole = hermite<glm::vec3>(t, tau, [](size_t k) { return kThrowKeys[k].pole; });
    const glm::vec3 other = hermite<glm::vec3>(t, tau, [](size_t k) { return kThrowKeys[k].other; });
    const glm::vec2 yl =
        hermite<glm::vec2>(t, tau, [](size_t k) { return glm::vec2(kThrowKeys[k].yaw, kThrowKeys[k].lean); });
    const float yaw = yl.x, lean = yl.y;

    models::Pose copy = pose;
    copy.bones[rig.torso].rotation = {-lean, 0.0f, 0.0f};
    copy.bones[rig.torso].aim = glm::angleAxis(yaw * s, kUp);
    models::reach_fist(copy, 0, mirrored(hand, s), mirrored(pole, s));
    models::reach_fist(copy, 1, mirrored(other, s), {0.8f * sL, -1.0f, 0.2f});
    if (!w.throw_released && w.throw_spear) {
        const std::vector<glm::mat4> world = world_of(copy);
        const glm::vec3 v = unit_or(-glm::vec3(world[rig.right_item][2]), glm::vec3(0.0f, 0.0f, -1.0f));
        const glm::vec3 f = glm::normalize(glm::vec3(-0.08f * s, 0.18f, -1.0f));
        const float a = ss(clamp01((tau - 0.04f) / 0.14f));
        models::aim_bone_towards(*rig.model, copy, world, rig.right_item, {0.0f, 0.0f, -1.0f},
                                 (1.0f - a) * v + a * f);
    }
    models::blend_poses_masked(pose, copy, wt, arm_chain_mask());
    pose.bones[rig.head].rotation.y -= 0.8f * s * yaw * wt;
    pose.bones[rig.head].rotation.x += 0.5f * lean * wt;
}

struct SwingTimes {
    float strike, total;
};
SwingTimes spear_swing_times(uint8_t kind) {
    static constexpr SwingTimes kTimes[8] = {{0.18f, 0.46f}, {0.18f, 0.46f}, {0.19f, 0.44f}, {0.25f, 0.58f},
                                             {0.44f, 0.86f}, {0.22f, 0.52f}, {0.26f, 0.62f}, {0.14f, 0.42f}};
    return kTimes[std::min<uint8_t>(kind, 7)];
}

}  // namespace

glm::quat world_rotation(const glm::mat4& m) {
    glm::mat3 r(glm::normalize(glm::vec3(m[0])), glm::normalize(glm::vec3(m[1])),
                glm::normalize(glm::vec3(m[2])));
    if (glm::determinant(glm::mat3(m)) < 0.0f) r[0] = -r[0];
    return glm::quat_cast(r);
}

void turn_bone_to(const models::Model& model, models::Pose& pose, size_t bone, const glm::quat& rotation,
                  float weight) {
    if (bone >= model.bones.size() || bone >= pose.bones.size())
        panic("turn of bone " + std::to_string(bone));
    const int parent = model.bones[bone].parent;
    if (parent < 0) panic(model.id + " bone " + model.bones[bone].name + " has no parent to turn from");
    const std::vector<glm::mat4> world = models::pose_world_matrices(model, pose, glm::mat4(1.0f));
    const glm::quat current = world_rotation(world[bone]), up = world_rotation(world[size_t(parent)]);
    glm::quat target = rotation;
    if (glm::dot(current, target) < 0.0f) target = -target;
    const float w = clamp01(weight);
    const glm::quat result = glm::dot(current, target) > 0.9999999f
                                 ? glm::normalize(current * (1.0f - w) + target * w)
                                 : glm::slerp(current, target, w);
    pose.bones[bone].rotation = glm::vec3(0.0f);
    pose.bones[bone].aim = glm::normalize(glm::conjugate(up) * result);
}

SpearGrip ready_grip() {
    const float s = sign_of_arm(models::player_rig().right_arm);
    SpearGrip g;
    g.front = {0.42f, 0.0f, 0.0f};
    g.origin = {0.26f * s, 1.0f, 0.1f};
    g.direction = glm::normalize(glm::vec3(-0.22f * s, 0.25f, -1.0f));
    g.yaw = -0.45f;
    return g;
}

glm::vec3 front_hand(const SpearGrip& g) {
    return g.pointed ? g.front : g.origin + g.direction * g.front.x;
}

SpearGrip lerp_grip(const SpearGrip& a, const SpearGrip& b, float t) {
    SpearGrip out;
    if (a.pointed || b.pointed) {
        out.pointed = true;
        out.front = front_hand(a) + (front_hand(b) - front_hand(a)) * t;
    } else {
        out.front = {a.front.x + (b.front.x - a.front.x) * t, 0.0f, 0.0f};
    }
    out.origin = a.origin + (b.origin - a.origin) * t;
    out.yaw = a.yaw + (b.yaw - a.yaw) * t;
    out.lean = a.lean + (b.lean - a.lean) * t;
    out.direction = unit_or(a.direction + (b.direction - a.direction) * t, b.direction);
    return out;
}

SpearGrip spear_swing_grip(uint8_t kind, float tau) {
    const float s = sign_of_arm(models::player_rig().right_arm);
    const bool overhead = kind == 4 || kind == 6;
    SpearGrip wind, strike;
    if (overhead) {
        wind = {true,
                {-0.26f * s, 1.3f, -0.36f},
                {0.3f * s, 1.62f, 0.12f},
                glm::normalize(glm::vec3(-0.1f * s, -0.28f, -1.0f)),
                -0.55f,
                -0.1f};
        strike = {true,
                  {-0.32f * s, 1.0f, 0.12f},
                  {0.12f * s, 1.3f, -0.42f},
                  glm::normalize(glm::vec3(-0.05f * s, -0.5f, -1.0f)),
                  0.35f,
                  0.28f};
    } else {
        wind = {false,
                {0.5f, 0.0f, 0.0f},
                {0.28f * s, 1.04f, 0.24f},
                glm::normalize(glm::vec3(-0.2f * s, 0.26f, -1.0f)),
                -0.62f,
                -0.05f};
        strike = {false,
                  {0.12f, 0.0f, 0.0f},
                  {0.1f * s, 1.16f, -0.46f},
                  glm::normalize(glm::vec3(-0.08f * s, 0.04f, -1.0f)),
                  -0.35f,
                  0.22f};
    }
    const SwingTimes st = spear_swing_times(kind);
    const float ts = st.strike, T = st.total;
    const float tw = ts - std::min(0.1f, std::max(0.055f, 0.4f * ts));
    if (tau < tw) return lerp_grip(ready_grip(), wind, ss(tau / tw));
    if (tau < ts) {
        const float q = (tau - tw) / (ts - tw);
        return lerp_grip(wind, strike, q * q);
    }
    if (tau < ts + 0.035f) return strike;
    const float u = clamp01((tau - ts - 0.035f) / std::max(T - ts - 0.035f, 0.05f));
    const float v = 1.0f - u;
    return lerp_grip(strike, ready_grip(), 1.0f - v * v * v);
}

float throw_weight(float t) {
    return ss(clamp01(t / 0.07f)) * (1.0f - ss(clamp01((t - 0.54f) / 0.2f)));
}

glm::vec3 throw_hand_point(float time, bool spear) {
    return hermite<glm::vec3>(throw_key_times(spear), time, [](size_t k) { return kThrowKeys[k].hand; });
}

float two_hand_hold_weight(const ArmsPoseInput& in) {
    const WeaponPoseInput& w = in.weapons;
    const bool finish = in.finish_weapon.has_value();
    const bool free = !finish && !in.swing;
    float bow = 0.0f;
    if (w.bow_held && free) {
        const float t = w.motion.bow_release_time;
        const float r = w.motion.bow_released && !w.motion.bow_drawing && t < 0.62f
                            ? 1.0f - ss(clamp01((t - 0.3f) / 0.32f))
                            : 0.0f;
        bow = max_of(w.motion.bow_draw, r);
    }
    float spear = 0.0f;
    if (!finish) {
        if (!in.swing)
            spear = w.spear_held && w.throw_item < 0 ? 1.0f - in.guard_weight : 0.0f;
        else
            spear = w.swing_spear && in.swing->kind != 8 && w.throw_item < 0 ? 1.0f : 0.0f;
    }
    const float thrown = w.throw_item >= 0 ? throw_weight(w.throw_time) : 0.0f;
    return max_of(max_of(bow, spear), thrown);
}

void weapon_layers(const ArmsPoseInput& in, bool carry, models::Pose& pose) {
    const WeaponPoseInput& w = in.weapons;
    const bool finishing = in.finish_weapon.has_value();
    if (finishing) return;
    if (carry && w.bow_held && !in.swing) bow_layer(in, in.guard_weight, pose);
    if (w.energy_served && !in.swing && !w.weapon_posed_by_caller && w.motion.energy_hold >= 0.01f)
        energy_layer(w, pose);
    if (carry && w.throw_item < 0) {
        if (in.swing && w.swing_spear && in.swing->kind != 8)
            apply_grip(spear_swing_grip(in.swing->kind, in.swing->elapsed), 1.0f, pose);
        else if (!in.swing && w.spear_held && 1.0f - in.guard_weight >= 0.01f)
            apply_grip(ready_grip(), 1.0f - in.guard_weight, pose);
    }
    if (w.throw_item >= 0) throw_layer(w, pose);
}

void hang_pose(const HangPoseInput& h, float clock, models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const float tg = h.time, v = h.shimmy, phi = h.phase, e = h.strain, T = clock;
    const float sv = std::isnan(v) ? v : (std::signbit(v) ? -1.0f : 1.0f);
    const float swing = std::exp(-7.0f * tg) * std::sin(11.0f * tg) * 0.55f;
    const float curl = 0.55f * e * e;
    const float side = std::min(std::fabs(v) / 0.95f, 1.0f) * std::sin(base::kTwoPi * phi) * 0.12f * sv;
    const float base = swing + 0.1f + (1.0f - 0.5f * e) * std::sin(1.6f * T) * 0.09f;
    const float shin = -0.15f * std::fabs(swing) - 0.4f * curl - 0.18f;
    auto& b = pose.bones;
    b[rig.right_leg].rotation = {std::sin(1.6f * T) * 0.05f + base + curl, 0.0f, 0.6f * side};
    b[rig.right_shin].rotation = {shin, 0.0f, 0.0f};
    b[rig.left_leg].rotation = {std::sin(1.6f * T + 1.3f) * 0.05f + base + curl, 0.0f, 0.6f * side};
    b[rig.left_shin].rotation = {shin, 0.0f, 0.0f};
    b[rig.body].rotation = {-0.1f * swing - 0.04f, 0.0f, side};
    b[rig.torso].rotation = {(1.0f - e) * std::sin(1.6f * T) * 0.04f - 0.05f, 0.0f, -0.5f * side};
    b[rig.head].rotation = {0.38f - 0.62f * e, 0.0f, 0.0f};

    const float a1 = clamp01(2.0f * phi), a2 = clamp01(2.0f * phi - 1.0f);
    const float spread = (ss(a1) - ss(a2)) * 0.14f;
    const float reach = std::max(ss(std::min(tg / 0.1f, 1.0f)), 0.25f);
    const float f = std::min(std::fabs(v) / 0.6f, 1.0f);
    const float k = 0.018f * e * e;
    for (int hand = 0; hand < 2; ++hand) {
        const size_t arm = hand == 0 ? rig.right_arm : rig.left_arm;
        const size_t fore = hand == 0 ? rig.right_forearm : rig.left_forearm;
        const float s = sign_of_arm(arm), q = hand == 0 ? 0.0f : 2.1f;
        const float lift = s * v < 0.0f ? std::sin(base::kPi * a2) : std::sin(base::kPi * a1);
        const glm::vec3 c = origin(world_of(pose)[fore]);
        const glm::vec3 g(s * (0.21f + spread * f), 1.73f + k * std::sin(31.0f * T + q) + 0.06f * lift * f,
                          -0.33f + 0.5f * k * std::cos(23.0f * T + q));
        models::reach_fist(pose, hand, (1.0f - reach) * c + reach * g, {0.9f * s, -0.3f, 0.6f});
    }
}

void classify_posed_items(WeaponPoseInput& w, Slot held, std::optional<Slot> swing_item, int32_t throw_item) {
    const ArsenalWeapon* bow = arsenal_weapon(held);
    w.bow_held = held == item::Bow || (bow && bow->rig == Rig::Bow);
    w.energy_served = is_tool_or_weapon(held) &&
                      ((held >= kFirstEnergy && held <= kLastEnergy) || held == item::GrappleHook ||
                       held == item::Teleporter || held == item::Scanner || held == item::MagnetGun ||
                       held == item::PortalGun);
    const auto spear_like = [](Slot item) {
        if (item == item::Spear) return true;
        const ArsenalWeapon* a = arsenal_weapon(item);
        return a && a->rig == Rig::Spear;
    };
    w.spear_held = spear_like(held);
    w.swing_spear = swing_item && spear_like(*swing_item);
    if (throw_item >= 0) {
        const auto thrown = static_cast<Slot>(throw_item);
        const ArsenalWeapon* a = arsenal_weapon(thrown);
        w.throw_spear = thrown == item::Spear || (a && a->point_first);
    }
}

}  // namespace mf::game
