#pragma once
// Extreme relief features (abysses, cataracts) by 256-block cell.
//
// Stand-in until the extreme relief lands: no cell holds a feature.
#include <cstdint>
#include <optional>

namespace mf::world {

struct ExtremeFeature {
    uint8_t type = 0;  // 1 The Abyss, 2 The Cataract
    float centre_x = 0.0f;
    float centre_z = 0.0f;
    float axis_x = 0.0f;
    float axis_z = 0.0f;
    uint64_t salt = 0;
    float radius = 0.0f;  // the size value
};

// The feature of the 256-block cell holding (x, z), if any; none when extreme relief is not
// allowed for the seed.
std::optional<ExtremeFeature> extreme_relief_cell(uint64_t seed, float x, float z);

}  // namespace mf::world
