#include "gpu/frame/boxed_view.h"

#include <cmath>

#include "gpu/terrain/far_tiles.h"

namespace mf::gpu {

std::optional<float> boxed_view_filter(const BoxedView& view, const Box3& box) {
    if (view.skip) return std::nullopt;
    const glm::vec3& c = view.viewer;
    if (!frustum_has_box(view.frustum, far_dropped_box(box, {c.x, c.y, c.z}, view.curvature)))
        return std::nullopt;
    // The nearest point in x and z; a bound that is not a number leaves the other value.
    const float px = std::fmin(std::fmax(c.x, box.min[0]), box.max[0]);
    const float pz = std::fmin(std::fmax(c.z, box.min[2]), box.max[2]);
    return (c.x - px) * (c.x - px) + (c.z - pz) * (c.z - pz);
}

}  // namespace mf::gpu
