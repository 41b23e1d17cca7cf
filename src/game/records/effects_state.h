#pragma once
// Short-lived effects of the world: debris pieces and splash droplets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/sim/burning.h"

namespace mf::game {

inline constexpr size_t kMaxDebris = 144;
inline constexpr size_t kMaxSplashDroplets = 80;

struct DebrisPiece {
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // rad/s per axis
    glm::vec3 size{0.1f};
    float life = 0.0f;
    float initial_life = 0.0f;
    uint8_t kind = 0;
    uint8_t glass = 0;  // 1: a shard of a broken pane, drawn with the glass tile
};

struct SplashDroplet {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float size = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
};

struct SplashState {
    std::vector<SplashDroplet> droplets;  // at most 80 live
    uint64_t counter = 0;
};

// A drop of water on the player's body (state 1, running down it) or falling off it (state 0).
struct WaterDrop {
    uint32_t state = 1;
    float side = 1.0f;     // scales the sideways offset and the wobble; its sign picks the side
    float slide = 0.0f;    // how far it has run down, blocks
    float release = 0.5f;  // the slide at which it lets go
    float top = 1.5f;      // the highest it sits above the feet
    uint8_t spot = 0;      // place on the body, 0..4
    uint64_t colour = 0;   // 0..3
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 1.0f;
    float size = 0.04f;
    float spin = 0.0f;
};

inline constexpr size_t kMaxWaterDrops = 96;

inline constexpr size_t kMaxFireParticles = 900;
inline constexpr size_t kMaxFlames = 64;
// Only the nearest flames send up sparks and smoke.
inline constexpr size_t kEmittingFlames = 24;

// Smoke, flame and ember sparks, steam and droplets thrown up by fire and fluids.
struct FireParticle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    float size = 0.0f;
    uint8_t kind = 0;  // 0 ember, 1 smoke, 2 steam, 3 hot droplet
};

struct EffectsState {
    std::vector<DebrisPiece> debris;  // at most 144, the oldest dropped
    SplashState splash;
    std::vector<WaterDrop> water_drops;  // at most 96
    uint64_t drop_counter = 0;
    // The fire's effects: the seed of their random draws and their clocks.
    uint64_t fire_random = 0;
    float crackle_timer = 0.0f;
    float fire_clock = 0.0f;
    std::vector<FireParticle> fire_particles;  // at most 900; a push beyond is skipped
    // The 64 flames nearest the listener at the last tick, nearest first.
    std::vector<world::FirePoint> flames;
};

}  // namespace mf::game
