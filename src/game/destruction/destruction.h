#pragma once
// The destruction step of the game tick: unsupported blocks break loose as falling chunks, which
// fall, tumble, smash into the ground and burst into rubble, dust and sound.
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/destruction/destruction_state.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CrushZone;
struct DestructionDrained;

struct ChunkCell {
    std::array<int32_t, 3> cell{};
    world::Block block = world::Block::Air;
};

struct ChunkStep {
    bool landed = false;
    glm::vec3 contact{0.0f};
    float energy = 0.0f;  // joules at impact
};

// One destruction step of `dt` seconds.
void advance_destruction(DestructionState& state, world::World& world, float dt);
// Empties what the steps queued for the rest of the game: the sounds become positioned cues in
// `events`; the cleared cells, the rubble drops and the crush zones come back for their takers.
DestructionDrained drain_destruction(DestructionState& state, Events& events);
// The hurt a crush zone deals a living Normal-mode player whose chest it reaches; none otherwise.
std::optional<float> crush_damage(const CrushZone& zone, const Player& player);
// A rigid chunk of the cells, or none for an empty list.
// Where a piece of blocks rests: the middle of the bottom face, raised by 0.06, of every block with
// no block of the piece right under it, relative to `centre`, in the order of `blocks`; `cells`
// holds the same positions.
std::vector<glm::vec3> piece_support_points(std::span<const world::BlockPos> blocks,
                                            const absl::flat_hash_set<world::BlockPos>& cells,
                                            glm::vec3 centre);
std::optional<FallingChunk> make_falling_chunk(std::span<const ChunkCell> blocks, glm::vec3 velocity,
                                               uint64_t seed);
// One step of a falling chunk; a landed chunk is not moved.
ChunkStep step_falling_chunk(FallingChunk& chunk, const world::World& world, float dt);

}  // namespace mf::game
