// The hand on the ships and boats: who may act, a ship launched from the hand or the chat, the
// patch, the packing and the stripping of a hull looked at, the strike's planks and the holed
// rowboat, each with what it hands back to the hands.
#include "game/ships/aboard/ship_hands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "chat_lines.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/aboard/ship_repair.h"
#include "game/ships/boats/boats.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace ship_hands_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// A chat line that begins with the key (a line may carry words after it).
bool said_starting(const Events& e, std::string_view key) {
    for (const std::string& line : e.chat)
        if (line.starts_with(key)) return true;
    return false;
}

bool heard(const Events& e, std::string_view name) {
    for (const audio::SoundCue& c : e.sounds)
        if (c.name == name) return true;
    return false;
}

// A player on the floor at the area's middle, a pool ahead (toward −z) and the look down into it.
struct ShipHands : ::testing::Test {
    KeysOnly keys;
    world::World w = testing::make_test_world();
    ShipsState ships;
    Player player;
    Events events;
    EffectsState effects;
    ShipHand hand;

    void SetUp() override {
        fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 9, kAreaY, kAreaZ - 90, kAreaZ - 4, Block::Water);
        player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
        player.health = 1.0f;
        hand.ray.origin = hand.ray.head = player.position + glm::vec3(0.0f, 1.6f, 0.0f);
        hand.ray.direction = glm::normalize(glm::vec3(0.0f, -0.3f, -1.0f));
    }

    // A sloop lying across the look with its side 2 ahead of the eye, half a metre under its deck.
    void sloop_ahead() {
        Ship s = new_ship(saved::ShipKind::Sloop, {hand.ray.origin.x, 0.0f, 0.0f}, 1.5707964f);
        const HullSpec& h = hull_spec(s);
        s.position.y = hand.ray.origin.y - (h.deck - 0.5f - h.waterline);
        const float near_side =
            std::max(ship_local_to_world(s, h.bounds_max).z, ship_local_to_world(s, h.bounds_min).z);
        s.position.z = hand.ray.origin.z - 2.0f - near_side;
        ships.ships = {s};
        hand.ray.direction = {0.0f, 0.0f, -1.0f};
        ASSERT_TRUE(pick_aimed_ship(ships, hand.ray, std::nullopt).found);
    }

    HandUse use() { return use_held_item_on_ship(ships, player, events, effects.splash, hand, w); }
};

// The ships are the hand's only for a living player neither rowing, at a helm, in a vehicle's seat
// nor at a craft's controls: else the use goes on to its next handler and no ship is put out.
TEST_F(ShipHands, OnlyALivingPlayerOnFootActsOnTheShips) {
    hand.held = item::Sloop;
    struct Case {
        const char* what;
        void (*set)(ShipHands&);
    };
    const Case cases[] = {
        {"no health left", [](ShipHands& t) { t.player.health = 0.0f; }},
        {"rowing a boat", [](ShipHands& t) { t.ships.riding_boat = 0; }},
        {"holding a helm", [](ShipHands& t) { t.ships.helm = 0u; }},
        {"seated elsewhere", [](ShipHands& t) { t.hand.seated = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipHands& t = *this;
        const Player keep = player;
        const ShipHand keep_hand = hand;
        ships = {};
        c.set(t);
        const HandUse u = use();
        EXPECT_FALSE(u.handled);
        EXPECT_FALSE(u.gesture);
        EXPECT_TRUE(ships.ships.empty());
        player = keep;
        hand = keep_hand;
    }
    for (const float health : {1.0f, 0.05f}) {
        ships = {};
        player.health = health;
        EXPECT_TRUE(use().handled) << "on foot with health " << health;
        EXPECT_EQ(ships.ships.size(), 1u);
    }
}

// A ship item in hand puts its kind on the water with the use gesture, using up the item in the
// Normal mode only; with no water ahead the refusal is said and the use still ends there.
TEST_F(ShipHands, AShipFromTheHandIsLaunchedAndSpentInTheNormalModeOnly) {
    struct Case {
        Slot held;
        GameMode mode;
        bool water;
    };
    for (const Case c :
         {Case{item::Sloop, GameMode::Normal, true}, Case{item::Galleon, GameMode::Dreamer, true},
          Case{item::Cog, GameMode::Normal, false}}) {
        SCOPED_TRACE(int(c.held));
        ships = {};
        events = {};
        if (!c.water)
            fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 9, kAreaY, kAreaZ - 90, kAreaZ - 4, Block::Stone);
        player.mode = c.mode;
        hand.held = c.held;
        const HandUse u = use();
        EXPECT_TRUE(u.handled);
        EXPECT_EQ(u.gesture, c.water);
        EXPECT_EQ(u.spend_held, c.water && c.mode == GameMode::Normal);
        EXPECT_TRUE(u.goods.empty());
        ASSERT_EQ(ships.ships.size(), c.water ? 1u : 0u);
        if (c.water) EXPECT_EQ(ships.ships[0].kind, static_cast<saved::ShipKind>(c.held - item::Sloop));
        EXPECT_EQ(said_starting(events, "chat.ship.no_room"), !c.water);
        // The chat's launch is never from the hand.
        ships = {};
        const HandUse chat = launch_ship_ahead(ships, player, events, effects.splash, hand.ray,
                                               saved::ShipKind::Sloop, false, w);
        EXPECT_EQ(chat.handled, c.water);
        EXPECT_FALSE(chat.spend_held);
    }
}

// The "/ship" words: a kind's word launches that kind ahead with the gesture and spends nothing; 3
// burns (none afloat here, which is said) and hands nothing back; any other word is the usage.
TEST_F(ShipHands, TheShipCommandsWords) {
    struct Case {
        uint8_t word;
        bool launched;
        const char* line;
    };
    for (const Case c : {Case{0, true, nullptr}, Case{1, true, nullptr}, Case{2, true, nullptr},
                         Case{3, false, "chat.ship.none_afloat"}, Case{4, false, "chat.ship.usage"},
                         Case{255, false, "chat.ship.usage"}}) {
        SCOPED_TRACE(int(c.word));
        ships = {};
        events = {};
        const HandUse u = ship_chat_command(ships, player, events, effects.splash, hand.ray, c.word, w);
        EXPECT_EQ(u.handled, c.launched);
        EXPECT_EQ(u.gesture, c.launched);
        EXPECT_FALSE(u.spend_held);
        ASSERT_EQ(ships.ships.size(), c.launched ? 1u : 0u);
        if (c.launched) EXPECT_EQ(ships.ships[0].kind, static_cast<saved::ShipKind>(c.word));
        if (c.line) {
            ASSERT_EQ(events.chat.size(), 1u);
            EXPECT_TRUE(said_starting(events, c.line)) << events.chat[0];
        }
    }
}

// Planks patch a holed section of the hull looked at: spent in the Normal mode, with the gesture.
// A sound hull takes no patch, and the planks go on to board it.
TEST_F(ShipHands, PlanksPatchAHoledHull) {
    sloop_ahead();
    hand.held = item::Planks;
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        player.mode = mode;
        ships.ships[0].sections = {0.5f, 0.5f, 0.5f};
        const HandUse u = use();
        EXPECT_TRUE(u.handled);
        EXPECT_TRUE(u.gesture);
        EXPECT_EQ(u.spend_held, mode == GameMode::Normal);
        EXPECT_TRUE(said_starting(events, "chat.ship.patched"));
    }
    ships.ships[0].sections = {1.0f, 1.0f, 1.0f};
    const HandUse sound = use();
    EXPECT_FALSE(sound.gesture);
    EXPECT_FALSE(sound.spend_held);
}

// Crouching beside a sound ship packs it into its item, handed to the pack a metre over the feet
// (dropped thrown up at 2 when it does not fit) in the Normal mode; a dreamer gets nothing back.
TEST_F(ShipHands, CrouchingPacksASoundShipAway) {
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        SCOPED_TRACE(int(mode));
        sloop_ahead();
        player.mode = mode;
        player.crouched = 1;
        const HandUse u = use();
        EXPECT_TRUE(u.handled);
        EXPECT_TRUE(ships.ships.empty());
        if (mode == GameMode::Dreamer) {
            EXPECT_TRUE(u.goods.empty());
            continue;
        }
        ASSERT_EQ(u.goods.size(), 1u);
        const HandGoods& g = u.goods[0];
        EXPECT_EQ(g.item, item::Sloop);
        EXPECT_EQ(g.amount, 1);
        EXPECT_TRUE(g.to_pack);
        EXPECT_EQ(g.at, player.position + glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(g.velocity, glm::vec3(0.0f, 2.0f, 0.0f));
    }
}

// A wreck, or a ship burning that the player is not aboard, is stripped where it was looked at:
// the goods for the pack in the Normal mode, else dropped, thrown up at 1. A burning ship under
// the player's feet is not stripped.
TEST_F(ShipHands, AWreckOrAShipBurningElsewhereIsStripped) {
    struct Case {
        const char* what;
        saved::ShipState state;
        bool aboard;
        GameMode mode;
        bool stripped;
    };
    const Case cases[] = {
        {"a wreck", saved::Wreck{}, false, GameMode::Normal, true},
        {"a wreck, dreaming", saved::Wreck{}, false, GameMode::Dreamer, true},
        {"burning elsewhere", 3.0f, false, GameMode::Normal, true},
        {"burning underfoot", 3.0f, true, GameMode::Normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sloop_ahead();
        ships.ships[0].state = c.state;
        if (c.aboard) ships.aboard = 0u;
        player.mode = c.mode;
        const ShipPick pick = pick_aimed_ship(ships, hand.ray, std::nullopt);
        const glm::vec3 at = ship_local_to_world(ships.ships[0], pick.local);
        ShipsState copy = ships;
        Events ignored;
        const std::vector<ShipStack> expected = salvage_wreck(copy, ignored, pick.index, pick.local);
        ASSERT_FALSE(expected.empty());
        const HandUse u = use();
        if (!c.stripped) {
            EXPECT_TRUE(u.goods.empty());
            ships.aboard.reset();
            continue;
        }
        EXPECT_TRUE(u.handled);
        EXPECT_FALSE(u.gesture);
        ASSERT_EQ(u.goods.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(u.goods[k].item, expected[k].item) << k;
            EXPECT_EQ(u.goods[k].amount, expected[k].amount) << k;
            EXPECT_EQ(u.goods[k].at, at) << k;
            EXPECT_EQ(u.goods[k].velocity, glm::vec3(0.0f, 1.0f, 0.0f)) << k;
            EXPECT_EQ(u.goods[k].to_pack, c.mode == GameMode::Normal) << k;
        }
        // Stripped once.
        EXPECT_TRUE(use().goods.empty());
    }
}

// Six strikes break a sloop's wreck into 12 planks, which drop loose thrown up at 1.5; every blow
// that lands makes the gesture. A rower strikes no hull.
TEST_F(ShipHands, StrikesBreakAWreckIntoLoosePlanks) {
    sloop_ahead();
    ships.ships[0].state = saved::Wreck{};
    hand.held = item::Hatchet;
    ships.riding_boat = 0;
    EXPECT_FALSE(strike_aimed_ship(ships, player, events, effects, hand, 1.0f, w).handled);
    ships.riding_boat.reset();
    HandUse last;
    int blows = 0;
    while (last.goods.empty() && blows < 10) {
        last = strike_aimed_ship(ships, player, events, effects, hand, 1.0f, w);
        ++blows;
        ASSERT_TRUE(last.handled) << blows;
        EXPECT_TRUE(last.gesture) << blows;
        EXPECT_FALSE(last.spend_held);
    }
    EXPECT_EQ(blows, 6);
    ASSERT_EQ(last.goods.size(), 1u);
    EXPECT_EQ(last.goods[0].item, item::Planks);
    EXPECT_EQ(last.goods[0].amount, 12);
    EXPECT_FALSE(last.goods[0].to_pack);
    EXPECT_EQ(last.goods[0].velocity, glm::vec3(0.0f, 1.5f, 0.0f));
}

// A holed rowboat in hand is refused with the error sound, and the use ends there; a rowboat is
// put on the water with the gesture and spent in the Normal mode.
TEST_F(ShipHands, AHoledRowboatIsRefusedAndASoundOneLaunched) {
    hand.held = item::DamagedRowboat;
    HandUse u = use_boat(ships, player, events, effects.splash, hand, w);
    EXPECT_TRUE(u.handled);
    EXPECT_FALSE(u.gesture);
    EXPECT_TRUE(said_starting(events, "chat.boat.holed"));
    EXPECT_TRUE(heard(events, "ui_error"));
    EXPECT_TRUE(ships.boats.empty());

    hand.held = item::Rowboat;
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        ships = {};
        player.mode = mode;
        u = use_boat(ships, player, events, effects.splash, hand, w);
        EXPECT_TRUE(u.handled);
        EXPECT_TRUE(u.gesture);
        EXPECT_EQ(u.spend_held, mode == GameMode::Normal);
        EXPECT_EQ(ships.boats.size(), 1u);
    }
    // Nothing to do with an ordinary hand, nor for a player at a helm or seated.
    ships = {};
    hand.held = kEmptyHand;
    EXPECT_FALSE(use_boat(ships, player, events, effects.splash, hand, w).handled);
    hand.held = item::Rowboat;
    ships.at_helm = 1;
    EXPECT_FALSE(use_boat(ships, player, events, effects.splash, hand, w).handled);
    ships.at_helm = 0;
    hand.seated = true;
    EXPECT_FALSE(use_boat(ships, player, events, effects.splash, hand, w).handled);
}

// The third punch at a sound boat takes it: the rowboat drops loose where it lay, thrown up at 2,
// with the gesture at every punch; a dreamer gets no item back. A rower or a fallen player punches
// no boat.
TEST_F(ShipHands, TheThirdPunchDropsTheBoatLoose) {
    const glm::vec3 eye{0.0f, 3.0f, 3.0f};
    hand.ray = {eye, glm::normalize(glm::vec3(0.0f, -3.0f, -3.0f)), eye};
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        SCOPED_TRACE(int(mode));
        player.mode = mode;
        ships = {};
        ships.boats = {Boat{}};
        HandUse u;
        for (int punch = 0; punch < 3; ++punch) {
            u = punch_aimed_boat(ships, player, events, hand, w);
            EXPECT_TRUE(u.handled) << punch;
            EXPECT_TRUE(u.gesture) << punch;
            EXPECT_EQ(u.goods.empty(), punch < 2 || mode == GameMode::Dreamer) << punch;
        }
        EXPECT_TRUE(ships.boats.empty());
        if (mode == GameMode::Dreamer) continue;
        ASSERT_EQ(u.goods.size(), 1u);
        EXPECT_EQ(u.goods[0].item, item::Rowboat);
        EXPECT_EQ(u.goods[0].amount, 1);
        EXPECT_FALSE(u.goods[0].to_pack);
        EXPECT_EQ(u.goods[0].velocity, glm::vec3(0.0f, 2.0f, 0.0f));
        EXPECT_NEAR(u.goods[0].at.y, 0.4f, 1e-6f);
    }
    ships.boats = {Boat{}};
    ships.riding_boat = 0;
    EXPECT_FALSE(punch_aimed_boat(ships, player, events, hand, w).handled);
    ships.riding_boat.reset();
    player.health = 0.0f;
    EXPECT_FALSE(punch_aimed_boat(ships, player, events, hand, w).handled);
    EXPECT_EQ(ships.boats[0].knocks, 0);
}

}  // namespace ship_hands_cases
}  // namespace
}  // namespace mf::game
