// The avatar in a game, where it meets the hands and the rides: the guard and its slower breath,
// the bow's draw, the figure's lean off foot, a new place dropping the hands' work, and the arms'
// pose of a loosed arrow.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "game/assembly.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/game.h"
#include "game/records/items/slot.h"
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
        set_pack_slot(g, 0, item, amount);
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
        testing::run_tick_stage(g, w, "player", in);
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
        set_pack_slot(g, 1, item::Arrow, 10);
        FrameInput in;
        in.use_held = held ? 1 : 0;
        in.look_applied = 1;
        testing::run_tick_stage(g, w, "player", in);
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
        lean_figure(g, w.kind());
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

// Put in a new place, the player lets go of what the hands were working on.
TEST_F(AvatarMeet, ANewPlaceDropsTheHandsWork) {
    g.hands.use_target = 4;
    g.hands.use_progress = 30;
    place_player_at(g, w, {kAreaX + 2.5f, kAreaY + 1.0f, kAreaZ + 2.5f}, 0.0f, 0.0f);
    EXPECT_EQ(g.hands.use_target, -1);
    EXPECT_EQ(g.hands.use_progress, 0u);
}

// The arms pose a loosed arrow's follow-through while the bow's release is under way.
TEST_F(AvatarMeet, TheArmsFollowTheBowsRelease) {
    for (const uint8_t release : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(release));
        g.weapons.bow_release = release;
        g.weapons.bow_drawing = 1 - release;
        const ArmsPoseInput in = arms_pose_input(g);
        EXPECT_EQ(in.weapons.bow_released, release == 1);
        EXPECT_EQ(in.weapons.bow_drawing, release == 0);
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
        testing::run_tick_stage(g, w, "player", in);
        EXPECT_EQ(g.aim.target_kind, c.looks ? -1 : 2);
    }
}

}  // namespace
}  // namespace mf::game
