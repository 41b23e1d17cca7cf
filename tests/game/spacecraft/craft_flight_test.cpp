// A craft's flight step: throttle and gear, the air and gravity by height, the speed limits,
// burning and wrecking, landings hard and soft, the records a save brings back, and the tick's
// handling of crafts far away, of the player inside and of the pilot's alarm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/saved/world_objects.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/play/craft_stage.h"
#include "game/spacecraft/spacecraft_state.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace craft_flight_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

constexpr uint64_t kWasp = 0;
constexpr uint64_t kCarrier = 90;
const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};
// High over the test area: no gravity, no air, nothing to touch.
const glm::vec3 kSpace{kAreaX + 0.5f, 1200.0f, kAreaZ + 0.5f};

CraftControls piloted(float throttle_axis = 0.0f) {
    CraftControls c;
    c.command = 0;
    c.throttle_axis = throttle_axis;
    return c;
}

CraftStepEvents step(std::vector<Craft>& crafts, const world::World& w, const CraftControls& in = {},
                     uint64_t i = 0) {
    CraftSolidCells cells;
    return tick_spacecraft(crafts, i, w, cells, CraftSky{}, in, CraftOccupant{});
}

TEST(CraftFlight, ThrottleCreepsAndSnapsToZero) {
    world::World w = testing::make_test_world();
    struct Case {
        float throttle, axis, expected;
    } cases[] = {
        {0.03f, 0.05f, 0.0f},
        {0.03f, 0.2f, 0.03f + 0.2f * 0.7f / 60.0f},
        {0.99f, 1.0f, 1.0f},
        {-0.39f, -1.0f, -0.4f},
    };
    for (const Case& k : cases) {
        std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel)};
        crafts[0].throttle = k.throttle;
        step(crafts, w, piloted(k.axis));
        EXPECT_NEAR(crafts[0].throttle, k.expected, 1e-6f) << k.throttle << " " << k.axis;
    }
    // Nobody at the controls: the throttle falls back to 0.
    std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel)};
    crafts[0].throttle = 0.5f;
    step(crafts, w);
    EXPECT_EQ(crafts[0].throttle, 0.0f);
}

TEST(CraftFlight, GearTogglesOnlyOnCraftsThatLand) {
    world::World w = testing::make_test_world();
    CraftControls toggle = piloted();
    toggle.command = 1;
    std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel),
                              new_craft(kCarrier, kSpace + glm::vec3(0, 0, 900), kLevel)};
    EXPECT_EQ(step(crafts, w, toggle, 0).gear_toggled, 1);
    EXPECT_TRUE(crafts[0].gear);
    EXPECT_NEAR(crafts[0].gear_deploy, 0.7f / 60.0f, 1e-7f);
    EXPECT_EQ(step(crafts, w, toggle, 0).gear_toggled, 0);
    EXPECT_EQ(step(crafts, w, toggle, 1).gear_toggled, 2);
    EXPECT_FALSE(crafts[1].gear);
    EXPECT_EQ(crafts[1].gear_deploy, 0.0f);
}

TEST(CraftFlight, AirAndGravityByHeight) {
    const float g700 = 18.4f * std::pow(48000.0f / 48700.0f, 2.0f);
    struct Case {
        glm::vec3 p;
        CraftSky sky;
        float gravity, density;
    } cases[] = {
        {{0, 700, 0}, {}, g700, std::exp(-350.0f / 1400.0f)},
        {{0, 850, 0},
         {},
         18.4f * std::pow(48000.0f / 48850.0f, 2.0f) * 0.5f,
         0.5f * std::exp(-425.0f / 1400.0f)},
        {{0, 1000, 0}, {}, 0.0f, 0.0f},
        {{0, 3000, 0}, {}, 0.0f, 0.0f},
        {{0, -20, 0}, {}, 18.4f, 1.0f},
        {{2600, 6000, -3400}, {}, 2.944f, 0.0f},  // the sky site
        {{2600, 7500, -3400}, {}, 0.0f, 0.0f},    // above it
        {{0, 64, 0}, {false, true}, 2.944f, 0.0f},
        {{0, 64, 0}, {true, false}, 2.944f, 0.0f},
    };
    for (const Case& k : cases) {
        const CraftAir air = craft_air(k.p, k.sky);
        EXPECT_NEAR(air.gravity, k.gravity, 1e-4f) << k.p.y;
        EXPECT_NEAR(air.density, k.density, 1e-5f) << k.p.y;
    }
}

TEST(CraftFlight, GearDownCapsTheTopSpeed) {
    world::World w = testing::make_test_world();
    // Flying straight along the nose at 42 with full throttle: with the gear at 0.6 a fighter is
    // at its limit (0.35 × 120) in vacuum and keeps its speed; gear up it speeds on towards 220.
    for (const bool gear : {true, false}) {
        std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel)};
        crafts[0].gear = gear;
        crafts[0].gear_deploy = gear ? 0.6f - 0.7f / 60.0f : 0.0f;
        crafts[0].throttle = 1.0f;
        crafts[0].velocity = {0.0f, 0.0f, -42.0f};
        step(crafts, w, piloted(1.0f));
        if (gear)
            EXPECT_NEAR(glm::length(crafts[0].velocity), 42.0f, 1e-3f);
        else
            EXPECT_NEAR(glm::length(crafts[0].velocity), 42.0f + 55.0f / 60.0f, 1e-3f);
    }
}

TEST(CraftFlight, OverheatWearsTheNoseAndReportsEveryThreeSeconds) {
    world::World w = testing::make_test_world();
    std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel)};
    crafts[0].heat = 1.5f;
    std::vector<int> reports;
    for (int t = 0; t < 200; ++t)
        if (step(crafts, w, piloted()).overheated) reports.push_back(t);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0], 0);
    EXPECT_NEAR(reports[1], 180, 1);  // the cooldown's float steps may take one tick more
    EXPECT_LT(crafts[0].sections[0], 1.0f);
    EXPECT_EQ(crafts[0].sections[1], 1.0f);
}

TEST(CraftFlight, BurningCraftsWreck) {
    world::World w = testing::make_test_world();
    // In space: no gravity, no air; a wreck after 6 s of burning.
    std::vector<Craft> crafts{new_craft(kWasp, kSpace, kLevel)};
    crafts[0].state = CraftFlight::Burning;
    int wrecked_at = -1;
    for (int t = 0; t < 400 && wrecked_at < 0; ++t)
        if (step(crafts, w).wrecked) wrecked_at = t;
    EXPECT_NEAR(wrecked_at, 360, 1);
    EXPECT_EQ(crafts[0].state, CraftFlight::Wreck);
    // Low down it falls until a corner meets the floor, then stands on it.
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20, world::Block::Stone);
    std::vector<Craft> falling{new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 12.0f, kAreaZ + 0.5f}, kLevel)};
    falling[0].state = CraftFlight::Burning;
    bool wrecked = false;
    for (int t = 0; t < 600 && !wrecked; ++t)
        wrecked = step(falling, w).wrecked;
    ASSERT_TRUE(wrecked);
    EXPECT_LT(falling[0].burn_time, 6.0f);
    EXPECT_EQ(falling[0].velocity, glm::vec3(0.0f));
    EXPECT_GE(falling[0].position.y + craft_layout(falling[0]).bounds_min.y, kAreaY + 0.9f);
}

TEST(CraftFlight, LandingsHardAndSoft) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 2, kAreaY, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Stone);
    const CraftLayout& layout = layout_of(kWasp);
    ASSERT_FALSE(layout.feet.empty());
    const float feet_y = layout.feet.front().y;
    struct Case {
        float descent;
        bool hard;
    } cases[] = {{3.0f, false}, {30.0f, true}};
    for (const Case& k : cases) {
        testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 2, kAreaY, kAreaZ - 20, kAreaZ + 20,
                      world::Block::Stone);
        // The feet sink 0.2 into the floor's top block in this step.
        const float y = kAreaY + 0.8f - feet_y + k.descent / 60.0f;
        std::vector<Craft> crafts{new_craft(kWasp, {kAreaX + 0.5f, y, kAreaZ + 0.5f}, kLevel)};
        crafts[0].gear = true;
        crafts[0].gear_deploy = 1.0f;
        crafts[0].velocity = {0.0f, -k.descent, 0.0f};
        const CraftStepEvents ev = step(crafts, w);
        EXPECT_EQ(ev.impact.has_value(), k.hard) << k.descent;
        EXPECT_EQ(crafts[0].sections == (std::array<float, 3>{1.0f, 1.0f, 1.0f}), !k.hard) << k.descent;
        EXPECT_EQ(ev.touched_down, !k.hard) << k.descent;
        EXPECT_GE(crafts[0].position.y + feet_y, kAreaY + 0.99f) << k.descent;
        if (!k.hard) {
            EXPECT_EQ(crafts[0].state, CraftFlight::Landed);
            // Landed and unpiloted it stays on its feet.
            for (int t = 0; t < 30; ++t)
                step(crafts, w);
            EXPECT_EQ(crafts[0].state, CraftFlight::Landed);
            // With the ground taken away it falls.
            testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 2, kAreaY, kAreaZ - 20, kAreaZ + 20,
                          world::Block::Air);
            step(crafts, w);
            EXPECT_EQ(crafts[0].state, CraftFlight::Flying);
        }
    }
}

TEST(CraftFlight, DamageSectionsAlongTheLength) {
    Craft c = new_craft(kWasp, kSpace, kLevel);
    const CraftLayout& layout = craft_layout(c);
    const float z0 = layout.bounds_min.z, len = layout.bounds_max.z - z0;
    // A hit takes amount / strength, the strength growing with the length.
    const float half = 0.5f * std::max(0.6f, std::pow(5.6f / 10.0f, 0.8f));
    EXPECT_FALSE(damage_section(c, {0, 0, z0 + 0.1f * len}, half));
    EXPECT_FALSE(damage_section(c, {0, 0, z0 + 0.5f * len}, half));
    EXPECT_TRUE(damage_section(c, {0, 0, z0 + 0.9f * len}, 0.9f));
    EXPECT_NEAR(c.sections[0], 0.5f, 1e-6f);
    EXPECT_NEAR(c.sections[1], 0.5f, 1e-6f);
    EXPECT_EQ(c.sections[2], 0.0f);
    EXPECT_EQ(c.hit_flash, 1.0f);
    c.state = CraftFlight::Wreck;
    EXPECT_FALSE(damage_section(c, {0, 0, z0}, 0.1f));
    EXPECT_NEAR(c.sections[0], 0.5f, 1e-6f);
}

TEST(CraftFlight, LoadedRecordsAreCheckedAndMended) {
    saved::Craft base;
    base.id = "wasp";
    base.kind = 7;
    base.position = {1.0f, 2.0f, 3.0f};
    base.rotation = {2.0f, 0.0f, 0.0f, 0.0f};
    base.sections = {1.0f, 1.0f, 1.0f};
    const auto with = [&](auto change) {
        saved::Craft r = base;
        change(r);
        return r;
    };
    struct Case {
        saved::Craft record;
        bool kept;
        uint64_t kind;
    } cases[] = {
        {base, true, 0},  // the id wins over the stored kind
        {with([](saved::Craft& r) { r.id = "nothing"; }), true, 7},
        {with([](saved::Craft& r) { r.id = "nothing", r.kind = 112; }), false, 0},
        {with([](saved::Craft& r) { r.position.y = NAN; }), false, 0},
        {with([](saved::Craft& r) { r.rotation.z = INFINITY; }), false, 0},
        {with([](saved::Craft& r) { r.sections[2] = NAN; }), false, 0},
        {with([](saved::Craft& r) { r.velocity.x = NAN; }), true, 0},
    };
    for (const Case& k : cases) {
        const auto c = check_loaded_craft(k.record);
        ASSERT_EQ(c.has_value(), k.kept) << k.record.id << " " << k.record.kind;
        if (!c) continue;
        EXPECT_EQ(c->kind, k.kind);
        EXPECT_EQ(c->rotation, kLevel);
        EXPECT_EQ(c->built, spacecraft_entry(k.kind).length);
    }
    const auto burning = check_loaded_craft(with([](saved::Craft& r) { r.state = 2.0f, r.gear = true; }));
    ASSERT_TRUE(burning);
    EXPECT_EQ(burning->state, CraftFlight::Wreck);
    EXPECT_EQ(burning->gear_deploy, 1.0f);
    // An old landed record (no length kept) is raised onto its gear, once.
    const auto landed = check_loaded_craft(with([](saved::Craft& r) { r.state = saved::Landed{}; }));
    ASSERT_TRUE(landed);
    const CraftLayout& layout = layout_of(0);
    const float g0 = std::clamp(
        0.12f * std::max(0.1f, layout.bounds_max.y - std::max(layout.bounds_min.y, 0.0f)), 0.6f, 3.5f);
    EXPECT_NEAR(landed->position.y, 2.0f + layout.gear_height - g0, 1e-5f);
    const auto again = check_loaded_craft(landed->record());
    EXPECT_EQ(again->position.y, landed->position.y);
}

// The crafts' stage of the tick.
struct CraftStage : ::testing::Test {
    world::World w = testing::make_test_world();
    SpacecraftState s;
    Player player;
    Events events;
    float air = 0.5f;

    void run(int ticks, const CraftControls& pilot = {}) {
        for (int t = 0; t < ticks; ++t)
            advance_crafts(s, player, air, events, 0.0f, w, CraftSky{}, pilot);
    }
};

TEST_F(CraftStage, FarCraftsRestUnlessBurning) {
    player.position = kSpace;
    const float r = layout_of(kWasp).radius;
    s.crafts = {new_craft(kWasp, kSpace + glm::vec3(1199.0f + r, 0, 0), kLevel),
                new_craft(kWasp, kSpace + glm::vec3(1201.0f + r, 0, 0), kLevel),
                new_craft(kWasp, kSpace + glm::vec3(0, 0, 1201.0f + r), kLevel)};
    for (Craft& c : s.crafts)
        c.gear = true;
    s.crafts[2].state = CraftFlight::Burning;
    run(1);
    EXPECT_GT(s.crafts[0].gear_deploy, 0.0f);
    EXPECT_EQ(s.crafts[1].gear_deploy, 0.0f);
    EXPECT_GT(s.crafts[2].burn_time, 0.0f);
}

TEST_F(CraftStage, APassengerTurnsWithTheCraftThePilotDoesNot) {
    for (const bool piloting : {false, true}) {
        s = SpacecraftState{};
        s.crafts = {new_craft(kWasp, kSpace, kLevel)};
        s.crafts[0].state = CraftFlight::Burning;  // turns by its spin, steered by nobody
        s.crafts[0].spin = {0.0f, 0.5f, 0.0f};
        (piloting ? s.craft_piloted : s.craft_aboard) = 0u;
        player.position = kSpace + glm::vec3(0.0f, 0.5f, 1.0f);
        player.yaw = player.body_yaw = 1.0f;
        const float heading = craft_heading(s.crafts[0].rotation);
        const glm::vec3 local = glm::inverse(s.crafts[0].rotation) * (player.position - s.crafts[0].position);
        CraftControls pilot;
        pilot.command = 0;
        run(1, pilot);
        const Craft& c = s.crafts[0];
        const float turn = craft_heading(c.rotation) - heading;
        EXPECT_GT(std::abs(turn), 0.0f);
        EXPECT_NEAR(player.yaw, piloting ? 1.0f : 1.0f + turn, 1e-5f);
        EXPECT_EQ(player.body_yaw, player.yaw);
        // Carried along: the same place in the craft's frame.
        const glm::vec3 now = glm::inverse(c.rotation) * (player.position - c.position);
        EXPECT_NEAR(glm::distance(now, local), 0.0f, 1e-4f);
    }
    // A pilot breathes (a passenger outside the cabin does not).
    EXPECT_NEAR(air, 0.5f + 0.0027777778f, 1e-6f);
}

TEST_F(CraftStage, TheAlarmRepeatsWhileTheEnginesRunHot) {
    s.crafts = {new_craft(kWasp, kSpace, kLevel)};
    s.crafts[0].heat = 1.0f;
    s.craft_piloted = 0u;
    player.position = kSpace;
    CraftControls pilot;
    pilot.command = 0;
    std::vector<int> alarms;
    for (int t = 0; t < 240; ++t) {
        events.sounds.clear();
        run(1, pilot);
        for (const auto& cue : events.sounds)
            if (cue.name == "craft_alarm") alarms.push_back(t);
    }
    // Every 2.4 s (144 ticks, one more when the timer's float steps leave a crumb).
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0], 0);
    EXPECT_NEAR(alarms[1], 144, 1);
}

}  // namespace craft_flight_cases
}  // namespace
}  // namespace mf::game
