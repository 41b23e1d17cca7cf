#include "game/ships/aboard/ship_hands.h"

#include <variant>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/aboard/ship_repair.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

bool hell(const world::World& world) {
    return world.kind() == world::WorldKind::Hell;
}

HandUse handled_with_gesture() {
    HandUse use;
    use.handled = true;
    use.gesture = true;
    return use;
}

}  // namespace

HandUse launch_ship_ahead(ShipsState& ships, const Player& player, Events& events, SplashState& splash,
                          const ViewRay& ray, saved::ShipKind kind, bool from_hand,
                          const world::World& world) {
    if (!launch_ship(ships, events, splash, ray, player.yaw, player.position, kind, world)) return {};
    HandUse use = handled_with_gesture();
    use.spend_held = from_hand && player.mode == GameMode::Normal;
    return use;
}

HandUse ship_chat_command(ShipsState& ships, const Player& player, Events& events, SplashState& splash,
                          const ViewRay& ray, uint8_t word, const world::World& world) {
    if (word < 3)
        return launch_ship_ahead(ships, player, events, splash, ray, static_cast<saved::ShipKind>(word),
                                 false, world);
    if (word == 3)
        ignite_nearest_ship(ships, events, player.position);
    else
        push_chat_line(events, translate_key("chat.ship.usage"));
    return {};
}

HandUse use_held_item_on_ship(ShipsState& ships, Player& player, Events& events, SplashState& splash,
                              const ShipHand& hand, const world::World& world) {
    HandUse use;
    if (!may_act_on_ships(ships, player, world, hand.seated)) return use;
    use.handled = true;
    if (take_helm(ships, player, events, hand.ray)) return use;
    const Slot held = hand.held;
    if (held == item::Sloop || held == item::Cog || held == item::Galleon) {
        // Handled even when no place takes the ship: the refusal is said.
        HandUse launched = launch_ship_ahead(ships, player, events, splash, hand.ray,
                                             static_cast<saved::ShipKind>(held - item::Sloop), true, world);
        launched.handled = true;
        return launched;
    }
    const bool normal = player.mode == GameMode::Normal;
    const ShipPick pick = pick_aimed_ship(ships, hand.ray, hand.block);
    if (pick.found && pick.index < ships.ships.size()) {
        const Ship& ship = ships.ships[pick.index];
        const bool afloat = std::holds_alternative<saved::Afloat>(ship.state);
        const bool on_it = ships.aboard == pick.index;
        // Planks patch a holed section of an afloat hull.
        if (afloat && held == item::Planks && patch_section(ships, events, pick.index, pick.local)) {
            use.spend_held = normal;
            use.gesture = true;
            return use;
        }
        // Crouching beside a sound ship packs it away.
        if (afloat && player.crouched && !on_it) {
            if (const auto stack = pack_up_ship(ships, events, pick.index, player.position); stack && normal)
                use.goods.push_back({stack->item,
                                     stack->amount,
                                     player.position + glm::vec3(0.0f, 1.0f, 0.0f),
                                     {0.0f, 2.0f, 0.0f},
                                     true});
            return use;
        }
        // A wreck, or a burning ship seen from elsewhere, is stripped of its goods.
        if (std::holds_alternative<saved::Wreck>(ship.state) ||
            (std::holds_alternative<float>(ship.state) && !on_it)) {
            const glm::vec3 at = ship_local_to_world(ship, pick.local);
            for (const ShipStack& st : salvage_wreck(ships, events, pick.index, pick.local))
                use.goods.push_back({st.item, st.amount, at, {0.0f, 1.0f, 0.0f}, normal});
            return use;
        }
    }
    use.handled = use_aimed_ship(ships, player, events, pick);
    return use;
}

HandUse strike_aimed_ship(ShipsState& ships, const Player& player, Events& events, EffectsState& effects,
                          const ShipHand& hand, float clock, const world::World& world) {
    if (hell(world) || ships.riding_boat) return {};
    const ShipPick pick = pick_aimed_ship(ships, hand.ray, hand.block);
    const ShipBlow blow = strike_ship(ships, player, events, effects, pick, hand.held, clock);
    if (!blow.struck) return {};
    HandUse use = handled_with_gesture();
    if (blow.planks)
        use.goods.push_back({blow.planks->item, blow.planks->amount, blow.at, {0.0f, 1.5f, 0.0f}});
    return use;
}

HandUse use_boat(ShipsState& ships, Player& player, Events& events, SplashState& splash, const ShipHand& hand,
                 const world::World& world) {
    HandUse use;
    if (hell(world)) return use;
    if (!(player.health > 0.0f) || ships.riding_boat || ships.at_helm || hand.seated) return use;
    if (const auto pick = pick_boat_in_reach(ships, hand.ray)) {
        use.handled = true;
        use.stop_use = true;
        board_boat(ships, player, events, pick->index);
        if (ships.riding_boat)
            player.position = player.prev_position = boat_seat_point(ships.boats[pick->index]);
        return use;
    }
    if (hand.held == item::Rowboat) {
        use.handled = true;
        if (launch_boat(ships, events, splash, hand.ray, player.yaw, world) == BoatLaunch::Launched) {
            use.spend_held = player.mode == GameMode::Normal;
            use.gesture = true;
        }
        return use;
    }
    if (hand.held == item::DamagedRowboat) {
        refuse(events, translate_key("chat.boat.holed"));
        use.handled = true;
    }
    return use;
}

HandUse punch_aimed_boat(ShipsState& ships, const Player& player, Events& events, const ShipHand& hand,
                         const world::World& world) {
    if (hell(world) || ships.riding_boat || !(player.health > 0.0f)) return {};
    const BoatPunch punch = punch_boat(ships, events, hand.ray, hand.block, player.mode == GameMode::Dreamer);
    if (!punch.took) return {};
    HandUse use = handled_with_gesture();
    if (punch.drop) use.goods.push_back({*punch.drop, 1, punch.at, {0.0f, 2.0f, 0.0f}});
    return use;
}

}  // namespace mf::game
