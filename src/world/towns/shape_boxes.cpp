// Rays against the boxes of a shaped cell: the boxes of its shape byte's table row, in blocks.
#include "world/towns/shape_boxes.h"

#include <algorithm>
#include <cmath>

#include "world/towns/block_shape.h"

namespace mf::world {

std::optional<ShapeBoxHit> block_shape_boxes_at(Block, uint8_t shape, const BlockPos& cell,
                                                std::array<float, 3> o, std::array<float, 3> d,
                                                float max_distance) {
    const std::array<float, 3> base{static_cast<float>(cell.x), static_cast<float>(cell.y),
                                    static_cast<float>(cell.z)};
    const BlockShape boxes = block_shape(shape);
    std::optional<ShapeBoxHit> best;
    for (std::size_t i = 0; i < boxes.count; ++i) {
        const ShapeBox& b = boxes.boxes[i];
        float t0 = 0.0f, t1 = max_distance;
        int axis = -1;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            const float lo = base[a] + static_cast<float>(b.min(a)) / 16.0f;
            const float hi = base[a] + static_cast<float>(b.max(a)) / 16.0f;
            if (std::fabs(d[a]) < 1e-9f) {
                miss = o[a] < lo || o[a] > hi;
                continue;
            }
            const float ta = (lo - o[a]) / d[a], tb = (hi - o[a]) / d[a];
            const float near = std::min(ta, tb), far = std::max(ta, tb);
            if (near > t0) {
                t0 = near;
                axis = a;
            }
            t1 = std::min(t1, far);
            miss = t0 > t1;
        }
        if (miss || (best && best->distance <= t0)) continue;
        ShapeBoxHit hit{t0, {}};
        if (axis >= 0) hit.normal[axis] = d[axis] > 0.0f ? -1 : 1;
        best = hit;
    }
    return best;
}

}  // namespace mf::world
