// The ships' effects drawn for the frame's objects: the particles of fire, smoke, steam and spray,
// the foam marks on the water, and the debris pieces with their flames.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>

#include "base/hash.h"
#include "base/panic.h"
#include "game/destruction/effect_boxes.h"
#include "game/ships/draw/ships_draw.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/ships/trouble/ship_effects.h"
#include "models/animated.h"
#include "models/posing.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

constexpr uint32_t kFoamSurface = 63;

float fraction_of(float v) {
    return v - std::floor(v);
}

uint64_t flame_clock(float age) {
    const double t = static_cast<double>(age) * 30.0;
    if (!(t > 0.0)) return 0;
    if (t >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(t);
}

}  // namespace

void draw_ship_particles(const ShipEffects& fx, std::vector<models::PosedPart>& parts) {
    for (const ShipParticle& p : fx.particles) {
        const float e = p.life > 0.0f ? p.age / p.life : 1.0f;
        const float s = p.size;
        const float turn = 2.3f * p.age + p.position.x;
        switch (p.kind) {
            case kFlame: {
                const float k = (1.0f - 0.55f * e) * s;
                const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), p.position),
                                               glm::vec3(1.15f, 1.84f, 1.15f) * k);
                const float phase = std::min(
                    fraction_of(0.37f * p.position.x + 0.71f * p.position.z + 3.1f * p.life), 0.999f);
                parts.push_back(effect_box_part(
                    m,
                    glow_tint({1.0f, 0.25f + 0.65f * std::clamp(1.0f - e, 0.0f, 1.0f), 0.0f}, 4.0f + phase),
                    kGlowSurface));
                break;
            }
            case kSmoke: {
                const float v = 0.06f + 0.16f * e;
                const float edge = std::max((1.0f - 0.5f * std::max(e - 0.65f, 0.0f) / 0.35f) * s, 0.0f);
                parts.push_back(effect_box_part(upright_cube(p.position, turn, edge),
                                                {v, 0.95f * v, 0.9f * v, 1.0f}, kPlainSurface));
                break;
            }
            case kEmber: {
                const float c = 1.0f - 0.6f * e;
                const float q = std::min(fraction_of(0.53f * p.position.x + p.life), 0.999f);
                parts.push_back(
                    effect_box_part(upright_cube(p.position, turn, std::max((1.0f - 0.7f * e) * s, 0.0f)),
                                    glow_tint({c, 0.42f * c, 0.06f * c}, 2.0f + q), kGlowSurface));
                break;
            }
            case kSteam: {
                const float edge = std::max((e + 0.6f) * s * (1.0f - std::max(e - 0.6f, 0.0f) / 0.4f), 0.0f);
                parts.push_back(effect_box_part(upright_cube(p.position, turn, edge),
                                                {0.88f, 0.9f, 0.92f, 1.0f}, kPlainSurface));
                break;
            }
            case kSpray:
                parts.push_back(effect_box_part(upright_cube(p.position, turn, std::max(s, 0.0f)),
                                                {0.82f, 0.93f, 0.96f, 1.0f}, kFoamSurface));
                break;
            case kHullSmoke: {
                const float v = 0.32f + 0.2f * e;
                const float edge = std::max((1.0f - std::max(e - 0.6f, 0.0f) / 0.4f) * s, 0.0f);
                parts.push_back(effect_box_part(upright_cube(p.position, turn, edge),
                                                {v, 0.97f * v, 0.93f * v, 1.0f}, kPlainSurface));
                break;
            }
            default:
                break;
        }
    }
}

void draw_water_marks(const ShipEffects& fx, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    for (const WaterMark& m : fx.marks) {
        const glm::vec3 d = m.position - eye;
        if (!(glm::dot(d, d) <= 90000.0f)) continue;
        // A foam patch spreading a little and thinning away over its life.
        const float e = m.life > 0.0f ? std::clamp(m.age / m.life, 0.0f, 1.0f) : 1.0f;
        const float r = m.size * (0.7f + 0.5f * e) * (1.0f - e * e);
        if (!(r > 0.02f)) continue;
        glm::mat4 model = glm::translate(glm::mat4(1.0f), m.position);
        model = glm::rotate(model, m.rotation, glm::vec3(0.0f, 1.0f, 0.0f));
        model = glm::scale(model, glm::vec3(2.0f * r, 0.02f, 1.4f * r));
        parts.push_back(effect_box_part(model, {0.9f, 0.95f, 0.97f, 1.0f}, kFoamSurface));
    }
}

void draw_ship_debris(const ShipDebris& debris, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    const uint32_t plank = world::block_face_tile(world::Block::Planks, 1, 1);
    for (size_t i = 0; i < debris.pieces.size(); ++i) {
        const ShipDebrisPiece& p = debris.pieces[i];
        const glm::vec3 d = p.position - eye;
        if (!(glm::dot(d, d) <= 90000.0f)) continue;
        const float l = std::clamp((p.life - p.age) * 0.5f, 0.0f, 1.0f);
        const float m = (1.0f - 0.75f * p.char_level) * p.shade;
        const glm::mat3 r = glm::mat3_cast(p.rotation);
        glm::vec3 c{m, 0.96f * m, 0.92f * m};
        uint32_t material = plank;
        switch (p.tint_class) {
            case kSailTint:
                c = {0.86f * m, 0.82f * m, 0.72f * m};
                material = 0;
                break;
            case kDarkTint:
                c = {0.62f * m, 0.45f * m, 0.30f * m};
                break;
            case kTanTint:
                c = {0.85f * m, 0.72f * m, 0.52f * m};
                break;
            default:
                break;
        }
        if (p.kind == 1) {
            // A model piece: the model point `model_pivot` sits at the piece's position.
            const auto& models = models::animated_models();
            if (p.model >= models.size())
                panic("debris model " + std::to_string(p.model) + " beyond the animated archive");
            const models::Model& model = models[p.model];
            glm::mat4 base(1.0f);
            for (int k = 0; k < 3; ++k)
                base[k] = glm::vec4(r[k] * (p.model_scale[k] * l), 0.0f);
            base[3] = glm::vec4(p.position - glm::mat3(base) * p.model_pivot, 1.0f);
            models::emit_model_instances(model,
                                         models::pose_world_matrices(model, models::rest_pose(model), base),
                                         {m, 0.97f * m, 0.94f * m, 1.0f}, parts);
        } else {
            glm::mat4 box(1.0f);
            box[0] = glm::vec4(r[0] * (2.0f * p.half_size.x * l), 0.0f);
            box[1] = glm::vec4(r[1] * (2.0f * p.half_size.y * l), 0.0f);
            box[2] = glm::vec4(r[2] * (2.0f * p.half_size.z * l), 0.0f);
            box[3] = glm::vec4(p.position, 1.0f);
            parts.push_back(effect_box_part(box, {c, 1.0f}, material));
        }
        if (!(p.fire > 0.0f) || p.doused) continue;
        const uint64_t h =
            base::splitmix64(((static_cast<uint64_t>(i) << 20) ^ flame_clock(p.age)) + 0x9E3779B97F4A7C15ull);
        const float a = std::fabs(static_cast<float>(h & 0x3FFu) / 511.5f - 1.0f);
        const float b = std::fabs(static_cast<float>((h >> 10) & 0x3FFu) / 511.5f - 1.0f);
        const float s = std::min(p.fire / 6.0f, 1.0f) * (0.2f * a + 0.25f) * 1.3f;
        glm::mat4 flame(1.0f);
        flame[0] = {s, 0.0f, 0.0f, 0.0f};
        flame[1] = {0.0f, 1.6f * s, 0.0f, 0.0f};
        flame[2] = {0.0f, 0.0f, s, 0.0f};
        flame[3] = {p.position.x, p.position.y + 0.1f + 0.8f * s, p.position.z, 1.0f};
        const float phase = std::clamp(fraction_of(0.618f * static_cast<float>(i)), 0.0f, 0.999f);
        parts.push_back(effect_box_part(
            flame, glow_tint({1.0f, std::min(0.4f * b + 0.6f, 1.0f) * 0.65f + 0.25f, 0.0f}, 4.0f + phase),
            kGlowSurface));
    }
}

void draw_ship_effects(const ShipsState& ships, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    draw_water_marks(ships.effects, eye, parts);
    draw_ship_particles(ships.effects, parts);
    draw_ship_debris(ships.debris, eye, parts);
}

}  // namespace mf::game
