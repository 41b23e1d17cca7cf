// The world's flying debris pieces (chips, sparks and shards) and what break-ups leave in the air,
// drawn for the frame's objects.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/effect_boxes.h"
#include "game/records/effects_state.h"
#include "game/records/wreck_effects.h"
#include "game/ships/draw/ships_draw.h"

namespace mf::game {

namespace {
constexpr uint32_t kGlassShardSurface = 14;  // the glass tile

bool within(glm::vec3 p, glm::vec3 eye, float r2) {
    const glm::vec3 d = p - eye;
    return glm::dot(d, d) <= r2;
}
}  // namespace

void draw_flying_debris(const DebrisPiece& piece, std::vector<models::PosedPart>& parts) {
    const float g =
        piece.initial_life > 0.0f ? std::clamp(piece.life / (piece.initial_life * 0.35f), 0.0f, 1.0f) : 0.0f;
    const auto& q = piece.orientation;
    const glm::mat3 r = glm::mat3_cast(glm::quat(q[3], q[0], q[1], q[2]));
    glm::mat4 m(1.0f);
    for (int i = 0; i < 3; ++i)
        m[i] = glm::vec4(r[i] * (piece.size[i] * g), 0.0f);
    m[3] = glm::vec4(piece.position, 1.0f);
    const glm::vec4 tint{piece.color[0], piece.color[1], piece.color[2], piece.color[3]};
    // A glass shard shows the glass tile.
    parts.push_back(effect_box_part(m, tint, piece.glass == 1 ? kGlassShardSurface : kPlainSurface));
}

void draw_wreck_effects(const WreckEffects& effects, glm::vec3 eye, float far_view_distance,
                        std::vector<models::PosedPart>& parts) {
    const float radius = wreck_cull_radius(far_view_distance);
    const float r2 = radius * radius;
    for (const WreckChunk& c : effects.chunks) {
        if (!within(c.position, eye, r2)) continue;
        const float f = std::max(1.0f - std::clamp((c.age - 62.0f) / 8.0f, 0.0f, 1.0f), 0.05f);
        const auto& q = c.rotation;
        const glm::mat3 r = glm::mat3_cast(glm::quat(q[3], q[0], q[1], q[2]));
        glm::mat4 m(1.0f);
        for (int i = 0; i < 3; ++i)
            m[i] = glm::vec4(r[i] * (c.size[i] * f), 0.0f);
        m[3] = glm::vec4(c.position, 1.0f);
        parts.push_back(effect_box_part(m, glm::vec4(c.tint, 1.0f), kPlainSurface));
    }
    for (const WreckPuff& p : effects.puffs) {
        if (!(p.age >= 0.0f) || !within(p.position, eye, r2)) continue;
        const float s = p.scale, g = p.age;
        if (p.smoke) {
            const float k = g / 6.0f;
            const float v = 0.1f * k + 0.12f;
            parts.push_back(effect_box_part(upright_cube(p.position, s, (1.4f * k + 0.6f) * s),
                                            {v, v, 1.05f * v, 1.0f}, kPlainSurface));
        } else {
            // The glowing surface: colours above 1 shine as hot light.
            const float q = g / 1.6f, w = std::max(1.0f - q, 0.0f);
            parts.push_back(
                effect_box_part(upright_cube(p.position, 3.0f * s, (0.9f * std::sqrt(q) + 0.3f) * s),
                                {3.2f * w + 0.2f, 1.5f * w * w + 0.05f, 0.3f * w * w, 1.0f}, kGlowSurface));
        }
    }
}

}  // namespace mf::game
