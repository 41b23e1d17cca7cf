// The quicksand stage: creatures caught in quicksand go down and drown.
#include "game/creatures/living/sinking.h"

#include <cmath>
#include <map>
#include <vector>

#include "game/core/events.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {

void sink_beasts(CreaturesState& creatures, Events& events, const world::World& world) {
    std::map<uint64_t, std::pair<float, float>> sinking = std::exchange(creatures.sinking, {});
    std::vector<glm::vec3> caught;
    for (Creature& c : creatures.creatures) {
        const SpeciesRecord& s = species_of(c.kind);
        // Specters, birds and fish float or swim over it; the dead and the flying are left alone.
        if ((s.family >= 4 && s.family <= 6) || c.health == 0 || c.state == kCruise) {
            sinking.erase(c.id);
            continue;
        }
        float surface = 0.0f, depth = 0.0f;
        if (const auto it = sinking.find(c.id); it != sinking.end()) {
            std::tie(surface, depth) = it->second;
        } else {
            const world::BlockPos under{static_cast<int32_t>(std::floor(c.position.x)),
                                        static_cast<int32_t>(std::floor(c.position.y - 0.06f)),
                                        static_cast<int32_t>(std::floor(c.position.z))};
            if (world::block_at(world, under) != world::Block::Quicksand || !(std::abs(c.velocity.y) < 2.0f))
                continue;
            surface = float(under.y + 1);
            caught.push_back(c.position);
        }
        const float rate = std::max(s.height, 0.3f) * c.size;
        depth += rate / 22.0f / 60.0f;
        c.position.y = surface - depth;
        c.velocity = glm::vec3(0.0f);
        if (depth < 0.92f * rate) {
            sinking[c.id] = {surface, depth};
        } else {
            glm::vec3 no_blow{0.0f};
            creature_death_pose(c, 4, no_blow);  // drowned
            sinking.erase(c.id);
        }
    }
    std::erase_if(sinking,
                  [&](const auto& entry) { return !find_creature(creatures.creatures, entry.first); });
    creatures.sinking = std::move(sinking);
    for (const glm::vec3& at : caught)
        push_sound_at(events, "quicksand_suck", at, 0.5f, 1.15f);
}

}  // namespace mf::game
