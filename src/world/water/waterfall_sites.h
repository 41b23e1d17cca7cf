#pragma once
// The falls a listener or a probe finds: the nearest river fall of a point, how loud it is there,
// and the falls the waterfall probe reports.
#include <array>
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

// What the waterfall probe reports of one fall: state (river: 0 found, crevasse: 1 found, 2 none
// for either), the record, its brink (top x, top level, top z), its drop and its width.
struct ProbedFall {
    uint8_t state = 2;
    Waterfall fall;
    std::array<float, 3> brink{};
    float drop = 0.0f;
    float width = 0.0f;
};
struct WaterfallProbe {
    ProbedFall river;
    ProbedFall crevasse;
};
// The river fall nearest (x, z) and the highest crevasse fall around the nearest crevasse
// crossings within `half` that has any.
WaterfallProbe waterfall_probe_sample(uint64_t seed, float x, float z, int32_t half);

}  // namespace mf::world
