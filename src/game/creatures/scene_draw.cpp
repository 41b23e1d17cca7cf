#include "game/creatures/scene_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/core/camera/finish_curves.h"
#include "game/core/player.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/remains/remains_draw.h"
#include "game/creatures/wildlife/wildlife_draw.h"
#include "models/creatures/wildlife.h"

namespace mf::game {

void draw_creature_scene(const CreaturesState& creatures, const Player& player, float clock, glm::vec3 viewer,
                         float range, float detail_factor, std::vector<models::PosedPart>& parts,
                         models::TileSlotFn tile_slot) {
    for (const HostileCreature& c : creatures.hostiles) {
        const glm::vec3 d = c.position - viewer;
        if (glm::dot(d, d) > range * range) continue;
        // The partner of the player's paired finish is moved off its place by the script.
        posed_beast_parts(player, clock, c, parts);
    }
    // The living world's creatures keep their own draw distances by kind.
    const LookTarget look{clock, player.position + glm::vec3(0.0f, 1.6f, 0.0f)};
    draw_creatures(creatures, viewer, detail_factor, parts, tile_slot, &look);
    draw_remains(creatures.remains, viewer, detail_factor, parts, tile_slot);
    // The wildlife is drawn to 52 blocks at most.
    draw_wildlife(creatures.wildlife, viewer, clock, std::min(range, 52.0f), parts);
}

}  // namespace mf::game
