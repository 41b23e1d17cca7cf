#pragma once
// The test world of test_world.h with a new game on it, for the tests that go through the Game.
#include <cstdint>

#include "game/actions/pack_access.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "test_world.h"

namespace mf::game::testing {

// A new game on `w` whose player stands at (kAreaX + 0.5, kAreaY + 1.001, kAreaZ + 0.5) on a Stone
// floor over [x0, x1] × [z0, z1] at level kAreaY, with no creatures about, an empty pack and the
// first slot selected.
inline Game player_on_floor(world::World& w, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
    fill(w, x0, x1, kAreaY, kAreaY, z0, z1, world::Block::Stone);
    Game g = new_game(w, false);
    g.creatures.hostiles.clear();
    g.creatures.creatures.clear();
    g.player.position = g.player.prev_position = {kAreaX + 0.5f, kAreaY + 1.001f, kAreaZ + 0.5f};
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, 0, 0);
    g.items.selected = 0;
    return g;
}

// The respawn, the placing and the setting down as the shell gives them: the avatar's, then its notice handed
// on to the others.
inline void respawn_game(Game& g, const world::World& w) {
    respawn_player(g.player, g.avatar, g.events, w);
    hand_notices(g, w);
}
inline void teleport_game(Game& g, const world::World& w, glm::vec3 p, float drop) {
    teleport_player(g.player, g.avatar, g.events, w, p, drop);
    hand_notices(g, w);
}
inline glm::vec3 place_game(Game& g, const world::World& w, glm::vec3 position, float yaw, float pitch) {
    const glm::vec3 found = place_player_at(g.player, g.avatar, g.events, w, position, yaw, pitch);
    hand_notices(g, w);
    return found;
}

}  // namespace mf::game::testing
