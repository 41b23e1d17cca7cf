// The player's water: entry and exit splashes and sounds, the dive and surface sounds, wading
// ripples, drips by soak depth, and the limit of 80 live particles.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string_view>

#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "game/effects/water_drops.h"
#include "game/records/effects_state.h"
#include "game/tick.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

// A pool two cells deep over a stone floor: water in cells kAreaY and kAreaY + 1 over
// x, z within ±3 of the area's corner; dry stone ground at the same level east of it.
class WaterEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new world::World(make_test_world(7411));
        fill(*world_, kAreaX - 4, kAreaX + 12, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4,
             world::Block::Stone);
        fill(*world_, kAreaX - 3, kAreaX + 3, kAreaY, kAreaY + 1, kAreaZ - 3, kAreaZ + 3,
             world::Block::Water);
        fill(*world_, kAreaX + 4, kAreaX + 12, kAreaY, kAreaY + 1, kAreaZ - 4, kAreaZ + 4,
             world::Block::Stone);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    // Feet standing on the pool's floor, and on the dry ground beside it.
    static glm::vec3 wet_feet() { return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f}; }
    static glm::vec3 dry_feet() { return {kAreaX + 6.5f, static_cast<float>(kAreaY + 2), kAreaZ + 0.5f}; }
    static float surface() { return probe_water_surface(*world_, wet_feet(), false).height; }
    // A record whose clocks have run long past every wait.
    static WaterEffects rested() {
        WaterEffects fx;
        fx.event_timer = 2.0f;
        fx.dive_timer = 2.0f;
        return fx;
    }
    static world::World* world_;
};
world::World* WaterEntry::world_ = nullptr;

TEST_F(WaterEntry, TheProbeFindsTheSurfaceAboveTheTopWaterCell) {
    const WaterSurface wet = probe_water_surface(*world_, wet_feet(), true);
    EXPECT_EQ(wet.in_water, 1);
    EXPECT_EQ(wet.found, 1u);
    EXPECT_EQ(wet.flag, 1);
    EXPECT_NEAR(wet.height, kAreaY + 2.0f, 0.5f);
    // Just below the floor's top the feet's cell (raised by 0.075) is already the water.
    EXPECT_EQ(probe_water_surface(*world_, wet_feet() - glm::vec3(0.0f, 0.07f, 0.0f), false).in_water, 1);
    EXPECT_EQ(probe_water_surface(*world_, dry_feet(), false).in_water, 0);
}

TEST_F(WaterEntry, EnteringPlaysASplashByItsStrength) {
    struct Case {
        const char* what;
        float timer;
        float fall;  // downward speed, m/s
        float run;   // horizontal speed, m/s
        bool sound;
        float volume;
        size_t droplets;
    };
    // E = 0.22 · 2 + 0.25 = 0.69: 12 + 6 droplets; walking in at 5 m/s, E = 0.45 + 0.25; a fall
    // of 10 m/s caps E at 2.35: 12 + 21.
    for (const Case& c : {Case{"a gentle step in", 2.0f, 2.0f, 0.0f, true, 0.31f * 0.69f + 0.31f, 18},
                          Case{"walking in", 2.0f, 0.0f, 5.0f, true, 0.31f * 0.7f + 0.31f, 18},
                          Case{"a fast fall", 2.0f, 10.0f, 0.0f, true, 1.0f, 33},
                          Case{"just after a splash", 0.12f, 10.0f, 0.0f, false, 0.0f, 0},
                          Case{"just past the wait", 0.13f, 10.0f, 0.0f, true, 1.0f, 33}}) {
        WaterEffects fx = rested();
        fx.event_timer = c.timer;
        fx.wade_distance = 0.3f;
        const glm::vec3 move{c.run / 60.0f, -c.fall / 60.0f, 0.0f};
        const auto cue = update_water_entry(fx, *world_, wet_feet(), false, move, 0.0f, 0.0f);
        ASSERT_EQ(cue.has_value(), c.sound) << c.what;
        EXPECT_EQ(fx.particles.size(), c.droplets) << c.what;
        EXPECT_EQ(fx.event_timer, 0.0f) << c.what;
        // The wade starts over from this step's own walk.
        EXPECT_NEAR(fx.wade_distance, c.run / 60.0f, 1e-6f) << c.what;
        if (!cue) continue;
        EXPECT_EQ(std::string_view(cue->name), "water_enter") << c.what;
        EXPECT_NEAR(cue->volume, c.volume, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(cue->position.y, surface()) << c.what;
    }
}

TEST_F(WaterEntry, LeavingPlaysTheExitAtTheOldSurfaceAndShedsFiveDrips) {
    struct Case {
        float speed;  // horizontal, m/s
        float volume;
    };
    // Volume min(0.05 h + 0.42, 0.76).
    for (const Case& c : {Case{6.0f, 0.72f}, Case{8.0f, 0.76f}}) {
        WaterEffects fx = rested();
        update_water_entry(fx, *world_, wet_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
        fx.event_timer = 2.0f;
        fx.particles.clear();
        const glm::vec3 move{c.speed / 60.0f, 0.0f, 0.0f};
        const auto cue = update_water_entry(fx, *world_, dry_feet(), false, move, 0.0f, 0.0f);
        ASSERT_TRUE(cue.has_value());
        EXPECT_EQ(std::string_view(cue->name), "water_exit");
        EXPECT_NEAR(cue->volume, c.volume, 1e-5f);
        EXPECT_FLOAT_EQ(cue->position.y, surface());
        EXPECT_FLOAT_EQ(cue->position.x, dry_feet().x - move.x);
        size_t drips = 0;
        for (const WaterParticle& p : fx.particles)
            drips += p.kind == 1 ? 1 : 0;
        EXPECT_EQ(drips, 5u);
        EXPECT_EQ(fx.event_timer, 0.0f);
    }
    // Within 0.12 s of the last splash the exit is silent, but its splash and drips still come.
    WaterEffects fx = rested();
    update_water_entry(fx, *world_, wet_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
    fx.event_timer = 0.1f;
    fx.particles.clear();
    EXPECT_FALSE(update_water_entry(fx, *world_, dry_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f));
    EXPECT_EQ(fx.particles.size(), 12u + 5u);
}

TEST_F(WaterEntry, WetnessAfterLeavingFollowsTheSoakAndDriesAway) {
    struct Case {
        float soak;
        float wetness;  // set on leaving, before this step's drying
    };
    for (const Case& c : {Case{0.2f, 0.15f}, Case{0.715f, 0.5f}, Case{1.7f, 1.0f}}) {
        WaterEffects fx = rested();
        fx.was_in_water = true;
        fx.soak_depth = c.soak;
        update_water_entry(fx, *world_, dry_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
        // Standing still it dries by 0.29 a second.
        EXPECT_NEAR(fx.wetness, c.wetness - 0.29f / 60.0f, 1e-5f) << c.soak;
        EXPECT_NEAR(fx.drip_clock, ((9.0f * fx.wetness) + 2.0f) / 60.0f, 1e-5f) << c.soak;
    }
    // Once dry the soak is forgotten.
    WaterEffects fx = rested();
    fx.wetness = 0.001f;
    fx.soak_depth = 0.8f;
    update_water_entry(fx, *world_, dry_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
    EXPECT_EQ(fx.wetness, 0.0f);
    EXPECT_EQ(fx.soak_depth, 0.0f);
    // The drip clock gives one drip each time it reaches 1.
    WaterEffects dripping = rested();
    dripping.wetness = 1.0f;
    dripping.drip_clock = 0.9f;
    update_water_entry(dripping, *world_, dry_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
    EXPECT_EQ(dripping.particles.size(), 1u);
    EXPECT_NEAR(dripping.drip_clock, 0.9f + (9.0f * dripping.wetness + 2.0f) / 60.0f - 1.0f, 1e-5f);
}

TEST_F(WaterEntry, InWaterTheSoakReachesTheDepthOfTheBody) {
    struct Case {
        const char* what;
        bool submerged;
        float feet_y;
        float speed;
        float soak;  // of the wetness clamp(D / 1.43, 0.15, 1)
    };
    const float s = surface();
    const float y = static_cast<float>(kAreaY);
    for (const Case& c :
         {Case{"head under", true, y + 0.3f, 0.0f, 1.7f}, Case{"chest deep", false, s - 1.2f, 0.0f, 1.2f},
          Case{"chest deep and wading fast", false, s - 1.2f, 1.2f, 1.43f},
          Case{"just under the shoulders, slowly", false, s - 0.86f, 0.9f, 0.86f},
          Case{"just under the shoulders, fast", false, s - 0.86f, 1.2f, 1.43f},
          Case{"knee deep and wading fast", false, s - 0.5f, 1.2f, 0.5f}}) {
        WaterEffects fx = rested();
        fx.was_in_water = true;
        fx.was_submerged = c.submerged;
        const glm::vec3 feet{kAreaX + 0.5f, c.feet_y, kAreaZ + 0.5f};
        update_water_entry(fx, *world_, feet, c.submerged, {c.speed / 60.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        EXPECT_NEAR(fx.soak_depth, c.soak, 1e-4f) << c.what;
        EXPECT_NEAR(fx.wetness, std::clamp(c.soak / 1.43f, 0.15f, 1.0f), 1e-4f) << c.what;
    }
}

TEST_F(WaterEntry, DivingAndSurfacingSoundOnceWithinThreeTenths) {
    WaterEffects fx = rested();
    fx.was_in_water = true;
    const glm::vec3 down{0.0f, -3.0f / 60.0f, 0.0f};
    const auto dive = update_water_entry(fx, *world_, wet_feet(), true, down, 0.0f, 0.0f);
    ASSERT_TRUE(dive.has_value());
    EXPECT_EQ(std::string_view(dive->name), "water_dive");
    EXPECT_NEAR(dive->volume, 0.045f * 3.0f + 0.45f, 1e-5f);
    // Going under after more than 0.22 s without a splash throws 12 droplets.
    EXPECT_EQ(fx.particles.size(), 12u);
    // Coming up again within 0.3 s is silent.
    for (int i = 0; i < 10; ++i)
        advance_water_effects(fx, *world_, wet_feet(), 0.0f, glm::vec3(0.0f), 0.0f);
    EXPECT_FALSE(update_water_entry(fx, *world_, wet_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f));
    for (int i = 0; i < 20; ++i)
        advance_water_effects(fx, *world_, wet_feet(), 0.0f, glm::vec3(0.0f), 0.0f);
    const auto under = update_water_entry(fx, *world_, wet_feet(), true, glm::vec3(0.0f), 0.0f, 0.0f);
    ASSERT_TRUE(under.has_value());
    EXPECT_EQ(std::string_view(under->name), "water_dive");
    for (int i = 0; i < 20; ++i)
        advance_water_effects(fx, *world_, wet_feet(), 0.0f, glm::vec3(0.0f), 0.0f);
    const auto up = update_water_entry(fx, *world_, wet_feet(), false, glm::vec3(0.0f), 0.0f, 0.0f);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(std::string_view(up->name), "water_surface");
    EXPECT_NEAR(up->volume, 0.45f, 1e-6f);
    EXPECT_FLOAT_EQ(up->position.y, surface());
}

TEST_F(WaterEntry, WadingThrowsRipplesFromAlternateFeet) {
    WaterEffects fx = rested();
    fx.was_in_water = true;
    fx.wade_distance = 0.57f;
    const glm::vec3 step{0.02f, 0.0f, 0.0f};
    update_water_entry(fx, *world_, wet_feet(), false, step, 0.0f, 0.0f);
    ASSERT_EQ(fx.particles.size(), 4u);
    EXPECT_EQ(fx.step_count, 1u);
    EXPECT_NEAR(fx.wade_distance, 0.01f, 1e-5f);
    EXPECT_EQ(fx.draw_counter, 8u);
    for (const WaterParticle& p : fx.particles) {
        EXPECT_EQ(p.kind, 0u);
        EXPECT_FLOAT_EQ(p.lifetime, 0.6f);
        // The first step is the right foot, 0.42 to the side and 0.1 back, at the surface + 0.03.
        EXPECT_NEAR(p.position.x - wet_feet().x, 0.42f, 0.08f + 1e-4f);
        EXPECT_NEAR(p.position.z - wet_feet().z, -0.1f, 0.08f + 1e-4f);
        EXPECT_FLOAT_EQ(p.position.y, surface() + 0.03f);
        EXPECT_GE(p.velocity.x, 0.6f * 0.42f - 1e-5f);
        EXPECT_LE(p.velocity.x, 2.6f * 0.42f + 1e-5f);
        EXPECT_GE(p.velocity.y, 1.27f - 0.56f - 1e-5f);
        EXPECT_LE(p.velocity.y, 1.27f + 0.56f + 1e-5f);
        EXPECT_GE(p.size, 0.036f - 0.009f - 1e-6f);
        EXPECT_LE(p.size, 0.036f + 0.009f + 1e-6f);
    }
    // Under water the feet throw no ripples.
    WaterEffects under = rested();
    under.was_in_water = true;
    under.was_submerged = true;
    under.wade_distance = 0.57f;
    update_water_entry(under, *world_, wet_feet(), true, step, 0.0f, 0.0f);
    EXPECT_EQ(under.step_count, 0u);
    EXPECT_TRUE(under.particles.empty());
    // Below the stride nothing happens; past it the left foot follows.
    update_water_entry(fx, *world_, wet_feet(), false, {0.5f, 0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(fx.particles.size(), 4u);
    update_water_entry(fx, *world_, wet_feet(), false, {0.1f, 0.0f, 0.0f}, 0.0f, 0.0f);
    ASSERT_EQ(fx.particles.size(), 8u);
    EXPECT_EQ(fx.step_count, 2u);
    EXPECT_LT(fx.particles[4].velocity.x, 0.0f);
    EXPECT_NEAR(fx.particles[4].position.x - wet_feet().x, -0.42f, 0.08f + 1e-4f);
}

// The player's splashes are the one splash ring every splash throws: from the same draw counter, a
// water entry's droplets start, fly, last and measure as a ship's splash droplets do, and both
// records' counters end alike.
TEST_F(WaterEntry, ThePlayersSplashIsTheSplashRingOfEverySplash) {
    for (const float strength : {0.3f, 1.0f, 2.35f}) {
        SCOPED_TRACE(strength);
        WaterEffects fx = rested();
        SplashState ring;
        fx.draw_counter = ring.counter = 41;
        hull_block_contacts(fx, *world_, wet_feet(), 1.5f, -0.5f, strength, 12);
        spawn_splash(ring, *world_, wet_feet(), 1.5f, -0.5f, strength, 12);
        ASSERT_EQ(fx.particles.size(), ring.droplets.size());
        ASSERT_FALSE(fx.particles.empty());
        EXPECT_EQ(fx.draw_counter, ring.counter);
        for (size_t i = 0; i < ring.droplets.size(); ++i) {
            const WaterParticle& p = fx.particles[i];
            const SplashDroplet& d = ring.droplets[i];
            EXPECT_EQ(p.kind, 0u);
            EXPECT_EQ(p.position, d.position);
            EXPECT_EQ(p.velocity, d.velocity);
            EXPECT_EQ(p.size, d.size);
            EXPECT_EQ(p.lifetime, d.life);
        }
    }
}

TEST_F(WaterEntry, EightyLiveParticlesTakeNoMoreButTheDrawsGoOn) {
    WaterEffects fx = rested();
    fx.was_in_water = true;
    fx.particles.resize(kMaxWaterParticles);
    fx.wade_distance = 0.57f;
    update_water_entry(fx, *world_, wet_feet(), false, {0.02f, 0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(fx.particles.size(), 80u);
    EXPECT_EQ(fx.step_count, 1u);
    EXPECT_EQ(fx.draw_counter, 4u);  // one draw per wading droplet tried
    spawn_drip(fx, wet_feet(), 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(fx.draw_counter, 5u);
    hull_block_contacts(fx, *world_, wet_feet(), 0.0f, 0.0f, 1.0f, 12);
    EXPECT_EQ(fx.particles.size(), 80u);
    // One below the limit takes exactly one more.
    fx.particles.pop_back();
    hull_block_contacts(fx, *world_, wet_feet() + glm::vec3(0.0f, 2.5f, 0.0f), 0.0f, 0.0f, 1.0f, 12);
    EXPECT_EQ(fx.particles.size(), 80u);
}

TEST_F(WaterEntry, DripsStartInTheZonesTheSoakReached) {
    struct Case {
        float soak;
        std::set<int> zones;
    };
    for (const Case& c : {Case{0.3f, {4}}, Case{0.59f, {4}}, Case{0.6f, {3, 4}}, Case{0.65f, {3, 4}},
                          Case{0.9f, {2, 3, 4}}, Case{1.2f, {1, 2, 3, 4}}, Case{1.5f, {0, 1, 2, 3, 4}},
                          // Each band begins where the soak plus 0.12 reaches 0.98, 1.16 and 1.48.
                          Case{0.85f, {3, 4}}, Case{0.86f, {2, 3, 4}}, Case{1.03f, {2, 3, 4}},
                          Case{1.04f, {1, 2, 3, 4}}, Case{1.35f, {1, 2, 3, 4}}, Case{1.36f, {0, 1, 2, 3, 4}}}) {
        WaterEffects fx;
        fx.soak_depth = c.soak;
        std::set<int> seen;
        for (uint64_t i = 0; i < 10; ++i)
            spawn_drip(fx, glm::vec3(0.0f), 0.0f, 0.0f, 0.0f, i);
        for (const WaterParticle& p : fx.particles)
            seen.insert(p.zone);
        EXPECT_EQ(seen, c.zones) << c.soak;
    }
    // The start height is the soak, at least 0.14, held to the zone's limit.
    struct Height {
        float soak;
        uint64_t index;
        float start;
        float y;
    };
    for (const Height& h :
         {Height{0.05f, 0, 0.14f, 0.14f}, Height{0.3f, 0, 0.3f, 0.3f}, Height{0.5f, 0, 0.5f, 0.37f},
          Height{1.7f, 0, 1.7f, 1.48f}, Height{1.7f, 1, 1.7f, 1.16f}}) {
        WaterEffects fx;
        fx.soak_depth = h.soak;
        spawn_drip(fx, glm::vec3(0.0f), 0.0f, 0.0f, 0.0f, h.index);
        ASSERT_EQ(fx.particles.size(), 1u);
        const WaterParticle& p = fx.particles[0];
        EXPECT_FLOAT_EQ(p.start_height, h.start) << h.soak;
        EXPECT_FLOAT_EQ(p.position.y, h.y) << h.soak;
        EXPECT_EQ(p.kind, 1u);
        EXPECT_FLOAT_EQ(p.lifetime, 1.38f);
        EXPECT_GE(p.slide_speed, 0.12f - 1e-6f);
        EXPECT_LE(p.slide_speed, 0.35f + 1e-6f);
        EXPECT_GE(p.size, 0.033f - 1e-6f);
        EXPECT_LE(p.size, 0.059f + 1e-6f);
        EXPECT_EQ(fx.draw_counter, 2u);
    }
}

TEST_F(WaterEntry, TheDrawsHashTheCounter) {
    WaterEffects fx;
    const WaterDraw r = water_draw(fx);
    EXPECT_EQ(fx.draw_counter, 1u);
    uint64_t v = (1ull ^ 0x53f369796a09ull) + 0x9e3779b97f4a7c15ull;
    v ^= v >> 30;
    v *= 0xbf58476d1ce4e5b9ull;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebull;
    const uint64_t u = v ^ (v >> 31);
    EXPECT_FLOAT_EQ(r.r0, static_cast<float>(u & 1023) / 511.5f - 1.0f);
    EXPECT_FLOAT_EQ(r.r1, static_cast<float>((u >> 10) & 1023) / 511.5f - 1.0f);
    EXPECT_FLOAT_EQ(r.r2, static_cast<float>((u >> 20) & 1023) / 511.5f - 1.0f);
    // A drip's side follows the sign of its first value.
    WaterEffects again;
    spawn_drip(again, glm::vec3(0.0f), 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(again.particles[0].side, r.r0 >= 0.0f ? 1.0f : -1.0f);
    EXPECT_FLOAT_EQ(again.particles[0].slide_speed, 0.12f + 0.115f * (r.r2 + 1.0f));
}

TEST_F(WaterEntry, TheAdvanceRunsTheClocksToTwoAndDropsEndedParticlesInOrder) {
    WaterEffects fx;
    fx.event_timer = 1.99f;
    fx.dive_timer = 0.5f;
    for (const float life : {1.0f, 0.01f, 1.0f}) {
        WaterParticle p;
        p.kind = 0;
        p.lifetime = life;
        p.position = wet_feet() + glm::vec3(0.0f, 5.0f, 0.0f);
        p.size = life;
        fx.particles.push_back(p);
    }
    advance_water_effects(fx, *world_, wet_feet(), 0.0f, glm::vec3(0.0f), 0.0f);
    EXPECT_EQ(fx.event_timer, 2.0f);
    EXPECT_NEAR(fx.dive_timer, 0.5f + 1.0f / 60.0f, 1e-6f);
    ASSERT_EQ(fx.particles.size(), 2u);
    // A droplet falls by 9.81 m/s² and spins 0.045 a step.
    EXPECT_NEAR(fx.particles[0].velocity.y, -9.81f / 60.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fx.particles[0].spin, 0.045f);
}

TEST(WaterEntryTick, TheGameTickSplashesTheBodyIntoWaterAndRunsItsParticles) {
    world::World w = make_test_world(7412);
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    fill(w, kAreaX + 2, kAreaX + 4, kAreaY + 1, kAreaY + 2, kAreaZ - 1, kAreaZ + 1, world::Block::Water);
    FrameInput input;
    // Dry ticks first: the splash clock runs past its 0.12 s wait.
    for (int i = 0; i < 10; ++i)
        game_tick(g, w, input);
    ASSERT_FALSE(g.effects.water.was_in_water);
    EXPECT_GT(g.effects.water.event_timer, 0.12f);
    g.player.position = g.player.prev_position = {kAreaX + 3.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    game_tick(g, w, input);
    bool entered = false;
    for (const SoundCue& cue : g.events.sounds)
        entered = entered || cue.name == "water_enter";
    EXPECT_TRUE(entered);
    EXPECT_TRUE(g.effects.water.was_in_water);
    ASSERT_GE(g.effects.water.particles.size(), 12u);
    const float age = g.effects.water.particles[0].age;
    game_tick(g, w, input);
    ASSERT_FALSE(g.effects.water.particles.empty());
    EXPECT_GT(g.effects.water.particles[0].age, age);
}

}  // namespace
}  // namespace mf::game
