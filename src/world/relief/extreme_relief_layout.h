#pragma once
// The extreme-relief layout of a seed: its landmark features with their waterfalls.
//
// Stand-in until the extreme relief lands: extreme relief is allowed on Biomes worlds only and
// the layout holds no features.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/relief/extreme_relief.h"
#include "world/water/waterfall_mesh.h"

namespace mf::world {

struct ExtremeLayoutFeature {
    ExtremeFeature feature;
    std::vector<Waterfall> waterfalls;
};

struct ExtremeReliefLayout {
    std::vector<ExtremeLayoutFeature> features;
};

// False for every world kind but Biomes.
bool extreme_relief_allowed(uint64_t seed);

std::shared_ptr<const ExtremeReliefLayout> extreme_relief_layout(uint64_t seed);

}  // namespace mf::world
