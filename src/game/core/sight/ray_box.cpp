#include "game/core/sight/ray_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mf::game {

std::optional<float> ray_box_entry(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
    float entry = 0.0f, exit = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-6f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
            continue;
        }
        float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
    }
    if (!(entry <= exit)) return std::nullopt;
    return entry;
}

}  // namespace mf::game
