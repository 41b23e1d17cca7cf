#include "game/weapons/guns/gun_hold.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
float smoothstep(float x) {
    return (3.0f - 2.0f * x) * x * x;
}

glm::vec3 pivot(size_t bone) {
    const auto& p = models::player_rig().model->bones[bone].pivot;
    return {p[0], p[1], p[2]};
}

glm::mat4 rot_x(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(1.0f, 0.0f, 0.0f));
}
glm::mat4 rot_y(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0.0f, 1.0f, 0.0f));
}
glm::mat4 rot_z(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0.0f, 0.0f, 1.0f));
}

// The rotation turning the model's forward (-z) onto `d`, keeping `up` above it.
glm::mat4 aim_rotation(glm::vec3 d, glm::vec3 up) {
    const float l = glm::length(d);
    d = l > 0.0f && std::isfinite(l) ? d / l : glm::vec3(0.0f, 0.0f, -1.0f);
    glm::vec3 x = glm::cross(d, up);
    if (glm::length(x) < 1e-6f) x = glm::cross(d, glm::vec3(0.0f, 0.0f, 1.0f));
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(x, d);
    return glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(-d, 0.0f), glm::vec4(0, 0, 0, 1));
}

struct HoldRow {
    glm::vec3 hip, aim;  // the aim's y is less the sight height
};

HoldRow hold_row(GunHold hold, bool first_person) {
    switch (hold) {
        case GunHold::Pistol:
            return first_person ? HoldRow{{0.13f, -0.155f, -0.33f}, {0.0f, 0.0f, -0.31f}}
                                : HoldRow{{0.06f, -0.26f, -0.36f}, {0.02f, -0.14f, -0.42f}};
        case GunHold::Hip:
            return first_person ? HoldRow{{0.18f, -0.34f, -0.3f}, {0.0f, 0.0f, -0.3f}}
                                : HoldRow{{0.1f, -0.46f, -0.2f}, {0.25f, -0.02f, -0.3f}};
        case GunHold::Shoulder:
            return first_person ? HoldRow{{0.17f, -0.1f, -0.18f}, {0.0f, 0.0f, -0.2f}}
                                : HoldRow{{0.2f, -0.1f, -0.06f}, {0.25f, -0.02f, -0.2f}};
        case GunHold::Rifle:
        default:
            return first_person ? HoldRow{{0.15f, -0.2f, -0.3f}, {0.0f, 0.0f, -0.27f}}
                                : HoldRow{{0.08f, -0.32f, -0.24f}, {0.25f, -0.02f, -0.3f}};
    }
}

glm::vec3 support_point(const GunSpec& gun) {
    const models::GunGeometry g = gun_geometry(gun);
    return g.has_support ? g.support : glm::vec3(-0.035f, -0.035f, 0.035f);
}

// The support point slid back along the gun until the left shoulder reaches it (the last step
// when none does), in the gun's frame.
glm::vec3 slid_support(const glm::vec3& s, const glm::mat4& gun_transform, const glm::vec3& shoulder,
                       float reach) {
    glm::vec3 p{};
    for (int i = 0; i <= 16; ++i) {
        const float t = float(i) / 16.0f;
        p = {(1.0f - t) * s.x, s.y, (1.0f - t) * s.z + t * std::max(s.z, -0.09f)};
        if (glm::length(glm::vec3(gun_transform * glm::vec4(p, 1.0f)) - shoulder) <= reach) return p;
    }
    return p;
}

glm::vec3 translation(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

void translate_by(glm::mat4& m, const glm::vec3& d) {
    m[3] += glm::vec4(d, 0.0f);
}

}  // namespace

float arm_reach() {
    const models::PlayerRig& rig = models::player_rig();
    return glm::length(pivot(rig.right_forearm) - pivot(rig.right_arm)) +
           glm::length(pivot(rig.right_item) - pivot(rig.right_forearm));
}

float hold_twist(const GunSpec& gun) {
    return gun.hold == GunHold::Pistol ? 0.14f : 0.32f;
}

std::array<glm::vec3, 2> shoulder_points(const GunSpec& gun, const glm::mat4& body) {
    const models::PlayerRig& rig = models::player_rig();
    const float lx = pivot(rig.left_arm).x;
    const float sign = std::isnan(lx) ? lx : (std::signbit(lx) ? -1.0f : 1.0f);
    const glm::mat4 q = rot_y(sign * hold_twist(gun));
    std::array<glm::vec3, 2> out{};
    const glm::vec3 torso = pivot(rig.torso);
    for (int side = 0; side < 2; ++side) {
        const glm::vec3 arm = pivot(side == 0 ? rig.right_arm : rig.left_arm);
        const glm::vec3 p = torso + glm::vec3(q * glm::vec4(arm - torso, 0.0f));
        out[size_t(side)] = glm::vec3(body * glm::vec4(p, 1.0f));
    }
    return out;
}

glm::mat4 gun_aim_frame(const Player& player, const glm::mat4& body) {
    glm::mat4 a = aim_rotation(model_view_direction(player), glm::vec3(0.0f, 1.0f, 0.0f));
    a[3] = glm::vec4(0.0f, 1.61f, -0.06f, 1.0f);
    return body * a;
}

glm::mat4 gun_view_pose(const GunState& state, const GunCarry& carry, const GunSpec& gun, bool first_person) {
    const float s = smoothstep(carry.aim);
    const float h_s = gun_geometry(gun).sight_height;
    const HoldRow row = hold_row(gun.hold, first_person);
    const glm::vec3 aim = row.aim - glm::vec3(0.0f, h_s, 0.0f);
    glm::vec3 p = row.hip * (1.0f - s) + aim * s;

    // The kick pushes the gun back and lifts its muzzle; at the hip the muzzle turns in a little.
    const float c = std::clamp(gun.recoil / 6.0f, 0.3f, 1.5f) * state.kick * state.kick;
    p.z += 0.07f * c;
    glm::mat4 q = rot_y(0.06f * (1.0f - s)) * rot_x(0.16f * c);

    if (const auto reload = reload_progress(state, gun)) {
        q = q * (rot_x(reload->pitch) * rot_z(reload->roll));
        p += glm::vec3(reload->offset[0], reload->offset[1], reload->offset[2]);
    }
    const float t = state.action_cycle_time, L = state.action_cycle_length;
    if (t > 0.0f && L > 0.0f) {
        const float w = std::sin(base::kPi * (1.0f - t / L));
        q = q * (rot_z(0.18f * w) * rot_x(0.06f * w));
    }
    // Running lowers the gun, less just after a shot and not at all aimed.
    const float v = carry.speed;
    const float f =
        std::min(state.time_since_shot / 0.6f, 1.0f) * (1.0f - s) * smoothstep(clamp01((v - 6.5f) / 3.0f));
    p += glm::vec3(-0.04f * f, -0.08f * f, 0.06f * f);
    if (first_person) {
        const float k2 = 1.0f - 0.8f * s;
        const float S = std::sin(base::kTwoPi * carry.gait_phase);
        const float A = carry.gait_weight;
        p.x += 0.005f * S * A * k2;
        p.y += -0.007f * S * S * A * k2 + 0.0015f * std::sin(1.3f * carry.clock) * k2;
    }
    q = rot_x(-0.75f * f) * q;
    q[3] = glm::vec4(p, 1.0f);
    return q;
}

glm::mat4 held_gun_pose(const GunState& state, const Player& player, const GunCarry& carry,
                        const GunSpec& gun, const glm::mat4& body) {
    if (player.camera_mode != 0) {
        const glm::mat4 B = rot_y(-player.body_yaw) * glm::mat4(1.0f);
        const glm::mat4 placed = glm::translate(glm::mat4(1.0f), player.position) * B;
        glm::mat4 M = placed * hand_pose(state, player, carry, gun, body);
        if (gun.hold == GunHold::Pistol)
            for (int i = 0; i < 3; ++i)
                M[i] *= 1.4f;
        return M;
    }
    const glm::mat4 R = rot_y(-player.yaw) * rot_x(player.pitch);
    const float v = carry.speed;
    const float extra = 7.0f * std::min(1.0f, std::max(0.0f, (v - 4.3f) / 8.5f)) +
                        14.0f * std::sqrt(std::min(1.0f, std::max(0.0f, (v - 13.0f) / 187.0f)));
    float fov = extra * base::kPi / 180.0f + 1.1868238f;
    if (gun_spec(carry.held) && player.health > 0.0f && !player.paired_finish)
        fov /= 1.0f + smoothstep(carry.aim) * (std::max(gun.zoom, 1.0f) - 1.0f);
    const float k = std::clamp(std::tan(fov / 2.0f) / 0.46630767f, 0.5f, 2.0f);
    const glm::mat4 V(k * R[0], k * R[1], R[2], glm::vec4(view_bob_offset(player), 1.0f));
    return V * gun_view_pose(state, carry, gun, true);
}

glm::mat4 hand_pose(const GunState& state, const Player& player, const GunCarry& carry, const GunSpec& gun,
                    const glm::mat4& body) {
    glm::mat4 H = gun_aim_frame(player, body) * gun_view_pose(state, carry, gun, false);
    const auto [R_sh, L_sh] = shoulder_points(gun, body);
    const float reach = 0.97f * arm_reach();
    // The grip within the right arm's reach, on the same line from the shoulder.
    const glm::vec3 g = translation(H);
    const float dg = glm::length(g - R_sh);
    if (dg > reach) translate_by(H, R_sh + (g - R_sh) * (reach / dg) - g);
    // Two hands: the gun comes back toward the left shoulder until the support hand reaches.
    if (gun.hold != GunHold::Pistol && !state.reload) {
        const glm::vec3 P = glm::vec3(H * glm::vec4(slid_support(support_point(gun), H, L_sh, reach), 1.0f));
        const float over = glm::length(P - L_sh) - reach;
        if (over > 0.0f) {
            const glm::vec3 to = L_sh - P;
            const float l = glm::length(to);
            const glm::vec3 delta = l > 0.0f && std::isfinite(l) ? over * to / l : glm::vec3(0.0f);
            const glm::vec3 grip = translation(H);
            if (glm::length(grip + delta - R_sh) <= reach) translate_by(H, delta);
        }
    }
    return H;
}

glm::vec3 support_hand_target(const GunState& state, const GunSpec& gun, const glm::mat4& gun_transform,
                              const glm::mat4& rest_frame, bool first_person, const glm::mat4& body) {
    const glm::vec3 rest = glm::vec3(rest_frame * (first_person ? glm::vec4(-0.24f, -0.5f, -0.05f, 1.0f)
                                                                : glm::vec4(-0.2f, -0.72f, 0.02f, 1.0f)));
    const glm::vec3 s = support_point(gun);
    glm::vec3 p = s;
    if (!first_person && gun.hold != GunHold::Pistol)
        p = slid_support(s, gun_transform, shoulder_points(gun, body)[1], 0.97f * arm_reach());
    const glm::vec3 P = glm::vec3(gun_transform * glm::vec4(p, 1.0f));
    const auto reload = reload_progress(state, gun);
    if (!reload) return P;

    const models::GunGeometry geo = gun_geometry(gun);
    const glm::vec3 m = geo.muzzle;
    const bool pistol = gun.hold == GunHold::Pistol;
    const auto G = [&](float x, float y, float z) {
        return glm::vec3(gun_transform * glm::vec4(x, y, z, 1.0f));
    };
    const auto point = [&](ReloadHand hand) -> glm::vec3 {
        switch (hand) {
            case ReloadHand::Grip:
                return P;
            case ReloadHand::MagazineWell:
                return pistol ? G(0.0f, -0.13f, 0.02f)
                              : G(0.0f, m.y - 0.13f, -std::clamp(-0.14f * m.z, 0.05f, 0.14f));
            case ReloadHand::Pouch:
                return rest;
            case ReloadHand::Action:
                return pistol ? G(0.0f, m.y + 0.02f, 0.03f) : G(0.03f, m.y + 0.03f, -0.05f);
            case ReloadHand::Feed:
                return G(-0.02f, m.y + 0.05f, -std::min(-0.12f * m.z, 0.12f));
            case ReloadHand::Barrel:
                return G(0.0f, m.y, 0.9f * (m.z + gun.length));
            case ReloadHand::Muzzle:
            default:
                return G(m.x, m.y + 0.05f, m.z + 0.05f);
        }
    };
    const float w = reload->blend;
    return (1.0f - w) * point(reload->hand_from) + w * point(reload->hand_to);
}

}  // namespace mf::game
