// Stand-in for the shape boxes: slab halves, stairs as a half plus a back quarter, thin snow in
// eighths; other shapes fill the cell.
#include "world/towns/shape_boxes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mf::world {
namespace {

struct Box {
    std::array<float, 3> lo;
    std::array<float, 3> hi;
};

std::vector<Box> boxes_of(uint8_t shape) {
    switch (shape) {
        case 1:
            return {{{0, 0, 0}, {1, 0.5f, 1}}};
        case 2:
            return {{{0, 0.5f, 0}, {1, 1, 1}}};
        case 3:
            return {{{0, 0, 0}, {1, 0.5f, 1}}, {{0, 0.5f, 0}, {1, 1, 0.5f}}};
        case 4:
            return {{{0, 0, 0}, {1, 0.5f, 1}}, {{0.5f, 0.5f, 0}, {1, 1, 1}}};
        case 5:
            return {{{0, 0, 0}, {1, 0.5f, 1}}, {{0, 0.5f, 0.5f}, {1, 1, 1}}};
        case 6:
            return {{{0, 0, 0}, {1, 0.5f, 1}}, {{0, 0.5f, 0}, {0.5f, 1, 1}}};
        default:
            if (shape >= 218 && shape <= 221) return {{{0, 0, 0}, {1, 0.125f * (shape - 217), 1}}};
            return {{{0, 0, 0}, {1, 1, 1}}};
    }
}

}  // namespace

std::optional<ShapeBoxHit> block_shape_boxes_at(Block, uint8_t shape, const BlockPos& cell,
                                                std::array<float, 3> o, std::array<float, 3> d,
                                                float max_distance) {
    const std::array<float, 3> base{static_cast<float>(cell.x), static_cast<float>(cell.y),
                                    static_cast<float>(cell.z)};
    std::optional<ShapeBoxHit> best;
    for (const Box& b : boxes_of(shape)) {
        float t0 = 0.0f, t1 = max_distance;
        int axis = -1;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            const float lo = base[a] + b.lo[a], hi = base[a] + b.hi[a];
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
