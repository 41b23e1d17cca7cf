#include "world/tree_models.h"

namespace mf::world {

void model_tree_block_at(uint64_t, uint8_t, Block&, const BlockPos&) {}
void model_tree_block_near_settlements(uint64_t, uint8_t, Block&, const BlockPos&) {}

}  // namespace mf::world
