#include "game/new_game.h"

#include <algorithm>
#include <cmath>

#include "game/actions/aim.h"
#include "game/actions/mining/mined_rocks.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/game.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game/records/items/held_kinds.h"
#include "game/snapshot.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::game {

Game new_game(const world::World& world, bool populate_now) {
    Game game;
    const auto [dx, dz] = world::spawn_heading(world.seed(), world.spawn_point()[0], world.spawn_point()[2]);
    game.player.yaw = game.player.body_yaw = std::atan2(dx, -dz);
    game.player.pitch = -0.06f;
    game.player.position = game.player.prev_position = find_free_spot(world);
    game.player.velocity = glm::vec3(0.0f);

    game.creatures.hostiles.reserve(16);
    game.creatures.creatures.reserve(48);
    game.effects.debris.reserve(96);
    game.effects.splash.droplets.reserve(kMaxSplashDroplets);
    game.events.chat.reserve(8);

    // Starting kit: Sword 1, Planks 8, Stone 2, Soil 0, Berries 3, Lantern 1; Soil keeps no slot.
    std::array<uint16_t, kItemKinds> counts{};
    counts[0] = 1;
    counts[1] = 8;
    counts[2] = 2;
    counts[3] = 0;
    counts[4] = 3;
    counts[5] = 1;
    const std::array<Slot, 6> bar{item::Sword, item::Planks,  item::Stone,
                                  item::Soil,  item::Berries, item::Lantern};
    game.items.pocket_sets = pockets_from_save(counts, bar, bar);
    game.items.selected = 0;
    game.items.held_item = game.items.held_from = held_item(game.items, game.player.mode);
    game.items.held_swap_time = 1.0f;
    game.items.hatchet_objective =
        hatchet_objective_of(pack_in_use(game.items, game.player.mode), game.player.mode);

    game.wait_for_chunks = populate_now ? 0 : 1;
    // The jetpack and the shield come charged.
    game.gadgets.jetpack_fuel = game.gadgets.shield_charge = 1.0f;

    renew_feet_water(game.player, game.avatar, probe_water_surface(world, game.player.position, false),
                     false);
    if (populate_now)
        populate_beasts_around(game.creatures, world, game.player.position, game.wait_for_chunks != 0);
    update_aim(game, world);
    return game;
}

void give_starter_kit(Game& game) {
    struct Row {
        Slot item;
        uint16_t amount;
    };
    static constexpr std::array<Row, 7> kKit{{{item::Sword, 1},
                                              {item::Planks, 32},
                                              {item::Log, 16},
                                              {item::Stone, 24},
                                              {item::Lantern, 6},
                                              {item::Berries, 16},
                                              {item::Ladder, 8}}};
    Pockets& pack = game.items.pocket_sets.pockets[static_cast<size_t>(game.player.mode) & 1];
    for (const Row& row : kKit) {
        Pockets trial = pack;
        if (add_to_pack(trial, row.item, row.amount, 0, 36) == 0) pack = std::move(trial);
    }
}

GameHandle arriving_game(const world::World& world, const saved::GameSave& player, const Game& left) {
    GameHandle next = make_game(world, false);
    restore_game(*next, player, world);
    install_mined_rocks(next->hands.mined_rocks, locked_list_snapshot(left.hands.mined_rocks));
    next->clock = left.clock;
    // The figure goes on as it was posed: an emote under way keeps playing on arrival.
    next->avatar.pose_memory = left.avatar.pose_memory;
    return next;
}

GameHandle make_game(const world::World& world, bool populate_now) {
    return GameHandle(new Game(new_game(world, populate_now)));
}

}  // namespace mf::game
