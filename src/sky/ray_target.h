#pragma once
// Which sky body a traveller is heading for: a ray scored against each candidate sphere, the
// lower score winning. A hit scores the time to the surface; a miss scores 1,000,000 plus the
// time to the surface weighted by how far off the heading the body lies.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace mf::sky {

struct SkyBody {
    std::array<float, 3> centre{};
    float radius = 0.0f;
    uint8_t id = 0;
};

struct ScoredBody {
    std::array<float, 3> centre{};
    float radius = 0.0f;
    uint8_t id = 0;
    float score = 0.0f;
};

struct TargetRay {
    std::array<float, 3> origin{};
    std::array<float, 3> direction{};  // unit length, or zero for no heading
    float speed = 1.0f;                // greater than 0
};

float ray_target_score(const TargetRay& ray, const SkyBody& body);

// The better of the current best and the candidate (scores in IEEE total order); the best on ties.
ScoredBody ray_target_step(const TargetRay& ray, const ScoredBody& best, const SkyBody& candidate);

// The ray of a traveller at `position` moving at `velocity`: the unit heading (zero when the
// velocity has no usable length) and the speed, never below 40.
TargetRay travel_ray(const std::array<float, 3>& position, const std::array<float, 3>& velocity);

// The body the ray heads for: `first`, then `extra`, then the planets of `planet_kinds` (only
// kinds 0 to 4, each with its row's centre and radius, its kind as id); the least score wins,
// the earliest candidate on ties.
ScoredBody ray_target_fold(const TargetRay& ray, const SkyBody& first, const std::optional<SkyBody>& extra,
                           std::span<const uint8_t> planet_kinds);

}  // namespace mf::sky
