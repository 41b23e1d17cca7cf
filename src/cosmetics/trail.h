#pragma once
// Trails: a short history of where the moving avatar was, drawn behind it as glowing boxes by the
// look's form (ribbons, flames, lightning, a rainbow, a comet, a galaxy or loose particles).
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <vector>

#include "cosmetics/catalogue.h"
#include "cosmetics/parts.h"

namespace mf::cosmetics {

struct TrailPoint {
    glm::vec3 position{0.0f};
    float time = 0;
    uint32_t sequence = 0;
};

struct TrailHistory {
    std::deque<TrailPoint> points;  // oldest first
    uint32_t next_sequence = 0;
    float latest = 0;  // time of the latest sample
};

// The most boxes a trail adds in a frame.
inline constexpr size_t kTrailBoxLimit = 900;

// Samples the avatar (0.9 m up, 0.2 m behind) while it moves faster than 0.8 m/s, at most one
// sample per 0.03 s; restarts on a jump of more than 3 m or a clock that went back; drops samples
// older than `lifetime`.
void record_trail_point(TrailHistory& history, const AvatarSample& sample, float lifetime);

// The lifetime of a trail look's samples.
float trail_lifetime(const Fx& look);

// Each point moved by the lightning jitter of flicker step `step` (a new form every 0.07 s),
// shrinking to 0.7 of its size as the point ages over `lifetime`.
std::vector<glm::vec3> lightning_flicker(const std::vector<TrailPoint>& points, uint32_t step, float now,
                                         float lifetime);

// Appends the trail's boxes; answers how many (at most kTrailBoxLimit).
size_t emit_trail(const TrailHistory& history, const Fx& look, float t, const glm::vec3& camera,
                  std::vector<CosmeticBox>& out);

}  // namespace mf::cosmetics
