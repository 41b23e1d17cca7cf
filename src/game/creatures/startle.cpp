#include "game/creatures/startle.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/creatures/creature.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"

namespace mf::game {

uint64_t startle_creatures(CreaturesState& creatures, float clock, glm::vec3 origin, float radius,
                           float loudness) {
    const glm::vec3 O = origin;
    const float L = loudness;
    uint64_t startled = 0;
    for (Creature& c : creatures.creatures) {
        if (c.health == 0 || !(glm::length(c.position - O) <= radius)) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        if (sp.family == 5) {
            glm::vec2 away(c.position.x - O.x, c.position.z - O.z);
            away = glm::length(away) > 0.0f ? glm::normalize(away) : glm::vec2(1.0f, 0.0f);
            c.speed = std::max(c.speed, 8.0f);
            c.goal = {O.x + 95.0f * away.x, O.y, O.z + 95.0f * away.y};
            const uint8_t st = c.state;
            if (st == kIdle || st == kIdleVariant || st == kWalk || st == kHurt || st == kPerched ||
                st == kLanding) {
                c.yaw = std::atan2(away.x, -away.y);
                if (const auto takeoff = rig_of_kind(c.kind).takeoff) cross_fade(c, *takeoff);
                c.state = kTakeOff;
                c.state_time = 0.0f;
                c.stuck_time = 0.0f;
            }
            startled += 1;
        } else if (sp.family != 6 && (sp.temper == 1 || sp.temper == 2) && !c.engaged) {
            c.state = kFlee;
            c.state_time = clock + 3.0f + 4.0f * L;
            if (sp.temper == 2) c.speed = std::max(c.speed, 3.0f * L + 4.0f);
            startled += 1;
        }
    }
    return startled;
}

}  // namespace mf::game
