#include "world/caves/hell_map.h"

#include <algorithm>
#include <cmath>

#include "world/caves/hell.h"
#include "world/core/pos.h"

namespace mf::world {

HellMapTile hell_map_tile(uint64_t seed, int32_t cx, int32_t cz) {
    HellMapTile tile;
    tile.origin_x = cx * kChunkSize - kHellMapStep;
    tile.origin_y = kMinY;
    tile.origin_z = cz * kChunkSize - kHellMapStep;
    for (int32_t iz = 0; iz < kHellMapSide; ++iz) {
        for (int32_t ix = 0; ix < kHellMapSide; ++ix) {
            const int32_t x = tile.origin_x + ix * kHellMapStep;
            const int32_t z = tile.origin_z + iz * kHellMapStep;
            const int32_t floor = hell_column(seed, x, z).floor;
            for (int32_t iy = 0; iy < kHellMapLevels; ++iy) {
                const int32_t y = tile.origin_y + iy * kHellMapStep;
                tile.samples[static_cast<std::size_t>((iy * kHellMapSide + iz) * kHellMapSide + ix)] =
                    y > floor ? 1.0f : 0.0f;
            }
        }
    }
    return tile;
}

float hell_map_cell(const HellMapTile& tile, float x, float y, float z) {
    const auto step = static_cast<float>(kHellMapStep);
    const float gx = std::clamp((x - static_cast<float>(tile.origin_x)) / step, 0.0f, 7.999f);
    const float gy = std::clamp((y - static_cast<float>(tile.origin_y)) / step, 0.0f, 71.999f);
    const float gz = std::clamp((z - static_cast<float>(tile.origin_z)) / step, 0.0f, 7.999f);
    const auto ix = static_cast<int32_t>(gx);
    const auto iy = static_cast<int32_t>(gy);
    const auto iz = static_cast<int32_t>(gz);
    const float fx = gx - static_cast<float>(ix);
    const float fy = gy - static_cast<float>(iy);
    const float fz = gz - static_cast<float>(iz);
    auto at = [&](int32_t dx, int32_t dy, int32_t dz) {
        return tile
            .samples[static_cast<std::size_t>(((iy + dy) * kHellMapSide + iz + dz) * kHellMapSide + ix + dx)];
    };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float c00 = lerp(at(0, 0, 0), at(1, 0, 0), fx);
    const float c10 = lerp(at(0, 1, 0), at(1, 1, 0), fx);
    const float c01 = lerp(at(0, 0, 1), at(1, 0, 1), fx);
    const float c11 = lerp(at(0, 1, 1), at(1, 1, 1), fx);
    return lerp(lerp(c00, c10, fy), lerp(c01, c11, fy), fz);
}

}  // namespace mf::world
