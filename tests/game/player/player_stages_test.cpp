#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/reentry.h"
#include "game/avatar/view/body.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/player_pose.h"
#include "game/core/sight/body_box.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/records/saved/record_helpers.h"
#include "game/shell.h"
#include "game/snapshot.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "stage_run.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

struct Fixture : ::testing::Test {
    world::World w = make_test_world();
    Game g;

    void SetUp() override {
        fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 1, kAreaY - 1, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
        g = new_game(w, true);
        g.player.position = g.player.prev_position = feet();
    }
    glm::vec3 feet() const { return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f}; }
    // The opening of the player stage: the bar slot, then the mouse look and the flight toggle.
    void hotbar_look_and_flight(FrameInput& input) {
        select_bar_slot(g.items, input.select);
        look_and_flight(g.player, g.avatar, g.events, input, hand_point(g.player));
    }
    size_t count_cues(std::string_view name) const {
        size_t n = 0;
        for (const SoundCue& c : g.events.sounds)
            n += c.name == name;
        return n;
    }
};

// ---- Body box ----

TEST_F(Fixture, ThePlayerIsDrawnBetweenTheLastTwoTicks) {
    const glm::vec3 s = feet(), p = s + glm::vec3(0.4f, 0.0f, -0.2f);
    const struct {
        const char* what;
        glm::vec3 to;
        float alpha;
        uint8_t ride;  // a `carried` flag
        glm::vec3 drawn;
    } cases[] = {
        {"a quarter of the way", p, 0.25f, 0, s + 0.25f * (p - s)},
        {"past the tick: held at the end", p, 1.7f, 0, p},
        {"before it: held at the start", p, -0.5f, 0, s},
        {"a jump of 8 blocks is drawn where it ends", s + glm::vec3(8.0f, 0.0f, 0.0f), 0.5f, 0,
         s + glm::vec3(8.0f, 0.0f, 0.0f)},
        {"just under 8 blocks is still smoothed", s + glm::vec3(7.9f, 0.0f, 0.0f), 0.5f, 0,
         s + glm::vec3(3.95f, 0.0f, 0.0f)},
        {"rowing a boat", p, 0.25f, carried::Boat, p},
        {"in a vehicle seat", p, 0.25f, carried::Seat, p},
        {"at a ship's helm", p, 0.25f, carried::Helm, p},
        {"at a rocket's helm", p, 0.25f, carried::Rocket, p},
        {"at a craft's controls", p, 0.25f, carried::Craft, p},
        {"getting into a vehicle is still smoothed", p, 0.25f, carried::Boarding, s + 0.25f * (p - s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.ships.riding_boat.reset();
        g.ships.at_helm = 0;
        g.vehicles.vehicle_seat.reset();
        g.vehicles.ride_state = RideState::None;
        g.spacecraft.rocket.reset();
        g.spacecraft.craft_piloted.reset();
        g.player.prev_position = s;
        g.player.position = c.to;
        if (c.ride == carried::Boat) g.ships.riding_boat = 0;
        if (c.ride == carried::Seat) g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
        if (c.ride == carried::Helm) g.ships.at_helm = 1;
        if (c.ride == carried::Rocket) g.spacecraft.rocket = 0;
        if (c.ride == carried::Craft) g.spacecraft.craft_piloted = 0;
        if (c.ride == carried::Boarding) g.vehicles.ride_state = RideState::Doorless;
        EXPECT_EQ(interpolate_player_position(g.player, !on_foot(g, carried::ForTheView), c.alpha), c.to);
        EXPECT_LT(glm::distance(g.player.position, c.drawn), 1e-5f);
    }
}

TEST_F(Fixture, BodyBoxRestsOnABlockTopWithoutHittingIt) {
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, feet()));
    EXPECT_TRUE(stands_on_ground(kPlayerHalfWidth, kPlayerHeight, w, feet()));
    EXPECT_FALSE(stands_on_ground(kPlayerHalfWidth, kPlayerHeight, w, feet() + glm::vec3(0.0f, 0.03f, 0.0f)));
    // A block just beside the box, 0.0005 beyond its face, does not count; one overlapping does.
    fill(w, kAreaX + 1, kAreaX + 1, kAreaY, kAreaY, kAreaZ, kAreaZ, world::Block::Stone);
    EXPECT_FALSE(
        box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, {kAreaX + 0.72f, kAreaY + 0.0f, kAreaZ + 0.5f}));
    EXPECT_TRUE(
        box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, {kAreaX + 0.73f, kAreaY + 0.0f, kAreaZ + 0.5f}));
}

TEST_F(Fixture, FallShotIsPlannedOnceAndFramesTheBody) {
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->forward = 1;
    plan_fall_shot(g.player, g.avatar, w, {});
    ASSERT_TRUE(g.avatar.fallen->shot.has_value());
    const FallShot first = *g.avatar.fallen->shot;
    // On open flat ground the camera ends 2.7 along the fall's base direction, 1.0 up (turn 0°,
    // height 1.0), starting at the eyes.
    EXPECT_NEAR(first.start.y, 1.61f, 1e-4f);
    EXPECT_NEAR(first.end.y - first.focus.y, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(first.end.x - first.focus.x, first.end.z - first.focus.z)), 2.7f,
                1e-3f);
    g.player.position += glm::vec3(3.0f, 0.0f, 0.0f);
    plan_fall_shot(g.player, g.avatar, w, {});
    EXPECT_EQ(g.avatar.fallen->shot->end, first.end);
}

// The fall's camera looks 0.13 above the middle of the fallen body's head (1.45 along the way it
// fell) and its hands (0.9 along), both lying 0.15 over the ground, whichever way it lies.
TEST_F(Fixture, TheFallShotLooksBetweenTheFallenHeadAndHands) {
    for (const float heading : {0.0f, 1.0f, -2.5f})
        for (const uint8_t forward : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(::testing::Message() << heading << (forward ? " forward" : " backward"));
            g.avatar.fallen = PlayerFall{};
            g.avatar.fallen->heading = heading;
            g.avatar.fallen->forward = forward;
            plan_fall_shot(g.player, g.avatar, w, {});
            ASSERT_TRUE(g.avatar.fallen->shot.has_value());
            const glm::vec3 along =
                (forward ? 1.0f : -1.0f) * glm::vec3(std::sin(heading), 0.0f, -std::cos(heading));
            const glm::vec3 middle = 0.5f * (1.45f + 0.9f) * along + glm::vec3(0.0f, 0.15f, 0.0f);
            EXPECT_LT(glm::distance(g.avatar.fallen->shot->focus, middle + glm::vec3(0.0f, 0.13f, 0.0f)),
                      1e-3f);
        }
}

// ---- Hunting beasts ----

HostileCreature hound_at(glm::vec3 p) {
    // Facing the player west of it, ready to attack.
    HostileCreature c = new_hostile_creature(7, CreatureKind::Thornhound, {}, p, -base::kHalfPi, 1.0f);
    c.cooldown = 0.0f;
    return c;
}

// The fall's shot, planned in the fallen player's stage, keeps clear of a living beast on the
// camera's path and not of a dead one lying in the same place.
TEST_F(Fixture, TheFallenStagesShotKeepsClearOfALivingBeastOnly) {
    const auto shot_with = [&](bool alive, glm::vec3 at) {
        Game f = g;
        f.player.health = 0.0f;
        f.avatar.fallen = PlayerFall{};
        f.avatar.fallen->forward = 1;
        HostileCreature hound = hound_at(at);
        if (!alive) hound.health = 0;
        f.creatures.hostiles = {hound};
        testing::run_tick_stage(f, w, "fallen_player");
        EXPECT_TRUE(f.avatar.fallen->shot.has_value());
        return f.avatar.fallen->shot.value_or(FallShot{});
    };
    // Far off, the beast leaves the open-ground shot as it is; a living one whose body holds that
    // shot's end (the shot is kept from the feet) moves it.
    const FallShot open = shot_with(true, feet() + glm::vec3(40.0f, 0.0f, 40.0f));
    const glm::vec3 in_the_way = g.player.position + open.end - glm::vec3(0.0f, 0.64f, 0.0f);
    EXPECT_EQ(shot_with(false, in_the_way).end, open.end);
    EXPECT_NE(shot_with(true, in_the_way).end, open.end);
}

// The two beasts waiting by the spawn point leave a player who stays there alone.
TEST_F(Fixture, SpawnBeastsLeaveAPlayerStandingAtTheSpawnAlone) {
    fill(w, kAreaX - 30, kAreaX + 30, kAreaY - 1, kAreaY - 1, kAreaZ - 30, kAreaZ + 30, world::Block::Stone);
    HostileCreature rirarod = hound_at(feet() + glm::vec3(6.0f, 0.0f, -8.0f));
    rirarod.id = 1;
    rirarod.kind = CreatureKind::Rirarod;
    HostileCreature hound = hound_at(feet() + glm::vec3(11.0f, 0.0f, 9.0f));
    hound.id = 2;
    g.creatures.hostiles = {rirarod, hound};
    g.player.health = 1.0f;
    for (int i = 0; i < 20 * 60; ++i) {
        g.clock += kTick;
        testing::run_tick_stage(g, w, "hunt_player");
    }
    EXPECT_EQ(g.player.health, 1.0f);
    for (const HostileCreature& c : g.creatures.hostiles)
        EXPECT_EQ(c.engaged, 0) << c.id;
}

TEST_F(Fixture, HuntingBitesFollowModeGuardAndRange) {
    struct Case {
        const char* what;
        GameMode mode;
        bool guarding;
        float guard_time;
        float stamina;
        float yaw;  // the player faces +x at pi/2, where the hound stands
        float distance;
        bool hurt;
        bool parried;
    };
    const Case cases[] = {
        {"bite", GameMode::Normal, false, 0.0f, 1.0f, base::kHalfPi, 1.2f, true, false},
        {"dreamer", GameMode::Dreamer, false, 0.0f, 1.0f, base::kHalfPi, 1.2f, false, false},
        {"parry", GameMode::Normal, true, 0.0f, 1.0f, base::kHalfPi, 1.2f, false, true},
        {"guard from behind", GameMode::Normal, true, 0.0f, 1.0f, 3 * base::kHalfPi, 1.2f, true, false},
        {"guard without stamina", GameMode::Normal, true, 0.0f, 0.1f, base::kHalfPi, 1.2f, true, false},
        {"beyond 30", GameMode::Normal, false, 0.0f, 1.0f, base::kHalfPi, 30.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.player.health = 1.0f;
        g.player.mode = c.mode;
        g.player.yaw = c.yaw;
        g.avatar.hurt_cooldown = 0.0f;
        g.hands.parry_flash = 0.0f;
        g.events.chat.clear();
        g.creatures.hostiles = {hound_at(feet() + glm::vec3(c.distance, 0.0f, 0.0f))};
        const glm::vec3 hound_start = g.creatures.hostiles[0].position;
        for (int i = 0; i < 60; ++i) {
            g.hands.guarding = c.guarding;
            g.hands.guard_time = c.guard_time;
            g.player.stamina = c.stamina;
            g.clock += kTick;
            testing::run_tick_stage(g, w, "hunt_player");
        }
        EXPECT_EQ(g.player.health < 1.0f, c.hurt);
        EXPECT_EQ(g.hands.parry_flash > 0.0f, c.parried);
        if (c.parried) {
            EXPECT_EQ(g.events.chat.back(), "chat.parry");
        }
        if (c.distance > 30.0f) {
            EXPECT_EQ(g.creatures.hostiles[0].position, hound_start);
        }
    }
}

// The beasts hunt the point quicksand holds the player at while it does, else the feet: the hunt's
// stage asks the avatar at that moment.
TEST_F(Fixture, HuntingBeastsGoForTheQuicksandsHoldWhileItHolds) {
    const glm::vec3 hold = feet() + glm::vec3(0.0f, 0.0f, 4.0f);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        SetUp();
        g.player.health = 1.0f;
        g.avatar.quicksand.state = held ? 0 : 2;
        g.avatar.quicksand.anchor = hold;
        HostileCreature hound = hound_at(feet() + glm::vec3(4.0f, 0.0f, 0.0f));
        hound.engaged = 1;
        g.creatures.hostiles = {hound};
        for (int i = 0; i < 30; ++i) {
            g.clock += kTick;
            testing::run_tick_stage(g, w, "hunt_player");
        }
        const glm::vec3 at = g.creatures.hostiles[0].position;
        const glm::vec3 goal = held ? hold : feet();
        EXPECT_LT(glm::distance(at, goal), glm::distance(hound.position, goal) - 0.5f);
        EXPECT_EQ(at.z - hound.position.z > 0.3f, held) << at.z - hound.position.z;
    }
}

// ---- Water cues ----

TEST_F(Fixture, WaterCuesTurnSplashesIntoDropletsAndNearCues) {
    HostileCreature big;
    big.kind = CreatureKind::Rirarod;
    big.water.events = {{0, 0.0f, feet() + glm::vec3(2.0f, 0.0f, 0.0f)},
                        {1, 0.0f, feet() + glm::vec3(40.0f, 0.0f, 0.0f)},
                        {2, 0.0f, feet() + glm::vec3(0.0f, 0.0f, 3.0f)}};
    g.creatures.hostiles = {big};
    testing::run_tick_stage(g, w, "water_cues");
    EXPECT_TRUE(g.creatures.hostiles[0].water.events.empty());
    ASSERT_EQ(g.events.sounds.size(), 2u);  // the panic splash 40 away stays silent
    EXPECT_EQ(g.events.sounds[0].name, "creature_splash_fall");
    EXPECT_FLOAT_EQ(g.events.sounds[0].volume, 0.35f);  // strength 0: intensity 0
    EXPECT_FLOAT_EQ(g.events.sounds[0].pitch, std::max(0.75f, 1.3f - 0.22f * 1.84f));
    EXPECT_EQ(g.events.sounds[1].name, "creature_drown_gurgle");
    // 8 droplets for the fall, trunc(7 × (0.45 + 0.25 × 1.84)) + 8 = 14 for the panic.
    EXPECT_EQ(g.effects.splash.droplets.size(), 22u);
}

// ---- The fallen player ----

TEST_F(Fixture, FallenBodySinksSlowlyInWaterFallsAtTerminalSpeedAndStopsBelowTheWorld) {
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY, kAreaY + 20, kAreaZ - 2, kAreaZ + 2, world::Block::Water);
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.player.position = feet() + glm::vec3(0.0f, 15.0f, 0.0f);
    g.player.velocity = {0.0f, -10.0f, 0.0f};
    g.player.grounded = 0;
    FrameInput input;
    game_tick(g, w, input);
    EXPECT_FLOAT_EQ(g.player.velocity.y, -1.6f);

    g.player.position = feet() + glm::vec3(0.0f, 40.0f, 0.0f);
    g.player.velocity = {0.0f, -30.0f, 0.0f};
    game_tick(g, w, input);
    EXPECT_FLOAT_EQ(g.player.velocity.y, -27.0f);

    g.player.position = {kAreaX + 0.5f, -74.0f, kAreaZ + 0.5f};
    g.player.velocity = {0.0f, -5.0f, 0.0f};
    game_tick(g, w, input);
    EXPECT_EQ(g.player.position.y, -74.0f);
}

TEST_F(Fixture, FallenBodyProbesTheGroundAndRespawnsOnlyAfterTheCollapse) {
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->forward = 1;
    g.avatar.fallen->time = 0.99f * kCollapseSeconds;
    FrameInput input;
    input.respawn_key = 1;
    game_tick(g, w, input);
    EXPECT_TRUE(g.avatar.fallen.has_value());
    for (float offset : g.avatar.fallen->ground)
        EXPECT_FLOAT_EQ(offset, 0.0f);
    g.avatar.fallen->time = kCollapseSeconds;
    game_tick(g, w, input);
    EXPECT_FALSE(g.avatar.fallen.has_value());
    EXPECT_EQ(g.player.health, 1.0f);

    // High above any ground, every probe answers -2.5.
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.player.position = feet() + glm::vec3(0.0f, 20.0f, 0.0f);
    g.player.grounded = 0;
    input.respawn_key = 0;
    game_tick(g, w, input);
    for (float offset : g.avatar.fallen->ground)
        EXPECT_FLOAT_EQ(offset, -2.5f);
}

TEST_F(Fixture, VacuumFallDriftsOutsideTheMoonZone) {
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->cause = FallCause::Vacuum;
    g.avatar.fallen->swimming = 1;
    g.player.position = {0.0f, 39999.9f, 0.0f};
    g.player.velocity = {0.0f, 10.0f, 0.0f};
    FrameInput input;
    game_tick(g, w, input);
    EXPECT_FLOAT_EQ(g.player.velocity.y, 10.0f - 0.0005f);
    EXPECT_EQ(g.player.position.y, 40000.0f);
    EXPECT_EQ(g.player.grounded, 0);
}

// ---- Re-entry ----

TEST(Reentry, HeatTargetNeedsASteepFastFallInDenseAir) {
    struct Case {
        glm::vec3 position, velocity;
        float low, high;
    };
    const Case cases[] = {
        {{0, 950, 0}, {0, -900, 300}, 1.0f, 1.0f},   // steep, fast, low: full heat
        {{0, 950, 0}, {900, -200, 0}, 0.0f, 0.0f},   // shallow: none
        {{0, 950, 0}, {0, -150, 0}, 0.0f, 0.0f},     // 150 m/s: none yet
        {{0, 950, 0}, {0, -375, 0}, 0.49f, 0.51f},   // halfway up the speed ramp
        {{0, 20000, 0}, {0, -900, 0}, 0.0f, 0.0f},   // no air to heat
        {{0, 7000, 0}, {0, -900, 0}, 0.001f, 0.2f},  // thin air: a little
        {{0, 9000, 0}, {0, -900, 0}, 0.0f, 0.0f},    // thinner still: none
        {{0, 950, 0}, {0, 900, 0}, 0.0f, 0.0f},      // climbing
    };
    for (const Case& c : cases) {
        const float h = reentry_heat_target(c.position, c.velocity);
        EXPECT_GE(h, c.low) << c.position.y << " " << c.velocity.y;
        EXPECT_LE(h, c.high) << c.position.y << " " << c.velocity.y;
    }
    EXPECT_FLOAT_EQ(reentry_burn_per_tick(1.0f, 900.0f), 0.16f * 5.0f / 60.0f);
    EXPECT_FLOAT_EQ(reentry_burn_per_tick(0.5f, 0.1f), 0.5f * 0.16f * 0.5f / 60.0f);
}

TEST(Reentry, PlasmaGlowsOnlyAboveItsHeat) {
    std::vector<models::PosedPart> parts;
    reentry_plasma_parts({0, 900, 0}, {0, -900, 300}, kReentryGlowHeat, 0.0f, parts);
    EXPECT_TRUE(parts.empty());
    reentry_plasma_parts({0, 900, 0}, {0, -900, 300}, 0.8f, 0.0f, parts);
    ASSERT_FALSE(parts.empty());
    // The shock layer sits ahead of the body along its fall.
    const glm::vec3 cap = glm::vec3(parts[14].model[3]);
    EXPECT_LT(cap.y, 900.9f);
    EXPECT_GT(cap.z, 0.0f);
}

// Held in a steep fall at re-entry speed a Normal player burns up within seconds, by re-entry; a
// Dreamer heats up the same and lives.
TEST_F(Fixture, AReentryFallBurnsOnlyANormalPlayer) {
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        Game game = new_game(w, true);
        set_game_mode(game, mode);
        std::optional<int> died;
        for (int i = 0; i < 480 && !died; ++i) {
            if (game.player.health > 0.0f) {
                game.player.velocity = {0.0f, -900.0f, 300.0f};
                game.player.position.y = std::max(game.player.position.y, 900.0f);
            }
            FrameInput input;
            game_tick(game, w, input);
            if (game.player.health == 0.0f) died = i;
        }
        EXPECT_GT(game.avatar.reentry_heat, 0.5f);
        if (mode == GameMode::Normal) {
            ASSERT_TRUE(died);
            EXPECT_LT(*died, 240);
            ASSERT_TRUE(game.avatar.fallen);
            EXPECT_EQ(game.avatar.fallen->cause, FallCause::Reentry);
        } else {
            EXPECT_FALSE(died);
            EXPECT_FALSE(game.avatar.fallen);
        }
    }
}

// The weightless blend eases towards 1 while the player floats and back once it does not.
TEST_F(Fixture, WeightlessBlendEasesWithFloating) {
    g.avatar.weightless = 1;
    testing::run_tick_stage(g, w, "advance_orbit");
    EXPECT_FLOAT_EQ(g.avatar.float_level, kWeightlessEase);
    for (int i = 0; i < 200; ++i) {
        g.avatar.weightless = 1;
        testing::run_tick_stage(g, w, "advance_orbit");
    }
    EXPECT_GT(g.avatar.float_level, 0.99f);
    g.avatar.weightless = 0;
    testing::run_tick_stage(g, w, "advance_orbit");
    EXPECT_LE(g.avatar.float_level, 1.0f - kWeightlessEase);
}

TEST_F(Fixture, QuicksandBodyChokesThenIsSwallowedOnce) {
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->style = FallStyle::Drowned;
    g.avatar.fallen->swimming = 1;
    g.avatar.sunk_body.state = 0;
    g.avatar.sunk_body.anchor = feet();
    FrameInput input;
    for (int i = 0; i < 200; ++i)
        game_tick(g, w, input);
    EXPECT_EQ(count_cues("quicksand_choke"), 1u);
    EXPECT_EQ(count_cues("quicksand_suck"), 1u);
    EXPECT_EQ(count_cues("quicksand_swallow"), 1u);
    EXPECT_EQ(g.player.position, feet());
}

// ---- Camera, hotbar, look, flying ----

TEST_F(Fixture, InputStepsCameraWheelLookAndFlight) {
    FrameInput input;
    input.camera_key = 1;
    for (int i = 0; i < 3; ++i)
        helm_input(g.player, g.avatar, input, g.ships.at_helm != 0, g.items.selected, g.ships.ship_zoom);
    EXPECT_EQ(g.player.camera_mode, 0);
    EXPECT_GE(g.avatar.body_layer_timers[0], 1.75f);

    // At a ship's helm the wheel zooms; a far number key still selects its slot.
    g.ships.at_helm = 1;
    FrameInput wheel;
    wheel.select = {1, (g.items.selected + 1) % 9};
    helm_input(g.player, g.avatar, wheel, g.ships.at_helm != 0, g.items.selected, g.ships.ship_zoom);
    hotbar_look_and_flight(wheel);
    EXPECT_FLOAT_EQ(g.ships.ship_zoom, 1.15f);
    EXPECT_EQ(g.items.selected, 0u);
    FrameInput number;
    number.select = {1, 5};
    helm_input(g.player, g.avatar, number, g.ships.at_helm != 0, g.items.selected, g.ships.ship_zoom);
    hotbar_look_and_flight(number);
    EXPECT_EQ(g.items.selected, 5u);
    g.ships.at_helm = 0;

    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
    FrameInput jump;
    jump.look = {5000.0f, -5000.0f};
    hotbar_look_and_flight(jump);
    EXPECT_FLOAT_EQ(g.player.yaw, 1.3f);
    EXPECT_FLOAT_EQ(g.player.pitch, 1.3f);
    hotbar_look_and_flight(jump);
    EXPECT_FLOAT_EQ(g.player.pitch, 1.4f);
    FrameInput back;
    back.look = {-5000.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        hotbar_look_and_flight(back);
    EXPECT_GE(g.player.yaw, 0.0f);
    EXPECT_LT(g.player.yaw, base::kTwoPi);
    FrameInput applied;
    applied.look = {300.0f, 300.0f};
    applied.look_applied = 1;
    const float yaw = g.player.yaw;
    hotbar_look_and_flight(applied);
    EXPECT_EQ(g.player.yaw, yaw);

    FrameInput fly;
    fly.fly_key = 1;
    hotbar_look_and_flight(fly);
    EXPECT_EQ(g.player.flying, 0);
    EXPECT_TRUE(g.events.sounds.empty());
    g.player.mode = GameMode::Dreamer;
    hotbar_look_and_flight(fly);
    EXPECT_EQ(g.player.flying, 1);
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "flight_start");
}

// ---- Quicksand ----

TEST_F(Fixture, QuicksandCatchesAndEightRightKeysFree) {
    fill(w, kAreaX, kAreaX, kAreaY - 1, kAreaY - 1, kAreaZ, kAreaZ, world::Block::Quicksand);
    FrameInput idle;
    idle.look_applied = 1;
    game_tick(g, w, idle);
    ASSERT_EQ(g.avatar.quicksand.state, 0u);
    EXPECT_EQ(g.events.chat.back(), "chat.quicksand.caught");

    // Keys during the first 0.9 s do nothing.
    FrameInput early = idle;
    early.struggle_key = g.avatar.quicksand.prompt;
    game_tick(g, w, early);
    EXPECT_EQ(g.avatar.quicksand.presses, 0u);

    for (int i = 0; i < 60; ++i)
        game_tick(g, w, idle);
    for (int press = 0; press < 8; ++press) {
        FrameInput right = idle;
        right.struggle_key = g.avatar.quicksand.prompt;
        const uint8_t old_prompt = g.avatar.quicksand.prompt;
        g.player.stamina = 1.0f;
        game_tick(g, w, right);
        if (press < 7) {
            EXPECT_NE(g.avatar.quicksand.prompt, old_prompt);
        }
    }
    EXPECT_EQ(g.avatar.quicksand.presses, 8u);
    EXPECT_EQ(g.avatar.quicksand.state, 1u);
    EXPECT_EQ(g.events.chat.back(), "chat.quicksand.freed");
    for (int i = 0; i < 40; ++i)
        game_tick(g, w, idle);
    EXPECT_EQ(g.avatar.quicksand.state, 2u);
    EXPECT_GT(g.avatar.quicksand_cooldown, 0.0f);
}

// ---- Record helpers ----

TEST(RecordHelpers, RestoreFiltersTalliesAndSiteLevels) {
    std::vector<FallJoint> joints(130);
    joints[3].transform[5] = std::nanf("");
    const auto pose = restore_fall_pose(joints);
    EXPECT_EQ(pose.size(), 128u);

    // Bodies: each case spoils one condition of a sound two-bone "deer" body.
    const float nan = std::nanf("");
    Body sound;
    sound.model = "deer";
    sound.bones = {std::array<float, 16>{}, std::nullopt};  // a bone without a pose is sound
    sound.age = 10.0f;
    const auto rig = [](std::string_view model) -> std::optional<size_t> {
        return model == "deer" ? std::optional<size_t>(2) : std::nullopt;
    };
    const std::function<void(Body&)> spoil[] = {
        [](Body& b) { b.model = "unicorn"; },
        [](Body& b) { b.bones.pop_back(); },
        [&](Body& b) { b.position.y = nan; },
        [&](Body& b) { b.rotation.w = nan; },
        [&](Body& b) { (*b.bones[0])[7] = nan; },
        [](Body& b) { b.age = 2880.0f; },
        [&](Body& b) { b.age = nan; },
    };
    std::vector<Body> bodies = {sound};
    for (const auto& f : spoil) {
        Body b = sound;
        f(b);
        bodies.push_back(b);
    }
    bodies.push_back(sound);
    bodies.back().id = 9;
    const auto kept = restore_bodies(bodies, rig);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, 0u);
    EXPECT_EQ(kept[1].id, 9u);
    EXPECT_TRUE(restore_bodies({sound}, nullptr).empty());

    std::vector<uint16_t> counts(500, 0);
    counts[5] = 3;
    counts[6] = 1;
    counts[8] = 4;
    counts[499] = 2;
    const auto tallies = carried_item_tallies(counts);
    ASSERT_EQ(tallies.size(), 2u);
    EXPECT_EQ(tallies[0], (std::pair<uint16_t, uint16_t>{6, 1}));
    EXPECT_EQ(tallies[1], (std::pair<uint16_t, uint16_t>{499, 2}));

    const SoundSite sites[] = {{55.0f, 0.0f, 100.0f, 1}, {115.0f, 0.0f, 100.0f, 2}};
    const auto levels = landmark_sound_levels(0.0f, 0.0f, sites);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_FLOAT_EQ(levels[0].level, 1.0f);
    EXPECT_EQ(levels[0].kind, 1);

    EXPECT_EQ(residency_text({Residency::Kind::Parked, true, false}),
              "Parked { far: true, collecting: false }");
}

// A saved game's bodies come back through the restore filter and go out again with the player.
TEST(RecordHelpers, SavedRemainsRestoreThroughTheFilter) {
    world::World w = make_test_world();
    Game g = new_game(w, true);
    saved::GameSave save = snapshot_player(g);
    Body ranger;
    ranger.model = "ranger";
    ranger.bones.resize(*rig_bone_count("ranger"));
    Body stranger = ranger;
    stranger.model = "no-such-model";
    save.remains.bodies = {stranger, ranger};
    restore_game(g, save, w);
    ASSERT_EQ(g.creatures.remains.bodies.size(), 1u);
    EXPECT_EQ(g.creatures.remains.bodies[0].model, "ranger");
    EXPECT_EQ(snapshot_player(g).remains, g.creatures.remains);
}

}  // namespace
}  // namespace mf::game
