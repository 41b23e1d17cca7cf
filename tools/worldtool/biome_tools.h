#pragma once
// worldtool views of the biome layer: the trees and flora placed around a point and the biomes and
// catalogue regions a viewer's motes and region effects read.
#include <cstdint>

namespace mf::tools {

// The trees within `radius` of (x, z): a count per species, then up to `list` trees one a line.
int run_trees(uint64_t seed, float x, float z, float radius, int list);

// The flora props of the (2·radius + 1)² flora tiles around (x, z): a count per catalogue id,
// then up to `list` props one a line.
int run_flora(uint64_t seed, float x, float z, int radius, int list);

// The dominant ordinary biome and the catalogue region around a viewer at (x, y, z).
int run_region(uint64_t seed, float x, float y, float z);

}  // namespace mf::tools
