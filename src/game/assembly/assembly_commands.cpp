// The commands' glue: each chat command handed the systems it acts on, and the destruction's
// drain into the items, the loose blocks and the player's body.
#include <array>
#include <cstdint>
#include <utility>

#include "game/actions/aim.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/placing/placing.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/destruction/destruction.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_hands.h"
#include "world/stream/world.h"

namespace mf::game {
DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed) {
    BlastCommand c =
        ram_command(game.destruction, game.player, view_bob_offset(game.player), world, mass, speed);
    if (c.struck) apply_queued_damage(game);
    return std::move(c.answer);
}

DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj) {
    BlastCommand c =
        boom_command(game.destruction, game.player, view_bob_offset(game.player), world, energy_kj);
    if (c.struck) apply_queued_damage(game);
    return std::move(c.answer);
}

void apply_queued_damage(Game& game) {
    take_destruction_drain(game, drain_destruction(game.destruction, game.events));
}

void take_destruction_drain(Game& game, const DestructionDrained& drained) {
    for (const ClearedCell& c : drained.cleared) {
        if (static_cast<uint8_t>(c.block) == 0xFF) break;
        const std::array<int32_t, 3> cell{c.x, c.y, c.z};
        if (c.block == world::Block::Workbench)
            remove_workbench_at(game.items, cell);
        else if (c.block == world::Block::Furnace)
            remove_furnace_at(game, cell);
    }
    if (game.player.mode == GameMode::Normal) land_rubble(game.hands.loose_blocks, drained.drops);
    for (const CrushZone& zone : drained.crush_zones)
        if (const std::optional<float> damage = crush_damage(zone, game.player))
            hurt_player(game, *damage, game.player.velocity);
}

bool ship_chat_command(Game& game, const world::World& world, uint8_t word) {
    const HandUse use = ship_chat_command(game.ships, game.player, game.events, game.effects.splash,
                                          view_ray(game.player, world), word, world);
    if (use.gesture) {
        game.avatar.use_gesture = 1;
        game.avatar.use_gesture_time = 0.0f;
    }
    return use.handled;
}

}  // namespace mf::game
