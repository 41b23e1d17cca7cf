#pragma once
// The effect particle store of blasts, shots and collapses: its generator, its limits, the smoke
// emitter, the particle step and the landing events.
#include <glm/vec3.hpp>
#include <vector>

#include "game/destruction/destruction_state.h"

namespace mf::world {
class World;
}

namespace mf::game {

// A number in [0, 1) from the store's generator, and a signed one in [-1, 1).
float effect_uniform(EffectStore& store);
float effect_signed(EffectStore& store);

// Appends a particle under the limits: a 221st smoke particle replaces the first smoke one; at
// 700 the first unprotected particle (or the first one) goes first.
void add_tracer(EffectStore& store, const EffectParticle& particle);

// One smoke puff (kind 500) with varied brightness and growth, rising and drifting with the wind.
void emit_shot_effect(EffectStore& store, glm::vec3 position, glm::vec3 velocity, float size,
                      glm::vec3 colour, float drag, float lifetime);

struct ParticleLanding {
    glm::vec3 position{0.0f};
    uint8_t kind = 0;
};

// One step of a particle; false when its age reached its lifetime.
bool update_gun_particle(EffectParticle& p, const world::World& world, glm::vec3 wind, float dt,
                         std::vector<ParticleLanding>& landings);
// Steps every particle of the store, drops the spent ones in order and returns the landings.
std::vector<ParticleLanding> step_effect_particles(EffectStore& store, const world::World& world, float dt);

}  // namespace mf::game
