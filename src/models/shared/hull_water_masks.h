#pragma once
// The hulls' water masks as one process-wide block: written by the ships when they gather a
// frame's objects, copied by the frame that draws the sea, both under one mutex.
#include <array>
#include <glm/vec4.hpp>

namespace mf::models {

// Four slots of eight vectors (128 bytes), nearest hull first; an unused slot is all zeros.
// A slot: (position, waterline), (world-to-hull row 0, z_start), (row 1, z_end), (row 2, deck_top),
// the eight low half-widths, the eight high half-widths.
inline constexpr size_t kHullMaskSlots = 4;
using HullMaskBlock = std::array<glm::vec4, 8 * kHullMaskSlots>;
static_assert(sizeof(HullMaskBlock) == 512);

// Replaces the whole block.
void write_hull_masks(const HullMaskBlock& block);
// A copy of the block (all zeros until the first write).
HullMaskBlock read_hull_masks();

}  // namespace mf::models
