#include "game/destruction/effect_particles.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/destruction/turns.h"
#include "world/stream/world.h"

namespace mf::game {

glm::vec3 gun_effects_wind(float wave_strength, float clock) {
    const float k = std::clamp(0.35f * wave_strength, 0.3f, 4.0f);
    const float w = (1.0f + 0.3f * std::sin(0.7f * clock)) * k;
    return {-0.702713f * w, 0.05f * w, 0.7114734f * w};
}

namespace {

constexpr uint64_t kEffectMul = 6364136223846793005ull;
constexpr uint64_t kEffectAdd = 1442695040888963407ull;

glm::vec3 signed3(EffectStore& store) {
    const float x = effect_signed(store), y = effect_signed(store);
    return {x, y, effect_signed(store)};
}

}  // namespace

float effect_uniform(EffectStore& store) {
    store.rng = store.rng * kEffectMul + kEffectAdd;
    return static_cast<float>(store.rng >> 33) / 2147483648.0f;
}

float effect_signed(EffectStore& store) {
    return 2.0f * effect_uniform(store) - 1.0f;
}

void spark_burst(glm::vec3 direction, glm::vec3 origin, std::array<float, 4> colour, EffectStore& store,
                 int n, float speed, float size) {
    for (int i = 0; i < n; ++i) {
        const glm::vec3 scatter = signed3(store);
        const float r4 = effect_signed(store), r5 = effect_signed(store);
        EffectParticle p;
        p.color = colour;
        p.position = origin + 0.02f * direction;
        p.velocity = speed * (1.2f * direction + 0.8f * scatter);
        p.size = glm::vec3(size * (0.6f + 0.4f * std::fabs(r4)));
        p.growth = 0.4f;
        // Our drawing makes a particle shine by its material, not by its colour alone.
        p.material = kGlowParticle;
        p.life = 0.5f + 0.4f * std::fabs(r5);
        p.age = 0.0f;
        p.gravity = 6.0f;
        p.drag = 2.0f;
        p.opacity = 1.0f;
        add_tracer(store, p);
    }
}

void add_tracer(EffectStore& store, const EffectParticle& particle) {
    auto& list = store.particles;
    auto is_smoke = [](const EffectParticle& p) { return p.material == kSmokeParticle; };
    if (particle.material == kSmokeParticle &&
        std::count_if(list.begin(), list.end(), is_smoke) >= static_cast<std::ptrdiff_t>(kMaxSmokeParticles))
        list.erase(std::find_if(list.begin(), list.end(), is_smoke));
    if (list.size() >= kMaxEffectParticles) {
        auto it =
            std::find_if(list.begin(), list.end(), [](const EffectParticle& p) { return p.pinned != 1; });
        list.erase(it == list.end() ? list.begin() : it);
    }
    list.push_back(particle);
}

void emit_shot_effect(EffectStore& store, glm::vec3 position, glm::vec3 velocity, float size,
                      glm::vec3 colour, float opacity, float life) {
    EffectParticle p;
    const float bright = 0.94f + 0.12f * effect_signed(store);
    p.color = {colour.x * bright, colour.y * bright, colour.z * bright, 1.0f};
    p.growth = 1.6f + 0.8f * std::fabs(effect_signed(store));
    p.rotation = quat_from_euler(signed3(store));
    p.spin = 0.6f * signed3(store);
    p.position = position;
    p.velocity = velocity;
    p.size = glm::vec3(size);
    p.material = kSmokeParticle;
    p.life = life;
    p.gravity = -0.35f;
    p.drag = 3.2f;
    p.opacity = opacity;
    p.wind = 1.0f;
    add_tracer(store, p);
}

void add_glow_particle(EffectStore& store, glm::vec3 position, float size, std::array<float, 4> colour,
                       float life, const Quat& rotation) {
    EffectParticle p;
    p.rotation = rotation;
    p.color = colour;
    p.position = position;
    p.size = glm::vec3(size);
    p.material = kGlowParticle;
    p.life = life;
    p.pinned = 1;
    add_tracer(store, p);
}

void emit_streak(EffectStore& store, glm::vec3 origin, glm::vec3 direction, float length, float width,
                 std::array<float, 4> colour, float life) {
    const float len = glm::length(direction);
    const glm::vec3 d = len > 0.0f && std::isfinite(len) ? direction / len : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 up = std::fabs(d.y) > 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    EffectParticle p;
    p.rotation = aim_basis(d, up);
    p.color = colour;
    p.position = origin + d * (0.5f * length);
    p.size = {width, width, length};
    p.material = kGlowParticle;
    p.life = life;
    p.pinned = 1;
    add_tracer(store, p);
}

void spawn_dropped_piece(EffectStore& store, glm::vec3 position, glm::vec3 size, std::array<float, 4> colour,
                         glm::vec3 up, glm::vec3 back, glm::vec3 velocity) {
    auto unit = [](glm::vec3 v, glm::vec3 fallback) {
        const float l = glm::length(v);
        return l > 0.0f && std::isfinite(l) ? v / l : fallback;
    };
    EffectParticle p;
    p.rotation = aim_basis(unit(-back, {0.0f, 0.0f, -1.0f}), unit(up, {0.0f, 1.0f, 0.0f}));
    p.color = colour;
    p.position = position;
    p.velocity = velocity + 0.15f * signed3(store);
    p.size = size;
    p.spin = (1.0f + 0.4f * effect_signed(store)) * glm::vec3(2.5f, 0.4f, 1.2f);
    p.material = kPlainParticle;
    p.life = 6.0f;
    p.gravity = 9.8f;
    p.collides = 1;
    p.marks = 1;
    p.mark_kind = 1;
    add_tracer(store, p);
}

void spawn_impact_chips(EffectStore& store, glm::vec3 point, glm::vec3 normal, std::array<float, 4> colour,
                        int count, float size, float scale) {
    for (int i = 0; i < count; ++i) {
        // Nine draws per chip, in this order: direction, speed, size, life, then the tumble.
        const float r1 = effect_uniform(store), r2 = effect_uniform(store), r3 = effect_signed(store);
        const glm::vec3 d{0.7f * (2.0f * r1 - 1.0f) + 1.1f * normal.x,
                          0.7f * (2.0f * r2 - 1.0f) + 1.1f * normal.y, 0.7f * r3 + 1.1f * normal.z};
        const float speed = 0.8f + 0.8f * std::fabs(effect_signed(store));
        const float extent = size * (0.7f + 0.5f * std::fabs(effect_signed(store)));
        const float life = (0.8f + 0.4f * std::fabs(effect_signed(store))) * scale;
        EffectParticle p;
        p.rotation = quat_from_euler(3.0f * signed3(store));
        p.color = colour;
        p.position = point + 0.03f * normal;
        p.velocity = speed * d;
        p.size = glm::vec3(extent);
        p.growth = 1.4f;
        p.material = kSmokeParticle;
        p.life = life;
        p.gravity = 0.6f;
        p.drag = 3.0f;
        p.opacity = 0.75f;
        add_tracer(store, p);
    }
}

void spawn_smoke_puff(EffectStore& store, glm::vec3 position, glm::vec3 colour, float size, float life) {
    const glm::vec3 at = position + 0.03f * signed3(store);
    const float vx = effect_signed(store), vy = effect_signed(store), vz = effect_signed(store);
    const glm::vec3 c = glm::min(1.6f * colour, glm::vec3(0.9f));
    emit_shot_effect(store, at, {0.2f * vx, 0.2f + 0.2f * vy, 0.2f * vz}, size, c, 0.7f, life);
}

void spawn_blood_spray(EffectStore& store, glm::vec3 point, glm::vec3 direction) {
    const float len = glm::length(direction);
    const glm::vec3 d = len > 0.0f && std::isfinite(len) ? direction / len : glm::vec3(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 6; ++i) {
        EffectParticle p;
        p.position = point;
        p.velocity = 1.6f * d + 1.4f * signed3(store) + glm::vec3(0.0f, 1.0f, 0.0f);
        p.color = {0.22f, 0.01f, 0.01f, 1.0f};
        p.size = glm::vec3(0.035f);
        p.life = 0.7f;
        p.gravity = 9.8f;
        p.drag = 1.0f;
        add_tracer(store, p);
    }
}

bool step_effect_particle(EffectParticle& p, const world::World& world, glm::vec3 wind, float dt,
                          std::vector<Landing>& landings) {
    p.age += dt;
    if (p.age >= p.life) return false;
    glm::vec3 v = p.velocity;
    v.y -= p.gravity * dt;
    if (p.wind <= 0.0f)
        v *= std::max(1.0f - p.drag * dt, 0.0f);
    else
        v += std::min(p.drag * dt, 1.0f) * (wind * p.wind - v);
    p.velocity = v;
    const glm::vec3 next = p.position + dt * p.velocity;
    if (!p.collides) {
        p.position = next;
    } else {
        const world::BlockPos c{base::floor_to<int32_t>(next.x), base::floor_to<int32_t>(next.y),
                                base::floor_to<int32_t>(next.z)};
        const world::Block b = world::block_at(world, c);
        if (b == world::Block::Air || !world::is_solid(b)) {
            p.position = next;
        } else {
            if (p.marks == 1 && glm::length(p.velocity) > 1.0f) {
                landings.push_back({p.position, p.mark_kind});
                p.marks = 0;
            }
            p.velocity *= glm::vec3(0.4f, -0.3f, 0.4f);
            if (glm::length(p.velocity) < 0.3f) {
                p.velocity = glm::vec3(0.0f);
                p.spin = glm::vec3(0.0f);
                p.gravity = 0.0f;
            }
        }
    }
    p.rotation = turn_by_spin(p.rotation, p.spin, dt);
    return true;
}

std::vector<Landing> step_effect_particles(EffectStore& store, const world::World& world, float dt) {
    std::vector<Landing> landings;
    std::erase_if(store.particles, [&](EffectParticle& p) {
        return !step_effect_particle(p, world, store.wind, dt, landings);
    });
    return landings;
}

}  // namespace mf::game
