#include "game/new_game.h"

#include <algorithm>
#include <cmath>

#include "game/actions/world_probes.h"
#include "game/avatar/avatar.h"
#include "game/game.h"
#include "game/items/items.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::game {

Game new_game(const world::World& world, bool populate_now) {
    Game game;
    const auto [dx, dz] = world::spawn_heading(world.seed, world.spawn_point[0], world.spawn_point[2]);
    game.yaw = game.body_yaw = std::atan2(dx, -dz);
    game.pitch = -0.06f;
    game.position = game.prev_position = find_free_spot(world);
    game.velocity = glm::vec3(0.0f);

    game.creatures.reserve(16);
    game.legion.reserve(48);
    game.debris.reserve(96);
    game.splash.droplets.reserve(kMaxSplashDroplets);
    game.chat.reserve(8);

    // Starting kit: Sword 1, Planks 8, Stone 2, Soil 0, Berries 3, Lantern 1, on slots 0-5.
    std::array<uint16_t, kItemKinds> counts{};
    counts[0] = 1;
    counts[1] = 8;
    counts[2] = 2;
    counts[3] = 0;
    counts[4] = 3;
    counts[5] = 1;
    std::array<uint16_t, 9> layout{0, 1, 2, 3, 4, 5, kEmptyCell, kEmptyCell, kEmptyCell};
    game.pocket_sets = pockets_from_save(counts, {layout, layout});
    game.selected = 0;
    game.held_item = game.held_from = 0;
    game.held_swap_time = 1.0f;

    game.wait_for_chunks = populate_now ? 0 : 1;

    const WaterProbe water = water_at_feet(world, game.position);
    game.water.in_water = water.in_water;
    game.water.surface_found = water.surface_found;
    game.water.surface = water.surface;
    if (water.in_water) {
        game.water.submersion = water.surface_found ? water.surface - game.position.y : 1.7f;
        game.water.submersion_weight = std::clamp(game.water.submersion / 1.43f, 0.0f, 1.0f);
    }
    if (populate_now) populate_player_cell(game, world);
    resolve_ground_props(game, world);
    return game;
}

}  // namespace mf::game
