#pragma once
// A posed model part: one atlas shape placed by a matrix, as the model code hands parts to the
// renderer (288 bytes, the layout of the renderer's part records).
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace mf::models {

// A packed material with this bit set shows a block's terrain tile (its low 16 bits, a tile as
// `block_face_tile` gives it): the part samples the material page the terrain draws that tile
// with, lit as a model part. Tile codes overlap the model codes, so the bit, not the code, says
// which table the code belongs to.
inline constexpr uint32_t kBlockTileMaterial = 1u << 24;

struct alignas(16) PosedPart {
    glm::mat4 model{1.0f};
    glm::mat4 neighbours[3]{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::vec4 tint{1.0f};
    uint32_t packed_material = 0;
    uint16_t shape = 0;
    // How far the part bends with the wind or the current (0: not at all; 1: a plant's full sway).
    float sway = 0.0f;
};
static_assert(sizeof(PosedPart) == 288);
static_assert(offsetof(PosedPart, neighbours) == 64);
static_assert(offsetof(PosedPart, tint) == 256);
static_assert(offsetof(PosedPart, packed_material) == 272);
static_assert(offsetof(PosedPart, shape) == 276);
static_assert(offsetof(PosedPart, sway) == 280);

}  // namespace mf::models
