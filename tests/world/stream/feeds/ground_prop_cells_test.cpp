// The ground props streaming keeps: the cell payload (spawn clearance, trees, snow), the keep
// radius, the standing check against the live blocks with the solid list, and what the game asks
// of them (aim ray, taking, the broken set).
#include "world/stream/feeds/ground_prop_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "base/num.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_layout.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

constexpr uint64_t kGroundPropCellsSeed = 12345;

// Cell (400, 400): far from the spawn, in chunks loaded empty, so the only blocks are the ones a
// test writes.
constexpr int32_t kCell = 400;
constexpr int32_t kCellsX = kCell * kGroundPropTile;
constexpr int32_t kCellsY = 100;

World cells_empty_world() {
    World w = World::create(kGroundPropCellsSeed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    const ChunkKey lo = chunk_key_of(kCellsX - 100, kCellsX - 100);
    const ChunkKey hi = chunk_key_of(kCellsX + 100, kCellsX + 100);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    return w;
}

// A prop of `kind` over one column of cell (kCell, kCell), resting on Grass at level kY.
GroundProp prop_of(uint16_t kind, int32_t index, int32_t dx = 3) {
    GroundProp p;
    p.cells = {{kCellsX + dx, kCellsX + 3, Block::Grass}};
    p.tile_x = kCell;
    p.tile_z = kCell;
    p.index = index;
    p.x = kCellsX + dx + 0.5f;
    p.y = static_cast<float>(kCellsY);
    p.z = kCellsX + 3.5f;
    p.ground_y = kCellsY;
    p.height_blocks = 2;
    p.kind = kind;
    return p;
}

// Runs a pass that checks every cached prop (a focus change forces it).
void checked_pass(World& w) {
    state_of(w).ground_prop_cells.focus_cell.reset();
    update_ground_prop_cells(w, kCellsX + 6.0f, kCellsX + 6.0f);
}

TEST(GroundPropCells, SpawnClearanceIsSixBlocks) {
    register_world_kind(kGroundPropCellsSeed, WorldKind::Biomes);
    // A cell with a prop, and its props with nothing else dropped (no forest, no spawn nearby).
    GroundPropContext ctx{kGroundPropCellsSeed, {1e6f, 0.0f, 1e6f}, ForestGenerator::Legacy};
    CellKey cell{0, 0};
    GroundPropList all;
    for (int32_t t = 0; all.empty(); ++t) {
        cell = {t, 2 * t};
        all = ground_props_of_cell(ctx, cell);
        ASSERT_LT(t, 200);
    }
    const GroundProp& p = all.front();
    const auto kept_with_spawn_at = [&](float dz) {
        ctx.spawn_point = {p.x, 0.0f, p.z + dz};
        const GroundPropList list = ground_props_of_cell(ctx, cell);
        return std::any_of(list.begin(), list.end(), [&](const GroundProp& q) { return q.index == p.index; });
    };
    EXPECT_FALSE(kept_with_spawn_at(0.0f));
    EXPECT_FALSE(kept_with_spawn_at(6.0f));
    EXPECT_TRUE(kept_with_spawn_at(6.01f));
}

TEST(GroundPropCells, ModelTreesClearTheirGround) {
    register_world_kind(kGroundPropCellsSeed, WorldKind::Biomes);
    const GroundPropContext legacy{kGroundPropCellsSeed, {1e6f, 0.0f, 1e6f}, ForestGenerator::Legacy};
    GroundPropContext models = legacy;
    models.forest = ForestGenerator::Models;
    int removed = 0;
    for (int32_t t = -20; t < 20; ++t) {
        const CellKey cell{t, -t / 2};
        const GroundPropList all = ground_props_of_cell(legacy, cell);
        const GroundPropList cleared = ground_props_of_cell(models, cell);
        removed += static_cast<int>(all.size() - cleared.size());
        for (const GroundProp& p : cleared) {
            const GroundPropSize& s = ground_prop_sizes()[p.kind];
            const float reach = std::hypot(p.scale * s.half_x, p.scale * s.half_z);
            for (const PlacedTree& tree : trees_around(kGroundPropCellsSeed, p.x, p.z, reach + 8.0f)) {
                const float trunk = tree.scale * tree_size_row(tree.size_class).width *
                                    tree_dimensions(tree.species).trunk_half;
                EXPECT_GE(std::hypot(tree.x - p.x, tree.z - p.z), trunk + reach + 0.35f);
            }
        }
    }
    EXPECT_GT(removed, 0);
}

TEST(GroundPropCells, SnowyPropsUnlessATreeStandsOnGreenGround) {
    register_world_kind(kGroundPropCellsSeed, WorldKind::Biomes);
    auto props_on = [](std::initializer_list<Block> under) {
        GroundPropList list(1);
        for (const Block b : under)
            list[0].cells.push_back({0, 0, b});
        return list;
    };
    // Far out at sea: no tree within 44 blocks.
    CellKey sea{0, 0};
    for (int32_t t = 100; t < 2000; t += 7) {
        const Column c = sample_column_cached(kGroundPropCellsSeed, 12 * t + 6, 6);
        if (c.height < -10 && trees_around(kGroundPropCellsSeed, 12 * t + 6.0f, 6.0f, 50.0f).empty()) {
            sea = {t, 0};
            break;
        }
    }
    ASSERT_NE(sea.x, 0) << "no open sea found";
    struct Case {
        const char* name;
        GroundPropList props;
        uint8_t snowy;
    } cases[] = {
        {"snow", props_on({Block::Snow, Block::Snow}), 1},
        {"snow and ice", props_on({Block::Snow, Block::PackedIce}), 1},
        {"snow and grass", props_on({Block::Snow, Block::Grass}), 0},
        {"no support", props_on({}), 1},
    };
    for (Case& c : cases) {
        GroundPropList list = c.props;
        list.push_back(props_on({Block::Snow})[0]);  // one prop on snow lets the search run
        mark_snowy_props(kGroundPropCellsSeed, sea, list);
        EXPECT_EQ(list[0].snowy, c.snowy) << c.name;
    }

    // A tree on green ground within 44 blocks of the cell centre keeps every prop unmarked: a cell
    // whose trees within reach all stand on grass.
    bool found = false;
    for (int32_t t = 0; t < 400 && !found; ++t) {
        for (const PlacedTree& tree : tree_tile_layout(kGroundPropCellsSeed, t, t / 3)) {
            const CellKey cell{base::floor_div(tree.cell_x, 12), base::floor_div(tree.cell_z, 12)};
            const float cx = 12.0f * cell.x + 6.0f, cz = 12.0f * cell.z + 6.0f;
            bool all_grass = true;
            for (const PlacedTree& near : trees_around(kGroundPropCellsSeed, cx, cz, 44.0f)) {
                const Column col = sample_column_cached(kGroundPropCellsSeed, near.cell_x, near.cell_z);
                all_grass = all_grass && col.surface == Block::Grass && col.terrain_class != 0 &&
                            col.height >= 4 && col.height >= col.water_level;
            }
            if (!all_grass) continue;
            GroundPropList list = props_on({Block::Snow});
            mark_snowy_props(kGroundPropCellsSeed, cell, list);
            EXPECT_EQ(list[0].snowy, 0);
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}

TEST(GroundPropCells, KeepsCellsWithinFiveOfTheFocus) {
    World w = cells_empty_world();
    GroundPropCells& s = state_of(w).ground_prop_cells;
    s.focus_cell = CellKey{kCell, kCell};
    for (const int32_t d : {5, 6})
        for (const int32_t sign : {-1, 1})
            s.cells[CellKey{kCell + 1 + sign * d, kCell}] = GroundPropList{};
    // Moving one cell east: cells 5 away from the new focus stay, cells 6 away go.
    update_ground_prop_cells(w, (kCell + 1) * 12.0f + 6.0f, kCell * 12.0f + 6.0f);
    EXPECT_TRUE(s.cells.contains(CellKey{kCell + 1 - 5, kCell}));
    EXPECT_TRUE(s.cells.contains(CellKey{kCell + 1 + 5, kCell}));
    EXPECT_FALSE(s.cells.contains(CellKey{kCell + 1 - 6, kCell}));
    EXPECT_FALSE(s.cells.contains(CellKey{kCell + 1 + 6, kCell}));
}

TEST(GroundPropCells, StandingFollowsTheBlocksAndSolidKindsCollide) {
    World w = cells_empty_world();
    const uint16_t kBoulder = 3, kSaguaro = 75, kBlueberry = 42, kPebbles = 0;
    ASSERT_TRUE(ground_prop_kind_solid(kBoulder));
    ASSERT_TRUE(ground_prop_kind_solid(kSaguaro));
    ASSERT_FALSE(ground_prop_kind_solid(kBlueberry));
    ASSERT_FALSE(ground_prop_kind_solid(kPebbles));
    for (int32_t i = 0; i < 4; ++i)
        put_block(w, {kCellsX + 3 + 2 * i, kCellsY - 1, kCellsX + 3}, Block::Grass, 0);
    checked_pass(w);  // streams the cell in
    // Looked up afresh after every pass: the worker's answers may grow the table.
    auto list = [&]() -> GroundPropList& {
        return state_of(w).ground_prop_cells.cells[CellKey{kCell, kCell}];
    };
    list() = {prop_of(kBoulder, 100, 3), prop_of(kSaguaro, 101, 5), prop_of(kBlueberry, 102, 7),
              prop_of(kPebbles, 103, 9)};
    checked_pass(w);
    auto solid_ids = [&] {
        std::vector<int32_t> ids;
        for (const GroundProp& p : state_of(w).ground_prop_cells.solid_props)
            if (p.tile_x == kCell && p.tile_z == kCell && p.index >= 100) ids.push_back(p.index);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(solid_ids(), (std::vector<int32_t>{100, 101}));
    for (const GroundProp& p : list())
        EXPECT_EQ(p.standing, 1) << p.kind;

    // The ground under the boulder goes: it falls out at the next check.
    put_block(w, {kCellsX + 3, kCellsY - 1, kCellsX + 3}, Block::Air, 0);
    // A block in the saguaro's second level.
    put_block(w, {kCellsX + 5, kCellsY + 1, kCellsX + 3}, Block::Stone, 0);
    checked_pass(w);
    EXPECT_EQ(list()[0].standing, 0);
    EXPECT_EQ(list()[1].standing, 0);
    EXPECT_EQ(list()[2].standing, 1);
    EXPECT_TRUE(solid_ids().empty());
    // The level above its height stays free to use.
    put_block(w, {kCellsX + 5, kCellsY + 1, kCellsX + 3}, Block::Air, 0);
    put_block(w, {kCellsX + 5, kCellsY + 2, kCellsX + 3}, Block::Stone, 0);
    checked_pass(w);
    EXPECT_EQ(solid_ids(), (std::vector<int32_t>{101}));

    // A taken prop never stands again.
    ASSERT_TRUE(take_ground_prop(w, {kCell, kCell, 101}));
    EXPECT_FALSE(take_ground_prop(w, {kCell, kCell, 101}));
    EXPECT_TRUE(solid_ids().empty());
    checked_pass(w);
    EXPECT_EQ(list()[1].standing, 0);
    EXPECT_TRUE(solid_ids().empty());
    EXPECT_TRUE(state_of(w).broken_props.contains(BlockPos{kCell, kCell, 101}));
}

TEST(GroundPropCells, TheGameFindsStreamedProps) {
    World w = cells_empty_world();
    put_block(w, {kCellsX + 3, kCellsY - 1, kCellsX + 3}, Block::Grass, 0);
    checked_pass(w);
    state_of(w).ground_prop_cells.cells[CellKey{kCell, kCell}] = {prop_of(3, 100)};
    checked_pass(w);
    const BlockPos id{kCell, kCell, 100};
    // Looking down at the boulder from above.
    const auto hit =
        ground_prop_ray_hit(w, {kCellsX + 3.5f, kCellsY + 4.0f, kCellsX + 3.5f}, {0.0f, -1.0f, 0.0f}, 8.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->cell, id);
    const auto held = ground_prop_at(w, id);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->kind, 3);
    EXPECT_FLOAT_EQ(held->position[0], kCellsX + 3.5f);
    // The saved broken set, restored: the prop is taken at once and after the next pass.
    replace_broken_props(w, {{id}, {}, {}});
    EXPECT_FALSE(ground_prop_at(w, id));
    update_ground_prop_cells(w, kCellsX + 6.0f, kCellsX + 6.0f);
    EXPECT_FALSE(ground_prop_at(w, id));
    EXPECT_FALSE(
        ground_prop_ray_hit(w, {kCellsX + 3.5f, kCellsY + 4.0f, kCellsX + 3.5f}, {0.0f, -1.0f, 0.0f}, 8.0f));
}

// Streaming fills the cells of the square around the focus from the placement.
TEST(GroundPropCells, StreamingFillsTheSquare) {
    register_world_kind(kGroundPropCellsSeed, WorldKind::Biomes);
    World w = World::create(kGroundPropCellsSeed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    const float x = w.spawn_point()[0] + 200.0f, z = w.spawn_point()[2];
    for (int i = 0; i < 2000 && (state_of(w).ground_prop_cells.busy || i == 0); ++i) {
        stream_world(w, x, 20.0f, z);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(state_of(w).ground_prop_cells.busy);
    const CellKey focus = cell_of_position(x, z, 12);
    EXPECT_EQ(state_of(w).ground_prop_cells.cells.size(), 121u);
    std::size_t props = 0;
    for (const auto& [key, list] : state_of(w).ground_prop_cells.cells) {
        EXPECT_LE(std::max(std::abs(key.x - focus.x), std::abs(key.z - focus.z)), kGroundPropRings);
        const GroundPropContext ctx{kGroundPropCellsSeed, w.spawn_point(), ForestGenerator::Models};
        GroundPropList expected = ground_props_of_cell(ctx, key);
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].index, expected[i].index);
            EXPECT_EQ(list[i].kind, expected[i].kind);
        }
        props += list.size();
    }
    EXPECT_GT(props, 0u);
}

}  // namespace
}  // namespace mf::world
