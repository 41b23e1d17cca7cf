#pragma once
// The waterfall probe: the river fall and the crevasse fall nearest a point, as worldtool reports
// them.
#include <array>
#include <cstdint>

#include "world/relief/waterfall.h"

namespace mf::world {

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
