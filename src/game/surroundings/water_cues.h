#pragma once
// What the creatures' splashes leave: droplets and cues.
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace mf::game {

struct Events;

// A creature's water event: kind 0 a fall into water, 1 a panicked splash, 2 a drowning gurgle;
// `strength` weighs a fall, `size` is the creature's height.
struct CreatureSplash {
    glm::vec3 position{};
    int32_t kind = 0;
    float strength = 0.0f;
    float size = 0.0f;
};

// The droplets a splash throws up.
struct SplashBurst {
    glm::vec3 position{};
    float intensity = 0.0f;
    uint64_t count = 0;
};

// The creatures' splashes become cues heard within 40 of the listener; returns the droplet
// bursts to spawn, in order.
std::vector<SplashBurst> water_cues(std::span<const CreatureSplash> splashes, glm::vec3 listener,
                                    Events& events);

}  // namespace mf::game
