// Walking on moving decks: a deck's frame, the body against a deck's boxes and ladders, which deck
// lies under the feet, the frames carrying the player aboard, and the place of the deck aboard
// among those of its kind.
#include "game/avatar/motion/decks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/core/decks.h"
#include "game/core/player.h"

namespace mf::game {
namespace {

MovingDeck deck_of(DeckKind kind, glm::vec3 position = glm::vec3(0.0f)) {
    MovingDeck d;
    d.kind = kind;
    d.position = position;
    return d;
}

// A deck turned a quarter about the vertical: its +x runs along the world's +z.
TEST(Decks, AQuarterTurnedDeckMapsItsXOntoTheWorldsZ) {
    MovingDeck deck = deck_of(DeckKind::Craft, {10.0f, 2.0f, 0.0f});
    deck.yaw = base::kHalfPi;
    EXPECT_NEAR(glm::distance(deck_world(deck, {1.0f, 0.5f, 0.0f}), glm::vec3(10.0f, 2.5f, 1.0f)), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::distance(deck_local(deck, {10.0f, 2.5f, 1.0f}), glm::vec3(1.0f, 0.5f, 0.0f)), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::distance(deck_local(deck, {8.0f, 2.0f, 0.0f}), glm::vec3(0.0f, 0.0f, 2.0f)), 0.0f,
                1e-5f);
}

// The body (0.278 each side, from 0.002 over the feet to 0.002 under its height) against a unit
// box; boxes whose faces only touch do not overlap.
TEST(Decks, TheBodyAndBoxesOverlapOnlyInsideTheirFaces) {
    const std::vector<DeckBox> box{{glm::vec3(0.0f), glm::vec3(1.0f)}};
    struct Case {
        glm::vec3 feet;
        bool hits;
    };
    for (const Case c :
         {Case{{0.5f, 0.0f, 0.5f}, true}, Case{{1.2f, 0.0f, 0.5f}, true}, Case{{1.3f, 0.0f, 0.5f}, false},
          Case{{-0.3f, 0.0f, 0.5f}, false}, Case{{0.5f, 0.0f, 1.3f}, false}, Case{{0.5f, 0.0f, -0.3f}, false},
          Case{{0.5f, 0.99f, 0.5f}, true}, Case{{0.5f, 1.0f, 0.5f}, false}, Case{{0.5f, -1.7f, 0.5f}, true},
          Case{{0.5f, -1.8f, 0.5f}, false}}) {
        EXPECT_EQ(body_hits_boxes(box, 0.278f, 1.8f, c.feet), c.hits)
            << c.feet.x << " " << c.feet.y << " " << c.feet.z;
    }
    struct Touch {
        glm::vec3 min, max;
        bool overlaps;
    };
    for (const Touch t : {Touch{{1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 1.0f}, false},
                          Touch{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, false},
                          Touch{{0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 1.0f}, false},
                          Touch{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, false},
                          Touch{{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 2.0f}, false},
                          Touch{{0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 0.0f}, false},
                          Touch{{0.99f, 0.99f, 0.99f}, {2.0f, 2.0f, 2.0f}, true},
                          Touch{{-1.0f, -1.0f, -1.0f}, {0.01f, 0.01f, 0.01f}, true}}) {
        EXPECT_EQ(touches_any_box(box, t.min, t.max), t.overlaps)
            << t.min.x << " " << t.min.y << " " << t.min.z;
    }
}

// A hull's ladder is held by the body axis ±0.278 from 0.5 over the feet up to its height, within
// the hull's reach (5 here) of its middle and not beyond.
TEST(Decks, ALadderIsHeldWithinTheBodysWidthAndTheHullsReach) {
    AvatarState avatar;
    MovingDeck hull = deck_of(DeckKind::Ship);
    hull.footprint = DeckFootprint{};
    hull.footprint->reach = 5.0f;
    hull.ladders = {{{4.5f, 0.0f, -0.1f}, {4.7f, 3.0f, 0.1f}}};
    avatar.decks = {hull};
    struct Case {
        glm::vec3 feet;
        bool holds;
    };
    for (const Case c : {Case{{4.6f, 0.0f, 0.0f}, true}, Case{{4.7f + 0.27f, 0.0f, 0.0f}, true},
                         Case{{4.7f + 0.29f, 0.0f, 0.0f}, false}, Case{{4.5f - 0.27f, 0.0f, 0.0f}, true},
                         Case{{4.5f - 0.29f, 0.0f, 0.0f}, false}, Case{{4.6f, 0.0f, 0.1f + 0.27f}, true},
                         Case{{4.6f, 0.0f, 0.1f + 0.29f}, false}, Case{{4.6f, 0.0f, -0.1f - 0.27f}, true},
                         Case{{4.6f, 0.0f, -0.1f - 0.29f}, false}, Case{{4.6f, 2.6f, 0.0f}, false},
                         Case{{4.6f, -1.7f, 0.0f}, true}, Case{{4.6f, -1.85f, 0.0f}, false}}) {
        EXPECT_EQ(on_deck_ladder(avatar, c.feet, 1.8f), c.holds) << c.feet.x << " " << c.feet.y;
    }
    // Exactly at the reach it still counts; the ladder widened to meet a body beyond it does not.
    avatar.decks[0].ladders = {{{4.5f, 0.0f, -0.1f}, {5.5f, 3.0f, 0.1f}}};
    EXPECT_TRUE(on_deck_ladder(avatar, {5.0f, 0.0f, 0.0f}, 1.8f));
    EXPECT_FALSE(on_deck_ladder(avatar, {5.1f, 0.0f, 0.0f}, 1.8f));
}

// A world box overlaps a craft's layout when its outline, turned into the craft's frame, does; a
// craft turned a quarter brings a box beside it along the world's z over its layout's x.
TEST(Decks, AWorldBoxMeetsTheLayoutInTheCraftsFrame) {
    const std::vector<DeckBox> layout{{{0.0f, 0.0f, -0.5f}, {4.0f, 2.0f, 0.5f}}};
    MovingDeck craft = deck_of(DeckKind::Craft, {10.0f, 0.0f, 10.0f});
    craft.yaw = base::kHalfPi;
    struct Case {
        glm::vec3 min, max;
        bool overlaps;
    };
    for (const Case c : {Case{{9.8f, 0.5f, 12.0f}, {10.2f, 1.5f, 12.5f}, true},    // 2 to 2.5 along its x
                         Case{{11.0f, 0.5f, 12.0f}, {11.4f, 1.5f, 12.5f}, false},  // beside it
                         Case{{9.8f, 2.5f, 12.0f}, {10.2f, 3.0f, 12.5f}, false},   // above it
                         Case{{9.8f, 0.5f, 14.5f}, {10.2f, 1.5f, 15.0f}, false},   // past its end
                         Case{{9.8f, 0.5f, 9.0f}, {10.2f, 1.5f, 9.5f}, false}}) {  // behind it
        EXPECT_EQ(craft_layout_overlaps(layout, {c.min, c.max}, craft), c.overlaps)
            << c.min.x << " " << c.min.z;
    }
}

// The ships' decks keep the head of the list in their order, cut or grown to the ships' count, the
// other frames after them; the player stays aboard their frame, and aboard a ship's deck that was
// cut, aboard none.
TEST(Decks, TheShipsDecksTakeTheHeadOfTheList) {
    const auto ship = [](float x) {
        MovingDeck d = deck_of(DeckKind::Ship, {x, 0.0f, 0.0f});
        d.footprint = DeckFootprint{};
        return d;
    };
    struct Case {
        size_t ships;
        std::optional<uint32_t> aboard, after;
    };
    for (const Case c : {Case{2, 0, 0}, Case{2, 1, 1}, Case{2, 2, 2}, Case{2, 3, 3}, Case{1, 1, std::nullopt},
                         Case{1, 2, 1}, Case{3, 3, 4}, Case{2, std::nullopt, std::nullopt}}) {
        AvatarState avatar;
        // Two ships' decks where an earlier tick put them, then a rocket and a craft.
        avatar.decks = {ship(1.0f), ship(3.0f), deck_of(DeckKind::Rocket, {100.0f, 0.0f, 0.0f}),
                        deck_of(DeckKind::Craft, {200.0f, 0.0f, 0.0f})};
        avatar.deck_aboard = c.aboard;
        arrange_ship_decks(avatar, c.ships);
        ASSERT_EQ(avatar.decks.size(), c.ships + 2) << c.ships;
        EXPECT_EQ(avatar.decks[0].position.x, 1.0f);
        if (c.ships >= 2) EXPECT_EQ(avatar.decks[1].position.x, 3.0f);
        if (c.ships == 3) EXPECT_FALSE(avatar.decks[2].footprint) << "a new deck for the ships to fill";
        EXPECT_EQ(avatar.decks[c.ships].kind, DeckKind::Rocket);
        EXPECT_EQ(avatar.decks[c.ships + 1].kind, DeckKind::Craft);
        EXPECT_EQ(avatar.deck_aboard, c.after) << c.ships << " " << c.aboard.value_or(99);
    }
}

// Without a deck plan the deck under the feet is one whose boxes' outline, widened by 0.278, lies
// under them from 0.5 below its bottom to 1 above its top; the first such deck of the list, none
// while flying.
TEST(Decks, TheDeckUnderTheFeetIsTheFirstWhoseOutlineHoldsThem) {
    AvatarState avatar;
    MovingDeck far = deck_of(DeckKind::Craft, {100.0f, 0.0f, 0.0f});
    far.boxes = {{glm::vec3(0.0f), glm::vec3(1.0f)}};
    MovingDeck near = deck_of(DeckKind::Rocket);
    near.boxes = {{glm::vec3(0.0f), glm::vec3(1.0f)}};
    Player player;
    avatar.decks = {near};
    EXPECT_EQ(ship_deck_at(player, avatar, {0.5f, 1.0f, 0.5f}), std::optional<uint32_t>(0));
    avatar.decks = {far, near};
    struct Case {
        glm::vec3 feet;
        std::optional<uint32_t> deck;
    };
    for (const Case c :
         {Case{{0.5f, 1.0f, 0.5f}, 1}, Case{{1.27f, 1.0f, 0.5f}, 1}, Case{{1.29f, 1.0f, 0.5f}, std::nullopt},
          Case{{0.5f, 1.0f, -0.27f}, 1}, Case{{0.5f, 1.0f, -0.29f}, std::nullopt},
          Case{{0.5f, 2.0f, 0.5f}, 1}, Case{{0.5f, 2.01f, 0.5f}, std::nullopt}, Case{{0.5f, -0.5f, 0.5f}, 1},
          Case{{0.5f, -0.51f, 0.5f}, std::nullopt}}) {
        EXPECT_EQ(ship_deck_at(player, avatar, c.feet), c.deck)
            << c.feet.x << " " << c.feet.y << " " << c.feet.z;
    }
    player.flying = 1;
    EXPECT_EQ(ship_deck_at(player, avatar, {0.5f, 1.0f, 0.5f}), std::nullopt);
}

// A deck without a plan moves a sixtieth of its velocity and turn each tick and carries the living
// player aboard with it, keeping their place in its frame; a ship's deck is its ship's to move.
TEST(Decks, AMovingFrameCarriesTheLivingPlayerAboard) {
    struct Case {
        bool aboard;
        float health;
        bool carried;
    };
    for (const Case c : {Case{true, 1.0f, true}, Case{true, 0.0f, false}, Case{false, 1.0f, false}}) {
        AvatarState avatar;
        MovingDeck craft = deck_of(DeckKind::Craft);
        craft.velocity = {6.0f, 0.0f, 0.0f};
        craft.yaw_rate = 6.0f;
        MovingDeck ship = deck_of(DeckKind::Ship, {50.0f, 0.0f, 0.0f});
        ship.velocity = {6.0f, 0.0f, 0.0f};
        ship.footprint = DeckFootprint{};
        avatar.decks = {craft, ship};
        if (c.aboard) avatar.deck_aboard = 0;
        Player player;
        player.health = c.health;
        player.position = {1.0f, 0.0f, 0.0f};
        advance_decks(player, avatar);
        EXPECT_NEAR(glm::distance(avatar.decks[0].position, glm::vec3(0.1f, 0.0f, 0.0f)), 0.0f, 1e-6f);
        EXPECT_NEAR(avatar.decks[0].yaw, 0.1f, 1e-6f);
        EXPECT_EQ(avatar.decks[1].position, glm::vec3(50.0f, 0.0f, 0.0f));
        const glm::vec3 carried =
            glm::vec3(0.1f, 0.0f, 0.0f) + glm::vec3(std::cos(0.1f), 0.0f, std::sin(0.1f));
        EXPECT_NEAR(glm::distance(player.position, c.carried ? carried : glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f,
                    1e-5f)
            << c.aboard << " " << c.health;
    }
}

// The deck aboard's place among the decks of its kind, in list order; none aboard no deck, a deck
// of another kind or one past the list.
TEST(Decks, TheDeckAboardHasItsPlaceAmongItsKind) {
    AvatarState avatar;
    avatar.decks = {deck_of(DeckKind::Craft), deck_of(DeckKind::Rocket), deck_of(DeckKind::Craft)};
    struct Case {
        std::optional<uint32_t> aboard;
        DeckKind kind;
        std::optional<uint32_t> place;
    };
    for (const Case c :
         {Case{2, DeckKind::Craft, 1}, Case{0, DeckKind::Craft, 0}, Case{1, DeckKind::Rocket, 0},
          Case{1, DeckKind::Craft, std::nullopt}, Case{std::nullopt, DeckKind::Craft, std::nullopt},
          Case{5, DeckKind::Craft, std::nullopt}}) {
        avatar.deck_aboard = c.aboard;
        EXPECT_EQ(deck_place_aboard(avatar, c.kind), c.place) << c.aboard.value_or(99);
    }
}

}  // namespace
}  // namespace mf::game
