#pragma once
// Surface forms: the shaped block placed in the empty cell above a Biomes column's surface to
// soften one-block steps — rock ramps and generic rock forms on stone, layered snow on snow.
#include <array>
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

struct SurfaceForm {
    bool place = false;
    uint8_t code = 0;  // auxiliary byte: 1 rock form, 3..6 ramp toward a side, 218..221 snow layer
};

// `heights[i]` is the surface height of the column (x − 1 + i mod 3, z − 1 + i / 3); entry 4 is
// the column itself.
SurfaceForm surface_form(Block below, const std::array<int32_t, 9>& heights);

// The stone-like blocks that take rock forms.
bool takes_rock_form(Block b);

}  // namespace mf::world
