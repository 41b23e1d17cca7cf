// The ships' glue: the player's actions on ships and boats, which hand the ships the view ray, the
// item in hand and the pack, and the helm's view.
#include <algorithm>
#include <cmath>

#include "game/actions/aim.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/aboard/ship_repair.h"
#include "game/ships/boats/boats.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint16_t kOnFoot = 2;

bool hell(const world::World& world) {
    return world.kind() == world::WorldKind::Hell;
}

// Every action of the ships needs a living player on foot and no helm in hand.
void use_gesture(Game& game) {
    game.avatar.use_gesture = 1;
    game.avatar.use_gesture_time = 0.0f;
}

// A stack into the pack whole, or dropped into the world when it does not fit.
void give_or_drop(Game& game, Slot item, uint16_t amount, glm::vec3 at, glm::vec3 velocity) {
    if (!give_all_to_pack(pack_in_use(game.items, game.player.mode), item, amount))
        drop_item_in_world(game.hands.loose_blocks, item, amount, at, velocity);
}

bool may_act_on_ships(const Game& game, const world::World& world) {
    return !hell(world) && game.player.health > 0.0f && !game.ships.riding_boat &&
           !game.vehicles.vehicle_seat && !game.spacecraft.craft_piloted && !game.ships.helm;
}

}  // namespace

bool launch_ship(Game& game, const world::World& world, saved::ShipKind kind, bool consume) {
    const ViewRay ray = view_ray(game, world);
    if (!launch_ship(game.ships, game.events, game.effects.splash, ray, game.player.yaw, game.player.position,
                     kind, world))
        return false;
    if (consume && game.player.mode == GameMode::Normal) {
        Stack& bar = pack_in_use(game.items, game.player.mode)
                         .bar[game.items.selected < kBarSlots ? game.items.selected : kBarSlots - 1];
        if (bar.amount <= 1)
            bar = Stack{};
        else
            bar.amount -= 1;
    }
    game.avatar.use_gesture = 1;
    game.avatar.use_gesture_time = 0.0f;
    return true;
}

bool take_helm(Game& game, const world::World& world) {
    if (!may_act_on_ships(game, world)) return false;
    return take_helm(game.ships, game.player, game.events, view_ray(game, world));
}

bool use_held_item_on_ship(Game& game, const world::World& world) {
    if (!may_act_on_ships(game, world)) return false;
    if (take_helm(game, world)) return true;
    const Slot held = held_item(game.items, game.player.mode);
    if (held == item::Sloop || held == item::Cog || held == item::Galleon) {
        launch_ship(game, world, static_cast<saved::ShipKind>(held - item::Sloop), true);
        return true;
    }
    const std::optional<float> block =
        game.aim.target_kind == 2 ? std::optional<float>(game.aim.distance) : std::nullopt;
    const ShipPick pick = pick_aimed_ship(game.ships, view_ray(game, world), block);
    if (pick.found && pick.index < game.ships.ships.size()) {
        const Ship& ship = game.ships.ships[pick.index];
        const bool afloat = std::holds_alternative<saved::Afloat>(ship.state);
        const bool on_it = game.ships.aboard == pick.index;
        // Planks patch a holed section of an afloat hull.
        if (afloat && held == item::Planks &&
            patch_section(game.ships, game.events, pick.index, pick.local)) {
            if (game.player.mode == GameMode::Normal)
                take_one_held(pack_in_use(game.items, game.player.mode), game.items.selected);
            use_gesture(game);
            return true;
        }
        // Crouching beside a sound ship packs it away.
        if (afloat && game.player.crouched && !on_it) {
            if (const auto stack = pack_up_ship(game.ships, game.events, pick.index, game.player.position)) {
                if (game.player.mode == GameMode::Normal)
                    give_or_drop(game, stack->item, stack->amount,
                                 game.player.position + glm::vec3(0.0f, 1.0f, 0.0f), {0.0f, 2.0f, 0.0f});
            }
            return true;
        }
        // A wreck, or a burning ship seen from elsewhere, is stripped of its goods.
        if (std::holds_alternative<saved::Wreck>(ship.state) ||
            (std::holds_alternative<float>(ship.state) && !on_it)) {
            const glm::vec3 at = ship_local_to_world(ship, pick.local);
            for (const ShipStack& st : salvage_wreck(game.ships, game.events, pick.index, pick.local)) {
                if (game.player.mode == GameMode::Normal)
                    give_or_drop(game, st.item, st.amount, at, {0.0f, 1.0f, 0.0f});
                else
                    drop_item_in_world(game.hands.loose_blocks, st.item, st.amount, at, {0.0f, 1.0f, 0.0f});
            }
            return true;
        }
    }
    return use_aimed_ship(game.ships, game.player, game.events, pick);
}

bool strike_ship(Game& game, const world::World& world) {
    if (hell(world) || game.ships.riding_boat) return false;
    const std::optional<float> block =
        game.aim.target_kind == 2 ? std::optional<float>(game.aim.distance) : std::nullopt;
    const ShipPick pick = pick_aimed_ship(game.ships, view_ray(game, world), block);
    const ShipBlow blow = strike_ship(game.ships, game.player, game.events, game.effects, pick,
                                      held_item(game.items, game.player.mode), game.clock);
    if (!blow.struck) return false;
    use_gesture(game);
    if (blow.planks)
        drop_item_in_world(game.hands.loose_blocks, blow.planks->item, blow.planks->amount, blow.at,
                           {0.0f, 1.5f, 0.0f});
    return true;
}

std::optional<Camera> helm_view(const Game& game, const world::World& world) {
    if (game.ships.riding_boat || !game.ships.at_helm) return std::nullopt;
    const auto view = helm_camera(game.ships, game.player.yaw, game.player.pitch, game.ships.ship_zoom,
                                  [&](glm::vec3 a, glm::vec3 w) { return approach_point(world, a, w); });
    if (!view) return std::nullopt;
    Camera cam{view->eye, view->target, view->fov};
    cam.outside_body = true;
    return cam;
}

bool use_boat(Game& game, const world::World& world) {
    if (hell(world)) return false;
    if (!(game.player.health > 0.0f) || game.ships.riding_boat || game.ships.at_helm ||
        game.vehicles.vehicle_seat || game.spacecraft.craft_piloted)
        return false;
    const ViewRay ray = view_ray(game, world);
    if (const auto pick = pick_boat_in_reach(game.ships, ray)) {
        game.hands.use_target = -1;
        game.hands.use_progress = 0;
        board_boat(game.ships, game.player, game.events, pick->index);
        if (game.ships.riding_boat)
            game.player.position = game.player.prev_position = boat_seat_point(game.ships.boats[pick->index]);
        return true;
    }
    const Slot held = held_item(game.items, game.player.mode);
    if (held == item::Rowboat) {
        if (launch_boat(game.ships, game.events, game.effects.splash, ray, game.player.yaw, world) ==
            BoatLaunch::Launched) {
            if (game.player.mode == GameMode::Normal)
                take_one_held(pack_in_use(game.items, game.player.mode), game.items.selected);
            use_gesture(game);
        }
        return true;
    }
    if (held == item::DamagedRowboat) {
        push_chat_line(game.events, translate_key("chat.boat.holed"));
        push_sound(game.events, "ui_error");
        return true;
    }
    return false;
}

bool punch_boat(Game& game, const world::World& world) {
    if (hell(world) || game.ships.riding_boat || !(game.player.health > 0.0f)) return false;
    const std::optional<float> block =
        game.aim.target_kind == 2 ? std::optional<float>(game.aim.distance) : std::nullopt;
    const BoatPunch punch = punch_boat(game.ships, game.events, view_ray(game, world), block,
                                       game.player.mode == GameMode::Dreamer);
    if (!punch.took) return false;
    if (punch.drop) drop_item_in_world(game.hands.loose_blocks, *punch.drop, 1, punch.at, {0.0f, 2.0f, 0.0f});
    use_gesture(game);
    return true;
}

}  // namespace mf::game
