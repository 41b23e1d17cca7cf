#pragma once
// worldtool walk: the real game tick drives the player with scripted keys over a streamed world,
// from the spawn up the highest hill near it and on to the nearest river water, with offscreen
// pictures along the way.
#include <cstdint>
#include <string>

#include "world/seeds/world_kind.h"

namespace mf::tools {

struct WalkRequest {
    uint64_t seed = 0;
    world::WorldKind kind = world::WorldKind::Islands;
    uint32_t seconds = 60;  // longest walk
    uint32_t shots = 4;     // pictures along the way
    uint32_t width = 640;
    uint32_t height = 360;
    uint32_t search = 110;  // blocks searched around the hill top for water
};

// Writes <out_prefix>-N.png and prints the path; the process exit code (1 when the player fell
// through the ground or into a block).
int run_walk(const WalkRequest& request, const std::string& out_prefix);

}  // namespace mf::tools
