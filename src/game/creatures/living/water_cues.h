#pragma once
// What the creatures' splashes leave: droplets and cues.
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/core/events.h"

namespace mf::game {

struct CreaturesState;

// A creature's water event: kind 0 a fall into water, 1 a panicked splash, 2 a drowning gurgle;
// `strength` weighs a fall, `size` is the creature's height.
struct CreatureSplash {
    glm::vec3 position{};
    int32_t kind = 0;
    float strength = 0.0f;
    float size = 0.0f;
};

// The creatures' splashes become cues heard within 40 of the listener; returns the droplet
// bursts to spawn, in order.
std::vector<SplashBurst> water_cues(std::span<const CreatureSplash> splashes, glm::vec3 listener,
                                    Events& events);

// The water events every creature and beast keeps, taken in order (the creatures, then the beasts)
// and heard by `water_cues`; the creatures' lists are emptied. Returns the droplet bursts.
std::vector<SplashBurst> hear_creature_splashes(CreaturesState& creatures, glm::vec3 listener,
                                                Events& events);

}  // namespace mf::game
