#pragma once
// The shared cache of the flora props of each tile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/biomes/flora_prop.h"

namespace mf::world {

using FloraTileList = std::shared_ptr<const std::vector<FloraProp>>;

// The props of one 12-block tile as the world keeps them: the placement of the tile with about
// three quarters of its ground cover, fungi, logs, stumps and rocks thinned out (the same ones
// every time). Built once per (seed, tile) and shared by every thread through a process-wide
// cache, emptied whole when it grows past 4096 tiles; a list already handed out stays valid.
FloraTileList flora_props_in_tile(uint64_t seed, int32_t tx, int32_t tz);
// Tiles the cache holds now.
std::size_t flora_tile_cache_size();
// Empties the calling thread's table of tile footprints (flora_prop_covers) and hands back its
// memory.
void clear_flora_footprints();

// Whether block column (x, z) of a Biomes world lies under a ground flora prop (floating plants
// aside): within half a block of its centre, or inside 0.85 of its turned half size. Footprints
// are kept per thread, emptied past 2048 tiles.
bool flora_prop_covers(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
