#include "game/weapons/guns/gun_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <utility>

#include "game/destruction/effect_boxes.h"
#include "game/destruction/turns.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {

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
        parts.push_back(effect_box_part(upright_cube(V, 5.0f * shot.age, edge),
                                        glm::vec4(1.5f * glm::vec3(C), 1.0f), kGlowSurface));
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

void muzzle_light_piece(const WeaponsState& weapons, std::vector<models::PosedPart>& pieces) {
    if (!weapons.shining_muzzle) return;
    const MuzzleLight& m = *weapons.shining_muzzle;
    const float glow = 2.0f * m.strength;
    pieces.push_back(
        effect_box_part(glm::mat4(glm::vec4(0.02f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.02f, 0.0f, 0.0f),
                                  glm::vec4(0.0f, 0.0f, 0.02f, 0.0f), glm::vec4(m.position, 1.0f)),
                        {glow, glow, glow, static_cast<float>(m.kind)}, kGlowParticle));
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
                parts.push_back(effect_box_part(
                    glm::mat4(glm::vec4(a * m.size, 0.0f), glm::vec4(b * (0.12f * m.size), 0.0f),
                              glm::vec4(n * 0.002f, 0.0f), glm::vec4(at, 1.0f)),
                    glm::vec4(0.85f, 0.9f, 0.95f, 1.0f), kPlainSurface));
            continue;
        }
        parts.push_back(effect_box_part(glm::mat4(glm::vec4(u * m.size, 0.0f), glm::vec4(v * m.size, 0.0f),
                                                  glm::vec4(n * 0.002f, 0.0f), glm::vec4(at, 1.0f)),
                                        tint, kPlainSurface));
    }
}

void gun_parts(const WeaponsState& weapons, std::vector<models::PosedPart>& parts) {
    trail_vertices(weapons.gun_effects.list.particles, parts);
    const GunCatalog& catalogue = gun_catalog();
    for (const Shot& shot : weapons.gun.shots)
        if (shot.gun < catalogue.guns.size())
            ballistics_draw_instances(shot, catalogue.guns[shot.gun], parts);
    bullet_decal_parts(weapons.gun.decals, parts);
}

}  // namespace mf::game
