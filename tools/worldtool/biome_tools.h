#pragma once
// worldtool views of the biome layer: the trees and flora placed around a point and the biomes and
// catalogue regions a viewer's motes and region effects read.
#include <cstdint>

namespace mf::world {
enum class WorldKind : uint8_t;
}

namespace mf::tools {

// The trees within `radius` of (x, z): a count per species, then up to `list` trees one a line.
int run_trees(uint64_t seed, float x, float z, float radius, int list, bool anchors);

// The standing trees the tree feed keeps within `radius` of (x, z), then their detail levels,
// frame by frame at 60 frames a second, as a viewer walks east from the point at `speed` m/s
// for `seconds`, and the occlusion shade baked into the voxel tree shapes.
int run_tree_lod(uint64_t seed, world::WorldKind kind, float x, float z, float radius, float seconds,
                 float speed);

// The flora props of the (2·radius + 1)² flora tiles around (x, z): a count per catalogue id,
// then up to `list` props one a line.
int run_flora(uint64_t seed, float x, float z, int radius, int list);

// The dominant ordinary biome and the catalogue region around a viewer at (x, y, z).
int run_region(uint64_t seed, float x, float y, float z);

}  // namespace mf::tools
