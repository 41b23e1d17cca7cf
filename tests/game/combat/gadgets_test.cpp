// The gadgets in hand: the hand-over of the buttons, the hook's shot, the blink teleporter, the
// pads, the scanner and its compass words, the magnet, the portal gun, the drone, the switches,
// and what the drawing shows of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "cue_counts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/grapple.h"
#include "game/gadgets/scanner.h"
#include "game/records/text.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/weapons/guns/guns.h"
#include "game_test_world.h"
#include "stage_run.h"

namespace mf::game {
namespace {
namespace gadget_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

const SoundCue* cue(const Game& g, std::string_view name) {
    for (const SoundCue& c : g.events.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

// A creature of the first hostile (or, with `temper` 2, passive) built-in species standing at `at`.
uint16_t kind_of_temper(uint8_t temper) {
    for (uint16_t k = 0; k < 77; ++k)
        if (species_of(k).temper == temper && species_of(k).family != 5 && species_of(k).family != 6)
            return k;
    return 0;
}

struct GadgetsInHand : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 60, kAreaX + 60, kAreaZ - 60, kAreaZ + 60);
    void hold(Slot item) {
        set_pack_slot(g.items, g.player.mode, 0, item, 1);
        g.items.selected = 0;
        g.events.sounds.clear();
        g.events.chat.clear();
    }
    // Looks along the view yaw and pitch (radians).
    void look(float yaw, float pitch) {
        g.player.yaw = g.player.body_yaw = yaw;
        g.player.pitch = pitch;
    }
    FrameInput press() const {
        FrameInput in;
        in.use_key = in.use_held = 1;
        return in;
    }
    void tick(FrameInput in) { testing::run_tick_stage_on(g, w, "held_buttons", in); }
    void stage(int n) {
        for (int i = 0; i < n; ++i)
            testing::run_tick_stage(g, w, "advance_gadgets");
    }
};

// The held item's buttons go to the energy weapons and the gadgets, from the first energy weapon to
// the last gadget, and to none of their neighbours; a vehicle's seat, a ship's helm or a craft's
// controls keep them from both, while rowing or a rocket's helm does not.
TEST_F(GadgetsInHand, TheButtonsGoToAnEnergyWeaponOrAGadgetWhereNoRideTakesThem) {
    enum Ride { OnFoot, Rowing, RocketHelm, Seated, ShipHelm, CraftControls };
    struct Case {
        const char* what;
        Slot held;
        Ride ride;
        bool taken;
    };
    const Case cases[] = {
        {"before the first energy weapon", kFirstEnergy - 1, OnFoot, false},
        {"the first energy weapon", kFirstEnergy, OnFoot, true},
        {"the last energy weapon", kLastEnergy, OnFoot, true},
        {"the first gadget", kFirstGadget, OnFoot, true},
        {"the last gadget", kLastGadget, OnFoot, true},
        {"past the last gadget", kLastGadget + 1, OnFoot, false},
        {"rowing", kFirstEnergy, Rowing, true},
        {"at a rocket's helm", kFirstEnergy, RocketHelm, true},
        {"seated in a vehicle", kFirstEnergy, Seated, false},
        {"seated, with a gadget", kFirstGadget, Seated, false},
        {"at a ship's helm", kFirstEnergy, ShipHelm, false},
        {"at a craft's controls", kFirstGadget, CraftControls, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.held);
        g.ships.riding_boat.reset();
        g.ships.at_helm = 0;
        g.spacecraft.rocket.reset();
        g.spacecraft.craft_piloted.reset();
        g.vehicles.vehicle_seat.reset();
        if (c.ride == Rowing) g.ships.riding_boat = 0;
        if (c.ride == RocketHelm) g.spacecraft.rocket = 0;
        if (c.ride == Seated) g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
        if (c.ride == ShipHelm) g.ships.at_helm = 1;
        if (c.ride == CraftControls) g.spacecraft.craft_piloted = 0;
        FrameInput in;
        in.use_held = in.attack_held = 1;
        testing::run_tick_stage_on(g, w, "held_buttons", in);
        EXPECT_EQ(in.use_held == 0 && in.attack_held == 0, c.taken);
        EXPECT_EQ(in.use_held == 1 && in.attack_held == 1, !c.taken);
    }
}

// Dead, in a paired finish, or with something else in hand, the gadgets rest: the hook is let go
// (with its sound when it held), the jetpack and magnet stop, the blink landing is forgotten and
// the buttons are left for the rest; a gadget in a living hand takes them.
TEST_F(GadgetsInHand, WithoutALivingGadgetHandEverythingRestsAndTheButtonsStay) {
    struct Case {
        const char* what;
        Slot held;
        float health;
        bool finishing;
        bool rests;
    };
    const Case cases[] = {
        {"dead with the hook", item::GrappleHook, 0.0f, false, true},
        {"finishing with the hook", item::GrappleHook, 1.0f, true, true},
        {"planks in hand", item::Planks, 1.0f, false, true},
        {"the hook in a living hand", item::GrappleHook, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.held);
        g.player.health = c.health;
        g.player.paired_finish.reset();
        if (c.finishing) g.player.paired_finish = Finish{};
        attach_grapple(g.gadgets.grapple, g.player, g.events, GrappleAnchor::Block, 0,
                       g.player.position + glm::vec3(0.0f, 5.0f, 0.0f), true);
        g.events.sounds.clear();
        g.gadgets.jetpack_thrust = 1;
        g.gadgets.magnet_active = 1;
        g.gadgets.teleport_target_ok = 1;
        FrameInput in;
        in.use_held = in.attack_held = 1;
        testing::run_tick_stage_on(g, w, "held_buttons", in);
        if (!c.rests) {
            EXPECT_EQ(g.gadgets.grapple.state, 0) << "the hook in hand keeps its hold";
            EXPECT_EQ(in.use_held, 0) << "a gadget takes the buttons";
            EXPECT_EQ(g.gadgets.grapple.reel, 1) << "use held reels";
            continue;
        }
        EXPECT_EQ(g.gadgets.grapple.state, -2);
        EXPECT_EQ(cues_named(g.events, "gadget_grapple_release"), 1u);
        EXPECT_EQ(g.gadgets.jetpack_thrust, 0);
        EXPECT_EQ(g.gadgets.magnet_active, 0);
        EXPECT_EQ(g.gadgets.teleport_target_ok, 0);
        EXPECT_EQ(in.use_held, 1);
        EXPECT_EQ(in.attack_held, 1);
    }
}

// The hook leaves the muzzle at 45 toward what the eye aims at, with its sound; pressed again in
// flight it is stowed silently, and taking up another gadget lets a holding hook go aloud.
TEST_F(GadgetsInHand, TheHookFliesAtWhatTheEyeAimsAtAndOtherGadgetsLetItGo) {
    fill(w, kAreaX - 3, kAreaX + 3, kAreaY + 1, kAreaY + 8, kAreaZ - 10, kAreaZ - 10, Block::Stone);
    hold(item::GrappleHook);
    look(0.0f, 0.1f);
    tick(press());
    const GrappleLine& line = g.gadgets.grapple;
    ASSERT_EQ(line.state, -1);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_fire"), 1u);
    EXPECT_NEAR(glm::length(line.hook_velocity), 45.0f, 1e-3f);
    // The aimed point lies on the wall's face along the view from the eye.
    const glm::vec3 eye = eye_position(g);
    const glm::vec3 aim = look_direction(g.player);
    const float t = (static_cast<float>(kAreaZ - 9) - eye.z) / aim.z;
    const glm::vec3 aimed = eye + t * aim;
    EXPECT_NEAR(glm::dot(glm::normalize(line.hook_velocity), glm::normalize(aimed - line.hook)), 1.0f, 1e-5f);
    g.events.sounds.clear();
    tick(press());
    EXPECT_EQ(line.state, -2);
    EXPECT_TRUE(g.events.sounds.empty()) << "a hook in flight goes silently";

    attach_grapple(g.gadgets.grapple, g.player, g.events, GrappleAnchor::Block, 0,
                   g.player.position + glm::vec3(0.0f, 5.0f, 0.0f), true);
    hold(item::Scanner);
    tick(FrameInput{});
    EXPECT_EQ(line.state, -2);
    EXPECT_EQ(cues_named(g.events, "gadget_grapple_release"), 1u);
}

// The blink landing by what the ray meets: on top of a block met from above, before a face met
// from the side, 1.6 below the ray's end in the air; a blocked landing rises by whole blocks, and
// with three blocked places there is none.
TEST_F(GadgetsInHand, TheBlinkLandingFollowsWhatTheRayMeets) {
    const glm::vec3 eye{kAreaX + 0.5f, kAreaY + 2.6f, kAreaZ + 0.5f};
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* what;
        glm::vec3 aim;
        int overhang;  // stone cells from 2 above the floor up, over the landing
        bool wall;     // a wall 10 to the north
        bool valid;
        glm::vec3 want;
    };
    const Case cases[] = {
        {"the floor from above",
         {0.0f, -s, -s},
         0,
         false,
         true,
         {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 1.5f}},
        {"a wall's face", {0.0f, 0.0f, -1.0f}, 0, true, true, {kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ - 8.5f}},
        {"the open air", {0.0f, 1.0f, 0.0f}, 0, false, true, eye + glm::vec3(0.0f, 38.4f, 0.0f)},
        {"under a low stone", {0.0f, -s, -s}, 1, false, true, {kAreaX + 0.5f, kAreaY + 3.0f, kAreaZ - 1.5f}},
        {"under a stone pillar", {0.0f, -s, -s}, 4, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 12, kAreaZ - 12, kAreaZ - 1, Block::Air);
        if (c.wall)
            fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 6, kAreaZ - 10, kAreaZ - 10, Block::Stone);
        if (c.overhang)
            fill(w, kAreaX, kAreaX, kAreaY + 2, kAreaY + 1 + c.overhang, kAreaZ - 2, kAreaZ - 2,
                 Block::Stone);
        uint8_t valid = 1 - c.valid;
        g.gadgets.blink_marker = glm::vec3(0.0f);
        aim_blink(g.gadgets, valid, w, eye, c.aim);
        ASSERT_EQ(valid, c.valid ? 1 : 0);
        if (c.valid) EXPECT_NEAR(glm::length(g.gadgets.blink_marker - c.want), 0.0f, 1e-4f);
    }
}

// A blink goes to the landing with violet flashes at both ends, cancels a fall and starts 3 s of
// cooldown, during which a press only clicks.
TEST_F(GadgetsInHand, ABlinkJumpsToTheMarkerAndCoolsDownThreeSeconds) {
    hold(item::Teleporter);
    look(0.0f, -0.6f);
    g.player.velocity = {0.0f, -12.0f, 0.0f};
    tick(FrameInput{});
    ASSERT_EQ(g.gadgets.teleport_target_ok, 1);
    const glm::vec3 marker = g.gadgets.blink_marker;
    const glm::vec3 from = g.player.position;
    tick(press());
    EXPECT_EQ(g.player.position, marker);
    EXPECT_EQ(g.player.velocity.y, 0.0f) << "the fall ends";
    ASSERT_EQ(g.gadgets.teleport_rings.size(), 2u);
    EXPECT_EQ(g.gadgets.teleport_rings[0].position, from);
    EXPECT_EQ(g.gadgets.teleport_rings[1].colour, (std::array<float, 3>{0.55f, 0.15f, 1.0f}));
    EXPECT_FLOAT_EQ(g.gadgets.blink_cooldown, 3.0f);
    EXPECT_FLOAT_EQ(g.gadgets.pad_cooldown, 1.0f);
    stage(179);
    g.events.sounds.clear();
    const glm::vec3 here = g.player.position;
    tick(press());
    EXPECT_EQ(g.player.position, here) << "still cooling after 179 ticks";
    EXPECT_EQ(cues_named(g.events, "energy_empty"), 1u);
    // 180 steps of 1/60 leave a float crumb of the 3 s; the next step clears it.
    stage(2);
    tick(press());
    EXPECT_NE(g.player.position, here) << "ready after 3 s";
}

// Pads: the first says it waits for its twin, the second that they are linked; only a floor with
// room above takes one; a Normal-mode pad comes from the pack's last slot holding one, and with
// none nothing happens.
TEST_F(GadgetsInHand, PadsArePlacedOnFloorsFromThePack) {
    hold(item::TeleportPad);
    set_pack_slot(g.items, g.player.mode, 20, item::TeleportPad, 1);
    set_pack_slot(g.items, g.player.mode, 30, item::TeleportPad, 2);
    look(0.0f, -1.2f);
    tick(press());
    ASSERT_EQ(g.gadgets.pads.size(), 1u);
    const saved::Cell first = g.gadgets.pads[0];
    EXPECT_EQ(first[1], kAreaY + 1) << "the pad stands in the cell above the floor";
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.pad_placed");
    EXPECT_EQ(pack_in_use(g.items, g.player.mode).at(30).amount, 1) << "taken from the last slot first";
    look(1.5f, -1.0f);
    tick(press());
    ASSERT_EQ(g.gadgets.pads.size(), 2u);
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.pads_linked");
    EXPECT_TRUE(pack_in_use(g.items, g.player.mode).at(30).empty());
    EXPECT_EQ(cues_named(g.events, "gadget_pad_place"), 2u);

    // A wall's face is not a floor.
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 3, kAreaZ - 3, kAreaZ - 3, Block::Stone);
    look(0.0f, 0.0f);
    tick(press());
    EXPECT_EQ(g.gadgets.pads.size(), 2u);
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.pad_floor");

    // With no pads in a Normal pack nothing happens at all.
    Pockets none;
    g.events.chat.clear();
    g.events.sounds.clear();
    use_teleport_pad(g.gadgets, none, GameMode::Normal, g.events, w,
                     {kAreaX + 5.5f, kAreaY + 2.6f, kAreaZ + 5.5f}, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(g.gadgets.pads.size(), 2u);
    EXPECT_TRUE(g.events.chat.empty());
    EXPECT_TRUE(g.events.sounds.empty());
}

// Picking a pad up from the middle re-pairs the later ones; a pad goes back into a Normal pack
// with room, and is lost with a full one.
TEST_F(GadgetsInHand, PickingUpAPadShiftsThePairsAndAFullPackLosesIt) {
    const glm::vec3 eye{kAreaX + 0.5f, kAreaY + 2.6f, kAreaZ + 0.5f};
    const glm::vec3 down{0.0f, -1.0f, 0.0f};
    const saved::Cell aimed{kAreaX, kAreaY + 1, kAreaZ};
    const std::vector<saved::Cell> four{{kAreaX + 9, kAreaY + 1, kAreaZ},
                                        aimed,
                                        {kAreaX + 12, kAreaY + 1, kAreaZ},
                                        {kAreaX + 15, kAreaY + 1, kAreaZ}};
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full pack" : "a pack with room");
        g.gadgets.pads = four;
        Pockets pack;
        if (full)
            for (size_t s = 0; s < kPackSlots; ++s)
                pack.at(s) = {item::Stone, 64};
        g.events.sounds.clear();
        use_teleport_pad(g.gadgets, pack, GameMode::Normal, g.events, w, eye, down);
        ASSERT_EQ(g.gadgets.pads.size(), 3u);
        EXPECT_EQ(g.gadgets.pads[1], four[2]) << "pad 2 moved down and now pairs with pad 0";
        EXPECT_EQ(pack_count(pack, item::TeleportPad), full ? 0 : 1);
        ASSERT_EQ(cues_named(g.events, "gadget_off"), 1u);
        EXPECT_EQ(g.events.sounds[0].position, glm::vec3(kAreaX + 0.5f, kAreaY + 1.5f, kAreaZ + 0.5f));
    }
    // In Dreamer mode the pack is never touched.
    Pockets dreamer;
    use_teleport_pad(g.gadgets, dreamer, GameMode::Dreamer, g.events, w, eye, down);
    EXPECT_EQ(g.gadgets.pads.size(), 4u);
    EXPECT_EQ(pack_count(dreamer, item::TeleportPad), 0);
}

// The compass word of a direction: north toward −z, east toward +x, sectors of 45° centred on
// each word; y does not count and NaN reads as north.
TEST(Compass, EightWordsAroundTheHorizon) {
    const float nan = std::nanf("");
    const struct {
        glm::vec3 d;
        const char* word;
    } cases[] = {
        {{0, 0, -1}, "n"},      {{1, 5, -1}, "ne"},   {{1, 0, 0}, "e"},
        {{1, 0, 1}, "se"},      {{0, 0, 1}, "s"},     {{-1, 0, 1}, "sw"},
        {{-1, 0, 0}, "w"},      {{-1, 0, -1}, "nw"},  {{0.4f, 0, -1}, "n"},  // 21.8°
        {{0.42f, 0, -1}, "ne"},                                              // 22.8°
        {{-0.4f, 0, -1}, "n"},  {{nan, 0, nan}, "n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compass_label(c.d), std::string("chat.scan.dir.") + c.word) << c.d.x << " " << c.d.z;
}

// The scan line as a test reads it: its two lists apart, every other key as itself.
struct ScanLine {
    ScanLine() {
        set_translator([](std::string_view key) -> std::string {
            return key == "chat.scan.result" ? "{life} | {rocks}" : std::string(key);
        });
    }
    ~ScanLine() { set_translator(nullptr); }
};

// A pulse counts creatures by name in the order first met (a count before repeated names), lists
// each ore kind once at its nearest whole distance and compass word, marks bodies above their
// middles and ores at their centres, and then cools for 2 s.
TEST_F(GadgetsInHand, AScanListsCreaturesAndOresByNameDistanceAndDirection) {
    const ScanLine keys;
    hold(item::Scanner);
    const glm::vec3 C = g.player.position + glm::vec3(0.0f, 1.0f, 0.0f);
    const uint16_t kind = kind_of_temper(2);
    const auto add = [&](uint64_t id, glm::vec3 off) {
        g.creatures.creatures.push_back(new_creature(id, kind, g.player.position + off, 0.0f));
        g.creatures.creatures.back().health = 5;
    };
    add(100, {3, 0, 0});
    g.creatures.hostiles.push_back(new_hostile_creature(7, CreatureKind::Rirarod, {},
                                                        g.player.position + glm::vec3(0, 0, 5), 0.0f, 1.0f));
    add(101, {4, 0, 0});
    add(102, {-5, 0, 2});
    add(200, {70, 0, 0});  // beyond 64
    // Iron 12.4 away to the north-east, a farther iron and a coal block to the south-west.
    const float q = 12.4f / std::sqrt(2.0f);
    const glm::ivec3 iron{static_cast<int32_t>(std::floor(C.x + q - 0.5f)),
                          static_cast<int32_t>(std::floor(C.y)),
                          static_cast<int32_t>(std::floor(C.z - q - 0.5f))};
    world::put_block(w, {iron.x, iron.y, iron.z}, Block::IronOre, 0);
    world::put_block(w, {iron.x + 2, iron.y, iron.z - 2}, Block::DeepslateIronOre, 0);
    world::put_block(w, {iron.x - 20, iron.y, iron.z + 6}, Block::CoalOre, 0);
    const glm::vec3 iron_centre = glm::vec3(iron) + glm::vec3(0.5f);
    const glm::vec3 coal_centre = iron_centre + glm::vec3(-20.0f, 0.0f, 6.0f);
    ASSERT_NEAR(glm::length(iron_centre - C), 12.4f, 0.6f);
    tick(press());
    ASSERT_FALSE(g.events.chat.empty());
    const std::string want = "3 " + species_name(kind) + ", Rirarod | chat.scan.ore.iron " +
                             std::to_string(std::lrint(glm::length(iron_centre - C))) +
                             " m chat.scan.dir.ne, chat.scan.ore.coal " +
                             std::to_string(std::lrint(glm::length(coal_centre - C))) + " m " +
                             compass_label(coal_centre - C);
    EXPECT_EQ(g.events.chat.back(), want);
    EXPECT_EQ(compass_label(coal_centre - C), "chat.scan.dir.w");
    ASSERT_TRUE(g.gadgets.scan.has_value());
    const std::vector<ScanMark>& marks = g.gadgets.scan->marks;
    ASSERT_EQ(marks.size(), 4u + 3u);
    EXPECT_EQ(marks[0].position, creature_centre(g.creatures.creatures[0]));
    EXPECT_EQ(marks[3].position, beast_centre(g.creatures.hostiles[0]));
    EXPECT_EQ(marks[3].is_creature, 1);
    EXPECT_EQ(marks[4].is_creature, 0);
    EXPECT_EQ(g.gadgets.scan->centre, C);
    EXPECT_EQ(cues_named(g.events, "gadget_scan"), 1u);

    // The cooldown: a press within 2 s does nothing; the marks fade out after 8 s.
    g.events.chat.clear();
    stage(119);
    tick(press());
    EXPECT_TRUE(g.events.chat.empty());
    stage(2);
    tick(press());
    EXPECT_EQ(g.events.chat.size(), 1u);
    stage(479);
    ASSERT_TRUE(g.gadgets.scan.has_value());
    stage(2);
    EXPECT_FALSE(g.gadgets.scan.has_value());
}

// With nothing around the line says so; with many ores the marks stop at 160 while the summary
// still names every kind at its nearest distance.
TEST_F(GadgetsInHand, AnEmptyScanSaysSoAndOreMarksStopAt160) {
    const ScanLine keys;
    scan_pulse(g.gadgets, g.events, w, {kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ + 0.5f}, {}, {});
    EXPECT_EQ(g.events.chat.back(), "chat.scan.no_creatures | chat.scan.no_ore");
    g.gadgets.scan_cooldown = 0.0f;
    fill(w, kAreaX - 10, kAreaX + 10, kAreaY + 5, kAreaY + 5, kAreaZ - 10, kAreaZ + 10, Block::CoalOre);
    world::put_block(w, {kAreaX, kAreaY + 14, kAreaZ}, Block::DiamondOre, 0);
    const std::vector<ScanBody> bodies(3, ScanBody{"Deer", {kAreaX, kAreaY + 1.0f, kAreaZ}, {}});
    scan_pulse(g.gadgets, g.events, w, {kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ + 0.5f}, bodies, {});
    EXPECT_EQ(g.gadgets.scan->marks.size(), 160u);
    // Straight up the distances are 3.5 and 12.5: halves go to the even neighbour.
    EXPECT_EQ(g.events.chat.back(),
              "3 Deer | chat.scan.ore.coal 4 m chat.scan.dir.s, chat.scan.ore.diamond 12 m chat.scan.dir.s");
}

// Held with use down, the magnet pulls a creature in its cone 0.5 m/s a tick toward the player; a
// left press pushes 7 m/s away once; what is out of the cone stays; loose blocks near the player
// come in whatever the aim.
TEST_F(GadgetsInHand, TheMagnetPullsAndPushesWhatItsConeHolds) {
    hold(item::MagnetGun);
    look(0.0f, 0.0f);
    const uint16_t kind = kind_of_temper(2);
    g.creatures.creatures.push_back(new_creature(1, kind, g.player.position + glm::vec3(0, 0, -8), 0.0f));
    g.creatures.creatures.push_back(new_creature(2, kind, g.player.position + glm::vec3(8, 0, 0), 0.0f));
    for (Creature& c : g.creatures.creatures)
        c.health = 5;
    LooseBlock loose;
    loose.position = g.player.position + glm::vec3(-3.0f, 0.5f, 0.0f);
    g.hands.loose_blocks.push_back(loose);
    FrameInput in;
    in.use_held = 1;
    tick(in);
    EXPECT_EQ(g.gadgets.magnet_active, 1);
    EXPECT_EQ(cues_named(g.events, "gadget_magnet"), 1u);
    EXPECT_NEAR(g.creatures.creatures[0].push.z, 0.5f, 1e-5f) << "pulled toward the player";
    EXPECT_EQ(g.creatures.creatures[1].push, glm::vec3(0.0f)) << "out of the cone";
    EXPECT_NEAR(g.hands.loose_blocks[0].position.x, loose.position.x + 7.0f / 60.0f, 1e-4f);
    g.creatures.creatures[0].push = glm::vec3(0.0f);
    in.use_held = in.attack_key = 1;
    tick(in);
    EXPECT_NEAR(g.creatures.creatures[0].push.z, -7.0f, 1e-4f) << "pushed away";
    EXPECT_EQ(cues_named(g.events, "gadget_magnet_push"), 1u);
    tick(FrameInput{});
    EXPECT_EQ(g.gadgets.magnet_active, 0) << "nothing without use held";
}

// Portal shots open blue, then orange (pitched 0.9), then blue again; a miss clicks; a face with a
// solid cell before it opens nothing.
TEST_F(GadgetsInHand, PortalShotsTakeTurnsBlueAndOrange) {
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY + 1, kAreaY + 6, kAreaZ - 10, kAreaZ - 10, Block::Stone);
    hold(item::PortalGun);
    look(0.0f, 0.0f);
    const std::array<float, 3> blue{0.1f, 0.45f, 1.0f}, orange{1.0f, 0.42f, 0.05f};
    struct Shot {
        float yaw;
        uint8_t slot;
        float pitch;
        std::array<float, 3> colour;
    };
    const Shot shots[] = {{0.0f, 0, 1.0f, blue}, {0.2f, 1, 0.9f, orange}, {-0.2f, 0, 1.0f, blue}};
    for (const Shot& s : shots) {
        g.events.sounds.clear();
        g.gadgets.teleport_rings.clear();
        look(s.yaw, 0.0f);
        tick(press());
        const SoundCue* open = cue(g, "gadget_portal_open");
        ASSERT_NE(open, nullptr);
        EXPECT_FLOAT_EQ(open->pitch, s.pitch);
        ASSERT_EQ(g.gadgets.teleport_rings.size(), 1u);
        EXPECT_EQ(g.gadgets.teleport_rings[0].colour, s.colour);
        EXPECT_FLOAT_EQ(g.gadgets.teleport_rings[0].age, 0.3f);
        EXPECT_EQ(g.weapons.energy_beams.back().colour, s.colour);
        EXPECT_FLOAT_EQ(g.weapons.energy_beams.back().width, 0.04f);
        EXPECT_FLOAT_EQ(g.weapons.energy_beams.back().life, 0.2f);
        EXPECT_EQ(g.weapons.energy_beams.back().live, 0) << "a straight trace";
        EXPECT_EQ(g.gadgets.next_portal, 1u - s.slot);
    }
    ASSERT_EQ(g.gadgets.portals.size(), 2u);
    const auto& blue_end = *std::find_if(g.gadgets.portals.begin(), g.gadgets.portals.end(),
                                         [](const saved::PortalEnd& e) { return std::get<2>(e) == 0; });
    EXPECT_EQ(std::get<1>(blue_end), (saved::Cell{0, 0, 1}));
    EXPECT_LT(std::get<0>(blue_end)[0], kAreaX) << "the third shot moved the blue portal";

    look(0.0f, 1.5f);
    g.events.sounds.clear();
    tick(press());
    EXPECT_EQ(cues_named(g.events, "energy_empty"), 1u) << "nothing struck";
    EXPECT_EQ(g.gadgets.next_portal, 1u) << "a miss opens nothing";
}

// The drone leaves from the muzzle, flies to its place over the player's right shoulder, jumps
// home from beyond 30, zaps the nearest hostile creature it can see for 4 every 0.7 s (never a
// passive one, never through a wall) and is recalled by another press.
TEST_F(GadgetsInHand, TheDroneFollowsZapsThreatsAndComesBack) {
    hold(item::Drone);
    look(0.0f, 0.0f);
    tick(press());
    const Drone& d = g.gadgets.drone;
    ASSERT_EQ(d.active, 1u);
    EXPECT_EQ(cues_named(g.events, "gadget_drone_launch"), 1u);
    EXPECT_EQ(d.velocity, glm::vec3(0.0f, 2.0f, 0.0f));
    stage(600);
    const glm::vec3 hover =
        g.player.position + glm::vec3(0.9f, 2.3f + 0.12f * std::sin(2.1f * g.clock), 0.6f);
    EXPECT_LT(glm::length(d.position - hover), 0.01f) << "it waits above and behind the right shoulder";

    g.gadgets.drone.position = g.player.position + glm::vec3(31.0f, 0.0f, 0.0f);
    stage(1);
    EXPECT_LT(glm::length(d.position - g.player.position), 3.0f) << "jumped home";
    EXPECT_EQ(d.velocity, glm::vec3(0.0f));

    const uint16_t hostile = kind_of_temper(0), passive = kind_of_temper(2);
    g.creatures.creatures.push_back(new_creature(5, passive, g.player.position + glm::vec3(3, 0, 0), 0.0f));
    g.creatures.creatures.push_back(new_creature(6, hostile, g.player.position + glm::vec3(-9, 0, 0), 0.0f));
    for (Creature& c : g.creatures.creatures)
        c.health = 200;
    g.gadgets.drone.zap_timer = 0.0f;
    stage(1);
    EXPECT_EQ(g.creatures.creatures[0].health, 200) << "a passive creature is left alone";
    EXPECT_EQ(g.creatures.creatures[1].health, 196);
    EXPECT_EQ(cues_named(g.events, "gadget_drone_zap"), 1u);
    EXPECT_FLOAT_EQ(g.gadgets.drone.zap_timer, 0.7f);
    EXPECT_EQ(g.weapons.energy_beams.back().colour, (std::array<float, 3>{0.3f, 0.95f, 1.0f}));

    // Behind a wall the threat is out of sight: no zap, and a search again in 0.25 s.
    fill(w, kAreaX - 6, kAreaX - 6, kAreaY + 1, kAreaY + 8, kAreaZ - 6, kAreaZ + 6, Block::Stone);
    g.gadgets.drone.zap_timer = 0.0f;
    stage(1);
    EXPECT_EQ(g.creatures.creatures[1].health, 196);
    EXPECT_FLOAT_EQ(g.gadgets.drone.zap_timer, 0.25f);

    hold(item::Drone);
    tick(press());
    EXPECT_EQ(d.active, 0u);
    EXPECT_EQ(cues_named(g.events, "gadget_drone_recall"), 1u);
}

// The switches: the glider folds and opens, the boots say when they change, the shield rises only
// above 0.15 of charge and otherwise clicks and says it recharges; the jetpack thrusts while use
// is held and fuel is above 0.02, and stops when another gadget is taken in hand.
TEST_F(GadgetsInHand, TheSwitchesToggleWithTheirSoundsAndLines) {
    hold(item::Glider);
    tick(press());
    EXPECT_EQ(g.gadgets.glider_folded, 1);
    EXPECT_EQ(cues_named(g.events, "gadget_glider"), 1u);
    hold(item::GravityBoots);
    tick(press());
    EXPECT_EQ(g.gadgets.boots_on, 1);
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.boots_on");
    tick(press());
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.boots_off");
    EXPECT_EQ(cues_named(g.events, "gadget_off"), 1u);

    hold(item::ShieldGenerator);
    g.gadgets.shield_charge = 0.15f;
    tick(press());
    EXPECT_EQ(g.gadgets.shield_up, 0);
    EXPECT_EQ(cues_named(g.events, "energy_empty"), 1u);
    EXPECT_EQ(g.events.chat.back(), "chat.gadget.shield_recharging");
    g.gadgets.shield_charge = 0.16f;
    tick(press());
    EXPECT_EQ(g.gadgets.shield_up, 1);
    tick(press());
    EXPECT_EQ(g.gadgets.shield_up, 0);
    EXPECT_EQ(cues_named(g.events, "gadget_shield_down"), 1u);

    hold(item::Jetpack);
    FrameInput in;
    in.use_held = 1;
    g.gadgets.jetpack_fuel = 0.03f;
    tick(in);
    EXPECT_EQ(g.gadgets.jetpack_thrust, 1);
    g.gadgets.jetpack_fuel = 0.02f;
    in.use_held = 1;
    tick(in);
    EXPECT_EQ(g.gadgets.jetpack_thrust, 0);
    // Another gadget taken in hand stops a thrusting jetpack and the movement's flag with it.
    g.gadgets.jetpack_fuel = 1.0f;
    tick(in);
    ASSERT_EQ(g.gadgets.jetpack_thrust, 1);
    hold(item::Glider);
    tick(in);
    EXPECT_EQ(g.gadgets.jetpack_thrust, 0);
    EXPECT_EQ(g.gadgets.jetpack_on, 0);
}

// The boots stay on while the pack in use holds a pair, in hand or not; with none left the gadgets'
// stage takes them off.
TEST_F(GadgetsInHand, TheBootsComeOffWithNoneInThePack) {
    hold(item::GravityBoots);
    g.gadgets.boots_on = 1;
    stage(1);
    EXPECT_EQ(g.gadgets.boots_on, 1);
    set_pack_slot(g.items, g.player.mode, 3, item::GravityBoots, 1);
    hold(item::Planks);
    stage(1);
    EXPECT_EQ(g.gadgets.boots_on, 1) << "a pair in the pack, out of hand";
    set_pack_slot(g.items, g.player.mode, 3, item::Planks, 1);
    stage(1);
    EXPECT_EQ(g.gadgets.boots_on, 0);
}

// The jetpack's roar repeats every 0.28 s of the whole tick: the timer it shares with the glide
// wind and the drone hum is counted down once a tick, not by the movement as well.
TEST_F(GadgetsInHand, TheJetpackRoarRepeatsAtItsOwnPace) {
    hold(item::Jetpack);
    FrameInput in;
    in.use_held = 1;
    for (int i = 0; i < 60; ++i) {
        FrameInput copy = in;
        game_tick(g, w, copy);
        g.gadgets.jetpack_fuel = 1.0f;
    }
    EXPECT_GT(g.player.position.y, float(kAreaY) + 1.5f) << "it lifted";
    EXPECT_EQ(cues_named(g.events, "gadget_jetpack"), 4u) << "at 0, 0.28, 0.57 and 0.85 s";
}

// A new game's jetpack and shield come full.
TEST_F(GadgetsInHand, ANewGameStartsCharged) {
    EXPECT_EQ(g.gadgets.jetpack_fuel, 1.0f);
    EXPECT_EQ(g.gadgets.shield_charge, 1.0f);
}

}  // namespace gadget_cases
}  // namespace
}  // namespace mf::game
