#pragma once
// Falling chunks and rubble as cube parts for the frame's object drawing.
#include <glm/vec3.hpp>
#include <vector>

#include "game/destruction/destruction_state.h"
#include "models/posed_part.h"

namespace mf::game {

// The frame's budget for chunk blocks and rubble pieces together.
inline constexpr int kDestructionPartBudget = 4000;

// One cube per block of a chunk within 96 blocks of the camera, while the budget lasts.
void falling_chunk_instances(const FallingChunk& chunk, glm::vec3 camera,
                             std::vector<models::PosedPart>& parts, int& budget);
// The piece's cube, shrinking while it expires; returns its scale factor (nothing drawn at 0.01
// or less).
float rubble_piece_instance(const RubblePiece& piece, std::vector<models::PosedPart>& parts);
// Every falling chunk, then the rubble within 64 blocks, from one budget of 4000; then the
// effect particles.
void destruction_parts(const DestructionState& state, glm::vec3 camera,
                       std::vector<models::PosedPart>& parts);

}  // namespace mf::game
