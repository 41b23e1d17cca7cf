#pragma once
// The effect particle lists of gunfire, blasts, shots and collapses: their random stream, their
// caps, the constructors of smoke, glows, streaks, dust and dropped pieces, the particle step and
// the landing events.
#include <array>
#include <glm/vec3.hpp>
#include <vector>

#include "game/destruction/effect_store.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The wind the lists' smoke drifts with, the shots' and the blasts' alike: one fixed heading with a
// slight lift, k = clamp(0.35 × wave strength, 0.3, 4), breathing with a period of 2π / 0.7 s.
glm::vec3 gun_effects_wind(float wave_strength, float clock);

// A number in [0, 1) from the list's random stream, and a signed one in [-1, 1).
float effect_uniform(EffectStore& store);
float effect_signed(EffectStore& store);

// Appends a particle under the caps: a 221st smoke particle replaces the first smoke one; at 700
// the first unpinned particle (or the very first one) gives way.
void add_tracer(EffectStore& store, const EffectParticle& particle);

// `n` glowing sparks thrown from just ahead of `origin` along `direction` (a flare's burst):
// each scattered by five draws of the list's stream, `speed` × (1.2 direction + 0.8 scatter), an
// edge of `size` × 0.6..1, growing 0.4 a second, living 0.5..0.9 s, falling at 6 with drag 2.
void spark_burst(glm::vec3 direction, glm::vec3 origin, std::array<float, 4> colour, EffectStore& store,
                 int n, float speed, float size);
// One smoke puff, slightly varied in brightness and growth, rising and following the wind.
void emit_shot_effect(EffectStore& store, glm::vec3 position, glm::vec3 velocity, float size,
                      glm::vec3 colour, float opacity, float life);
// One still, pinned, glowing cube (muzzle flashes).
void add_glow_particle(EffectStore& store, glm::vec3 position, float size, std::array<float, 4> colour,
                       float life, const Quat& rotation);
// One glowing streak at rest, centred half its length along the direction from the origin.
void emit_streak(EffectStore& store, glm::vec3 origin, glm::vec3 direction, float length, float width,
                 std::array<float, 4> colour, float life);
// One tumbling solid piece (a dropped magazine or clip) that bounces and clinks when it lands.
void spawn_dropped_piece(EffectStore& store, glm::vec3 position, glm::vec3 size, std::array<float, 4> colour,
                         glm::vec3 up, glm::vec3 back, glm::vec3 velocity);
// `count` chips of dust thrown off a struck face, a short-lived smoke particle each; the scale
// stretches their life. Nine draws of the list's stream per chip, none for a count of 0.
void spawn_impact_chips(EffectStore& store, glm::vec3 point, glm::vec3 normal, std::array<float, 4> colour,
                        int count, float size, float scale);
// One drifting smoke puff, lightened.
void spawn_smoke_puff(EffectStore& store, glm::vec3 position, glm::vec3 colour, float size, float life);
// Six dark-red droplets thrown along the direction (straight up when it has none), scattered and
// falling.
void spawn_blood_spray(EffectStore& store, glm::vec3 point, glm::vec3 direction);

// Where a marking particle first struck a block, and what it was.
struct Landing {
    glm::vec3 point{0.0f};
    uint8_t kind = 0;  // the particle's mark kind
};

// One step of one particle; false once its age has reached its life.
bool step_effect_particle(EffectParticle& p, const world::World& world, glm::vec3 wind, float dt,
                          std::vector<Landing>& landings);
// Steps every particle of the list, drops the spent ones in order and returns the landings.
std::vector<Landing> step_effect_particles(EffectStore& store, const world::World& world, float dt);

}  // namespace mf::game
