#pragma once
// The player's hand on the ships and boats: the use of the held item on the hull or boat looked at,
// the strike at a hull and the punch at a boat, and the "/ship" command. What the hand gets back
// (the goods, the held item used up, the use gesture) is the hands' to take (game/core/hand_use.h).
#include <cstdint>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/reach/hand_use.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/slot.h"
#include "game/records/saved/world_objects.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct ShipsState;
struct SplashState;

// What the hand brings: the look, the distance to the block the aim rests on (none off a block),
// the item in hand, and whether a vehicle's seat or a craft's controls hold the player.
struct ShipHand {
    ViewRay ray;
    std::optional<float> block;
    Slot held = kEmptyHand;
    bool seated = false;
};

// A ship of the kind put on the water ahead of the look, with the use gesture; `from_hand` uses up
// one of the held items in the Normal mode. Unhandled when no place takes it.
HandUse launch_ship_ahead(ShipsState& ships, const Player& player, Events& events, SplashState& splash,
                          const ViewRay& ray, saved::ShipKind kind, bool from_hand,
                          const world::World& world);
// "/ship" with its word: 0 sloop, 1 cog, 2 galleon launch that kind ahead of the look as
// `launch_ship_ahead` does from the chat; 3 sets the nearest afloat ship on fire; any other word
// answers with the usage line.
HandUse ship_chat_command(ShipsState& ships, const Player& player, Events& events, SplashState& splash,
                          const ViewRay& ray, uint8_t word, const world::World& world);
// The ships' share of the held item's use: the helm looked at is taken, a ship item launched,
// planks patch a holed afloat hull, crouching beside a sound ship packs it away, a wreck or a
// ship burning elsewhere is stripped of its goods, another hull looked at is boarded. Unhandled
// lets the use try its next handler.
HandUse use_held_item_on_ship(ShipsState& ships, Player& player, Events& events, SplashState& splash,
                              const ShipHand& hand, const world::World& world);
// The strike at the hull looked at (after the interactions declined it): a struck wreck's
// planks drop loose.
HandUse strike_aimed_ship(ShipsState& ships, const Player& player, Events& events, EffectsState& effects,
                          const ShipHand& hand, float clock, const world::World& world);
// The right-click on a boat or with a rowboat in hand: boards the boat looked at (the hands'
// use stops), launches the held rowboat, or refuses a holed one.
HandUse use_boat(ShipsState& ships, Player& player, Events& events, SplashState& splash, const ShipHand& hand,
                 const world::World& world);
// The attack on the boat looked at; the third punch drops the boat loose as its item.
HandUse punch_aimed_boat(ShipsState& ships, const Player& player, Events& events, const ShipHand& hand,
                         const world::World& world);

}  // namespace mf::game
