// The grappling hook's flight, hold, reel and release, and the gadgets' charges over time.
#include "game/gadgets/grapple.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "cue_counts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/tick.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/guns/guns.h"
#include "game_test_world.h"
#include "held_buttons.h"
#include "stage_gadgets.h"
#include "stage_run.h"

namespace mf::game {
namespace {
namespace grapple_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

struct Grapple : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 50, kAreaX + 50, kAreaZ - 50, kAreaZ + 50);
    void SetUp() override {
        set_pack_slot(g.items, g.player.mode, 0, item::GrappleHook, 1);
        g.events.sounds.clear();
    }
    glm::vec3 middle() const { return g.player.position + glm::vec3(0.0f, 0.9f, 0.0f); }
    void let_go() { end_grapple(g.gadgets.grapple, g.events, hand_point(g.player)); }
    // The hook takes hold of `anchor` as a flying hook that met it would: the hold bears the
    // player unless it is a creature the reel drags.
    void attach(Game& t, GrappleAnchor kind, uint64_t id, glm::vec3 anchor) {
        const bool drags =
            kind == GrappleAnchor::Creature && testing::StageGadgets(t, w).reach().held_body(kind, id).drags;
        attach_grapple(t.gadgets.grapple, t.player, t.events, kind, id, anchor, !drags);
    }
    // Ticks of the gadgets' stage alone, with the use button held to reel.
    void ticks(int n, bool reel = false) {
        FrameInput in;
        in.use_held = reel ? 1 : 0;
        for (int i = 0; i < n; ++i)
            testing::run_tick_stage(g, w, "advance_gadgets", in);
    }
};

// Letting go: the release sound only when the hook held; a hook in flight is dropped silently.
TEST_F(Grapple, LettingGoSoundsOnlyWhenTheHookHeld) {
    let_go();
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    EXPECT_TRUE(g.events.sounds.empty());
    g.gadgets.grapple.state = -1;
    let_go();
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    EXPECT_TRUE(g.events.sounds.empty());
    attach(g, GrappleAnchor::Block, 0, middle() + glm::vec3(0.0f, 0.0f, -0.5f));
    EXPECT_EQ(g.gadgets.grapple.length, 1.4f) << "the rope is never shorter than 1.4";
    EXPECT_TRUE(g.events.sounds.empty()) << "a block hold makes no flesh sound";
    let_go();
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    ASSERT_EQ(cues_named(g.events, "gadget_grapple_release"), 1u);
    EXPECT_EQ(g.events.sounds.back().position, hand_point(g.player));
}

// The hook in hand fires on a use press; a second press lets it go.
TEST_F(Grapple, TheUseKeyFiresTheHookAndAgainLetsGo) {
    set_pack_slot(g.items, g.player.mode, 0, item::Planks, 1);
    testing::press_held_item(g, w, true, true, false);
    EXPECT_EQ(g.gadgets.grapple.state, -2) << "no hook in hand";
    set_pack_slot(g.items, g.player.mode, 0, item::GrappleHook, 1);
    testing::press_held_item(g, w, true, true, false);
    EXPECT_EQ(g.gadgets.grapple.state, -1);
    EXPECT_NEAR(glm::length(g.gadgets.grapple.hook_velocity), 45.0f, 1e-3f);
    testing::press_held_item(g, w, true, true, false);
    EXPECT_EQ(g.gadgets.grapple.state, -2);
}

// A hook thrown at a wall stops 0.05 short of it and holds there with the rope from the player.
TEST_F(Grapple, AHookStrikesAWallAndHoldsJustShortOfIt) {
    fill(w, kAreaX - 5, kAreaX + 5, kAreaY + 1, kAreaY + 6, kAreaZ - 10, kAreaZ - 10, Block::Stone);
    GrappleLine& line = g.gadgets.grapple;
    line.state = -1;
    line.hook = middle() + glm::vec3(0.0f, 0.6f, 0.0f);
    line.hook_velocity = {0.0f, 0.0f, -45.0f};
    ticks(30);
    ASSERT_EQ(line.state, 0);
    const float face = static_cast<float>(kAreaZ - 9);
    EXPECT_NEAR(line.anchor.z, face + 0.05f, 1e-4f);
    EXPECT_EQ(line.hook, line.anchor);
    EXPECT_NEAR(line.length, glm::length(line.anchor - middle()), 1e-4f);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_hit"), 1u);
    EXPECT_EQ(cues_named(g.events, "sword_hit_flesh"), 0u);
    // Reeling shortens the rope by 0.15 a tick down to 1.4 and sounds the reel.
    const float before = line.length;
    ticks(1, true);
    EXPECT_NEAR(line.length, before - 0.15f, 1e-5f);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_reel"), 1u);
    EXPECT_FLOAT_EQ(g.gadgets.sound_timer, 0.3f);
    ticks(200, true);
    EXPECT_EQ(line.length, 1.4f);
    EXPECT_EQ(line.state, 0) << "a block hold stays however close";
}

// A hook that meets nothing turns back beyond 38 of the muzzle and is gone within 1 of it.
TEST_F(Grapple, AHookThatMissesComesBackAndVanishes) {
    GrappleLine& line = g.gadgets.grapple;
    line.state = -1;
    line.hook = middle();
    line.hook_velocity = {0.0f, 3.0f, -45.0f};
    bool turned = false;
    for (int i = 0; i < 400 && line.state != -2; ++i) {
        ticks(1);
        if (line.retract && !turned)
            EXPECT_NEAR(glm::length(line.hook - energy_muzzle_point(g.weapons, g.player,
                                                                    held_item(g.items, g.player.mode),
                                                                    g.avatar.speed)),
                        38.0f, 0.8f)
                << "turns back at 38";
        turned = turned || line.retract;
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(line.state, -2);
    EXPECT_TRUE(g.events.sounds.empty()) << "a hook that never held lets go silently";
}

// A hooked beast is dragged toward the player while reeled and let go within 2; a beast that dies
// on the line lets go at once.
TEST_F(Grapple, AHookedBeastIsDraggedInAndLetGo) {
    HostileCreature b = new_hostile_creature(41, CreatureKind::Thornhound, {},
                                             g.player.position + glm::vec3(6.0f, -0.001f, 0.0f), 0.0f, 1.0f);
    g.creatures.hostiles.push_back(b);
    const glm::vec3 centre = b.position + glm::vec3(0.0f, 0.594f, 0.0f);
    attach(g, GrappleAnchor::Beast, 41, centre);
    EXPECT_EQ(cues_named(g.events, "sword_hit_flesh"), 1u);
    ticks(1, true);
    const HostileCreature& held = g.creatures.hostiles[0];
    EXPECT_NEAR(held.position.x, b.position.x - 5.0f / 60.0f, 1e-4f);
    EXPECT_GE(held.stun, 0.2f);
    EXPECT_EQ(g.gadgets.grapple.anchor, centre) << "the anchor is where the beast was at the tick's start";
    ticks(60, true);
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    EXPECT_LT(std::abs(held.position.x - g.player.position.x), 2.1f);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_release"), 1u);

    g.events.sounds.clear();
    attach(g, GrappleAnchor::Beast, 41, centre);
    g.creatures.hostiles[0].health = 0;
    ticks(1);
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_release"), 1u);
}

// A flying hook that meets a beast holds that beast by its id, wherever it stands in the list:
// the line follows it and the reel drags it, not a beast whose id happens to be its place in the
// list.
TEST_F(Grapple, AStruckBeastIsHeldByItsIdNotItsPlaceInTheList) {
    struct Case {
        const char* what;
        uint64_t aside_id;  // a beast off the hook's path, first in the list
        uint64_t struck_id;
    };
    const Case cases[] = {
        {"the other beast's id is the struck one's place", 1, 9},
        {"no beast has the struck one's place as id", 70, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.creatures.hostiles.clear();
        g.events.sounds.clear();
        const glm::vec3 aside = g.player.position + glm::vec3(20.0f, -0.001f, 0.0f);
        const glm::vec3 ahead = g.player.position + glm::vec3(0.0f, -0.001f, -6.0f);
        g.creatures.hostiles.push_back(
            new_hostile_creature(c.aside_id, CreatureKind::Thornhound, {}, aside, 0.0f, 1.0f));
        g.creatures.hostiles.push_back(
            new_hostile_creature(c.struck_id, CreatureKind::Thornhound, {}, ahead, 0.0f, 1.0f));
        GrappleLine& line = g.gadgets.grapple;
        line = GrappleLine{};
        line.state = -1;
        line.hook = middle();
        line.hook_velocity = {0.0f, 0.0f, -45.0f};
        for (int i = 0; i < 30 && line.state == -1; ++i)
            ticks(1);
        ASSERT_EQ(line.state, static_cast<int32_t>(GrappleAnchor::Beast));
        EXPECT_EQ(line.creature_id, c.struck_id);
        const HostileCreature& struck = g.creatures.hostiles[1];
        EXPECT_NEAR(glm::length(line.hook - line.offset - beast_centre(struck)), 0.0f, 1e-4f)
            << "the hold is offset from the struck beast's centre";
        ticks(1, true);
        EXPECT_EQ(line.state, static_cast<int32_t>(GrappleAnchor::Beast)) << "the line still holds";
        EXPECT_GT(g.creatures.hostiles[1].position.z, ahead.z) << "the struck beast is reeled in";
        EXPECT_EQ(g.creatures.hostiles[0].position, aside) << "the beast aside stays";
        let_go();
    }
}

// The reel walks a beast in only where a block does not stand half a block up at its new place;
// it is stunned either way.
TEST_F(Grapple, AReeledBeastIsHeldBackByAWall) {
    const glm::vec3 feet{kAreaX + 6.02f, g.player.position.y, kAreaZ + 0.5f};
    const glm::vec3 by{-5.0f / 60.0f, 0.0f, 0.0f};
    const int32_t y = static_cast<int32_t>(std::floor(feet.y + 0.5f));
    for (const bool wall : {false, true}) {
        fill(w, kAreaX + 5, kAreaX + 5, y, y, kAreaZ, kAreaZ, wall ? Block::Stone : Block::Air);
        HostileCreature b = new_hostile_creature(41, CreatureKind::Thornhound, {}, feet, 0.0f, 1.0f);
        drag_hooked_beast(b, w, by);
        EXPECT_EQ(b.position, wall ? feet : feet + by) << wall;
        EXPECT_FLOAT_EQ(b.stun, 0.2f) << wall;
    }
    fill(w, kAreaX + 5, kAreaX + 5, y, y, kAreaZ, kAreaZ, Block::Air);
}

// A line held by a species creature pulls the player only when the creature is big enough to
// bear it (its species' height × size at least 1.3); a small one is dragged in by the reel
// instead. A beast of the same id and any size changes nothing.
TEST_F(Grapple, OnlyABigEnoughCreatureOnTheLinePullsThePlayer) {
    const uint16_t kind = *builtin_kind_of_key("zombie");
    const float height = species_height(kind);
    struct Case {
        float height_by_size;
        bool pulls;
    };
    for (const Case c : {Case{1.25f, false}, Case{1.35f, true}}) {
        Game t = testing::player_on_floor(w, kAreaX - 50, kAreaX + 50, kAreaZ - 50, kAreaZ + 50);
        set_pack_slot(t.items, t.player.mode, t.items.selected, item::GrappleHook, 1);
        Creature body = new_creature(51, kind, t.player.position + glm::vec3(0.0f, 0.0f, -8.0f), 0.0f);
        body.size = c.height_by_size / height;
        t.creatures.creatures.push_back(body);
        // A tiny beast with the same id must not be taken for the held creature.
        t.creatures.hostiles.push_back(new_hostile_creature(
            51, CreatureKind::Thornhound, {}, t.player.position + glm::vec3(30.0f, 0.0f, 0.0f), 0.0f, 0.1f));
        attach(t, GrappleAnchor::Creature, 51, body.position + glm::vec3(0.0f, 0.9f, 0.0f));
        t.gadgets.grapple.length = 3.0f;
        EXPECT_EQ(t.gadgets.grapple.bears != 0, c.pulls) << c.height_by_size;
        FrameInput in{};
        game_tick(t, w, in);
        EXPECT_EQ(t.gadgets.grapple.state, 1) << c.height_by_size;
        EXPECT_EQ(t.player.velocity.z < -0.1f, c.pulls) << c.height_by_size << " " << t.player.velocity.z;
    }
}

// Reeling a creature small enough to drag pushes it toward the player at 40 a second, across the
// ground only; a creature big enough to bear the player is not moved by the reel.
TEST_F(Grapple, TheReelPushesASmallCreatureTowardThePlayer) {
    const uint16_t kind = *builtin_kind_of_key("zombie");
    struct Case {
        float height_by_size;
        float push;  // toward the player, per reeled tick
    };
    for (const Case c : {Case{1.0f, 40.0f / 60.0f}, Case{1.35f, 0.0f}}) {
        SCOPED_TRACE(c.height_by_size);
        g.creatures.creatures.clear();
        Creature body = new_creature(52, kind, g.player.position + glm::vec3(6.0f, 0.5f, -8.0f), 0.0f);
        body.size = c.height_by_size / species_height(kind);
        body.push = glm::vec3(0.0f);
        g.creatures.creatures.push_back(body);
        attach(g, GrappleAnchor::Creature, 52, creature_centre(body));
        ticks(1, true);
        ASSERT_EQ(g.gadgets.grapple.state, static_cast<int32_t>(GrappleAnchor::Creature));
        const glm::vec3 toward = glm::normalize(glm::vec3(-6.0f, 0.0f, 8.0f));
        const glm::vec3 push = g.creatures.creatures[0].push;
        EXPECT_NEAR(push.x, c.push * toward.x, 1e-4f);
        EXPECT_EQ(push.y, 0.0f);
        EXPECT_NEAR(push.z, c.push * toward.z, 1e-4f);
        let_go();
    }
}

// The held item's buttons let go of a held hook, with one release sound, for anything but the hook
// itself: a plain item and an energy weapon through the trigger, another gadget through its own
// step. Whatever is in hand, the jetpack's thrust ends.
TEST_F(Grapple, AnyItemButTheHookInHandLetsGoOfTheHook) {
    struct Case {
        Slot item;
        bool lets_go;
    };
    for (const Case c : {Case{item::Sword, true}, Case{kFirstEnergy, true}, Case{item::GrappleHook, false},
                         Case{item::GravityBoots, true}}) {
        set_pack_slot(g.items, g.player.mode, g.items.selected, c.item, 1);
        g.events.sounds.clear();
        attach(g, GrappleAnchor::Block, 0, middle() + glm::vec3(0.0f, 3.0f, 0.0f));
        g.gadgets.jetpack_thrust = 1;
        testing::press_held_item(g, w, false, false, false);
        EXPECT_EQ(g.gadgets.grapple.state == -2, c.lets_go) << c.item;
        EXPECT_EQ(cues_named(g.events, "gadget_grapple_release"), c.lets_go ? 1u : 0u) << c.item;
        EXPECT_EQ(g.gadgets.jetpack_thrust, 0) << c.item;
        let_go();
    }
}

// The shield refills from half in 5 s; the jetpack burns 4 s of fuel from full in Normal mode
// only; teleport rings fade in 0.8 s.
TEST_F(Grapple, GadgetChargesRunAtTheirRates) {
    g.gadgets.shield_charge = 0.5f;
    ticks(290);
    EXPECT_LT(g.gadgets.shield_charge, 1.0f);
    ticks(20);
    EXPECT_EQ(g.gadgets.shield_charge, 1.0f);
    g.gadgets.shield_up = 1;
    ticks(60);
    EXPECT_NEAR(g.gadgets.shield_charge, 1.0f - 60 * 0.00025f, 1e-5f);

    g.gadgets.jetpack_fuel = 1.0f;
    g.gadgets.jetpack_thrust = 1;
    g.player.grounded = 0;
    ticks(120);
    EXPECT_NEAR(g.gadgets.jetpack_fuel, 0.5f, 1e-3f);
    ticks(130);
    EXPECT_EQ(g.gadgets.jetpack_thrust, 0);
    EXPECT_EQ(g.gadgets.jetpack_fuel, 0.0f) << "in the air an empty jetpack stays empty";
    g.player.grounded = 1;
    ticks(10);
    EXPECT_NEAR(g.gadgets.jetpack_fuel, 0.055f, 1e-5f);
    g.player.mode = GameMode::Dreamer;
    g.gadgets.jetpack_thrust = 1;
    ticks(10);
    EXPECT_NEAR(g.gadgets.jetpack_fuel, 0.055f, 1e-5f) << "no fuel is used in Dreamer mode";

    g.gadgets.teleport_rings.assign(1, TeleportRing{});
    ticks(47);
    EXPECT_EQ(g.gadgets.teleport_rings.size(), 1u);
    ticks(2);
    EXPECT_TRUE(g.gadgets.teleport_rings.empty());
}

// Warp pads pair in placing order: standing on one carries the player to its partner's top (or one
// or two blocks higher when that is blocked), with rings and sounds at both ends and a 1.6 s
// lockout; an unpaired last pad and a buried partner carry nowhere.
TEST_F(Grapple, PadsCarryThePlayerToTheirPartner) {
    const saved::Cell here{kAreaX, kAreaY + 1, kAreaZ};
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.06f, kAreaZ + 0.5f};
    struct Case {
        const char* what;
        std::vector<saved::Cell> pads;
        int buried;  // blocks filled from the partner's cell up
        bool carried;
        float lift;  // how much above the partner's top the player lands
    };
    const saved::Cell there{kAreaX + 20, kAreaY + 1, kAreaZ + 5};
    const Case cases[] = {
        {"a pair", {here, there}, 0, true, 0.0f},
        {"a partner cell filled", {here, there}, 1, true, 1.0f},
        {"three cells filled", {here, there}, 3, false, 0.0f},
        {"an unpaired last pad", {there, {kAreaX + 30, kAreaY + 1, kAreaZ}, here}, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(w, there[0], there[0], there[1], there[1] + 3, there[2], there[2], Block::Air);
        if (c.buried)
            fill(w, there[0], there[0], there[1], there[1] + c.buried - 1, there[2], there[2], Block::Stone);
        g.gadgets = {};
        g.gadgets.pads = c.pads;
        g.player.position = feet;
        g.player.velocity = {0.0f, -3.0f, 0.0f};
        g.events.sounds.clear();
        ticks(1);
        if (!c.carried) {
            EXPECT_EQ(g.player.position, feet);
            EXPECT_TRUE(g.gadgets.teleport_rings.empty());
            continue;
        }
        const glm::vec3 top{there[0] + 0.5f, there[1] + 0.11f + c.lift, there[2] + 0.5f};
        EXPECT_EQ(g.player.position, top);
        EXPECT_EQ(g.player.velocity.y, 0.0f) << "the fall is cancelled";
        ASSERT_EQ(g.gadgets.teleport_rings.size(), 2u);
        EXPECT_EQ(g.gadgets.teleport_rings[0].position, feet);
        EXPECT_EQ(cues_named(g.events, "gadget_teleport"), 2u);
        EXPECT_FLOAT_EQ(g.gadgets.pad_cooldown, 1.6f);
    }
}

// A wall portal is left along the exit's face at the speed one came, never below 2, plus 1 upward;
// leaving through a ceiling portal starts 1.9 lower.
TEST_F(Grapple, PortalsKeepTheSpeedAndPlaceTheExit) {
    const saved::Cell wall{kAreaX - 1, kAreaY + 2, kAreaZ};      // its face looks toward +x
    const saved::Cell ceiling{kAreaX + 20, kAreaY + 8, kAreaZ};  // its face looks down
    g.gadgets.portals = {{wall, {1, 0, 0}, 0}, {ceiling, {0, -1, 0}, 1}};
    // The player's middle at the wall portal's face.
    g.player.position = {kAreaX - 1 + 0.5f + 0.51f + 0.1f, kAreaY + 2 + 0.5f - 0.9f, kAreaZ + 0.5f};
    g.player.velocity = {-0.5f, 0.0f, 0.0f};
    ticks(1);
    const glm::vec3 exit{kAreaX + 20.5f, kAreaY + 8 + 0.5f - 0.51f - 0.6f - 1.9f, kAreaZ + 0.5f};
    EXPECT_NEAR(glm::length(g.player.position - exit), 0.0f, 1e-4f);
    EXPECT_NEAR(g.player.velocity.y, -2.0f, 1e-5f) << "out of the ceiling at the least speed";
    EXPECT_EQ(cues_named(g.events, "gadget_portal_pass"), 1u);
    EXPECT_FLOAT_EQ(g.gadgets.pad_cooldown, 1.0f) << "a second's lockout after a teleport";

    // Back through the ceiling portal (its face 0.51 below the cell) into the wall one.
    g.gadgets.pad_cooldown = 0.0f;
    g.player.position = {kAreaX + 20.5f, kAreaY + 8 + 0.5f - 0.51f - 0.9f - 0.2f, kAreaZ + 0.5f};
    g.player.velocity = {0.0f, 5.0f, 0.0f};
    ticks(1);
    const glm::vec3 out{kAreaX - 1 + 0.5f + 0.51f + 0.6f, kAreaY + 2 + 0.5f - 0.9f, kAreaZ + 0.5f};
    EXPECT_NEAR(glm::length(g.player.position - out), 0.0f, 1e-4f);
    EXPECT_NEAR(g.player.velocity.x, 5.0f, 1e-4f);
    EXPECT_NEAR(g.player.velocity.y, 1.0f, 1e-5f) << "a wall exit adds 1 upward";
    EXPECT_NEAR(g.player.yaw, std::atan2(1.0f, -0.0f), 1e-6f);
}

}  // namespace grapple_cases
}  // namespace
}  // namespace mf::game
