#include "game/creatures/living/arrow_flight.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The squared distance from `p` to the segment [a, b] of the vertical body.
float squared_distance_to_body(glm::vec3 p, glm::vec3 feet, float low, float high) {
    const float y = std::clamp(p.y, feet.y + low, feet.y + high);
    const glm::vec3 d = p - glm::vec3(feet.x, y, feet.z);
    return glm::dot(d, d);
}

}  // namespace

ArrowAnswer step_creature_arrow(CreatureArrow& arrow, const world::World& world,
                                std::optional<glm::vec3> target, float player_radius, float player_height) {
    arrow.age += kTick;
    if (arrow.flag) return {arrow.age > 6.0f ? ArrowStep::Remove : ArrowStep::Keep};
    if (arrow.age > 5.0f) return {ArrowStep::Remove};
    arrow.velocity.y -= 0.16333334f;
    const glm::vec3 from = arrow.position;
    const glm::vec3 to = from + arrow.velocity / 60.0f;
    if (target) {
        // The body is the vertical segment 0.1 above the feet to 0.1 below the head; of seven points
        // along the flight the nearest to it is tried.
        const glm::vec3 feet = *target;
        const float low = 0.1f;
        const float high = std::max(player_height - 0.1f, 0.1f);
        glm::vec3 best = from;
        float best_d = squared_distance_to_body(from, feet, low, high);
        for (int i = 1; i <= 6; ++i) {
            const glm::vec3 p = from + (to - from) * (float(i) / 6.0f);
            const float d = squared_distance_to_body(p, feet, low, high);
            if (d < best_d) {
                best_d = d;
                best = p;
            }
        }
        const float reach = player_radius + 0.06f;
        if (best_d < reach * reach && best.y > feet.y - 0.05f && best.y < feet.y + player_height + 0.05f)
            return {ArrowStep::HitsPlayer, best};
    }
    // Fast arrows look at the blocks in steps of at most 0.2, so no wall is passed through.
    const int n = std::max(int(std::ceil(glm::length(arrow.velocity) / 60.0f / 0.2f)), 1);
    for (int i = 1; i <= n; ++i) {
        const glm::vec3 p = from + (to - from) * (float(i) / float(n));
        if (world::solid_at_point(world, p.x, p.y, p.z)) {
            arrow.position = p;
            arrow.flag = 1;
            arrow.age = 0.0f;
            return {ArrowStep::Keep};
        }
    }
    arrow.position = to;
    return {ArrowStep::Keep};
}

}  // namespace mf::game
