#include "sky/sky_bodies.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "world/seeds/world_kind.h"

namespace mf::sky {

// Each body's circumference is its world's period.
const std::array<ZoneBody, 6> kSkyBodies{{
    {{2600.0f, 6000.0f, -3400.0f}, 1000.76624f, 40.0f, uint32_t(world::kMoonPeriod), 90.0f, 10},
    {{-9000.0f, 23000.0f, 7000.0f}, 1398.017f, 14.0f, uint32_t(world::kPlanetPeriods[0]), 120.0f, 0},
    {{4000.0f, 28000.0f, 15000.0f}, 1153.555f, 36.0f, uint32_t(world::kPlanetPeriods[1]), 120.0f, 1},
    {{-14000.0f, 30000.0f, -9000.0f}, 1252.8677f, 40.0f, uint32_t(world::kPlanetPeriods[2]), 120.0f, 2},
    {{9000.0f, 21000.0f, -15000.0f}, 1100.079f, 34.0f, uint32_t(world::kPlanetPeriods[3]), 120.0f, 3},
    {{13000.0f, 12000.0f, 6000.0f}, 1000.76624f, 20.0f, uint32_t(world::kPlanetPeriods[4]), 120.0f, 4},
}};

std::optional<ZoneBody> site_zone_at(const glm::vec3& p, float margin) {
    std::optional<ZoneBody> best;
    int32_t best_key = 0;
    for (const ZoneBody& b : kSkyBodies) {
        const float d = glm::length(p - b.centre);
        const float surface = b.radius + b.relief;
        if (!(d < surface + margin)) continue;
        const int32_t key = base::total_order_key(d - surface);
        if (!best || key < best_key) {
            best = b;
            best_key = key;
        }
    }
    return best;
}

glm::vec3 globe_normal(float x, float z, float radius) {
    const float d = std::sqrt(x * x + z * z);
    if (d < 0.0001f) return {0.0f, 1.0f, 0.0f};
    const float theta = std::min(d / radius, base::kPi);
    const float s = std::sin(theta);
    return {s * x / d, std::cos(theta), s * z / d};
}

glm::quat arc_from_up(const glm::vec3& n) {
    if (n.y > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // A half turn about -z.
    if (n.y < -0.99999976f) return glm::quat(-4.371139e-8f, 0.0f, 0.0f, -1.0f);
    return glm::normalize(glm::quat(1.0f + n.y, n.z, 0.0f, -n.x));
}

SpherePlacement surface_to_sphere(const glm::vec3& centre, float radius, const glm::vec3& flat) {
    const glm::vec3 n = globe_normal(flat.x, flat.z, radius);
    return {arc_from_up(n), centre + n * (radius + flat.y)};
}

}  // namespace mf::sky
