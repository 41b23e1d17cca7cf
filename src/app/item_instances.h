#pragma once
// The items and blocks lying in the world, ready to be collected, as the frame's objects: an item
// as its held model, small and turning, a block as a little stack of its cubes (a shaped block
// by its own boxes), the furnace as its figure; a piece at rest bobs.
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {
struct ShapeInstance;
}

namespace mf::game {
struct LooseBlock;
}

namespace mf::app {

// Pickups are drawn within this distance of the eye.
inline constexpr float kPickupRange = 40.0f;

// The cubes a block pickup of `count` shows: one for a single block, two up to 15, three for
// a larger stack (and for a count of 0, which the stack never shrinks to).
uint32_t pickup_stack_cubes(uint16_t count);

// Every pickup within `kPickupRange` of `eye`, at game time `time` (seconds); a lantern or torch
// lying there goes to `instances`, which light the frame.
void draw_pickups(std::span<const game::LooseBlock> pickups, glm::vec3 eye, float time,
                  std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);

}  // namespace mf::app
