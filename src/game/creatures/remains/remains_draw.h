#pragma once
// Drawing remains: a fresh body with its model's own shapes, darkening and sinking a little as it
// ages; from 1296 s a skeleton of plain boxes (skull, jaw, ribs, long bones) that greys and, in
// its last 7 s, crumbles bone by bone.
#include <glm/vec3.hpp>
#include <vector>

#include "models/bones.h"
#include "models/posed_part.h"

namespace mf::game {

struct Remains;

// How far remains are drawn at a detail-distance factor (1.0 Low … 5.0 Max).
float remains_draw_distance(float detail_factor);
// Appends the parts of every body near enough to `camera`, in list order.
void draw_remains(const Remains& remains, const glm::vec3& camera, float detail_factor,
                  std::vector<models::PosedPart>& parts,
                  models::TileSlotFn tile_slot = models::legion_tile_slot);

}  // namespace mf::game
