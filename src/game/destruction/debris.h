#pragma once
// Rubble: small cubes of smashed blocks that fly, bounce, push each other apart, come to rest,
// and then become a dropped block or shrink away.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/destruction/destruction_state.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// A new piece with its orientation and spin from the seed, the half-size clamped to 0.05..0.5.
RubblePiece make_rubble_piece(glm::vec3 position, glm::vec3 velocity, float half_size, world::Block block,
                              uint64_t seed);
// Appends a piece; with 360 held, the first resting piece (or the first piece) gives way.
void push_rubble(std::vector<RubblePiece>& rubble, const RubblePiece& piece);

// Pushes the pieces that overlap the sphere out to its surface; a pusher moving into a piece
// faster than it moves gives it 1.15 times that speed along the normal and a small upward kick.
// The pushed pieces wake; answers how many were pushed.
size_t push_debris_pieces(std::vector<RubblePiece>& pieces, glm::vec3 centre, float radius,
                          glm::vec3 pusher_velocity);
// The player's body shoves the rubble it is standing among: hips, then chest; the dead push none.
void shove_rubble(std::vector<RubblePiece>& rubble, const Player& player);
// Whether a cube (shrunk to 92 %) around the centre touches a solid block.
bool rubble_box_hits_solid(const world::World& world, glm::vec3 centre, float half);
// One step of a piece; the impact speed of this step (0 when it touched nothing).
float step_rubble_piece(const world::World& world, RubblePiece& piece, float dt);
// Pushes overlapping pieces apart.
void collide_rubble_pieces(std::vector<RubblePiece>& pieces);
// The rubble phase of the destruction step: steps, impact sounds, collisions, drops, removals.
void step_rubble(DestructionState& state, const world::World& world, float dt);

}  // namespace mf::game
