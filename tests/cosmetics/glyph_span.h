// The span [lo, hi] of a glyph's boxes along an axis.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <utility>
#include <vector>

#include "cosmetics/parts.h"

namespace mf::cosmetics::testing {

inline std::pair<float, float> span(const std::vector<CosmeticBox>& boxes, const glm::vec3& axis) {
    float lo = 1e9f, hi = -1e9f;
    for (const CosmeticBox& b : boxes) {
        const float c = glm::dot(glm::vec3(b.transform[3]), axis);
        const float half = 0.5f * std::abs(glm::dot(glm::vec3(b.transform[0]), axis)) +
                           0.5f * std::abs(glm::dot(glm::vec3(b.transform[1]), axis));
        lo = std::min(lo, c - half);
        hi = std::max(hi, c + half);
    }
    return {lo, hi};
}

}  // namespace mf::cosmetics::testing
