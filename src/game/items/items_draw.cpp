#include "game/items/items_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/destruction/effect_boxes.h"
#include "game/items/items_state.h"
#include "game/records/items/item_names.h"
#include "models/props/named_props.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

constexpr uint32_t kFireBedMaterial = 26;
constexpr uint32_t kSmokeMaterial = 0;
constexpr float kNearFurnace2 = 1600.0f;
constexpr float kFarFurnace2 = 5184.0f;

float frac(float x) {
    return x - std::trunc(x);
}

// A box at (a, b, c) of size s in the furnace frame.
glm::mat4 frame_box(const glm::mat4& f, const glm::vec3& at, const glm::vec3& size) {
    return glm::scale(glm::translate(f, at), size);
}

// A box along the world axes, centred at a point of the frame plus a world offset.
glm::mat4 world_box(const glm::mat4& f, const glm::vec3& at, const glm::vec3& offset, const glm::vec3& size) {
    const glm::vec3 centre = glm::vec3(f * glm::vec4(at, 1.0f)) + offset;
    return glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
}

void coal_bed(const glm::mat4& f, float heat_glow, float e, float t, std::vector<models::PosedPart>& out) {
    for (int k = 0; k < 9; ++k) {
        const float fk = float(k);
        const glm::vec3 at{0.4125f * (frac(0.618f * fk + e) - 0.5f), 0.184375f,
                           0.2875f * (frac(0.382f * fk + 3.0f * e) - 0.5f) - 0.2875f};
        const float r = (0.75f + 0.25f * std::sin(2.1f * fk + (1.3f + 0.37f * fk) * t)) * heat_glow;
        out.push_back(effect_box_part(frame_box(f, at, {0.06875f, 0.03125f, 0.05625f}),
                                      {r, 0.28f * r * r, 0.04f * r * r, 2.0f + e}, world::kFlameSurface));
    }
}

void smoke(const glm::mat4& f, float s, float since_lit, float e, float t,
           std::vector<models::PosedPart>& out) {
    const int n = int(std::round(6.0f * s)) + 3;
    const float g0 = since_lit < 3.0f ? 0.06f : 0.11f;
    for (int k = 0; k < n; ++k) {
        const float fk = float(k);
        const float p = frac(fk / float(n) + 3.0f * e + (0.16f + 0.05f * s) * t);
        const float a = std::sin(2.1f * fk + 0.6f * t + 11.0f * e);
        const float b = std::cos(1.3f * fk + 0.45f * t);
        const float edge =
            std::clamp(4.0f * p * (1.0f - p), 0.25f, 1.0f) * (0.1f + 0.42f * p) * (0.5f + 0.5f * s);
        glm::mat4 m = glm::translate(
            f, {0.55f * p * p + 0.18f * a * p, 1.85f + 2.4f * p, 0.1875f + 0.25f * p * p + 0.18f * b * p});
        m = glm::scale(glm::rotate(m, 0.9f * fk + 0.2f * t, {0.0f, 1.0f, 0.0f}), glm::vec3(edge));
        const float g = g0 + 0.1f * p;
        out.push_back(effect_box_part(m, {g, 0.96f * g, 0.93f * g, 1.0f}, kSmokeMaterial));
    }
}

// Three glowing slits across a hot, shut door.
void door_glow(const glm::mat4& frame, float door, float heat_glow, float e, float t,
               std::vector<models::PosedPart>& out) {
    const glm::mat4 d = models::furnace_door_frame(frame, door);
    const float f = (0.85f + 0.15f * std::sin(8.1f * t + 5.0f * e)) * heat_glow;
    for (const float y : {0.195f, 0.25125f, 0.3075f})
        out.push_back(effect_box_part(frame_box(d, {0.265625f, y, 0.00625f}, {0.25625f, 0.01375f, 0.04375f}),
                                      {f, 0.42f * f * f, 0.08f * f * f, 2.0f + std::min(e, 0.999f)},
                                      world::kFlameSurface));
}

// The block an item places, for its face tile; none for an item that places none.
std::optional<world::Block> placed_block(Slot item) {
    const uint8_t b = item_block(item);
    if (b == 0xFF) return std::nullopt;
    return world::Block(b);
}

}  // namespace

float furnace_phase(const std::array<int32_t, 3>& cell) {
    const uint32_t h = (uint32_t(cell[0]) * 73856093u) ^ (uint32_t(cell[2]) * 19349663u) ^ 0x22D5FE01u;
    return float(h % 1000u) / 1000.0f;
}

float furnace_fire_strength(const Furnace& f) {
    float reserve = 0.0f;
    if (!f.fuel.empty())
        if (const auto fuel = item_fuel(f.fuel.item)) reserve = float(f.fuel.amount) * fuel->seconds;
    return std::min(0.3f + 0.7f * std::min((f.burn + reserve) / 120.0f, 1.0f), 1.0f);
}

void draw_furnace_fire(const Furnace& f, float t, bool near, std::vector<models::PosedPart>& out) {
    const glm::vec3 origin{float(f.cell[0]) + 0.5f, float(f.cell[1]), float(f.cell[2]) + 0.5f};
    const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.0f), origin), -f.yaw, {0.0f, 1.0f, 0.0f});
    const float e = furnace_phase(f.cell);
    const float heat_glow = std::clamp((f.heat - 60.0f) / 900.0f, 0.0f, 1.0f);
    const bool burning = f.burn > 0.0f;
    const float c = furnace_fire_strength(f);
    const float flicker =
        (0.85f + 0.15f * std::sin(9.3f * t + 20.0f * e) * std::cos(5.1f * t + 7.0f * e)) * heat_glow;
    if (burning) {
        const float l = flicker;
        out.push_back(
            effect_box_part(frame_box(frame, {0.0f, 0.25625f, -0.38125f},
                                      {0.4625f, std::max(l, 0.3f) * (3.0f * c + 1.2f) * 0.0625f, 0.15625f}),
                            {l, 0.5f * l * l, 0.14f * l * l, 1.0f}, kFireBedMaterial));
    }
    if (!near) return;
    if (!burning) {
        if (f.heat > 250.0f) coal_bed(frame, heat_glow, e, t, out);
        if (heat_glow > 0.15f && f.door < 0.5f) door_glow(frame, f.door, heat_glow, e, t, out);
        const float s = std::min(std::max((f.heat - 120.0f) / 500.0f, 0.0f), 0.35f);
        if (s > 0.02f) smoke(frame, s, f.since_lit, e, t, out);
        return;
    }
    coal_bed(frame, heat_glow, e, t, out);
    const float k = (2.6f * c + 3.6f) * 0.0625f;
    const float g = std::clamp(0.2f * c + 0.45f * heat_glow + 0.35f, 0.0f, 1.0f);
    out.push_back(
        effect_box_part(world_box(frame, {0.0f, 0.2f, -0.2875f}, {0.0f, 0.8f * k, 0.0f}, {k, 1.6f * k, k}),
                        {1.0f, 0.65f * g + 0.25f, 0.0f, 4.0f + e}, world::kFlameSurface));
    if (c > 0.35f) {
        const float ks = 0.6f * k;
        const float side_g = 0.65f * std::min(0.85f * g, 1.0f) + 0.25f;
        const glm::vec3 left{-(2.2f + 0.3f * std::sin(1.7f * t + 9.0f * e)) / 16.0f, 0.2f,
                             (frac(3.0f * e) - 0.5f) / 8.0f - 0.2875f};
        const glm::vec3 right{(2.2f + 0.3f * std::sin(2.7f * t + 9.0f * e)) / 16.0f, 0.2f,
                              (frac(3.0f * e + 0.5f) - 0.5f) / 8.0f - 0.2875f};
        out.push_back(effect_box_part(world_box(frame, left, {0.0f, 0.8f * ks, 0.0f}, {ks, 1.6f * ks, ks}),
                                      {1.0f, side_g, 0.0f, 4.0f + std::min(frac(e + 0.37f), 0.999f)},
                                      world::kFlameSurface));
        out.push_back(effect_box_part(world_box(frame, right, {0.0f, 0.8f * ks, 0.0f}, {ks, 1.6f * ks, ks}),
                                      {1.0f, side_g, 0.0f, 4.0f + std::min(frac(e + 0.74f), 0.999f)},
                                      world::kFlameSurface));
    }
    // The fuel burning and the item cooking show when they place a block; other items have no
    // model of their own here yet.
    if (f.burning != kEmptyCell)
        if (const auto b = placed_block(f.burning)) {
            const float q = f.burn / std::max(f.burn_total, 0.01f);
            const float s = 0.35f + 0.65f * std::min(q, 1.0f);
            const float d = 0.25f + 0.75f * q;
            const uint32_t tile = world::block_face_tile(*b, 1, 1);
            out.push_back(
                effect_box_part(frame_box(frame, {0.0f, 0.2375f, -0.25f}, {0.375f * s, 0.1f * s, 0.1f * s}),
                                {d, 0.9f * d, 0.85f * d, 1.0f}, tile));
            out.push_back(effect_box_part(frame_box(frame, {0.075f, 0.2375f + 0.08125f * s, -0.3375f},
                                                    {0.3125f * s, 0.0875f * s, 0.0875f * s}),
                                          {0.7f * d, 0.6f * d, 0.55f * d, 1.0f}, tile));
        }
    if (!f.input.empty())
        if (const auto b = placed_block(f.input.item))
            out.push_back(effect_box_part(frame_box(frame, {0.0f, 0.45f, -0.31875f}, glm::vec3(0.1375f)),
                                          glm::vec4(1.0f), world::block_face_tile(*b, 1, 1)));
    if (f.since_lit < 1.2f) {
        const float kk = f.since_lit / 1.2f, q = 1.0f - kk, edge = std::max(q, 0.3f) / 32.0f;
        for (int i = 0; i < 9; ++i) {
            const float fi = float(i);
            const float r = 0.35f + 0.15f * frac(0.29f * fi);
            const glm::vec3 at{0.5f * (frac(0.73f * fi + e) - 0.5f) * kk * r,
                               0.2875f + kk * r - 0.2f * kk * kk,
                               (-0.5f * frac(0.41f * fi + e) - 0.35f) * kk * r - 0.2875f};
            out.push_back(effect_box_part(frame_box(frame, at, glm::vec3(edge)),
                                          {q, 0.45f * q, 0.08f * q, 2.0f + e}, world::kFlameSurface));
        }
    }
    if (heat_glow > 0.15f && f.door < 0.5f) door_glow(frame, f.door, heat_glow, e, t, out);
    smoke(frame, 0.45f + 0.55f * c, f.since_lit, e, t, out);
}

void draw_stations(const ItemsState& items, float t, const glm::vec3& eye,
                   std::vector<models::PosedPart>& parts) {
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    for (const Workbench& w : items.workbenches) {
        const glm::vec3 at{float(w.cell[0]) + 0.5f, float(w.cell[1]), float(w.cell[2]) + 0.5f};
        models::draw_workbench(glm::rotate(glm::translate(glm::mat4(1.0f), at), -w.yaw, up), parts);
    }
    for (const Furnace& f : items.furnaces) {
        const glm::vec3 at{float(f.cell[0]) + 0.5f, float(f.cell[1]), float(f.cell[2]) + 0.5f};
        const glm::vec3 d = at - eye;
        const float d2 = glm::dot(d, d);
        if (!(d2 <= kFarFurnace2)) continue;
        models::draw_furnace(glm::rotate(glm::translate(glm::mat4(1.0f), at), -f.yaw, up), f.door, parts);
        draw_furnace_fire(f, t, d2 < kNearFurnace2, parts);
    }
}

}  // namespace mf::game
