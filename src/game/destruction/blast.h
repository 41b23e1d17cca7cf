#pragma once
// Blows and blasts against the world: rams that dig a tapering column behind the struck surface,
// explosions that break a ragged sphere nearest first, the blast burst, and the effects and
// records every broken cell leaves behind.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <string_view>

#include "game/destruction/destruction_state.h"
#include "world/core/block_impact.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

enum class RamKind : uint8_t { Impact = 0, Landing = 3, Command = 4 };

struct RamResult {
    uint64_t broken = 0;
    float energy = 0.0f;
    float spent = 0.0f;
    float resisting = 0.0f;  // of the reachable cells one block deep, the share that stayed solid
    uint8_t blocked = 0;     // an unbreakable block or the world floor was met
};

// The radius of a blast of this energy before clamping: ∛(energy / 110000) × 1.15.
float blast_size(float energy);
// The ram: breaks the cells behind `position` (away from `direction`) that the energy pays for.
RamResult ram_blocks(DestructionState& state, world::World& world, glm::vec3 position, glm::vec3 direction,
                     float energy, float radius, RamKind kind);
// The explosion: breaks a ragged sphere nearest first; with `burst`, flame, smoke, clods, sparks
// and the explosion sound.
RamResult explode_blocks(DestructionState& state, world::World& world, glm::vec3 centre, float energy,
                         bool burst);
// The blast's particles around the centre.
void blast_burst(EffectStore& effects, glm::vec3 centre, float size, std::array<float, 4> ground_colour);

// The sound of a material class, Glass (0) to Metal (5).
std::string_view class_sound(world::ImpactClass material_class);
// Packed sRGB (red in the low byte) to linear light, alpha 1.
std::array<float, 4> srgb_to_linear(uint32_t packed);

// Appends the cells to `cleared`, queues one sound per class present, counts them and queues
// their support check.
void record_broken_cells(DestructionState& state, std::span<const world::BrokenBlock> broken,
                         glm::vec3 position);
// Rubble and dust of a ram, then the record.
void spawn_ram_effects(DestructionState& state, std::span<const world::BrokenBlock> broken,
                       glm::vec3 position, glm::vec3 velocity);
// Rubble and dust of a blast or impact, then the record.
void spawn_impact_effects(DestructionState& state, std::span<const world::BrokenBlock> broken,
                          glm::vec3 centre, float size);

}  // namespace mf::game
