#include "game/creatures/scene_draw.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/core/finish_curves.h"
#include "game/core/player.h"
#include "game/creatures/beast_parts.h"
#include "game/creatures/creature_draw.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/hostile.h"
#include "game/creatures/remains_draw.h"
#include "models/wildlife.h"

namespace mf::game {

void draw_creature_scene(const CreaturesState& creatures, const Player& player, float clock, glm::vec3 viewer,
                         float range, float detail_factor, std::vector<models::PosedPart>& parts,
                         models::TileSlotFn tile_slot) {
    for (const HostileCreature& c : creatures.hostiles) {
        const glm::vec3 d = c.position - viewer;
        if (glm::dot(d, d) > range * range) continue;
        // The partner of the player's paired finish is moved off its place by the script.
        posed_beast_parts(player, clock, c, finish_lurch(player, c), parts);
    }
    // The living world's creatures keep their own draw distances by kind.
    const LookTarget look{clock, player.position + glm::vec3(0.0f, 1.6f, 0.0f)};
    draw_creatures(creatures, viewer, detail_factor, parts, tile_slot, &look);
    draw_remains(creatures.remains, viewer, detail_factor, parts, tile_slot);
    // Animals of the wild list (kinds below 8) swim with their model, between the last two wild
    // steps; the props of the list (8 and up) are not animated models.
    for (const Wild& w : creatures.wilds) {
        if (!w.present || w.catch_kind >= models::sea_creature_names.size()) continue;
        const glm::vec3 d = w.current - viewer;
        if (glm::dot(d, d) > range * range) continue;
        const glm::vec3 heading = w.current - w.previous;
        const float yaw = glm::dot(heading, heading) > 1e-8f ? std::atan2(heading.x, -heading.z) : 0.0f;
        const glm::mat4 m =
            glm::rotate(glm::translate(glm::mat4(1.0f), w.current), -yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        // A per-animal phase so a shoal does not beat its fins in step.
        models::pose_wild_asset(w.catch_kind, m, clock + float(w.id % 13) * 0.29f, parts);
    }
}

}  // namespace mf::game
