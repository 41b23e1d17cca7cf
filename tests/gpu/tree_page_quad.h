#pragma once
// A 1.6 × 1.6 quad facing +z, centred on the origin, for the tree-page picture tests.
#include <array>

#include "models/shapes.h"

namespace mf::gpu::testing {

// Every vertex carries the tree page code `code` (the page, plus a shade fraction) with tile
// coordinates across the page (carried in 0..64).
inline models::OrganicShape tree_page_quad(float code) {
    models::OrganicShape quad;
    const std::array<std::array<float, 2>, 4> corners{
        {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}}};
    for (const auto& [x, y] : corners) {
        models::ShapeVertex v;
        v.position = {x, y, 0.0f};
        v.normal = {0.0f, 0.0f, 1.0f};
        v.uv = {x + 0.8f, y + 0.8f};
        v.shade = {-code, 20.0f * (x + 0.8f), 20.0f * (y + 0.8f)};
        quad.vertices.push_back(v);
    }
    quad.indices = {0, 1, 2, 0, 2, 3};
    return quad;
}

}  // namespace mf::gpu::testing
