// The gadgets between presses: the pads and portals that carry the player and how they send them
// on, the flashes' and scan's lifetimes, the shield's charge and blows, the jetpack's fuel, and the
// drone's bounce and hum.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/player.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/gadgets_state.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace gadgets_stage {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr std::array<float, 3> kBlue{0.1f, 0.45f, 1.0f};
constexpr std::array<float, 3> kOrange{1.0f, 0.42f, 0.05f};

struct NoBodies final : GadgetReach {
    HeldBody held_body(GrappleAnchor, uint64_t) override { return {}; }
    std::optional<HookedBody> struck(glm::vec3, glm::vec3) override { return std::nullopt; }
    void drag(GrappleAnchor, uint64_t, glm::vec3) override {}
    std::vector<DroneTarget> drone_targets() override { return {}; }
    void zap(const DroneTarget&, glm::vec3) override {}
    glm::vec3 beam_end(glm::vec3 eye, glm::vec3 aim, float reach) override { return eye + reach * aim; }
    std::vector<ScanBody> scan_bodies() override { return {}; }
    void pull(MagnetForce, glm::vec3, glm::vec3) override {}
    void beam(glm::vec3, glm::vec3, std::array<float, 3>, float, float) override {}
};

void expect_near(glm::vec3 got, glm::vec3 want, float tol, const std::string& what) {
    EXPECT_NEAR(glm::length(got - want), 0.0f, tol) << what << ": " << got.x << " " << got.y << " " << got.z;
}

size_t cues_named(const Events& e, std::string_view name) {
    size_t n = 0;
    for (const SoundCue& c : e.sounds)
        n += c.name == name ? 1 : 0;
    return n;
}

// A stone floor under the test area.
struct GadgetStage : ::testing::Test {
    world::World w = testing::make_test_world();
    GadgetsState g;
    Player player;
    Events events;
    void SetUp() override {
        fill(w, kAreaX - 8, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 12, kAreaZ + 8, Block::Stone);
    }
};

// Pads pair 0 with 1 and 2 with 3: standing on pad 0 (within 0.45 of its centre, feet within 0.35
// of its floor plus 0.06) carries the player onto pad 1, 0.11 above its floor; a lone last pad
// carries nobody.
TEST_F(GadgetStage, APadCarriesToItsTwinAndALoneOneNowhere) {
    g.pads = {{kAreaX, kAreaY + 1, kAreaZ}, {kAreaX + 6, kAreaY + 1, kAreaZ}, {kAreaX + 12, kAreaY + 1, kAreaZ}};
    const glm::vec3 on_first{kAreaX + 0.5f, kAreaY + 1.06f, kAreaZ + 0.5f};
    const struct {
        const char* what;
        glm::vec3 feet;
        bool carried;
    } cases[] = {
        {"on the first pad", on_first, true},
        {"0.44 aside", on_first + glm::vec3(0.44f, 0.0f, 0.0f), true},
        {"0.46 aside", on_first + glm::vec3(0.0f, 0.0f, -0.46f), false},
        {"0.34 above", on_first + glm::vec3(0.0f, 0.34f, 0.0f), true},
        {"0.36 above", on_first + glm::vec3(0.0f, 0.36f, 0.0f), false},
        {"on the lone third pad", on_first + glm::vec3(12.0f, 0.0f, 0.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.position = c.feet;
        const std::optional<GadgetPass> pass = gadget_pass(g, player, w);
        ASSERT_EQ(pass.has_value(), c.carried);
        if (!pass) continue;
        expect_near(pass->to, {kAreaX + 6.5f, kAreaY + 1.11f, kAreaZ + 0.5f}, 1e-3f, "onto the twin");
        EXPECT_EQ(pass->colour, (std::array<float, 3>{0.1f, 0.85f, 1.0f}));
        EXPECT_FALSE(pass->portal);
    }
}

// With both portals open, a chest point within the window (0.4 behind to 0.55 before the face,
// within 0.75 of a wall portal's middle or 0.6 of a floor portal's) leaves by the other portal at
// its face plus 0.6 out (0.9 lower out of a wall), in the exit's colour, at the speed it came with
// at least 2.
TEST_F(GadgetStage, APortalsWindowLeadsOutOfTheOther) {
    const saved::Cell blue_wall{kAreaX, kAreaY + 3, kAreaZ - 6}, orange_wall{kAreaX + 10, kAreaY + 3, kAreaZ - 6};
    const saved::Cell blue_floor{kAreaX, kAreaY, kAreaZ};
    const saved::Cell out{0, 0, 1}, up{0, 1, 0};
    // Face middles: a wall's 0.51 out of its block's centre, the floor's 0.51 above.
    const glm::vec3 blue_wall_face{kAreaX + 0.5f, kAreaY + 3.5f, kAreaZ - 5.5f + 0.51f};
    const glm::vec3 orange_wall_face = blue_wall_face + glm::vec3(10.0f, 0.0f, 0.0f);
    const glm::vec3 blue_floor_face{kAreaX + 0.5f, kAreaY + 1.01f, kAreaZ + 0.5f};
    const glm::vec3 out_of_orange = orange_wall_face + glm::vec3(0.0f, -0.9f, 0.6f);
    const glm::vec3 out_of_blue_wall = blue_wall_face + glm::vec3(0.0f, -0.9f, 0.6f);
    const struct {
        const char* what;
        bool floor;           // the blue portal lies on the floor, else on a wall
        bool into_orange;     // the player walks into the orange portal, else the blue
        glm::vec3 off;        // the chest point from the entry's face middle
        glm::vec3 velocity;
        bool passes;
        float speed;
    } cases[] = {
        {"wall, 0.7 aside", false, false, {0.7f, 0.0f, 0.2f}, {0.0f, 0.0f, -5.0f}, true, 5.0f},
        {"wall, 0.8 aside", false, false, {0.8f, 0.0f, 0.2f}, {}, false, 0.0f},
        {"wall, 0.5 before", false, false, {0.0f, 0.3f, 0.5f}, {}, true, 2.0f},
        {"wall, 0.6 before", false, false, {0.0f, 0.0f, 0.6f}, {}, false, 0.0f},
        {"wall, 0.35 behind", false, false, {0.0f, 0.0f, -0.35f}, {}, true, 2.0f},
        {"wall, 0.45 behind", false, false, {0.0f, 0.0f, -0.45f}, {}, false, 0.0f},
        {"floor, 0.55 aside", true, false, {0.55f, 0.2f, 0.0f}, {}, true, 2.0f},
        {"floor, 0.65 aside", true, false, {0.0f, 0.2f, 0.65f}, {}, false, 0.0f},
        {"into orange", false, true, {0.0f, 0.0f, 0.2f}, {1.0f, -1.0f, 0.0f}, true, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.portals = {{orange_wall, out, uint8_t{1}}, {c.floor ? blue_floor : blue_wall, c.floor ? up : out, uint8_t{0}}};
        const glm::vec3 entry = c.into_orange ? orange_wall_face : (c.floor ? blue_floor_face : blue_wall_face);
        player.position = entry + c.off - glm::vec3(0.0f, 0.9f, 0.0f);
        player.velocity = c.velocity;
        const std::optional<GadgetPass> pass = gadget_pass(g, player, w);
        ASSERT_EQ(pass.has_value(), c.passes);
        if (!pass) continue;
        EXPECT_TRUE(pass->portal);
        expect_near(pass->to, c.into_orange ? out_of_blue_wall : out_of_orange, 1e-3f, "out of the other");
        EXPECT_EQ(pass->colour, c.into_orange ? kBlue : kOrange);
        EXPECT_EQ(pass->exit, glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(pass->speed, c.speed);
    }
}

// After the move a pad locks the pads for 1.6 s; a portal sends the player on along its face,
// out of a wall rising at 1 and turned to face out, with the passing sound a metre above the feet.
TEST_F(GadgetStage, APassSendsThePlayerOn) {
    const glm::vec3 to{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const struct {
        const char* what;
        GadgetPass pass;
        glm::vec3 velocity;
        float yaw;
    } cases[] = {
        {"a pad", {to, {}, false, {}, 0.0f}, {0.0f, -3.0f, 0.0f}, 0.25f},
        {"out of a wall", {to, kOrange, true, {0.0f, 0.0f, 1.0f}, 5.0f}, {0.0f, 1.0f, 5.0f}, 3.1415927f},
        {"out of a floor", {to, kOrange, true, {0.0f, 1.0f, 0.0f}, 3.0f}, {0.0f, 3.0f, 0.0f}, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.pad_cooldown = 1.0f;
        events.sounds.clear();
        player.velocity = {0.0f, -3.0f, 0.0f};
        player.yaw = 0.25f;
        finish_gadget_pass(g, player, events, c.pass);
        expect_near(player.velocity, c.velocity, 1e-5f, "velocity");
        EXPECT_NEAR(std::remainder(player.yaw - c.yaw, 6.2831855f), 0.0f, 1e-5f);
        if (!c.pass.portal) {
            EXPECT_FLOAT_EQ(g.pad_cooldown, 1.6f);
            EXPECT_TRUE(events.sounds.empty());
            continue;
        }
        ASSERT_EQ(events.sounds.size(), 1u);
        const SoundCue& s = events.sounds[0];
        EXPECT_EQ(s.name, "gadget_portal_pass");
        EXPECT_EQ(s.position, to + glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(s.volume, 0.7f);
        EXPECT_FLOAT_EQ(s.pitch, 1.0f);
    }
}

// A flash is gone once its age reaches 0.8 s, a scan once its age passes 8 s.
TEST(GadgetTimers, FlashesAndScansAgeOut) {
    GadgetsState g;
    g.teleport_rings = {{{}, kBlue, 0.78f}, {{}, kOrange, 0.7f}};
    g.scan = ScanResult{{}, 7.99f, {}};
    count_down_gadgets(g);
    ASSERT_EQ(g.teleport_rings.size(), 2u) << "0.797 is not yet 0.8";
    EXPECT_FALSE(g.scan.has_value()) << "8.007 is past 8";
    count_down_gadgets(g);
    ASSERT_EQ(g.teleport_rings.size(), 1u);
    EXPECT_EQ(g.teleport_rings[0].colour, kOrange) << "the younger stays";
}

// The raised shield drains 0.00025 a tick and drops empty; lowered it refills a 600th a tick up to
// full. A blow costs 1.6 charge a point and flashes 0.35 s; one that empties the shield breaks it.
TEST(Shield, ChargeAndBlows) {
    const struct {
        uint8_t up;
        float charge;
        uint8_t up_after;
        float charge_after;
    } ticks[] = {
        {1, 0.5f, 1, 0.49975f}, {1, 0.0002f, 0, 0.0f}, {0, 0.5f, 0, 0.5f + 1.0f / 600.0f}, {0, 0.9995f, 0, 1.0f},
    };
    for (const auto& t : ticks) {
        uint8_t up = t.up;
        float charge = t.charge;
        charge_shield(up, charge);
        EXPECT_EQ(up, t.up_after) << t.charge;
        EXPECT_NEAR(charge, t.charge_after, 1e-6f) << t.charge;
    }

    const glm::vec3 feet{1.0f, 2.0f, 3.0f};
    const struct {
        const char* what;
        uint8_t up;
        float damage;
        bool taken;
        float charge_after;
        const char* sound;
        float volume;
    } blows[] = {
        {"a light blow", 1, 0.1f, true, 0.34f, "gadget_shield_hit", 0.7f},
        {"a breaking blow", 1, 1.0f, true, 0.0f, "gadget_shield_break", 0.8f},
        {"no harm", 1, 0.0f, false, 0.5f, nullptr, 0.0f},
        {"the shield down", 0, 0.1f, false, 0.5f, nullptr, 0.0f},
    };
    for (const auto& b : blows) {
        SCOPED_TRACE(b.what);
        GadgetsState g;
        Events events;
        g.shield_up = b.up;
        g.shield_charge = 0.5f;
        EXPECT_EQ(shield_takes_hit(g, events, feet, b.damage), b.taken);
        EXPECT_NEAR(g.shield_charge, b.charge_after, 1e-6f);
        if (!b.taken) {
            EXPECT_TRUE(events.sounds.empty());
            EXPECT_EQ(g.shield_hit_flash, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(g.shield_hit_flash, 0.35f);
        EXPECT_EQ(g.shield_up, b.charge_after > 0.0f ? 1 : 0);
        ASSERT_EQ(events.sounds.size(), 1u);
        EXPECT_EQ(events.sounds[0].name, b.sound);
        EXPECT_EQ(events.sounds[0].position, feet + glm::vec3(0.0f, 1.1f, 0.0f));
        EXPECT_FLOAT_EQ(events.sounds[0].volume, b.volume);
        EXPECT_FLOAT_EQ(events.sounds[0].pitch, 1.0f);
        EXPECT_EQ(events.chat.size(), b.charge_after > 0.0f ? 0u : 1u);
    }
}

// Thrust burns a 240th a tick in Normal mode and ends when the tank empties; Dreamer burns none.
// Not thrusting, the tank refills 0.0055 a tick up to full on the ground or flying, not in the air.
TEST(Jetpack, FuelBurnsAndRefills) {
    const struct {
        const char* what;
        GameMode mode;
        uint8_t thrust;
        uint8_t grounded;
        uint8_t flying;
        float fuel;
        uint8_t thrust_after;
        float fuel_after;
    } cases[] = {
        {"thrusting", GameMode::Normal, 1, 0, 0, 0.5f, 1, 0.5f - 1.0f / 240.0f},
        {"the last drop", GameMode::Normal, 1, 0, 0, 0.003f, 0, 0.0f},
        {"a dreamer", GameMode::Dreamer, 1, 0, 0, 0.003f, 1, 0.003f},
        {"standing", GameMode::Normal, 0, 1, 0, 0.5f, 0, 0.5055f},
        {"flying, nearly full", GameMode::Normal, 0, 0, 1, 0.999f, 0, 1.0f},
        {"falling", GameMode::Normal, 0, 0, 0, 0.5f, 0, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Player p;
        p.mode = c.mode;
        p.grounded = c.grounded;
        p.flying = c.flying;
        uint8_t thrust = c.thrust;
        float fuel = c.fuel;
        fuel_jetpack(p, thrust, fuel);
        EXPECT_EQ(thrust, c.thrust_after);
        EXPECT_NEAR(fuel, c.fuel_after, 1e-6f);
    }
}

// A drone flying into a block stays out of it and turns back, slower.
TEST_F(GadgetStage, TheDroneBouncesOffABlock) {
    player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    player.yaw = 0.0f;
    // Its hover point at clock 0: 0.9 to the right, 0.6 behind, 2.3 up.
    const glm::vec3 hover = player.position + glm::vec3(0.9f, 2.3f, 0.6f);
    fill(w, kAreaX + 1, kAreaX + 1, kAreaY + 3, kAreaY + 3, kAreaZ - 1, kAreaZ - 1, Block::Stone);
    Drone d{1, hover, {0.0f, 0.0f, -120.0f}, 0.0f};
    fly_drone(d, player, w, 0.0f);
    EXPECT_EQ(d.position, hover);
    EXPECT_GT(d.velocity.z, 0.0f) << "turned back";
    EXPECT_LT(glm::length(d.velocity), 120.0f);
}

// A launched drone hums at 0.25 where it flies when the gadgets' sound timer is free, then not
// for 0.9 s; never while the jetpack, whose roar shares the timer, is in hand.
TEST_F(GadgetStage, TheDroneHumsWhenTheSoundTimerIsFree) {
    player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    NoBodies reach;
    const struct {
        const char* what;
        Slot held;
        float timer;
        bool hums;
    } cases[] = {
        {"a free timer", kEmptyHand, 0.0f, true},
        {"a busy timer", kEmptyHand, 0.5f, false},
        {"the jetpack in hand", item::Jetpack, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.drone = {1, player.position + glm::vec3(0.9f, 2.3f, 0.6f), {}, 0.5f};
        g.sound_timer = c.timer;
        events.sounds.clear();
        GadgetsTick in;
        in.held = c.held;
        advance_gadgets(g, player, events, w, in, reach);
        ASSERT_EQ(cues_named(events, "gadget_drone_hum"), c.hums ? 1u : 0u);
        if (!c.hums) continue;
        EXPECT_FLOAT_EQ(g.sound_timer, 0.9f);
        EXPECT_EQ(events.sounds.back().position, g.drone.position);
        EXPECT_FLOAT_EQ(events.sounds.back().volume, 0.25f);
        events.sounds.clear();
        advance_gadgets(g, player, events, w, in, reach);
        EXPECT_EQ(cues_named(events, "gadget_drone_hum"), 0u) << "the next tick waits";
    }
}

}  // namespace gadgets_stage
}  // namespace
}  // namespace mf::game
