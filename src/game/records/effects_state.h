#pragma once
// Short-lived effects of the world: debris pieces, splash droplets and the player's water.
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

// A particle of the player's water: a droplet thrown up by a splash or a wading step (kind 0,
// flies under gravity) or a drip running down the body (kind 1).
struct WaterParticle {
    uint32_t kind = 1;
    float side = 1.0f;          // ±1, the body side of a drip
    float slide = 0.0f;         // how far the drip has run down, metres
    float slide_speed = 0.2f;   // m/s
    float start_height = 1.5f;  // metres above the feet where the drip started
    uint8_t zone = 0;           // place on the body, 0..4
    uint64_t variant = 0;       // 0..3, picks the sprite
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 0.04f;
    float spin = 0.0f;
};

inline constexpr size_t kMaxWaterParticles = 80;

// The player's water feedback: the particles, the random draws, what the last step found and the
// clocks of the splashes, the sounds, the wetness and the wading.
struct WaterEffects {
    std::vector<WaterParticle> particles;  // at most 80 live
    uint64_t draw_counter = 0;
    bool had_surface = false;
    float surface_height = 0.0f;
    bool was_in_water = false;
    bool was_submerged = false;
    float event_timer = 0.0f;  // seconds since the last splash or entry/exit sound, at most 2
    float dive_timer = 0.0f;   // seconds since the last dive or surface sound, at most 2
    float wetness = 0.0f;      // 0..1
    float soak_depth = 0.0f;   // metres of the body that got wet
    float drip_clock = 0.0f;
    float wade_distance = 0.0f;
    uint32_t step_count = 0;
};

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
    WaterEffects water;
    // The fire's effects: the seed of their random draws and their clocks.
    uint64_t fire_random = 0;
    float crackle_timer = 0.0f;
    float fire_clock = 0.0f;
    std::vector<FireParticle> fire_particles;  // at most 900; a push beyond is skipped
    // The 64 flames nearest the listener at the last tick, nearest first.
    std::vector<world::FirePoint> flames;
};

}  // namespace mf::game
