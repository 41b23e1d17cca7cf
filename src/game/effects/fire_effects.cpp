#include "game/effects/fire_effects.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/records/tick_step.h"
#include "sky/weather.h"
#include "world/sim/sim_world.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

glm::vec3 triple_of(uint64_t x) {
    const auto h = static_cast<uint32_t>(base::splitmix64(x));
    return {static_cast<float>(h & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 10) & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 20) & 0x3FF) / 511.5f - 1.0f};
}

void push_particle(EffectsState& effects, glm::vec3 p, glm::vec3 v, float life, float size, uint8_t kind) {
    if (effects.fire_particles.size() >= kMaxFireParticles) return;
    effects.fire_particles.push_back({p, v, 0.0f, life, size, kind});
}

}  // namespace

glm::vec3 fire_draw(EffectsState& effects) {
    effects.fire_random += 1;
    return triple_of(effects.fire_random * 0x2545f4914f6cdd1dull + 0x9e3779b97f4a7c15ull);
}

void spawn_steam(EffectsState& effects, glm::vec3 point, float strength) {
    const auto count = base::saturating_cast<uint64_t>(14.0f * strength + 6.0f);
    for (uint64_t i = 0; i < count; ++i) {
        // Every puff moves the counter, a skipped one too.
        const glm::vec3 u = fire_draw(effects);
        if (effects.fire_particles.size() > kMaxFireParticles - 1) continue;
        effects.fire_particles.push_back({point + 0.35f * u,
                                          {1.1f * u.x, (0.5f * u.y + 0.5f) * 1.4f + 1.6f, 1.1f * u.z},
                                          0.0f,
                                          (0.5f * u.x + 0.5f) * 1.2f + 1.4f,
                                          0.2f * strength + 0.22f,
                                          2});
    }
}

void block_event_effects(EffectsState& fx, std::vector<SoundCue>& sounds, glm::vec3 listener,
                         const std::vector<world::BlockEvent>& events) {
    for (const world::BlockEvent& e : events) {
        if (e.kind >= 6) break;
        const glm::vec3 c(static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.z));
        const glm::vec3 at = e.kind == 5 ? c + glm::vec3(0.5f, 0.0f, 0.5f) : c + glm::vec3(0.5f);
        if (!(glm::length(at - listener) < 120.0f)) continue;
        switch (e.kind) {
            case 0: {
                const glm::vec3 u = fire_draw(fx);
                queue_sound_at(sounds, "fire_catch", c + glm::vec3(0.5f), 0.55f,
                               0.9f + 0.2f * std::fabs(u.x));
                break;
            }
            case 1:
                for (int i = 0; i < 4; ++i) {
                    const glm::vec3 u = fire_draw(fx);
                    push_particle(fx, c + glm::vec3(0.5f + 0.3f * u.x, 0.7f + 0.3f * u.y, 0.5f + 0.3f * u.z),
                                  glm::vec3(0.3f * u.x, 1.2f + 0.4f * u.y, 0.3f * u.z), 3.5f, 0.3f, 1);
                }
                break;
            case 2: {
                const glm::vec3 u = fire_draw(fx);
                const glm::vec3 p = c + glm::vec3(0.5f, 0.8f, 0.5f);
                queue_sound_at(sounds, "fire_sizzle", p, 0.75f, 0.95f + 0.15f * u.x);
                spawn_steam(fx, p, 0.7f);
                break;
            }
            case 3: {
                const glm::vec3 u = fire_draw(fx);
                const glm::vec3 p = c + glm::vec3(0.5f, 1.0f, 0.5f);
                queue_sound_at(sounds, "steam_burst", p, e.flag ? 0.9f : 0.7f, 0.95f + 0.1f * u.x);
                spawn_steam(fx, p, 1.0f);
                for (int i = 0; i < 8; ++i) {
                    const glm::vec3 d = fire_draw(fx);
                    push_particle(fx, c + glm::vec3(0.5f + 0.3f * d.x, 0.6f + 0.3f * d.y, 0.5f + 0.3f * d.z),
                                  glm::vec3(1.8f * d.x, 2.2f + 1.5f * std::fabs(d.y), 1.8f * d.z), 1.3f,
                                  0.07f + 0.04f * std::fabs(d.z), 3);
                }
                break;
            }
            case 4: {
                const glm::vec3 u = fire_draw(fx);
                const glm::vec3 p = c + glm::vec3(0.5f, 0.3f, 0.5f);
                push_particle(fx, p, glm::vec3(0.2f * u.x, 1.0f, 0.2f * u.z), 2.0f, 0.18f, 1);
                push_particle(fx, p, glm::vec3(u.z, 2.5f, u.x), 1.2f, 0.05f, 0);
                break;
            }
            case 5: {
                queue_sound_at(sounds, "tree_crash", at + glm::vec3(0.0f, 1.0f, 0.0f), 0.8f, 1.0f);
                for (int i = 0; i < 10; ++i) {
                    const glm::vec3 u = fire_draw(fx);
                    push_particle(fx, at + glm::vec3(u.x, 1.0f + 3.0f * std::fabs(u.y), u.z),
                                  glm::vec3(0.4f * u.x, 1.5f, 0.4f * u.z), 4.0f, 0.45f, 1);
                }
                break;
            }
            default:
                break;
        }
    }
}

void flames_and_crackle(EffectsState& fx, std::vector<SoundCue>& sounds, glm::vec3 listener,
                        std::vector<world::FirePoint> points) {
    auto at = [](const world::FirePoint& f) {
        return glm::vec3(f.position[0], f.position[1], f.position[2]);
    };
    auto d2 = [&](const world::FirePoint& f) {
        const glm::vec3 d = at(f) - listener;
        return glm::dot(d, d);
    };
    std::erase_if(points, [&](const world::FirePoint& f) { return !(d2(f) < 14400.0f); });
    std::stable_sort(points.begin(), points.end(),
                     [&](const world::FirePoint& a, const world::FirePoint& b) { return d2(a) < d2(b); });
    if (points.size() > kMaxFlames) points.resize(kMaxFlames);
    fx.flames = std::move(points);
    for (size_t i = 0; i < fx.flames.size() && i < kEmittingFlames; ++i) {
        const world::FirePoint& f = fx.flames[i];
        const glm::vec3 u = fire_draw(fx);
        if (u.x > 0.55f - 0.3f * f.strength)
            push_particle(fx, at(f) + glm::vec3(0.3f * u.y, 0.6f * f.size, 0.3f * u.z),
                          glm::vec3(0.6f * u.z, 2.6f + u.y, 0.6f * u.y), 1.4f, 0.04f, 0);
        if (u.z > 0.8f)
            push_particle(fx, at(f) + glm::vec3(0.0f, 1.4f * f.size, 0.0f),
                          glm::vec3(0.2f * u.x, 1.3f, 0.2f * u.y), 4.5f, 0.32f * f.size, 1);
    }
    fx.crackle_timer -= kTick;
    if (fx.crackle_timer <= 0.0f && !fx.flames.empty()) {
        const glm::vec3 a = fire_draw(fx);
        const glm::vec3 b = fire_draw(fx);
        fx.crackle_timer = 0.9f + 0.8f * std::fabs(a.x);
        const world::FirePoint& nearest = fx.flames.front();
        queue_sound_at(sounds, "fire_catch", at(nearest), 0.25f * nearest.strength + 0.18f,
                       0.8f + 0.3f * std::fabs(b.y));
    }
}

void advance_fire_particles(EffectsState& effects, float rain) {
    auto& list = effects.fire_particles;
    for (size_t i = 0; i < list.size(); ++i) {
        FireParticle& p = list[i];
        p.age += kTick;
        switch (p.kind) {
            case 1:
            case 2:
                p.velocity.y *= 0.99583334f;
                p.size += p.kind == 1 ? 0.011666667f : 0.0075f;
                if (p.kind == 1 && rain > 0.3f) p.age += rain / 60.0f;
                break;
            case 3:
                p.velocity.y -= 0.16333334f;
                break;
            case 0: {
                const auto step = static_cast<uint64_t>(std::max(0.0f, std::floor(12.0f * p.age)));
                const glm::vec3 u = triple_of(((uint64_t{256} * i) ^ step) + 0x9e3779b97f4a7c15ull);
                p.velocity.x += 5.0f * u.x / 60.0f;
                p.velocity.z += 5.0f * u.z / 60.0f;
                p.velocity.y -= 0.023333334f;
                break;
            }
            default:
                break;
        }
        p.position += p.velocity / 60.0f;
    }
    std::erase_if(list, [](const FireParticle& p) { return p.age >= p.life; });
}

void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds) {
    const float rain = sky::weather_snapshot().rain;
    world::advance_fire(world, kTick, {feet.x, feet.y, feet.z}, rain);
    const glm::vec3 listener = feet + glm::vec3(0.0f, 1.6f, 0.0f);
    block_event_effects(effects, sounds, listener, world.drain_block_events());
    flames_and_crackle(effects, sounds, listener, world::fire_points_near(world, {feet.x, feet.y, feet.z}));
    effects.fire_clock += kTick;
    advance_fire_particles(effects, rain);
}

}  // namespace mf::game
