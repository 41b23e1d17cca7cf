#pragma once
// What is left in the air when a craft, a vehicle or a ship comes apart: tumbling chunks, and
// puffs of fire and smoke. Each system that wrecks things keeps one record and ages it; the
// frame's object pass draws them all alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct WreckChunk {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    glm::vec3 position{0.0f};
    glm::vec3 size{1.0f};
    glm::vec3 tint{0.3f, 0.28f, 0.26f};
    float age = 0.0f;  // seconds; the drawing shrinks a chunk from 62 to 70
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // radians a second about the world axes
    uint8_t resting = 0;
};

struct WreckPuff {
    glm::vec3 position{0.0f};
    float scale = 1.0f;
    float age = 0.0f;   // seconds; below 0 the puff has not started yet
    uint8_t smoke = 1;  // 1 smoke, 0 fire
};

struct WreckEffects {
    std::vector<WreckChunk> chunks;  // the newest kMaxWreckChunks are kept
    std::vector<WreckPuff> puffs;    // the newest kMaxWreckPuffs are kept
    uint64_t counter = 0;            // the draws of the bursts
};

inline constexpr size_t kMaxWreckChunks = 240;
inline constexpr size_t kMaxWreckPuffs = 300;
inline constexpr float kWreckChunkLife = 70.0f;
inline constexpr float kWreckSmokeLife = 6.0f;
inline constexpr float kWreckFireLife = 1.6f;

// How far wreck effects are seen: 320 past the far view, never under 1500 blocks.
float wreck_cull_radius(float far_view_distance);

// One break-up at `centre` of a thing about `radius` across: `chunks` pieces of its colour thrown
// out and up, `fire` flame puffs at once and `smoke` puffs starting one after another over the
// next two seconds.
struct WreckBurst {
    glm::vec3 centre{0.0f};
    float radius = 2.0f;
    glm::vec3 tint{0.3f, 0.28f, 0.26f};
    uint32_t chunks = 0;
    uint32_t fire = 0;
    uint32_t smoke = 0;
};
void add_wreck_burst(WreckEffects& effects, const WreckBurst& burst);

// One tick: every chunk and puff ages; chunks fall, tumble and come to rest on solid blocks; fire
// rises fast and smoke slowly; chunks go at 70 s, smoke at 6 s and fire at 1.6 s.
void advance_wreck_effects(WreckEffects& effects, const world::World& world);

}  // namespace mf::game
