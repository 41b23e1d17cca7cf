#pragma once
// The one waterfall record, shared by the falls of relief landmarks and crevasses, the river
// falls of the water plan, and the meshing that draws them.
#include <cstdint>

namespace mf::world {

enum class WaterfallInto : uint8_t { River = 0, Lake = 1, Sea = 2 };

struct Waterfall {
    float top_x = 0.0f;  // middle of the brink
    float top_z = 0.0f;
    float dir_x = 0.0f;  // unit direction downstream, (0, 0) when degenerate
    float dir_z = 0.0f;
    float foot_x = 0.0f;  // centre of the plunge pool
    float foot_z = 0.0f;
    float half_width = 0.0f;  // half the brink's width, less the 0.6 the builders add
    int32_t top_level = 0;
    int32_t bottom_level = 0;
    float pool_radius = 0.0f;  // no landing and no pool when 0 or less
    WaterfallInto into = WaterfallInto::River;
};

}  // namespace mf::world
