// The tree feed: tiles kept around the focus, the standing and felled lists with their ground
// checks whatever order the chunks load in, the near refresh, saplings, a tile that leaves and
// comes back, the pump's tree stage, and what the world's fire does with the standing trees.
#include "world/stream/feeds/tree_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "base/num.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/no_chunk_cache.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr uint64_t kTreeFeedSeed = 12345;
// A wooded spot of the seed, well away from the spawn point.
constexpr std::array<float, 3> kFocus{260.5f, 40.0f, -140.5f};

// Smooth mode as asked, no fast motion, and a clock that never reaches a deadline.
CellPassEnv test_env(bool smooth = true) {
    return CellPassEnv{smooth, false, [] { return std::chrono::steady_clock::time_point{}; }};
}

World test_world() {
    return World::create(kTreeFeedSeed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
}

std::size_t tile_trees(const TreeFeed& trees) {
    std::size_t n = 0;
    for (const auto& [key, cell] : trees.cells)
        n += cell.instances.size();
    return n;
}

bool lists(const std::vector<PlacedTree>& list, TreeKey key) {
    return std::any_of(list.begin(), list.end(),
                       [&](const PlacedTree& t) { return t.cell_x == key.first && t.cell_z == key.second; });
}

float tree_distance(const PlacedTree& t, std::array<float, 3> f) {
    return std::hypot(t.x - f[0], t.z - f[2]);
}

// The chunk of the column the tree's trunk stands on.
ChunkKey trunk_chunk(const PlacedTree& t) {
    return chunk_key_of(base::floor_to<int32_t>(t.x), base::floor_to<int32_t>(t.z));
}

// The first standing tree of the layout within `reach` of the focus.
PlacedTree near_tree(const TreeFeed& trees, std::array<float, 3> focus, float reach) {
    for (const PlacedTree& t : trees.standing)
        if (tree_distance(t, focus) <= reach) return t;
    ADD_FAILURE() << "no tree within " << reach;
    return {};
}

void calls(TreeFeed& trees, const World& w, int n, std::array<float, 3> focus, float radius,
           bool smooth = true) {
    for (int i = 0; i < n; ++i)
        update_tree_feed_in(test_env(smooth), trees, w, focus, radius);
}

TEST(TreeFeed, KeepsTheTilesWithinTheRadiusAndSortsFelledTrees) {
    World w = test_world();
    TreeFeed trees;
    // radius 30: K = ceil(30 / 11) + 1 = 4, so 9 × 9 tiles, all within the near rings.
    calls(trees, w, 1, kFocus, 30.0f);
    EXPECT_TRUE(trees.built);
    EXPECT_FALSE(trees.busy);
    EXPECT_EQ(trees.cells.size(), 81u);
    const CellKey centre = *trees.centre;
    for (const auto& [key, cell] : trees.cells) {
        EXPECT_LE(std::max(std::abs(key.x - centre.x), std::abs(key.z - centre.z)), 4);
        EXPECT_EQ(cell.ground.size(), cell.instances.size()) << "smooth mode carries ground heights";
    }
    // Nothing is loaded: every base reads as not loaded, which holds a tree.
    ASSERT_GE(trees.standing.size(), 5u);
    EXPECT_EQ(trees.standing.size(), tile_trees(trees));
    EXPECT_TRUE(trees.felled.empty());

    const PlacedTree far = trees.standing.back();
    state_of(w).felled_trees.insert({far.cell_x, far.cell_z});
    trees.rebuild = true;
    calls(trees, w, 1, kFocus, 30.0f);
    EXPECT_FALSE(trees.rebuild);
    EXPECT_TRUE(lists(trees.felled, {far.cell_x, far.cell_z}));
    EXPECT_FALSE(lists(trees.standing, {far.cell_x, far.cell_z}));
    EXPECT_EQ(trees.standing.size() + trees.felled.size(), tile_trees(trees));

    // The view radius of 12 chunks keeps 27 rings of tiles.
    TreeFeed wide;
    const float radius = (12.0f - 0.17f) * 24.0f;
    update_tree_feed_in(CellPassEnv{false, true, {}}, wide, w, kFocus, radius);
    EXPECT_FLOAT_EQ(wide.radius, 283.92f);
    EXPECT_EQ(wide.feed.last_request->rings, 27);
}

TEST(TreeFeed, ReplacingTheFelledKeysSortsTheTreesAnewAtTheNextPass) {
    // As when a saved world is opened over a world whose trees were already sorted.
    World w = test_world();
    TreeFeed& trees = state_of(w).trees;
    calls(trees, w, 1, kFocus, 30.0f);
    ASSERT_GE(trees.standing.size(), 2u);
    const PlacedTree a = trees.standing.front(), b = trees.standing.back();
    const std::array<int32_t, 2> ka{a.cell_x, a.cell_z}, kb{b.cell_x, b.cell_z};
    replace_world_cell_set(w, {ka, kb, ka});
    EXPECT_EQ(state_of(w).felled_trees.size(), 2u) << "duplicates collapse";
    EXPECT_FALSE(trees.centre.has_value());
    calls(trees, w, 1, kFocus, 30.0f);
    EXPECT_TRUE(lists(trees.felled, {a.cell_x, a.cell_z}));
    EXPECT_TRUE(lists(trees.felled, {b.cell_x, b.cell_z}));
    EXPECT_FALSE(lists(trees.standing, {a.cell_x, a.cell_z}));
    EXPECT_EQ(trees.standing.size() + trees.felled.size(), tile_trees(trees));
    // An empty list leaves no tree felled, and both stand again.
    replace_world_cell_set(w, {});
    EXPECT_TRUE(state_of(w).felled_trees.empty());
    calls(trees, w, 1, kFocus, 30.0f);
    EXPECT_TRUE(trees.felled.empty());
    EXPECT_TRUE(lists(trees.standing, {a.cell_x, a.cell_z}));
    EXPECT_TRUE(lists(trees.standing, {b.cell_x, b.cell_z}));
}

TEST(TreeFeed, NearRefreshMovesFelledAndUndercutTreesWithinSixCalls) {
    World w = test_world();
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f);
    const PlacedTree felled = near_tree(trees, kFocus, 40.0f);
    // Another tree has its trunk column dug out: Air under its base. The footing may set a trunk up
    // to two blocks from its key, so the chunk that matters is the trunk's, not the key's.
    const ChunkKey felled_chunk = trunk_chunk(felled);
    std::optional<PlacedTree> dug;
    for (const PlacedTree& t : trees.standing)
        if (!dug && tree_distance(t, kFocus) <= 40.0f && trunk_chunk(t) != felled_chunk) dug = t;
    ASSERT_TRUE(dug);
    // Its chunk loads with stone under the trunk, which holds it; then the stone is dug out.
    const ChunkKey chunk = trunk_chunk(*dug);
    const BlockPos below{base::floor_to<int32_t>(dug->x),
                         trees.ground_heights.at({dug->cell_x, dug->cell_z}) - 1,
                         base::floor_to<int32_t>(dug->z)};
    state_of(w).loaded.try_emplace(chunk, chunk);
    put_block(w, below, Block::Stone, 0);
    state_of(w).felled_trees.insert({felled.cell_x, felled.cell_z});
    calls(trees, w, 1, kFocus, 30.0f);  // call 2
    ASSERT_TRUE(lists(trees.standing, {dug->cell_x, dug->cell_z})) << "the loaded ground holds it";
    put_block(w, below, Block::Air, 0);

    calls(trees, w, 3, kFocus, 30.0f);  // calls 3 to 5: no near refresh yet
    EXPECT_TRUE(lists(trees.standing, {felled.cell_x, felled.cell_z}));
    EXPECT_TRUE(lists(trees.standing, {dug->cell_x, dug->cell_z}));
    calls(trees, w, 1, kFocus, 30.0f);  // call 6
    EXPECT_TRUE(lists(trees.felled, {felled.cell_x, felled.cell_z}));
    EXPECT_FALSE(lists(trees.standing, {felled.cell_x, felled.cell_z}));
    EXPECT_FALSE(lists(trees.standing, {dug->cell_x, dug->cell_z}));
    EXPECT_FALSE(lists(trees.felled, {dug->cell_x, dug->cell_z}));
}

TEST(TreeFeed, TheListsAreTheSameWhetherTheGroundLoadsBeforeOrAfterThePasses) {
    // Two trees beyond the near refresh, on chunks of their own: one whose chunk loads with
    // stone under its trunk, one whose chunk loads empty (no ground: it must go, felled or not).
    TreeFeed scratch;
    {
        World w = test_world();
        calls(scratch, w, 1, kFocus, 30.0f);
    }
    std::optional<PlacedTree> held, lost;
    for (const PlacedTree& t : scratch.standing) {
        if (!(tree_distance(t, kFocus) > 60.0f)) continue;
        if (!held)
            held = t;
        else if (!lost && trunk_chunk(t) != trunk_chunk(*held))
            lost = t;
    }
    ASSERT_TRUE(held && lost);
    const BlockPos under_held{base::floor_to<int32_t>(held->x),
                              scratch.ground_heights.at({held->cell_x, held->cell_z}) - 1,
                              base::floor_to<int32_t>(held->z)};
    auto load = [&](World& w) {
        for (const ChunkKey& c : {trunk_chunk(*held), trunk_chunk(*lost)})
            state_of(w).loaded.try_emplace(c, c);
        put_block(w, under_held, Block::Stone, 0);
    };
    auto keys = [](const std::vector<PlacedTree>& list) {
        std::set<TreeKey> out;
        for (const PlacedTree& t : list)
            out.insert({t.cell_x, t.cell_z});
        return out;
    };
    // The chunks load before the first pass, after it, or after some more, and seven passes run
    // in all (one near refresh among them).
    std::optional<std::set<TreeKey>> standing, felled;
    for (const int loads_after : {0, 1, 3, 5}) {
        SCOPED_TRACE(loads_after);
        World w = test_world();
        state_of(w).felled_trees.insert({lost->cell_x, lost->cell_z});
        TreeFeed trees;
        calls(trees, w, loads_after, kFocus, 30.0f);
        load(w);
        calls(trees, w, 7 - loads_after, kFocus, 30.0f);
        EXPECT_TRUE(lists(trees.standing, {held->cell_x, held->cell_z}));
        EXPECT_FALSE(lists(trees.felled, {lost->cell_x, lost->cell_z}));
        EXPECT_FALSE(lists(trees.standing, {lost->cell_x, lost->cell_z}));
        if (!standing) {
            standing = keys(trees.standing);
            felled = keys(trees.felled);
        }
        EXPECT_EQ(keys(trees.standing), *standing);
        EXPECT_EQ(keys(trees.felled), *felled);
        EXPECT_EQ(trees.standing.size(), standing->size()) << "no tree listed twice";
    }
}

TEST(TreeFeed, BaseChecksReadTheBlocksBelowAndAtTheBase) {
    World w = test_world();
    const BlockPos at{4800, 60, 4800};
    const ChunkKey chunk = chunk_key_of(at.x, at.z);
    struct Case {
        const char* what;
        Block below;
        Block base;
        bool ok;
    };
    const Case cases[] = {
        {"stone below, air at the base", Block::Stone, Block::Air, true},
        {"grass below, a torch at the base", Block::Grass, Block::Torch, true},
        {"air below (dug out)", Block::Air, Block::Air, false},
        {"water below", Block::Water, Block::Air, false},
        {"a ladder below", Block::Ladder, Block::Air, false},
        {"stone at the base", Block::Dirt, Block::Stone, false},
        {"leaves at the base", Block::Dirt, Block::Leaves, false},
    };
    state_of(w).loaded.try_emplace(chunk, chunk);
    for (const Case& c : cases) {
        put_block(w, {at.x, at.y - 1, at.z}, c.below, 0);
        put_block(w, at, c.base, 0);
        EXPECT_EQ(tree_base_ok(w, at.x + 0.7f, at.z + 0.2f, at.y), c.ok) << c.what;
    }
    // Not loaded counts as ground below and as free at the base.
    EXPECT_TRUE(tree_base_ok(w, -9000.5f, -9000.5f, 50));
    // A NaN position reads column (0, 0).
    EXPECT_EQ(tree_base_ok(w, std::nanf(""), std::nanf(""), 50), tree_base_ok(w, 0.0f, 0.0f, 50));
}

TEST(TreeFeed, OpenPointsAreHighAndOutOfSolidBlocks) {
    World w = test_world();
    const glm::vec3 origin{4800.25f, 60.0f, 4800.75f};
    state_of(w).loaded.try_emplace(chunk_key_of(4800, 4800), chunk_key_of(4800, 4800));
    put_block(w, {4801, 63, 4800}, Block::Stone, 0);
    put_block(w, {4802, 63, 4800}, Block::Leaves, 0);
    put_block(w, {4803, 63, 4800}, Block::Water, 0);
    // The offsets name their cells: x + 0.25 over the origin's column, z − 0.25.
    std::vector<glm::vec3> points{
        {0.0f, 1.5f, 0.0f},    // exactly 1.5 up: dropped
        {0.75f, 3.0f, 0.0f},   // in the stone
        {1.75f, 3.0f, 0.0f},   // in the leaves
        {2.75f, 3.0f, 0.0f},   // in the water: kept
        {0.0f, 3.0f, 0.0f},    // in the air: kept
        {0.75f, 1.52f, 0.0f},  // in the air just above 1.5: kept
        {-1.0f, 0.5f, 0.0f},   // low: dropped
    };
    keep_open_points(w, points, origin);
    const std::vector<glm::vec3> kept{{2.75f, 3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.75f, 1.52f, 0.0f}};
    EXPECT_EQ(points, kept);
}

TEST(TreeFeed, SaplingsGrowByStage) {
    struct Case {
        float growth;
        float stage_scale;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.24f, 0.1f}, {-0.5f, 0.1f}, {0.25f, 0.22f},
                          {0.5f, 0.4f}, {0.8f, 0.65f}, {7.0f, 1.0f},  {std::nanf(""), 0.1f}};
    const Sapling base{{300, 41, -150}, 0.0f, 1.0f};
    for (const Case& c : cases) {
        Sapling s = base;
        s.growth = c.growth;
        const PlacedTree t = sapling_instance(kTreeFeedSeed, s);
        EXPECT_GE(t.scale, c.stage_scale * 0.9f) << c.growth;
        EXPECT_LT(t.scale, c.stage_scale * 1.1f) << c.growth;
        EXPECT_EQ(t.cell_x, 300);
        EXPECT_EQ(t.cell_z, -150);
        EXPECT_EQ(t.x, 300.5f);
        EXPECT_EQ(t.y, 41.0f);
        EXPECT_EQ(t.z, -149.5f);
        EXPECT_LT(t.size_class, 15);
        EXPECT_GE(t.yaw, 0.0f);
        EXPECT_LT(t.yaw, base::kTwoPi);
        EXPECT_LT(t.variation, 6.0f);
    }
    // The draws depend on the height of the cell too.
    Sapling higher = base;
    higher.cell.y += 1;
    EXPECT_NE(sapling_instance(kTreeFeedSeed, base).yaw, sapling_instance(kTreeFeedSeed, higher).yaw);
}

TEST(TreeFeed, SaplingsJoinNearAtEveryRefreshAndFarOnlyAtARebuild) {
    World w = test_world();
    const Sapling near{
        {static_cast<int32_t>(kFocus[0]) + 30, 41, static_cast<int32_t>(kFocus[2])}, 1.0f, 1.0f};
    const Sapling far{
        {static_cast<int32_t>(kFocus[0]) - 100, 41, static_cast<int32_t>(kFocus[2])}, 1.0f, 1.0f};
    state_of(w).saplings = {near, far};
    const TreeKey near_key{near.cell.x, near.cell.z}, far_key{far.cell.x, far.cell.z};
    auto count = [](const TreeFeed& t, TreeKey k) {
        return std::count_if(t.standing.begin(), t.standing.end(), [&](const PlacedTree& i) {
            return i.cell_x == k.first && i.cell_z == k.second;
        });
    };
    TreeFeed trees;
    const float radius = 80.0f;  // K = 9; the far sapling is within radius + 40
    calls(trees, w, 1, kFocus, radius);
    EXPECT_EQ(count(trees, near_key), 1);
    EXPECT_EQ(count(trees, far_key), 1);
    calls(trees, w, 11, kFocus, radius);  // two near refreshes
    EXPECT_EQ(count(trees, near_key), 1);
    EXPECT_EQ(count(trees, far_key), 1);

    // Moving 80 blocks away from the far sapling drops it (beyond 11 × (K + 1) from the tile).
    const std::array<float, 3> moved{kFocus[0] + 80.0f, kFocus[1], kFocus[2]};
    calls(trees, w, 6, moved, radius);
    EXPECT_EQ(count(trees, far_key), 0);
    // Back within 100 blocks it returns only with a rebuild.
    calls(trees, w, 6, kFocus, radius);
    EXPECT_EQ(count(trees, far_key), 0);
    trees.rebuild = true;
    calls(trees, w, 1, kFocus, radius);
    EXPECT_EQ(count(trees, far_key), 1);
    EXPECT_EQ(count(trees, near_key), 1);

    // Planting goes through the pump's stage as a rebuild.
    state_of(w).trees = std::move(trees);
    state_of(w).saplings_changed = true;
    stream_trees(w, kFocus, radius);
    EXPECT_FALSE(state_of(w).saplings_changed);
    EXPECT_FALSE(state_of(w).trees.rebuild);
}

TEST(TreeFeed, SaplingsJoinOnlyOverGround) {
    World w = test_world();
    // A loaded chunk east of the focus holds the blocks under four saplings; a fifth sapling
    // stands west of it, over a chunk that is not loaded (which counts as ground).
    const ChunkKey chunk = chunk_key_of(270, -140);
    state_of(w).loaded.try_emplace(chunk, chunk);
    struct Case {
        const char* what;
        int32_t x;
        std::optional<Block> below;
        bool joins;
    };
    const Case cases[] = {
        {"stone below", 270, Block::Stone, true},      {"leaves below", 272, Block::Leaves, true},
        {"air below", 274, Block::Air, false},         {"water below", 276, Block::Water, false},
        {"not loaded below", 250, std::nullopt, true},
    };
    std::vector<Sapling> saplings;
    for (const Case& c : cases) {
        if (c.below) put_block(w, {c.x, 40, -140}, *c.below, 0);
        saplings.push_back(Sapling{{c.x, 41, -140}, 1.0f, 1.0f});
    }
    state_of(w).saplings = saplings;
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f);  // the first build
    for (const Case& c : cases)
        EXPECT_EQ(lists(trees.standing, {c.x, -140}), c.joins) << c.what << ", at the build";
    calls(trees, w, 5, kFocus, 30.0f);  // the near refresh at call 6 sorts them again
    for (const Case& c : cases)
        EXPECT_EQ(lists(trees.standing, {c.x, -140}), c.joins) << c.what << ", at the refresh";
}

TEST(TreeFeed, AMoveDropsWhatLiesBeyondElevenTimesTheRingsPlusOne) {
    // Radius 30 keeps K = 4 rings: a move keeps what lies within 11 × 5 = 55 blocks, per axis, of
    // the new focus tile's corner. Saplings mark the positions (their key column is floor(x)), all
    // farther than 48 blocks from the moved focus so that no near refresh brings them back.
    World w = test_world();
    const std::array<float, 3> moved{kFocus[0] + 11.0f, kFocus[1], kFocus[2]};
    const CellKey tile = cell_of_position(moved[0], moved[2], kTreeCellSide);
    const int32_t ox = tile.x * kTreeCellSide, oz = tile.z * kTreeCellSide;
    struct Case {
        const char* what;
        int32_t x, z;
        bool kept;
    };
    const Case cases[] = {
        {"55 west", ox - 55, oz + 2, true},  {"56 west", ox - 56, oz + 2, false},
        {"55 south", ox + 2, oz + 55, true}, {"56 south", ox + 2, oz + 56, false},
        {"55 north", ox + 2, oz - 55, true}, {"56 north", ox + 2, oz - 56, false},
    };
    std::vector<Sapling> saplings;
    for (const Case& c : cases)
        saplings.push_back(Sapling{{c.x, 41, c.z}, 1.0f, 1.0f});
    state_of(w).saplings = saplings;
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f);
    for (const Case& c : cases)
        ASSERT_TRUE(lists(trees.standing, {c.x, c.z})) << c.what << " joins at the build";
    calls(trees, w, 1, moved, 30.0f);
    for (const Case& c : cases) {
        EXPECT_GT(std::hypot(c.x + 0.5f - moved[0], c.z + 0.5f - moved[2]), 48.0f) << c.what;
        EXPECT_EQ(lists(trees.standing, {c.x, c.z}), c.kept) << c.what;
    }
}

TEST(TreeFeed, ATileThatLeavesAndComesBackListsItsTreesOnce) {
    World w = test_world();
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f);
    const std::size_t first = trees.standing.size();
    // One tile east, then back: the tiles of the west edge leave the square and return.
    for (int i = 0; i < 3; ++i) {
        calls(trees, w, 1, {kFocus[0] + 11.0f, kFocus[1], kFocus[2]}, 30.0f);
        calls(trees, w, 1, kFocus, 30.0f);
    }
    std::set<TreeKey> keys;
    for (const PlacedTree& t : trees.standing)
        EXPECT_TRUE(keys.insert({t.cell_x, t.cell_z}).second)
            << "tree " << t.cell_x << ", " << t.cell_z << " twice";
    EXPECT_EQ(trees.standing.size(), first);
}

TEST(TreeFeed, TheListsComeInOneOrderWhateverOrderTheTilesArrivedIn) {
    // Trees taken in tile by tile as the focus walks east, against the same tiles sorted anew
    // at once (the tile map's own order), with a tree felled on the way: the same lists, item
    // for item. Anything that takes the first trees of the list (the nearest 96, a drawn cap)
    // would otherwise see other trees on another run.
    World w = test_world();
    TreeFeed walked, rebuilt;
    for (int step = 0; step < 4; ++step) {
        const std::array<float, 3> focus{kFocus[0] + 11.0f * float(step), kFocus[1], kFocus[2]};
        calls(walked, w, 2, focus, 40.0f);
        calls(rebuilt, w, 2, focus, 40.0f);
    }
    ASSERT_GT(walked.standing.size(), 10u);
    const PlacedTree gone = walked.standing[walked.standing.size() / 2];
    std::vector<PlacedTree> left = walked.standing;
    std::erase(left, gone);
    state_of(w).trees = std::move(walked);
    ASSERT_TRUE(take_tree(w, gone.cell_x, gone.cell_z));
    EXPECT_EQ(state_of(w).trees.standing, left) << "taking a tree keeps the others' order";

    rebuilt.rebuild = true;
    const std::array<float, 3> last{kFocus[0] + 33.0f, kFocus[1], kFocus[2]};
    calls(state_of(w).trees, w, 1, last, 40.0f);
    calls(rebuilt, w, 1, last, 40.0f);
    // A walked feed keeps the trees of a tile beyond the square, the rebuilt one not: the trees
    // both list must come in the same order.
    auto shared = [](const std::vector<PlacedTree>& list, const std::vector<PlacedTree>& other) {
        std::set<TreeKey> keys;
        for (const PlacedTree& t : other)
            keys.insert({t.cell_x, t.cell_z});
        std::vector<PlacedTree> out;
        for (const PlacedTree& t : list)
            if (keys.contains({t.cell_x, t.cell_z})) out.push_back(t);
        return out;
    };
    const TreeFeed& kept = state_of(w).trees;
    const std::vector<PlacedTree> both = shared(kept.standing, rebuilt.standing);
    ASSERT_GT(both.size(), 10u);
    EXPECT_EQ(both, shared(rebuilt.standing, kept.standing));
    EXPECT_EQ(shared(kept.felled, rebuilt.felled), shared(rebuilt.felled, kept.felled));
    EXPECT_TRUE(lists(rebuilt.felled, {gone.cell_x, gone.cell_z}));
}

TEST(TreeFeed, WithoutSmoothModeGroundComesFromTheWorld) {
    World w = test_world();
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f, false);
    ASSERT_FALSE(trees.cells.empty());
    for (const auto& [key, cell] : trees.cells)
        EXPECT_TRUE(cell.ground.empty());
    for (const PlacedTree& t : trees.standing) {
        const auto g = trees.ground_heights.find({t.cell_x, t.cell_z});
        ASSERT_NE(g, trees.ground_heights.end());
        // Under the trunk's foot, which the footing may have moved off its cell.
        EXPECT_EQ(g->second, world_height_at(w, static_cast<int32_t>(std::floor(t.x)),
                                             static_cast<int32_t>(std::floor(t.z))));
    }
}

TEST(TreeFeed, ANonFiniteFocusChangesNothing) {
    World w = test_world();
    TreeFeed trees;
    calls(trees, w, 1, kFocus, 30.0f);
    const std::size_t standing = trees.standing.size();
    for (const std::array<float, 3> bad : {std::array<float, 3>{std::nanf(""), 40.0f, 0.0f},
                                           {0.0f, std::numeric_limits<float>::infinity(), 0.0f},
                                           {0.0f, 40.0f, std::nanf("")}}) {
        update_tree_feed_in(test_env(), trees, w, bad, 500.0f);
        EXPECT_EQ(trees.radius, 30.0f);
        EXPECT_EQ(trees.passes, 1u);
        EXPECT_EQ(trees.standing.size(), standing);
    }
}

using TreeStreamTest = NoChunkCacheTest;

TEST_F(TreeStreamTest, ThePumpFeedsTheTreesOfModelForestsOnly) {
    World models = World::create(kTreeFeedSeed, ForestGenerator::Models, WorldKind::Biomes, 2, 1);
    World legacy = World::create(kTreeFeedSeed, ForestGenerator::Legacy, WorldKind::Biomes, 2, 1);
    for (int i = 0; i < 3; ++i) {
        stream_world(models, kFocus[0], kFocus[1], kFocus[2]);
        stream_world(legacy, kFocus[0], kFocus[1], kFocus[2]);
    }
    EXPECT_TRUE(state_of(models).trees.built);
    EXPECT_FLOAT_EQ(state_of(models).trees.radius, (2.0f - 0.17f) * 24.0f);
    EXPECT_FALSE(state_of(models).trees.cells.empty());
    EXPECT_FALSE(state_of(legacy).trees.built);
    EXPECT_TRUE(state_of(legacy).trees.cells.empty());
}

TEST(TreeFire, HeatLightsStandingTreesNearItsHeightOnceAndTheyBurnDown) {
    World w = test_world();
    auto tree = [](int32_t x, float y) {
        PlacedTree t;
        t.cell_x = x;
        t.cell_z = 5000;
        t.x = static_cast<float>(x) + 0.5f;
        t.y = y;
        t.z = 5000.5f;
        return t;
    };
    // In reach (1.8 + 0.6), at the height, 5 blocks below, and out of reach.
    state_of(w).trees.standing = {tree(5000, 60.0f), tree(5001, 55.0f), tree(5004, 60.0f)};
    const std::array<float, 3> point{5001.5f, 60.0f, 5000.5f};
    heat_burst(w, point, 1.8f);
    heat_burst(w, point, 1.8f);
    ASSERT_EQ(state_of(w).sim.fire.trees.size(), 1u) << "lit once, the low and the far trees not at all";
    EXPECT_EQ(state_of(w).sim.fire.trees[0].key, (std::array<int32_t, 2>{5000, 5000}));
    EXPECT_EQ(std::count_if(state_of(w).sim.block_events.begin(), state_of(w).sim.block_events.end(),
                            [](const BlockEvent& e) { return e.kind == 0 && e.x == 5000 && e.y == 60; }),
              1);

    for (int i = 0; i < 9 * 60 + 1; ++i)
        advance_fire(w, 1.0f / 60.0f, point, 0.0f);
    EXPECT_TRUE(state_of(w).sim.fire.trees.empty());
    EXPECT_EQ(state_of(w).sim.fire.trees_burnt, 1u);
    EXPECT_FALSE(lists(state_of(w).trees.standing, {5000, 5000}));
    EXPECT_TRUE(lists(state_of(w).trees.felled, {5000, 5000}));
    EXPECT_TRUE(state_of(w).felled_trees.contains({5000, 5000}))
        << "it stays gone when its tile is sorted again";
    EXPECT_EQ(state_of(w).trees.standing.size(), 2u);
    EXPECT_FALSE(remove_tree_at(w, {5000, 5000}));
}

}  // namespace
}  // namespace mf::world
