#include "game/avatar/fall/fallen_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/headings.h"
#include "game/records/saved/player_values.h"
#include "models/avatar/player_pose.h"
#include "models/held/held_gear.h"
#include "models/posing.h"
#include "models/shapes.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

float fall_smooth(float x) {
    return x * x * (3.0f - 2.0f * x);
}
float fall_clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

const glm::vec3 kFallX{1.0f, 0.0f, 0.0f}, kFallY{0.0f, 1.0f, 0.0f}, kFallZ{0.0f, 0.0f, 1.0f};

// The hand-keyed fall: times, then per key legs, shins, torso, head pitch, head yaw, right arm
// pitch and roll, left arm pitch and roll, right and left forearm (degrees), body y and root
// pitch (degrees) and root z (metres).
constexpr std::array<float, 7> kFallKeyTimes{0.0f, 0.1f, 0.3f, 0.62f, 0.95f, 1.1f, 1.5f};
constexpr std::array<std::array<float, 14>, 7> kFallKeys{{
    {0, 0, 0, 0, 0, 0, 8, 0, -8, 5, 5, 0, 0, 0},
    {58, -98, -28, -18, 0, 32, 30, 26, -28, 32, 26, -0.31f, 0, 0},
    {32, -102, -44, -32, 6, 14, 14, 10, -12, 16, 12, -0.37f, -4, 0.02f},
    {24, -88, -34, -24, 12, 52, 26, 44, -22, 22, 16, -0.36f, -34, -0.04f},
    {12, -54, -10, 12, 38, 108, 56, 20, -42, 36, 20, -0.3f, -85, -0.12f},
    {10, -46, -12, 15, 46, 114, 60, 14, -46, 40, 24, -0.3f, -79, -0.12f},
    {6, -30, -5, 18, 56, 124, 62, 8, -48, 50, 30, -0.3f, -87, -0.12f},
}};

std::array<float, 14> keyed_values(float t) {
    if (t >= kFallKeyTimes.back()) return kFallKeys.back();
    size_t k = 0;
    while (k + 2 < kFallKeyTimes.size() && t >= kFallKeyTimes[k + 1])
        ++k;
    const float w =
        fall_smooth(fall_clamp01((t - kFallKeyTimes[k]) / (kFallKeyTimes[k + 1] - kFallKeyTimes[k])));
    std::array<float, 14> v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = kFallKeys[k][i] + (kFallKeys[k + 1][i] - kFallKeys[k][i]) * w;
    return v;
}

void keyed_fall(models::Pose& pose, const PlayerFall& fall) {
    const models::PlayerRig& rig = models::player_rig();
    const std::array<float, 14> v = keyed_values(fall.time);
    const float c = fall_smooth(fall_clamp01(fall.time / 1.2f));
    const float r = 0.35f + 0.65f * fall_clamp01(fall.room);
    const auto set = [&](size_t bone, float pitch, float yaw, float roll) {
        pose.bones[bone].rotation = glm::vec3(pitch, yaw, roll) * base::kRadiansPerDegree;
    };
    set(rig.right_leg, v[0], 3, 0);
    set(rig.right_shin, v[1], 0, 0);
    set(rig.left_leg, v[0] - 7, -3, 0);
    set(rig.left_shin, v[1] + 9, 0, 0);
    set(rig.torso, v[2], 0, 4 * c);
    set(rig.head, v[3], v[4], -6 * c);
    set(rig.right_arm, v[5], -10, v[6]);
    set(rig.left_arm, v[7], 12, v[8]);
    set(rig.right_forearm, v[9], 0, 0);
    set(rig.left_forearm, v[10], 0, 0);
    pose.bones[rig.body].position += glm::vec3(0.0f, v[11], 0.0f);
    pose.bones[rig.root].rotation.x = v[12] * r * base::kRadiansPerDegree;
    pose.bones[rig.root].position += glm::vec3(0.0f, 0.0f, v[13] * r);
}

// The lowest point of a part's shape box under its transform.
float fall_part_bottom(const models::PosedPart& part) {
    const models::ShapeBox& b = models::shape_bounds().at(part.shape);
    float lo = INFINITY;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner{b.centre[0] + (i & 1 ? b.half[0] : -b.half[0]),
                               b.centre[1] + (i & 2 ? b.half[1] : -b.half[1]),
                               b.centre[2] + (i & 4 ? b.half[2] : -b.half[2])};
        lo = std::min(lo, (part.model * glm::vec4(corner, 1.0f)).y);
    }
    return lo;
}

// Scale, rotation and translation of a transform without shear.
struct FallTransform {
    glm::vec3 scale, move;
    glm::quat turn;
};
FallTransform split_transform(const glm::mat4& m) {
    const glm::vec3 s{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                      glm::length(glm::vec3(m[2]))};
    const glm::mat3 r{glm::vec3(m[0]) / s.x, glm::vec3(m[1]) / s.y, glm::vec3(m[2]) / s.z};
    return {s, glm::vec3(m[3]), glm::normalize(glm::quat_cast(r))};
}

glm::mat4 blend_fall_transforms(const glm::mat4& a, const glm::mat4& b, float w) {
    const auto [sa, ta, qa] = split_transform(a);
    const auto [sb, tb, qb] = split_transform(b);
    const glm::quat q = glm::slerp(qa, qb, w);
    return glm::translate(glm::mat4(1.0f), glm::mix(ta, tb, w)) * glm::mat4_cast(q) *
           glm::scale(glm::mat4(1.0f), glm::mix(sa, sb, w));
}

// The waving hand over the quicksand at `anchor`, facing `facing`.
FallenDraw draw_sinking(const PlayerFall& fall, glm::vec3 anchor, float facing, float alpha,
                        std::vector<models::PosedPart>& parts) {
    const float e = fall.elapsed;
    const float depth = sink_depth(e);
    if (depth < -0.05f) return {};
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    models::Pose pose = models::rest_pose(m);
    const glm::vec3 shoulder{m.bones[rig.right_arm].pivot[0], m.bones[rig.right_arm].pivot[1],
                             m.bones[rig.right_arm].pivot[2]};
    const float sigma = shoulder.x < 0.0f ? -1.0f : 1.0f;
    const float k = 1.0f - fall_clamp01((e - 1.6f) / 1.6f);
    const float A = 0.88f + 0.12f * k * std::sin(7.3f * e);
    const float L = std::sqrt(0.0144f + 1.0f + 0.0324f);
    const glm::vec3 target =
        shoulder + A * glm::vec3(0.48f * (-0.12f * sigma / L) + 0.07f * k * std::sin(4.1f * e), 0.48f / L,
                                 0.48f * (-0.18f / L) + 0.05f * k * std::cos(3.3f * e));
    models::reach_fist(pose, 0, target, glm::vec3(sigma, -0.2f, 0.4f));
    const std::vector<glm::mat4> local = models::pose_world_matrices(m, pose, glm::mat4(1.0f));
    const glm::vec3 hand = glm::vec3(local[rig.right_item][3]);
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), -facing, kFallY);
    const glm::vec3 at = anchor + glm::vec3(0.0f, depth, 0.0f) - glm::vec3(turn * glm::vec4(hand, 1.0f));
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), at) * turn;
    const std::vector<glm::mat4> world = models::pose_world_matrices(m, pose, root);
    std::vector<models::PosedPart> all;
    models::emit_model_instances(m, world, glm::vec4(1.0f, 1.0f, 1.0f, alpha), all);
    const std::array<std::optional<uint16_t>, 2> arm{models::bone_shape_id(m, rig.right_arm),
                                                     models::bone_shape_id(m, rig.right_forearm)};
    for (const models::PosedPart& p : all)
        if (p.shape == arm[0] || p.shape == arm[1]) parts.push_back(p);
    return {};
}

}  // namespace

void crumple_pose(models::Pose& pose, float time, float weight) {
    if (!(weight > 0.001f)) return;
    const models::PlayerRig& rig = models::player_rig();
    const float l = std::min(weight, 1.0f);
    const float p = 8.7f * time, q = 0.8f * p;
    const std::pair<size_t, glm::vec3> rows[] = {
        {rig.right_arm, {95 + 75 * std::sin(p), -8, 58 + 14 * std::cos(0.7f * p)}},
        {rig.left_arm, {95 + 75 * std::sin(p + 2.6f), 8, -58 - 14 * std::cos(0.7f * p + 1)}},
        {rig.right_forearm, {35 + 25 * std::sin(p + 1), 0, 0}},
        {rig.left_forearm, {35 + 25 * std::sin(p + 3.6f), 0, 0}},
        {rig.right_leg, {28 + 32 * std::sin(q), 0, 6}},
        {rig.left_leg, {28 + 32 * std::sin(q + 3.1f), 0, -6}},
        {rig.right_shin, {-48 - 28 * std::max(std::sin(q + 1.2f), 0.0f), 0, 0}},
        {rig.left_shin, {-48 - 28 * std::max(std::sin(q + 4.3f), 0.0f), 0, 0}},
        {rig.torso, {-8, 6 * std::sin(0.5f * p), 0}},
        {rig.head, {-14, 10 * std::sin(0.45f * p), 0}},
    };
    for (const auto& [bone, degrees] : rows)
        pose.bones[bone].rotation =
            pose.bones[bone].rotation * (1.0f - l) + degrees * base::kRadiansPerDegree * l;
}

float sink_depth(float e) {
    return -0.32f * fall_clamp01((e - 0.45f) / 2.2f) + 0.62f * fall_smooth(fall_clamp01(e / 0.45f)) -
           0.9f * fall_smooth(fall_clamp01((e - 2.6f) / 0.9f));
}

FallPose fall_pose_at(const PlayerFall& fall, glm::vec3 position, bool on_ground) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const float a = fall_clamp01(fall.time / kCollapseSeconds);
    const float b = std::min(a / 0.28f, 1.0f) * base::kPi;
    const float facing = fall.start_heading + std::clamp(wrap_pi(fall.heading - fall.start_heading), -b, b);
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), position);
    FallPose out;
    out.model = glm::rotate(at, -facing, kFallY);
    const auto style = static_cast<uint8_t>(fall.style);
    if (style == 4) {
        const float g = fall_smooth(fall_clamp01(fall.time / 2.6f));
        const models::Clip& hurt = models::clip_named(m, "hurt");
        out.pose = models::sample_clip(m, hurt, 0.4f * hurt.length);
        models::blend_poses(out.pose, models::rest_pose(m), 0.35f);
        out.model =
            glm::rotate(glm::rotate(glm::rotate(at, -fall.heading, kFallY),
                                    fall.side * g * (0.7f + 0.06f * std::sin(1.2f * fall.time)), kFallZ),
                        -1.05f * g, kFallX);
        return out;
    }
    const float T = 2.8f * (0.61f * fall.room + 0.39f);
    const models::Clip& death = models::clip_named(m, "death");
    const float rho = fall.forward ? -1.0f : 1.0f;
    if (style == 1) {
        out.pose = models::sample_clip(m, death, std::min(1.25f * a * T, T));
        if (!on_ground)
            crumple_pose(out.pose, fall.elapsed, 0.8f * fall_smooth(std::min(fall.elapsed / 0.15f, 1.0f)));
    } else if (style == 2) {
        out.pose = models::sample_clip(m, death, fall_clamp01((fall.time - 0.34f) / 1.24f) * T);
        if (fall.time < 0.54f) {
            const float j = std::sin(base::kPi * std::min(fall.time / 0.34f, 1.0f)) *
                            (1.0f - fall_clamp01((fall.time - 0.34f) / 0.2f));
            out.pose.bones[rig.torso].rotation.x += 0.32f * rho * j;
            out.pose.bones[rig.head].rotation.x += 0.22f * rho * j;
        }
    } else if (style == 3) {
        out.pose = models::rest_pose(m);
        keyed_fall(out.pose, fall);
    } else {
        out.pose = models::sample_clip(m, death, a * T);
    }
    if (!fall.forward) {
        models::BonePose& root = out.pose.bones[rig.root];
        root.rotation.x = -root.rotation.x;
        root.position.z = -root.position.z;
        out.pose.bones[rig.torso].rotation.x *= -0.6f;
    }
    out.pose.bones[rig.root].rotation.z += 0.25f * fall.side * fall_smooth(a);
    return out;
}

void draw_stuck_arrow(glm::vec3 point, glm::vec3 d, std::vector<models::PosedPart>& out) {
    const float dot = -d.z;  // −z · d
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    if (dot < -0.99999976f)
        q = glm::quat(-4.371139e-8f, 0.0f, -1.0f, -0.0f);
    else if (dot <= 0.99999976f)
        q = glm::normalize(glm::quat(1.0f + dot, glm::cross(-kFallZ, d)));
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), point) * glm::mat4_cast(q);
    // Along −z the arrow points at d: the shaft and the fletching lie behind the point, on +z.
    models::push_box(frame, {0.0f, 0.0f, 0.31f}, {0.025f, 0.025f, 0.62f}, {0.3f, 0.19f, 0.09f}, out);
    models::push_box(frame, {0.0f, 0.0f, 0.0f}, {0.045f, 0.045f, 0.08f}, {0.42f, 0.43f, 0.45f}, out);
    models::push_box(frame, {0.0f, 0.0f, 0.56f}, {0.07f, 0.012f, 0.12f}, {0.78f, 0.76f, 0.7f}, out);
}

VacuumBody vacuum_death_pose(const Player& player, const PlayerFall& fall) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const float t = fall.elapsed;
    const bool moon = fall.cause == FallCause::Moon;
    const float c = fall_smooth(fall_clamp01(t / 0.35f));
    const float f = fall_smooth(fall_clamp01((t - 1.3f) / 1.3f));
    const float d = (1.0f - f) * c;
    const float w = moon ? 0.0f : fall_smooth(fall_clamp01((t - 2.6f) / 2.4f));

    VacuumBody out;
    models::Pose& body = out.pose;
    body = models::rest_pose(m);
    const auto set = [](models::Pose& p, size_t bone, glm::vec3 degrees) {
        p.bones[bone].rotation = degrees * base::kRadiansPerDegree;
    };
    // The struggle: the torso and head jerk and arch back, the legs kick.
    set(body, rig.torso,
        {5 * d * std::sin(27 * t) + 12 * c, 4 * d * std::sin(19 * t + 1), 3 * d * std::sin(23 * t + 2)});
    set(body, rig.head, {7 * d * std::sin(31 * t + 0.5f) + 26 * c, 10 * d * std::sin(13 * t + 0.3f), 0});
    set(body, rig.right_leg, {6 * d * std::sin(17 * t) + 16 * d, 0, 5 * f + 4});
    set(body, rig.right_shin, {-4 * d * std::sin(21 * t) - 30 * d, 0, 0});
    set(body, rig.left_leg, {16 * d + 6 * d * std::sin(17 * t + 1), 0, -(5 * f + 4)});
    set(body, rig.left_shin, {-30 * d - 4 * d * std::sin(21 * t + 1), 0, 0});

    models::Pose floating = body;
    set(floating, rig.right_arm, {48, 0, 46});
    set(floating, rig.right_forearm, {34, 0, 0});
    set(floating, rig.right_leg, {22, 0, 8});
    set(floating, rig.right_shin, {-38, 0, 0});
    set(floating, rig.left_arm, {48, 0, -46});
    set(floating, rig.left_forearm, {34, 0, 0});
    set(floating, rig.left_leg, {22, 0, -8});
    set(floating, rig.left_shin, {-38, 0, 0});
    set(floating, rig.torso, {-10, 0, 0});
    set(floating, rig.head, {-22, 14, 6});

    const glm::quat heading{std::cos(-fall.start_heading / 2.0f), 0.0f, std::sin(-fall.start_heading / 2.0f),
                            0.0f};
    out.model = glm::translate(glm::mat4(1.0f), player.position) * glm::mat4_cast(heading);
    if (moon) {
        // On the Moon the body tips over onto its back and settles a little above the ground.
        const float e = fall_clamp01((t - 2.6f) / 2.2f);
        body.bones[rig.root].rotation.x = e * e * 1.5358897f;
        out.model[3].y += 0.16f * e * e;
    }

    // Both hands go to the throat while the struggle lasts.
    const float r = c * (1.0f - w);
    if (r > 0.0f) {
        models::Pose hands = body;
        std::vector<glm::mat4> world = models::pose_world_matrices(m, hands, out.model);
        const auto& item = m.bones[rig.right_item].pivot;
        const glm::vec3 X(out.model[0]), Y(out.model[1]), Z(out.model[2]);
        for (int side = 0; side < 2; ++side) {
            const float sigma = side == 0 ? 1.0f : -1.0f;
            const glm::vec3 target =
                glm::vec3(world[rig.head] * glm::vec4(sigma * 0.06f, 0.04f, -0.11f, 1.0f)) +
                glm::vec3(0.012f * d * std::sin(37 * t), 0.012f * d * std::cos(29 * t), 0.0f);
            const glm::vec3 pole = sigma * X - 0.6f * Y - 0.2f * Z;
            const glm::vec3 end{side == 0 ? item[0] : -item[0], item[1], item[2]};
            world = models::solve_two_bone_ik(m, hands, out.model, side == 0 ? rig.right_arm : rig.left_arm,
                                              side == 0 ? rig.right_forearm : rig.left_forearm, end, target,
                                              pole);
        }
        models::blend_poses(body, hands, r);
    }
    models::blend_poses(body, floating, w);
    out.world = models::pose_world_matrices(m, body, out.model);

    // In space the body turns over slowly about a tilted axis through its middle.
    if (!moon && t > 2.6f) {
        const float g = fall_clamp01((t - 2.6f) * 0.5f);
        const float angle = 0.28f * (t - 2.6f) * fall_smooth(g);
        const glm::vec3 axis =
            glm::normalize(heading * glm::vec3(1.0f, 0.25f * fall.side, 0.45f * fall.side));
        const glm::vec3 pivot = player.position + glm::vec3(0.0f, 0.95f, 0.0f);
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), pivot) *
                               glm::rotate(glm::mat4(1.0f), angle, axis) *
                               glm::translate(glm::mat4(1.0f), -pivot);
        for (glm::mat4& b : out.world)
            b = turn * b;
    }
    return out;
}

bool draw_vacuum_death_body(const Player& player, const AvatarState& avatar, const PlayerFall& fall,
                            std::vector<models::PosedPart>& parts) {
    if (fall.cause != FallCause::Vacuum && fall.cause != FallCause::Moon) return false;
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const VacuumBody body = vacuum_death_pose(player, fall);
    const float t = fall.elapsed;
    const float frost = std::min(
        0.25f * fall_smooth(fall_clamp01(t / 1.2f)) + 0.6f * fall_smooth(fall_clamp01((t - 0.9f) / 2.4f)),
        0.85f);
    const float under = fall_clamp01((water_depth_of(player, avatar) + 0.14f - 0.9f) / 0.17f);
    models::emit_model_instances(m, body.world,
                                 glm::vec4(1.0f - 0.3f * frost, 1.0f - 0.12f * frost, 1.0f + 0.1f * frost,
                                           1.0f - under * avatar.water.submersion),
                                 parts);

    // Ice grows over the body, the head first and the shins last.
    const float k = fall_smooth(fall_clamp01((t - 0.9f) / 2.4f));
    if (!(k > 0.01f)) return true;
    const uint32_t rgb = world::block_color(world::Block::PackedIce);
    const glm::vec3 ice = glm::pow(
        glm::vec3(float(rgb & 0xFFu), float((rgb >> 8) & 0xFFu), float((rgb >> 16) & 0xFFu)) / 255.0f,
        glm::vec3(2.2f));
    const glm::vec4 tint(glm::vec3(0.92f, 0.97f, 1.1f) * ice, 1.0f);
    const size_t order[10] = {rig.head,       rig.torso,    rig.right_forearm, rig.left_forearm,
                              rig.right_arm,  rig.left_arm, rig.right_leg,     rig.left_leg,
                              rig.right_shin, rig.left_shin};
    for (int n = 0; n < 10; ++n) {
        const auto shape = models::bone_shape_id(m, order[n]);
        if (!shape) continue;
        const float amount = fall_smooth(fall_clamp01(1.4f * k - 0.04f * float(n)));
        if (!(amount > 0.0f)) continue;
        const models::ShapeBox& box = models::shape_bounds().at(*shape);
        const glm::vec3 o{box.centre[0], box.centre[1], box.centre[2]},
            h{box.half[0], box.half[1], box.half[2]};
        for (int j = 0; j < 4; ++j) {
            const float q = float(13 * j + 7 * n);
            const float a = std::sin(1.71f * q), b = std::cos(2.37f * q), v = std::sin(0.93f * q);
            const float most = std::max({std::fabs(a), std::fabs(b), std::fabs(v), 0.001f});
            const glm::vec3 centre = o + glm::vec3(a * h.x, b * h.y, v * h.z) / most;
            const float size = ((0.5f * std::sin(3.1f * q) + 0.5f) * 0.03f + 0.035f) * amount;
            const glm::mat4 place = glm::translate(glm::mat4(1.0f), centre) *
                                    glm::mat4_cast(models::euler_rotation(glm::vec3(q, 0.7f * q, 1.3f * q))) *
                                    glm::scale(glm::mat4(1.0f), glm::vec3(size, 1.8f * size, 0.6f * size));
            parts.push_back(effect_box_part(body.world[order[n]] * place, tint, kPlainSurface));
        }
    }
    return true;
}

FallenDraw draw_fallen_body(const Player& player, const AvatarState& avatar, const PlayerFall& fall,
                            bool drops_item, std::vector<models::PosedPart>& parts) {
    if (draw_vacuum_death_body(player, avatar, fall, parts)) return {};
    if (fall.cause == FallCause::Quicksand)
        return draw_sinking(fall, player.position, fall.start_heading, avatar_tint(player, avatar).a, parts);

    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const bool on_ground = player.grounded != 0;
    const FallPose fp = fall_pose_at(fall, player.position, on_ground);
    std::vector<glm::mat4> world = models::pose_world_matrices(m, fp.pose, fp.model);
    const float a = fall_clamp01(fall.time / kCollapseSeconds);
    const float facing = static_cast<uint8_t>(fall.style) == 4 ? fall.heading : [&] {
        const float b = std::min(a / 0.28f, 1.0f) * base::kPi;
        return fall.start_heading + std::clamp(wrap_pi(fall.heading - fall.start_heading), -b, b);
    }();
    const glm::vec3 along{std::sin(facing), 0.0f, -std::cos(facing)};
    const glm::vec3 across{std::cos(facing), 0.0f, std::sin(facing)};

    // The body lies along the ground under it: pitched by the rise from head to hips, rolled by
    // the rise between the feet, about a point 0.55 ahead of the feet.
    const bool tilt = on_ground && !fall.swimming;
    if (tilt) {
        const float g = fall_smooth(fall_clamp01((a - 0.3f) / 0.4f));
        if (g > 0.0f) {
            const auto& gr = fall.ground;
            const float pitch = std::clamp(std::atan2(gr[2] - gr[0], 1.7f), -0.6f, 0.6f);
            const float roll = std::clamp(std::atan2(gr[4] - gr[3], 0.8f), -0.5f, 0.5f);
            const glm::vec3 pivot = player.position + 0.55f * along;
            const glm::mat4 turn =
                glm::translate(glm::mat4(1.0f), pivot) * glm::rotate(glm::mat4(1.0f), g * pitch, across) *
                glm::rotate(glm::mat4(1.0f), g * roll, along) * glm::translate(glm::mat4(1.0f), -pivot);
            for (glm::mat4& w : world)
                w = turn * w;
        }
    }

    const size_t first = parts.size();
    models::emit_model_instances(m, world, avatar_tint(player, avatar), parts);

    // Nothing sinks into the ground: the body rises by the deepest part's depth under it.
    float lift = 0.0f;
    if (tilt) {
        const auto& gr = fall.ground;
        float most = -INFINITY;
        for (size_t i = first; i < parts.size(); ++i) {
            const glm::vec3 p = glm::vec3(parts[i].model[3]) - player.position;
            const float u = glm::dot(p, along), v = glm::dot(p, across);
            const float lengthwise =
                u < 0.55f ? gr[0] + (gr[1] - gr[0]) * std::clamp(u / 0.55f, -1.0f, 1.0f)
                          : gr[1] + (gr[2] - gr[1]) * std::clamp((u - 0.55f) / 1.15f, -1.0f, 1.0f);
            const float ground =
                player.position.y + lengthwise + std::clamp(v, -1.0f, 1.0f) * (gr[3] - gr[4]) / 2.0f;
            most = std::max(most, ground - fall_part_bottom(parts[i]) + 0.012f);
        }
        lift = std::isfinite(most) ? most : 0.0f;
        for (size_t i = first; i < parts.size(); ++i)
            parts[i].model[3].y += lift;
    }
    const size_t body_end = parts.size();
    glm::mat4 torso = world[rig.torso], hand = world[rig.right_item];
    torso[3].y += lift;
    hand[3].y += lift;

    // A shot leaves its arrow in the chest.
    if (static_cast<uint8_t>(fall.style) == 2) {
        const glm::vec3 X{torso[0]}, Y{torso[1]}, Z{torso[2]}, T{torso[3]};
        const float r = fall.forward ? 1.0f : -1.0f;
        glm::vec3 d = 0.12f * X + 0.2f * Y + r * Z;
        d = glm::dot(d, d) > 1e-12f ? glm::normalize(d) : kFallZ;
        draw_stuck_arrow(T + 0.05f * X + 0.26f * Y + 0.17f * r * Z - 0.12f * d, -d, parts);
    }

    // The first 0.3 s blend from the body as it stood when the fall began.
    if (fall.time < 0.3f && !avatar.fall_pose.empty()) {
        const float w = fall_smooth(fall_clamp01(fall.time / 0.3f));
        std::vector<bool> used(avatar.fall_pose.size(), false);
        for (size_t i = first; i < parts.size(); ++i) {
            for (size_t j = 0; j < avatar.fall_pose.size(); ++j) {
                const FallJoint& joint = avatar.fall_pose[j];
                if (used[j] || joint.shape != parts[i].shape || joint.material != parts[i].packed_material)
                    continue;
                glm::mat4 from;
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        from[c][r] = joint.transform[static_cast<size_t>(c * 4 + r)];
                parts[i].model = blend_fall_transforms(from, parts[i].model, w);
                used[j] = true;
                break;
            }
        }
    }

    FallenDraw out;
    out.item = hand;
    out.body_first = first;
    out.body_count = body_end - first;
    out.bones = std::move(world);
    for (glm::mat4& w : out.bones)
        w[3].y += lift;
    if (drops_item) {
        // A weapon falls from the hand and lies flat beside the body: the hand's x (the normal of
        // a blade's flats) turns up, and the length along the hand's −z runs beside the body, its
        // tip 15.5° out from the body's line.
        const float w = fall_smooth(fall_clamp01((a - 0.03f) / 0.34f));
        const glm::mat4 body_turn = glm::rotate(glm::mat4(1.0f), -facing, kFallY);
        const glm::quat rest = glm::quat_cast(body_turn) * glm::quat(0.9908659f, 0.0f, -0.1348509f, 0.0f) *
                               glm::quat(0.7071068f, 0.0f, 0.0f, 0.7071068f);
        const glm::vec3 at = player.position + 0.53f * across - 0.13f * glm::vec3(body_turn[2]) +
                             glm::vec3(0.0f, lift + 0.04f, 0.0f);
        out.item = blend_fall_transforms(hand, glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(rest), w);
    }
    return out;
}

}  // namespace mf::game
