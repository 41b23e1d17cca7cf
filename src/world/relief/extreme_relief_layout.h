#pragma once
// The extreme-relief layout of a seed: its landmark features with their waterfalls.
//
// Stand-in until the extreme relief lands: extreme relief is allowed on Biomes worlds only and
// the layout holds no features.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "world/relief/extreme_relief.h"
#include "world/water/waterfall_mesh.h"

namespace mf::world {

struct ExtremeLayoutFeature {
    ExtremeFeature feature;
    std::vector<Waterfall> waterfalls;
};

struct ExtremeReliefLayout {
    std::vector<ExtremeLayoutFeature> features;
    // Feature numbers by 256-block cell (floor(x / 256), floor(z / 256)) whose radius × 1.05
    // square touches the cell.
    absl::flat_hash_map<std::pair<int32_t, int32_t>, std::vector<uint16_t>> cells;
};

// False for every world kind but Biomes.
bool extreme_relief_allowed(uint64_t seed);

std::shared_ptr<const ExtremeReliefLayout> extreme_relief_layout(uint64_t seed);

}  // namespace mf::world
