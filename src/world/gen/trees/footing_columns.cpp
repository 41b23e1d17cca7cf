#include "world/gen/trees/footing_columns.h"

#include <algorithm>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/water/column.h"

namespace mf::world {

FootingGround footing_ground(FootingColumns& columns, uint64_t seed, int32_t x, int32_t z) {
    auto [it, inserted] = columns.try_emplace(std::pair{x, z});
    if (inserted) {
        const Column c = sample_column_cached(seed, x, z);
        it->second = {c.height, c.surface};
    }
    return it->second;
}

HeightRange disc_height_range(FootingColumns& columns, uint64_t seed, float x, float z, float radius) {
    HeightRange out;
    const int32_t x0 = base::floor_to<int32_t>(x - radius), x1 = base::floor_to<int32_t>(x + radius);
    const int32_t z0 = base::floor_to<int32_t>(z - radius), z1 = base::floor_to<int32_t>(z + radius);
    const float r2 = radius * radius;
    for (int64_t iz = z0; iz <= z1; ++iz) {
        for (int64_t ix = x0; ix <= x1; ++ix) {
            const auto fx = static_cast<float>(ix), fz = static_cast<float>(iz);
            // From the point to the nearest point of the cell's unit square.
            const float ex = std::min(fx + 1.0f, std::max(x, fx)) - x;
            const float ez = std::min(fz + 1.0f, std::max(z, fz)) - z;
            if (!(ex * ex + ez * ez <= r2)) continue;
            const int32_t h =
                footing_ground(columns, seed, static_cast<int32_t>(ix), static_cast<int32_t>(iz)).height;
            out.min = std::min(out.min, h);
            out.max = std::max(out.max, h);
            out.low = out.low || h < 4;
        }
    }
    return out;
}

}  // namespace mf::world
