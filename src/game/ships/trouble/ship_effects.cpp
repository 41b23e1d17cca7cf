#include "game/ships/trouble/ship_effects.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"

namespace mf::game {
namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

float fx_unit(uint64_t h, int shift) {
    return static_cast<float>((h >> shift) & 1023u) / 511.5f - 1.0f;
}

// √(scale / 3): the galleon's smaller hull throws smaller effects.
float fx_scale(const HullSpec& h) {
    return std::sqrt(h.scale / 3.0f);
}

// A pair of uniforms from the particle's place in the list and a slice of its age, so a
// particle's flicker does not spend the effect counter.
std::array<float, 2> fx_jitter(size_t index, float slice) {
    const uint64_t h = base::splitmix64(
        ((static_cast<uint64_t>(index) << 32) ^ static_cast<uint64_t>(std::max(slice, 0.0f))) + kGolden);
    return {fx_unit(h, 0), fx_unit(h, 10)};
}

}  // namespace

std::array<float, 3> effect_draw(ShipEffects& fx) {
    fx.counter += 1;
    const uint64_t h = base::splitmix64(fx.counter * 0x9E3779B9ull + kGolden);
    return {fx_unit(h, 0), fx_unit(h, 10), fx_unit(h, 20)};
}

void push_water_mark(ShipEffects& fx, const WaterMark& mark) {
    if (fx.marks.size() >= kMaxWaterMarks) fx.marks.erase(fx.marks.begin());
    fx.marks.push_back(mark);
}

void push_ship_particle(ShipEffects& fx, const ShipParticle& particle) {
    if (fx.particles.size() >= kMaxShipParticles) fx.particles.erase(fx.particles.begin());
    fx.particles.push_back(particle);
}

void splash_ring(ShipEffects& fx, const world::World& world, const saved::Ship& ship) {
    const HullSpec& h = hull_spec(ship);
    const float g = fx_scale(h);
    const float mid = 0.5f * (h.bounds_min.z + h.bounds_max.z);
    for (int n = 0; n < 40; ++n) {
        const float a = static_cast<float>(n) / 40.0f * base::kTwoPi;
        const auto u = effect_draw(fx);
        const glm::vec3 w = ship_local_to_world(
            ship, {std::cos(a) * h.beam * 0.6f, h.deck * 0.5f, mid + std::sin(a) * h.length * 0.5f});
        const std::optional<float> water = water_height_near(world, w);
        if (water) {
            WaterMark m;
            m.position = {w.x, *water + 0.04f, w.z};
            m.life = 7.0f + 3.0f * std::fabs(u[1]);
            m.size = (1.5f + 1.5f * std::fabs(u[0])) * g * 1.6f;
            m.rotation = 3.0f * effect_draw(fx)[0];
            push_water_mark(fx, m);
        }
        ShipParticle p;
        p.position = w;
        p.velocity = {u[0], 2.5f + 2.0f * std::fabs(u[1]), u[2]};
        p.life = 5.0f;
        p.size = (0.15f + 0.2f * std::fabs(u[2])) * g * 1.5f;
        p.surface = water ? *water : w.y;
        p.kind = kSpray;
        push_ship_particle(fx, p);
    }
}

void ship_water_effects(ShipEffects& fx, const world::World& world, const saved::Ship& ship, glm::vec3 player,
                        float leak_rate, float prev_x, float prev_z) {
    const HullSpec& h = hull_spec(ship);
    const float g = fx_scale(h);
    const bool wreck = std::holds_alternative<saved::Wreck>(ship.state);
    const glm::vec3 d = ship.position - player;
    const bool near = glm::dot(d, d) < 67600.0f;
    // Leaks: foam rings at the waterline where the hull takes in water.
    if (near && !wreck && leak_rate > 0.0f) {
        const auto u = effect_draw(fx);
        if (std::clamp(60.0f * leak_rate, 0.05f, 1.0f) > std::fabs(u[0])) {
            const float x = u[2] >= 0.0f ? 0.5f * h.beam : -0.5f * h.beam;
            const glm::vec3 w = ship_local_to_world(
                ship, {x, h.waterline, h.bounds_min.z + (0.5f + 0.48f * u[1]) * h.length});
            if (const std::optional<float> water = water_height_near(world, w)) {
                WaterMark m;
                m.position = {w.x, *water + 0.03f, w.z};
                m.life = 2.5f + 1.5f * std::fabs(u[2]);
                m.size = (1.2f + 1.5f * std::fabs(u[0])) * g * 1.5f;
                m.rotation = 3.0f * effect_draw(fx)[2];
                push_water_mark(fx, m);
            }
        }
    }
    // Water sloshing inside a flooded hull.
    if (near) {
        float mean = 0.0f;
        for (const float f : ship.flood)
            mean += f;
        if (!ship.flood.empty()) mean /= static_cast<float>(ship.flood.size());
        const int attempts = static_cast<int>(std::floor(3.0f * mean)) + 1;
        for (int a = 0; a < attempts; ++a) {
            const auto u = effect_draw(fx);
            if (!(std::fabs(u[1]) <= 0.5f + 0.5f * mean)) continue;
            const glm::vec3 w =
                ship_local_to_world(ship, {0.45f * h.beam * u[0], (0.2f + 0.6f * std::fabs(u[2])) * h.deck,
                                           h.bounds_min.z + (0.5f + 0.5f * u[2]) * h.length});
            const WaterAtPoint at = point_in_water(world, w);
            if (!at.under) continue;
            ShipParticle p;
            p.position = w;
            p.velocity = {0.2f * u[2], 1.4f + 1.2f * std::fabs(u[0]), 0.2f * u[0]};
            p.life = 6.0f;
            p.size = (0.08f + 0.12f * std::fabs(u[1])) * g * 1.4f;
            p.surface = at.surface;
            p.kind = kSpray;
            push_ship_particle(fx, p);
        }
    }
    // The wake: foam from the stern, and from the bow quarters when faster.
    const float v = std::hypot(ship.velocity.x, ship.velocity.z);
    if (wreck || !(v >= 0.8f)) return;
    struct Emitter {
        glm::vec3 local;
        float weight;
    };
    Emitter emitters[4];
    size_t count = 0;
    for (const float side : {-1.0f, 1.0f})
        emitters[count++] = {{side * 0.7f * 0.42f * h.beam, 0.0f, h.bounds_max.z - 0.2f}, 1.2f};
    if (v > 2.5f)
        for (const float side : {-1.0f, 1.0f})
            emitters[count++] = {{side * 0.42f * h.beam, 0.0f, h.bounds_min.z + 0.4f + 0.18f * h.length},
                                 0.9f};
    const float moved = std::hypot(ship.position.x - prev_x, ship.position.z - prev_z);
    const int passes = std::min(static_cast<int>(std::ceil(moved / 0.9f)), 3);
    for (int pass = 0; pass < passes; ++pass)
        for (size_t e = 0; e < count; ++e) {
            const auto u = effect_draw(fx);
            const glm::vec3 local = emitters[e].local + glm::vec3(0.6f * u[0], 0.0f, 0.6f * u[2]);
            const glm::vec3 w = ship_local_to_world(ship, local);
            const std::optional<float> water = water_height_near(world, w);
            if (!water) continue;
            WaterMark m;
            m.position = {w.x, *water + 0.03f, w.z};
            m.life = 5.0f + 3.0f * std::fabs(u[0]);
            m.size =
                (1.0f + 0.25f * u[1]) * emitters[e].weight * g * 1.6f * (0.6f + 0.12f * std::min(v, 8.0f));
            m.rotation = 3.0f * effect_draw(fx)[2];
            push_water_mark(fx, m);
        }
}

void hull_smoke(ShipEffects& fx, const world::World& world, const saved::Ship& ship) {
    const HullSpec& h = hull_spec(ship);
    const float c = std::max(h.scale / 2.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        const float health = ship.sections[static_cast<size_t>(k)];
        if (!(health < 0.6f)) continue;
        const float dmg = 1.0f - health / 0.6f;
        const glm::vec3 w = ship_local_to_world(
            ship, {0.0f, h.deck + 0.3f, h.bounds_min.z + (static_cast<float>(k) + 0.5f) * h.length / 3.0f});
        const auto u = effect_draw(fx);
        if (std::fabs(u[0]) > 0.35f * dmg + 0.12f || point_in_water(world, w).under) continue;
        ShipParticle p;
        p.position = w + glm::vec3(c * u[1], 0.0f, c * u[2]);
        p.velocity = {0.3f * u[2], std::fabs(u[1]) + 1.2f, 0.3f * u[0]};
        p.life = 3.5f + 2.0f * std::fabs(u[2]);
        p.size = (0.35f + 0.3f * dmg) * c;
        p.kind = kHullSmoke;
        push_ship_particle(fx, p);
        if (dmg > 0.7f && std::fabs(u[1]) < 0.08f) {
            ShipParticle e;
            e.position = w;
            e.velocity = {u[0], 2.5f, u[2]};
            e.life = 1.2f;
            e.size = 0.06f * c;
            e.kind = kEmber;
            push_ship_particle(fx, e);
        }
    }
}

void age_ship_effects(ShipEffects& fx, const world::World& world) {
    fx.mark_clock += kTick;
    if (fx.mark_clock > 0.25f) {
        fx.mark_clock = 0.0f;
        for (WaterMark& m : fx.marks)
            if (const std::optional<float> water = water_height_near(world, m.position))
                m.position.y = *water + 0.03f;
    }
    for (WaterMark& m : fx.marks)
        m.age += kTick;
    std::erase_if(fx.marks, [](const WaterMark& m) { return m.age >= m.life; });

    std::vector<ShipParticle> fallen;
    for (size_t i = 0; i < fx.particles.size(); ++i) {
        ShipParticle& p = fx.particles[i];
        p.age += kTick;
        switch (p.kind) {
            case kFlame: {
                const auto j = fx_jitter(i, std::floor(p.age * 40.0f));
                p.velocity.x += 6.0f * j[0] / 60.0f;
                p.velocity.z += 6.0f * j[1] / 60.0f;
                p.velocity.y += 0.04f;
                break;
            }
            case kEmber: {
                const auto j = fx_jitter(i, std::floor(p.age * 12.0f));
                p.velocity.x += 5.0f * j[0] / 60.0f;
                p.velocity.z += 5.0f * j[1] / 60.0f;
                p.velocity.y -= 0.0266667f;
                break;
            }
            case kSpray: {
                const auto j = fx_jitter(i, std::floor(p.age * 9.0f));
                p.velocity.x += 1.5f * j[0] / 60.0f;
                p.velocity.z += 1.5f * j[1] / 60.0f;
                p.velocity.y -= 9.81f / 60.0f;
                if (p.position.y <= p.surface && p.velocity.y < 0.0f) {
                    fallen.push_back(p);
                    p.age = p.life;
                }
                break;
            }
            default: {  // smoke, steam and hull smoke drift downwind
                const float w = p.kind == kSmoke ? 2.2f : 1.2f;
                p.velocity.y += (0.985f * p.velocity.y - p.velocity.y) * 0.4f / 60.0f;
                p.velocity.x += (kWindX * w - p.velocity.x) * 0.4f / 60.0f;
                p.velocity.z += (kWindZ * w - p.velocity.z) * 0.4f / 60.0f;
                p.size += p.kind == kSmoke ? 0.0125f : 0.005f;
                break;
            }
        }
        p.position += p.velocity / 60.0f;
    }
    for (const ShipParticle& p : fallen) {
        if (fx.marks.size() >= kMaxWaterMarks) break;
        fx.marks.push_back({p.position, 0.0f, 1.5f, 3.0f * p.size, p.position.x});
    }
    std::erase_if(fx.particles, [](const ShipParticle& p) { return p.age >= p.life; });
}

}  // namespace mf::game
