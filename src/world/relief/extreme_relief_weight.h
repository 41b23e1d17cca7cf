#pragma once
// The continuous field of extreme relief: long winding ridge bands of wild terrain across the
// interior of islands, away from the home point and cleared around the landmark features.
#include <cstdint>

namespace mf::world {

// In [0, 1]. `land` is the island land factor at the point; (home_x, home_z) the seed's home
// point. Zero below land 0.25, within 900 blocks of home and inside features.
float extreme_relief_weight(uint64_t seed, float x, float z, float land, float home_x, float home_z);

// 1 away from the seed's landmark features, 0 inside them (radius × 1.02), rising to 1 at
// radius × 1.5; 1 everywhere for seeds without extreme relief.
float extreme_feature_fade(uint64_t seed, float x, float z);

}  // namespace mf::world
