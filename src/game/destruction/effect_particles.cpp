#include "game/destruction/effect_particles.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/destruction/turns.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint64_t kEffectMul = 0x5851F42D4C957F2Dull;
constexpr uint64_t kEffectAdd = 0x14057B7EF767814Full;

bool solid_at(const world::World& world, glm::vec3 p) {
    const world::BlockPos c{base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y),
                            base::floor_to<int32_t>(p.z)};
    return world::is_solid(world::block_at(world, c));
}

}  // namespace

float effect_uniform(EffectStore& store) {
    store.rng = store.rng * kEffectMul + kEffectAdd;
    return static_cast<float>(store.rng >> 33) / 2147483648.0f;
}

float effect_signed(EffectStore& store) {
    return 2.0f * effect_uniform(store) - 1.0f;
}

void add_tracer(EffectStore& store, const EffectParticle& particle) {
    auto& list = store.particles;
    if (particle.kind == kSmokeParticle) {
        const auto smoke = std::count_if(list.begin(), list.end(),
                                         [](const EffectParticle& p) { return p.kind == kSmokeParticle; });
        if (smoke > static_cast<std::ptrdiff_t>(kMaxSmokeParticles - 1)) {
            list.erase(std::find_if(list.begin(), list.end(),
                                    [](const EffectParticle& p) { return p.kind == kSmokeParticle; }));
        }
    }
    if (list.size() >= kMaxEffectParticles) {
        auto it =
            std::find_if(list.begin(), list.end(), [](const EffectParticle& p) { return !p.is_protected; });
        list.erase(it == list.end() ? list.begin() : it);
    }
    list.push_back(particle);
}

void emit_shot_effect(EffectStore& store, glm::vec3 position, glm::vec3 velocity, float size,
                      glm::vec3 colour, float drag, float lifetime) {
    EffectParticle p;
    const float bright = 0.94f + 0.12f * effect_signed(store);
    p.colour = {colour.x * bright, colour.y * bright, colour.z * bright, 1.0f};
    p.position = position;
    p.velocity = velocity;
    p.scale = glm::vec3(size);
    p.growth = 1.6f + 0.8f * effect_uniform(store);
    p.orientation = quat_from_euler(
        {3.0f * effect_signed(store), 3.0f * effect_signed(store), 3.0f * effect_signed(store)});
    p.spin = 0.6f * glm::vec3(effect_signed(store), effect_signed(store), effect_signed(store));
    p.kind = kSmokeParticle;
    p.lifetime = lifetime;
    p.gravity = -0.35f;
    p.drag = drag;
    p.intensity = 3.2f;
    p.wind = 1.0f;
    add_tracer(store, p);
}

bool update_gun_particle(EffectParticle& p, const world::World& world, glm::vec3 wind, float dt,
                         std::vector<ParticleLanding>& landings) {
    p.age += dt;
    if (p.age >= p.lifetime) return false;
    p.velocity.y -= p.gravity * dt;
    p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
    p.velocity += (wind - p.velocity) * std::min(1.0f, p.wind * dt);
    p.scale += glm::vec3(p.growth * dt);
    p.orientation = turn_by_spin(p.orientation, p.spin, dt);
    const glm::vec3 next = p.position + p.velocity * dt;
    if (p.collides && solid_at(world, next)) {
        const float speed = glm::length(p.velocity);
        p.velocity *= glm::vec3(0.4f, -0.3f, 0.4f);
        if (glm::length(p.velocity) < 0.3f) p.velocity = glm::vec3(0.0f);
        if (p.reports_landing && speed > 1.0f && p.event_kind != 0) {
            landings.push_back({p.position, p.event_kind});
            p.reports_landing = false;
        }
        return true;
    }
    p.position = next;
    return true;
}

std::vector<ParticleLanding> step_effect_particles(EffectStore& store, const world::World& world, float dt) {
    std::vector<ParticleLanding> landings;
    std::erase_if(store.particles, [&](EffectParticle& p) {
        return !update_gun_particle(p, world, store.wind, dt, landings);
    });
    return landings;
}

}  // namespace mf::game
