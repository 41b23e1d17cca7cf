// The flora prop feed: the shared tile cache and its thinning, the spawn clearance, the standing
// test, the pass gate and keep radius, the refresh schedule with its two lists, picked props, and
// what the game asks of the standing props (aim, taking, heat, the saved broken cells).
#include "world/stream/feeds/flora_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "base/num.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/flora_catalogue.h"
#include "world/gen/decor/flora_placement.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/seeds/world_kind.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// Tile (400, 400): far from the spawn, in chunks loaded empty, so the only blocks are the ones a
// test writes.
constexpr int32_t kTile = 400;
constexpr int32_t kFloraX = kTile * kFloraCellSide;
constexpr int32_t kFloraY = 100;
constexpr int32_t kFloraZ = kTile * kFloraCellSide;

World flora_empty_world() {
    World w = World::create(0xf10a'3110, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    const ChunkKey lo = chunk_key_of(kFloraX - 100, kFloraZ - 100);
    const ChunkKey hi = chunk_key_of(kFloraX + 100, kFloraZ + 100);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    return w;
}

// The first catalogue kind that collides as asked (0 none, 1 soft, 2 solid).
uint64_t kind_colliding(uint8_t collide) {
    const auto& catalogue = flora_catalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].collide == collide) return i;
    ADD_FAILURE() << "no flora kind collides " << int{collide};
    return 0;
}

// A ground prop on one column (dx, dz) of tile (kTile + tdx, kTile + tdz), standing on Grass at
// level kY (its ground block at kY - 1).
FloraProp prop_on(int32_t tdx, int32_t tdz, int32_t serial, int32_t dx, int32_t dz, uint64_t kind,
                  int32_t headroom = 2) {
    FloraProp p;
    p.cell_x = kTile + tdx;
    p.cell_z = kTile + tdz;
    p.serial = serial;
    p.entry = kind;
    const int32_t x = p.cell_x * kFloraCellSide + dx, z = p.cell_z * kFloraCellSide + dz;
    p.x = static_cast<float>(x) + 0.5f;
    p.z = static_cast<float>(z) + 0.5f;
    p.y = static_cast<float>(kFloraY) - 0.01f;
    p.level = kFloraY;
    p.height_blocks = headroom;
    p.supports = {{x, z, Block::Grass}};
    return p;
}

void ground_under(World& w, const FloraProp& p) {
    for (const SupportCell& s : p.supports)
        put_block(w, {s.x, p.level - 1, s.z}, s.block, 0);
}

// A pass with the process values fixed: no smooth mode, no fast motion.
FloraPassEnv still_env(float detail = 1.0f) {
    return {CellPassEnv{false, false, {}}, true, detail};
}

// Fills every tile within `rings` of the test tile (empty unless given), so a pass computes
// nothing.
void keep_tiles(FloraFeed& f, int32_t rings) {
    for (int32_t dz = -rings; dz <= rings; ++dz)
        for (int32_t dx = -rings; dx <= rings; ++dx)
            f.cells.try_emplace(CellKey{kTile + dx, kTile + dz});
}

std::vector<FloraPropId> ids_of(const std::vector<FloraProp>& list) {
    std::vector<FloraPropId> out;
    for (const FloraProp& p : list)
        out.push_back(identity_of(p));
    return out;
}

constexpr float kCentre = kFloraX + 6.0f;

TEST(FloraTiles, SharedListsAreThinnedTheSameWayEveryTime) {
    const uint64_t seed = 0xf10a'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto& catalogue = flora_catalogue();
    int thinnable = 0, thinnable_kept = 0;
    for (int32_t tz = -6; tz < 6; ++tz) {
        for (int32_t tx = -6; tx < 6; ++tx) {
            const auto all = generate_flora_tile(seed, tx, tz);
            const FloraTileList kept = flora_props_in_tile(seed, tx, tz);
            EXPECT_EQ(flora_props_in_tile(seed, tx, tz), kept);  // the cached list itself
            std::size_t k = 0;
            for (const FloraProp& p : all) {
                const FloraLayer layer = catalogue[p.entry].layer;
                const bool may_go = layer >= FloraLayer::Ground && layer <= FloraLayer::Rock;
                const bool stays = k < kept->size() && (*kept)[k].serial == p.serial;
                if (stays) {
                    EXPECT_EQ((*kept)[k].entry, p.entry);
                    ++k;
                }
                if (!may_go) EXPECT_TRUE(stays) << "layer " << static_cast<int>(layer) << " thinned";
                thinnable += may_go;
                thinnable_kept += may_go && stays;
            }
            EXPECT_EQ(k, kept->size());  // kept props keep their order and serials
        }
    }
    ASSERT_GT(thinnable, 100);
    const double share = static_cast<double>(thinnable_kept) / thinnable;
    EXPECT_GT(share, 0.15);
    EXPECT_LT(share, 0.35);
}

TEST(FloraTiles, CacheIsEmptiedPastItsSizeAndOldListsStayValid) {
    // An Islands seed has no flora: its tiles cost nothing to build.
    const uint64_t seed = 0xf10a'3111;
    register_world_kind(seed, WorldKind::Islands);
    const FloraTileList early = flora_props_in_tile(seed, 0, 0);
    std::size_t largest = 0;
    bool emptied = false;
    for (int32_t i = 1; i <= 4200; ++i) {
        (void)flora_props_in_tile(seed, i, 0);
        const std::size_t n = flora_tile_cache_size();
        if (n < largest) emptied = emptied || n == 1;
        largest = std::max(largest, n);
    }
    EXPECT_EQ(largest, 4097u);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(early->empty());
}

TEST(FloraFeed, SpawnClearanceSparesTrunkProps) {
    const std::array<float, 3> spawn{100.0f, 40.0f, 200.0f};
    const auto at = [](float x, float z, int32_t serial, bool trunk) {
        FloraProp p;
        p.x = x, p.z = z, p.serial = serial;
        if (trunk) p.tree_key = std::pair{0, 0};
        return p;
    };
    std::vector<FloraProp> props{at(104.9f, 200.0f, 0, false), at(100.0f, 205.1f, 1, false),
                                 at(104.9f, 200.0f, 2, true),  at(103.0f, 204.0f, 3, false),
                                 at(96.0f, 197.0f, 4, false),  at(90.0f, 200.0f, 5, false)};
    clear_spawn_of_props(props, spawn);
    std::vector<int32_t> serials;
    for (const FloraProp& p : props)
        serials.push_back(p.serial);
    EXPECT_EQ(serials, (std::vector<int32_t>{1, 2, 5}));
}

TEST(FloraFeed, StandingTest) {
    const uint64_t kind = kind_colliding(2);
    struct Case {
        std::string name;
        std::function<void(World&, FloraProp&)> setup;
        bool stands;
    };
    const BlockPos base{kFloraX + 3, kFloraY, kFloraZ + 3};
    const auto up = [&](int32_t dy) { return BlockPos{base.x, base.y + dy, base.z}; };
    const std::vector<Case> cases = {
        {"on its support", [](World&, FloraProp&) {}, true},
        {"support block changed", [&](World& w, FloraProp&) { put_block(w, up(-1), Block::Dirt, 0); }, false},
        {"support dug out", [&](World& w, FloraProp&) { put_block(w, up(-1), Block::Air, 0); }, false},
        {"block in its headroom", [&](World& w, FloraProp&) { put_block(w, up(1), Block::Stone, 0); }, false},
        {"water in its headroom", [&](World& w, FloraProp&) { put_block(w, up(0), Block::Water, 0); }, false},
        {"headroom 5 looks three blocks up",
         [&](World& w, FloraProp& p) {
             p.height_blocks = 5;
             put_block(w, up(3), Block::Stone, 0);
         },
         true},
        {"headroom 5, third block",
         [&](World& w, FloraProp& p) {
             p.height_blocks = 5;
             put_block(w, up(2), Block::Stone, 0);
         },
         false},
        {"headroom 0 looks at nothing above",
         [&](World& w, FloraProp& p) {
             p.height_blocks = 0;
             put_block(w, up(0), Block::Stone, 0);
         },
         true},
        {"floating on water, whatever is above",
         [&](World& w, FloraProp& p) {
             p.supports[0].block = Block::Water;
             put_block(w, up(-1), Block::Water, 0);
             put_block(w, up(0), Block::Stone, 0);
         },
         true},
        {"floating, water gone", [&](World&, FloraProp& p) { p.supports[0].block = Block::Water; }, false},
        {"no footprint",
         [&](World& w, FloraProp& p) {
             p.supports.clear();
             put_block(w, up(-1), Block::Air, 0);
         },
         true},
        {"hanging under its anchor",
         [&](World& w, FloraProp& p) {
             p.hanging = true;
             p.supports[0].block = Block::Stone;
             put_block(w, up(-1), Block::Stone, 0);
         },
         true},
        {"hanging, blocked below the anchor",
         [&](World& w, FloraProp& p) {
             p.hanging = true;
             p.supports[0].block = Block::Stone;
             put_block(w, up(-1), Block::Stone, 0);
             put_block(w, up(-2), Block::Dirt, 0);
         },
         false},
        {"on a standing trunk",
         [&](World& w, FloraProp& p) {
             p.tree_key = std::pair{base.x + 1, base.z};
             p.supports.clear();
             PlacedTree t;
             t.cell_x = base.x + 1;
             t.cell_z = base.z;
             state_of(w).trees.standing.push_back(t);
         },
         true},
        {"on a felled trunk",
         [&](World& w, FloraProp& p) {
             p.tree_key = std::pair{base.x + 1, base.z};
             PlacedTree t;
             t.cell_x = base.x + 2;
             t.cell_z = base.z;
             state_of(w).trees.standing.push_back(t);
         },
         false},
        {"chunk not loaded",
         [&](World& w, FloraProp&) { state_of(w).loaded.erase(chunk_key_of(base.x, base.z)); }, false},
    };
    for (const Case& c : cases) {
        World w = flora_empty_world();
        FloraProp p = prop_on(0, 0, 0, 3, 3, kind);
        ground_under(w, p);
        c.setup(w, p);
        EXPECT_EQ(flora_prop_present(w, p), c.stands) << c.name;
    }
}

TEST(FloraFeed, RunsOnlyInFloraWorldsWhenSwitchedOn) {
    World w = flora_empty_world();
    struct Case {
        WorldKind kind;
        bool enabled;
        float x;
        bool runs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c :
         {Case{WorldKind::Islands, true, kCentre, false}, Case{WorldKind::Moon, true, kCentre, false},
          Case{WorldKind::Biomes, true, kCentre, true}, Case{WorldKind::Hell, true, kCentre, true},
          Case{static_cast<WorldKind>(3), true, kCentre, true},
          Case{WorldKind::Biomes, false, kCentre, false}, Case{WorldKind::Biomes, true, nan, false}}) {
        state_of(w).kind = c.kind;
        FloraFeed f;
        keep_tiles(f, 5);
        FloraPassEnv env = still_env();
        env.enabled = c.enabled;
        update_flora_feed_in(env, f, w, c.x, kFloraY, kCentre);
        EXPECT_EQ(f.passes, c.runs ? 1u : 0u) << static_cast<int>(c.kind) << " " << c.enabled;
        EXPECT_EQ(f.centre.has_value(), c.runs);
    }
}

TEST(FloraFeed, KeepRadiusFollowsTheDetailLevel) {
    for (const auto& [detail, radius] : std::vector<std::pair<float, int32_t>>{
             {1.0f, 5}, {1.6f, 7}, {2.2f, 10}, {3.0f, 12}, {4.0f, 12}, {5.0f, 12}, {0.5f, 4}})
        EXPECT_EQ(flora_keep_radius(detail), radius) << detail;

    // Lowering the detail counts as a change: the tiles beyond the new radius go.
    World w = flora_empty_world();
    FloraFeed f;
    keep_tiles(f, 12);
    update_flora_feed_in(still_env(5.0f), f, w, kCentre, kFloraY, kCentre);
    EXPECT_EQ(f.radius, 12);
    EXPECT_EQ(f.cells.size(), 25u * 25u);
    EXPECT_FALSE(f.busy);
    update_flora_feed_in(still_env(1.0f), f, w, kCentre, kFloraY, kCentre);
    EXPECT_EQ(f.radius, 5);
    EXPECT_EQ(f.cells.size(), 11u * 11u);
    for (const auto& [key, tile] : f.cells)
        EXPECT_LE(std::max(std::abs(key.x - kTile), std::abs(key.z - kTile)), 5);
}

TEST(FloraFeed, ListsFollowTheRefreshScheduleAndPickedPropsStayGone) {
    World w = flora_empty_world();
    const uint64_t solid = kind_colliding(2), soft = kind_colliding(1), none = kind_colliding(0);
    FloraFeed f;
    keep_tiles(f, 5);
    FloraTile& tile = f.cells[CellKey{kTile, kTile}];
    tile = {prop_on(0, 0, 0, 1, 1, solid), prop_on(0, 0, 1, 4, 1, soft), prop_on(0, 0, 2, 7, 1, none),
            prop_on(0, 0, 3, 10, 1, solid)};
    for (std::size_t i = 0; i < 3; ++i)
        ground_under(w, tile[i]);  // the last one has no ground
    const FloraTile original = tile;

    // The first pass is a change: every flag is computed and both lists are built.
    update_flora_feed_in(still_env(), f, w, kCentre, kFloraY, kCentre);
    EXPECT_EQ(ids_of(f.solid_props), (std::vector<FloraPropId>{identity_of(original[0])}));
    EXPECT_EQ(ids_of(f.soft_props), (std::vector<FloraPropId>{identity_of(original[1])}));
    EXPECT_TRUE(find_flora_prop(f, identity_of(original[2])));
    EXPECT_FALSE(find_flora_prop(f, identity_of(original[3])));

    // A block over the solid prop: nothing changes until the sixth pass after the first.
    put_block(w, {kFloraX + 1, kFloraY + 1, kFloraZ + 1}, Block::Stone, 0);
    for (uint32_t pass = 2; pass <= 6; ++pass) {
        update_flora_feed_in(still_env(), f, w, kCentre, kFloraY, kCentre);
        EXPECT_EQ(f.solid_props.size(), 1u) << pass;
    }
    update_flora_feed_in(still_env(), f, w, kCentre, kFloraY, kCentre);
    EXPECT_EQ(f.passes, 7u);
    EXPECT_TRUE(f.solid_props.empty());
    EXPECT_FALSE(find_flora_prop(f, identity_of(original[0])));

    // Taking the soft prop: it leaves its list at once; a second take finds nothing.
    const auto taken = take_flora_prop(f, identity_of(original[1]));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->entry, soft);
    EXPECT_TRUE(f.soft_props.empty());
    EXPECT_FALSE(take_flora_prop(f, identity_of(original[1])));

    // The tile leaves and comes back as fresh props: the taken one stays gone, the others stand.
    f.cells.erase(CellKey{kTile, kTile});
    f.cells[CellKey{kTile, kTile}] = original;
    f.feed.fresh.push_back(CellKey{kTile, kTile});
    update_flora_feed_in(still_env(), f, w, kCentre, kFloraY, kCentre);
    EXPECT_EQ(f.passes, 8u);
    EXPECT_FALSE(find_flora_prop(f, identity_of(original[1])));
    EXPECT_TRUE(find_flora_prop(f, identity_of(original[2])));
    EXPECT_TRUE(f.soft_props.empty());
}

TEST(FloraFeed, FastMotionRefreshesASixthOfTheTilesPerPass) {
    const uint64_t solid = kind_colliding(2);
    // Tiles by (13·z + 7·x) mod 6: (kTile + a, kTile) has residue (20·kTile + 7a) mod 6.
    const auto residue = [](int32_t tx, int32_t tz) {
        return static_cast<int32_t>((((13ll * tz + 7ll * tx) % 6) + 6) % 6);
    };
    int32_t one = 0, three = 0;
    for (int32_t a = -2; a <= 2; ++a) {
        if (residue(kTile + a, kTile) == 1) one = a;
        if (residue(kTile + a, kTile) == 3) three = a;
    }
    ASSERT_EQ(residue(kTile + one, kTile), 1);
    ASSERT_EQ(residue(kTile + three, kTile), 3);

    for (const bool smooth : {true, false}) {
        World w = flora_empty_world();
        state_of(w).fast_motion = true;
        FloraFeed f;
        keep_tiles(f, 7);
        const FloraProp a = prop_on(one, 0, 0, 2, 2, solid), b = prop_on(three, 0, 0, 2, 2, solid);
        f.cells[CellKey{kTile + one, kTile}] = {a};
        f.cells[CellKey{kTile + three, kTile}] = {b};
        ground_under(w, a);
        ground_under(w, b);
        const FloraPassEnv env{CellPassEnv{smooth, true, {}}, true, 1.0f};

        // Pass 1 is a change: smooth mode refreshes only the tiles of residue 1, then lists them;
        // without smooth mode every tile is refreshed.
        update_flora_feed_in(env, f, w, kCentre, kFloraY, kCentre);
        EXPECT_TRUE(find_flora_prop(f, identity_of(a))) << smooth;
        EXPECT_EQ(find_flora_prop(f, identity_of(b)).has_value(), !smooth);
        EXPECT_EQ(f.solid_props.size(), smooth ? 1u : 2u);

        // Passes 2 and 3 without a move refresh nothing; a move on pass 3 (residue 3) refreshes
        // b's tile in smooth mode without rebuilding the lists, and nothing without it.
        put_block(w, {a.supports[0].x, kFloraY, a.supports[0].z}, Block::Stone, 0);
        update_flora_feed_in(env, f, w, kCentre, kFloraY, kCentre);
        update_flora_feed_in(env, f, w, kCentre + 12.0f, kFloraY, kCentre);
        EXPECT_EQ(f.passes, 3u);
        EXPECT_TRUE(find_flora_prop(f, identity_of(a))) << smooth;
        EXPECT_TRUE(find_flora_prop(f, identity_of(b))) << smooth;
        EXPECT_EQ(f.solid_props.size(), smooth ? 1u : 2u);
    }
}

TEST(FloraFeed, GameFindsAimsTakesAndBurnsStandingProps) {
    World w = flora_empty_world();
    const uint64_t kind = kind_colliding(2);
    FloraFeed& f = state_of(w).flora_props;
    keep_tiles(f, 5);
    f.cells[CellKey{kTile, kTile}] = {prop_on(0, 0, 0, 2, 2, kind), prop_on(0, 0, 1, 8, 2, kind)};
    f.cells[CellKey{kTile + 1, kTile}] = {prop_on(1, 0, 0, 2, 2, kind)};
    for (const auto& key : {CellKey{kTile, kTile}, CellKey{kTile + 1, kTile}})
        for (const FloraProp& p : f.cells[key])
            ground_under(w, p);
    update_flora_feed_in(still_env(), f, w, kCentre, kFloraY, kCentre);

    const BlockPos first{kFloraX + 2, kFloraY, kFloraZ + 2};
    const auto record = standing_prop_at(f, first);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->entry, kind);
    EXPECT_EQ(flora_prop_specs()[record->entry].id, flora_catalogue()[kind].id);
    EXPECT_FLOAT_EQ(record->position[0], kFloraX + 2.5f);
    EXPECT_FALSE(standing_prop_at(f, {kFloraX + 2, kFloraY + 1, kFloraZ + 2}));

    // Looking down on the first prop from two blocks above.
    const auto hit =
        standing_prop_ray_hit(f, {kFloraX + 2.5f, kFloraY + 2.5f, kFloraZ + 2.5f}, {0.0f, -1.0f, 0.0f}, 5.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->cell, first);
    EXPECT_FALSE(standing_prop_ray_hit(f, {kFloraX + 5.5f, kFloraY + 2.5f, kFloraZ + 5.5f},
                                       {0.0f, -1.0f, 0.0f}, 5.0f));

    // A heat burst takes the props within its radius only.
    heat_burst(w, {kFloraX + 4.0f, kFloraY, kFloraZ + 2.5f}, 2.0f);
    EXPECT_FALSE(standing_prop_at(f, first));
    EXPECT_TRUE(standing_prop_at(f, {kFloraX + 8, kFloraY, kFloraZ + 2}));
    EXPECT_EQ(state_of(w).sim.burnt, 1u);
    EXPECT_EQ(f.solid_props.size(), 2u);

    // Taking by cell names the cell in the saved list; a reopened world takes the same prop.
    ASSERT_TRUE(take_standing_prop(f, {kFloraX + 8, kFloraY, kFloraZ + 2}));
    const BrokenProps saved = collect_broken_props(w);
    EXPECT_EQ(saved.flora, (std::vector<BlockPos>{first, {kFloraX + 8, kFloraY, kFloraZ + 2}}));
    World reopened = flora_empty_world();
    state_of(reopened).flora_props.cells = f.cells;
    for (auto& [key, tile] : state_of(reopened).flora_props.cells)
        for (FloraProp& p : tile)
            p.present = true;
    state_of(reopened).flora_props.solid_props = f.cells[CellKey{kTile, kTile}];
    replace_broken_props(reopened, saved);
    EXPECT_FALSE(standing_prop_at(state_of(reopened).flora_props, first));
    EXPECT_TRUE(standing_prop_at(state_of(reopened).flora_props,
                                 {kFloraX + kFloraCellSide + 2, kFloraY, kFloraZ + 2}));
    EXPECT_TRUE(state_of(reopened).flora_props.solid_props.empty());
    EXPECT_TRUE(
        state_of(reopened).flora_props.picked.contains(identity_of(f.cells[CellKey{kTile, kTile}][0])));
}

// A prop within r of a point counts when its squared 3-D distance is at most r²: the edge counts,
// a zero radius still takes the prop at the point, a negative radius none.
TEST(FloraFeed, PropsWithinARadiusCountTheEdge) {
    FloraFeed f;
    const uint64_t kind = kind_colliding(2);
    FloraTile tile = {prop_on(0, 0, 0, 2, 2, kind), prop_on(0, 0, 1, 5, 2, kind),
                      prop_on(0, 0, 2, 2, 6, kind)};
    for (FloraProp& p : tile)
        p.present = true;
    f.cells[CellKey{kTile, kTile}] = tile;
    const BlockPos a{kFloraX + 2, kFloraY, kFloraZ + 2}, b{kFloraX + 5, kFloraY, kFloraZ + 2},
        c{kFloraX + 2, kFloraY, kFloraZ + 6};
    const std::array<float, 3> at{kFloraX + 2.5f, kFloraY - 0.01f, kFloraZ + 2.5f};  // the first prop
    struct Case {
        float r;
        std::vector<BlockPos> cells;  // in x, y, z order
    };
    const Case cases[] = {
        {0.0f, {a}}, {2.99f, {a}}, {3.0f, {a, b}}, {3.99f, {a, b}}, {4.0f, {a, c, b}}, {-1.0f, {}},
    };
    for (const Case& k : cases) {
        std::vector<BlockPos> got = standing_flora_within(f, at, k.r);
        std::sort(got.begin(), got.end(), [](const BlockPos& l, const BlockPos& r) {
            return std::tie(l.x, l.y, l.z) < std::tie(r.x, r.y, r.z);
        });
        EXPECT_EQ(got, k.cells) << k.r;
    }
}

// A trunk prop belongs to the tile of its tree, which may be the neighbouring tile of its cell:
// the cell still names it, from either side on both axes.
TEST(FloraFeed, TrunkPropsAreNamedFromTheTileOfTheirCell) {
    const uint64_t kind = kind_colliding(2);
    const auto trunk = [&](int32_t tdx, int32_t tdz, float x, float z) {
        FloraProp p = prop_on(tdx, tdz, 0, 0, 0, kind);
        p.supports.clear();
        p.tree_key = std::pair{base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)};
        p.x = x;
        p.y = kFloraY + 2.5f;
        p.z = z;
        p.present = true;
        return p;
    };
    // Each stored one tile off, its position just inside the test tile (corner kFloraX, kFloraZ).
    const struct {
        const char* what;
        int32_t tdx, tdz;
        float x, z;
    } cases[] = {
        {"from the east", 1, 0, kFloraX + 11.5f, kFloraZ + 4.5f},
        {"from the west", -1, 0, kFloraX + 0.5f, kFloraZ + 4.5f},
        {"from the south", 0, 1, kFloraX + 4.5f, kFloraZ + 11.5f},
        {"from the north", 0, -1, kFloraX + 4.5f, kFloraZ + 0.5f},
    };
    for (const auto& c : cases) {
        FloraFeed f;
        f.cells[CellKey{kTile + c.tdx, kTile + c.tdz}] = {trunk(c.tdx, c.tdz, c.x, c.z)};
        const BlockPos cell{base::floor_to<int32_t>(c.x), kFloraY + 2, base::floor_to<int32_t>(c.z)};
        const auto found = standing_prop_at(f, cell);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->cell, cell) << c.what;
    }
}

TEST(FloraFeed, SoftPropsSlowTheWalker) {
    const auto& catalogue = flora_catalogue();
    std::optional<uint64_t> sapling, plant;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].collide != 1) continue;
        if (catalogue[i].layer == FloraLayer::Sapling && !sapling) sapling = i;
        if (catalogue[i].layer == FloraLayer::Shrub && !plant) plant = i;
    }
    ASSERT_TRUE(sapling && plant);
    const auto soft = [](uint64_t kind, float scale, float yaw) {
        FloraProp p = prop_on(0, 0, 0, 5, 5, kind);
        p.scale = scale;
        p.yaw = yaw;
        p.present = true;
        return p;
    };
    const FloraPropEntry& shrub = catalogue[*plant];
    const float big = 2.5f / shrub.height;  // height · scale at least 2
    const float px = kFloraX + 5.5f, pz = kFloraZ + 5.5f, py = kFloraY - 0.01f;
    // The walker's box, 0.6 wide and 1.2 tall, with its feet at (x, y, z).
    const auto walker = [](float x, float y, float z) {
        return std::pair{std::array<float, 3>{x - 0.3f, y, z - 0.3f},
                         std::array<float, 3>{x + 0.3f, y + 1.2f, z + 0.3f}};
    };
    const float reach = 0.7f * big * shrub.half_x;  // the big shrub's footprint edge along x at yaw 0
    struct Case {
        std::string name;
        std::vector<FloraProp> props;
        std::pair<std::array<float, 3>, std::array<float, 3>> box;
        float factor;
    };
    const std::vector<Case> cases = {
        {"no props", {}, walker(px, kFloraY, pz), 1.0f},
        {"in a sapling", {soft(*sapling, 1.0f, 0.0f)}, walker(px, kFloraY, pz), 0.7f},
        {"in a large shrub", {soft(*plant, big, 0.0f)}, walker(px, kFloraY, pz), 0.45f},
        {"in both: the slowest",
         {soft(*sapling, 1.0f, 0.0f), soft(*plant, big, 0.0f)},
         walker(px, kFloraY, pz),
         0.45f},
        {"a small shrub", {soft(*plant, 0.1f / shrub.height, 0.0f)}, walker(px, kFloraY, pz), 0.85f - 0.02f},
        {"beside its edge", {soft(*plant, big, 0.0f)}, walker(px + reach + 0.31f, kFloraY, pz), 1.0f},
        {"just inside its edge", {soft(*plant, big, 0.0f)}, walker(px + reach + 0.28f, kFloraY, pz), 0.45f},
        {"above its top", {soft(*plant, big, 0.0f)}, walker(px, py + 0.92f * 2.5f + 0.01f, pz), 1.0f},
        {"under its base", {soft(*plant, big, 0.0f)}, walker(px, py - 1.2f + 0.01f, pz), 1.0f},
    };
    for (const Case& c : cases) {
        FloraFeed f;
        f.soft_props = c.props;
        EXPECT_NEAR(flora_slowdown(f, c.box.first, c.box.second), c.factor, 1e-4f) << c.name;
    }
    // A turned footprint: a long thin prop across the walker's path at 90° misses a box that its
    // unturned form would reach.
    FloraProp thin = soft(*plant, big, 0.0f);
    const float along = 0.7f * big * std::max(shrub.half_x, shrub.half_z);
    const float across = 0.7f * big * std::min(shrub.half_x, shrub.half_z);
    if (along > across + 0.2f) {
        thin.yaw = shrub.half_x > shrub.half_z ? base::kHalfPi : 0.0f;
        FloraFeed f;
        f.soft_props = {thin};
        const auto [lo, hi] = walker(px + across + 0.35f, kFloraY, pz);
        EXPECT_EQ(flora_slowdown(f, lo, hi), 1.0f);
    }
}

// A prop turned by 45°: beside a tall box on x, or a wide box on z, only the box's own axis parts
// them; a little closer they overlap.
TEST(FloraFeed, TurnedPropsArePartedByTheBoxesOwnAxes) {
    const uint64_t kind = kind_colliding(1);
    const FloraPropEntry& e = flora_catalogue()[kind];
    FloraProp p = prop_on(0, 0, 0, 5, 5, kind);
    p.yaw = base::kPi / 4.0f;
    const float k = 0.7f;
    // The turned footprint reaches this far along either world axis.
    const float reach = k * p.scale * (e.half_x + e.half_z) * std::sqrt(0.5f);
    const float y0 = kFloraY, y1 = kFloraY + 1.2f;
    struct Case {
        const char* what;
        std::array<float, 3> lo, hi;
        bool overlaps;
    };
    const Case cases[] = {
        {"beside it on x",
         {p.x + reach + 0.05f, y0, p.z - 3.0f},
         {p.x + reach + 1.0f, y1, p.z + 3.0f},
         false},
        {"into it on x", {p.x + reach - 0.05f, y0, p.z - 3.0f}, {p.x + reach + 1.0f, y1, p.z + 3.0f}, true},
        {"beside it on z",
         {p.x - 3.0f, y0, p.z + reach + 0.05f},
         {p.x + 3.0f, y1, p.z + reach + 1.0f},
         false},
        {"into it on z", {p.x - 3.0f, y0, p.z + reach - 0.05f}, {p.x + 3.0f, y1, p.z + reach + 1.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flora_prop_overlaps_box(p, c.lo, c.hi, k), c.overlaps) << c.what;
}

// Only a prop whose id begins with "flora_cac_" pricks, and only where its footprint at three
// quarters reaches the box (the walking test's 0.7 and the body's 0.8 do not apply).
TEST(FloraFeed, OnlyCactiPrickAtThreeQuartersOfTheirFootprint) {
    const auto& catalogue = flora_catalogue();
    const auto index_of = [&](std::string_view id) -> std::optional<uint64_t> {
        for (std::size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].id == id) return i;
        return std::nullopt;
    };
    const auto cactus = index_of("flora_cac_barrel_cluster"), camellia = index_of("flora_camellia");
    ASSERT_TRUE(cactus && camellia);
    const FloraPropEntry& e = catalogue[*cactus];
    const auto standing = [](uint64_t kind) {
        FloraProp p = prop_on(0, 0, 0, 5, 5, kind);
        p.present = true;
        return p;
    };
    const float px = kFloraX + 5.5f, pz = kFloraZ + 5.5f, py = kFloraY - 0.01f;
    const auto walker = [](float x, float y, float z) {
        return std::pair{std::array<float, 3>{x - 0.3f, y, z - 0.3f},
                         std::array<float, 3>{x + 0.3f, y + 1.2f, z + 0.3f}};
    };
    const float reach = 0.75f * e.half_x;
    const struct {
        const char* name;
        uint64_t kind;
        std::pair<std::array<float, 3>, std::array<float, 3>> box;
        bool pricks;
    } cases[] = {
        {"in the cactus", *cactus, walker(px, kFloraY, pz), true},
        {"just inside three quarters", *cactus, walker(px + reach + 0.28f, kFloraY, pz), true},
        {"just beyond three quarters", *cactus, walker(px + reach + 0.32f, kFloraY, pz), false},
        {"above its top", *cactus, walker(px, py + 0.92f * e.height + 0.01f, pz), false},
        {"a camellia is no cactus", *camellia, walker(px, kFloraY, pz), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(touches_cactus(standing(c.kind), c.box.first, c.box.second), c.pricks) << c.name;
}

TEST(FloraFeed, StreamingFillsThePropsAroundThePlayer) {
    for (const WorldKind kind : {WorldKind::Biomes, WorldKind::Islands}) {
        World w =
            World::create(0xf10a'3112 + static_cast<uint64_t>(kind), ForestGenerator::Models, kind, 2, 1);
        const auto [sx, sy, sz] = w.spawn_point();
        // Until the outer tiles have come back from the feed's worker (Islands: a few calls).
        const int calls = kind == WorldKind::Islands ? 20 : 6000;
        for (int i = 0; i < calls && (kind == WorldKind::Islands || state_of(w).flora_props.busy ||
                                      state_of(w).flora_props.passes == 0);
             ++i) {
            stream_world(w, sx, sy, sz);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (kind == WorldKind::Islands) {
            EXPECT_EQ(state_of(w).flora_props.passes, 0u);
            EXPECT_TRUE(state_of(w).flora_props.cells.empty());
            continue;
        }
        EXPECT_FALSE(state_of(w).flora_props.busy);
        const CellKey centre = cell_of_position(sx, sz, kFloraCellSide);
        const int32_t radius = flora_keep_radius(detail_factor());
        EXPECT_EQ(state_of(w).flora_props.cells.size(),
                  static_cast<std::size_t>((2 * radius + 1) * (2 * radius + 1)));
        std::size_t props = 0;
        for (const auto& [key, tile] : state_of(w).flora_props.cells) {
            EXPECT_LE(std::max(std::abs(key.x - centre.x), std::abs(key.z - centre.z)), radius);
            props += tile.size();
            for (const FloraProp& p : tile)
                EXPECT_GT(std::hypot(p.x - sx, p.z - sz), 5.0f);  // clear of the spawn point
        }
        EXPECT_GT(props, 0u);
    }
}

}  // namespace
}  // namespace mf::world
