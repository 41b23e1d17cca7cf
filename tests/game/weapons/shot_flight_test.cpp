// The shots' own flight: how long a stuck nail or flare stays, the embers and smoke of a burning
// flare by the tick, and the report of an explosion by its radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "game/core/events.h"
#include "game/destruction/effect_store.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/weapons_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

const GunSpec& flight_gun(std::string_view id) {
    for (const GunSpec& g : gun_catalog().guns)
        if (g.id == id) return g;
    ADD_FAILURE() << "no gun " << id;
    return gun_catalog().guns.front();
}

size_t particles_of(const EffectStore& store, uint32_t material) {
    return static_cast<size_t>(
        std::count_if(store.particles.begin(), store.particles.end(),
                      [&](const EffectParticle& p) { return p.material == material; }));
}

// A stuck flare burns 9 s, a stuck nail or harpoon stays 6 s, counted from when it stuck.
TEST(ShotFlight, StuckShotsStayTheirTime) {
    struct Case {
        std::string_view id;
        int ticks;  // of stuck time
    };
    for (const Case c : {Case{"flare-pistol", 540}, Case{"nail-gun", 360}, Case{"harpoon-gun", 360}}) {
        SCOPED_TRACE(c.id);
        const GunSpec& gun = flight_gun(c.id);
        Shot shot;
        shot.gun = gun.index;
        shot.state = 1;
        shot.age = 0.5f;
        EffectStore store;
        int kept = 0;
        while (kept < 2000 && step_stuck_shot(store, shot, gun)) {
            ++kept;
            shot.age += kTick;
        }
        // The sum of the ticks may land a hair either side of the limit.
        EXPECT_GE(kept + 1, c.ticks - 1);
        EXPECT_LE(kept + 1, c.ticks + 1);
    }
}

// A burning flare throws an ember on every second tick of its age and a puff of smoke on every
// seventh, counting whole ticks of the shot's age.
TEST(ShotFlight, ABurningFlareSparksEveryOtherTickAndSmokesEverySeventh) {
    const GunSpec& gun = flight_gun("flare-pistol");
    ASSERT_EQ(gun.tracer, "flare");
    Shot shot;
    shot.gun = gun.index;
    shot.state = 1;
    shot.position = {3.0f, 4.0f, 5.0f};
    EffectStore store;
    for (int f = 0; f < 30; ++f) {
        SCOPED_TRACE(f);
        shot.age = (static_cast<float>(f) + 0.5f) / 60.0f;  // halfway through the tick
        const size_t embers = particles_of(store, kGlowParticle), smoke = particles_of(store, kSmokeParticle);
        ASSERT_TRUE(step_stuck_shot(store, shot, gun));
        EXPECT_EQ(particles_of(store, kGlowParticle) - embers, f % 2 == 0 ? 1u : 0u);
        EXPECT_EQ(particles_of(store, kSmokeParticle) - smoke, f % 7 == 0 ? 1u : 0u);
    }
    EXPECT_EQ(shot.position, glm::vec3(3.0f, 4.0f, 5.0f)) << "a stuck shot stays put";
}

// A steam impact breathes six grey-white puffs of 0.06 off the face, each living 1.1 s and rising
// off it at 1.2 along the normal and 0.6 up, give or take 0.5 per axis.
TEST(ShotFlight, SteamImpactsBreatheSixGreyWhitePuffs) {
    const glm::vec3 H{4.0f, 2.0f, 6.0f}, n{0.0f, 0.0f, 1.0f};
    EffectStore store;
    impact_burst(store, "steam", H, n, {3.0f, 0.4f, 0.2f}, {0.1f, 0.5f, 0.05f, 1.0f});
    ASSERT_GE(store.particles.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const EffectParticle& p = store.particles[i];
        EXPECT_EQ(p.material, kSmokeParticle);
        EXPECT_NEAR(p.color[0] / p.color[2], 0.85f / 0.9f, 1e-5f);
        EXPECT_NEAR(p.color[1] / p.color[2], 0.87f / 0.9f, 1e-5f);
        EXPECT_GE(p.color[2], 0.9f * 0.82f - 1e-5f);
        EXPECT_LE(p.color[2], 0.9f * 1.06f + 1e-5f);
        EXPECT_FLOAT_EQ(p.life, 1.1f);
        EXPECT_EQ(p.size, glm::vec3(0.06f));
        EXPECT_EQ(p.position, H + 0.05f * n);
        EXPECT_GE(p.velocity.z, 1.2f - 0.5f - 1e-5f);
        EXPECT_LE(p.velocity.z, 1.2f + 0.5f + 1e-5f);
        EXPECT_GE(p.velocity.y, 0.6f - 0.5f - 1e-5f);
        EXPECT_LE(p.velocity.y, 0.6f + 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(p.velocity.x), 0.5f + 1e-5f);
    }
}

// In open air each step leaves its tracer's trail from the drawn point, which slides from the
// muzzle onto the path by e^(−0.25 × travelled): flares and sparks an ember, rockets three puffs
// spread along the step and smoke trails one; plain tracers nothing.
TEST(ShotFlight, EachTracerLeavesItsTrailAlongTheStep) {
    world::World w = testing::make_test_world();
    struct Case {
        std::string_view id;
        size_t embers, puffs;
    };
    for (const Case c : {Case{"flare-pistol", 1, 0}, Case{"clockwork-repeater", 1, 0},
                         Case{"rocket-launcher", 0, 3}, Case{"grenade-pistol", 0, 1}, Case{"kalash", 0, 0}}) {
        SCOPED_TRACE(c.id);
        const GunSpec& gun = flight_gun(c.id);
        Shot shot;
        shot.gun = gun.index;
        shot.position = {testing::kAreaX + 0.5f, testing::kAreaY + 40.0f, testing::kAreaZ + 0.5f};
        shot.velocity = {0.0f, 0.0f, -gun.velocity};
        shot.muzzle_offset = {0.3f, -0.2f, 0.0f};
        shot.travelled = 4.0f;
        const glm::vec3 P0 = shot.position;
        const glm::vec3 drawn = P0 + shot.muzzle_offset * std::exp(-1.0f);
        EffectStore store;
        std::vector<ShotBlast> blasts;
        std::vector<ShotImpact> impacts;
        const ShotFlight flight = fly_shot(store, w, shot, blasts, impacts);
        ASSERT_TRUE(flight.flying);
        EXPECT_EQ(particles_of(store, kGlowParticle), c.embers);
        EXPECT_EQ(particles_of(store, kSmokeParticle), c.puffs);
        size_t puff = 0;
        for (const EffectParticle& p : store.particles) {
            if (p.material == kGlowParticle) {
                EXPECT_LT(glm::distance(p.position, drawn), 1e-4f);
            } else if (p.material == kSmokeParticle) {
                const glm::vec3 want = drawn + (flight.to - flight.from) * (float(puff) / float(c.puffs));
                EXPECT_LE(glm::distance(p.position, want), 0.03f * std::sqrt(3.0f) + 2e-3f) << puff;
                ++puff;
            }
        }
    }
}

// Nails, harpoons and flares stick 0.06 out from the face they strike (a flare sounds its burn
// once); every other shot that meets a wall is gone.
TEST(ShotFlight, NailsHarpoonsAndFlaresStickInTheWall) {
    world::World w = testing::make_test_world();
    const int32_t wall_z = testing::kAreaZ - 3;
    testing::fill(w, testing::kAreaX - 2, testing::kAreaX + 2, testing::kAreaY, testing::kAreaY + 4, wall_z,
                  wall_z, world::Block::Stone);
    struct Case {
        std::string_view id;
        bool sticks;
        int burns;
    };
    for (const Case c :
         {Case{"nail-gun", true, 0}, Case{"rivet-gun", true, 0}, Case{"harpoon-gun", true, 0},
          Case{"flare-pistol", true, 1}, Case{"kalash", false, 0}, Case{"clockwork-repeater", false, 0}}) {
        SCOPED_TRACE(c.id);
        const GunSpec& gun = flight_gun(c.id);
        Shot shot;
        shot.gun = gun.index;
        shot.position = {testing::kAreaX + 0.5f, testing::kAreaY + 2.5f, testing::kAreaZ + 0.5f};
        shot.velocity = {0.0f, 0.0f, -std::max(gun.velocity, 240.0f)};  // the wall within the first step
        EffectStore store;
        Events events;
        std::vector<ShotBlast> blasts;
        std::vector<ShotImpact> impacts;
        const ShotFlight flight = fly_shot(store, w, shot, blasts, impacts);
        ASSERT_TRUE(flight.flying);
        ASSERT_GT(flight.solid, 0) << "the step reaches the wall";
        const bool kept = shot_meets_block(store, events, shot, flight, blasts, impacts);
        ASSERT_EQ(impacts.size(), 1u);
        EXPECT_EQ(impacts[0].kind, 0);
        EXPECT_EQ(impacts[0].normal, glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(kept, c.sticks);
        EXPECT_EQ(shot.state, c.sticks ? 1u : 0u);
        if (c.sticks) {
            EXPECT_LT(glm::distance(shot.position, impacts[0].point + glm::vec3(0.0f, 0.0f, 0.06f)), 1e-4f);
            EXPECT_EQ(shot.stuck_time, 0.0f);
        }
        int burns = 0;
        for (const auto& cue : events.sounds)
            if (cue.name == "gun_flare_burn") {
                ++burns;
                EXPECT_FLOAT_EQ(cue.volume, 0.6f);
                EXPECT_EQ(cue.position, impacts[0].point);
            }
        EXPECT_EQ(burns, c.burns);
    }
}

}  // namespace
}  // namespace mf::game
