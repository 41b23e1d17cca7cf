#include "world/mesh/chunk_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "base/hash.h"
#include "base/heap_trim.h"
#include "base/num.h"
#include "world/biomes/plant_spots.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/thread_caches.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/decor/plant_spot.h"
#include "world/mesh/forms_survey.h"
#include "world/same_chunk.h"
#include "world/seeds/world_kind.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr uint64_t kIslandsSeed = 31'337;
constexpr uint64_t kHellSeed = 31'338;

// Stone from -60 up to `top` over the whole bordered chunk (0, 0).
Chunk rock_chunk(int32_t top) {
    Chunk c(ChunkKey{0, 0});
    for (int32_t y = -60; y <= top; ++y)
        for (int32_t z = -1; z <= 24; ++z)
            for (int32_t x = -1; x <= 24; ++x)
                c.set_block({x, y, z}, Block::Stone);
    return c;
}

void expect_well_formed(const BuiltChunk& b) {
    for (std::size_t i = 0; i + 1 < b.face_starts.size(); ++i)
        EXPECT_LE(b.face_starts[i], b.face_starts[i + 1]) << i;
    EXPECT_LE(b.face_starts[6], b.terrain.indices.size());
    for (const MeshBuffers* m : {&b.terrain, &b.water, &b.glass, &b.decoration}) {
        EXPECT_EQ(m->indices.size() % 3, 0u);
        for (const uint32_t i : m->indices)
            ASSERT_LT(i, m->vertices.size());
    }
    for (int d = 0; d < 6; ++d) {
        uint32_t last = b.face_starts[d];
        for (const auto& s : b.face_slices[d]) {
            EXPECT_GE(s.first, last);
            EXPECT_LT(s.first, b.face_starts[d + 1]);
            last = s.first;
        }
    }
}

TEST(ChunkBuild, LowestMeshedLevel) {
    struct Case {
        const char* what;
        Chunk chunk;
        int32_t start;
    };
    Chunk hole = rock_chunk(100);
    hole.set_block({7, 80, 7}, Block::Air);
    Chunk open_bottom = rock_chunk(10);
    open_bottom.set_block({3, -60, 3}, Block::Air);
    Chunk torch_bottom = rock_chunk(10);
    torch_bottom.set_block({-1, -60, 24}, Block::Torch);  // a border cell counts too
    Chunk formed = rock_chunk(10);
    formed.aux.set(*formed.cell_index({5, -40, 5}), 3);
    Chunk leaves = rock_chunk(10);
    leaves.set_block({5, -30, 5}, Block::Leaves);
    Chunk gap = rock_chunk(10);
    gap.top_y = 40;  // levels 11..40 hold no section above level 15
    Chunk solid_to_top = rock_chunk(-20);
    Case cases[] = {
        {"air cell high up", std::move(hole), 79},
        {"air on the lowest level", std::move(open_bottom), -60},
        {"torch on the lowest level", std::move(torch_bottom), -60},
        {"shaped cell", std::move(formed), -41},
        {"leaves", std::move(leaves), -31},
        {"open levels above the rock", std::move(gap), 10},
        {"sealed up to top_y", std::move(solid_to_top), -21},
        {"no blocks at all", Chunk(ChunkKey{0, 0}), -60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lowest_meshed_level(c.chunk), c.start) << c.what;
}

TEST(ChunkBuild, EmptyChunkGivesEmptyMeshesAndItsKey) {
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    const BuiltChunk b = build_chunk(kIslandsSeed, 5, -9, Chunk(ChunkKey{5, -9}));
    EXPECT_EQ(b.cx, 5);
    EXPECT_EQ(b.cz, -9);
    EXPECT_EQ(b.extra, 0u);
    EXPECT_TRUE(b.terrain.vertices.empty());
    EXPECT_EQ(b.face_starts, FaceStarts{});
    expect_well_formed(b);
    // The key comes from the arguments, whatever the chunk holds.
    EXPECT_EQ(build_chunk(kIslandsSeed, 1, 2, Chunk(ChunkKey{7, 7})).cx, 1);
}

TEST(ChunkBuild, SingleBlockInAirAndPackedLight) {
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    Chunk c(ChunkKey{0, 0});
    c.set_block({10, 20, 10}, Block::Stone);
    const BuiltChunk b = build_chunk(kIslandsSeed, 0, 0, c);
    expect_well_formed(b);
    // Six 1 x 1 quads, the downward one included since the lowest meshed level is below it.
    EXPECT_EQ(b.terrain.vertices.size(), 24u);
    EXPECT_EQ(b.terrain.indices.size(), 36u);
    EXPECT_EQ(b.face_starts[6], 36u);
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(b.face_slices[d].size(), 1u) << d;
    EXPECT_EQ(b.face_slices[1][0].plane, 11);  // +x face on plane x = 11
    EXPECT_EQ(b.face_slices[2][0].plane, 20);  // -y face on plane y = 20
    for (const auto& v : b.terrain.vertices)
        EXPECT_LT(v.value, 0.0f);
    // The top face sees the open sky unoccluded: V = 1 + 255 + 256 * 255.
    for (const auto& v : b.terrain.vertices)
        if (v.ny > 0.5f) {
            EXPECT_EQ(v.value, -65536.0f);
        }
}

TEST(ChunkBuild, HellEmptiesTheLavaGlow) {
    register_world_kind(kHellSeed, WorldKind::Hell);
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    Chunk c(ChunkKey{0, 0});
    c.set_block({4, 0, 4}, Block::Lava);
    c.set_block({4, -1, 4}, Block::Stone);
    EXPECT_EQ(build_chunk(kIslandsSeed, 0, 0, c).light.lava_glow.size(), 1u);
    const BuiltChunk hell = build_chunk(kHellSeed, 0, 0, c);
    EXPECT_TRUE(hell.light.lava_glow.empty());
    expect_well_formed(hell);
}

bool same_mesh(const MeshBuffers& a, const MeshBuffers& b) {
    // memcmp must not see the null data of an empty mesh.
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)) == 0);
}

TEST(ChunkBuild, GeneratedChunksBuildTheSameBytesOnAnyThread) {
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    for (const ChunkKey key : {ChunkKey{0, 0}, ChunkKey{-3, 5}}) {
        const Chunk chunk = generate_chunk(kIslandsSeed, ForestGenerator::Models, key.cx, key.cz);
        const BuiltChunk a = build_chunk(kIslandsSeed, key.cx, key.cz, chunk);
        std::optional<BuiltChunk> b;
        std::thread([&] { b = build_chunk(kIslandsSeed, key.cx, key.cz, chunk); }).join();
        expect_well_formed(a);
        EXPECT_FALSE(a.terrain.vertices.empty());
        EXPECT_TRUE(same_mesh(a.terrain, b->terrain));
        EXPECT_TRUE(same_mesh(a.water, b->water));
        EXPECT_TRUE(same_mesh(a.glass, b->glass));
        EXPECT_TRUE(same_mesh(a.decoration, b->decoration));
        EXPECT_EQ(a.face_starts, b->face_starts);
        EXPECT_EQ(a.light.blocking, b->light.blocking);
        EXPECT_EQ(a.light.ceilings, b->light.ceilings);
    }
}

// An idle worker empties its terrain caches and hands back its build buffers: the chunks it makes
// next, in any order, are the bytes it made with them full.
TEST(ChunkBuild, ChunksAreTheSameBytesAfterTheThreadHandsBackItsCachesAndBuffers) {
    struct Case {
        uint64_t seed;
        WorldKind kind;
        std::vector<ChunkKey> keys;
    };
    const Case cases[] = {
        {kIslandsSeed, WorldKind::Islands, {{0, 0}, {1, 0}, {-3, 5}}},
        {12'345, WorldKind::Biomes, {{0, 0}, {0, 1}, {40, -17}}},
        {90'001, WorldKind::Biomes, {{-8, 3}, {-7, 3}, {250, 96}}},
    };
    for (const Case& c : cases) {
        register_world_kind(c.seed, c.kind);
        const auto make = [&](ChunkKey key) {
            Chunk chunk = generate_chunk(c.seed, ForestGenerator::Models, key.cx, key.cz);
            BuiltChunk built = build_chunk(c.seed, key.cx, key.cz, chunk);
            return std::pair{std::move(chunk), std::move(built)};
        };
        std::vector<std::pair<Chunk, BuiltChunk>> warm;
        for (const ChunkKey key : c.keys)
            warm.push_back(make(key));
        // The column cache holds what was just sampled, and nothing once handed back.
        const int32_t x = c.keys[0].cx * kChunkSide + 5, z = c.keys[0].cz * kChunkSide + 7;
        (void)sample_column_cached(c.seed, x, z);
        EXPECT_TRUE(column_cache_lookup(column_cache_slot(x, z), c.seed, x, z));
        release_thread_terrain_caches();
        base::release_thread_scratch();
        EXPECT_FALSE(column_cache_lookup(column_cache_slot(x, z), c.seed, x, z));
        for (std::size_t i = c.keys.size(); i-- > 0;) {
            const auto [chunk, built] = make(c.keys[i]);
            SCOPED_TRACE(testing::Message()
                         << "seed " << c.seed << " chunk " << c.keys[i].cx << ", " << c.keys[i].cz);
            expect_same_chunk(chunk, warm[i].first);
            const BuiltChunk& before = warm[i].second;
            EXPECT_FALSE(built.terrain.vertices.empty());
            EXPECT_TRUE(same_mesh(built.terrain, before.terrain));
            EXPECT_TRUE(same_mesh(built.water, before.water));
            EXPECT_TRUE(same_mesh(built.glass, before.glass));
            EXPECT_TRUE(same_mesh(built.decoration, before.decoration));
            EXPECT_EQ(built.decoration_items.size(), before.decoration_items.size());
            EXPECT_EQ(built.meadow.size(), before.meadow.size());
            EXPECT_EQ(built.face_starts, before.face_starts);
            EXPECT_EQ(built.light.blocking, before.light.blocking);
            EXPECT_EQ(built.light.column_colors, before.light.column_colors);
        }
    }
}

TEST(ChunkBuild, FormStatsCountGeneratedChunks) {
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    const std::vector<ChunkKey> keys = {{0, 0}, {1, 0}};
    const FormStats a = count_block_forms(kIslandsSeed, keys);
    EXPECT_EQ(a.chunks, 2u);
    const FormStats b = count_block_forms(kIslandsSeed, keys);
    EXPECT_EQ(a.rock_forms + a.ramps + a.snow_layers + a.other,
              b.rock_forms + b.ramps + b.snow_layers + b.other);
}

constexpr uint64_t kMeadowSeed = 0x3ead'0a11;

// Stone up to 9 with Grass at 10 over the whole bordered chunk (0, 0), its ground height 11.
Chunk meadow_chunk() {
    Chunk c = rock_chunk(9);
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            c.set_block({x, 10, z}, Block::Grass);
    c.heights.fill(11);
    return c;
}

using TuftColumns = std::map<std::pair<int32_t, int32_t>, DecorationItem>;

struct SurfaceDecor {
    TuftColumns tufts;
    TuftColumns flowers;
};

std::pair<int32_t, int32_t> column_of(const MeshVertex& v) {
    return {base::floor_to<int32_t>(v.x), base::floor_to<int32_t>(v.z)};
}

// The decoration's items by column, after checking that the mesh holds whole blades (7
// vertices, 15 indices) in item order: a flower's stem and five petals, a tuft's 2 or 3 swaying
// blades, with their feet in the item's column.
SurfaceDecor decor_of(const Chunk& chunk) {
    const auto [mesh, items] =
        decorate_surface_section(kMeadowSeed, {0, lowest_meshed_level(chunk), 0}, chunk);
    EXPECT_EQ(mesh.vertices.size() % 7, 0u);
    EXPECT_EQ(mesh.indices.size() / 15, mesh.vertices.size() / 7);
    SurfaceDecor out;
    std::size_t v = 0;
    const auto blade_in = [&](const DecorationItem& it) {
        return v < mesh.vertices.size() && column_of(mesh.vertices[v]) == std::pair{it.x, it.z};
    };
    for (const DecorationItem& it : items) {
        if (it.kind >= kFlowerDecoration) {
            out.flowers[{it.x, it.z}] = it;
            EXPECT_LT(it.kind, kFlowerDecoration + 8);
            if (it.kind >= kFlowerDecoration + 8 || v + 6 * 7 > mesh.vertices.size()) {
                ADD_FAILURE() << "a flower item without its blades at " << it.x << ", " << it.z;
                return out;
            }
            const MeshVertex& foot = mesh.vertices[v];
            const MeshVertex& top = mesh.vertices[v + 6];
            EXPECT_EQ(foot.tile, 45u) << "a stiff stem";
            EXPECT_EQ(column_of(foot), std::pair(it.x, it.z));
            for (std::size_t p = 1; p <= 5; ++p) {
                const MeshVertex& base = mesh.vertices[v + 7 * p];
                EXPECT_EQ(base.tile, kFlowerSpecies[it.kind - kFlowerDecoration].material);
                EXPECT_GE(base.value, 2.0f);
                EXPECT_NEAR(base.y, top.y, 1e-4f) << "petals spread from the stem's top";
            }
            v += 6 * 7;
            continue;
        }
        EXPECT_LT(it.kind, 8u);
        out.tufts[{it.x, it.z}] = it;
        int blades = 0;
        for (; blade_in(it); v += 7, ++blades) {
            const MeshVertex& foot = mesh.vertices[v];
            const MeshVertex& tip = mesh.vertices[v + 6];
            EXPECT_GE(foot.tile, 21u);
            EXPECT_LE(foot.tile, 25u);
            EXPECT_GE(foot.value, 2.0f) << "swaying blades carry packed weights";
            EXPECT_GT(tip.y, foot.y + 0.1f);
            EXPECT_LT(tip.y, foot.y + 1.2f);
        }
        EXPECT_GE(blades, 2) << it.x << ", " << it.z;
        EXPECT_LE(blades, 3) << it.x << ", " << it.z;
    }
    EXPECT_EQ(v, mesh.vertices.size()) << "a blade outside its item's column";
    return out;
}

TuftColumns tufts_of(const Chunk& chunk) {
    return decor_of(chunk).tufts;
}

TEST(SurfaceDecoration, TuftsStandOnOpenGroundOnly) {
    register_world_kind(kMeadowSeed, WorldKind::Biomes);
    const Chunk meadow = meadow_chunk();
    const TuftColumns plain = tufts_of(meadow);
    ASSERT_GT(plain.size(), 20u) << "a meadow chunk carries tufts";
    ASSERT_LT(plain.size(), 576u / 2);
    for (const auto& [column, it] : plain) {
        EXPECT_EQ(it.y, 11);
        EXPECT_FALSE(ground_props_near(kMeadowSeed, it.x, it.z)) << it.x << ", " << it.z;
        EXPECT_FALSE(flora_prop_covers(kMeadowSeed, it.x, it.z)) << it.x << ", " << it.z;
    }

    // Every tuft stands on a plant spot, the cell the player's cut finds; on Podzol most columns
    // have none.
    Chunk podzol = meadow;
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            podzol.set_block({x, 10, z}, Block::Podzol);
    for (const Chunk* c : {&meadow, static_cast<const Chunk*>(&podzol)}) {
        const TuftColumns tufts = tufts_of(*c);
        for (const auto& [column, it] : tufts) {
            const PlantSpot spot = check_plant_spot(kMeadowSeed, {it.x, it.y, it.z},
                                                    [c](const BlockPos& p) { return c->block_at(p); });
            EXPECT_NE(spot.kind, 2u) << it.x << ", " << it.z;
        }
        if (c == &podzol) {
            EXPECT_GT(tufts.size(), 0u);
            EXPECT_LT(tufts.size(), plain.size() / 2);
        }
    }

    // Each change takes the tuft of one column that had one; the others keep theirs.
    struct Change {
        const char* what;
        void (*apply)(Chunk&, int32_t x, int32_t z);
        int32_t keeps_at;  // the level of the tuft left in the column, 0 for none
    };
    const Change changes[] = {
        {"stone ground",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Stone);
         },
         0},
        {"sand ground",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Sand);
         },
         0},
        {"a block on the cell",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 11, z}, Block::Planks);
         },
         0},
        {"water on the cell",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 11, z}, Block::Water);
         },
         0},
        {"stone just above (the ground is then the stone)",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 12, z}, Block::Stone);
         },
         0},
        {"a cut plant",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 11, z}};
         },
         0},
        {"a cut plant elsewhere",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 12, z}};
         },
         11},
        {"leaves high above",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 14, z}, Block::Leaves);
         },
         11},
        {"dug one lower",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Air);
             c.set_block({x, 9, z}, Block::Grass);
         },
         10},
    };
    auto it = plain.begin();
    for (const Change& change : changes) {
        const auto [x, z] = it->first;
        ++it;
        Chunk changed = meadow;
        change.apply(changed, x, z);
        TuftColumns after = tufts_of(changed);
        const auto left = after.find({x, z});
        EXPECT_EQ(left == after.end() ? 0 : left->second.y, change.keeps_at) << change.what;
        after.erase({x, z});
        TuftColumns others = plain;
        others.erase({x, z});
        EXPECT_EQ(after.size(), others.size()) << change.what;
    }
}

TEST(SurfaceDecoration, FlowersStandWhereTheirSpotsFlower) {
    register_world_kind(kMeadowSeed, WorldKind::Biomes);
    const Chunk meadow = meadow_chunk();
    const auto spot_of = [](const Chunk& c, int32_t x, int32_t y, int32_t z) {
        return check_plant_spot(kMeadowSeed, {x, y, z}, [&c](const BlockPos& p) { return c.block_at(p); });
    };
    const TuftColumns flowers = decor_of(meadow).flowers;
    int expected = 0;
    for (int32_t z = 0; z < 24; ++z) {
        for (int32_t x = 0; x < 24; ++x) {
            const PlantSpot spot = spot_of(meadow, x, 11, z);
            const auto species = spot_flower(kMeadowSeed, x, z, spot);
            const auto found = flowers.find({x, z});
            ASSERT_EQ(found != flowers.end(), species.has_value()) << x << ", " << z;
            if (!species) continue;
            ++expected;
            EXPECT_EQ(found->second.y, 11);
            EXPECT_EQ(found->second.kind, kFlowerDecoration + *species);
        }
    }
    ASSERT_GT(expected, 3) << "a meadow chunk carries flowers";

    // The stem stands at the spot and is as tall as a single plant times the species' size.
    const auto [mesh, items] =
        decorate_surface_section(kMeadowSeed, {0, lowest_meshed_level(meadow), 0}, meadow);
    std::size_t v = 0;
    for (const DecorationItem& it : items) {
        if (it.kind < kFlowerDecoration) {
            while (v < mesh.vertices.size() && column_of(mesh.vertices[v]) == std::pair{it.x, it.z})
                v += 7;
            continue;
        }
        const PlantSpot spot = spot_of(meadow, it.x, it.y, it.z);
        const float r = static_cast<float>(spot.hash >> 40) / 16777216.0f;
        const float height = 0.5f * (0.72f + 0.22f * r) * kFlowerSpecies[it.kind - kFlowerDecoration].size;
        EXPECT_NEAR(mesh.vertices[v].x + mesh.vertices[v + 1].x, 2.0f * spot.x, 1e-4f);
        EXPECT_NEAR(mesh.vertices[v].z + mesh.vertices[v + 1].z, 2.0f * spot.z, 1e-4f);
        EXPECT_NEAR(mesh.vertices[v + 6].y - spot.y, height, 1e-4f) << it.x << ", " << it.z;
        v += 6 * 7;
    }

    // Each change takes the flower of one column that had one, or leaves it.
    struct Change {
        const char* what;
        void (*apply)(Chunk&, int32_t x, int32_t z);
        bool keeps;
    };
    const Change changes[] = {
        {"a cut plant",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 11, z}};
         },
         false},
        {"a cut plant elsewhere",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 12, z}};
         },
         true},
        {"leaves above shade it",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 15, z}, Block::Leaves);
         },
         false},
        {"a slab on its cell",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 11, z}, Block::Planks);
         },
         false},
    };
    auto it = flowers.begin();
    for (const Change& change : changes) {
        const auto [x, z] = it->first;
        if (std::next(it) != flowers.end()) ++it;
        Chunk changed = meadow;
        change.apply(changed, x, z);
        const TuftColumns after = decor_of(changed).flowers;
        EXPECT_EQ(after.contains({x, z}), change.keeps) << change.what;
        EXPECT_EQ(after.size(), flowers.size() - (change.keeps ? 0 : 1)) << change.what;
    }
}

// Every tuft and flower on moss or podzol can be cut, after edits too: a plant cell off Grass
// must be the column's ground height, so moss raised or sunk by edits grows nothing, while raised
// Grass keeps its tuft.
TEST(SurfaceDecoration, EveryPlantOnMossCanBeCut) {
    register_world_kind(kMeadowSeed, WorldKind::Biomes);
    Chunk moss = meadow_chunk();
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            moss.set_block({x, 10, z}, Block::Moss);
    const TuftColumns before = tufts_of(moss);
    ASSERT_GE(before.size(), 3u) << "moss ground carries tufts";
    auto it = before.begin();
    const auto raised = (it++)->first, sunk = (it++)->first, grass = (it++)->first;
    Chunk edited = moss;
    edited.set_block({raised.first, 11, raised.second}, Block::Moss);
    edited.set_block({sunk.first, 10, sunk.second}, Block::Air);
    edited.set_block({sunk.first, 9, sunk.second}, Block::Moss);
    edited.set_block({grass.first, 11, grass.second}, Block::Grass);

    World w = World::create(kMeadowSeed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    state_of(w).loaded.try_emplace(ChunkKey{0, 0}, edited);
    const SurfaceDecor after = decor_of(edited);
    for (const auto* items : {&after.tufts, &after.flowers})
        for (const auto& [column, item] : *items)
            EXPECT_NE(plant_cell_ok(w, {item.x, item.y, item.z}).kind, 2u) << item.x << ", " << item.z;
    EXPECT_FALSE(after.tufts.contains(raised));
    EXPECT_FALSE(after.tufts.contains(sunk));
    ASSERT_TRUE(after.tufts.contains(grass));
    EXPECT_EQ(after.tufts.at(grass).y, 12);
    EXPECT_EQ(after.tufts.size(), before.size() - 2);
}

// Meadow grass stands on open Grass plant spots in the long-grass patches and their fringe, one
// patch to a 2 x 2 group of blocks at most, listed cell by cell; wheat stands reach past 0.7 m.
TEST(MeadowGrass, PatchesStandOnOpenGrassCellByCell) {
    register_world_kind(kMeadowSeed, WorldKind::Biomes);
    const Chunk meadow = meadow_chunk();
    const BlockPos origin{0, lowest_meshed_level(meadow), 0};
    const std::vector<MeadowPatch> patches = meadow_patches(kMeadowSeed, origin, meadow);
    ASSERT_GT(patches.size(), 10u) << "a meadow chunk carries meadow grass";
    ASSERT_LT(patches.size(), 144u) << "some of it is plain grass or heather";
    int last_cell = -1;
    std::set<std::pair<int32_t, int32_t>> groups;
    float tallest = 0.0f;
    for (const MeadowPatch& p : patches) {
        const int32_t x = base::floor_to<int32_t>(p.x), z = base::floor_to<int32_t>(p.z);
        const std::string at = std::to_string(p.x) + ", " + std::to_string(p.z);
        EXPECT_EQ(p.y, 11.0f) << at;
        EXPECT_TRUE(groups.insert({x / 2, z / 2}).second) << "two patches in one group at " << at;
        const int cell = (z / 8) * 3 + x / 8;
        EXPECT_GE(cell, last_cell) << "cells in order at " << at;
        last_cell = cell;
        const PlantSpot spot =
            check_plant_spot(kMeadowSeed, {x, 11, z}, [&](const BlockPos& q) { return meadow.block_at(q); });
        EXPECT_NE(spot.kind, 2u) << at;
        const SurfacePatch cover = surface_patch_at(
            kMeadowSeed, x, z, base::hash64(kMeadowSeed ^ 0xc4ceb9fe1a856d2cull, x, z), 0.0f);
        EXPECT_LT(cover.kind, 3) << "no meadow in heather at " << at;
        EXPECT_GT(cover.coverage, 0.42f) << "meadow only in and about the long grass at " << at;
        EXPECT_GE(p.stand, 0.3f) << at;
        EXPECT_LE(p.stand, 0.95f) << at;
        tallest = std::max(tallest, p.stand);
    }
    EXPECT_GE(tallest, 0.7f);

    // Each change takes the patch of one group that had one; the others keep theirs.
    struct Change {
        const char* what;
        void (*apply)(Chunk&, int32_t x, int32_t z);
        float keeps_at;  // the level of the patch left in the group, 0 for none
    };
    const Change changes[] = {
        {"stone ground",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Stone);
         },
         0},
        {"moss ground",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Moss);
         },
         0},
        {"a block on the cell",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 11, z}, Block::Planks);
         },
         0},
        {"a cut plant",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 11, z}};
         },
         0},
        {"leaves above",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 15, z}, Block::Leaves);
         },
         0},
        {"a cut plant on the group's next block",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x ^ 1, 11, z ^ 1}};
         },
         0},
        {"a cut plant elsewhere",
         [](Chunk& c, int32_t x, int32_t z) {
             c.no_decoration = {{x, 12, z}};
         },
         11},
        {"dug one lower",
         [](Chunk& c, int32_t x, int32_t z) {
             c.set_block({x, 10, z}, Block::Air);
             c.set_block({x, 9, z}, Block::Grass);
         },
         10},
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const Change& change = changes[i];
        const MeadowPatch& p = patches[i * patches.size() / std::size(changes)];
        const int32_t x = base::floor_to<int32_t>(p.x), z = base::floor_to<int32_t>(p.z);
        Chunk changed = meadow;
        change.apply(changed, x, z);
        const std::vector<MeadowPatch> after = meadow_patches(kMeadowSeed, origin, changed);
        const auto left = std::find_if(after.begin(), after.end(), [&](const MeadowPatch& q) {
            return base::floor_to<int32_t>(q.x) / 2 == x / 2 && base::floor_to<int32_t>(q.z) / 2 == z / 2;
        });
        EXPECT_EQ(left == after.end() ? 0.0f : left->y, change.keeps_at) << change.what;
        EXPECT_EQ(after.size(), patches.size() - (change.keeps_at == 0.0f ? 1 : 0)) << change.what;
    }
}

// The build hands the patches on with the chunk, the same on any thread.
TEST(MeadowGrass, TheBuiltChunkCarriesThem) {
    register_world_kind(kMeadowSeed, WorldKind::Biomes);
    const Chunk meadow = meadow_chunk();
    const BuiltChunk a = build_chunk(kMeadowSeed, 0, 0, meadow);
    std::optional<BuiltChunk> b;
    std::thread([&] { b = build_chunk(kMeadowSeed, 0, 0, meadow); }).join();
    const std::vector<MeadowPatch> want =
        meadow_patches(kMeadowSeed, {0, lowest_meshed_level(meadow), 0}, meadow);
    ASSERT_EQ(a.meadow.size(), want.size());
    ASSERT_EQ(b->meadow.size(), want.size());
    EXPECT_EQ(std::memcmp(a.meadow.data(), want.data(), want.size() * sizeof(MeadowPatch)), 0);
    EXPECT_EQ(std::memcmp(b->meadow.data(), want.data(), want.size() * sizeof(MeadowPatch)), 0);
}

}  // namespace
}  // namespace mf::world
