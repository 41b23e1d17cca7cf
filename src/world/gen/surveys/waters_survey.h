#pragma once
// The waters survey: how much of each ecozone's water is frozen, the colour and turbidity of
// each kind of water body, ocean depth by distance offshore and the mean river current, read
// from the generator over a coarse grid without loading a chunk.
#include <cstdint>
#include <span>

#include "base/json.h"

namespace mf::world {

// One survey object per seed, in the order given, under "seeds".
base::json::Value survey_waters(std::span<const uint64_t> seeds);

}  // namespace mf::world
