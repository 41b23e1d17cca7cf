// Setting up and packing a rocket at the edges: the 60-cell ground scan, the cabin plan's border,
// the packing and ignition cues, and a helm index that no longer names a rocket.
#include "game/spacecraft/play/rocket_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/core/input.h"
#include "game/game.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game_test_world.h"

namespace mf::game {
namespace {
namespace rocket_place_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

bool said(const Events& e, std::string_view key) {
    return std::find(e.chat.begin(), e.chat.end(), key) != e.chat.end();
}

const audio::SoundCue* cue(const Events& e, std::string_view name) {
    for (const audio::SoundCue& c : e.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

struct RocketSite : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 1, kAreaX + 1, kAreaZ - 1, kAreaZ + 1);
    // The base centre 16 ahead of the player facing −z.
    const float cx = kAreaX + 0.5f, cz = kAreaZ + 0.5f - 16.0f;
    void SetUp() override {
        g.player.yaw = 0.0f;
        set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    }
    bool place() {
        g.events = {};
        return place_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode),
                            held_item(g.items, g.player.mode), std::nullopt, w);
    }
};

TEST_F(RocketSite, TheGroundIsLookedForSixtyCellsDownFrom24AboveTheFeet) {
    // The scan starts at floor(y + 24) = kAreaY + 25 and takes 60 cells: down to kAreaY − 34.
    for (const auto& [top, found] : {std::pair{kAreaY - 34, true}, std::pair{kAreaY - 35, false}}) {
        g.spacecraft.rockets.clear();
        fill(w, int32_t(cx) - 12, int32_t(cx) + 12, kAreaY - 45, kAreaY + 40, int32_t(cz) - 12,
             int32_t(cz) + 12, world::Block::Air);
        fill(w, int32_t(cx) - 12, int32_t(cx) + 12, kAreaY - 45, top, int32_t(cz) - 12, int32_t(cz) + 12,
             world::Block::Stone);
        EXPECT_TRUE(place());
        EXPECT_EQ(said(g.events, "chat.rocket.no_ground"), !found) << top;
        ASSERT_EQ(g.spacecraft.rockets.size(), found ? 1u : 0u) << top;
        if (found) {
            EXPECT_EQ(g.spacecraft.rockets[0].position.y, float(top + 1));
        }
        set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    }
}

TEST_F(RocketSite, PackingIsRefusedStrictlyInsideTheCabinPlanAndSoundsFromMidRocket) {
    // The rocket at the origin of its own frame (yaw 0): the point 1 above the feet is the
    // rocket-space point. The first cabin rectangle's −x edge itself is outside the plan (at a z
    // beyond the second rectangle, which is narrower in z).
    const std::array<float, 4> cabin = load_rocket_vessel().cabins.front();
    ASSERT_EQ(cabin, (std::array<float, 4>{-3.75f, 3.75f, -4.6875f, 4.6875f}));
    saved::Vessel v;
    v.position = {std::floor(g.player.position.x), g.player.position.y - 15.0f,
                  std::floor(g.player.position.z)};
    const float zmid = 4.2f;
    g.player.crouched = 1;
    set_pack_slot(g.items, g.player.mode, 0, 0, 0);
    struct Case {
        float x;
        bool inside;
    };
    for (const Case c : {Case{cabin[0] + 0.01f, true}, Case{cabin[0], false}}) {
        g.spacecraft.rockets = {v};
        g.player.position = v.position + glm::vec3(c.x, 14.0f, zmid);
        g.events = {};
        ASSERT_TRUE(place_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode),
                                 kEmptyHand, RocketPick{0, {}}, w));
        EXPECT_EQ(said(g.events, "chat.rocket.step_out"), c.inside) << c.x;
        EXPECT_EQ(g.spacecraft.rockets.size(), c.inside ? 1u : 0u);
        if (c.inside) continue;
        EXPECT_TRUE(said(g.events, "chat.rocket.packed"));
        const audio::SoundCue* land = cue(g.events, "rocket_land");
        ASSERT_NE(land, nullptr);
        EXPECT_NEAR(glm::length(land->position - rocket_local_to_world(v, {0.0f, 22.0f, 0.0f})), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(land->volume, 0.5f);
        EXPECT_FLOAT_EQ(land->pitch, 1.2f);
    }
}

// The plan's near edge along z is outside it too: on the first rectangle's −z edge, amidships,
// the rocket packs; a hundredth inside it is refused.
TEST_F(RocketSite, TheCabinPlansNearEdgeAlongZIsOutside) {
    const std::array<float, 4> cabin = load_rocket_vessel().cabins.front();
    saved::Vessel v;
    v.position = {std::floor(g.player.position.x), g.player.position.y - 15.0f,
                  std::floor(g.player.position.z)};
    g.player.crouched = 1;
    set_pack_slot(g.items, g.player.mode, 0, 0, 0);
    for (const auto& [z, inside] : {std::pair{cabin[2] + 0.01f, true}, std::pair{cabin[2], false}}) {
        g.spacecraft.rockets = {v};
        g.player.position = v.position + glm::vec3(0.0f, 14.0f, z);
        g.events = {};
        ASSERT_TRUE(place_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode),
                                 kEmptyHand, RocketPick{0, {}}, w));
        EXPECT_EQ(said(g.events, "chat.rocket.step_out"), inside) << z;
        EXPECT_EQ(g.spacecraft.rockets.size(), inside ? 1u : 0u) << z;
    }
}

TEST_F(RocketSite, IgnitionFeedsTheBurnerWithCoalAndSoundsAtItsFoot) {
    saved::Vessel v;
    v.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f - 16.0f};
    v.yaw = 0.8f;
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    set_pack_slot(g.items, g.player.mode, 1, item::CoalOre, 2);
    FrameInput in;
    in.thrust_key = 1;
    g.events = {};
    ASSERT_TRUE(pilot_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode), in, 0.0f,
                             0.9f, false, w));
    EXPECT_FLOAT_EQ(g.spacecraft.rockets[0].fuel, 45.0f);
    const audio::SoundCue* ignite = cue(g.events, "rocket_ignite");
    ASSERT_NE(ignite, nullptr);
    EXPECT_NEAR(glm::length(ignite->position - (v.position + glm::vec3(0.0f, 2.0f, 0.0f))), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ignite->volume, 0.5f);
    EXPECT_FLOAT_EQ(ignite->pitch, 0.8f);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::CoalOre), 1);
}

TEST_F(RocketSite, AHelmIndexPastTheRocketsLetsGo) {
    g.spacecraft.rockets = {saved::Vessel{}};
    g.spacecraft.rocket = 1;
    FrameInput in;
    EXPECT_FALSE(pilot_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode), in, 0.0f,
                              0.9f, false, w));
    EXPECT_FALSE(g.spacecraft.rocket);
}

TEST_F(RocketSite, AWeakHullRingsTheAlarmBellAboveThePilot) {
    saved::Vessel v;
    v.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f - 16.0f};
    v.hull = 0.3f;
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    const glm::vec3 at = g.player.position;
    g.events = {};
    ASSERT_TRUE(pilot_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode),
                             FrameInput{}, 2.0f, 0.9f, false, w));
    EXPECT_TRUE(said(g.events, "chat.rocket.alarm_hull"));
    const audio::SoundCue* bell = cue(g.events, "rocket_alarm");
    ASSERT_NE(bell, nullptr);
    EXPECT_NEAR(glm::length(bell->position - (at + glm::vec3(0.0f, 1.5f, 0.0f))), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bell->volume, 0.6f);
    EXPECT_FLOAT_EQ(bell->pitch, 1.0f);
    EXPECT_FLOAT_EQ(g.spacecraft.rocket_alarm_due, 3.5f);
}

}  // namespace rocket_place_cases
}  // namespace
}  // namespace mf::game
