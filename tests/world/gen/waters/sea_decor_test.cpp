// Sea decoration: the props of a sea cell (determinism, the placement rules, Biomes only), the
// weighted pick, and the streamed props drawn while their seabed holds.
#include "world/gen/waters/sea_decor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <set>

#include "world/gen/column/column_cache.h"
#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_life.h"
#include "world/seeds/world_kind.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/feeds/sea_decor_feed.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeaSeed = 12345;

struct Found {
    int32_t cx, cz;
    std::vector<SeaDecor> props;
};

// The decorated cells of a patch of sea cells, row by row.
std::vector<Found> decorated_cells(uint64_t seed, int32_t from, int32_t to) {
    std::vector<Found> out;
    for (int32_t cz = from; cz < to; cz += 1)
        for (int32_t cx = from; cx < to; cx += 1) {
            auto props = sea_decor_of_cell(seed, cx, cz);
            if (!props.empty()) out.push_back({cx, cz, std::move(props)});
        }
    return out;
}

TEST(SeaDecor, CellsKeepThePlacementRules) {
    register_world_kind(kSeaSeed, WorldKind::Biomes);
    const auto& catalogue = sea_decor_catalogue();
    const auto cells = decorated_cells(kSeaSeed, -40, 40);
    ASSERT_FALSE(cells.empty());
    std::set<std::string> habitats;
    size_t total = 0;
    for (const Found& f : cells) {
        SCOPED_TRACE(::testing::Message() << "cell " << f.cx << "," << f.cz);
        const Column centre = sample_column_cached(kSeaSeed, 10 * f.cx + 5, 10 * f.cz + 5);
        EXPECT_LE(f.props.size(), centre.height < -5 ? 3u : 12u);
        for (size_t i = 0; i < f.props.size(); ++i) {
            const SeaDecor& d = f.props[i];
            const SeaDecorEntry& e = catalogue[d.entry];
            ++total;
            habitats.insert(d.habitat);
            EXPECT_LE(d.top_y, 2);
            EXPECT_LE(d.floor_y, 1);
            EXPECT_EQ(d.base_y, d.floor_y - 1);
            EXPECT_EQ(d.y, float(d.floor_y) - 0.03f);
            EXPECT_GE(d.scale, 0.5f);
            EXPECT_LE(d.scale * e.top, float(2 - d.floor_y) + 1e-4f);
            EXPECT_EQ(d.supported, 0);
            EXPECT_EQ(d.x - std::floor(d.x), 0.5f);
            EXPECT_TRUE(d.x >= 10.0f * f.cx && d.x < 10.0f * f.cx + 10.0f);
            ASSERT_FALSE(d.cells.empty());
            for (const auto& [x, z] : d.cells) {
                const Column c = sample_column_cached(kSeaSeed, x, z);
                EXPECT_LE(c.height, d.floor_y);
                EXPECT_GE(c.height, d.floor_y - 1);
            }
            for (size_t j = 0; j < i; ++j) {
                const SeaDecor& o = f.props[j];
                const SeaDecorEntry& oe = catalogue[o.entry];
                const float need = std::hypot(e.half_x, e.half_z) * d.scale +
                                   std::hypot(oe.half_x, oe.half_z) * o.scale + 0.2f;
                EXPECT_GE(std::hypot(d.x - o.x, d.z - o.z), need * 0.9999f);
            }
        }
    }
    EXPECT_GT(total, 20u);
    for (const std::string& h : habitats)
        EXPECT_TRUE(h == "reef" || h == "kelp" || h == "any" || h == "deep" || h == "ruins") << h;
}

TEST(SeaDecor, SameCellSameListOnAnyThreadAndOnlyInBiomesWorlds) {
    register_world_kind(kSeaSeed, WorldKind::Biomes);
    const auto here = decorated_cells(kSeaSeed, -40, 40);
    ASSERT_FALSE(here.empty());
    auto there = std::async(std::launch::async, [] { return decorated_cells(kSeaSeed, -40, 40); }).get();
    ASSERT_EQ(there.size(), here.size());
    for (size_t i = 0; i < here.size(); ++i)
        EXPECT_EQ(there[i].props, here[i].props);

    register_world_kind(kSeaSeed + 1, WorldKind::Islands);
    for (const Found& f : here)
        EXPECT_TRUE(sea_decor_of_cell(kSeaSeed + 1, f.cx, f.cz).empty());
}

TEST(SeaDecor, PickWalksTheHabitatsWeights) {
    const auto& catalogue = sea_decor_catalogue();
    std::vector<std::pair<uint32_t, uint32_t>> reef;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < catalogue.size(); ++i) {
        const auto w = catalogue[i].habitats.entries.find("reef");
        if (w != catalogue[i].habitats.entries.end()) {
            reef.push_back({i, w->second});
            sum += w->second;
        }
    }
    ASSERT_GT(sum, 0u);
    EXPECT_EQ(sea_decor_pick("reef", 0), reef.front().first);
    EXPECT_EQ(sea_decor_pick("reef", sum), reef.front().first);
    EXPECT_EQ(sea_decor_pick("reef", uint64_t(sum) * 7 + sum - 1), reef.back().first);
    EXPECT_EQ(sea_decor_pick("reef", reef.front().second), reef[1].first);
    EXPECT_FALSE(sea_decor_pick("lava lake", 3));
}

// Only supported props are drawn or block, and only the large ones block.
TEST(SeaDecor, SupportedPropsAreDrawnAndLargeOnesBlock) {
    register_world_kind(kSeaSeed, WorldKind::Biomes);
    const auto& catalogue = sea_decor_catalogue();
    const auto cells = decorated_cells(kSeaSeed, -40, 40);
    ASSERT_FALSE(cells.empty());
    SeaDecorState state;
    std::vector<SeaDecor> list = cells.front().props;
    for (SeaDecor& d : list)
        d.supported = 1;
    list.front().supported = 0;
    state.cells[CellKey{cells.front().cx, cells.front().cz}] = list;
    const SeaDecor& first = list.front();
    std::vector<models::PosedPart> out;
    append_sea_decor(state, {first.x, first.y + 1.0f, first.z}, 1.6f, out);
    EXPECT_EQ(out.size(), list.size() - 1);
    for (const models::PosedPart& p : out)
        EXPECT_NE(glm::vec3(p.model[3]), glm::vec3(first.x, first.y, first.z));

    std::vector<SeaDecor> solid;
    collect_solid_sea_decor(list, solid);
    for (const SeaDecor& d : solid) {
        const SeaDecorEntry& e = catalogue[d.entry];
        EXPECT_EQ(d.supported, 1);
        EXPECT_TRUE(e.top > 0.9f && e.half_x > 0.3f && e.half_z > 0.3f);
    }
    const size_t large = std::count_if(list.begin() + 1, list.end(), [&](const SeaDecor& d) {
        const SeaDecorEntry& e = catalogue[d.entry];
        return e.top > 0.9f && e.half_x > 0.3f && e.half_z > 0.3f;
    });
    EXPECT_EQ(solid.size(), large);

    // The reach: (26 + 12·min(top, 3))·detail.
    const SeaDecorEntry& e = catalogue[list.back().entry];
    const float limit = (26.0f + 12.0f * std::min(e.top, 3.0f)) * 1.0f;
    SeaDecorState one;
    one.cells[CellKey{0, 0}] = {list.back()};
    out.clear();
    append_sea_decor(one, {list.back().x + limit * 0.99f, list.back().y, list.back().z}, 1.0f, out);
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    append_sea_decor(one, {list.back().x + limit * 1.01f, list.back().y, list.back().z}, 1.0f, out);
    EXPECT_TRUE(out.empty());
}

struct FoundTile {
    int32_t tx, tz;
    std::vector<SeaLifePlacement> pieces;
};

// The sea-life tiles of a square patch; the sea of seed 12345 begins some 340 blocks out.
std::vector<FoundTile> living_tiles(uint64_t seed, int32_t from, int32_t to) {
    std::vector<FoundTile> out;
    for (int32_t tz = from; tz < to; ++tz)
        for (int32_t tx = from; tx < to; ++tx) {
            auto pieces = sea_life_of_tile(seed, tx, tz);
            if (!pieces.empty()) out.push_back({tx, tz, std::move(pieces)});
        }
    return out;
}

TEST(SeaLife, TilesKeepThePlacementRulesTheSameOnAnyThread) {
    register_world_kind(kSeaSeed, WorldKind::Biomes);
    const auto& catalogue = sea_life_catalogue();
    ASSERT_EQ(catalogue.size(), 20u);
    const auto tiles = living_tiles(kSeaSeed, 36, 52);
    ASSERT_FALSE(tiles.empty());
    size_t meadows = 0, total = 0;
    for (const FoundTile& t : tiles) {
        SCOPED_TRACE(::testing::Message() << "tile " << t.tx << "," << t.tz);
        for (const SeaLifePlacement& p : t.pieces) {
            const SeaLifeKind& e = catalogue[p.kind];
            const int32_t depth = 3 - p.cell[1];
            ++total;
            meadows += p.meadow;
            EXPECT_LE(p.top, 2);
            EXPECT_GE(p.top, p.cell[1]);
            EXPECT_GE(depth, 2);
            EXPECT_GE(p.scale, 0.45f);
            EXPECT_LE(p.scale * e.top, float(depth) - 0.4f + 1e-4f);
            EXPECT_EQ(p.position[1], float(p.cell[1]) - 0.04f);
            EXPECT_EQ(p.cell[0], int32_t(std::floor(p.position[0])));
            EXPECT_EQ(p.live, 0);
            EXPECT_EQ(p.zone == "deep", depth > 8) << p.zone;
            if (p.meadow) EXPECT_LT(depth, 31);
        }
    }
    EXPECT_GT(total, 50u);
    EXPECT_GT(meadows, 0u);
    auto there = std::async(std::launch::async, [] { return living_tiles(kSeaSeed, 36, 52); }).get();
    ASSERT_EQ(there.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(there[i].pieces, tiles[i].pieces);
    register_world_kind(kSeaSeed + 1, WorldKind::Islands);
    EXPECT_TRUE(sea_life_of_tile(kSeaSeed + 1, tiles.front().tx, tiles.front().tz).empty());
}

TEST(SeaLife, PicksKeepToTheirCoverAndZone) {
    const auto& catalogue = sea_life_catalogue();
    for (uint64_t key = 0; key < 200; ++key) {
        for (const char* zone : {"deep", "reef", "kelp", "any"}) {
            for (const bool cover : {false, true}) {
                const auto k = pick_sea_life(zone, cover, key * 0x9E3779B97F4A7C15ull);
                if (!k) continue;
                EXPECT_EQ(catalogue[*k].cover, cover);
                EXPECT_TRUE(catalogue[*k].habitats.entries.contains(zone));
            }
        }
        const auto m = pick_meadow_plant(key);
        ASSERT_TRUE(m);
        const std::string& id = catalogue[*m].id;
        EXPECT_TRUE(id == "sl_seagrass_meadow" || id == "sl_turtle_grass" || id == "sl_tall_eelgrass" ||
                    id == "sl_red_weed")
            << id;
    }
    // Meadow weights 6, 4, 5, 1 in that order.
    EXPECT_EQ(catalogue[*pick_meadow_plant(5)].id, "sl_seagrass_meadow");
    EXPECT_EQ(catalogue[*pick_meadow_plant(6)].id, "sl_turtle_grass");
    EXPECT_EQ(catalogue[*pick_meadow_plant(14)].id, "sl_tall_eelgrass");
    EXPECT_EQ(catalogue[*pick_meadow_plant(15)].id, "sl_red_weed");
    EXPECT_EQ(catalogue[*pick_meadow_plant(16)].id, "sl_seagrass_meadow");
}

// Glowing pieces are drawn out to 42·detail, others to (16 + 8·min(top·scale, 3))·detail, meadow
// pieces never past 22 blocks; pieces that are not live never.
TEST(SeaLife, ReachByGlowAndMeadow) {
    const auto& catalogue = sea_life_catalogue();
    auto kind_named = [&](std::string_view id) {
        for (uint32_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].id == id) return i;
        return 0u;
    };
    auto piece = [](uint32_t kind, bool meadow) {
        SeaLifePlacement p;
        p.kind = kind;
        p.live = 1;
        p.meadow = meadow;
        return p;
    };
    const uint32_t glow = kind_named("sl_glow_kelp"), rock = kind_named("sl_mossy_rock"),
                   grass = kind_named("sl_seagrass_meadow");
    struct Case {
        uint32_t kind;
        bool meadow;
        float detail;
        float limit;
    };
    const Case cases[] = {
        {glow, false, 1.6f, 42.0f * 1.6f},
        {rock, false, 1.6f, (16.0f + 8.0f * std::min(catalogue[rock].top, 3.0f)) * 1.6f},
        {grass, true, 5.0f, 22.0f},
        {grass, false, 1.0f, 16.0f + 8.0f * std::min(catalogue[grass].top, 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(catalogue[c.kind].id);
        SeaLifeState state;
        state.tiles[CellKey{0, 0}] = {piece(c.kind, c.meadow)};
        std::vector<models::PosedPart> near, far;
        append_sea_life(state, {c.limit * 0.99f, 0.0f, 0.0f}, c.detail, near);
        append_sea_life(state, {0.0f, c.limit * 1.01f, 0.0f}, c.detail, far);
        ASSERT_EQ(near.size(), 1u);
        EXPECT_TRUE(far.empty());
        EXPECT_EQ(near[0].shape, catalogue[c.kind].shape);
        EXPECT_EQ(near[0].sway, catalogue[c.kind].sway);
        state.tiles[CellKey{0, 0}][0].live = 0;
        near.clear();
        append_sea_life(state, {0.5f, 0.0f, 0.0f}, c.detail, near);
        EXPECT_TRUE(near.empty());
    }
}

}  // namespace
}  // namespace mf::world

namespace mf::world {
namespace {

// The river by the spawn point of seed 12345 runs through these tiles.
std::vector<std::pair<std::pair<int32_t, int32_t>, std::vector<RiverLifePlacement>>> river_tiles() {
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::vector<RiverLifePlacement>>> out;
    for (int32_t tz = -12; tz < 12; ++tz)
        for (int32_t tx = -12; tx < 12; ++tx) {
            auto pieces = river_life_of_tile(kSeaSeed, tx, tz);
            if (!pieces.empty()) out.push_back({{tx, tz}, std::move(pieces)});
        }
    return out;
}

TEST(RiverLife, TilesKeepThePlacementRulesTheSameOnAnyThread) {
    register_world_kind(kSeaSeed, WorldKind::Biomes);
    const auto& catalogue = river_life_catalogue();
    ASSERT_EQ(catalogue.size(), 22u);
    const auto tiles = river_tiles();
    ASSERT_FALSE(tiles.empty());
    size_t banks = 0, water = 0;
    for (const auto& [tile, pieces] : tiles) {
        SCOPED_TRACE(::testing::Message() << "tile " << tile.first << "," << tile.second);
        EXPECT_LE(pieces.size(), 26u);
        for (const RiverLifePlacement& p : pieces) {
            const RiverLifeSpec& e = catalogue[p.kind];
            const Column c = sample_column_cached(kSeaSeed, p.cell[0], p.cell[2]);
            const auto [river, depth] = river_water_depth(c);
            EXPECT_TRUE(river);
            EXPECT_EQ(p.cell[1], c.height);
            EXPECT_LE(p.variant, 3);
            if (e.bank) {
                ++banks;
                EXPECT_LE(depth, 2);
                EXPECT_EQ(p.top, c.height);
            } else {
                ++water;
                EXPECT_GE(p.scale, 0.35f);
                EXPECT_LE(p.scale * e.top, float(depth) - 0.25f + 1e-4f);
                EXPECT_LT(p.top, std::max<int32_t>(c.water_level, c.height + 1));
            }
        }
    }
    EXPECT_GT(banks + water, 10u);
    auto there = std::async(std::launch::async, [] { return river_tiles(); }).get();
    ASSERT_EQ(there.size(), tiles.size());
    for (size_t t = 0; t < tiles.size(); ++t) {
        EXPECT_EQ(there[t].first, tiles[t].first);
        ASSERT_EQ(there[t].second.size(), tiles[t].second.size())
            << tiles[t].first.first << "," << tiles[t].first.second;
        for (size_t i = 0; i < tiles[t].second.size(); ++i) {
            const RiverLifePlacement &a = tiles[t].second[i], &b = there[t].second[i];
            EXPECT_TRUE(a == b) << "tile " << tiles[t].first.first << "," << tiles[t].first.second
                                << " piece " << i << ": kind " << a.kind << "/" << b.kind << " x "
                                << a.position[0] << "/" << b.position[0] << " y " << a.position[1] << "/"
                                << b.position[1] << " scale " << a.scale << "/" << b.scale << " top " << a.top
                                << "/" << b.top;
        }
    }
}

// Bank plants to min(45·detail, 60); past 14 blocks variants 2 and 3 go, past 28 variant 1 of a
// clustered kind in the water too; bank plants step down a level of detail with distance.
TEST(RiverLife, ThinningAndLevelsWithDistance) {
    const auto& catalogue = river_life_catalogue();
    uint32_t bank = 0, clustered = 0;
    for (uint32_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].bank && !catalogue[bank].bank) bank = i;
        if (!catalogue[i].bank && catalogue[i].kind_class == 0) clustered = i;
    }
    ASSERT_TRUE(catalogue[bank].bank);
    auto drawn = [](uint32_t kind, uint8_t variant, float distance, float detail) -> int {
        RiverLifeState state;
        RiverLifePlacement p;
        p.kind = kind;
        p.variant = variant;
        p.live = 1;
        state.tiles[CellKey{0, 0}] = {p};
        std::vector<models::PosedPart> out;
        append_river_life(state, {distance, 0.0f, 0.0f}, detail, out);
        return out.empty() ? -1 : out[0].shape - river_life_catalogue()[kind].shape;
    };
    struct Case {
        uint32_t kind;
        uint8_t variant;
        float distance;
        int level;  // -1: not drawn
    };
    const Case cases[] = {
        {bank, 3, 13.0f, 0},  {bank, 2, 15.0f, -1},    {bank, 1, 29.0f, 1},      {bank, 0, 59.0f, 2},
        {bank, 0, 61.0f, -1}, {clustered, 3, 9.0f, 0}, {clustered, 1, 20.0f, 0}, {clustered, 1, 29.0f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.kind, c.variant, c.distance, 5.0f), c.level)
            << catalogue[c.kind].id << " variant " << int(c.variant) << " at " << c.distance;
}

}  // namespace
}  // namespace mf::world
