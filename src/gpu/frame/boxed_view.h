#pragma once
// The per-record step of the renderer's walk over drawables that carry a box: keep those in
// view, each with its horizontal distance to the viewer, so the walk can order or thin them.
#include <glm/vec3.hpp>
#include <optional>

#include "gpu/frame/frame.h"
#include "gpu/terrain/geometry.h"

namespace mf::gpu {

struct BoxedView {
    bool skip = false;  // nothing is drawn (out in space)
    Frustum frustum{};
    glm::vec3 viewer{0.0f};
    float curvature = 0.0f;  // the ground drops by curvature · d² at horizontal distance d
};

// The squared horizontal distance from the viewer to the nearest point of the box, when the box
// is in view; none when the view skips every record or the box, its floor lowered by the
// curvature drop of its farthest corner, misses the frustum (the curved horizon would otherwise
// hide a far box too early).
std::optional<float> boxed_view_filter(const BoxedView& view, const Box3& box);

}  // namespace mf::gpu
