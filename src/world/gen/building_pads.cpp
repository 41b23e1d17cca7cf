#include "world/gen/building_pads.h"

#include <algorithm>

#include "world/gen/block_sinks.h"
#include "world/gen/column_cache.h"

namespace mf::world {

void lay_building_pad(const PadPlacement& placement, uint64_t seed, int32_t lx0, int32_t lz0, int32_t lx1,
                      int32_t lz1, Block floor) {
    if (lz0 > lz1 || lx0 > lx1) return;
    BlockSink& sink = *placement.sink;
    const SinkBox box = sink.box;
    const int32_t level = placement.level;
    for (int32_t lz = lz0; lz <= lz1; ++lz) {
        for (int32_t lx = lx0; lx <= lx1; ++lx) {
            int32_t ox = lx;
            int32_t oz = lz;
            switch (placement.rotation & 3u) {
                case 1:
                    ox = -lz, oz = lx;
                    break;
                case 2:
                    ox = -lx, oz = -lz;
                    break;
                case 3:
                    ox = lz, oz = -lx;
                    break;
                default:
                    break;
            }
            const int32_t x = placement.origin_x + ox;
            const int32_t z = placement.origin_z + oz;
            // Columns outside the box are never sampled.
            if (x < box.x0 || x > box.x1 || z < box.z0 || z > box.z1) continue;
            const int32_t h = sample_column_cached(seed, x, z).height;
            if (h < level - 1) {
                for (int32_t y = std::max(box.y0, h); y <= std::min(box.y1, level - 2); ++y)
                    sink.put(x, y, z, Block::Brick);
            }
            if (box.y0 <= level - 1 && level - 1 <= box.y1) sink.put(x, level - 1, z, floor);
            if (h > level) {
                for (int32_t y = std::max(box.y0, level); y <= std::min(box.y1, h - 1); ++y)
                    sink.put(x, y, z, Block::Air);
            }
        }
    }
}

}  // namespace mf::world
