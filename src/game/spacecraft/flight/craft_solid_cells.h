#pragma once
// The crafts' store of the blocks their collisions read, each with the chunk edit revision it was
// read at (see `craft_cell_solid`); a world's revisions never repeat another world's.
#include <absl/container/flat_hash_map.h>

#include <cstdint>

#include "world/core/pos.h"

namespace mf::game {

struct CraftSolidCells {
    struct Known {
        uint64_t revision = 0;
        bool solid = false;
    };
    absl::flat_hash_map<world::BlockPos, Known> known;
};

}  // namespace mf::game
