#pragma once
// worldtool walk: the real game tick drives the player with scripted keys over a streamed world,
// from the spawn toward the nearest water, with offscreen pictures along the way.
#include <cstdint>
#include <string>

namespace mf::tools {

struct WalkRequest {
    uint64_t seed = 0;
    uint32_t seconds = 60;  // longest walk
    uint32_t shots = 4;     // pictures along the way
    uint32_t width = 640;
    uint32_t height = 360;
    uint32_t search = 160;  // blocks searched around the spawn for water
};

// Writes <out_prefix>-N.png and prints the path; the process exit code (1 when the player fell
// through the ground or into a block).
int run_walk(const WalkRequest& request, const std::string& out_prefix);

}  // namespace mf::tools
