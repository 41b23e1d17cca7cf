#pragma once
// The river fall a listener hears: the nearest river fall of a point and how loud it is there.
#include <cstdint>

#include "world/relief/waterfall.h"

namespace mf::world {

// The nearest fall of a query with the distance from the query point to its brink.
struct WaterfallSite {
    bool found = false;
    Waterfall fall;
    float distance = 0.0f;
};
// The river fall of the point's network whose brink is nearest; waits for the plan unless the
// thread's no-wait flag is set.
WaterfallSite water_site_query(uint64_t seed, float x, float z);

// Loudness 0..1 of the nearest waterfall heard from (x, y, z).
float waterfall_loudness(uint64_t seed, float x, float y, float z);
// The same given the nearest fall already found.
float waterfall_loudness_of(const WaterfallSite& site, float x, float y, float z);

}  // namespace mf::world
