// The glue of the hands (src/game/actions) with the other systems: the look the tick and the
// shell share, which joins the avatar's view segment with the hands' aim ray, and the bodies along
// it as the creatures and their drawn shapes answer for them.
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "game/actions/aim.h"
#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/view_ray.h"
#include "game/creatures/creature_queries.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "world/stream/world.h"

namespace mf::game {

BodyAim GameLookBodies::along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) {
    return bodies_along_look(
        game.creatures, game.clock, eye, origin, direction, best, kReachSquared,
        [&](const HostileCreature& beast, float limit) -> std::optional<float> {
            const ShapePick pick = pick_beast_body(game.player, game.clock, beast, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](std::span<const models::PosedPart> parts, float limit) -> std::optional<float> {
            const ShapePick pick = pick_creature_shape(parts, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](glm::vec3 point) { return visible_from(world, eye, point); });
}

void update_aim(Game& game, const world::World& world) {
    GameLookBodies bodies(game, world);
    aim_along(game.aim, game.player, held_item(game.items, game.player.mode), view_ray(game.player, world),
              game.avatar.near_wall, bodies, world);
}

}  // namespace mf::game
