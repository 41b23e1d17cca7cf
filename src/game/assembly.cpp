#include "game/assembly.h"

#include <variant>
#include <vector>

#include "game/actions/loose_blocks.h"
#include "game/avatar/avatar.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::game {

// Items.

void set_game_mode(Game& game, GameMode mode) {
    if (mode == game.player.mode || game.player.paired_finish) return;
    game.hands.mining.item = kEmptyCell;
    game.hands.mining_cooldown = 0.0f;
    enter_game_mode(game.items, game.player, game.events, mode);
    if (mode == GameMode::Dreamer) {
        game.avatar.fallen.reset();
        game.avatar.fall_pose.clear();
    }
}

void apply_inventory_action(Game& game, const InventoryAction& action) {
    if (!(game.player.health > 0.0f) || game.player.paired_finish) return;
    const glm::vec3 eye =
        std::holds_alternative<inv::DropCursor>(action) ? view_bob_offset(game.player) : glm::vec3(0.0f);
    const InventoryOutcome outcome = run_inventory_action(game.items, game.player, game.events, action, eye);
    if (const auto& drop = outcome.drop) {
        LooseBlock piece;
        piece.lateral = {drop->velocity.x, drop->velocity.z};
        piece.position = drop->position;
        piece.velocity = drop->velocity.y;
        piece.spin = drop->spin;
        piece.amount = drop->amount;
        piece.block = drop->block;
        piece.item = drop->item;
        // A piece that is appended starts 1.6 s early so that it is not picked straight back up; one
        // merged into a like piece keeps that piece's age.
        piece.age = -1.6f;
        add_loose_block(game, piece);
        push_sound_at(game.events, "item_drop", drop->position, 0.55f, 1.0f);
    }
    finish_inventory_action(game.items, game.player, game.events, action, outcome);
}

// Avatar.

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
