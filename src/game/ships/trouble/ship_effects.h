#pragma once
// What ships do to the water and the air: foam marks of wakes, leaks and plunges, and the small
// flying particles of fire, smoke, steam and spray around a hull.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

namespace saved {
struct Ship;
}

inline constexpr size_t kMaxWaterMarks = 360;
inline constexpr size_t kMaxShipParticles = 760;

// A foam mark lying on the water.
struct WaterMark {
    glm::vec3 position{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    float size = 0.0f;      // radius, m
    float rotation = 0.0f;  // about the vertical
};

enum ShipParticleKind : uint8_t {
    kFlame = 0,
    kSmoke = 1,
    kEmber = 2,
    kSteam = 3,
    kSpray = 4,
    kHullSmoke = 5,
};

struct ShipParticle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    float size = 0.0f;
    float surface = 0.0f;  // the water surface a spray particle falls back to
    uint8_t kind = 0;
};

struct ShipEffects {
    std::vector<WaterMark> marks;         // at most 360, the oldest dropped
    std::vector<ShipParticle> particles;  // at most 760, the oldest dropped
    uint64_t counter = 0;                 // the effect draws' counter
    float mark_clock = 0.0f;              // re-levels the marks every 0.25 s
};

// One draw of the effect counter: three uniforms in [−1, 1].
std::array<float, 3> effect_draw(ShipEffects& fx);
void push_water_mark(ShipEffects& fx, const WaterMark& mark);
void push_ship_particle(ShipEffects& fx, const ShipParticle& particle);

// The ring of foam and spray thrown up around a hull whose deck goes under.
void splash_ring(ShipEffects& fx, const world::World& world, const saved::Ship& ship);
// Leak marks (within 260 m, not a wreck, `leak_rate` above 0), flood spray (within 260 m) and the
// wake of a moving ship; `prev_x`, `prev_z` where it was before this tick's step.
void ship_water_effects(ShipEffects& fx, const world::World& world, const saved::Ship& ship, glm::vec3 player,
                        float leak_rate, float prev_x, float prev_z);
// The smoke rising from the sections of an afloat ship damaged below 0.6.
void hull_smoke(ShipEffects& fx, const world::World& world, const saved::Ship& ship);
// One tick of the marks (aged, re-levelled on the waves) and particles (flames and embers
// flicker, smoke drifts with the wind, spray falling back leaves a mark).
void age_ship_effects(ShipEffects& fx, const world::World& world);

}  // namespace mf::game
