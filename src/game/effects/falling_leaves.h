#pragma once
// Falling leaves near the player: each tick the crowns of the standing trees close by and the leaf
// blocks around the player give the spots where leaves come down, the 64 nearest kept.
#include <array>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "world/gen/trees/tree_layout.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

inline constexpr size_t kMostLeafEmitters = 64;
// Standing trees farther than this (horizontally) from the listener drop no leaves worth drawing.
inline constexpr float kLeafTreeReach = 32.0f;
// The box of cells around the player searched for leaf blocks: this far sideways, from 2 below
// to this far above the feet.
inline constexpr int32_t kLeafBlockReach = 6;
inline constexpr int32_t kLeafBlockRise = 10;

// Every emitter of the spots and the blocks, nearest the listener first (equal distances keep
// the trees' emitters before the blocks' and each list's order), at most 64. `leafy` of
// `searched` is the leaf blocks' share of the cells looked at.
std::vector<world::LeafEmitter> nearest_leaf_emitters(std::span<const world::LeafSpot> spots,
                                                      std::span<const world::PlacedTree> trees,
                                                      std::span<const std::array<int32_t, 3>> leaf_blocks,
                                                      float leafy, float searched,
                                                      std::array<float, 3> listener);

// The tick's leaf pass: the emitters of the world around the player's feet.
std::vector<world::LeafEmitter> gather_leaf_emitters(glm::vec3 feet, const world::World& world);

}  // namespace mf::game
