// Where the systems meet in a game: what the weapons do to the beasts and creatures, what the
// gadgets' state shows on the panel, and how a blow's strike reads the avatar's body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "game/actions/blows/swings.h"
#include "game/core/player_pose.h"
#include "game/creatures/beasts/hostile.h"
#include "game/gadgets/gadget_panel.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"
#include "game/weapons/energy/energy_hud.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "game_test_world.h"
#include "held_buttons.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

const GunSpec& meet_gun(std::string_view id) {
    for (const GunSpec& gun : gun_catalog().guns)
        if (gun.id == id) return gun;
    ADD_FAILURE() << "no gun " << id;
    return gun_catalog().guns.front();
}

constexpr float kMeetX = kAreaX + 0.5f, kMeetY = kAreaY + 1.001f, kMeetZ = kAreaZ + 0.5f;

// A player on a stone floor looking toward -z with full stamina and an empty pack.
struct SystemsMeet : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { reset(); }
    void reset() {
        g = testing::player_on_floor(w, kAreaX - 12, kAreaX + 12, kAreaZ - 12, kAreaZ + 8);
        g.player.stamina = 1.0f;
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
    }
    void hold(Slot item) { set_pack_slot(g.items, g.player.mode, 0, item, 1); }
    HostileCreature& add_beast(uint64_t id, CreatureKind kind, glm::vec3 feet, uint16_t health) {
        HostileCreature b;
        b.id = id;
        b.kind = kind;
        b.position = feet;
        b.health = health;
        g.creatures.hostiles.push_back(b);
        return g.creatures.hostiles.back();
    }
    // Steps a swing of the held weapon until it ends.
    void swing(SwingKind kind) {
        start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    kind);
        for (int i = 0; i < 200 && g.hands.melee_swing.item != -1; ++i)
            melee_step(testing::StageHands(g, w).work());
    }
};

// The held energy weapon's or gadget's panel as the HUD builds it.
EnergyHudState panel_of(const Game& g) {
    return gadget_hint_text(g.weapons,
                            {held_item(g.items, g.player.mode), g.player.health, g.player.camera_mode},
                            gadget_panel(g.gadgets, g.avatar.gliding != 0));
}

// An anti-materiel round (blast 0.8, damage 80) bursts 0.3 m out from the south face of a glass
// block four metres north of the player: its blast reaches the beasts whose aim point (1.012 m
// over a Rirarod's feet, 0.594 m over a Thornhound's) lies within 1.5 × 0.8 = 1.2 m, with the
// damage falling to nothing at that edge. Only living beasts are struck.
TEST_F(SystemsMeet, ABlastStrikesTheLivingBeastsByTheirAimPoints) {
    const glm::vec3 burst{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ - 3.8f};
    struct Case {
        const char* what;
        CreatureKind kind;
        float distance;  // of the aim point from the burst
        uint16_t health, after;
    };
    // Damage (1 − d / 1.2) × 80, rounded: 1.1 m → 6.67, 1.0 m → 13.3, 0.9 m → 20.
    const Case cases[] = {
        {"a Rirarod inside the edge", CreatureKind::Rirarod, 1.1f, 100, 93},
        {"a Rirarod just past the edge", CreatureKind::Rirarod, 1.21f, 100, 100},
        {"a Thornhound inside the edge", CreatureKind::Thornhound, 1.0f, 100, 87},
        {"a Thornhound just past the edge", CreatureKind::Thornhound, 1.21f, 100, 100},
        {"a beast on its last point dies", CreatureKind::Rirarod, 0.9f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        world::put_block(w, {kAreaX, kAreaY + 2, kAreaZ - 5}, Block::Glass, 0);
        // The beast stands on the floor to the east of the burst, its aim point at the distance.
        const float rise = c.kind == CreatureKind::Rirarod ? 1.012f : 0.594f;
        const float dy = burst.y - (kAreaY + 1.0f + rise);
        const float dx = std::sqrt(c.distance * c.distance - dy * dy);
        add_beast(7, c.kind, {burst.x + dx, kAreaY + 1.0f, burst.z}, c.health);
        Shot s;
        const GunSpec& gun = meet_gun("anti-materiel");
        s.gun = gun.index;
        s.position = {kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f};
        s.velocity = {0.0f, 0.0f, -gun.velocity};
        g.weapons.gun.shots = {s};
        testing::run_tick_stage(g, w, "advance_guns");
        ASSERT_TRUE(g.weapons.gun.shots.empty());
        EXPECT_EQ(g.creatures.hostiles[0].health, c.after);
    }
}

// A beam's step of damage on a beast that lives on nudges it 0.12 × 0.6 m along the aim's level
// part; a beast the step kills stays where it fell.
TEST_F(SystemsMeet, ABeamNudgesABeastItLeavesAliveAndNotOneItKills) {
    const Slot beam = kFirstEnergy + 0;  // 10.5 a second: a step of 4 after 23 ticks
    struct Case {
        uint16_t health, after;
        float moved;  // toward -z
    };
    for (const Case& c : {Case{5, 1, 0.072f}, Case{30, 26, 0.072f}, Case{4, 0, 0.0f}}) {
        SCOPED_TRACE(c.health);
        reset();
        hold(beam);
        for (int i = 0; i < 20; ++i) {  // past the switch's quarter second
            testing::run_tick_stage(g, w, "advance_energy");
            testing::press_held_item(g, w, false, false, false);
        }
        const glm::vec3 feet{kMeetX, kAreaY + 1.0f, kMeetZ - 6.0f};
        add_beast(3, CreatureKind::Rirarod, feet, c.health);
        for (int i = 0; i < 23; ++i) {
            testing::run_tick_stage(g, w, "advance_energy");
            testing::press_held_item(g, w, false, true, false);
        }
        ASSERT_EQ(g.creatures.hostiles.size(), 1u);
        const HostileCreature& b = g.creatures.hostiles[0];
        EXPECT_EQ(b.health, c.after);
        // Out at the test area a metre holds steps of 2^-11.
        EXPECT_NEAR(feet.z - b.position.z, c.moved, 5e-4f);
        EXPECT_FLOAT_EQ(b.position.x, feet.x);
        EXPECT_FLOAT_EQ(b.position.y, feet.y);
    }
}

// A graviton field moves a beast's feet by a tick of the change it gives: 24 m/s toward the
// centre for a pull, 30 away for a push, 6 toward it for a lift, which also raises the feet by
// 2.4 / 60 where there is headroom; the feet keep their height otherwise.
TEST_F(SystemsMeet, GravitonFieldsMoveTheBeastsFeetByATick) {
    struct Case {
        EnergyEffect effect;
        float dx, dy;
    };
    const Case cases[] = {{EnergyEffect::Pull, 24.0f / 3600.0f, 0.0f},
                          {EnergyEffect::Push, -30.0f / 3600.0f, 0.0f},
                          {EnergyEffect::Lift, 6.0f / 3600.0f, 2.4f / 60.0f}};
    for (const CreatureKind kind : {CreatureKind::Rirarod, CreatureKind::Thornhound})
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.effect));
            reset();
            const glm::vec3 feet{kMeetX, kAreaY + 1.0f, kMeetZ - 5.0f};
            add_beast(2, kind, feet, 50);
            // The field's centre 2 m east of the beast's chest, at full strength.
            const glm::vec3 centre = feet + glm::vec3(2.0f, creature_chest_height(kind), 0.0f);
            g.weapons.energy_fields = {{centre, 3.0f, {1, 1, 1}, 0.0f, 1.6f, static_cast<uint8_t>(c.effect)}};
            testing::run_tick_stage(g, w, "advance_energy");
            const HostileCreature& b = g.creatures.hostiles[0];
            EXPECT_NEAR(b.position.x - feet.x, c.dx, 5e-4f);  // steps of 2^-11 out here
            EXPECT_NEAR(b.position.y - feet.y, c.dy, 1e-5f);
            EXPECT_FLOAT_EQ(b.position.z, feet.z);
        }
}

// A killing blow that opens a paired finish stops the player and lets go of whatever the hands
// were working on.
TEST_F(SystemsMeet, AFinishOpenedByABlowStopsThePlayerAndTheHands) {
    hold(item::Sword);
    g.hands.finish_hold = 1;
    g.hands.finish_counts = {0, 0};
    add_beast(10, CreatureKind::Rirarod, {kMeetX, kMeetY, kMeetZ - 1.5f}, 5);
    g.player.velocity = {0.8f, -0.5f, -1.2f};
    g.hands.use_target = 3;
    g.hands.use_progress = 9;
    g.hands.prop_hit.active = 1;
    swing(SwingKind::Crosscut);
    ASSERT_TRUE(g.player.paired_finish);
    EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
    EXPECT_EQ(g.hands.use_target, -1);
    EXPECT_EQ(g.hands.use_progress, 0);
    EXPECT_EQ(g.hands.prop_hit.active, 0);
}

// A blow strikes from the chest, 0.88 m over the feet; a player held by quicksand (stuck or
// climbing out) strikes no lower than 0.45 m over the hold's anchor. A free player's old anchor
// does not count. A Sword Crosscut reaches aim points within 1.22 m of height.
TEST_F(SystemsMeet, TheQuicksandsHoldRaisesTheBlowOnlyWhileItHolds) {
    struct Case {
        const char* what;
        uint32_t state;
        float feet, anchor;  // over the floor's top
        float beast;         // the Thornhound's feet over the floor's top
        bool hit;
    };
    // Sunk a metre under an anchor at the floor: the blow leaves from 0.45 over the floor, which
    // reaches a hound whose aim point is 1.1 higher; from the sunk chest (−0.12) it would not.
    const Case cases[] = {
        {"stuck", 0, -1.0f, 0.0f, 0.956f, true},
        {"climbing out", 1, -1.0f, 0.0f, 0.956f, true},
        {"free, an old anchor overhead", 2, 0.0f, 2.0f, 0.0f, true},
        {"free, sunk feet strike from the chest", 2, -1.0f, 0.0f, 0.956f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        hold(item::Sword);
        g.hands.finish_hold = 0;
        g.player.position = g.player.prev_position = {kMeetX, kMeetY + c.feet, kMeetZ};
        g.avatar.quicksand.state = c.state;
        g.avatar.quicksand.anchor = {kMeetX, kMeetY + c.anchor, kMeetZ};
        add_beast(1, CreatureKind::Thornhound, {kMeetX, kMeetY + c.beast, kMeetZ - 1.0f}, 100);
        swing(SwingKind::Crosscut);
        EXPECT_EQ(g.creatures.hostiles[0].health < 100, c.hit);
    }
}

// The gadget panel reads the gadgets' state from the game: each gadget's hint, whether it shows
// active, and its meter.
TEST_F(SystemsMeet, TheGadgetPanelShowsEachGadgetsStateFromTheGame) {
    struct Case {
        const char* what;
        size_t gadget;
        void (*set)(Game&);
        std::string_view hint;
        uint8_t active;
        float meter;  // negative: no meter
    };
    const Case cases[] = {
        {"hook stowed", 0, [](Game&) {}, "Right click: shoot the hook", 0, -1.0f},
        {"hook flying", 0, [](Game& g) { g.gadgets.grapple.state = -1; }, "...", 0, -1.0f},
        {"blink without landing", 1, [](Game& g) { g.gadgets.blink_cooldown = 1.5f; }, "No landing in reach",
         0, 0.5f},
        {"blink with landing", 1, [](Game& g) { g.gadgets.teleport_target_ok = 1; }, "Right click: blink", 1,
         1.0f},
        {"one pad placed", 2, [](Game& g) { g.gadgets.pads.resize(1); }, "Place the twin pad", 0, -1.0f},
        {"two pads placed", 2, [](Game& g) { g.gadgets.pads.resize(2); }, "Right click a floor: place a pad",
         0, -1.0f},
        {"jetpack thrusting", 3,
         [](Game& g) {
             g.gadgets.jetpack_fuel = 0.25f;
             g.gadgets.jetpack_thrust = 1;
         },
         "Hold right: thrust", 1, 0.25f},
        {"glider folded", 4, [](Game& g) { g.gadgets.glider_folded = 1; }, "Folded \u00b7 right click: open",
         0, -1.0f},
        {"glider gliding", 4, [](Game& g) { g.avatar.gliding = 1; }, "Open \u00b7 falls become glides", 1,
         -1.0f},
        {"glider open, not gliding", 4, [](Game&) {}, "Open \u00b7 falls become glides", 0, -1.0f},
        {"boots on", 5, [](Game& g) { g.gadgets.boots_on = 1; }, "Boots ON \u00b7 right click: off", 1,
         -1.0f},
        {"shield up", 6,
         [](Game& g) {
             g.gadgets.shield_up = 1;
             g.gadgets.shield_charge = 0.6f;
         },
         "Shield UP \u00b7 right click: drop", 1, 0.6f},
        {"scanner cooling", 7, [](Game& g) { g.gadgets.scan_cooldown = 1.0f; },
         "Hold left: zoom \u00b7 right click: scan", 0, 0.5f},
        {"magnet pulling", 8, [](Game& g) { g.gadgets.magnet_active = 1; },
         "Hold right: pull \u00b7 left click: push", 1, -1.0f},
        {"portal gun, orange next", 9, [](Game& g) { g.gadgets.next_portal = 1; },
         "Right click: orange portal", 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        hold(static_cast<Slot>(kFirstGadget + c.gadget));
        c.set(g);
        const EnergyHudState h = panel_of(g);
        EXPECT_EQ(h.shown, 1);
        ASSERT_TRUE(h.hint);
        EXPECT_EQ(*h.hint, c.hint);
        EXPECT_EQ(h.active, c.active);
        EXPECT_EQ(h.has_meter, c.meter >= 0.0f ? 1u : 0u);
        if (c.meter >= 0.0f) {
            EXPECT_FLOAT_EQ(h.meter, c.meter);
        }
    }
    // A dead player's panel is empty.
    reset();
    hold(kFirstGadget + 4);
    g.player.health = 0.0f;
    EXPECT_EQ(panel_of(g).shown, 0);
}

}  // namespace
}  // namespace mf::game
