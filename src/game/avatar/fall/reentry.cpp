#include "game/avatar/fall/reentry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/effect_boxes.h"
#include "world/core/terrain_hash.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

// Red-hot, not white-hot: bright enough to glow, dim enough that an exposure raised for the dark
// of space does not wash it out to white.
const glm::vec4 kPlasmaTint{1.0f, 0.22f, 0.04f, 1.0f};
const glm::vec4 kPlasmaCore{1.3f, 0.4f, 0.08f, 1.0f};

void plasma_box(std::vector<models::PosedPart>& out, const glm::mat4& m, glm::vec4 tint) {
    out.push_back(effect_box_part(m, tint, world::kLightTile));
}

}  // namespace

float reentry_heat_target(glm::vec3 position, glm::vec3 velocity) {
    const float v = glm::length(velocity);
    if (!(velocity.y < -0.3f * v)) return 0.0f;
    const float density = std::exp(-std::max(position.y, 0.0f) / 1400.0f);
    return world::smooth01((density - 0.002f) / 0.08f) * world::smooth01((v - 150.0f) / 450.0f);
}

float reentry_burn_per_tick(float heat, float speed) {
    return heat * 0.16f * std::clamp(speed, 0.5f, 5.0f) / 60.0f;
}

void reentry_plasma_parts(glm::vec3 feet, glm::vec3 velocity, float heat, float t,
                          std::vector<models::PosedPart>& out) {
    if (!(heat > kReentryGlowHeat)) return;
    const float h = std::min(heat, 1.0f);
    const float len = glm::length(velocity);
    const glm::vec3 d =
        std::isfinite(1.0f / len) && len > 0.0f ? velocity / len : glm::vec3(0.0f, -1.0f, 0.0f);
    // Two axes across the motion.
    const glm::vec3 helper =
        std::fabs(d.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 e1 = glm::normalize(glm::cross(d, helper));
    const glm::vec3 e2 = glm::cross(e1, d);
    const glm::vec3 centre = feet + glm::vec3(0.0f, 0.9f, 0.0f);
    const glm::mat4 facing = turn_up_onto(d);
    const float size = 0.5f + 0.5f * h;
    // The ring of flames just ahead of the body.
    for (int k = 0; k < 14; ++k) {
        const float fk = float(k);
        const float phi = 0.4488f * fk + 2.3f * t;
        const float flicker = 0.8f + 0.2f * std::sin(1.7f * fk + 31.0f * t);
        const float rho = (0.75f + 0.1f * std::sin(fk + 9.0f * t)) * size;
        const glm::vec3 at = centre + (1.1f * size) * d + rho * (std::sin(phi) * e1 + std::cos(phi) * e2);
        plasma_box(out,
                   glm::translate(glm::mat4(1.0f), at) * facing *
                       glm::scale(glm::mat4(1.0f), glm::vec3(0.35f, 0.7f, 0.35f) * (size * flicker)),
                   kPlasmaTint);
    }
    // The bright cap of the shock in front.
    plasma_box(out,
               glm::translate(glm::mat4(1.0f), centre + (1.25f * size) * d) * facing *
                   glm::scale(glm::mat4(1.0f), glm::vec3(1.7f, 0.25f, 1.7f) * size),
               kPlasmaCore);
    // Sparks streaming back past the body.
    for (int k = 0; k < 20; ++k) {
        const float fk = float(k);
        float p = 0.618f * fk + (1.6f + 0.05f * fk) * t;
        p -= std::floor(p);
        const float a = 2.39996f * fk;
        const glm::vec3 at = centre + (0.8f - p * (3.0f + 5.0f * h)) * d * size +
                             (0.5f + 0.7f * p) * size * (std::sin(a) * e1 + std::cos(a) * e2);
        const float s = (0.28f * (1.0f - p) + 0.06f) * size;
        plasma_box(out,
                   glm::translate(glm::mat4(1.0f), at) * facing * glm::scale(glm::mat4(1.0f), glm::vec3(s)),
                   kPlasmaTint);
    }
}

}  // namespace mf::game
