#include "game/effects/effect_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/turns.h"
#include "game/effects/water_drops.h"
#include "game/records/weapon_catalogue.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

constexpr float kPuffRange2 = 14400.0f;  // 120 blocks
constexpr float kSmokeAlphaFloor = 4.0f / 255.0f;

float effect_fraction(float v) {
    return v - std::floor(v);
}

// The phase part of an emission code: the fraction, never below 0 nor up to 1.
float code_phase(float v) {
    return std::min(std::max(effect_fraction(v), 0.0f), 0.999f);
}

models::PosedPart box_part(const glm::mat4& model, glm::vec4 tint, uint32_t surface) {
    models::PosedPart p;
    p.model = model;
    p.tint = tint;
    p.packed_material = surface;
    p.shape = 0;
    return p;
}

// A cube of edge `edge` centred on `at`, turned by `angle` about the vertical.
glm::mat4 upright_cube(glm::vec3 at, float angle, float edge) {
    const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), at), angle, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(m, glm::vec3(std::max(edge, 0.0f)));
}

}  // namespace

glm::vec4 glow_tint(glm::vec3 colour, float emission_code) {
    const float strength = emission_code >= 4.0f ? 4.0f : emission_code >= 2.0f ? 2.0f : 1.0f;
    return glm::vec4(colour * strength, emission_code);
}

void trail_vertices(std::span<const EffectParticle> particles, std::vector<models::PosedPart>& parts) {
    for (const EffectParticle& p : particles) {
        const float e = p.life > 0.0f ? p.age / p.life : 1.0f;
        glm::vec3 size;
        float alpha;
        uint32_t surface;
        if (p.material == kSmokeParticle) {
            alpha = std::min(p.age / 0.04f, 1.0f) * std::pow(std::max(1.0f - e, 0.0f), 1.4f) * p.opacity;
            if (!(alpha >= kSmokeAlphaFloor)) continue;
            alpha = std::min(alpha, 1.0f);
            const float s = 1.0f + p.growth * (0.25f * p.age + 2.2f * (1.0f - std::exp(-1.3f * p.age)));
            size = s * p.size;
            surface = kSmokeSurface;
        } else {
            const float f =
                p.pinned == 1 ? 1.0f - 0.7f * e : std::max(1.0f - std::max(e - 0.7f, 0.0f) / 0.3f, 0.0f);
            size = f * (1.0f + p.growth * p.age) * p.size;
            alpha = p.color[3];
            surface = p.material == kGlowParticle ? kGlowSurface : kPlainSurface;
        }
        if (!(std::min({size.x, size.y, size.z}) > 1e-4f)) continue;
        const glm::quat q(p.rotation[3], p.rotation[0], p.rotation[1], p.rotation[2]);
        const glm::mat4 model =
            glm::scale(glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(q), size);
        parts.push_back(box_part(model, {p.color[0], p.color[1], p.color[2], alpha}, surface));
    }
}

void push_streak_instance(std::vector<models::PosedPart>& parts, glm::vec3 centre, glm::vec3 direction,
                          float length, float width, glm::vec4 colour, uint32_t material) {
    const glm::vec3 d = unit_or(direction, {0.0f, 0.0f, -1.0f});
    const glm::vec3 up = std::fabs(d.y) > 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 x = glm::normalize(glm::cross(up, d));
    const glm::vec3 y = glm::cross(d, x);
    const glm::mat4 model(glm::vec4(x * width, 0.0f), glm::vec4(y * width, 0.0f), glm::vec4(d * length, 0.0f),
                          glm::vec4(centre, 1.0f));
    parts.push_back(box_part(model, colour, material == kGlowParticle ? kGlowSurface : kPlainSurface));
}

void ballistics_draw_instances(const Shot& shot, const GunSpec& gun, std::vector<models::PosedPart>& parts) {
    const glm::vec3 V = shot.position + shot.muzzle_offset * std::exp(-0.25f * shot.travelled);
    const glm::vec3 D = unit_or(shot.velocity, {0.0f, 0.0f, -1.0f});
    const glm::vec4 C(gun.tracer_color[0], gun.tracer_color[1], gun.tracer_color[2], 1.0f);
    const float T = shot.travelled;
    const std::string& t = gun.tracer;
    auto glow = [&](glm::vec3 at, float length, float width, glm::vec4 c) {
        push_streak_instance(parts, at, D, length, width, c, kGlowParticle);
    };
    auto plain = [&](glm::vec3 at, float length, float width, glm::vec4 c) {
        push_streak_instance(parts, at, D, length, width, c, kPlainParticle);
    };
    if (t == "fat" || t == "thin" || t == "glow") {
        const float cap = t == "fat" ? 3.0f : t == "thin" ? 1.2f : 2.0f;
        const float L = std::min(T + 0.3f, cap);
        glow(V - D * (0.5f * L), L, t == "fat" ? 0.028f : t == "thin" ? 0.008f : 0.014f, C);
        if (t == "glow") glow(V - 0.15f * D, 0.3f, 0.024f, glm::vec4(1.4f * glm::vec3(C), 1.0f));
    } else if (t == "nail") {
        plain(V - 0.05f * D, 0.1f, 0.01f, {0.3f, 0.3f, 0.32f, 1.0f});
    } else if (t == "spark") {
        glow(V, 0.08f, 0.03f, C);
    } else if (t == "flare") {
        const float edge = (1.0f + 0.25f * std::sin(40.0f * shot.age)) * (shot.state == 1 ? 0.09f : 0.07f);
        parts.push_back(box_part(upright_cube(V, 5.0f * shot.age, edge), glm::vec4(1.5f * glm::vec3(C), 1.0f),
                                 kGlowSurface));
    } else if (t == "dotted") {
        if (T > 0.0f) glow(V - 0.2f * D, 0.35f, 0.014f, C);
        if (T > 0.7f) glow(V - 0.9f * D, 0.35f, 0.014f, C);
        if (T > 1.4f) glow(V - 1.6f * D, 0.35f, 0.014f, C);
    } else if (t == "rocket") {
        plain(V, 0.55f, 0.075f, {0.06f, 0.08f, 0.03f, 1.0f});
        plain(V + 0.33f * D, 0.12f, 0.06f, {0.12f, 0.12f, 0.12f, 1.0f});
        glow(V - 0.45f * D, 0.4f * (0.8f + 0.2f * std::sin(50.0f * shot.age)), 0.06f, C);
    } else if (t == "harpoon") {
        plain(V - 0.45f * D, 0.9f, 0.018f, {0.25f, 0.26f, 0.28f, 1.0f});
        plain(V + 0.02f * D, 0.09f, 0.04f, {0.4f, 0.42f, 0.45f, 1.0f});
    } else if (t == "smoke_trail") {
        plain(V, 0.1f, 0.06f, {0.05f, 0.06f, 0.04f, 1.0f});
        glow(V - 0.08f * D, 0.04f, 0.03f, C);
    } else if (shot.state == 0 && gun.velocity < 260.0f) {
        plain(V, 0.03f, 0.025f, {0.03f, 0.03f, 0.03f, 1.0f});
    }
}

void bullet_decal_parts(std::span<const BulletDecal> decals, std::vector<models::PosedPart>& parts) {
    for (const BulletDecal& m : decals) {
        const glm::vec3 n = unit_or(m.normal, {0.0f, 1.0f, 0.0f});
        // A thin square lying on the face, turned about the normal, just clear of it.
        const glm::vec3 helper =
            std::fabs(n.y) > 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 u0 = glm::normalize(glm::cross(helper, n)), v0 = glm::cross(n, u0);
        const float c = std::cos(m.angle), s = std::sin(m.angle);
        const glm::vec3 u = c * u0 + s * v0, v = c * v0 - s * u0;
        const glm::vec3 at = m.point + 0.004f * n;
        const glm::vec4 tint(m.color[0], m.color[1], m.color[2], 1.0f);
        if (m.glass) {
            // A crack: two thin crossed strips.
            for (const auto& [a, b] : {std::pair{u, v}, std::pair{v, u}})
                parts.push_back(
                    box_part(glm::mat4(glm::vec4(a * m.size, 0.0f), glm::vec4(b * (0.12f * m.size), 0.0f),
                                       glm::vec4(n * 0.002f, 0.0f), glm::vec4(at, 1.0f)),
                             glm::vec4(0.85f, 0.9f, 0.95f, 1.0f), kPlainSurface));
            continue;
        }
        parts.push_back(box_part(glm::mat4(glm::vec4(u * m.size, 0.0f), glm::vec4(v * m.size, 0.0f),
                                           glm::vec4(n * 0.002f, 0.0f), glm::vec4(at, 1.0f)),
                                 tint, kPlainSurface));
    }
}

void energy_shot_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts) {
    for (const EnergyBeam& b : weapons.energy_beams) {
        if (!b.live || !(b.life > 0.0f)) continue;
        const glm::vec3 d = b.end - b.start;
        const float fade = std::clamp(1.0f - b.age / b.life, 0.0f, 1.0f);
        const glm::vec3 rgb(b.colour[0], b.colour[1], b.colour[2]);
        push_streak_instance(parts, 0.5f * (b.start + b.end), d, glm::length(d),
                             b.width * (0.5f + 0.5f * fade), glow_tint(rgb * fade, 4.0f), kGlowParticle);
        // A flame's tongue would leave only a pointed stub of the rod near the muzzle.
        parts.back().packed_material = world::kShineSurface;
    }
    for (const ScorchMark& m : weapons.energy_scorches) {
        // A flat square on the face, bright at first and cooling to its base colour over 1.2 s.
        const glm::vec3 n(m.normal[0], m.normal[1], m.normal[2]);
        const glm::vec3 helper =
            std::fabs(n.y) > 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 u = glm::normalize(glm::cross(helper, n)), v = glm::cross(n, u);
        const float t = std::clamp(m.age / 1.2f, 0.0f, 1.0f);
        const glm::vec3 glow(m.glow[0], m.glow[1], m.glow[2]), base(m.base[0], m.base[1], m.base[2]);
        const glm::mat4 model(glm::vec4(u * (2.0f * m.size), 0.0f), glm::vec4(v * (2.0f * m.size), 0.0f),
                              glm::vec4(n * 0.002f, 0.0f), glm::vec4(m.position + 0.005f * n, 1.0f));
        // A flat mark takes the plain surface: the glowing one shapes its boxes into flames.
        parts.push_back(box_part(model, glm::vec4(glow * (1.0f - t) + base * t, 1.0f), kPlainSurface));
    }
    for (const EnergySpark& s : weapons.energy_sparks) {
        const float fade = s.life > 0.0f ? std::clamp(1.0f - s.age / s.life, 0.0f, 1.0f) : 0.0f;
        parts.push_back(box_part(upright_cube(s.position, 0.0f, 2.0f * s.size * (0.4f + 0.6f * fade)),
                                 glow_tint(glm::vec3(s.rgb[0], s.rgb[1], s.rgb[2]), 2.0f),
                                 world::kShineSurface));
    }
}

void gun_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts) {
    trail_vertices(weapons.gun_effects.list.particles, parts);
    energy_shot_parts(weapons, parts);
    const GunCatalog& catalogue = gun_catalog();
    for (const Shot& shot : weapons.gun.shots)
        if (shot.gun < catalogue.guns.size())
            ballistics_draw_instances(shot, catalogue.guns[shot.gun], parts);
    bullet_decal_parts(weapons.gun.decals, parts);
}

void flame_parts(std::span<const world::FirePoint> flames, std::vector<models::PosedPart>& parts) {
    for (const world::FirePoint& f : flames) {
        const float k = (0.55f + 0.45f * f.strength) * f.size;
        const glm::vec3 foot(f.position[0], f.position[1], f.position[2]);
        const glm::mat4 model =
            glm::scale(glm::translate(glm::mat4(1.0f), foot + glm::vec3(0.0f, 0.8f * k, 0.0f)),
                       glm::vec3(k, 1.6f * k, k));
        const glm::vec3 colour(1.0f, 0.25f + 0.65f * std::clamp(f.strength, 0.0f, 1.0f), 0.0f);
        parts.push_back(box_part(model, glow_tint(colour, 4.0f + code_phase(f.phase)), kGlowSurface));
    }
}

void fire_puff_parts(std::span<const FireParticle> puffs, glm::vec3 eye,
                     std::vector<models::PosedPart>& parts) {
    for (const FireParticle& p : puffs) {
        const glm::vec3 d = p.position - eye;
        if (!(glm::dot(d, d) <= kPuffRange2)) continue;
        const float e = p.life > 0.0f ? p.age / p.life : 1.0f;
        const float s = p.size;
        const float turn = 2.3f * p.age + p.position.x;
        switch (p.kind) {
            case 0: {  // an ember
                const float c = 1.0f - 0.6f * e;
                const float q = effect_fraction(0.53f * p.position.x + p.life);
                parts.push_back(box_part(upright_cube(p.position, turn, (1.0f - 0.7f * e) * s),
                                         glow_tint({c, 0.42f * c, 0.06f * c}, 2.0f + code_phase(q)),
                                         kGlowSurface));
                break;
            }
            case 1: {  // smoke, growing as it rises
                const float v = 0.07f + 0.14f * e;
                const float edge = (1.0f - 0.5f * std::max(e - 0.65f, 0.0f) / 0.35f) * s;
                parts.push_back(box_part(upright_cube(p.position, turn, edge), {v, 0.95f * v, 0.9f * v, 1.0f},
                                         kPlainSurface));
                break;
            }
            case 2: {  // steam
                const float edge = (e + 0.6f) * s * (1.0f - std::max(e - 0.6f, 0.0f) / 0.4f);
                parts.push_back(box_part(upright_cube(p.position, turn, edge), {0.88f, 0.9f, 0.92f, 1.0f},
                                         kPlainSurface));
                break;
            }
            case 3: {  // a hot droplet
                const float k = 1.0f - 1.6f * e;
                const glm::mat4 model = upright_cube(p.position, turn, s);
                if (k > 0.05f) {
                    const float q = effect_fraction(0.41f * p.position.x + p.life);
                    parts.push_back(box_part(
                        model, glow_tint({k, 0.35f * k, 0.05f * k}, 2.0f + code_phase(q)), kGlowSurface));
                } else {
                    parts.push_back(box_part(model, {0.07f, 0.06f, 0.06f, 1.0f}, kPlainSurface));
                }
                break;
            }
            default:
                break;
        }
    }
}

void splash_parts(std::span<const SplashDroplet> droplets, std::vector<models::PosedPart>& parts) {
    for (const SplashDroplet& d : droplets) {
        const float e = d.life > 0.0f ? std::clamp(d.age / d.life, 0.0f, 1.0f) : 1.0f;
        const float edge = d.size * (1.0f - 0.6f * e);
        if (!(edge > 1e-4f)) continue;
        parts.push_back(
            box_part(upright_cube(d.position, 0.0f, edge), {0.78f, 0.86f, 0.94f, 1.0f}, kPlainSurface));
    }
}

void fire_and_water_parts(const EffectsState& effects, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    splash_parts(effects.splash.droplets, parts);
    water_drop_instances(effects.water_drops, parts);
    flame_parts(effects.flames, parts);
    fire_puff_parts(effects.fire_particles, eye, parts);
}

}  // namespace mf::game
