#include "gpu/sky/sky_moon_ball.h"

#include "sky/sky_bodies.h"

namespace mf::gpu {

std::optional<glm::vec4> sky_moon_ball(uint8_t dimension, const std::optional<glm::vec3>& space_position) {
    // The sky Moon hangs over the overworld only.
    if (dimension != 8 || !space_position) return std::nullopt;
    const auto zone = sky::site_zone_at(*space_position, 4000.0f);
    if (!zone || zone->body != 10) return std::nullopt;
    return glm::vec4(zone->centre, zone->radius + zone->relief);
}

float sky_moon_ball_code(bool ball, bool relief_on_device) {
    if (!ball) return 0.0f;
    const float period = static_cast<float>(sky::kSkyBodies[0].circumference);
    return relief_on_device ? period : 1.0f;
}

}  // namespace mf::gpu
