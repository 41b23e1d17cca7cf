#include "game/effects/water_drops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kDropGravity = 9.81f;
constexpr uint32_t kSprayMaterial = 63;
constexpr float kDripLife = 1.38f;
constexpr float kRippleLife = 0.6f;

constexpr std::array<glm::vec4, 4> kDropColours{{{0.105f, 0.38f, 0.46f, 1.0f},
                                                 {0.19f, 0.56f, 0.63f, 1.0f},
                                                 {0.39f, 0.71f, 0.74f, 1.0f},
                                                 {0.62f, 0.83f, 0.84f, 1.0f}}};

struct SpotPlace {
    float sideways;
    float limit;
    float along;
};

// Where a drip at zone `zone` sits after sliding `t`, with sway `w`.
SpotPlace spot_place(uint8_t zone, float t, float w) {
    switch (zone) {
        case 0:
            return {0.13f * t + 0.195f, 1.48f, -0.09f};
        case 1:
            return {0.21f * t + 0.252f, 1.16f, 0.03f * w - 0.055f};
        case 2:
            return {-0.14f * t + 0.318f, 0.98f, 0.07f * w - 0.105f};
        case 3:
            return {0.184f, 0.72f, -0.036f * w - 0.112f};
        default:
            return {0.146f, 0.37f, -0.086f * w - 0.109f};
    }
}

// A body offset (across, up, along) from the feet, turned by the yaw.
glm::vec3 body_offset(float yaw, float a, float b, float c) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    return {a * cy - c * sy, b, a * sy + c * cy};
}

float drop_signed(uint64_t u, int shift) {
    return static_cast<float>((u >> shift) & 1023) / 511.5f - 1.0f;
}

bool particles_full(const WaterEffects& effects) {
    return effects.particles.size() >= kMaxWaterParticles;
}

// The band of the body a soak reaches: 0 up to the shoulders .. 4 only the shins.
uint32_t soak_band(float soak_depth) {
    const float d = soak_depth + 0.12f;
    if (d >= 1.48f) return 0;
    if (d >= 1.16f) return 1;
    if (d >= 0.98f) return 2;
    if (d >= 0.72f) return 3;
    return 4;
}

}  // namespace

WaterDraw water_draw(WaterEffects& effects) {
    const uint64_t u = splash_draw(effects.draw_counter);
    return {drop_signed(u, 0), drop_signed(u, 10), drop_signed(u, 20)};
}

void throw_splashes(SplashState& splash, const world::World& world, const SplashesThrown& thrown) {
    for (const SplashBurst& b : thrown.bursts)
        spawn_splash(splash, world, b.position, 0.0f, 0.0f, b.intensity, b.count);
}

void hull_block_contacts(WaterEffects& effects, const world::World& world, glm::vec3 point, float vx,
                         float vz, float strength, uint32_t count) {
    // The splash ring every splash throws, on this record's draws and into its particles.
    splash_ring(
        effects.draw_counter, world, point, vx, vz, strength, count, [&] { return !particles_full(effects); },
        [&](const SplashThrow& t) {
            WaterParticle p;
            p.kind = 0;
            p.position = t.position;
            p.velocity = t.velocity;
            p.variant = (effects.draw_counter >> 1) & 3;
            p.lifetime = t.life;
            p.size = t.size;
            p.spin = drop_signed(t.turn, 0) * base::kTwoPi;
            effects.particles.push_back(p);
        });
}

void spawn_drip(WaterEffects& effects, glm::vec3 feet, float yaw, float horizontal_speed, float walk_phase,
                uint64_t index) {
    const WaterDraw r = water_draw(effects);
    if (particles_full(effects)) return;
    const float side = r.r0 >= 0.0f ? 1.0f : -1.0f;
    const uint32_t band = soak_band(effects.soak_depth);
    const auto zone = static_cast<uint8_t>(band + index % (5 - band));
    const float sway = std::sin(base::kTwoPi * walk_phase) * side * std::min(0.24f * horizontal_speed, 1.0f);
    const SpotPlace place = spot_place(zone, 0.0f, sway);
    const float start = std::max(effects.soak_depth, 0.14f);
    WaterParticle p;
    p.kind = 1;
    p.side = side;
    p.slide_speed = 0.12f + 0.115f * (r.r2 + 1.0f);
    p.start_height = start;
    p.zone = zone;
    p.position = feet + body_offset(yaw, place.sideways * side, std::min(start, place.limit), place.along);
    p.lifetime = kDripLife;
    p.size = 0.033f + 0.013f * (r.r1 + 1.0f);
    const WaterDraw spin = water_draw(effects);
    p.variant = (effects.draw_counter >> 1) & 3;
    p.spin = spin.r1 * base::kTwoPi;
    effects.particles.push_back(p);
}

std::optional<WaterCue> update_water_entry(WaterEffects& fx, const world::World& world, glm::vec3 feet,
                                           bool submerged, glm::vec3 movement, float yaw, float walk_phase) {
    const WaterSurface probe = probe_water_surface(world, feet, submerged);
    const bool had_surface = fx.had_surface;
    const float old_surface = fx.surface_height;
    const bool was_in_water = fx.was_in_water;
    const bool was_submerged = fx.was_submerged;
    const bool in_water = probe.in_water != 0;
    const bool surface = probe.found != 0;
    fx.had_surface = surface;
    fx.surface_height = probe.height;
    fx.was_in_water = in_water;
    fx.was_submerged = submerged;

    const glm::vec3 v = movement * 60.0f;
    const float h = std::hypot(v.x, v.z);
    std::optional<WaterCue> cue;
    if (!in_water) {
        if (was_in_water && had_surface) {
            const glm::vec3 at{feet.x - movement.x, old_surface, feet.z - movement.z};
            if (fx.event_timer > 0.12f) cue = WaterCue{"water_exit", at, std::min(0.05f * h + 0.42f, 0.76f)};
            hull_block_contacts(fx, world, at, v.x, v.z,
                                std::min(std::max(v.y, 0.0f) * 0.12f + 0.08f * h + 0.3f, 1.5f), 12);
        }
        if (was_in_water) {
            fx.wetness = std::clamp(fx.soak_depth / 1.43f, 0.15f, 1.0f);
            fx.drip_clock = 0.0f;
            fx.event_timer = 0.0f;
            for (uint64_t i = 0; i < 5; ++i)
                spawn_drip(fx, feet, yaw, h, walk_phase, i);
        }
        if (fx.wetness > 0.0f) {
            fx.wetness = std::max(fx.wetness - (0.018f * h + 0.29f) / 60.0f, 0.0f);
            fx.drip_clock += ((1.15f * h + 9.0f) * fx.wetness + 2.0f) / 60.0f;
            if (fx.drip_clock >= 1.0f) {
                fx.drip_clock -= 1.0f;
                spawn_drip(fx, feet, yaw, h, walk_phase, fx.draw_counter);
            }
            if (fx.wetness == 0.0f) fx.soak_depth = 0.0f;
        }
        return cue;
    }
    float depth = 1.7f;
    if (!submerged) {
        if (surface) depth = probe.height - feet.y;
        if (h > 1.0f && depth > 0.85f && depth <= 1.43f) depth = 1.43f;
    }
    fx.wetness = std::max(fx.wetness, std::clamp(depth / 1.43f, 0.15f, 1.0f));
    fx.soak_depth = std::max(fx.soak_depth, depth);
    const glm::vec3 on_surface{feet.x, probe.height, feet.z};
    bool entry_splash = false;
    if (!was_in_water) {
        if (fx.event_timer > 0.12f && surface) {
            const float e = std::min(0.09f * h + std::max(-v.y, 0.0f) * 0.22f + 0.25f, 2.35f);
            cue = WaterCue{"water_enter", on_surface, std::min(0.31f * e + 0.31f, 1.0f)};
            hull_block_contacts(fx, world, on_surface, v.x, v.z, e,
                                12 + static_cast<uint32_t>(std::floor(9.0f * e)));
            entry_splash = true;
        }
        fx.event_timer = 0.0f;
        fx.wade_distance = 0.0f;
    } else if (submerged != was_submerged && surface && fx.event_timer > 0.22f) {
        hull_block_contacts(fx, world, on_surface, v.x, v.z,
                            std::min(0.09f * h + 0.2f * std::fabs(v.y) + 0.32f, 1.45f), submerged ? 12 : 9);
        fx.event_timer = 0.0f;
    }
    if (!submerged && surface) {
        fx.wade_distance += std::hypot(movement.x, movement.z);
        if (fx.wade_distance > 0.58f) {
            fx.wade_distance = std::fmod(fx.wade_distance, 0.58f);
            const float s = fx.step_count % 2 == 0 ? 0.42f : -0.42f;
            const glm::vec3 foot =
                glm::vec3(feet.x, probe.height + 0.03f, feet.z) + body_offset(yaw, s, 0.0f, -0.1f);
            fx.step_count += 1;
            for (int i = 0; i < 4; ++i) {
                const WaterDraw r = water_draw(fx);
                if (particles_full(fx)) continue;
                const WaterDraw spin = water_draw(fx);
                WaterParticle p;
                p.kind = 0;
                p.position = foot + glm::vec3(0.08f * r.r0, 0.0f, 0.08f * r.r2);
                p.velocity = body_offset(yaw, (1.6f + r.r0) * s, 1.27f + 0.56f * r.r1, 0.82f + 0.29f * r.r2);
                p.variant = (fx.draw_counter >> 1) & 3;
                p.lifetime = kRippleLife;
                p.size = 0.036f + 0.009f * r.r0;
                p.spin = spin.r1 * base::kTwoPi;
                fx.particles.push_back(p);
            }
        }
    }
    if (submerged != was_submerged && fx.dive_timer > 0.3f && !entry_splash) {
        const glm::vec3 at{feet.x, surface ? probe.height : feet.y + 1.5f, feet.z};
        cue = WaterCue{submerged ? "water_dive" : "water_surface", at,
                       std::min(0.02f * h + 0.045f * std::fabs(v.y) + 0.45f, 0.8f)};
        fx.dive_timer = 0.0f;
    }
    return cue;
}

bool step_water_drop(glm::vec3 feet, float body_yaw, float walk_phase, float speed_factor, glm::vec3 velocity,
                     const world::World& world, WaterParticle& d) {
    d.age += kTick;
    if (d.age >= d.lifetime) return false;
    if (d.kind == 1) {
        // A drip runs down faster as it ages; walking only sways it.
        d.slide += (1.65f * d.age + 0.13f) / 60.0f;
        const float w = std::sin(base::kTwoPi * walk_phase) * d.side * speed_factor;
        const SpotPlace s = spot_place(d.zone, d.slide, w);
        float h = std::min(s.limit - d.slide, d.start_height - d.slide);
        if (std::isnan(h)) h = s.limit - d.slide;
        d.position = feet + body_offset(body_yaw, d.side * s.sideways, std::max(h, 0.0f), s.along);
        // At the feet the drip lets go and falls with a share of the body's speed.
        if (h <= 0.0f) {
            d.kind = 0;
            d.velocity = {0.44f * velocity.x, 0.44f * velocity.y - (kDropGravity * 0.24f * d.age + 0.18f),
                          0.44f * velocity.z};
        }
        return true;
    }
    d.velocity.y -= kDropGravity / 60.0f;
    const glm::vec3 next = d.position + d.velocity / 60.0f;
    const world::BlockPos cell = cell_holding(next);
    if (cell != cell_holding(d.position)) {
        const world::Block b = world::block_at(world, cell);
        if (world::is_solid(b)) return false;
        if (b == world::Block::Water && d.velocity.y < 0.0f) return false;
    }
    d.position = next;
    d.spin += 0.045f;
    return true;
}

void advance_water_effects(WaterEffects& effects, const world::World& world, glm::vec3 feet, float body_yaw,
                           glm::vec3 velocity, float walk_phase) {
    effects.event_timer = std::min(effects.event_timer + kTick, 2.0f);
    effects.dive_timer = std::min(effects.dive_timer + kTick, 2.0f);
    const float k = std::min(0.24f * std::hypot(velocity.x, velocity.z), 1.0f);
    std::erase_if(effects.particles, [&](WaterParticle& d) {
        return !step_water_drop(feet, body_yaw, walk_phase, k, velocity, world, d);
    });
}

void water_drop_instances(std::span<const WaterParticle> drops, std::vector<models::PosedPart>& parts) {
    for (const WaterParticle& d : drops) {
        const float g = d.kind == 1 ? std::min(2.0f * d.age + 0.65f, 1.0f) : 1.0f;
        const float m = std::min(7.0f * (d.lifetime - d.age), 1.0f) * d.size * g;
        const glm::quat turn = glm::angleAxis(d.spin, glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::angleAxis(0.47f * d.spin, glm::vec3(0.0f, 0.0f, 1.0f));
        parts.push_back(effect_box_part(
            glm::scale(glm::translate(glm::mat4(1.0f), d.position) * glm::mat4_cast(turn), glm::vec3(m)),
            kDropColours[d.variant & 3], kSprayMaterial));
    }
}

}  // namespace mf::game
