#pragma once
// Whether a plant spot grows a patch plant (a clump) or a single plant. Pure: the same spot of
// the same seed always gets the same answer.
#include <cstdint>

#include "world/water/column.h"

namespace mf::world {

struct PatchAnswer {
    bool patch = false;
    // A patch plant's size; for a single plant a value callers ignore.
    float size = 0.0f;
};

// The patch test of a spot under cover (leaves or a tree canopy above): small clumps only in
// woodland thick enough to shade them, and none with the deep-forest switch off. `ground` gives
// the finished column, whose biome sets the tree cover.
PatchAnswer covered_patch_test(uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash, GroundSampler ground);

// The patch test of any spot: large patches from a coarse noise, broken up by a fine one, at most
// 93 % of the spots of a patch's core; a covered spot answers as `covered_patch_test`.
PatchAnswer flower_patch_test(bool covered, uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash,
                              GroundSampler ground);

}  // namespace mf::world
