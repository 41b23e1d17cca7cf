#include "game/destruction/destruction_draw.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/blast.h"
#include "game/destruction/effect_boxes.h"
#include "game/destruction/turns.h"
#include "models/instances.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

constexpr float kChunkDrawRange = 96.0f;
constexpr float kRubbleDrawRange = 64.0f;

models::PosedPart cube_part(const Quat& q, glm::vec3 at, float edge, world::Block block) {
    const glm::mat4 turn = glm::mat4_cast(glm::quat(q[3], q[0], q[1], q[2]));
    return models::block_tile_cube(glm::scale(glm::translate(glm::mat4(1.0f), at) * turn, glm::vec3(edge)),
                                   block);
}

}  // namespace

void falling_chunk_instances(const FallingChunk& chunk, glm::vec3 camera,
                             std::vector<models::PosedPart>& parts, int& budget) {
    if (glm::length(chunk.position - camera) > kChunkDrawRange) return;
    for (const ChunkBlock& b : chunk.blocks) {
        if (budget <= 0) return;
        budget -= 1;
        parts.push_back(cube_part(chunk.orientation, chunk.position + rotate_by(chunk.orientation, b.offset),
                                  1.0f, b.block));
    }
}

float rubble_piece_instance(const RubblePiece& piece, std::vector<models::PosedPart>& parts) {
    const float factor = piece.expiring ? std::max(0.0f, 1.0f - piece.fade / 1.2f) : 1.0f;
    if (factor <= 0.01f) return factor;
    parts.push_back(
        cube_part(piece.orientation, piece.position, 2.0f * piece.half_size * factor, piece.block));
    return factor;
}

void destruction_parts(const DestructionState& state, glm::vec3 camera,
                       std::vector<models::PosedPart>& parts) {
    int budget = kDestructionPartBudget;
    for (const FallingChunk& chunk : state.falling)
        falling_chunk_instances(chunk, camera, parts, budget);
    for (const RubblePiece& piece : state.rubble) {
        if (budget <= 0) break;
        if (glm::length(piece.position - camera) > kRubbleDrawRange) continue;
        budget -= 1;
        rubble_piece_instance(piece, parts);
    }
    // The particles have their own limits (700, 220 of them smoke) and are not held to the budget.
    trail_vertices(state.effects.particles, parts);
}

}  // namespace mf::game
