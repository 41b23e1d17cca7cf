#include "game/spacecraft/draw/rocket_effects.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/saved/world_objects.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

constexpr uint32_t kGolden = 0x9E3779B9u;
const glm::vec4 kHotTint{6.9f, 2.95f, 0.96f, 1.0f};

float frac(float x) {
    return x - std::trunc(x);
}

glm::vec4 flame_palette(float q) {
    return {5.5f * q + 1.4f, 2.6f * q + 0.35f, 0.9f * q * q + 0.06f, 1.0f};
}

glm::mat4 rot_y(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0.0f, 1.0f, 0.0f));
}

// 1 / |v| is a finite positive number.
bool has_direction(glm::vec3 v) {
    const float inv = 1.0f / glm::length(v);
    return std::isfinite(inv) && inv > 0.0f;
}

void push(std::vector<models::PosedPart>& out, const glm::mat4& m, glm::vec4 tint, uint32_t material) {
    out.push_back(effect_box_part(m, tint, material));
}

uint32_t ash_tile() {
    return world::block_face_tile(world::Block::Ash, 1, 1);
}

}  // namespace

uint32_t effect_hash_bits(uint32_t x) {
    uint32_t z = x ^ 0x85EBCA6Bu;
    z ^= z >> 15;
    const uint32_t y = z * 0x2C1B3C6Du;
    return ((y >> 12) ^ y) & 0xFFFFu;
}

float effect_hash(uint32_t x) {
    return float(effect_hash_bits(x)) / 65535.0f;
}

void rocket_exhaust_instances(const saved::Vessel& v, float t, bool in_hell,
                              std::vector<models::PosedPart>& out) {
    if (v.thrust < 0.03f) return;
    const glm::quat q = rocket_turn(v);
    const glm::mat4 turn = glm::mat4_cast(q);
    const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 nozzle = v.position + q * glm::vec3(0.0f, 1.9f, 0.0f);
    const float len = (20.0f * v.thrust + 5.0f) * (0.85f + 0.15f * std::sin(37.0f * t) * std::cos(23.0f * t));
    push(out,
         glm::translate(glm::mat4(1.0f), nozzle - 0.5f * len * up) * turn *
             glm::scale(glm::mat4(1.0f), {2.6f, len, 2.6f}),
         kHotTint, world::kLightTile);
    push(out,
         glm::translate(glm::mat4(1.0f), nozzle - 0.35f * len * up) * turn *
             glm::mat4_cast(glm::quat(0.92490906f, 0.0f, 0.3801884f, 0.0f)) *
             glm::scale(glm::mat4(1.0f), {4.2f, 0.7f * len, 4.2f}),
         {4.425f, 1.78f, 0.33225f, 1.0f}, world::kLightTile);
    for (int k = 0; k < 14; ++k) {
        const float fk = float(k);
        const float p = frac(0.618f * fk + (1.8f + 0.09f * fk) * t);
        const float a = 2.39996f * fk;
        const glm::vec3 c = nozzle - (0.3f + 0.9f * p) * len * up +
                            (1.2f + 2.6f * p) * (q * glm::vec3(std::cos(a), 0.0f, std::sin(a)));
        const float s = (0.4f + 1.8f * (1.0f - p)) * (0.6f + 0.4f * v.thrust);
        push(out,
             glm::translate(glm::mat4(1.0f), c) * turn * rot_y(a) * glm::scale(glm::mat4(1.0f), glm::vec3(s)),
             flame_palette(0.8f - 0.7f * p), world::kLightTile);
    }
    // Smoke only where there is air to hold it.
    if (in_hell || !(std::exp(-std::max(v.position.y, 0.0f) / 1400.0f) > 0.02f)) return;
    const glm::vec3 tip = nozzle - len * up;
    const float speed = glm::length(v.velocity);
    const glm::vec3 trail = has_direction(v.velocity) ? -v.velocity / speed : -up;
    for (int k = 0; k < 18; ++k) {
        const float fk = float(k);
        const float p = frac(fk / 18.0f + 0.6f * t);
        const float a = 2.39996f * fk;
        const glm::vec3 c = tip + p * (1.2f * speed + 25.0f) * trail +
                            (2.0f + 9.0f * p) * glm::vec3(std::cos(a), 0.3f, std::sin(a));
        const float e = (2.0f + 7.0f * p) * std::max(v.thrust, 0.4f);
        const float g = 0.82f - 0.25f * p;
        push(out, glm::scale(glm::translate(glm::mat4(1.0f), c), glm::vec3(e)), {g, g, 1.02f * g, 1.0f},
             ash_tile());
    }
}

void rocket_heat_instances(const saved::Vessel& v, float t, std::vector<models::PosedPart>& out) {
    const glm::quat q = rocket_turn(v);
    const float heat = v.flame;
    if (heat > 0.04f) {
        const glm::vec3 d =
            has_direction(v.velocity) ? v.velocity / glm::length(v.velocity) : glm::vec3(0, -1, 0);
        const glm::vec3 centre = v.position + q * glm::vec3(0.0f, 22.0f, 0.0f);
        const glm::vec3 dl = glm::conjugate(q) * d;
        const float front = 23.0f * std::fabs(dl.y) + 6.0f * std::sqrt(dl.x * dl.x + dl.z * dl.z);
        const float s = std::signbit(d.z) ? -1.0f : 1.0f;
        const float c = -1.0f / (s + d.z);
        const float b = d.x * d.y * c;
        const glm::vec3 e2{b, s + d.y * d.y * c, -d.y};
        const glm::vec3 e1 = glm::cross(d, e2);
        const glm::mat4 facing = turn_up_onto(d);
        for (int k = 0; k < 18; ++k) {
            const float fk = float(k);
            const float phi = 0.349f * fk + 2.3f * t;
            const float f = 0.8f + 0.2f * std::sin(1.7f * fk + 31.0f * t);
            const float rho = 6.5f + 0.6f * std::sin(fk + 9.0f * t);
            const float h = 0.6f * heat + 0.6f;
            const glm::vec3 at =
                centre + (front + 1.5f * f) * d + rho * (std::sin(phi) * e1 + std::cos(phi) * e2);
            push(out,
                 glm::translate(glm::mat4(1.0f), at) * facing * rot_y(phi) *
                     glm::scale(glm::mat4(1.0f), {1.2f * h * f, 2.2f * h * f, 1.2f * h * f}),
                 kHotTint, world::kLightTile);
        }
        const float g = 0.6f * heat + 0.4f;
        push(out,
             glm::translate(glm::mat4(1.0f), centre + (front + 2.0f) * d) * facing *
                 glm::scale(glm::mat4(1.0f), {11.0f * g, 2.5f * g, 11.0f * g}),
             kHotTint, world::kLightTile);
        for (int k = 0; k < 30; ++k) {
            const float fk = float(k);
            const float p = frac(0.618f * fk + (1.6f + 0.05f * fk) * t);
            const float a = 2.39996f * fk;
            const glm::vec3 at = centre + (front - p * (2.0f * front + 70.0f * heat + 25.0f)) * d +
                                 (5.0f + 6.0f * p) * (std::sin(a) * e1 + std::cos(a) * e2);
            const float e = (2.6f * (1.0f - p) + 0.5f) * (heat + 0.5f);
            push(out,
                 glm::translate(glm::mat4(1.0f), at) * facing * rot_y(a + t) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(e)),
                 flame_palette(1.0f - p), world::kLightTile);
        }
    }
    if (v.burning != 1) return;
    const glm::mat4 turn = glm::mat4_cast(q);
    for (uint32_t k = 0; k < 26; ++k) {
        const uint32_t sigma = k * kGolden;
        const float bearing = base::kTwoPi * effect_hash(sigma);
        const float p = frac(effect_hash(sigma + 0x28B7BD67u) + 2.2f * t);
        const float y = 8.0f + 30.0f * effect_hash(sigma - 0x6950635Bu) + 2.5f * p;
        const glm::vec3 at =
            v.position + q * glm::vec3(5.9f * std::cos(bearing), y, 5.9f * std::sin(bearing));
        const float w = 0.5f * heat + 0.6f;
        const float r = (1.2f - p) * w;
        push(out,
             glm::translate(glm::mat4(1.0f), at) * turn * rot_y(float(k)) *
                 glm::scale(glm::mat4(1.0f), {1.1f * r, 2.4f * r, 1.1f * r}),
             flame_palette(0.7f - 0.5f * p), world::kLightTile);
    }
}

void rocket_chute_instances(const saved::Vessel& v, const glm::mat4& frame,
                            std::vector<models::PosedPart>& out) {
    if (v.chute_deployed != 1 || (v.chute_torn & 1)) return;
    const float x = std::clamp(v.chute_open, 0.0f, 1.0f);
    const float o = std::max(x * x * (3.0f - 2.0f * x), 0.05f);
    const float radius = 15.0f * o, height = 55.0f + 14.0f * o;
    const uint32_t plaster = world::block_face_tile(world::Block::Plaster, 1, 1);
    const glm::vec4 red{0.85f, 0.18f, 0.12f, 1.0f}, white{0.95f, 0.93f, 0.88f, 1.0f};
    struct Panel {
        float r, h, w, lean;
    };
    const Panel panels[2] = {{radius, height, 6.2f * o, 0.35f},
                             {0.62f * radius, height + 3.2f * o, 4.2f * o, 0.85f}};
    const glm::vec3 top{0.0f, 44.5f, 0.0f};
    for (int i = 0; i < 16; ++i) {
        const float theta = base::kTwoPi * float(i) / 16.0f;
        for (const Panel& p : panels)
            push(out,
                 frame *
                     glm::translate(glm::mat4(1.0f), {p.r * std::cos(theta), p.h, p.r * std::sin(theta)}) *
                     rot_y(-theta) * glm::rotate(glm::mat4(1.0f), p.lean, glm::vec3(0.0f, 0.0f, 1.0f)) *
                     glm::scale(glm::mat4(1.0f), {0.25f, p.w, 0.62f * p.w}),
                 i % 2 == 0 ? red : white, plaster);
        if (i % 2 != 0) continue;
        const glm::vec3 rim{radius * std::cos(theta), height - 0.5f, radius * std::sin(theta)};
        const glm::vec3 line = rim - top;
        const float len = glm::length(line);
        push(out,
             frame * glm::translate(glm::mat4(1.0f), 0.5f * (top + rim)) * turn_up_onto(line / len) *
                 glm::scale(glm::mat4(1.0f), {0.08f, len, 0.08f}),
             {0.9f, 0.88f, 0.8f, 1.0f}, plaster);
    }
    push(out,
         frame * glm::translate(glm::mat4(1.0f), {0.0f, height + 4.6f * o, 0.0f}) *
             glm::scale(glm::mat4(1.0f), {0.7f * radius, 0.4f, 0.7f * radius}),
         red, plaster);
}

void rocket_blast_instances(glm::vec3 position, float age, uint32_t seed,
                            std::vector<models::PosedPart>& out) {
    const float grow = 1.0f - std::exp(-3.0f * age);
    const float fade = std::clamp(1.0f - age / 3.0f, 0.0f, 1.0f);
    const uint32_t base_sigma = seed * kGolden;
    const auto unit_or_up = [](glm::vec3 v) {
        const float inv = 1.0f / glm::length(v);
        return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f, 1.0f, 0.0f);
    };
    if (fade > 0.0f)
        for (uint32_t i = 0; i < 40; ++i) {
            const uint32_t s = base_sigma + i * kGolden;
            const glm::vec3 dir =
                unit_or_up({effect_hash(s) - 0.5f, 0.8f * effect_hash(s + 0x6BE305FDu) - 0.15f,
                            effect_hash(s + 0x67B9537Bu) - 0.5f});
            const float r = (effect_hash(s + 0xBC86F8DBu) + 0.4f) * 18.0f * grow;
            const float e =
                (4.0f + 6.0f * effect_hash(s + 0xD4E5AAC9u)) * (0.4f + grow) * (0.3f + 0.7f * fade);
            push(out,
                 glm::translate(glm::mat4(1.0f), position + glm::vec3(0.0f, 6.0f * age, 0.0f) + r * dir) *
                     rot_y(float(i)) * glm::scale(glm::mat4(1.0f), glm::vec3(e)),
                 flame_palette(fade * fade), world::kLightTile);
        }
    for (uint32_t j = 0; j < 26; ++j) {
        const uint32_t s = base_sigma + j * kGolden;
        const glm::vec3 dir =
            unit_or_up({effect_hash(s + 0x0459BD54u) - 0.5f, 0.7f * effect_hash(s + 0xD2054998u),
                        effect_hash(s + 0x9FB0D5DCu) - 0.5f});
        const glm::vec3 c =
            position + (24.0f * grow + 3.0f * age) * dir + glm::vec3(0.0f, 4.0f + 5.0f * age, 0.0f);
        const float e = (6.0f + 8.0f * effect_hash(s + 0x6D5C6220u)) * (grow + 0.3f);
        const float g = 0.25f + 0.05f * age;
        push(out, glm::scale(glm::translate(glm::mat4(1.0f), c), glm::vec3(e)), {g, g, 1.02f * g, 1.0f},
             ash_tile());
    }
    const uint32_t iron = world::block_face_tile(world::Block::HangingIron, 1, 1);
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t s = base_sigma + k * kGolden;
        const glm::vec3 w{effect_hash(s + 0x3B07EE64u) - 0.5f, effect_hash(s + 0x21DDB486u) + 0.6f,
                          effect_hash(s + 0xDA88B96Eu) - 0.5f};
        const float speed = 18.0f + 22.0f * effect_hash(s + 0x08B37AA8u);
        const glm::vec3 c = position + speed * age * w - glm::vec3(9.2f * age * age);
        // Tumbling: about x by the first angle, then about y by the second.
        const glm::mat4 spin =
            glm::rotate(glm::rotate(glm::mat4(1.0f), float(k) + 4.0f * age, glm::vec3(1, 0, 0)), 3.0f * age,
                        glm::vec3(0, 1, 0));
        push(out,
             glm::translate(glm::mat4(1.0f), c) * spin * glm::scale(glm::mat4(1.0f), {1.6f, 0.25f, 1.1f}),
             k % 3 == 0 ? glm::vec4(0.6f, 0.15f, 0.1f, 1.0f) : glm::vec4(0.35f, 0.35f, 0.37f, 1.0f), iron);
    }
}

}  // namespace mf::game
