#include "world/gen/column/surface_forms.h"

#include <algorithm>

#include "world/climate/biome.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"

namespace mf::world {

bool takes_rock_form(Block b) {
    switch (b) {
        case Block::Stone:
        case Block::Limestone:
        case Block::Basalt:
        case Block::Granite:
        case Block::Sandstone:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::Calcite:
        case Block::RedSandstone:
        case Block::MossyStone:
        case Block::Dripstone:
            return true;
        default:
            return false;
    }
}

SurfaceForm surface_form(Block below, const std::array<int32_t, 9>& h) {
    const int32_t c = h[4];
    // How far the surroundings stand above the column, by a 1-2-1 kernel of weight 16.
    const int32_t g = 4 * c + 2 * (h[1] + h[3] + h[5] + h[7]) + (h[0] + h[2] + h[6] + h[8]);
    const float s = static_cast<float>(g) * 0.0625f - static_cast<float>(c);

    if (takes_rock_form(below)) {
        if (s < 0.2f) return {};
        // Directions 0..3: the neighbours at z − 1, x + 1, z + 1, x − 1.
        constexpr int kEdge[4] = {1, 5, 7, 3};
        int higher = 0;
        int direction = 0;
        for (int d = 0; d < 4; ++d) {
            if (h[kEdge[d]] > c) {
                ++higher;
                direction = d;
            }
        }
        if (higher == 1 && h[kEdge[direction]] == c + 1) return {true, static_cast<uint8_t>(3 + direction)};
        return {true, 1};
    }
    if (below == Block::Snow) {
        const int32_t n = round_to_i32(s * 8.0f);
        if (n <= 0) return {};
        return {true, static_cast<uint8_t>(217 + std::min(n, 4))};
    }
    return {};
}

}  // namespace mf::world
