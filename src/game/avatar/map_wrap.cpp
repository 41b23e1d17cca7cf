#include "game/avatar/map_wrap.h"

#include <vector>

#include "game/game.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::game {

std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world) {
    // Creatures keep one point today; the pair's second point travels along unused.
    std::vector<std::pair<glm::vec3, glm::vec3>> creatures;
    creatures.reserve(game.creatures.hostiles.size());
    for (const HostileCreature& c : game.creatures.hostiles)
        creatures.emplace_back(c.position, c.position);

    world::WrapScene scene;
    scene.player = &game.player.position;
    scene.creatures = creatures;
    const auto shift = world::wrap_finite_world(world.kind(), world.seed(), scene);
    if (!shift) return std::nullopt;

    for (size_t i = 0; i < creatures.size(); ++i)
        game.creatures.hostiles[i].position = creatures[i].first;
    // The tick-start copy follows, so nothing reads the jump as movement.
    game.player.prev_position.x += shift->first;
    game.player.prev_position.z += shift->second;
    game.effects.debris.clear();
    return shift;
}

}  // namespace mf::game
