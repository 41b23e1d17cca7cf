#pragma once
// Creature life: between its clips a creature blinks, glances at the viewer (or stares, when it is
// engaged), moves its pupils, flicks its ears, wags its tail at rest and breathes. Every offset is
// a pure function of the creature's id and the time, so the same moment always looks the same.
#include <cstdint>
#include <glm/vec3.hpp>

#include "models/animated.h"

namespace mf::game {

struct Creature;
struct RigLife;

// When and from where the creature is seen: the game time and the viewer's eye.
struct LookTarget {
    float time = 0.0f;
    glm::vec3 point{0.0f};
};

// The creature hash U(seed, n): a value in [0, 1).
float life_hash(uint64_t seed, uint64_t n);
// How far the eyes are shut at time t (1 shut): one blink in every 4 s window, sometimes two.
float blink_amount(uint64_t id, float t);
// Adds the life offsets to the creature's pose.
void creature_life_pose(const Creature& creature, const RigLife& life, models::Pose& pose,
                        const LookTarget& look);

}  // namespace mf::game
