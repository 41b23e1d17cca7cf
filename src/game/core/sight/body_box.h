#pragma once
// The body box test every moving body shares: the player's, a creature's, a thrown body's.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "world/stream/world_fwd.h"

namespace mf::game {

// Player, Rirarod and Thornhound body boxes (half width, height).
inline constexpr float kPlayerHalfWidth = 0.28f;
inline constexpr float kPlayerHeight = 1.78f;
inline constexpr float kPlayerCrouchHeight = 1.25f;

// Whether the box from `lo` to `hi` overlaps a solid prop or a tree trunk near the player, in this
// order: the solid ground props, the standing trees, the taller cave props, the solid sea props and
// the solid flora props; the first overlap answers.
bool box_hits_props_or_trees(const world::World& world, std::array<float, 3> lo, std::array<float, 3> hi);
// Whether an upright box (shrunk by 0.0005 on every face) overlaps a block, then whether the
// whole box meets a solid prop or trunk.
bool box_hits_solid(float half_width, float height, const world::World& world, glm::vec3 feet);
// Whether an upright box can travel from a to b: `box_hits_solid` every 0.16 of the way and at
// the end.
bool path_is_free(const world::World& world, float half_width, float height, glm::vec3 a, glm::vec3 b);
// Whether a corner column of the body lies in a chunk not loaded yet whose generated terrain is
// solid from 4 below the feet up to the body's top (on Islands and Biomes worlds a column whose
// ground lies more than 64 below the feet is skipped): the locomotion holds such a body in place
// until the chunk arrives.
bool box_hits_unloaded_terrain(const world::World& world, glm::vec3 feet, float half_width, float height);
// Whether a body of this box stands on ground: the box lowered by 0.025 hits.
bool stands_on_ground(float half_width, float height, const world::World& world, glm::vec3 feet);
// A place on ground, in the open and out of water and lava, for a body of this box, searched in
// rings of radius 0..6 around the column; none when no column qualifies.
std::optional<glm::vec3> find_free_cell_near(const world::World& world, float half_width, float height,
                                             int32_t x, int32_t z);

}  // namespace mf::game
