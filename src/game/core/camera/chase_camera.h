#pragma once
// The chase camera shared by everything the player steers from outside: the orbit of the eye
// about its anchor, the point it looks at, and the drift back behind the heading when the view is
// left alone.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace mf::game {

// The eye's offset from the anchor for an orbit of yaw `yaw` and pitch `pitch`: at rest `back`
// behind and `up` above, the elevation raised by 0.8 of the pitch and held in [lowest, highest],
// the distance scaled by `zoom`.
glm::vec3 chase_orbit_offset(float back, float up, float yaw, float pitch, float zoom, float lowest,
                             float highest);
// The point 4 m ahead of the anchor along the orbit's yaw, at the anchor's height.
glm::vec3 chase_look_at(glm::vec3 anchor, float yaw);

// How the view drifts back once left alone: at most `max_turn` of yaw a tick toward the heading,
// the pitch easing toward `rest_pitch`.
struct ChaseDrift {
    float max_turn = 0.0f;
    float rest_pitch = 0.0f;
};
// One tick of the drift: look input (its squared length over 0.5) holds the view and restarts
// `idle`; after 1.6 s without it, and while `may_drift`, the yaw turns toward `heading` the short
// way round and the pitch eases toward its rest.
void drift_chase_view(float& idle, float& yaw, float& pitch, glm::vec2 look, float heading, bool may_drift,
                      ChaseDrift drift);

}  // namespace mf::game
