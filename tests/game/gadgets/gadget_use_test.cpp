// The gadgets in hand, without the game around them: which aim, the blink landing, a pad taken
// back into the pack, the switches both ways, the portal colours and a shot from inside a block,
// the drone's launch and recall, the magnet's cone and the scanner's centre.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/player.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace gadget_use {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// A reach with nothing in it beyond the blocks, which counts what it is asked.
struct EmptyReach final : GadgetReach {
    int scans = 0;
    HeldBody held_body(GrappleAnchor, uint64_t) override { return {}; }
    std::optional<HookedBody> struck(glm::vec3, glm::vec3) override { return std::nullopt; }
    void drag(GrappleAnchor, uint64_t, glm::vec3) override {}
    std::vector<DroneTarget> drone_targets() override { return {}; }
    void zap(const DroneTarget&, glm::vec3) override {}
    glm::vec3 beam_end(glm::vec3 eye, glm::vec3 aim, float reach) override { return eye + reach * aim; }
    std::vector<ScanBody> scan_bodies() override {
        ++scans;
        return {};
    }
    void pull(MagnetForce, glm::vec3, glm::vec3) override {}
    void beam(glm::vec3, glm::vec3, std::array<float, 3>, float, float) override {}
};

void expect_cue(const SoundCue& c, std::string_view name, glm::vec3 at, float volume, float pitch) {
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.position, at) << name;
    EXPECT_FLOAT_EQ(c.volume, volume) << name;
    EXPECT_FLOAT_EQ(c.pitch, pitch) << name;
}

// A stone floor under the test area, the player standing on it.
struct GadgetHand : ::testing::Test {
    world::World w = testing::make_test_world();
    GadgetsState g;
    Events events;
    glm::vec3 eye{kAreaX + 0.5f, kAreaY + 2.6f, kAreaZ + 0.5f};
    void SetUp() override { fill(w, kAreaX - 8, kAreaX + 8, kAreaY, kAreaY, kAreaZ - 8, kAreaZ + 8, Block::Stone); }
};

// The aiming gadgets are the hook, the blink, the scanner, the magnet and the portal gun; the drone
// lies past the ten-entry table and does not aim.
TEST(GadgetAims, TheAimTableStopsBeforeTheDrone) {
    const bool want[] = {true, true, false, false, false, false, false, true, true, true, false, false};
    for (uint64_t row = 0; row < std::size(want); ++row)
        EXPECT_EQ(gadget_aims(row), want[row]) << "gadget " << row;
}

// From the top of a block the landing is that block's centre one up; before a side face it is
// the cell in front, at its floor.
TEST_F(GadgetHand, TheBlinkLandsOnTopOrBeforeTheFace) {
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ - 6, Block::Stone);
    const float s = std::sqrt(0.5f);
    const struct {
        const char* what;
        glm::vec3 aim;
        glm::vec3 want;
    } cases[] = {
        {"the floor from above", {0.0f, -s, -s}, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 1.5f}},
        {"a wall's face", {0.0f, 0.0f, -1.0f}, {kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ - 4.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t valid = 0;
        aim_blink(g, valid, w, eye, c.aim);
        ASSERT_EQ(valid, 1);
        EXPECT_NEAR(glm::length(g.blink_marker - c.want), 0.0f, 1e-5f);
    }
}

// A pad picked up goes back into a Normal pack as one pad, whatever the pack held.
TEST_F(GadgetHand, APadPickedUpReturnsOnePad) {
    for (const uint16_t before : {0, 5}) {
        SCOPED_TRACE(before);
        g.pads = {{kAreaX, kAreaY + 1, kAreaZ}};
        Pockets pack;
        if (before) pack.at(4) = {item::TeleportPad, before};
        use_teleport_pad(g, pack, GameMode::Normal, events, w, eye, {0.0f, -1.0f, 0.0f});
        EXPECT_TRUE(g.pads.empty());
        EXPECT_EQ(pack_count(pack, item::TeleportPad), before + 1);
    }
}

// Each press switches the glider and the boots the other way, with their sounds at the hand; the
// shield rises above 0.15 of charge and falls on the next press.
TEST_F(GadgetHand, TheSwitchesGoBothWays) {
    const glm::vec3 hand{1.0f, 2.0f, 3.0f};
    uint8_t folded = 0;
    for (const uint8_t want : {1, 0, 1}) {
        events.sounds.clear();
        toggle_glider(folded, events, hand);
        EXPECT_EQ(folded, want);
        ASSERT_EQ(events.sounds.size(), 1u);
        expect_cue(events.sounds[0], "gadget_glider", hand, 0.55f, 1.0f);
    }
    uint8_t boots = 0;
    const struct {
        uint8_t on;
        const char* sound;
        const char* line;
    } boot_steps[] = {{1, "gadget_boots_on", "chat.gadget.boots_on"}, {0, "gadget_off", "chat.gadget.boots_off"}};
    for (const auto& b : boot_steps) {
        events.sounds.clear();
        toggle_boots(boots, events, hand);
        EXPECT_EQ(boots, b.on);
        ASSERT_EQ(events.sounds.size(), 1u);
        expect_cue(events.sounds[0], b.sound, hand, 0.6f, 1.0f);
        EXPECT_EQ(events.chat.back(), b.line);
    }
    const struct {
        uint8_t up;
        float charge;
        uint8_t after;
        const char* sound;
        float volume;
    } shield_steps[] = {
        {0, 0.15f, 0, "energy_empty", 0.5f},
        {0, 0.151f, 1, "gadget_shield_up", 0.7f},
        {1, 0.9f, 0, "gadget_shield_down", 0.6f},
        {1, 0.0f, 0, "gadget_shield_down", 0.6f},
    };
    for (const auto& s : shield_steps) {
        SCOPED_TRACE(s.charge);
        events.sounds.clear();
        uint8_t up = s.up;
        toggle_shield(up, s.charge, events, hand);
        EXPECT_EQ(up, s.after);
        ASSERT_EQ(events.sounds.size(), 1u);
        expect_cue(events.sounds[0], s.sound, hand, s.volume, 1.0f);
    }
    EXPECT_EQ(events.chat.back(), "chat.gadget.shield_recharging");
}

// Blue for slot 0, orange for slot 1; any other slot is a broken invariant.
TEST(PortalColour, BlueThenOrange) {
    EXPECT_EQ(portal_colour(0), (std::array<float, 3>{0.1f, 0.45f, 1.0f}));
    EXPECT_EQ(portal_colour(1), (std::array<float, 3>{1.0f, 0.42f, 0.05f}));
    EXPECT_THROW(portal_colour(2), Panic);
}

// A shot from inside a block strikes it with no face: the cell before it is the block itself, so
// nothing opens and nothing sounds; from the open air the same wall opens the blue portal.
TEST_F(GadgetHand, APortalNeedsRoomBeforeTheFaceItStrikes) {
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ - 6, Block::Stone);
    const glm::vec3 in_stone{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ - 5.5f};
    EXPECT_FALSE(shoot_portal(g, events, w, in_stone, {0.0f, 0.0f, -1.0f}, eye).has_value());
    EXPECT_TRUE(g.portals.empty());
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_EQ(g.next_portal, 0u);

    const auto shot = shoot_portal(g, events, w, eye, {0.0f, 0.0f, -1.0f}, eye);
    ASSERT_TRUE(shot.has_value());
    const glm::vec3 face{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ - 5.5f + 0.51f};
    EXPECT_NEAR(glm::length(shot->point - face), 0.0f, 1e-3f);
    ASSERT_EQ(g.portals.size(), 1u);
    EXPECT_EQ(std::get<1>(g.portals[0]), (saved::Cell{0, 0, 1}));
    EXPECT_EQ(g.next_portal, 1u);
}

// The drone leaves from the muzzle rising at 2 m/s with a second before its first zap, and comes
// back on the next press; both sounds sit at the hand.
TEST(DroneInHand, LaunchAndRecall) {
    Drone d;
    Events events;
    const glm::vec3 muzzle{4.0f, 5.0f, 6.0f}, hand{1.0f, 2.0f, 3.0f};
    use_drone(d, events, muzzle, hand);
    EXPECT_EQ(d.active, 1u);
    EXPECT_EQ(d.position, muzzle);
    EXPECT_EQ(d.velocity, glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(d.zap_timer, 1.0f);
    use_drone(d, events, muzzle, hand);
    EXPECT_EQ(d.active, 0u);
    ASSERT_EQ(events.sounds.size(), 2u);
    expect_cue(events.sounds[0], "gadget_drone_launch", hand, 0.7f, 1.0f);
    expect_cue(events.sounds[1], "gadget_drone_recall", hand, 0.6f, 1.0f);
}

// The magnet's cone: nearer than 25, and within the angle whose cosine to the aim is 0.86; a
// point on the eye itself has no direction and is not caught.
TEST(MagnetCone, DistanceAndAngleEdges) {
    const glm::vec3 eye{10.0f, 20.0f, 30.0f}, aim{0.0f, 0.0f, -1.0f};
    const auto at = [&](float d, float cosine) {
        return eye + d * glm::vec3(std::sqrt(1.0f - cosine * cosine), 0.0f, -cosine);
    };
    const struct {
        const char* what;
        glm::vec3 point;
        bool caught;
    } cases[] = {
        {"24.9 ahead", at(24.9f, 1.0f), true},     {"25.1 ahead", at(25.1f, 1.0f), false},
        {"5 cm ahead", at(0.05f, 1.0f), true},     {"on the eye", eye, false},
        {"cosine 0.87", at(10.0f, 0.87f), true},   {"cosine 0.85", at(10.0f, 0.85f), false},
        {"behind", at(10.0f, -1.0f), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(magnet_catches(eye, aim, c.point), c.caught) << c.what;
}

// The scanner pulses from a metre above the player's feet.
TEST_F(GadgetHand, TheScanCentresAMetreAboveTheFeet) {
    Player player;
    player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    Pockets pack;
    EmptyReach reach;
    GadgetUse use;
    use.held = item::Scanner;
    use.pressed = true;
    use.eye = eye;
    use.aim = {0.0f, 0.0f, -1.0f};
    use_held_gadget(g, player, events, w, pack, use, reach);
    ASSERT_TRUE(g.scan.has_value());
    EXPECT_EQ(g.scan->centre, player.position + glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(reach.scans, 1);
}

}  // namespace gadget_use
}  // namespace
}  // namespace mf::game
