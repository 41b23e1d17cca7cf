#include "app/worlds/planet_points.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"
#include "sky/planets.h"
#include "ui/map/space_map.h"
#include "world/planets/planets.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

constexpr float kLandingDrop = 24.0f;
constexpr float kLeavingLift = 280.0f;
constexpr float kLeavingDisc = 0.8f;

int32_t nearest_i32(float v) {
    return base::saturating_cast<int32_t>(std::round(v));
}

}  // namespace

Landing planet_landing_point(uint8_t kind, const world::World& planet, const glm::vec3& space) {
    float a = 0.0f;
    float b = 0.0f;
    const sky::SolarBody& body = sky::PLANETS[std::min<uint8_t>(kind, 7)];
    const float cx = body.center[0];
    const float cz = body.center[2];
    if (kind == sky::kBelt) {
        // The Belt's world is the solar frame at half scale, centred on the origin.
        a = 0.5f * space.x;
        b = 0.5f * space.z;
    } else if (kind > sky::kBelt) {
        a = 4.0f * (space.x - cx);
        b = 4.0f * (space.z - cz);
    } else {
        float dx = (space.x - cx) / body.radius;
        float dz = (space.z - cz) / body.radius;
        const float l2 = dx * dx + dz * dz;
        if (l2 > 1.0f) {
            const float l = std::sqrt(l2);
            dx /= l;
            dz /= l;
        }
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d > 0.000001f) {
            // Rounding may leave d a hair above 1, where asin has no value: the rim it is.
            const float ground =
                float(world::kPlanetPeriods[kind]) / base::kTwoPi * std::asin(std::min(d, 1.0f));
            a = ground * (dx / d);
            b = ground * (dz / d);
        }
    }
    const world::BlockPos cell =
        world::planet_arrival_point(kind, planet.seed(), nearest_i32(a), nearest_i32(b));
    return {{static_cast<float>(cell.x) + 0.5f, static_cast<float>(cell.y) + kLandingDrop,
             static_cast<float>(cell.z) + 0.5f},
            kLandingDrop};
}

glm::vec3 planet_leaving_point(uint8_t kind, const glm::vec3& position, bool below) {
    if (kind == sky::kBelt) {
        const float qx = 2.0f * position.x;
        const float qz = 2.0f * position.z;
        const float g = std::sqrt(qx * qx + qz * qz);
        const float h = std::clamp(g, 7300.0f, 11200.0f);
        const float y = below ? 11410.0f : 12590.0f;
        if (g > 1.0f) return {qx / g * h, y, qz / g * h};
        return {h, y, 0.0f};
    }
    const sky::SolarBody& body = sky::PLANETS[std::min<uint8_t>(kind, 7)];
    const ImVec2 disc = ui::planet_disc_point(kind, position.x, position.y, position.z);
    float u = disc.x;
    float v = disc.y;
    const float l2 = u * u + v * v;
    if (l2 > 0.64f) {
        const float k = kLeavingDisc / std::sqrt(l2);
        u *= k;
        v *= k;
    }
    float w = std::sqrt(std::max(0.0f, 1.0f - (u * u + v * v)));
    if (below) w = -w;
    const float n = 1.0f / std::sqrt(u * u + v * v + w * w);
    const glm::vec3 dir =
        std::isfinite(n) && n > 0.0f ? glm::vec3(u * n, w * n, v * n) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 centre(body.center[0], body.center[1], body.center[2]);
    return centre + (body.radius + kLeavingLift) * dir;
}

}  // namespace mf::app
