#include "game/destruction/effect_boxes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/turns.h"

namespace mf::game {
namespace {

constexpr float kSmokeAlphaFloor = 4.0f / 255.0f;

}  // namespace

glm::vec4 glow_tint(glm::vec3 colour, float emission_code) {
    const float strength = emission_code >= 4.0f ? 4.0f : emission_code >= 2.0f ? 2.0f : 1.0f;
    return glm::vec4(colour * strength, emission_code);
}

models::PosedPart effect_box_part(const glm::mat4& model, glm::vec4 tint, uint32_t surface) {
    models::PosedPart p;
    p.model = model;
    p.tint = tint;
    p.packed_material = surface;
    p.shape = 0;
    return p;
}

glm::mat4 upright_cube(glm::vec3 at, float angle, float edge) {
    const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), at), angle, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(m, glm::vec3(std::max(edge, 0.0f)));
}

glm::mat4 turn_up_onto(glm::vec3 u) {
    if (u.y > 0.99999976f) return glm::mat4(1.0f);
    if (u.y < -0.99999976f) return glm::mat4_cast(glm::quat(-4.371139e-8f, 0.0f, 0.0f, -1.0f));
    return glm::mat4_cast(glm::normalize(glm::quat(1.0f + u.y, u.z, 0.0f, -u.x)));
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
        parts.push_back(effect_box_part(model, {p.color[0], p.color[1], p.color[2], alpha}, surface));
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
    parts.push_back(effect_box_part(model, colour, material == kGlowParticle ? kGlowSurface : kPlainSurface));
}

bool is_lamp_marker(const models::PosedPart& piece) {
    const float a = std::round(piece.tint.w);
    return piece.packed_material == kLampGlowMaterial && a >= 6.0f && a <= 11.0f;
}

void draw_glow_pieces(const std::vector<models::PosedPart>& pieces, std::vector<models::PosedPart>& parts,
                      std::vector<world::ShapeInstance>& instances) {
    for (const models::PosedPart& piece : pieces) {
        if (is_lamp_marker(piece)) {
            world::ShapeInstance lamp;
            lamp.transform = piece.model;
            lamp.params = piece.tint;
            lamp.kind = kLampGlowMaterial;
            lamp.shape = 0;
            instances.push_back(lamp);
            continue;
        }
        models::PosedPart drawn = piece;
        drawn.packed_material =
            piece.packed_material == kLampGlowMaterial ? world::kShineSurface : kPlainSurface;
        parts.push_back(drawn);
    }
}

}  // namespace mf::game
