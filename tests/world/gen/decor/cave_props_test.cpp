// Cave props: the props of a cave cell (determinism, Biomes only, where they stand in the
// generated caves), the lookup by identity, and the feed that hands the standing ones to the
// game's store.
#include "world/gen/decor/cave_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"
#include "models/shapes.h"
#include "world/caves/caves.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr uint64_t kCavePropsSeed = 12345;

Block generated(int32_t x, int32_t y, int32_t z) {
    return world_block_at(kCavePropsSeed, sample_column_cached(kCavePropsSeed, x, z), x, y, z);
}

TEST(CaveProps, CatalogueSizesFromShapes) {
    const auto& catalogue = cave_prop_catalogue();
    ASSERT_FALSE(catalogue.empty());
    EXPECT_EQ(catalogue.front().id, "cave_stalagmite_tiny");
    for (const CavePropEntry& e : catalogue) {
        EXPECT_GT(e.height, 0.0f) << e.id;
        EXPECT_GT(e.half_x, 0.0f) << e.id;
    }
}

// Each prop is drawn after its record: dripstone tapers to a point, up from the floor or down
// from the ceiling (a hanging shape stands from y = 0 up to the ceiling), and every entry of one
// name is drawn alike.
TEST(CaveProps, ShapesFollowTheirRecords) {
    const auto& catalogue = cave_prop_catalogue();
    const auto& shapes = models::shape_atlas().shapes;
    // The widest point of a shape below and above its middle height.
    const auto widths = [&](const CavePropEntry& e) {
        std::array<float, 2> w{0.0f, 0.0f};
        for (const models::ShapeVertex& v : shapes.at(e.shape - 1u).vertices) {
            const float r = std::hypot(v.position[0], v.position[2]);
            float& slot = w[v.position[1] > 0.5f * e.height ? 1 : 0];
            slot = std::max(slot, r);
        }
        return w;
    };
    struct Case {
        const char* id;
        bool ceiling;
    } const cases[] = {
        {"cave_stalagmite_tiny", false},
        {"cave_stalagmite_large", false},
        {"cave_stalactite_small", true},
        {"cave_stalactite_large", true},
    };
    for (const Case& c : cases) {
        const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const CavePropEntry& e) { return e.id == c.id; });
        ASSERT_NE(it, catalogue.end()) << c.id;
        EXPECT_EQ(it->ceiling, c.ceiling) << c.id;
        const auto [low, high] = widths(*it);
        // The wide base sits on the floor, or against the ceiling.
        if (c.ceiling)
            EXPECT_GT(high, low) << c.id;
        else
            EXPECT_GT(low, high) << c.id;
        EXPECT_GT(it->height, 2.0f * it->half_x) << c.id << ": dripstone is taller than it is wide";
    }
}

TEST(CaveProps, OnlyBiomesWorldsHaveThem) {
    register_world_kind(kCavePropsSeed + 7, WorldKind::Islands);
    for (int32_t c = -5; c <= 5; ++c)
        EXPECT_TRUE(cave_props_of_cell(kCavePropsSeed + 7, c, c).empty());
}

// Over a patch of cells: props come back the same, in slot order, thinned, apart, supported by
// solid ground (or roof) with an open body span in the generated world.
TEST(CaveProps, PropsStandInTheGeneratedCaves) {
    register_world_kind(kCavePropsSeed, WorldKind::Biomes);
    const auto& catalogue = cave_prop_catalogue();
    std::size_t props = 0, ceilings = 0;
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            const auto list = cave_props_of_cell(kCavePropsSeed, cx, cz);
            EXPECT_EQ(list, cave_props_of_cell(kCavePropsSeed, cx, cz));
            for (std::size_t i = 0; i < list.size(); ++i) {
                const CaveProp& p = list[i];
                SCOPED_TRACE(::testing::Message() << "cell " << cx << "," << cz << " slot " << p.slot);
                ++props;
                EXPECT_EQ(p.cell_x, cx);
                EXPECT_EQ(p.cell_z, cz);
                EXPECT_LT(p.slot, 9u);
                if (i > 0) EXPECT_GT(p.slot, list[i - 1].slot);
                const CavePropEntry& e = catalogue[p.entry];
                EXPECT_GE(p.scale, 0.85f);
                EXPECT_LE(p.scale, 1.15f);
                const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(p.scale * e.height)));
                EXPECT_EQ(p.body_high - p.body_low + 1, n);
                if (e.ceiling) {
                    ++ceilings;
                    EXPECT_EQ(p.support_y, p.body_high + 1);
                    EXPECT_FLOAT_EQ(p.y, static_cast<float>(p.body_high + 1) - p.scale * e.height + 0.02f);
                } else {
                    EXPECT_EQ(p.support_y, p.body_low - 1);
                    EXPECT_FLOAT_EQ(p.y, static_cast<float>(p.body_low) - 0.02f);
                }
                ASSERT_FALSE(p.cells.empty());
                for (const auto& [x, z] : p.cells) {
                    const Block support = generated(x, p.support_y, z);
                    EXPECT_TRUE(is_solid(support) && support != Block::Water);
                    for (int32_t y = p.body_low; y <= p.body_high; ++y)
                        EXPECT_EQ(generated(x, y, z), Block::Air) << x << "," << y << "," << z;
                }
                for (std::size_t j = 0; j < i; ++j) {
                    const CaveProp& q = list[j];
                    const CavePropEntry& f = catalogue[q.entry];
                    EXPECT_GE(std::hypot(p.x - q.x, p.z - q.z), 0.3f +
                                                                    p.scale * std::hypot(e.half_x, e.half_z) +
                                                                    q.scale * std::hypot(f.half_x, f.half_z));
                }
            }
        }
    }
    EXPECT_GT(props, 5u);
    (void)ceilings;
}

CaveProp record(int32_t cx, int32_t cz, uint32_t slot, uint32_t entry, uint8_t standing) {
    CaveProp p;
    p.cell_x = cx;
    p.cell_z = cz;
    p.slot = slot;
    p.entry = entry;
    p.standing = standing;
    return p;
}

TEST(CaveProps, LookupByIdentity) {
    CavePropState state;
    state.cells[CellKey{2, 3}] = {record(2, 3, 4, 7, 0), record(2, 3, 4, 8, 1), record(2, 3, 4, 9, 1),
                                  record(2, 3, 5, 10, 0)};
    state.cells[CellKey{9, 9}] = {};
    struct Case {
        const char* name;
        CavePropId id;
        std::optional<uint32_t> entry;
    } const cases[] = {
        {"first present of two matches", {{2, 3}, 4}, 8},
        {"matching but not present", {{2, 3}, 5}, std::nullopt},
        {"no such slot", {{2, 3}, 6}, std::nullopt},
        {"empty cell", {{9, 9}, 0}, std::nullopt},
        {"cell not kept", {{4, 4}, 4}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CaveProp* p = find_cave_prop(state, c.id);
        EXPECT_EQ(p ? std::optional<uint32_t>(p->entry) : std::nullopt, c.entry) << c.name;
    }
}

// A loaded empty Biomes world holding one streamed floor prop big enough to block bodies, on two
// stone support blocks with its body span open.
struct OneCaveProp {
    static constexpr int32_t kCell = 300, kX = kCell * kCaveCellSide, kY = -20;
    World w;
    CaveProp p;
    uint32_t big = 0;
    const float fx = kX + 6.0f, fz = kX + 6.0f;
    const BlockPos key{kCell, kCell, 2};
    const CavePropId id{{kCell, kCell}, 2};

    OneCaveProp()
        : w((register_world_kind(kCavePropsSeed, WorldKind::Biomes),
             World::create(kCavePropsSeed, ForestGenerator::Models, WorldKind::Biomes, 1, 1))) {
        const ChunkKey lo = chunk_key_of(kX - 60, kX - 60), hi = chunk_key_of(kX + 60, kX + 60);
        for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
            for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
                state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
        const auto& catalogue = cave_prop_catalogue();
        while (catalogue[big].ceiling || !(catalogue[big].height > 0.7f) ||
               !(std::min(catalogue[big].half_x, catalogue[big].half_z) > 0.22f))
            ++big;
        p = record(kCell, kCell, 2, big, 0);
        p.cells = {{kX + 4, kX + 4}, {kX + 5, kX + 4}};
        p.support_y = kY - 1;
        p.body_low = kY;
        p.body_high = kY + 1;
        p.x = kX + 5.0f;
        p.y = kY - 0.02f;
        p.z = kX + 4.5f;
        for (const auto& [x, z] : p.cells)
            put_block(w, {x, kY - 1, z}, Block::Stone, 0);
        stream_cave_props(w, fx, 0.0f, fz);
        state_of(w).cave_prop_feed.cells[CellKey{kCell, kCell}] = {p};
    }
    void refresh() {
        state_of(w).cave_prop_feed.centre.reset();  // a new centre refreshes every prop
        stream_cave_props(w, fx, 0.0f, fz);
    }
};

// A floor prop on a loaded empty world: it stands while its support is solid and its body open,
// and the game's store holds it just then; the lookup gives a full copy.
TEST(CaveProps, FeedHandsStandingPropsToTheGame) {
    OneCaveProp one;
    World& w = one.w;
    const CaveProp& p = one.p;
    const uint32_t big = one.big;
    constexpr int32_t kX = OneCaveProp::kX, kY = OneCaveProp::kY;
    const auto refresh = [&] { one.refresh(); };
    refresh();
    const BlockPos key = one.key;
    const CavePropId id = one.id;
    ASSERT_TRUE(standing_prop_at(state_of(w).cave_props, key));
    EXPECT_EQ(state_of(w).cave_prop_feed.solid_props.size(), 1u);
    const auto copy = cell_decor_lookup(w, id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cells, p.cells);
    EXPECT_EQ(copy->entry, big);

    // Mining out one support block, then a block in the body span: not standing either time.
    put_block(w, {kX + 5, kY - 1, kX + 4}, Block::Air, 0);
    refresh();
    EXPECT_FALSE(standing_prop_at(state_of(w).cave_props, key));
    EXPECT_FALSE(cell_decor_lookup(w, id));
    EXPECT_TRUE(state_of(w).cave_prop_feed.solid_props.empty());
    put_block(w, {kX + 5, kY - 1, kX + 4}, Block::Stone, 0);
    put_block(w, {kX + 4, kY + 1, kX + 4}, Block::Dirt, 0);
    refresh();
    EXPECT_FALSE(standing_prop_at(state_of(w).cave_props, key));
    put_block(w, {kX + 4, kY + 1, kX + 4}, Block::Air, 0);
    refresh();
    ASSERT_TRUE(standing_prop_at(state_of(w).cave_props, key));

    // Taken by the player: broken for good.
    ASSERT_TRUE(take_standing_prop(state_of(w).cave_props, key));
    refresh();
    EXPECT_FALSE(standing_prop_at(state_of(w).cave_props, key));
    EXPECT_FALSE(cell_decor_lookup(w, id));
}

// Breaking a prop takes it at once, before any refresh: it is no longer drawn, aimed at or in the
// way; a second break finds nothing; its cell computed again keeps it broken.
TEST(CaveProps, ABrokenPropGoesAtOnceAndStaysGone) {
    OneCaveProp one;
    one.refresh();
    World& w = one.w;
    const auto drawn = [&] {
        std::vector<models::PosedPart> parts;
        update_cave_props(state_of(w).cave_prop_feed, state_of(w).cave_props.shake,
                          {one.fx, static_cast<float>(OneCaveProp::kY), one.fz}, 1.0f, parts);
        return parts.size();
    };
    ASSERT_EQ(drawn(), 1u);
    shake_standing_prop(w, PropSet::Cave, {true, one.key, 0.3f});

    const auto taken = take_standing_prop(w, PropSet::Cave, one.key);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->entry, one.big);
    EXPECT_EQ(drawn(), 0u);
    EXPECT_TRUE(state_of(w).cave_prop_feed.solid_props.empty());
    EXPECT_FALSE(standing_prop_at(state_of(w).cave_props, one.key));
    EXPECT_FALSE(cell_decor_lookup(w, one.id));
    EXPECT_FALSE(state_of(w).cave_props.shake.present);
    EXPECT_TRUE(state_of(w).cave_props.broken.contains(one.key));
    EXPECT_FALSE(take_standing_prop(w, PropSet::Cave, one.key));
    EXPECT_FALSE(break_cave_prop(w, one.id));

    // The cell dropped and computed again: its prop starts fallen and the refresh keeps it so.
    CaveProp again = one.p;
    again.standing = 1;
    state_of(w).cave_prop_feed.cells[CellKey{OneCaveProp::kCell, OneCaveProp::kCell}] = {again};
    one.refresh();
    EXPECT_EQ(drawn(), 0u);
    EXPECT_FALSE(standing_prop_at(state_of(w).cave_props, one.key));
}

// The aim's pick: the footprint turned by the yaw at the prop's scale, from its base up; a broken
// prop is not picked; of two at the same distance the later one wins.
TEST(CaveProps, ThePickFollowsTheTurnedFootprint) {
    OneCaveProp one;
    const CavePropEntry& e = cave_prop_catalogue()[one.big];
    // Looked up afresh each time: a refresh may grow the feed's map, which moves its lists.
    const auto cells = [&]() -> std::vector<CaveProp>& {
        return state_of(one.w).cave_prop_feed.cells[CellKey{OneCaveProp::kCell, OneCaveProp::kCell}];
    };
    cells()[0].yaw = base::kHalfPi;  // a quarter turn: x now spans the entry's half_z
    one.refresh();
    ASSERT_TRUE(cells()[0].standing);
    const CaveProp p = cells()[0];  // a copy: the twin below grows the list
    const float top = p.y + std::max(e.height, 0.25f);
    const float ex = std::max(e.half_z, 0.15f), ez = std::max(e.half_x, 0.15f);
    const auto down = [&](float x, float z, float max = 10.0f) {
        return cave_prop_hit(state_of(one.w).cave_prop_feed, {x, top + 2.0f, z}, {0.0f, -1.0f, 0.0f}, max);
    };
    const struct {
        const char* name;
        float x, z, max;
        bool hit;
    } cases[] = {{"centre", p.x, p.z, 10.0f, true},
                 {"just inside along x", p.x + ex - 0.01f, p.z, 10.0f, true},
                 {"just outside along x", p.x + ex + 0.01f, p.z, 10.0f, false},
                 {"just inside along z", p.x, p.z + ez - 0.01f, 10.0f, true},
                 {"just outside along z", p.x, p.z + ez + 0.01f, 10.0f, false},
                 {"beyond the distance", p.x, p.z, 1.9f, false}};
    for (const auto& c : cases) {
        const auto hit = down(c.x, c.z, c.max);
        EXPECT_EQ(hit.has_value(), c.hit) << c.name;
        if (hit && c.hit) {
            EXPECT_EQ(hit->cell, one.key) << c.name;
            EXPECT_NEAR(hit->distance, 2.0f, 1e-4f) << c.name;
        }
    }
    // A twin in the same place, listed after it, wins the tie.
    CaveProp twin = p;
    twin.slot = 5;
    cells().push_back(twin);
    const auto tie = down(p.x, p.z);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->cell, (BlockPos{OneCaveProp::kCell, OneCaveProp::kCell, 5}));
    cells().pop_back();
    ASSERT_TRUE(take_standing_prop(one.w, PropSet::Cave, one.key));
    EXPECT_FALSE(down(p.x, p.z));
}

}  // namespace
}  // namespace mf::world
