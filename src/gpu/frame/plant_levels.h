#pragma once
// The detail level of each piece of plants drawn: the whole blades near the eye, their coarser shapes
// (PackedChunkMesh::plant_levels) where those stand less than a pixel from them, remembered from
// one frame to the next so that a cell at the boundary keeps its level.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "gpu/frame/frame.h"

namespace mf::gpu {

// The level (0 the whole blades, 1, 2) of plants whose levels 1 and 2 stand `errors` metres from
// their whole shape, seen from `distance` metres in a view where a pixel spans `pixel` metres per
// metre of distance: the coarsest whose error stays below a pixel. Plants drawn last frame at
// `last` goes coarser only below 0.90 px and finer only past 1.11 px, as the trees do.
uint8_t plant_level(const std::array<float, 2>& errors, float distance, float pixel,
                    std::optional<uint8_t> last);

// The levels of the plant pieces drawn in the last frame, by chunk, one a piece (kept only while the
// chunk is drawn: an entry of a chunk gone can only meet a new chunk at the same place in the chunk
// map before that chunk is drawn once, and then only picks between two levels within the band).
struct PlantLevels {
    static constexpr uint8_t kNotDrawn = 255;
    absl::flat_hash_map<const ChunkGpu*, std::vector<uint8_t>> pieces;
};

// One plant draw at one level: indices of the chunk's plant range at level 0, else of its
// plant_levels range.
struct PlantLevelDraw {
    const ChunkGpu* chunk = nullptr;
    uint8_t level = 0;
    IndexSpan span;
};

// The frame's plant draws cut into their pieces (ChunkGpu::plant_pieces), each drawn at the level its
// cell's errors allow at the distance from `eye` to the piece's box; `state` becomes this frame's
// levels; a draw holding only some of a piece's blades draws those at the piece's level. Neighbouring
// pieces of one chunk at one level stay one draw. A chunk without levels or pieces, and every chunk
// without `coarse` (nothing is kept then), draws whole.
std::vector<PlantLevelDraw> plant_level_draws(std::span<const PlantDraw> draws, const glm::vec3& eye,
                                              float pixel, bool coarse, PlantLevels& state);

}  // namespace mf::gpu
