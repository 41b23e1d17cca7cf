#pragma once
// The connection forms of branch, root and twig cells: the auxiliary byte each takes from its
// six neighbours, written by the chunk's branch pass.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;
class SectionBytes;

// The auxiliary byte of a Branch, BirchBranch, Root, Twig or GoldTwig cell from its six
// neighbours; 0 for any other block.
uint8_t branch_form_code(Block block, const BlockPos& pos, const Chunk& chunk, const SectionBytes& aux);

}  // namespace mf::world
