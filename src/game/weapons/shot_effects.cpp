#include "game/weapons/shot_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/guns/reload.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

using Colour = std::array<float, 4>;

Quat turned_about(const Quat& q, glm::vec3 axis, float angle) {
    const glm::quat t = glm::angleAxis(angle, axis) * glm::quat(q[3], q[0], q[1], q[2]);
    return {t.x, t.y, t.z, t.w};
}

// The random stream of the list as the shot effects draw it: u in [0, 1) and ±x.
struct Draws {
    EffectStore& store;
    float pm(float x) { return x * effect_signed(store); }
    float abs1() { return std::fabs(effect_signed(store)); }
    glm::vec3 pm3(float x) {
        const float a = pm(x), b = pm(x);
        return {a, b, pm(x)};
    }
};

// The frame a flash is laid out in: the barrel axis, the right and up around it, the roll.
struct FlashFrame {
    glm::vec3 m, d, A, B;
    float roll = 0.0f;
    Quat V;
    float W = 0.0f, S = 0.0f;
    Colour Fl, H;
};

FlashFrame flash_frame(Draws& r, const GunSpec& gun, glm::vec3 m, glm::vec3 d) {
    FlashFrame f;
    f.m = m;
    f.d = d;
    const glm::vec3 up = std::fabs(d.y) > 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    f.A = glm::normalize(glm::cross(d, up));
    f.B = glm::cross(f.A, d);
    f.W = std::min(0.25f * gun.length + 0.08f, 0.35f) * (gun.pellets > 4 ? 1.4f : 1.0f);
    f.S = 0.035f + 0.008f * static_cast<float>(gun.index % 3);
    const auto& c = gun.flash_color;
    f.Fl = {c[0], c[1], c[2], 1.0f};
    f.H = {std::max(c[0], 2.5f), std::max(c[1], 2.3f), std::max(c[2], 1.8f), 1.0f};
    f.roll = r.pm(0.6f);
    f.V = turned_about(aim_basis(d, up), d, f.roll);
    return f;
}

void glow(EffectStore& s, const FlashFrame& f, float size, float ahead, const Colour& c, float life) {
    add_glow_particle(s, f.m + ahead * f.d, size, c, life, f.V);
}

void streak(EffectStore& s, glm::vec3 from, glm::vec3 along, float length, float width, const Colour& c,
            float life) {
    emit_streak(s, from, along, length, width, c, life);
}

// The casing and case sizes by the catalogue's shell kind.
struct ShellLook {
    float r = 0.0f, l = 0.0f;
    Colour c{};
};

std::optional<ShellLook> casing_look(std::string_view shell) {
    if (shell == "big") return ShellLook{0.018f, 0.075f, {0.58f, 0.36f, 0.07f, 1.0f}};
    if (shell == "cap") return ShellLook{0.02f, 0.012f, {0.5f, 0.06f, 0.03f, 1.0f}};
    if (shell == "shotshell") return ShellLook{0.022f, 0.065f, {0.42f, 0.02f, 0.015f, 1.0f}};
    if (shell == "brass") return ShellLook{0.012f, 0.03f, {0.52f, 0.32f, 0.06f, 1.0f}};
    if (shell == "steel") return ShellLook{0.016f, 0.04f, {0.2f, 0.21f, 0.22f, 1.0f}};
    return std::nullopt;
}

struct PoseAxes {
    glm::vec3 X, Y, Z, T, F, U, R;
};

PoseAxes pose_axes(const glm::mat4& pose) {
    PoseAxes p;
    p.X = glm::vec3(pose[0]);
    p.Y = glm::vec3(pose[1]);
    p.Z = glm::vec3(pose[2]);
    p.T = glm::vec3(pose[3]);
    p.F = unit_or(-p.Z, {0.0f, 0.0f, -1.0f});
    p.U = unit_or(p.Y, {0.0f, 1.0f, 0.0f});
    p.R = unit_or(glm::cross(p.F, p.U), {1.0f, 0.0f, 0.0f});
    return p;
}

}  // namespace

void muzzle_flash(EffectStore& store, const GunSpec& gun, glm::vec3 m, glm::vec3 d, glm::vec3 vp) {
    Draws r{store};
    const FlashFrame f = flash_frame(r, gun, m, d);
    const float W = f.W, S = f.S;
    const std::string& kind = gun.flash;
    if (kind == "none") {
        const auto& c = gun.flash_color;
        glow(store, f, 0.015f, 0.01f, {0.6f * c[0], 0.6f * c[1], 0.6f * c[2], 1.0f}, 0.03f);
    } else if (kind == "puff") {
        glow(store, f, 0.7f * W, 0.4f * W, f.Fl, 1.4f * S);
        for (int k = 0; k < 4; ++k)
            add_glow_particle(store, m + 0.5f * W * d + r.pm3(0.4f * W), 0.35f * W, f.H, S, f.V);
    } else if (kind == "star") {
        glow(store, f, 0.3f * W, 0.02f, f.H, S);
        for (int k = 0; k < 6; ++k) {
            const float a = f.roll + static_cast<float>(k) * base::kPi / 3.0f;
            streak(store, m, std::cos(a) * f.A + std::sin(a) * f.B + 0.4f * d, 0.6f * W, 0.012f, f.Fl, S);
        }
        streak(store, m, d, 0.8f * W, 0.02f, f.Fl, S);
    } else if (kind == "cone") {
        glow(store, f, 0.38f * W, 0.15f * W, f.H, S);
        glow(store, f, 0.31f * W, 0.325f * W, f.Fl, S);
        glow(store, f, 0.24f * W, 0.5f * W, f.Fl, S);
        glow(store, f, 0.17f * W, 0.675f * W, f.Fl, S);
    } else if (kind == "ring") {
        const glm::vec3 c = m + 0.25f * W * d;
        for (int k = 0; k < 10; ++k) {
            const float a = f.roll + base::kTwoPi * static_cast<float>(k) / 10.0f;
            add_glow_particle(store, c + 0.35f * W * (std::cos(a) * f.A + std::sin(a) * f.B), 0.12f * W, f.Fl,
                              S, f.V);
        }
        glow(store, f, 0.18f * W, 0.2f * W, f.H, S);
    } else if (kind == "side") {
        for (const float sigma : {1.0f, -1.0f}) {
            streak(store, m - 0.02f * d, sigma * f.A + 0.2f * d, 0.8f * W, 0.035f, f.Fl, 1.3f * S);
            streak(store, m - 0.06f * d, sigma * f.A + 0.3f * f.B, 0.5f * W, 0.025f, f.H, S);
        }
        glow(store, f, 0.2f * W, 0.03f, f.H, S);
    } else if (kind == "cross") {
        glow(store, f, 0.25f * W, 0.02f, f.H, S);
        for (const glm::vec3 along : {0.15f * d + f.A, 0.15f * d - f.A, 0.15f * d + f.B, 0.15f * d - f.B})
            streak(store, m, along, 0.55f * W, 0.014f, f.Fl, S);
    } else if (kind == "bloom") {
        const glm::vec3 at = m + 0.45f * W * d;
        add_glow_particle(store, at, 0.75f * W, f.Fl, 1.2f * S, f.V);
        add_glow_particle(store, at, 0.63f * W, f.Fl, 1.2f * S, turned_about(f.V, d, 0.52f));
        add_glow_particle(store, at, 0.51f * W, f.H, 1.2f * S, turned_about(f.V, d, 1.04f));
    } else if (kind == "spike") {
        streak(store, m, d, 1.6f * W, 0.03f, f.Fl, S);
        streak(store, m, d, 0.9f * W, 0.05f, f.H, 0.8f * S);
        glow(store, f, 0.22f * W, 0.02f, f.H, S);
    } else if (kind == "flower") {
        for (int k = 0; k < 6; ++k) {
            const float a = f.roll + static_cast<float>(k) * base::kPi / 3.0f;
            streak(store, m, d + 0.7f * (std::cos(a) * f.A + std::sin(a) * f.B), 0.8f * W, 0.06f, f.Fl,
                   1.3f * S);
        }
        glow(store, f, 0.45f * W, 0.3f * W, f.H, 1.3f * S);
    } else if (kind == "sparkle") {
        glow(store, f, 0.3f * W, 0.03f, f.H, S);
        for (int k = 0; k < 14; ++k) {
            EffectParticle p;
            p.color = f.Fl;
            p.position = m;
            const float s = 2.0f + 3.0f * r.abs1();
            p.velocity = vp + s * (2.2f * r.pm3(1.0f) + 2.5f * d);
            p.size = glm::vec3(0.012f);
            p.material = kGlowParticle;
            p.drag = 4.0f;
            p.life = 0.12f + 0.12f * r.abs1();
            p.pinned = 1;
            add_tracer(store, p);
        }
    } else if (kind == "fan") {
        for (int k = -2; k <= 2; ++k)
            streak(store, m, d + 0.35f * static_cast<float>(k) * f.A,
                   (1.0f - 0.12f * static_cast<float>(std::abs(k))) * W, 0.02f, f.Fl, S);
        glow(store, f, 0.3f * W, 0.03f, f.H, S);
    } else if (kind == "jet") {
        streak(store, m, d, 2.0f * W, 0.09f, f.Fl, 1.6f * S);
        glow(store, f, 0.6f * W, 0.3f * W, f.H, 1.4f * S);
    } else {
        glow(store, f, 0.4f * W, 0.0f, f.Fl, S);
    }
}

void shot_effects(WeaponsState& weapons, const GunSpec& gun, glm::vec3 m, glm::vec3 d, glm::vec3 vp) {
    EffectStore& store = weapons.gun_effects.list;
    muzzle_flash(store, gun, m, d, vp);
    Draws r{store};
    const glm::vec3 up = std::fabs(d.y) > 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 A = glm::normalize(glm::cross(d, up)), B = glm::cross(A, d);
    const float roll = r.pm(0.6f);
    // Smoke: the first puffs are the smallest, fastest and densest.
    const float s = gun.smoke, s2 = std::min(s, 2.0f);
    const glm::vec3 C = glm::vec3(gun.smoke_color[0], gun.smoke_color[1], gun.smoke_color[2]) * 0.35f + 0.5f;
    const float o = std::min(1.0f, std::max(0.12f, 0.55f * s));
    const long n = std::min(std::lround(5.0f * s + 3.0f), 14L);
    for (long k = 0; k < n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        const float g = ((1.0f - t) * 5.5f + 1.5f) * (0.4f * s2 + 0.6f);
        const glm::vec3 v = 0.8f * vp + g * d + r.pm3(0.4f);
        const float life = (0.8f + 0.4f * r.abs1()) * (2.2f * o + 1.4f);
        emit_shot_effect(store, m + 0.03f * d, v, 0.025f + 0.05f * t + 0.02f * s2, C,
                         ((1.0f - t) * 0.35f + 0.55f) * o, life);
    }
    for (int k = 0; k < 4; ++k) {
        const float a = roll + static_cast<float>(k) * base::kHalfPi;
        const glm::vec3 v = 0.8f * vp + 0.6f * d + 0.9f * (std::cos(a) * A + std::sin(a) * B);
        emit_shot_effect(store, m, v, 0.03f, C, 0.4f * o, 0.6f * o + 0.9f);
    }
    GunState& gs = weapons.gun;
    gs.gun_haze = std::min(4.0f, gs.gun_haze + 0.25f + 0.15f * s);
    if (gun.family == "launcher" && gun.ammo == "RocketShell") {
        const glm::vec3 q = m - gun.length * d;
        const auto& c = gun.flash_color;
        streak(store, q, -d, 0.9f, 0.12f, {c[0], c[1], c[2], 1.0f}, 0.09f);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 v = -(3.0f + 3.0f * r.abs1()) * d + r.pm3(1.2f);
            emit_shot_effect(store, q, v, 0.1f, {0.62f, 0.6f, 0.57f}, 0.8f, 2.2f);
        }
    }
}

void eject_casing(EffectStore& store, const GunSpec& gun, const glm::mat4& pose, glm::vec3 vp) {
    const std::optional<ShellLook> look = casing_look(gun.shell);
    if (!look) return;
    Draws r{store};
    const PoseAxes p = pose_axes(pose);
    const models::GunGeometry G = gun_geometry(gun);
    EffectParticle c;
    c.position = p.T + G.grip_radius * p.X + G.hand_height * p.Y + G.eject_z * p.Z;
    const float up_speed = 1.4f + 0.5f * r.abs1();
    const float side_speed = 1.6f + 0.6f * r.abs1();
    c.velocity = vp + up_speed * p.U + side_speed * p.R - 0.4f * p.F + r.pm3(0.25f);
    c.rotation = aim_basis(p.F, p.U);
    c.size = {look->r, look->r, look->l};
    c.color = look->c;
    c.spin = glm::vec3(14.0f, 4.0f, 9.0f) * (1.0f + r.pm(0.3f));
    c.material = kPlainParticle;
    c.life = 2.5f;
    c.gravity = 9.8f;
    c.collides = 1;
    c.marks = 1;
    c.mark_kind = 0;
    add_tracer(store, c);
}

void reload_drop(EffectStore& store, const GunSpec& gun, uint16_t rounds, const glm::mat4& pose,
                 glm::vec3 vp) {
    Draws r{store};
    const PoseAxes p = pose_axes(pose);
    const models::GunGeometry G = gun_geometry(gun);
    const float my = G.muzzle.y, mz = G.muzzle.z;
    const ReloadStyle style = gun_reload_style(gun);
    switch (style) {
        case ReloadStyle::PistolMagazine:
        case ReloadStyle::RifleMagazine:
        case ReloadStyle::SteamMagazine:
        case ReloadStyle::Belt: {
            const bool pistol = gun.hold == GunHold::Pistol;
            const float h = pistol ? -0.09f : my - 0.09f;
            const float z = pistol ? 0.02f : -std::clamp(-0.14f * mz, 0.05f, 0.14f);
            glm::vec3 size;
            Colour colour{0.05f, 0.05f, 0.055f, 1.0f};
            if (style == ReloadStyle::SteamMagazine) {
                size = {0.05f, 0.05f, 0.12f};
                colour = {0.5f, 0.33f, 0.1f, 1.0f};
            } else if (style == ReloadStyle::Belt) {
                size = {0.09f, 0.11f, 0.13f};
                colour = {0.08f, 0.1f, 0.05f, 1.0f};
            } else if (pistol) {
                size = {0.022f, 0.11f, 0.035f};
            } else if (gun.magazine <= 49) {
                size = {0.025f, 0.16f + 0.002f * static_cast<float>(std::min<uint16_t>(gun.magazine, 40)),
                        0.055f};
            } else {
                size = {0.05f, 0.13f, 0.13f};
            }
            spawn_dropped_piece(store, p.T + h * p.Y + z * p.Z, size, colour, p.Y, p.Z, vp - 1.2f * p.U);
            return;
        }
        case ReloadStyle::StripperClip:
            spawn_dropped_piece(store, p.T + 0.03f * p.X + (my + 0.04f) * p.Y - 0.03f * p.Z,
                                {0.012f, 0.006f, 0.05f}, {0.35f, 0.3f, 0.2f, 1.0f}, p.Y, p.Z,
                                vp + 0.8f * p.U);
            return;
        case ReloadStyle::Cylinder:
        case ReloadStyle::BreakOpen: {
            const int spent =
                std::min(std::max(static_cast<int>(gun.magazine) - static_cast<int>(rounds), 1), 8);
            glm::vec3 size{0.011f, 0.011f, 0.032f};
            Colour colour{0.52f, 0.32f, 0.06f, 1.0f};
            if (gun.shell == "big") {
                size = {0.018f, 0.018f, 0.06f};
                colour = {0.58f, 0.36f, 0.07f, 1.0f};
            } else if (gun.shell == "shotshell") {
                size = {0.022f, 0.022f, 0.065f};
                colour = {0.42f, 0.02f, 0.015f, 1.0f};
            }
            for (int i = 0; i < spent; ++i) {
                EffectParticle c;
                c.position = p.T + my * p.Y + 0.02f * p.Z + r.pm3(0.015f);
                c.velocity = vp - (0.6f + 0.6f * r.abs1()) * p.U + 0.2f * p.F + r.pm3(0.35f);
                c.spin = r.pm3(9.0f);
                c.size = size;
                c.color = colour;
                c.material = kPlainParticle;
                c.life = 3.0f;
                c.gravity = 9.8f;
                c.collides = 1;
                c.marks = 1;
                c.mark_kind = 0;
                add_tracer(store, c);
            }
            return;
        }
        case ReloadStyle::PerRound:
        case ReloadStyle::Rocket:
        case ReloadStyle::MuzzleLoad:
            return;
    }
}

}  // namespace mf::game
