#pragma once
// Short-lived effects of the world: debris pieces and splash droplets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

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

inline constexpr size_t kMaxFireParticles = 900;

// Smoke, flame and ember sparks, steam and droplets thrown up by fire and fluids.
struct FireParticle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    float size = 0.0f;
    uint8_t kind = 0;  // 0 smoke, 1 flame or ember, 2 steam, 3 droplet
};

struct EffectsState {
    std::vector<DebrisPiece> debris;  // at most 144, the oldest dropped
    SplashState splash;
    // The fire's effects: the seed of their random draws and their clocks.
    uint64_t fire_random = 0;
    float crackle_timer = 0.0f;
    float fire_clock = 0.0f;
    std::vector<FireParticle> fire_particles;  // at most 900; a push beyond is skipped
    // Still to come with destruction and fire (issue 54): `flames`, `toppling` and the destruction
    // state.
};

}  // namespace mf::game
