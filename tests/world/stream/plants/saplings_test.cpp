#include "world/stream/plants/saplings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/empty_spot.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kY = 100;

World small_world() {
    World w = World::create(5150, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    const ChunkKey k = chunk_key_of(kX, kZ);
    state_of(w).loaded.try_emplace(k, k);
    return w;
}

// A tree at (kX + 0.5, kY, kZ + 0.5) scaled to the given height in metres.
PlacedTree tree_of_height(float metres, uint8_t species = 1) {
    PlacedTree t;
    t.cell_x = kX;
    t.cell_z = kZ;
    t.x = kX + 0.5f;
    t.y = static_cast<float>(kY);
    t.z = kZ + 0.5f;
    t.species = species;
    t.size_class = 6;  // size row 2
    t.scale = metres / (tree_dimensions(species).height * tree_size_row(t.size_class).height);
    return t;
}

TEST(Saplings, GrowthStepsStagesAndTheLightRefresh) {
    World w = small_world();
    WorldState& ws = state_of(w);

    // Without saplings the light timer stays and the flag is not touched.
    advance_saplings_and_foliage(w, {0, 0, 0}, kStep);
    EXPECT_EQ(ws.sapling_light_timer, 0.0f);
    EXPECT_FALSE(ws.saplings_changed);

    // In full light a step gains (0.55 + 0.45) / 5040 / 60: 0.249998 passes into stage 1, 0.2499 not.
    const struct {
        float growth;
        float light;
        bool changes;
    } cases[] = {{0.249998f, 1.0f, true},
                 {0.2499f, 1.0f, false},
                 {1.0f, 1.0f, false},
                 {0.749997f, 0.25f, false},
                 {0.749997f, 1.0f, true}};
    for (const auto& c : cases) {
        ws.saplings = {{{kX + 3, kY, kZ + 3}, c.growth, c.light}};
        ws.saplings_changed = false;
        ws.sapling_light_timer = 0.0f;
        advance_saplings_and_foliage(w, {0, 0, 0}, kStep);
        EXPECT_EQ(ws.saplings_changed, c.changes) << c.growth << " at light " << c.light;
        const float gained = (c.light * 0.55f + 0.45f) / 5040.0f * kStep;
        EXPECT_FLOAT_EQ(ws.saplings[0].growth, std::min(c.growth + gained, 1.0f)) << c.growth;
    }

    // Every 5 s the light of a sapling in a loaded chunk is measured again; one whose chunk is
    // away keeps its stored light and grows by it.
    const BlockPos away{kX + 4000, kY, kZ};
    ws.saplings = {{{kX + 3, kY, kZ + 3}, 0.0f, 0.3f}, {away, 0.0f, 0.3f}};
    ws.sapling_light_timer = 4.98f;
    advance_saplings_and_foliage(w, {0, 0, 0}, kStep);  // 4.9967 s: not yet
    EXPECT_EQ(ws.saplings[0].light, 0.3f);
    advance_saplings_and_foliage(w, {0, 0, 0}, kStep);  // past 5 s
    EXPECT_EQ(ws.saplings[0].light, sapling_light_at(w, ws.saplings[0].cell));
    EXPECT_NE(ws.saplings[0].light, 0.3f);
    EXPECT_EQ(ws.saplings[1].light, 0.3f);
    EXPECT_EQ(ws.sapling_light_timer, 0.0f);
    EXPECT_NEAR(ws.saplings[1].growth, 2 * (0.3f * 0.55f + 0.45f) / 5040.0f * kStep, 1e-11f);
}

TEST(TreeCrowns, ThePlayerPushesACrownWhichSpringsBackAndComesToRest) {
    World w = small_world();
    WorldState& ws = state_of(w);
    const PlacedTree small = tree_of_height(3.0f);  // fully pliant: k = 0.42
    ws.trees.standing = {small};
    const TreeKey key{small.cell_x, small.cell_z};

    // The contact is the point's depth in the crown, full at the trunk: standing on its axis,
    // where no direction leads away, pushes the crown along (-1, 0).
    EXPECT_EQ(advance_saplings_and_foliage(w, {small.x, small.y, small.z}, kStep), 1.0f);
    ASSERT_NE(tree_bend(w, key), nullptr);
    EXPECT_FLOAT_EQ(tree_bend(w, key)->velocity[0], -0.42f * 46.0f * kStep);
    EXPECT_EQ(tree_bend(w, key)->velocity[1], 0.0f);
    ws.bends.clear();

    // Half a metre west of the trunk the crown is pushed west by its foliage depth; a step of
    // 0.2 s is integrated as 0.05 s.
    const std::array<float, 3> west{small.x - 0.5f, small.y, small.z};
    const float near = crown_contact(small, west);
    ASSERT_GT(near, 0.5f);
    EXPECT_FLOAT_EQ(advance_saplings_and_foliage(w, west, 0.2f), near);
    ASSERT_NE(tree_bend(w, key), nullptr);
    EXPECT_FLOAT_EQ(tree_bend(w, key)->velocity[0], -0.42f * near * 46.0f * 0.05f);
    EXPECT_FLOAT_EQ(tree_bend(w, key)->offset[0], -0.42f * near * 46.0f * 0.05f * 0.05f);
    EXPECT_EQ(tree_bend(w, key)->offset[1], 0.0f);

    // A stiff tree (9 m or more) is pushed at 0.35 × 0.42, away from the player, once the player
    // is within 1.9 m below its crown.
    ws.bends.clear();
    ws.trees.standing = {tree_of_height(12.0f)};
    const std::array<float, 3> under{small.x, small.y, small.z + 2.0f};
    EXPECT_EQ(advance_saplings_and_foliage(w, under, kStep), 0.0f);
    const std::array<float, 3> inside{small.x, small.y + 3.0f, small.z + 2.0f};
    const float c = crown_contact(ws.trees.standing[0], inside);
    ASSERT_GT(c, 0.0f);
    advance_saplings_and_foliage(w, inside, kStep);
    ASSERT_NE(tree_bend(w, key), nullptr);
    EXPECT_FLOAT_EQ(tree_bend(w, key)->velocity[1], 0.35f * 0.42f * c * 46.0f * kStep);
    EXPECT_EQ(tree_bend(w, key)->velocity[0], 0.0f);

    // Released at (0.3, 0) with no tree in reach, the crown swings back and its entry goes once
    // it is at rest; the call finds no contact.
    ws.trees.standing.clear();
    ws.bends.clear();
    ws.bends[key] = TreeBend{{0.3f, 0.0f}, {0.0f, 0.0f}};
    EXPECT_EQ(advance_saplings_and_foliage(w, {small.x, small.y, small.z}, kStep), 0.0f);
    EXPECT_FLOAT_EQ(tree_bend(w, key)->velocity[0], -0.3f * 46.0f * kStep);
    bool crossed = false;
    int steps = 1;
    while (tree_bend(w, key) && steps < 6000) {
        advance_saplings_and_foliage(w, {small.x, small.y, small.z}, kStep);
        if (tree_bend(w, key) && tree_bend(w, key)->offset[0] < 0.0f) crossed = true;
        ++steps;
    }
    EXPECT_EQ(tree_bend(w, key), nullptr);
    EXPECT_TRUE(crossed);  // it swings past the rest point before settling
    EXPECT_LT(steps, 600);
}

}  // namespace
}  // namespace mf::world
