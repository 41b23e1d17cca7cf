#pragma once
// The particles of the blast, shot and dust effects and the list that holds them, apart from the
// rest of the destruction state: the gunfire keeps a list of its own and the particle code needs
// no more, so neither brings that state along.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/mesh/fixture_instances.h"

namespace mf::game {

using Quat = std::array<float, 4>;  // x, y, z, w
inline constexpr Quat kIdentityQuat{0.0f, 0.0f, 0.0f, 1.0f};

inline constexpr size_t kMaxEffectParticles = 700;
inline constexpr size_t kMaxSmokeParticles = 220;

// One particle of the blast, shot and dust effects.
struct EffectParticle {
    Quat rotation = kIdentityQuat;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};  // linear; above 1 glows
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 size{1.0f};   // extents of the drawn box along its own axes
    float growth = 0.0f;    // how fast the drawn size grows with age
    glm::vec3 spin{0.0f};   // rad/s about the world axes
    uint32_t material = 0;  // 0 plain, 41 glow, 63 glass-like, 500 smoke
    float life = 1.0f;
    float age = 0.0f;
    float gravity = 0.0f;  // downward acceleration; negative rises
    float drag = 0.0f;
    float opacity = 1.0f;   // of smoke
    float wind = 0.0f;      // how much of the list's wind it follows; 0 plain drag
    uint8_t collides = 0;   // bounces on solid blocks
    uint8_t marks = 0;      // leaves one landing the first time it strikes a block fast
    uint8_t pinned = 0;     // never evicted while an unpinned piece exists; fades linearly
    uint8_t mark_kind = 0;  // 0 shell, 1 magazine or chip
};

inline constexpr uint32_t kPlainParticle = 0;
inline constexpr uint32_t kGlowParticle = world::kLightTile;
inline constexpr uint32_t kGlassParticle = 63;
inline constexpr uint32_t kSmokeParticle = 500;

struct EffectStore {
    std::vector<EffectParticle> particles;  // at most 700, at most 220 of them smoke
    uint64_t rng = 0x853C49E6748FEA9Bull;
    glm::vec3 wind{0.0f};
};

}  // namespace mf::game
