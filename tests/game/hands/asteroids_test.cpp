#include "game/surroundings/asteroids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "game/actions/hand_actions.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/pack_access.h"
#include "game/avatar/avatar.h"
#include "game/core/input.h"
#include "game/core/reach/body_reach.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "sky/orbit_band.h"
#include "sky/planets.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

// The first large rock of the ring along z = 0 of kind `kind` (any kind for 255).
sky::OrbitRock belt_rock(uint8_t kind = 255) {
    for (int32_t cz = 0; cz < 12; ++cz)
        for (int32_t cx = 5; cx < 10; ++cx)
            if (auto r = sky::orbit_rock({cx, sky::kLargeRockSlot, cz});
                r && (kind == 255 || r->kind == kind))
                return *r;
    ADD_FAILURE() << "no rock of kind " << int(kind);
    return {};
}

uint16_t uses_of(const sky::OrbitRock& rock) {
    const auto wear = sky::orbit_wear_snapshot();
    const auto it = wear.find(rock.id);
    return it == wear.end() ? 0 : it->second;
}

// A player looking along −z at the rock, the eye 2 blocks off the rock's touch sphere.
Game player_facing(world::World& w, const sky::OrbitRock& rock, GameMode mode) {
    Game g = testing::player_on_floor(w, testing::kAreaX, testing::kAreaX, testing::kAreaZ, testing::kAreaZ);
    g.player.mode = mode;
    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
    g.player.position = {0.0f, 0.0f, 0.0f};
    const glm::vec3 eye_offset = view_bob_offset(g.player) - g.player.position;
    const glm::vec3 eye = rock.center + glm::vec3(0.0f, 0.0f, 0.92f * rock.radius + 0.4f + 2.0f);
    g.player.position = g.player.prev_position = eye - eye_offset;
    return g;
}

TEST(AsteroidTouch, ARockIsMinedOutAfterItsTouchTime) {
    const struct {
        GameMode mode;
        int mined_on_tick;
    } cases[] = {{GameMode::Normal, 67}, {GameMode::Dreamer, 18}};
    const sky::OrbitRock rock = belt_rock();
    ASSERT_GT(rock.radius, 25.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        sky::replace_orbit_wear({});
        world::World w = testing::make_test_world();
        Game g = player_facing(w, rock, c.mode);
        int mined = 0;
        size_t first_burst = 0, mined_burst = 0;
        for (int tick = 1; tick <= 80 && !mined; ++tick) {
            const size_t before = g.effects.debris.size();
            testing::StageHands(g, w).work().arms.touch_asteroid(true);
            const size_t burst = g.effects.debris.size() - before;
            if (!first_burst && burst > 0)
                EXPECT_NE(g.hands.melee_swing.item, -1) << "a chip swings the hand";
            if (!first_burst) first_burst = burst;
            if (uses_of(rock) == 1) {
                mined = tick;
                mined_burst = burst;
            }
        }
        EXPECT_EQ(mined, c.mined_on_tick);
        EXPECT_GT(g.effects.debris.size(), 0u) << "chips and the mined-out burst fly";
        EXPECT_EQ(first_burst, 3u) << "a chip throws 3 pieces";
        EXPECT_EQ(mined_burst, 8u) << "the rock mined out throws 8";
        // Letting go forgets the rock.
        testing::StageHands(g, w).work().arms.touch_asteroid(false);
        EXPECT_FALSE(g.surroundings.asteroid.present);
        EXPECT_EQ(g.surroundings.asteroid.progress, 0.0f);
    }
}

TEST(AsteroidTouch, ADropThatDoesNotFitWholeWearsTheRockAndAddsNothing) {
    // Ice rocks always give two Comet ice; a pack with room for one only, or for none.
    const sky::OrbitRock rock = belt_rock(1);
    const Slot ice = item_for_block(world::Block::CometIce);
    ASSERT_NE(ice, kEmptyCell);
    const struct {
        uint16_t room;
        uint16_t uses_after;
        const char* line;
    } cases[] = {{1, 1, nullptr}, {0, 0, "chat.solar.rock_pack_full"}, {2, 1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        sky::replace_orbit_wear({});
        world::World w = testing::make_test_world();
        Game g = player_facing(w, rock, GameMode::Dreamer);
        const Slot filler = item_for_block(world::Block::Stone);
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, filler, stack_limit(filler));
        set_pack_slot(g.items, g.player.mode, 0, ice, uint16_t(stack_limit(ice) - c.room));
        for (int tick = 0; tick < 18; ++tick)
            testing::StageHands(g, w).work().arms.touch_asteroid(true);
        EXPECT_EQ(uses_of(rock), c.uses_after);
        const uint16_t expected = c.room >= 2 ? stack_limit(ice) : uint16_t(stack_limit(ice) - c.room);
        EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), ice), expected);
        if (c.line) {
            ASSERT_FALSE(g.events.chat.empty());
            EXPECT_NE(g.events.chat.back().find("full"), std::string::npos) << g.events.chat.back();
        }
    }
}

TEST(AsteroidTouch, TheTickMinesWithTheMiningWishHeld) {
    sky::replace_orbit_wear({});
    const sky::OrbitRock rock = belt_rock();
    world::World w = testing::make_test_world();
    Game g = player_facing(w, rock, GameMode::Dreamer);
    g.player.flying = 1;
    for (int tick = 0; tick < 40 && uses_of(rock) == 0; ++tick) {
        FrameInput in;
        in.mine_held = 1;
        game_tick(g, w, in);
    }
    EXPECT_EQ(uses_of(rock), 1);
}

// The hands' stage touches the rock with any mining wish of a living player on foot, while the
// use is not held and nothing of the world is aimed at.
TEST(AsteroidTouch, TheHandsTouchTheRockOnlyWithTheWishAndNothingElseAimed) {
    const sky::OrbitRock rock = belt_rock();
    const struct {
        const char* name;
        uint8_t mine_held, attack_held, use_held;
        float health;
        bool seated;
        int32_t target_kind;
        bool touches;
    } rows[] = {
        {"mining held", 1, 0, 0, 1.0f, false, -1, true},
        {"attack held", 0, 1, 0, 1.0f, false, -1, true},
        {"no wish", 0, 0, 0, 1.0f, false, -1, false},
        {"use held for mining", 1, 0, 1, 1.0f, false, -1, false},
        {"fallen", 1, 0, 0, 0.0f, false, -1, false},
        {"seated in a vehicle", 1, 0, 0, 1.0f, true, -1, false},
        {"a block aimed at", 1, 0, 0, 1.0f, false, 2, false},
    };
    for (const auto& r : rows) {
        sky::replace_orbit_wear({});
        world::World w = testing::make_test_world();
        Game g = player_facing(w, rock, GameMode::Dreamer);
        g.player.flying = 1;
        g.player.health = r.health;
        if (r.seated) g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 1};
        g.aim.target_kind = r.target_kind;
        FrameInput in;
        in.mine_held = r.mine_held;
        in.attack_held = r.attack_held;
        in.use_held = r.use_held;
        hands_actions(testing::StageHands(g, w).work(), in);
        EXPECT_EQ(g.surroundings.asteroid.present, r.touches) << r.name;
    }
}

TEST(BeltAndNearBodies, RocksAndPlanetsPullAPlayerWhoIsNotFlying) {
    sky::replace_orbit_wear({});  // the rock at its full size
    world::World w = testing::make_test_world();
    const sky::OrbitRock rock = belt_rock();
    // Just off the rock's surface: drawn toward its centre by 0.6 × min(R/140 + 0.35, 2.6) a second.
    {
        Game g =
            testing::player_on_floor(w, testing::kAreaX, testing::kAreaX, testing::kAreaZ, testing::kAreaZ);
        g.player.position = rock.center + glm::vec3(0.0f, 0.0f, rock.radius + 3.0f);
        g.player.velocity = glm::vec3(0.0f);
        belt_and_near_bodies(g.player, g.avatar.space_notices, g.events);
        const float pull = 0.6f * std::min(rock.radius / 140.0f + 0.35f, 2.6f) / 60.0f;
        EXPECT_NEAR(g.player.velocity.z, -pull, 1e-6f);
        EXPECT_NEAR(g.player.velocity.x, 0.0f, 1e-6f);
        EXPECT_NE(g.avatar.space_notices & 16u, 0u) << "the belt greets the player once";
        g.player.flying = 1;
        g.player.velocity = glm::vec3(0.0f);
        belt_and_near_bodies(g.player, g.avatar.space_notices, g.events);
        EXPECT_EQ(g.player.velocity, glm::vec3(0.0f)) << "a flying player is not drawn";
    }
    // Inside a rock: back on its shrunk sphere, the inward speed gone.
    {
        Game g =
            testing::player_on_floor(w, testing::kAreaX, testing::kAreaX, testing::kAreaZ, testing::kAreaZ);
        g.player.position = rock.center + glm::vec3(0.0f, 0.0f, 0.5f * rock.radius);
        g.player.velocity = {1.0f, 0.0f, -5.0f};
        belt_and_near_bodies(g.player, g.avatar.space_notices, g.events);
        EXPECT_NEAR(glm::length(g.player.position - rock.center), 0.92f * rock.radius + 0.9f, 0.01f);
        EXPECT_GT(g.player.velocity.z, -1e-5f) << "no speed into the rock";
        EXPECT_NEAR(g.player.velocity.x, 1.0f, 1e-4f);
    }
    // Near Verdance: 0.15 of the body's pull, toward −z, and its line once.
    {
        Game g =
            testing::player_on_floor(w, testing::kAreaX, testing::kAreaX, testing::kAreaZ, testing::kAreaZ);
        g.player.position = {-9000.0f, 23000.0f, 9000.0f};
        g.player.velocity = glm::vec3(0.0f);
        belt_and_near_bodies(g.player, g.avatar.space_notices, g.events);
        const float s = 1412.0f / 2000.0f;
        EXPECT_NEAR(g.player.velocity.z, -0.8f * 18.4f * s * s * 0.15f / 60.0f, 1e-6f);
        EXPECT_NE(g.avatar.space_notices & 32u, 0u);
        const size_t lines = g.events.chat.size();
        belt_and_near_bodies(g.player, g.avatar.space_notices, g.events);
        EXPECT_EQ(g.events.chat.size(), lines);
    }
    // Through the tick's stage each greeting comes once: the avatar keeps the record of the lines
    // given, the belt's beside the planet's, from one tick to the next.
    {
        Game g =
            testing::player_on_floor(w, testing::kAreaX, testing::kAreaX, testing::kAreaZ, testing::kAreaZ);
        g.avatar.space_notices = 16u;
        g.player.position = {-9000.0f, 23000.0f, 9000.0f};
        g.events.chat.clear();
        testing::run_tick_stage(g, w, "advance_space");
        EXPECT_EQ(g.avatar.space_notices, 16u | 32u);
        ASSERT_EQ(g.events.chat.size(), 1u);
        testing::run_tick_stage(g, w, "advance_space");
        EXPECT_EQ(g.events.chat.size(), 1u) << "the planet greets the player once";
        EXPECT_EQ(g.avatar.space_notices, 16u | 32u);
    }
}

// A rock worn away by its last use crumbles at the hit with its own sound (full volume, pitch
// 0.7) and notice; a small rock with uses left, or a large one worn down (it shrinks, never
// goes), says nothing.
TEST(AsteroidTouch, ARockWornAwayCrumblesWithItsSoundAndNotice) {
    std::optional<sky::OrbitRock> small;
    for (int32_t cx = 47; cx < 77 && !small; ++cx)
        for (int32_t slot = 0; slot < 6 && !small; ++slot)
            if (auto r = sky::orbit_rock({cx, slot, 0}); r && r->radius < 25.0f) small = r;
    ASSERT_TRUE(small.has_value());
    const sky::OrbitRock large = belt_rock();
    ASSERT_GE(large.radius, 25.0f);
    const glm::vec3 hit{9000.0f, 12003.0f, 4.0f};
    const struct {
        const char* name;
        sky::OrbitRock rock;
        uint16_t uses;
        bool crumbles;
    } cases[] = {
        {"small, worn away", *small, 60000, true},
        {"small, unworn", *small, 0, false},
        {"large, worn down", large, 60000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sky::replace_orbit_wear({{c.rock.id, c.uses}});
        Events events;
        crumble_asteroid(c.rock, hit, events);
        ASSERT_EQ(events.sounds.size(), c.crumbles ? 1u : 0u);
        ASSERT_EQ(events.chat.size(), c.crumbles ? 1u : 0u);
        if (!c.crumbles) continue;
        EXPECT_EQ(events.sounds[0].name, "asteroid_touch");
        EXPECT_EQ(events.sounds[0].position, hit);
        EXPECT_FLOAT_EQ(events.sounds[0].volume, 1.0f);
        EXPECT_FLOAT_EQ(events.sounds[0].pitch, 0.7f);
        EXPECT_EQ(events.chat[0], translate_key("chat.solar.rock_crumbles"));
    }
    sky::replace_orbit_wear({});
}

}  // namespace
}  // namespace mf::game
