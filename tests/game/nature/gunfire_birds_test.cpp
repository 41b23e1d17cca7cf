// Gunfire raises birds from the tree tops around the shot, and a blast's beasts cry out once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/creatures/living/creature.h"
#include "game/creatures/startle.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaZ;

// Every column within `half` of the area's corner gets `top` two above its ground.
void canopy(world::World& w, int32_t half, world::Block top) {
    for (int32_t x = kAreaX - half; x <= kAreaX + half; ++x)
        for (int32_t z = kAreaZ - half; z <= kAreaZ + half; ++z)
            world::put_block(w, {x, world::world_height_at(w, x, z) + 2, z}, top, 0);
}

glm::vec3 centre_of(const world::World& w) {
    return {kAreaX + 0.5f, float(world::world_height_at(w, kAreaX, kAreaZ)), kAreaZ + 0.5f};
}

TEST(GroundRingSpots, LeafTopsOnRingsOfThree) {
    world::World leaves = testing::make_test_world();
    canopy(leaves, 10, world::Block::Leaves);
    world::World grass = testing::make_test_world();
    canopy(grass, 10, world::Block::Grass);
    const glm::vec3 c = centre_of(leaves);
    struct Case {
        const char* what;
        const world::World* world;
        float radius;
        size_t max;
        size_t found;
    };
    const Case cases[] = {
        {"under three", &leaves, 2.9f, 50, 0},    {"one ring", &leaves, 3.0f, 50, 8},
        {"two rings", &leaves, 6.5f, 50, 8 + 12}, {"cut at the count", &leaves, 6.5f, 5, 5},
        {"grass tops", &grass, 6.5f, 50, 0},      {"no radius", &leaves, std::nanf(""), 50, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto spots = find_ground_ring_spots(*k.world, c, k.radius, k.max);
        ASSERT_EQ(spots.size(), k.found);
        for (const glm::vec3& s : spots) {
            const int32_t x = int32_t(std::floor(s.x)), z = int32_t(std::floor(s.z));
            EXPECT_EQ(s.x - float(x), 0.5f);
            EXPECT_EQ(s.y, float(world::world_height_at(*k.world, x, z) + 3));  // on top of the leaves
            const float r = std::hypot(float(x - kAreaX), float(z - kAreaZ));
            EXPECT_LE(r, 6.0f + 0.01f);
        }
    }
}

TEST(GunfireBirds, AFlockRisesUpToTwentyFourAtOnce) {
    world::World w = testing::make_test_world();
    canopy(w, 30, world::Block::Leaves);
    const glm::vec3 O = centre_of(w);
    CreaturesState night;
    uint64_t serial = 0;
    // Loudness 1: trunc(1 × 10 + 4) birds, heard within 60, from rings out to 27.
    EXPECT_EQ(raise_birds(night, w, O, 60.0f, 1.0f, serial, w.seed(), 100), 14u);
    EXPECT_EQ(serial, 14u);
    ASSERT_EQ(night.creatures.size(), 14u);
    std::set<uint64_t> ids;
    for (size_t k = 0; k < night.creatures.size(); ++k) {
        const Creature& b = night.creatures[k];
        EXPECT_EQ(b.kind, 21) << "a crow by night";
        EXPECT_TRUE(b.raised_by_gunfire);
        EXPECT_EQ(b.state, kTakeOff);
        EXPECT_EQ(b.speed, 10.0f);
        EXPECT_NE(b.id & (uint64_t(1) << 62), 0u);
        ids.insert(b.id);
        // It flies away from the shot, 95 out.
        const glm::vec2 away = glm::normalize(glm::vec2(b.position.x - O.x, b.position.z - O.z));
        EXPECT_NEAR(b.goal.x, O.x + 95.0f * away.x, 1e-3f);
        EXPECT_NEAR(b.goal.z, O.z + 95.0f * away.y, 1e-3f);
    }
    EXPECT_EQ(ids.size(), 14u);

    // Twenty alive leave room for four; with twenty-four none rise.
    night.creatures.resize(20, night.creatures.front());
    EXPECT_EQ(raise_birds(night, w, O, 60.0f, 1.0f, serial, w.seed(), 100), 4u);
    EXPECT_EQ(raise_birds(night, w, O, 60.0f, 1.6f, serial, w.seed(), 100), 0u);
    night.creatures[0].health = 0;  // the dead do not count
    EXPECT_EQ(raise_birds(night, w, O, 60.0f, 1.0f, serial, w.seed(), 100), 1u);

    // By day sparrows, robins and crows, the same on every run.
    CreaturesState day, again;
    uint64_t s1 = 0, s2 = 0;
    raise_birds(day, w, O, 60.0f, 1.6f, s1, w.seed(), 720);
    raise_birds(again, w, O, 60.0f, 1.6f, s2, w.seed(), 720);
    ASSERT_EQ(day.creatures.size(), 20u);
    std::set<uint16_t> kinds;
    for (size_t k = 0; k < day.creatures.size(); ++k) {
        kinds.insert(day.creatures[k].kind);
        EXPECT_EQ(day.creatures[k].id, again.creatures[k].id);
    }
    EXPECT_TRUE(
        std::all_of(kinds.begin(), kinds.end(), [](uint16_t k) { return k == 21 || k == 23 || k == 24; }));
    EXPECT_GT(kinds.size(), 1u);
}

TEST(GunfireBirds, TheGunStageCountsThemWhileTheCreaturesRun) {
    for (const uint8_t bestiary : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(bestiary));
        world::World w = testing::make_test_world();
        canopy(w, 30, world::Block::Leaves);
        Game g;
        g.creatures.bestiary = bestiary;
        g.weapons.gun.gunshot_fired = 1;
        g.weapons.gun.gunshot_loudness = 0.5f;  // 9 birds
        g.weapons.gun.gunshot_origin = centre_of(w);
        testing::run_tick_stage(g, w, "advance_guns");
        EXPECT_EQ(g.weapons.gun.raised_count, bestiary == 1 ? 9u : 0u);
        EXPECT_EQ(g.creatures.creatures.size(), bestiary == 1 ? 9u : 0u);
    }
}

}  // namespace
}  // namespace mf::game
