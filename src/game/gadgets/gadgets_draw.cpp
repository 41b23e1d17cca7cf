#include "game/gadgets/gadgets_draw.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/core/glow.h"
#include "game/core/player.h"
#include "game/destruction/effect_boxes.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "models/held/energy_models.h"
#include "models/held/held_gear.h"

namespace mf::game {
namespace {

constexpr float kTau = 6.2831855f;

glm::vec3 as_vec(const saved::Cell& c) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

float frac(float t) {
    return t - std::floor(t);
}

struct Pieces {
    std::vector<models::PosedPart>& out;

    void box(glm::vec3 at, float s, glm::vec4 tint) {
        out.push_back(effect_box_part(glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(s)), tint,
                                      kGadgetGlowMaterial));
    }
    void segment(glm::vec3 a, glm::vec3 b, float w, glm::vec3 c, float k) {
        out.push_back(glow_segment(a, b, w, c, k));
    }
    void lamp(glm::vec3 at, glm::vec3 c) {
        box(at, 0.02f,
            {2.0f * c.x, 2.0f * c.y, 2.0f * c.z, static_cast<float>(lamp_kind_for_colour(c.x, c.y, c.z))});
    }
};

// The gadget model of `item` placed in the world at `frame` (pointing down −z).
void gadget_model(Slot item, const glm::mat4& frame, std::vector<models::PosedPart>& out) {
    models::EnergyLook look;
    const GadgetSpec& g = gadget_spec(item - kFirstGadget);
    look.gadget = static_cast<models::EnergyGadget>(g.index);
    if (const models::BakedEnergyModel* baked = models::baked_energy_model(g.id)) {
        look.baked_shape = baked->shape;
        look.baked_material = baked->material;
    }
    models::carried_energy_model(look, frame, out);
}

glm::mat4 turned(glm::vec3 at, float angle, float scale) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), angle, glm::vec3(0.0f, 1.0f, 0.0f)),
                      glm::vec3(scale));
}

void hook(Pieces& p, const GadgetsState& g, const GadgetDrawView& v) {
    const GrappleLine& h = g.grapple;
    if (h.state == -2) return;
    const glm::vec3 M = v.muzzle, H = h.hook;
    const float sag = h.state == -1 ? 0.3f : std::clamp((h.length - glm::length(M - H)) * 0.25f, 0.0f, 1.0f);
    const glm::vec3 C = 0.5f * (M + H) - glm::vec3(0.0f, 0.6f * sag, 0.0f);
    p.segment(M, C, 0.018f, {0.25f, 0.2f, 0.15f}, 0.35f);
    p.segment(C, H, 0.018f, {0.25f, 0.2f, 0.15f}, 0.35f);
    p.box(H, 0.09f, {0.36f, 0.372f, 0.396f, 1.0f});
    p.box(H, 0.04f, {2.25f, 1.5f, 0.5f, 1.0f});
}

void pads(Pieces& p, const GadgetsState& g, const GadgetDrawView& v, std::vector<models::PosedPart>& models) {
    const size_t n = g.pads.size();
    std::optional<glm::vec3> nearest;
    float nearest_d = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 c = as_vec(g.pads[i]);
        const glm::vec3 P = c + glm::vec3(0.5f, 0.06f, 0.5f);
        gadget_model(
            item::TeleportPad,
            glm::scale(glm::translate(glm::mat4(1.0f), c + glm::vec3(0.5f, 0.04f, 0.55f)), glm::vec3(1.6f)),
            models);
        const bool paired = (i ^ 1u) < n;
        const float fi = static_cast<float>(i);
        const float b = paired ? 2.5f + 0.8f * std::sin(3.0f * v.clock + fi) : 0.8f;
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * kTau / 8.0f + 1.5f * v.clock;
            p.box({P.x + 0.38f * std::cos(a), P.y + 0.04f, P.z + 0.38f * std::sin(a)}, 0.05f,
                  {0.1f * b, 0.85f * b, b, 1.0f});
        }
        if (paired) {
            const float f = frac(0.37f * fi + 0.8f * v.clock);
            p.box(P + glm::vec3(0.0f, 1.6f * f, 0.0f), (1.0f - f) * 0.03f + 0.01f, {0.3f, 2.55f, 3.0f, 1.0f});
        }
        const float d = glm::length(P - v.feet);
        if (!nearest || d < nearest_d) {
            nearest = P;
            nearest_d = d;
        }
    }
    if (nearest && nearest_d < 20.0f) p.lamp(*nearest + glm::vec3(0.0f, 0.3f, 0.0f), {0.1f, 0.85f, 1.0f});
}

void portals(Pieces& p, const GadgetsState& g, float clock) {
    for (uint8_t slot : {0, 1}) {
        const saved::PortalEnd* end = nullptr;
        for (const saved::PortalEnd& e : g.portals)
            if (std::get<2>(e) == slot) end = &e;
        if (!end) continue;
        const glm::vec3 n = as_vec(std::get<1>(*end));
        const glm::vec3 O = as_vec(std::get<0>(*end)) + glm::vec3(0.5f) + 0.51f * n;
        const std::array<float, 3> rgb = portal_colour(slot);
        const glm::vec3 C{rgb[0], rgb[1], rgb[2]};
        glm::vec3 A{1.0f, 0.0f, 0.0f}, B;
        float a = 0.6f, b = 0.6f;
        if (n.y == 0.0f) {
            A = glm::normalize(glm::vec3(-n.z, 0.0f, n.x));
            B = glm::normalize(glm::cross(A, n));
            a = 0.55f;
            b = 0.95f;
        } else {
            B = glm::normalize(glm::cross(n, A));
        }
        p.out.push_back(
            effect_box_part(glm::mat4(glm::vec4(1.9f * a * A, 0.0f), glm::vec4(1.9f * b * B, 0.0f),
                                      glm::vec4(0.01f * n, 0.0f), glm::vec4(O, 1.0f)),
                            glm::vec4(0.25f * C, 1.0f), kGadgetGlowMaterial));
        const auto Q = [&](float t) {
            return O + 0.01f * n +
                   (1.0f + 0.04f * std::sin(5.0f * t + 6.0f * clock)) *
                       (a * std::cos(t) * A + b * std::sin(t) * B);
        };
        for (int i = 1; i <= 24; ++i)
            p.segment(Q(kTau * static_cast<float>(i - 1) / 24.0f), Q(kTau * static_cast<float>(i) / 24.0f),
                      0.07f, C, 3.2f);
        p.lamp(O + 0.3f * n, C);
    }
}

void blink_marker(Pieces& p, const GadgetsState& g, const GadgetDrawView& v) {
    if (v.held != item::Teleporter || !g.teleport_target_ok) return;
    const glm::vec3 m = g.blink_marker;
    const float f = g.blink_cooldown <= 0.0f ? 2.5f : 0.6f;
    for (int k = 0; k < 10; ++k) {
        const float a = kTau * static_cast<float>(k) / 10.0f + 2.0f * v.clock;
        p.box(m + glm::vec3(0.4f * std::cos(a), 0.05f, 0.4f * std::sin(a)), 0.05f,
              {0.55f * f, 0.15f * f, f, 1.0f});
    }
    p.segment(m, m + glm::vec3(0.0f, 1.8f, 0.0f), 0.015f, {0.55f, 0.15f, 1.0f}, 0.6f * f);
}

void drone(Pieces& p, const GadgetsState& g, const GadgetDrawView& v,
           std::vector<models::PosedPart>& models) {
    const Drone& d = g.drone;
    if (!(d.active & 0xFF)) return;
    const float a = 0.5f * std::atan2(d.velocity.x, 8.0f) - v.view_yaw;
    gadget_model(item::Drone, turned(d.position, a, 1.4f), models);
    p.lamp(d.position - glm::vec3(0.0f, 0.2f, 0.0f), {0.3f, 0.95f, 1.0f});
}

void scan(Pieces& p, const GadgetsState& g, float clock) {
    if (!g.scan) return;
    const ScanResult& s = *g.scan;
    const glm::vec3 c = s.centre;
    if (s.age < 1.2f) {
        const float w = 2.0f * (1.0f - s.age / 1.2f);
        for (int k = 0; k < 48; ++k) {
            const float a = kTau * static_cast<float>(k) / 48.0f;
            p.box({c.x + 40.0f * s.age * std::cos(a), c.y - 0.8f, c.z + 40.0f * s.age * std::sin(a)}, 0.12f,
                  {0.25f * w, w, 0.35f * w, 1.0f});
        }
    }
    const float f = 1.0f - s.age / 8.0f;
    for (const ScanMark& m : s.marks) {
        if (m.is_creature)
            p.box(m.position + glm::vec3(0.0f, 1.3f + 0.1f * std::sin(3.0f * clock), 0.0f), 0.14f,
                  {2.5f * f, 0.75f * f, 0.375f * f, 1.0f});
        else
            p.box(m.position, 1.04f, {0.045f * f, 0.18f * f, 0.063f * f, 1.0f});
    }
}

void shield(Pieces& p, const GadgetsState& g, const GadgetDrawView& v) {
    if (!g.shield_up && !(g.shield_hit_flash > 0.0f)) return;
    const float h = g.shield_hit_flash / 0.35f;
    const glm::vec3 S = v.feet + glm::vec3(0.0f, 1.0f, 0.0f);
    const bool first = v.view_mode == 0;
    const int N = first ? 8 : 18;
    const glm::vec3 V{std::sin(v.view_yaw) * std::cos(v.view_pitch), std::sin(v.view_pitch),
                      -std::cos(v.view_yaw) * std::cos(v.view_pitch)};
    const float e = 1.5f + 3.0f * h;
    for (int j = 0; j < N; ++j) {
        const int row = (7 * j) % 5;
        const float y = static_cast<float>(row) / 5.0f * 1.8f - 0.9f;
        const float r = 1.1f * std::sqrt(std::max(1.0f - (y / 1.2f) * (y / 1.2f), 0.2f));
        const float a = kTau * static_cast<float>(j) / static_cast<float>(N) + 0.9f * v.clock;
        const glm::vec3 D = S + glm::vec3(r * std::cos(a), y, r * std::sin(a));
        if (first && !(glm::dot(D - v.eye, V) > 0.2f)) continue;
        p.box(D, 0.05f + 0.05f * h, {0.25f * e, 0.65f * e, e, 1.0f});
    }
    if (h > 0.0f && !first) {
        for (int k = 0; k < 6; ++k) {
            const float a0 = 1.047f * static_cast<float>(k), a1 = 1.047f * static_cast<float>(k + 1);
            p.segment(S + glm::vec3(1.1f * std::cos(a0), -0.22f, 1.1f * std::sin(a0)),
                      S + glm::vec3(1.1f * std::cos(a1), 0.33f, 1.1f * std::sin(a1)), 0.03f,
                      {0.25f, 0.65f, 1.0f}, 3.0f * h);
        }
    }
}

void worn(Pieces& p, const GadgetsState& gadgets, const GadgetDrawView& v,
          std::vector<models::PosedPart>& models) {
    const float psi = v.body_yaw;
    const glm::vec3 F{std::sin(psi), 0.0f, -std::cos(psi)}, R{std::cos(psi), 0.0f, std::sin(psi)};
    const glm::vec3 K = v.feet + glm::vec3(0.0f, 1.15f, 0.0f) - 0.3f * F;
    const bool first = v.view_mode == 0;
    if (gadgets.jetpack_thrust) {
        for (float sigma : {-1.0f, 1.0f}) {
            const glm::vec3 N = K + 0.12f * sigma * R - glm::vec3(0.0f, 0.35f, 0.0f);
            for (int k = 0; k < 5; ++k) {
                const float g =
                    std::abs(std::fmod(9.0f * v.clock + 0.2f * static_cast<float>(k) + sigma, 1.0f));
                const float e = (1.0f - g) * 4.0f + 0.5f;
                p.box(N - glm::vec3(0.0f, 0.7f * g, 0.0f), (1.0f - g) * 0.09f + 0.02f,
                      {e, 0.45f * e, 0.08f * e, 1.0f});
            }
        }
        p.lamp(K - glm::vec3(0.0f, 0.6f, 0.0f), {1.0f, 0.45f, 0.08f});
        if (!first && v.held != item::Jetpack) gadget_model(item::Jetpack, turned(K, -psi, 1.0f), models);
    }
    if (v.gliding && !first) {
        const glm::vec3 G = v.feet + glm::vec3(0.0f, 2.05f, 0.0f);
        p.segment(G - 1.4f * R, G + 1.4f * R, 0.06f, {0.9f, 0.45f, 0.1f}, 0.5f);
        for (int k = -3; k <= 3; ++k) {
            const float ak = static_cast<float>(std::abs(k));
            const glm::vec3 at =
                G + 0.4f * static_cast<float>(k) * R - glm::vec3(0.0f, 0.04f * ak, 0.0f) + 0.1f * F;
            p.out.push_back(effect_box_part(
                glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), -psi, glm::vec3(0, 1, 0)),
                           glm::vec3(0.4f, 0.02f, 0.9f - 0.08f * ak)),
                k % 2 == 0 ? glm::vec4(0.85f, 0.38f, 0.08f, 1.0f) : glm::vec4(0.9f, 0.88f, 0.82f, 1.0f),
                kPlainSurface));
        }
    }
    if (gadgets.boots_on && !first) {
        const float s = 0.07f + 0.015f * std::sin(6.0f * v.clock);
        p.box(v.feet - 0.11f * R + glm::vec3(0.0f, 0.02f, 0.0f), s, {0.36f, 0.9f, 1.8f, 1.0f});
        p.box(v.feet + 0.11f * R + glm::vec3(0.0f, 0.02f, 0.0f), s, {0.36f, 0.9f, 1.8f, 1.0f});
    }
}

void flashes(Pieces& p, const GadgetsState& g) {
    for (const TeleportRing& r : g.teleport_rings) {
        const float f = 1.0f - r.age / 0.8f;
        const float rho = 1.2f * r.age + 0.3f;
        const float s = 0.08f * f + 0.01f;
        const float e = 3.0f * f + 0.5f;
        for (int k = 0; k < 16; ++k) {
            const float fk = static_cast<float>(k);
            const float a = kTau * fk / 16.0f + 3.0f * r.age;
            p.box({r.position.x + rho * std::cos(a), r.position.y + 0.2f + 1.6f * (fk / 16.0f) * (1.0f - f),
                   r.position.z + rho * std::sin(a)},
                  s, {e * r.colour[0], e * r.colour[1], e * r.colour[2], 1.0f});
        }
    }
    if (!g.teleport_rings.empty()) {
        const TeleportRing& last = g.teleport_rings.back();
        p.lamp(last.position + glm::vec3(0.0f, 1.0f, 0.0f), {last.colour[0], last.colour[1], last.colour[2]});
    }
}

}  // namespace

models::PosedPart glow_segment(glm::vec3 a, glm::vec3 b, float w, glm::vec3 c, float k) {
    const float L = std::max(glm::length(b - a), 0.001f);
    const glm::vec3 d = (b - a) / L;
    return effect_box_part(
        glm::scale(glm::translate(glm::mat4(1.0f), 0.5f * (a + b)) * glm::mat4_cast(rotation_arc_from_y(d)),
                   glm::vec3(w, L, w)),
        glm::vec4(k * c, 1.0f), kGadgetGlowMaterial);
}

void gadget_draw_instances(const GadgetsState& g, const GadgetDrawView& v,
                           std::vector<models::PosedPart>& pieces, std::vector<models::PosedPart>& models) {
    Pieces p{pieces};
    hook(p, g, v);
    pads(p, g, v, models);
    portals(p, g, v.clock);
    blink_marker(p, g, v);
    drone(p, g, v, models);
    scan(p, g, v.clock);
    shield(p, g, v);
    worn(p, g, v, models);
    flashes(p, g);
}

GadgetDrawView gadget_draw_view(const Player& player, float clock, Slot held, glm::vec3 muzzle, glm::vec3 eye,
                                uint8_t gliding) {
    GadgetDrawView v;
    v.feet = player.position;
    v.body_yaw = player.body_yaw;
    v.view_yaw = player.yaw;
    v.view_pitch = player.pitch;
    v.clock = clock;
    v.view_mode = player.camera_mode;
    v.held = held;
    v.muzzle = muzzle;
    v.eye = eye;
    v.gliding = gliding;
    return v;
}

void gadget_parts(const GadgetsState& gadgets, const GadgetDrawView& view,
                  std::vector<models::PosedPart>& parts, std::vector<world::ShapeInstance>& instances) {
    std::vector<models::PosedPart> pieces;
    gadget_draw_instances(gadgets, view, pieces, parts);
    draw_glow_pieces(pieces, parts, instances);
}

}  // namespace mf::game
