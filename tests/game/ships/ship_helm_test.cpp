// Launching, picking, boarding and the helm in detail: the reach of a picked hull, the launch's
// splash, a foothold at the hull's edge, and the helm's cues, anchor and idle view.
#include "game/ships/aboard/ship_helm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "chat_lines.h"
#include "cue_counts.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace ship_helm_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// Message keys come back as themselves.
const audio::SoundCue* sound(const Events& e, std::string_view name) {
    for (const audio::SoundCue& c : e.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

TEST(ShipPickReach, AHullCountsOnlyWhereTheRayMeetsItWithin5Point9OfTheHead) {
    ShipsState ships;
    ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f));
    const HullSpec& h = hull_spec(ships.ships[0]);
    const glm::vec3 side = ship_local_to_world(ships.ships[0], {h.bounds_max.x, h.deck - 0.5f, 0.0f});
    // A camera `back` off the hull's side looking at it, the head `aside` of the ray: the hit lies
    // within the reach |camera − head| + 5.9 along the ray, and counts when it is within 5.9 of the
    // head.
    struct Case {
        float back, aside;
        bool found;
    };
    for (const Case c : {Case{5.0f, 2.0f, true}, Case{9.0f, 4.0f, false}, Case{5.5f, 2.5f, false}}) {
        ViewRay ray;
        ray.direction = {-1.0f, 0.0f, 0.0f};
        ray.origin = side + glm::vec3(c.back, 0.0f, 0.0f);
        ray.head = ray.origin + glm::vec3(0.0f, 0.0f, c.aside);
        const ShipPick pick = pick_aimed_ship(ships, ray, std::nullopt);
        EXPECT_EQ(pick.found, c.found) << c.back << " " << c.aside;
    }
}

TEST(ShipLaunch, ALaunchedShipSplashesSeventeenDropsAndCreaks) {
    const KeysOnly keys;
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 9, kAreaY, kAreaZ - 90, kAreaZ - 4, Block::Water);
    ShipsState ships;
    Events events;
    SplashState splash;
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    ViewRay ray;
    ray.origin = ray.head = feet + glm::vec3(0.0f, 1.6f, 0.0f);
    ray.direction = glm::normalize(glm::vec3(0.0f, -0.3f, -1.0f));
    ASSERT_TRUE(launch_ship(ships, events, splash, ray, 0.0f, feet, saved::ShipKind::Sloop, w));
    ASSERT_EQ(ships.ships.size(), 1u);
    EXPECT_EQ(splash.droplets.size(), 17u);
    const audio::SoundCue* place = sound(events, "boat_place");
    ASSERT_NE(place, nullptr);
    EXPECT_FLOAT_EQ(place->volume, 1.0f);
    EXPECT_FLOAT_EQ(place->pitch, 0.7f);
    const audio::SoundCue* creak = sound(events, "ship_creak");
    ASSERT_NE(creak, nullptr);
    EXPECT_FLOAT_EQ(creak->volume, 0.6f);
    EXPECT_FLOAT_EQ(creak->pitch, 1.0f);
}

// Whether feet at the hull-frame point stand free with a collider within 0.06 below them.
bool stands_on_hull(const HullSpec& h, glm::vec3 feet, float height) {
    auto overlaps = [&](glm::vec3 lo, glm::vec3 hi) {
        return std::any_of(h.colliders.begin(), h.colliders.end(), [&](const HullBox& b) {
            return b[3] > lo.x && b[0] < hi.x && b[4] > lo.y && b[1] < hi.y && b[5] > lo.z && b[2] < hi.z;
        });
    };
    const float f = feet.y - 0.02f;
    const glm::vec3 lo{feet.x - 0.278f, f + 0.002f, feet.z - 0.278f},
        hi{feet.x + 0.278f, f + height, feet.z + 0.278f};
    return !overlaps(lo, hi) &&
           overlaps(lo - glm::vec3(0.0f, 0.06f, 0.0f), hi - glm::vec3(0.0f, 0.06f, 0.0f));
}

TEST(ShipBoardEdge, BoardingAtTheBowsPortQuarterFindsTheFloorUnderTheBodysWholeWidth) {
    // Looked at from off the port bow, the first spot with a floor under it has that floor only
    // under the starboard edge of the body's box.
    const KeysOnly keys;
    ShipsState ships;
    ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f));
    const HullSpec& h = hull_spec(ships.ships[0]);
    Player player;
    Events events;
    board_ship(ships, player, events, 0, -4.9f, -11.7f);
    ASSERT_EQ(ships.aboard, 0u);
    const glm::vec3 feet = ship_world_to_local(ships.ships[0], player.position);
    EXPECT_TRUE(stands_on_hull(h, feet, 1.778f));
    EXPECT_LT(feet.x, 0.0f);
    EXPECT_LT(feet.z, -8.0f) << "near the bow";
}

struct AtTheHelm {
    KeysOnly keys;
    ShipsState ships;
    Player player;
    Events events;
    AtTheHelm() {
        ships.ships.push_back(new_ship(saved::ShipKind::Cog, {0.0f, 3.0f, 0.0f}, 0.5f));
        ship_helm_notice(ships, player, events, 0);
        events = {};
        // Let go of the keys held when the helm was taken.
        steer_at_helm(ships, player, events, HelmKeys{}, 0.0f);
        events = {};
    }
};

TEST(ShipHelmKeys, TheRudderCueWaitsOneAndFourTenthsSeconds) {
    AtTheHelm a;
    HelmKeys turn;
    turn.strafe = 1.0f;
    const HelmKeys idle;
    size_t cues = 0;
    // Turn at 0, let go, turn again at 1.35 and at 1.45 s: the second cue is the one at 1.45.
    for (const float clock : {10.0f, 11.35f, 11.45f}) {
        a.events = {};
        steer_at_helm(a.ships, a.player, a.events, turn, clock);
        const audio::SoundCue* cue = sound(a.events, "ship_helm");
        if (cue) {
            ++cues;
            EXPECT_FLOAT_EQ(cue->volume, 0.4f);
            EXPECT_NEAR(cue->pitch, 1.05f, 1e-6f);
        }
        EXPECT_EQ(cue != nullptr, clock != 11.35f) << clock;
        steer_at_helm(a.ships, a.player, a.events, idle, clock + 0.01f);
    }
    EXPECT_EQ(cues, 2u);
}

TEST(ShipHelmKeys, TheAnchorGoesDownAndComesUpWithItsChain) {
    AtTheHelm a;
    HelmKeys thrust;
    thrust.thrust = true;
    const HelmKeys idle;
    const Ship& s = a.ships.ships[0];
    const HullSpec& h = hull_spec(s);
    const glm::vec3 bow = ship_local_to_world(s, {0.0f, h.deck, h.bounds_min.z + 0.05f * h.length});
    struct Step {
        bool down;
        float anchor_pitch, chain_pitch;
    };
    for (const Step st : {Step{true, 1.0f, 1.0f}, Step{false, 1.15f, 0.85f}}) {
        a.events = {};
        steer_at_helm(a.ships, a.player, a.events, thrust, 1.0f);
        EXPECT_EQ(a.ships.ships[0].orders.anchored, st.down);
        const audio::SoundCue* anchor = sound(a.events, "ship_anchor");
        const audio::SoundCue* chain = sound(a.events, "boat_anchor_chain");
        ASSERT_NE(anchor, nullptr);
        ASSERT_NE(chain, nullptr);
        EXPECT_FLOAT_EQ(anchor->volume, 0.5f);
        EXPECT_FLOAT_EQ(anchor->pitch, st.anchor_pitch);
        EXPECT_FLOAT_EQ(chain->volume, 1.0f);
        EXPECT_FLOAT_EQ(chain->pitch, st.chain_pitch);
        EXPECT_NEAR(glm::distance(chain->position, bow), 0.0f, 1e-4f);
        // Held on, the key does nothing more until let go.
        a.events = {};
        steer_at_helm(a.ships, a.player, a.events, thrust, 1.1f);
        EXPECT_EQ(cues_named(a.events, "ship_anchor"), 0u);
        steer_at_helm(a.ships, a.player, a.events, idle, 1.2f);
    }
}

TEST(ShipHelmKeys, LeftAloneForOnePointSixSecondsTheViewSwingsBackBehindTheShip) {
    AtTheHelm a;
    a.player.yaw = a.ships.ships[0].yaw + 1.0f;
    a.player.pitch = 0.5f;
    const HelmKeys idle;
    // The idle time counts from the last look (the step that let go of the keys counted one tick).
    int ticks = 1;
    float yaw = a.player.yaw;
    while (a.player.yaw == yaw && ticks < 200) {
        steer_at_helm(a.ships, a.player, a.events, idle, 1.0f);
        ++ticks;
    }
    EXPECT_GE(ticks, 96);
    EXPECT_LE(ticks, 97) << "the idle time passes 1.6 s";
    EXPECT_NEAR(a.player.yaw, yaw - 0.018333334f, 1e-6f);
    EXPECT_NEAR(a.player.pitch, 0.5f + (-0.12f - 0.5f) * 0.024690092f, 1e-6f);
    // A look resets the idle time.
    HelmKeys look;
    look.look = {1.0f, 0.0f};
    steer_at_helm(a.ships, a.player, a.events, look, 1.0f);
    yaw = a.player.yaw;
    for (int t = 0; t < 90; ++t)
        steer_at_helm(a.ships, a.player, a.events, idle, 1.0f);
    EXPECT_EQ(a.player.yaw, yaw);
}

}  // namespace ship_helm_cases
}  // namespace
}  // namespace mf::game
