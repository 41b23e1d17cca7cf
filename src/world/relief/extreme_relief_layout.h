#pragma once
// The extreme-relief layout of a seed: its landmark features, placed once on the islands near
// the origin, and the 256 m cell index that the position lookups use.
#include <cstdint>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/waterfall.h"

namespace mf::world {

struct ExtremeReliefLayout {
    // Forced features first, in forced order, then the extras; a feature's number is its index.
    std::vector<ExtremeFeature> features;
    // Feature numbers by 256-block cell (floor(x / 256), floor(z / 256)) whose radius × 1.05
    // square touches the cell.
    absl::flat_hash_map<std::pair<int32_t, int32_t>, std::vector<uint16_t>> cells;
};

// Built on first request and shared, unchanged, until reset_seed_registry(), which the reference
// does not outlive. Callers check extreme_relief_allowed first.
const ExtremeReliefLayout& extreme_relief_layout(uint64_t seed);

// The sites of a seed's layout, as the build draws them.
std::vector<ExtremeCandidate> extreme_relief_candidates(uint64_t seed);

float landmark_suitability(ExtremeKind kind, const ExtremeCandidate& candidate);

// The largest of four shrinking radii whose 12 rim probes all lie on land; 0 when none does.
float extreme_feature_radius(uint64_t seed, const ExtremeCandidate& candidate, float preferred);

// A feature's fall as the waterfall code draws it: terrace falls pour into a river, cataract
// falls into a lake, abyss falls into the void below.
Waterfall extreme_fall_waterfall(const ExtremeFall& fall);

}  // namespace mf::world
