#include "world/stream/edits/game_edits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// A Moon world: cheap terrain and a closed floor everywhere.
World game_edits_world() {
    return World::create(8107, ForestGenerator::Models, WorldKind::Moon, 2, 1);
}

constexpr int32_t kHigh = 400;  // far above any Moon relief: air until edited

TEST(GameEdits, GrassAndOpaqueBlocksFollowTheGroundRules) {
    World w = game_edits_world();
    // Grass placed under Stone is stored as Dirt; under Glass it stays Grass.
    put_block(w, {0, kHigh + 1, 0}, Block::Stone, 0);
    put_block(w, {1, kHigh + 1, 0}, Block::Glass, 0);
    EXPECT_TRUE(set_block_by_game(w, {0, kHigh, 0}, Block::Grass));
    EXPECT_TRUE(set_block_by_game(w, {1, kHigh, 0}, Block::Grass));
    EXPECT_EQ(block_at(w, {0, kHigh, 0}), Block::Dirt);
    EXPECT_EQ(block_at(w, {1, kHigh, 0}), Block::Grass);

    // Stone put on Grass turns exactly the cell below into Dirt; Glass leaves the Grass.
    put_block(w, {4, kHigh - 1, 0}, Block::Grass, 0);
    put_block(w, {4, kHigh - 2, 0}, Block::Grass, 0);
    put_block(w, {5, kHigh - 1, 0}, Block::Grass, 0);
    EXPECT_TRUE(set_block_by_game(w, {4, kHigh, 0}, Block::Stone));
    EXPECT_TRUE(set_block_by_game(w, {5, kHigh, 0}, Block::Glass));
    EXPECT_EQ(block_at(w, {4, kHigh, 0}), Block::Stone);
    EXPECT_EQ(block_at(w, {4, kHigh - 1, 0}), Block::Dirt);
    EXPECT_EQ(block_at(w, {4, kHigh - 2, 0}), Block::Grass);
    EXPECT_EQ(block_at(w, {5, kHigh - 1, 0}), Block::Grass);
}

TEST(GameEdits, WritesStayInsideTheWorldLimits) {
    World w = game_edits_world();
    const struct {
        BlockPos at;
        bool written;
    } cases[] = {
        {{1'048'576, kHigh, 0}, true},
        {{1'048'577, kHigh, 0}, false},
        {{-1'048'576, kHigh, 0}, true},
        {{-1'048'577, kHigh, 0}, false},
        {{0, kHigh, 1'048'576}, true},
        {{0, kHigh, 1'048'577}, false},
        {{0, kHigh, -1'048'577}, false},
        {{0, 1023, 0}, true},
        {{0, 1024, 0}, false},
        {{0, -59, 3}, true},
        {{0, -60, 3}, false},
        {{0, -61, 3}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set_block_by_game(w, c.at, Block::Brick), c.written)
            << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_EQ(w.collect_edits().size() != 0, c.written) << c.at.x << " " << c.at.y << " " << c.at.z;
        w.replace_edits({});
    }
}

TEST(GameEdits, BrokenSeaIceLetsTheWaterBackInBelowTheLevel) {
    World w = game_edits_world();
    // Below a water level of 4 or more the threshold is the level itself, else 3.
    int32_t x = 10;
    while (x < 5000 && sample_column_cached(w.seed(), x, 0).water_level >= 4)
        ++x;
    ASSERT_LT(x, 5000);
    const struct {
        int32_t y;
        Block below;
        Block left;
    } cases[] = {
        {2, Block::Water, Block::Water}, {3, Block::Water, Block::Air}, {2, Block::Stone, Block::Air}};
    for (const auto& c : cases) {
        w.replace_edits({{{x, c.y - 1, 0}, c.below}, {{x, c.y, 0}, Block::PackedIce}});
        EXPECT_TRUE(set_block_by_game(w, {x, c.y, 0}, Block::Air)) << c.y;
        EXPECT_EQ(block_at(w, {x, c.y, 0}), c.left) << c.y << " over " << block_name(c.below);
    }
}

// A saved form comes back only where it fits the restored block.
TEST(GameEdits, SavedFormsComeBackOnlyOnBlocksTheyFit) {
    World w = game_edits_world();
    const struct {
        Block block;
        uint8_t aux;
        bool kept;
    } cases[] = {
        {Block::Stone, 1, true},    {Block::Stone, 10, true},   {Block::Stone, 11, false},
        {Block::Stone, 217, false}, {Block::Stone, 218, true},  {Block::Stone, 221, true},
        {Block::Stone, 222, false}, {Block::Stone, 245, false}, {Block::Water, 240, false},
        {Block::Water, 241, true},  {Block::Water, 248, true},  {Block::Water, 249, false},
        {Block::Water, 218, false}, {Block::Lava, 245, true},   {Block::Lava, 5, false},
        {Block::Air, 5, false},
    };
    std::vector<BlockEdit> edits;
    std::vector<std::pair<BlockPos, uint8_t>> forms;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const BlockPos p{3 * i, kHigh, 7};
        if (cases[i].block != Block::Air) edits.push_back({p, cases[i].block});
        forms.push_back({p, cases[i].aux});
    }
    w.replace_edits(edits);
    restore_forms(w, forms);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const BlockPos p{3 * i, kHigh, 7};
        EXPECT_EQ(w.aux_at(p), cases[i].kept ? cases[i].aux : 0)
            << block_name(cases[i].block) << " " << int(cases[i].aux);
        EXPECT_EQ(block_at(w, p), cases[i].block);
    }
}

TEST(GameEdits, PropsAreFoundByTheirWholeIdentityAndRootsByKindAndReach) {
    World w = game_edits_world();
    // Two props in one cell, told apart by their index.
    place_ground_prop(w, {kExposedRootsKind, {0, 0, 1}, {2.0f, 50.0f, 3.0f}, 1.0f, true});
    place_ground_prop(w, {3, {0, 0, 2}, {2.0f, 50.0f, 3.0f}, 1.0f, true});
    place_ground_prop(w, {kExposedRootsKind, {0, 0, 3}, {4.0f, 50.0f, 3.0f}, 1.0f, true});
    place_ground_prop(w, {kExposedRootsKind, {0, 0, 4}, {2.0f, 50.0f, 3.0f}, 1.0f, false});
    const auto second = ground_prop_at(w, {0, 0, 2});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->kind, 3);
    EXPECT_EQ(ground_prop_at(w, {0, 0, 1})->kind, kExposedRootsKind);
    EXPECT_FALSE(ground_prop_at(w, {0, 0, 4}).has_value());  // not standing
    EXPECT_FALSE(ground_prop_at(w, {0, 0, 5}).has_value());

    const auto ids = [](const std::vector<GroundPropRecord>& props) {
        std::vector<int32_t> out;
        for (const auto& p : props)
            out.push_back(p.cell.z);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Radius 0: only the standing roots exactly at the point; radius 2 reaches the one 2 away.
    EXPECT_EQ(ids(exposed_roots_near(w, {2.0f, 50.0f, 3.0f}, 0.0f)), (std::vector<int32_t>{1}));
    EXPECT_EQ(ids(exposed_roots_near(w, {2.0f, 50.0f, 3.0f}, 2.0f)), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(ids(exposed_roots_near(w, {2.0f, 50.0f, 3.0f}, 1.99f)), (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace mf::world
