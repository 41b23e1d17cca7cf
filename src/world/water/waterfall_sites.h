#pragma once
// The river fall a listener hears: the nearest river fall of a point and how loud it is there.
#include <cstdint>
#include <span>

#include "world/relief/waterfall.h"

namespace mf::world {

// The nodes of a river network are its falls: where a river drops is where water code and the
// sound sites need to know it runs. The nearest node of a query, with the horizontal distance from
// the query point to its brink.
struct WaterfallSite {
    bool found = false;
    Waterfall fall;
    float distance = 0.0f;
};
// The node of the network of the island under (x, z) whose brink is nearest; not found off the
// islands and on a network without falls. Waits for the plan unless the thread's no-wait flag is
// set: then a network not built yet starts building in the background and gives not found.
WaterfallSite nearest_river_node(uint64_t seed, float x, float z);
// The nearest of a list of nodes: a node replaces the best only when strictly nearer, so among
// equally near nodes the first wins.
WaterfallSite nearest_node_of(std::span<const Waterfall> nodes, float x, float z);

// Loudness 0..1 of the nearest waterfall heard from (x, y, z).
float waterfall_loudness(uint64_t seed, float x, float y, float z);
// The same given the nearest fall already found.
float waterfall_loudness_of(const WaterfallSite& site, float x, float y, float z);

}  // namespace mf::world
