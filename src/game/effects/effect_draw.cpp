#include "game/effects/effect_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/effects/water_drops.h"

namespace mf::game {
namespace {

constexpr float kPuffRange2 = 14400.0f;  // 120 blocks

float effect_fraction(float v) {
    return v - std::floor(v);
}

// The phase part of an emission code: the fraction, never below 0 nor up to 1.
float code_phase(float v) {
    return std::min(std::max(effect_fraction(v), 0.0f), 0.999f);
}

}  // namespace

void flame_parts(std::span<const world::FirePoint> flames, std::vector<models::PosedPart>& parts) {
    for (const world::FirePoint& f : flames) {
        const float k = (0.55f + 0.45f * f.strength) * f.size;
        const glm::vec3 foot(f.position[0], f.position[1], f.position[2]);
        const glm::mat4 model =
            glm::scale(glm::translate(glm::mat4(1.0f), foot + glm::vec3(0.0f, 0.8f * k, 0.0f)),
                       glm::vec3(k, 1.6f * k, k));
        const glm::vec3 colour(1.0f, 0.25f + 0.65f * std::clamp(f.strength, 0.0f, 1.0f), 0.0f);
        parts.push_back(effect_box_part(model, glow_tint(colour, 4.0f + code_phase(f.phase)), kGlowSurface));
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
                parts.push_back(effect_box_part(upright_cube(p.position, turn, (1.0f - 0.7f * e) * s),
                                                glow_tint({c, 0.42f * c, 0.06f * c}, 2.0f + code_phase(q)),
                                                kGlowSurface));
                break;
            }
            case 1: {  // smoke, growing as it rises
                const float v = 0.07f + 0.14f * e;
                const float edge = (1.0f - 0.5f * std::max(e - 0.65f, 0.0f) / 0.35f) * s;
                parts.push_back(effect_box_part(upright_cube(p.position, turn, edge),
                                                {v, 0.95f * v, 0.9f * v, 1.0f}, kPlainSurface));
                break;
            }
            case 2: {  // steam
                const float edge = (e + 0.6f) * s * (1.0f - std::max(e - 0.6f, 0.0f) / 0.4f);
                parts.push_back(effect_box_part(upright_cube(p.position, turn, edge),
                                                {0.88f, 0.9f, 0.92f, 1.0f}, kPlainSurface));
                break;
            }
            case 3: {  // a hot droplet
                const float k = 1.0f - 1.6f * e;
                const glm::mat4 model = upright_cube(p.position, turn, s);
                if (k > 0.05f) {
                    const float q = effect_fraction(0.41f * p.position.x + p.life);
                    parts.push_back(effect_box_part(
                        model, glow_tint({k, 0.35f * k, 0.05f * k}, 2.0f + code_phase(q)), kGlowSurface));
                } else {
                    parts.push_back(effect_box_part(model, {0.07f, 0.06f, 0.06f, 1.0f}, kPlainSurface));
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
        parts.push_back(effect_box_part(upright_cube(d.position, 0.0f, edge), {0.78f, 0.86f, 0.94f, 1.0f},
                                        kPlainSurface));
    }
}

void fire_and_water_parts(const EffectsState& effects, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    splash_parts(effects.splash.droplets, parts);
    water_drop_instances(effects.water.particles, parts);
    flame_parts(effects.flames, parts);
    fire_puff_parts(effects.fire_particles, eye, parts);
}

}  // namespace mf::game
