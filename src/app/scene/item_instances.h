#pragma once
// The items and blocks lying in the world, ready to be collected, as the frame's objects: an item
// as its held model, small and turning, a block as a little stack of its cubes (a shaped block
// by its own boxes), the furnace as its figure; a piece at rest bobs. And the items the player
// threw, in flight or stuck, as their own models.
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
struct ShotArrow;
struct ThrownItem;
}  // namespace mf::game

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

// Every arrow the player loosed, in flight or stuck, in list order: its head at the arrow's tip,
// pointing along its velocity (along −z when it has none).
void draw_loosed_arrows(std::span<const game::ShotArrow> arrows, std::vector<models::PosedPart>& parts);

// Thrown items are drawn within this distance of the player.
inline constexpr float kThrownRange = 80.0f;

// Every thrown item within `kThrownRange` of `player`, turned by its orientation (its long axis
// the turned +y): a point-first item stuck, or flying point first, held 1.3 back from its point; a
// tool or weapon by its grip (0.4 down the axis for point-first ones, else 0.15); a block item as a
// cube of its block at 0.24 (a shaped block by its boxes); anything else as its held model.
void draw_thrown_items(std::span<const game::ThrownItem> thrown, glm::vec3 player,
                       std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);

}  // namespace mf::app
