#pragma once
// The connection forms of branch, root and twig cells: the auxiliary byte each takes from its
// six neighbours, written by the chunk's branch pass.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;
class SectionBytes;

// A neighbour of a thin cell: its block (Air outside the chunk's bordered volume) and whether it
// is solid with no shape code of its own.
struct ThinNeighbour {
    Block block = Block::Air;
    bool solid_full = false;
};

// The neighbour in direction 0..5: +x, −x, +y, −y, +z, −z.
ThinNeighbour thin_neighbour(const BlockPos& pos, const Chunk& chunk, const SectionBytes& aux, int direction);

// The auxiliary byte of a Branch, BirchBranch, Root, Twig or GoldTwig cell from its six
// neighbours; 0 for any other block. Branches: 83 + the joined directions; roots: 147 + the
// wood neighbours (never down); twigs: 211 + the direction they hang from, or 217.
uint8_t branch_form_code(Block block, const BlockPos& pos, const Chunk& chunk, const SectionBytes& aux);

}  // namespace mf::world
