#pragma once
// Everything the destruction code keeps between ticks: rubble, falling chunks, the effect
// particles of blasts and shots, the queued support checks, the damage worn into blocks, the
// lists the tick drains into the game, counters, and the seeded generator behind all of it.
#include <array>
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "game/core/reach/destruction_drain.h"
#include "game/destruction/effect_store.h"
#include "world/core/block.h"
#include "world/sim/block_breaking.h"

namespace mf::game {

inline constexpr size_t kMaxRubble = 360;
inline constexpr size_t kMaxIntegrityJobs = 12;

struct RubblePiece {
    Quat orientation = kIdentityQuat;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    float half_size = 0.05f;  // 0.05..0.5
    float age = 0.0f;
    float rest_timer = 0.0f;  // seconds of continuous slowness while not resting
    float rest_time = 0.0f;   // seconds spent resting
    uint32_t expiring = 0;
    float fade = 0.0f;  // seconds since it started expiring; 1.2 or more means gone
    world::Block block = world::Block::Air;
    uint8_t resting = 0;
    uint8_t becomes_drop = 0;
};

struct ChunkBlock {
    glm::vec3 offset{0.0f};  // centre relative to the chunk's centre of mass
    world::Block block = world::Block::Air;
};

struct FallingChunk {
    Quat orientation = kIdentityQuat;
    std::vector<ChunkBlock> blocks;
    std::vector<glm::vec3> contacts;  // underside samples relative to the centre of mass
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    float mass = 0.0f;
    float age = 0.0f;
};

struct IntegrityChange {
    int32_t x = 0, y = 0, z = 0;
    world::Block block = world::Block::Air;  // what the cell held
};

struct IntegrityCell {
    uint16_t state = 0;  // 0 empty, 1 anchor, 2 free
    uint16_t span = 0;
};

// One queued support check over a 32 × 40 × 32 region.
struct IntegrityJob {
    std::vector<IntegrityChange> changes;
    std::vector<IntegrityCell> cells;
    std::vector<uint8_t> blocks;
    uint64_t progress = 0;  // cells scanned, 0..40,960
    std::array<int32_t, 3> origin{};
};

struct SoundRequest {
    std::string_view name;  // names are literals of the destruction code
    glm::vec3 position{0.0f};
    float volume = 1.0f;
    float pitch = 1.0f;
};

struct DestructionState {
    std::vector<RubblePiece> rubble;  // at most 360
    std::vector<FallingChunk> falling;
    EffectStore effects;
    std::deque<IntegrityJob> integrity;  // oldest first, at most 12
    std::vector<SoundRequest> sounds;
    std::vector<RubbleDrop> drops;
    std::vector<CrushZone> crush_zones;
    std::vector<ClearedCell> cleared;
    world::BlockDamageMap damage;
    uint64_t rng = 0;
    uint64_t fx_seed = 0;  // the seed counter of the bursts of broken cells; wraps
    uint64_t blocks_broken = 0;
    uint64_t chunks_made = 0;
    uint64_t cells_collapsed = 0;
    uint64_t chunks_landed = 0;
    uint64_t checks_done = 0;
    float step_micros = 0.0f;
};

// Three uniform numbers in [0, 1) of one draw, and the state they came from.
struct DestructionDraw {
    std::array<float, 3> u{};
    uint64_t state = 0;
    float signed_value(int i) const { return 2.0f * u[static_cast<size_t>(i)] - 1.0f; }
};

// The hash chain of the destruction generator started from a value, without advancing anything.
DestructionDraw destruction_hash(uint64_t value);
// Advances the generator and derives three numbers from the new state XOR `salt`.
DestructionDraw destruction_rng(uint64_t& rng, uint64_t salt = 0);

}  // namespace mf::game
