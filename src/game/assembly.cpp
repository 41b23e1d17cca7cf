#include "game/assembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "base/num.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/view/view.h"
#include "game/core/camera/finish_curves.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/surroundings/player_climate.h"
#include "game/weapons/guns/guns.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {

// --- surroundings

PlayerReadout update_player_climate(const Game& game, world::WorldKind kind) {
    const Pockets& pack = game.items.pocket_sets.pockets[0];
    const auto fuel_items =
        static_cast<uint16_t>(pack_count(pack, item::CoalOre) + pack_count(pack, item::Charcoal));
    const glm::vec3 p = game.player.position;
    return update_player_climate(game.player, game.clock_minutes, kind, in_lunar_region(p), space_cell_at(p),
                                 piloted_rocket(game.spacecraft, fuel_items));
}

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
    if (const auto& drop = outcome.drop; drop && drop->thrown) {
        throw_held_item(game.hands.thrown, game.hands.loose_blocks, game.player.mode, game.clock, drop->item,
                        drop->amount, drop->position, drop->velocity);
    } else if (drop) {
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
        add_loose_block(game.hands.loose_blocks, piece);
        push_sound_at(game.events, "item_drop", drop->position, 0.55f, 1.0f);
    }
    finish_inventory_action(game.items, game.player, game.events, action, outcome);
}

}  // namespace mf::game
