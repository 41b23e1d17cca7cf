// The avatar in a game, where it meets the hands and the rides: the guard and its slower breath,
// the bow's draw, the figure's lean off foot, a new place dropping the hands' work, and what the
// arms are told of the punch, the throw and the bow.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/shell.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

struct AvatarMeet : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { reset(); }
    void reset() {
        g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
        g.player.velocity = g.player.prev_velocity = glm::vec3(0.0f);
        g.player.grounded = 1;
    }
    void hold(Slot item, uint16_t amount = 1) {
        set_pack_slot(g.items, g.player.mode, 0, item, amount);
        g.items.held_item = item;
    }
};

// A melee weapon guards while the right button is held; a player at rest breathes back 0.05 of
// stamina a second, 0.6 of that while guarding.
TEST_F(AvatarMeet, AHeldGuardSlowsTheStaminasReturn) {
    struct Case {
        const char* what;
        Slot item;
        bool use_held;
        uint8_t guarding;
        float regained;  // a second's worth
    };
    const Case cases[] = {
        {"sword, right held", item::Sword, true, 1, 0.03f},
        {"sword, right free", item::Sword, false, 0, 0.05f},
        {"empty hand, right held", kEmptyHand, true, 0, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        if (c.item != kEmptyHand)
            hold(c.item);
        else
            g.items.held_item = kEmptyHand;
        g.player.stamina = 0.5f;
        g.player.stamina_pause = 0.0f;
        FrameInput in;
        in.use_held = c.use_held ? 1 : 0;
        in.look_applied = 1;
        testing::run_player_stages(g, w, in);
        EXPECT_EQ(g.hands.guarding, c.guarding);
        EXPECT_NEAR(g.player.stamina, 0.5f + c.regained / 60.0f, 1e-6f);
    }
}

// A bow is drawn while the right button is held and arrows are in the pack, and not otherwise.
TEST_F(AvatarMeet, TheBowDrawsOnlyWhileTheRightButtonIsHeld) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        reset();
        hold(item::Bow);
        set_pack_slot(g.items, g.player.mode, 1, item::Arrow, 10);
        FrameInput in;
        in.use_held = held ? 1 : 0;
        in.look_applied = 1;
        testing::run_player_stages(g, w, in);
        EXPECT_EQ(g.weapons.bow_drawing, held ? 1u : 0u);
    }
}

// The figure leans only on foot: getting in or out of a ride, seated in one, rowing, at a
// rocket's helm or a craft's controls the lean is off.
TEST_F(AvatarMeet, TheFigureLeansOnlyOnFoot) {
    struct Case {
        const char* what;
        void (*set)(Game&);
        uint8_t on_foot;
    };
    const Case cases[] = {
        {"on foot", [](Game&) {}, 1},
        {"getting in a ride", [](Game& g) { g.vehicles.ride_state = RideState::Doorless; }, 0},
        {"getting out of a ride", [](Game& g) { g.vehicles.ride_state = RideState::ThroughDoor; }, 0},
        {"seated in a ride",
         [](Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
         },
         0},
        {"rowing", [](Game& g) { g.ships.riding_boat = 0; }, 0},
        {"at a rocket's helm", [](Game& g) { g.spacecraft.rocket = 0; }, 0},
        {"at a craft's controls", [](Game& g) { g.spacecraft.craft_piloted = 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.set(g);
        g.avatar.figure.on_foot = 1 - c.on_foot;
        testing::run_tick_stage(g, w, "lean_figure");
        EXPECT_EQ(g.avatar.figure.on_foot, c.on_foot);
    }
}

// The three on-foot questions count different rides: the world around (creatures, the hands, the
// rockets and crafts to board) takes a boarding and a rocket's helm for on foot but not a ship's
// helm; the figure's lean the other way round; the vehicles' own only their seat and the boarding.
TEST_F(AvatarMeet, EachOnFootQuestionCountsItsOwnRides) {
    struct Case {
        const char* what;
        void (*set)(Game&);
        bool world, figure, vehicles;
    };
    const Case cases[] = {
        {"on foot", [](Game&) {}, true, true, true},
        {"getting in a ride", [](Game& g) { g.vehicles.ride_state = RideState::Doorless; }, true, false,
         false},
        {"seated in a ride",
         [](Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
         },
         false, false, false},
        {"rowing", [](Game& g) { g.ships.riding_boat = 0; }, false, false, true},
        {"at a ship's helm", [](Game& g) { g.ships.at_helm = 1; }, false, true, true},
        {"at a rocket's helm", [](Game& g) { g.spacecraft.rocket = 0; }, true, false, true},
        {"at a craft's controls", [](Game& g) { g.spacecraft.craft_piloted = 0; }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.set(g);
        EXPECT_EQ(on_foot(g), c.world);
        EXPECT_EQ(on_foot(g, carried::ForTheFigure), c.figure);
        EXPECT_EQ(on_foot(g, carried::ForTheVehicles), c.vehicles);
    }
}

// Put in a new place, the player lets go of what the hands were working on, the open furnace panel
// shuts with its door heard at the furnace, the rowed boat is left, and the aim of before goes.
TEST_F(AvatarMeet, ANewPlaceDropsTheHandsWork) {
    g.hands.use_target = 4;
    g.hands.use_progress = 30;
    g.items.furnace_open = 1;
    g.items.furnace_cell = {kAreaX + 6, kAreaY + 1, kAreaZ};
    g.ships.riding_boat = 0;
    g.aim.target_kind = 0;
    g.aim.target_id = 99;
    g.events.sounds.clear();
    testing::place_game(g, w, {kAreaX + 2.5f, kAreaY + 1.0f, kAreaZ + 2.5f}, 0.0f, 0.0f);
    EXPECT_EQ(g.hands.use_target, -1);
    EXPECT_EQ(g.hands.use_progress, 0u);
    EXPECT_EQ(g.items.furnace_open, 0);
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "furnace_door_close");
    EXPECT_EQ(g.events.sounds[0].position, glm::vec3(kAreaX + 6.5f, kAreaY + 1.4f, kAreaZ + 0.5f));
    EXPECT_FALSE(g.ships.riding_boat);
    EXPECT_NE(g.aim.target_kind, 0);
    EXPECT_TRUE(g.events.notices.empty());
}

// What the arms are told of the hands and the bow: a punch only while one is under way (its kind
// and time), the throw as held or let go, and the bow's draw or the follow-through of a loosed
// arrow while the release is under way.
TEST_F(AvatarMeet, TheArmsTakeThePunchTheThrowAndTheBowAsTheyStand) {
    struct Case {
        const char* what;
        uint8_t punch_state = 2;  // 0 swinging, 1 after its whoosh, 2 none
        int32_t throw_item = -1;
        uint8_t throw_released = 0;
        uint8_t bow_drawing = 0;
        uint8_t bow_release = 0;
        bool punch = false;
        bool thrown = false;
    };
    const Case cases[] = {
        {.what = "idle"},
        {.what = "a punch swinging", .punch_state = 0, .punch = true},
        {.what = "a punch after its whoosh", .punch_state = 1, .punch = true},
        {.what = "a throw held", .throw_item = item::Spear},
        {.what = "a throw let go", .throw_item = item::Spear, .throw_released = 1, .thrown = true},
        {.what = "the bow drawn", .bow_drawing = 1},
        {.what = "the bow's release", .bow_release = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        g.hands.punch_state = c.punch_state;
        g.hands.punch_index = 3;
        g.hands.punch_time = 0.21f;
        g.hands.throw_item = c.throw_item;
        g.hands.throw_time = 0.3f;
        g.hands.throw_released = c.throw_released;
        g.weapons.bow_drawing = c.bow_drawing;
        g.weapons.bow_release = c.bow_release;
        const ArmsPoseInput in = arms_pose_input(g.player, g.avatar, g.clock, arms_reading(g));
        ASSERT_EQ(in.punch.has_value(), c.punch);
        if (c.punch) {
            EXPECT_EQ(in.punch->kind, 3);
            EXPECT_EQ(in.punch->time, 0.21f);
        }
        EXPECT_EQ(in.weapons.throw_item, c.throw_item);
        EXPECT_EQ(in.weapons.throw_time, 0.3f);
        EXPECT_EQ(in.weapons.throw_released, c.thrown);
        EXPECT_EQ(in.weapons.motion.bow_drawing, c.bow_drawing == 1);
        EXPECT_EQ(in.weapons.motion.bow_released, c.bow_release == 1);
    }
}

// The body's stage looks at what is in reach only for a press of the use key with a firearm or
// an energy weapon in hand (whose buttons are its own); otherwise the aim the last tick left is
// kept for the hands.
TEST_F(AvatarMeet, OnlyTheUseKeyWithAGunInHandLooksForWhatIsInReach) {
    struct Case {
        const char* what;
        Slot item;
        bool use_key;
        bool looks;
        float health = 1.0f;
    };
    const Case cases[] = {
        {"a gun, the use key pressed", kFirstGun, true, true},
        {"a gun in a hand all but spent, the use key pressed", kFirstGun, true, true, 0.05f},
        {"an energy weapon, the use key pressed", kFirstEnergy, true, true},
        {"a gun, no key", kFirstGun, false, false},
        {"a sword, the use key pressed", item::Sword, true, false},
        {"a sword, no key", item::Sword, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        hold(c.item);
        g.player.health = c.health;
        g.player.pitch = 1.4f;  // at the open sky
        g.aim = AimRecord{};
        g.aim.target_kind = 2;
        g.aim.cell = {kAreaX, kAreaY, kAreaZ};
        FrameInput in;
        in.use_key = c.use_key ? 1 : 0;
        in.look_applied = 1;
        testing::run_player_stages(g, w, in);
        EXPECT_EQ(g.aim.target_kind, c.looks ? -1 : 2);
    }
}

// A gun in hand takes the trigger keys for itself: the stages after the body's see none of its
// presses or held buttons, while a sword in hand leaves them to the hands. Through the whole tick
// the held mining button then breaks nothing (a Dreamer's bare hand breaks the floor at once).
TEST_F(AvatarMeet, AGunSpendsTheTriggerKeysBeforeTheHandsSeeThem) {
    using Key = uint8_t FrameInput::*;
    const struct {
        const char* name;
        Key key;
    } keys[] = {
        {"use held", &FrameInput::use_held},       {"attack", &FrameInput::attack_key},
        {"attack held", &FrameInput::attack_held}, {"mine held", &FrameInput::mine_held},
        {"special", &FrameInput::special_key},     {"place", &FrameInput::place_key},
        {"use", &FrameInput::use_key},             {"swing", &FrameInput::swing_key},
    };
    for (const Slot item : {Slot{kFirstGun}, Slot{item::Sword}}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(::testing::Message() << item << ", " << k.name);
            reset();
            hold(item);
            FrameInput in;
            in.look_applied = 1;
            in.*k.key = 1;
            testing::run_player_stages_on(g, w, in);
            EXPECT_EQ(in.*k.key, item == kFirstGun ? 0 : 1);
        }
    }
    // With no key at all the gun leaves every one of them free.
    reset();
    hold(kFirstGun);
    FrameInput none;
    none.look_applied = 1;
    testing::run_player_stages_on(g, w, none);
    for (const auto& k : keys)
        EXPECT_EQ(none.*k.key, 0) << k.name;

    // A bow in hand, drawn or not, takes the right button and the place key.
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn);
        reset();
        hold(item::Bow);
        set_pack_slot(g.items, g.player.mode, 1, item::Arrow, 10);
        FrameInput in;
        in.look_applied = 1;
        in.use_held = drawn ? 1 : 0;
        in.place_key = 1;
        testing::run_player_stages_on(g, w, in);
        EXPECT_EQ(in.use_held, 0);
        EXPECT_EQ(in.place_key, 0);
    }

    const world::BlockPos floor{kAreaX, kAreaY, kAreaZ};
    for (const Slot item : {Slot{kFirstGun}, Slot{kEmptyHand}}) {
        SCOPED_TRACE(item);
        reset();
        set_game_mode(g, GameMode::Dreamer);
        if (item != kEmptyHand) hold(item);
        g.player.pitch = -1.5f;  // at the floor under the feet
        FrameInput look;
        look.look_applied = 1;
        game_tick(g, w, look);
        ASSERT_EQ(g.aim.target_kind, 2);
        ASSERT_EQ(g.aim.cell, (std::array<int32_t, 3>{floor.x, floor.y, floor.z}));
        FrameInput mine = look;
        mine.mine_held = 1;
        game_tick(g, w, mine);
        EXPECT_EQ(world::block_at(w, floor), item == kFirstGun ? world::Block::Stone : world::Block::Air);
    }
}

// Stepping into the water and putting the head under it: the body's stage sends the dive and the
// surfacing cues at pitch 1, by whether the head is under now against the last tick.
TEST_F(AvatarMeet, TheBodysStageCuesTheDiveAndTheSurfacingAtPitchOne) {
    const struct {
        const char* what;
        int32_t top;  // the water fills the cells up to here, above the floor's
        bool was_under;
        const char* cue;
    } cases[] = {
        {"the head goes under", kAreaY + 4, false, "water_dive"},
        {"the head comes up", kAreaY + 1, true, "water_surface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY + 1, kAreaY + 4, kAreaZ - 3, kAreaZ + 3,
                      world::Block::Air);
        testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY + 1, c.top, kAreaZ - 3, kAreaZ + 3, world::Block::Water);
        g.effects.water = WaterEffects{};
        g.effects.water.was_in_water = true;
        g.effects.water.was_submerged = c.was_under;
        g.effects.water.event_timer = g.effects.water.dive_timer = 2.0f;
        g.player.head_under = c.was_under ? 1 : 0;
        g.player.submerged = 1;
        g.events.sounds.clear();
        FrameInput in;
        in.look_applied = 1;
        testing::run_player_stages(g, w, in);
        EXPECT_EQ(g.player.head_under, c.was_under ? 0 : 1);
        const audio::SoundCue* cue = nullptr;
        for (const audio::SoundCue& s : g.events.sounds)
            if (s.name == "water_dive" || s.name == "water_surface") cue = &s;
        ASSERT_NE(cue, nullptr);
        EXPECT_EQ(cue->name, c.cue);
        EXPECT_EQ(cue->pitch, 1.0f);
        EXPECT_NEAR(cue->volume, 0.45f, 0.05f);
        EXPECT_EQ(g.effects.water.was_submerged, !c.was_under);
        // No second tick repeats it.
        g.events.sounds.clear();
        testing::run_player_stages(g, w, in);
        for (const audio::SoundCue& s : g.events.sounds)
            EXPECT_NE(s.name, c.cue);
    }
}

}  // namespace
}  // namespace mf::game
