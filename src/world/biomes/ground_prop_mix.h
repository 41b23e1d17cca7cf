#pragma once
// What may lie on the ground at one spot: a mean number of ground props and the weighted kinds to
// pick them from, by the column's biome, its forest weight and one random draw.
#include <cstdint>
#include <optional>
#include <span>

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"

namespace mf::world {

struct GroundPropMix {
    float amount = 0.0f;
    std::span<const GroundPropWeight> mix;
};

// w is the column's tree-spot weight (0 where trees are not considered), r a uniform draw in
// 0..1 that picks the woodland-floor mix when w > r. None: no ground props at this spot.
std::optional<GroundPropMix> ground_prop_mix(Biome biome, float w, float r);

}  // namespace mf::world
