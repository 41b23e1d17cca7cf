#pragma once
// Rolling ground for the benchmarks that draw the land depth: the cover disc of radius 6 around
// chunk (0, 0) and a ring of chunks past it, each chunk's 2 × 2-column cells at heights that step
// from cell to cell, its nine squares at the lowest of theirs, as the chunks' light maps give them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "gpu/terrain/geometry.h"

namespace mf::bench {

inline constexpr int32_t kRollingCover = 6;

// The views over it the benchmarks time: yaw in hundredths of a radian, then the picture's width
// and height (the window at 640 × 360, and 1280 × 720).
inline void rolling_views(benchmark::internal::Benchmark* b) {
    b->ArgNames({"yaw_centiradians", "w", "h"});
    for (const int64_t yaw : {0, 80, 240})
        b->Args({yaw, 640, 384});
    b->Args({80, 1280, 720});
}

// The ground's height at (x, z), a whole block.
inline float rolling_height(double x, double z) {
    return float(64.0 + std::floor(6.0 * std::sin(x / 23.0) + 5.0 * std::cos(z / 17.0)));
}

inline const std::map<world::ChunkKey, gpu::ChunkGpu>& rolling_chunks() {
    static const std::map<world::ChunkKey, gpu::ChunkGpu> chunks = [] {
        std::map<world::ChunkKey, gpu::ChunkGpu> out;
        for (int32_t cz = -kRollingCover - 1; cz <= kRollingCover + 1; ++cz)
            for (int32_t cx = -kRollingCover - 1; cx <= kRollingCover + 1; ++cx) {
                gpu::ChunkGpu& c = out[{cx, cz}];
                c.buffer = rendu::Tampon{};
                c.opaque_tops.fill(std::numeric_limits<float>::infinity());
                for (int32_t i = 0; i < gpu::kGroundCells * gpu::kGroundCells; ++i) {
                    const int32_t gx = i % gpu::kGroundCells, gz = i / gpu::kGroundCells;
                    const float top = rolling_height(cx * 24 + gx * 2 + 1.0, cz * 24 + gz * 2 + 1.0);
                    c.ground_tops[size_t(i)] = top;
                    float& square = c.opaque_tops[size_t(gz / 4 * 3 + gx / 4)];
                    square = std::min(square, top);
                }
            }
        return out;
    }();
    return chunks;
}

}  // namespace mf::bench
