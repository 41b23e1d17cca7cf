#include "game/core/camera/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/records/tick_step.h"

namespace mf::game {

glm::vec3 chase_orbit_offset(float back, float up, float yaw, float pitch, float zoom, float lowest,
                             float highest) {
    const float e = std::clamp(std::atan2(up, back) - 0.8f * pitch, lowest, highest);
    const float r = zoom * std::hypot(back, up);
    return {-r * std::cos(e) * std::sin(yaw), r * std::sin(e), r * std::cos(e) * std::cos(yaw)};
}

glm::vec3 chase_look_at(glm::vec3 anchor, float yaw) {
    return anchor + glm::vec3(4.0f * std::sin(yaw), 0.0f, -4.0f * std::cos(yaw));
}

void drift_chase_view(float& idle, float& yaw, float& pitch, glm::vec2 look, float heading, bool may_drift,
                      ChaseDrift drift) {
    if (look.x * look.x + look.y * look.y > 0.5f) {
        idle = 0.0f;
        return;
    }
    idle += kTick;
    if (!(idle > 1.6f && may_drift)) return;
    const float gap = std::remainder(heading - yaw, base::kTwoPi);
    yaw += std::clamp(gap, -drift.max_turn, drift.max_turn);
    pitch += (drift.rest_pitch - pitch) * 0.024690092f;
}

}  // namespace mf::game
