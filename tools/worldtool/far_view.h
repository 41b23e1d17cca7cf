#pragma once
// The far map of a seed built once around a point (its 96-block build cell), its level colour
// images written as PNG.
#include <cstdint>
#include <string>

namespace mf::tools {

struct FarViewRequest {
    uint64_t seed = 0;
    int32_t x = 48;
    int32_t z = 48;
    float view = 1500.0f;
    bool biomes = true;
    // View distance in chunks of the two surveys.
    int32_t chunks = 5;
};

// Writes <prefix>-level<L>.png for every level, then the distance survey (6 steps) and the
// geomorph survey at the point as <prefix>-distance.json and <prefix>-geomorph.json, and prints a
// summary; the exit status.
int run_far_view(const FarViewRequest& request, const std::string& prefix);

}  // namespace mf::tools
