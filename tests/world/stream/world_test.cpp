#include "world/stream/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>
#include <variant>

#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/changed_chunks.h"
#include "world/stream/edits/floor.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/streaming/workers.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

using namespace std::chrono_literals;

// A Moon world: its spawn needs no search.
World world_moon_world(uint64_t seed = 901, uint64_t workers = 2) {
    return World::create(seed, ForestGenerator::Models, WorldKind::Moon, 8, workers);
}

// Loads an all-Air chunk so that reads of it do not depend on the terrain generator.
Chunk& load_air_chunk(World& w, ChunkKey key) {
    return state_of(w).loaded.try_emplace(key, key).first->second;
}

TEST(WorldCreate, ClampsWorkersAndRadiusAndJoinsOnDrop) {
    struct Case {
        uint64_t workers;
        std::size_t started;
        int32_t radius;
        int32_t clamped;
    };
    const Case cases[] = {{0, 1, 0, 1}, {1, 1, -5, 1}, {12, 12, 1, 1}, {40, 12, 25, 24}};
    for (const auto& c : cases) {
        World w = World::create(910, ForestGenerator::Models, WorldKind::Moon, c.radius, c.workers);
        EXPECT_EQ(state_of(w).world_workers.size(), c.started);
        EXPECT_EQ(state_of(w).remesh.remesh_workers.size(), 3u);
        EXPECT_EQ(w.view_radius(), c.clamped);
        EXPECT_TRUE(state_of(w).job_tx.has_value());
        // Dropping the world at the end of the scope closes the channels and joins 1..12 + 3
        // threads; a hang here fails the test by timeout.
    }
}

TEST(WorldCreate, DropsWithJobsQueuedAndResultsUnread) {
    World w = world_moon_world(913, 3);
    for (int32_t i = 0; i < 6; ++i) {
        WorldJob job;
        job.key = {i, 0};
        job.edits = {{{i * 24, 5, 5}, Block::Stone}};
        ASSERT_TRUE(state_of(w).job_tx->send(std::move(job)).has_value());
    }
    Chunk chunk(ChunkKey{0, 0});
    ASSERT_TRUE(state_of(w).remesh.remesh_tx->send(RemeshJob{WorldJob{}, std::move(chunk)}).has_value());
    // The world goes out of scope with work queued: teardown must still join every thread.
}

TEST(WorldCreate, MovedWorldKeepsItsWorkers) {
    World a = world_moon_world(911);
    World b = std::move(a);
    // The moved-from world holds nothing and is dropped at the end of the scope.
    EXPECT_EQ(b.stream_counts().workers, 2u);
}

TEST(WorldCreate, RevisionStampsOfTwoWorldsNeverMeet) {
    World a = world_moon_world(912);
    World b = world_moon_world(912);
    EXPECT_NE(state_of(a).edit_revision >> 40, state_of(b).edit_revision >> 40);
    EXPECT_EQ(state_of(a).edit_revision & ((1ull << 40) - 1), 0u);
    EXPECT_EQ(state_of(a).edit_epoch, 0u);
}

TEST(WorldCreate, KindSettingsSetTheCircumferences) {
    {
        World w = World::create(920, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
        EXPECT_EQ(overworld_circumference(), 16384.0f);
        EXPECT_EQ(planet_circumference(), 0);
    }
    {
        GeneratorOptions limited;
        limited.map_limit = 512;
        register_world_settings(921, limited);
        World w = World::create(921, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
        EXPECT_EQ(overworld_circumference(), 0.0f);
    }
    {
        World w = World::create(922, ForestGenerator::Models, WorldKind::Islands, 4, 1);
        EXPECT_EQ(overworld_circumference(), 0.0f);
    }
    const std::pair<WorldKind, int32_t> planets[] = {
        {planet_world_kind(0), 8784}, {planet_world_kind(3), 6912}, {planet_world_kind(5), 0},
        {planet_world_kind(7), 0},    {WorldKind::Moon, 6288},      {WorldKind::Hell, 0}};
    for (const auto& [kind, circ] : planets) {
        World w = World::create(930 + static_cast<uint8_t>(kind), ForestGenerator::Models, kind, 4, 1);
        EXPECT_EQ(planet_circumference(), circ) << static_cast<int>(kind);
        EXPECT_EQ(overworld_circumference(), 0.0f);
    }
    // A world becoming current again puts its own values back.
    World moon = world_moon_world(940);
    World biomes = World::create(941, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
    moon.apply_kind_settings();
    EXPECT_EQ(planet_circumference(), 6288);
    EXPECT_EQ(overworld_circumference(), 0.0f);
}

TEST(WorldCreate, SpawnStandsOnGrassOrMossWithRoomAbove) {
    World w = World::create(950, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
    const auto [sx, sy, sz] = w.spawn_point();
    const auto x = static_cast<int32_t>(std::floor(sx));
    const auto y = static_cast<int32_t>(sy);
    const auto z = static_cast<int32_t>(std::floor(sz));
    EXPECT_EQ(sx - static_cast<float>(x), 0.5f);
    EXPECT_EQ(sz - static_cast<float>(z), 0.5f);
    const Block ground = block_at(w, {x, y - 1, z});
    if (ground == Block::Grass || ground == Block::Moss) {
        for (int dy = 0; dy <= 3; ++dy)
            EXPECT_EQ(block_at(w, {x, y + dy, z}), Block::Air);
    } else {
        // The fallback stands the player on the first solid block under the column.
        EXPECT_TRUE(is_solid(ground));
    }
    EXPECT_EQ(w.spawn_point(),
              World::create(950, ForestGenerator::Models, WorldKind::Biomes, 4, 1).spawn_point());
}

// The spawn search of island worlds: the candidates every 2 blocks within 48 of the seed's spawn
// column, on grass or moss at level 5 or more, scored s² · 280 + dx² + dz² + 12 |h − 9| (+ 90 on
// plains) for the steepest step s to the columns 3 away; the best (ties by x, then z) whose
// ground is grass or moss with three blocks of air over it and over the four columns 3 away.
std::optional<std::array<float, 3>> spawn_by_search(const World& w, uint64_t seed) {
    const auto [bx, bz] = world_spawn_point(seed);
    struct Candidate {
        int64_t score;
        int32_t x, z, h;
    };
    std::vector<Candidate> found;
    for (int32_t dz = -48; dz <= 48; dz += 2) {
        for (int32_t dx = -48; dx <= 48; dx += 2) {
            const int32_t x = bx + dx, z = bz + dz;
            const Column c = sample_column_cached(seed, x, z);
            if (c.height < 5 || (c.surface != Block::Grass && c.surface != Block::Moss)) continue;
            int64_t s = 0;
            for (const auto& [nx, nz] :
                 {std::pair{x + 3, z}, std::pair{x - 3, z}, std::pair{x, z + 3}, std::pair{x, z - 3}})
                s = std::max<int64_t>(s, std::abs(sample_column_cached(seed, nx, nz).height - c.height));
            const int64_t score = s * s * 280 + dx * dx + dz * dz + std::abs(c.height - 9) * 12 +
                                  (c.biome.kind == BiomeKind::Plains ? 90 : 0);
            found.push_back({score, x, z, c.height});
        }
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.score, a.x, a.z) < std::tie(b.score, b.x, b.z);
    });
    for (const Candidate& c : found) {
        const Block ground = block_at(w, {c.x, c.h - 1, c.z});
        if (ground != Block::Grass && ground != Block::Moss) continue;
        bool clear = block_at(w, {c.x, c.h, c.z}) == Block::Air;
        for (const auto& [ox, oz] :
             {std::pair{0, 0}, std::pair{3, 0}, std::pair{-3, 0}, std::pair{0, 3}, std::pair{0, -3}})
            for (int32_t dy = 1; dy <= 3; ++dy)
                clear = clear && block_at(w, {c.x + ox, c.h + dy, c.z + oz}) == Block::Air;
        if (clear) return std::array<float, 3>{c.x + 0.5f, static_cast<float>(c.h), c.z + 0.5f};
    }
    return std::nullopt;
}

TEST(WorldCreate, SpawnIsTheBestScoredCandidateThatPasses) {
    int searched = 0;
    for (const uint64_t seed : {914ull, 950ull}) {
        World w = World::create(seed, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
        if (settlement_spawn_point(seed)) continue;
        const auto want = spawn_by_search(w, seed);
        if (!want) continue;
        ++searched;
        EXPECT_EQ(w.spawn_point(), *want) << seed;
    }
    EXPECT_GE(searched, 2);
}

TEST(WorldWorkers, BuildJobsAndSkipChunksOutsideTheFocus) {
    World w = world_moon_world(960);
    WorldJob job;
    job.key = {2, -1};
    // High above any Moon relief the edited stone is the ladder's only solid neighbour; below
    // level -26 the Moon is rock all round, and the first neighbour tried (z + 1) wins.
    job.edits = {
        {{50, 300, -10}, Block::Stone}, {{51, 300, -10}, Block::Ladder}, {{51, -40, -10}, Block::Ladder}};
    job.forms = {{{50, 300, -10}, 3}};
    job.plant_cells = {{49, 301, -10}};
    ASSERT_TRUE(state_of(w).job_tx->send(std::move(job)).has_value());
    auto result = state_of(w).built_rx.recv_timeout(10s);
    ASSERT_TRUE(result.has_value());
    auto* built = std::get_if<ChunkBuild>(&*result);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ((ChunkKey{built->built.cx, built->built.cz}), (ChunkKey{2, -1}));
    EXPECT_EQ(built->chunk.block_at({50, 300, -10}), Block::Stone);
    EXPECT_EQ(built->chunk.aux_at({50, 300, -10}), 3);
    EXPECT_EQ(built->chunk.aux_at({51, 300, -10}), 67);  // against the stone at x - 1
    EXPECT_EQ(built->chunk.aux_at({51, -40, -10}), 66);  // against the rock at z + 1
    EXPECT_EQ(built->chunk.no_decoration, (std::vector<BlockPos>{{49, 301, -10}}));

    state_of(w).stream_focus->publish(StreamFocus{1, 100, 100, 2, 0, 0});
    WorldJob far;
    far.key = {0, 0};
    ASSERT_TRUE(state_of(w).job_tx->send(std::move(far)).has_value());
    result = state_of(w).built_rx.recv_timeout(10s);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<ChunkKey>(*result));
    EXPECT_EQ(std::get<ChunkKey>(*result), (ChunkKey{0, 0}));
}

TEST(WorldWorkers, FocusTest) {
    // (R + 1)(R + 2) = 12 for R = 2.
    const StreamFocus focus{1, 0, 0, 2, 0, 0};
    EXPECT_FALSE(outside_focus(focus, {3, 1}));  // 10
    EXPECT_FALSE(outside_focus(focus, {2, 2}));  // 8
    EXPECT_TRUE(outside_focus(focus, {3, 2}));   // 13
    EXPECT_FALSE(outside_focus(StreamFocus{}, {1000, 1000}));
    // A lead ahead of the focus keeps the chunks around the look-ahead point.
    const StreamFocus leading{1, 0, 0, 2, 6, 0};
    EXPECT_FALSE(outside_focus(leading, {7, 1}));
    EXPECT_TRUE(outside_focus(leading, {-4, 0}));
}

TEST(WorldWorkers, RemeshWritesTheJobIntoTheCopy) {
    World w = world_moon_world(961);
    Chunk chunk(ChunkKey{0, 0});
    chunk.set_block({3, 3, 3}, Block::Sand);
    WorldJob job;
    job.key = {0, 0};
    job.edits = {{{4, 3, 3}, Block::Rug}};
    ASSERT_TRUE(state_of(w).remesh.remesh_tx->send(RemeshJob{std::move(job), std::move(chunk)}).has_value());
    auto result = state_of(w).remesh.remesh_rx.recv_timeout(10s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->chunk.block_at({3, 3, 3}), Block::Sand);
    EXPECT_EQ(result->chunk.block_at({4, 3, 3}), Block::Rug);
    EXPECT_EQ(result->chunk.aux_at({4, 3, 3}), 65);
}

TEST(BlockQuery, LimitsOfTheWorld) {
    World w = world_moon_world(970);
    // Edits make the reads independent of the terrain.
    put_block(w, {1048576, 500, 0}, Block::Brick, 0);
    put_block(w, {1048577, 500, 0}, Block::Brick, 0);
    put_block(w, {0, 500, -1048577}, Block::Brick, 0);
    put_block(w, {5, 1023, 5}, Block::Brick, 0);
    EXPECT_EQ(block_at(w, {1048576, 500, 0}), Block::Brick);
    EXPECT_EQ(block_at(w, {1048577, 500, 0}), Block::Air);
    EXPECT_EQ(block_at(w, {0, 500, -1048577}), Block::Air);
    EXPECT_EQ(block_at(w, {5, 1023, 5}), Block::Brick);
    EXPECT_EQ(block_at(w, {5, 1024, 5}), Block::Air);
    EXPECT_EQ(block_at(w, {INT32_MIN, 0, INT32_MAX}), Block::Air);
    EXPECT_EQ(world_cell_block(w, {1048577, 500, 0}), block_id(Block::Air));

    // y = -59 reads the chunk; y = -60 follows the floor rule whatever the chunk stores.
    Chunk& c = load_air_chunk(w, {0, 0});
    c.set_block({1, -59, 1}, Block::Sand);
    EXPECT_EQ(block_at(w, {1, -59, 1}), Block::Sand);
    EXPECT_EQ(block_at(w, {1, -60, 1}), Block::Stone);
    EXPECT_EQ(world_cell_block(w, {1, -60, 1}), block_id(Block::Stone));
}

// The box read answers what world_cell_block answers for each of its cells, in x, z, y order:
// edits, loaded and unloaded chunks, the floor rule and the top of the world.
TEST(BlockQuery, ABoxReadsWhatEachCellReads) {
    World w = world_moon_world(972);
    Chunk& c = load_air_chunk(w, {0, 0});
    c.set_block({1, -59, 1}, Block::Sand);
    c.set_block({2, 3, 0}, Block::Granite);
    c.set_block({0, 4, 2}, Block::Leaves);
    put_block(w, {2, 3, 1}, Block::Glass, 0);
    put_block(w, {-2, 3, 0}, Block::Planks, 0);  // an edit in an unloaded chunk
    put_block(w, {3, 1023, 3}, Block::Brick, 0);
    const std::pair<BlockPos, BlockPos> boxes[] = {
        {{-3, -62, -2}, {4, -57, 3}},  // below and above the floor rule, across an unloaded chunk
        {{-3, 1, -2}, {4, 6, 3}},
        {{1, 1021, 1}, {4, 1026, 4}},  // past the top
        {{5, 0, 0}, {4, 0, 0}},        // empty
    };
    std::vector<uint8_t> got;
    for (const auto& [lo, hi] : boxes) {
        world_cell_blocks(w, lo, hi, got);
        std::vector<uint8_t> want;
        for (int32_t y = lo.y; y <= hi.y; ++y)
            for (int32_t z = lo.z; z <= hi.z; ++z)
                for (int32_t x = lo.x; x <= hi.x; ++x)
                    want.push_back(world_cell_block(w, {x, y, z}));
        EXPECT_EQ(got, want) << "box from y " << lo.y;
    }
    // The cells this test placed are among them, so the comparison is not of two empty boxes.
    world_cell_blocks(w, {-3, 1, -2}, {4, 6, 3}, got);
    EXPECT_EQ(std::count(got.begin(), got.end(), block_id(Block::Glass)), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), block_id(Block::Planks)), 1);
    EXPECT_GT(std::count(got.begin(), got.end(), kNotLoaded), 0);
}

TEST(BlockQuery, EditsWinOverLoadedAndGeneratedBlocks) {
    World w = world_moon_world(971);
    const BlockPos unloaded{1200, 300, 1200};
    put_block(w, unloaded, Block::Planks, 0);
    EXPECT_EQ(block_at(w, unloaded), Block::Planks);
    EXPECT_EQ(world_cell_block(w, unloaded), block_id(Block::Planks));
    const BlockPos other{1201, 300, 1200};
    EXPECT_EQ(world_cell_block(w, other), kNotLoaded);
    EXPECT_EQ(block_at(w, other), generated_block_at(w.seed(), w.kind(), w.forest(), other));
    EXPECT_EQ(block_at(w, {1201, -20, 1200}),
              generated_block_at(w.seed(), w.kind(), w.forest(), {1201, -20, 1200}));

    // Edit hints answer for unloaded chunks before the generator, edits before both.
    state_of(w).edit_hints[other] = {Block::Clay, 0};
    EXPECT_EQ(block_at(w, other), Block::Clay);
    EXPECT_EQ(world_cell_block(w, other), kNotLoaded);

    Chunk& c = load_air_chunk(w, {0, 0});
    c.set_block({2, 2, 2}, Block::Granite);
    EXPECT_EQ(block_at(w, {2, 2, 2}), Block::Granite);
    put_block(w, {2, 2, 2}, Block::Glass, 0);
    EXPECT_EQ(block_at(w, {2, 2, 2}), Block::Glass);
    EXPECT_EQ(chunk_block_at(w, 0, 0, {2, 2, 2}), Block::Granite);
    EXPECT_EQ(world_cell_block(w, {2, 2, 2}), block_id(Block::Glass));
    // Reads go to the chunk of the position's own key, not to a neighbour's border copy.
    c.set_block({24, 2, 2}, Block::Obsidian);
    EXPECT_EQ(chunk_block_at(w, 0, 0, {24, 2, 2}), Block::Obsidian);
    load_air_chunk(w, {1, 0});
    EXPECT_EQ(block_at(w, {24, 2, 2}), Block::Air);
}

TEST(BlockQuery, CurrentBlocksReadEachCellInTheGivenOrder) {
    World w = world_moon_world(973);
    Chunk& c = load_air_chunk(w, {0, 0});
    c.set_block({3, 4, 5}, Block::Granite);
    put_block(w, {6, 4, 5}, Block::Glass, 0);
    // Repeated and unordered positions come back as given; an edit wins over the chunk, the
    // floor rule and the generator answer below and outside it.
    const BlockPos cells[] = {{6, 4, 5}, {3, 4, 5}, {1, 1, 1}, {3, 4, 5}, {1, -60, 1}, {1200, 300, 1200}};
    const std::vector<BlockEdit> expected = {
        {{6, 4, 5}, Block::Glass},
        {{3, 4, 5}, Block::Granite},
        {{1, 1, 1}, Block::Air},
        {{3, 4, 5}, Block::Granite},
        {{1, -60, 1}, Block::Stone},
        {{1200, 300, 1200}, generated_block_at(w.seed(), w.kind(), w.forest(), {1200, 300, 1200})}};
    EXPECT_EQ(current_blocks(w, cells), expected);
    EXPECT_TRUE(current_blocks(w, {}).empty());
}

TEST(BlockQuery, ReaderMatchesWorldCellBlock) {
    World w = world_moon_world(972);
    Chunk& c = load_air_chunk(w, {0, 0});
    c.set_block({1, 1, 1}, Block::Stone);
    c.set_block({23, 5, 0}, Block::Sand);
    put_block(w, {2, 1, 1}, Block::Torch, 0);
    put_block(w, {30, 1, 1}, Block::Torch, 0);  // edit in an unloaded chunk
    BlockReader reader(w);
    for (int32_t x = -3; x <= 30; ++x) {
        for (int32_t y : {-61, -60, -59, 1, 5, 1023, 1024}) {
            for (int32_t z : {-1, 0, 1}) {
                const BlockPos p{x, y, z};
                EXPECT_EQ(block_reader_at(reader, p), world_cell_block(w, p)) << x << "," << y << "," << z;
            }
        }
    }
}

TEST(BlockEdit, PutBlockWritesRestoresAndCounts) {
    World w = world_moon_world(980);
    load_air_chunk(w, {0, 0});
    const BlockPos p{5, 20, 5};
    const uint64_t rev = state_of(w).edit_revision;

    // Writing the natural block with the natural aux changes nothing but still notes the chunk
    // for the far voxels.
    EXPECT_FALSE(put_block(w, p, Block::Air, 0));
    EXPECT_EQ(state_of(w).far_voxels.edited_chunks.size(), 1u);
    EXPECT_EQ(state_of(w).edit_revision, rev);

    EXPECT_TRUE(put_block(w, p, Block::Stone, 0));
    EXPECT_EQ(state_of(w).edits.size(), 1u);
    EXPECT_EQ(state_of(w).edit_revision, rev + 1);
    // The same block and aux again: nothing, not even the far-voxel note.
    EXPECT_FALSE(put_block(w, p, Block::Stone, 0));
    EXPECT_EQ(state_of(w).far_voxels.edited_chunks.size(), 2u);

    // Back to the natural block: the edit goes, and with it the chunk's entry.
    EXPECT_TRUE(put_block(w, p, Block::Air, 0));
    EXPECT_TRUE(state_of(w).edits.empty());
    EXPECT_EQ(state_of(w).edit_revision, rev + 2);
    EXPECT_EQ(state_of(w).edit_counts[(ChunkKey{0, 0})], 2u);

    // The natural block with another aux byte is stored as an edit.
    EXPECT_TRUE(put_block(w, p, Block::Air, 9));
    EXPECT_EQ(w.aux_at(p), 9);
    EXPECT_EQ(w.collect_aux_edits(), (std::vector<std::pair<BlockPos, uint8_t>>{{p, 9}}));
    EXPECT_TRUE(put_block(w, p, Block::Air, 0));
    EXPECT_TRUE(state_of(w).edits.empty());
    EXPECT_TRUE(state_of(w).aux_edits.empty());
}

TEST(BlockEdit, EditsMarkEveryLoadedChunkWhoseBorderHoldsThem) {
    World w = world_moon_world(981);
    for (int32_t cx = -1; cx <= 1; ++cx)
        load_air_chunk(w, {cx, 0});
    state_of(w).in_flight.insert({0, -1});
    put_block(w, {0, 30, 12}, Block::Stone, 0);  // x = 24 * 0: chunks -1 and 0
    EXPECT_EQ(state_of(w).remesh_dirty, (absl::flat_hash_set<ChunkKey>{{-1, 0}, {0, 0}}));
    state_of(w).remesh_dirty.clear();
    put_block(w, {12, 30, 12}, Block::Stone, 0);
    EXPECT_EQ(state_of(w).remesh_dirty, (absl::flat_hash_set<ChunkKey>{{0, 0}}));
    state_of(w).remesh_dirty.clear();
    put_block(w, {23, 30, 0}, Block::Stone, 0);  // z = 0 also reaches the in-flight chunk z -1
    EXPECT_EQ(state_of(w).remesh_dirty, (absl::flat_hash_set<ChunkKey>{{0, 0}, {1, 0}, {0, -1}}));
}

TEST(BlockEdit, ChangedChunksAreNotedOnceAndCapped) {
    World w = world_moon_world(982);
    (void)take_changed_chunks();
    put_block(w, {1, 1, 1}, Block::Stone, 0);
    put_block(w, {2, 1, 1}, Block::Stone, 0);
    put_block(w, {-1, 1, 1}, Block::Stone, 0);
    EXPECT_FALSE(put_block(w, {2, 1, 1}, Block::Stone, 0));
    EXPECT_EQ(take_changed_chunks(), (std::vector<ChunkKey>{{0, 0}, {-1, 0}}));
    EXPECT_TRUE(take_changed_chunks().empty());
    for (int32_t i = 0; i < 5000; ++i)
        note_changed_chunk({i * 24, 0, 0});
    const auto keys = take_changed_chunks();
    ASSERT_EQ(keys.size(), kChangedChunksCap);
    EXPECT_EQ(keys.back(), (ChunkKey{4095, 0}));
}

TEST(BlockEdit, AuxInEffect) {
    World w = world_moon_world(983);
    Chunk& c = load_air_chunk(w, {0, 0});
    const BlockPos snow{4, 10, 4};
    c.set_block(snow, Block::Snow);
    c.aux.set(*c.cell_index(snow), 219);
    const BlockPos ladder{6, 10, 4};
    c.set_block(ladder, Block::Ladder);
    c.aux.set(*c.cell_index(ladder), 66);
    EXPECT_EQ(w.aux_at(snow), 219);
    EXPECT_EQ(w.aux_at(ladder), 0);  // only generation's forms count as natural
    EXPECT_EQ(w.aux_byte_at(ladder), 66);
    put_block(w, snow, Block::Stone, 0);
    EXPECT_EQ(w.aux_at(snow), 0);
    EXPECT_EQ(w.aux_byte_at(snow), 219);
    EXPECT_EQ(w.aux_byte_at({400, 10, 4}), 0);
}

// A loaded chunk's auxiliary byte counts as natural only for the forms generation writes: rock
// forms 1 to 10 and snow layers 218 to 221.
TEST(BlockEdit, OnlyRockFormsAndSnowLayersAreNatural) {
    World w = world_moon_world(986);
    Chunk& c = load_air_chunk(w, {0, 0});
    struct Case {
        uint8_t aux;
        bool natural;
    };
    int32_t x = 0;
    for (const Case k : {Case{1, true}, Case{10, true}, Case{218, true}, Case{221, true}, Case{11, false},
                         Case{217, false}, Case{222, false}, Case{241, false}}) {
        const BlockPos p{x++, 12, 3};
        c.set_block(p, Block::Stone);
        c.aux.set(*c.cell_index(p), k.aux);
        EXPECT_EQ(w.aux_at(p), k.natural ? k.aux : 0) << int(k.aux);
        EXPECT_EQ(natural_aux_at(w, 0, 0, p), k.natural ? k.aux : 0) << int(k.aux);
    }
}

TEST(BlockEdit, NaturalAuxOfUnloadedChunksComesFromEditHints) {
    World w = world_moon_world(985);
    const BlockPos p{500, 40, 500};
    state_of(w).edit_hints[p] = {Block::Snow, 220};
    EXPECT_EQ(natural_aux_at(w, 20, 20, p), 220);
    EXPECT_EQ(w.aux_at(p), 220);
    EXPECT_EQ(natural_aux_at(w, 20, 20, {500, -60, 500}), 0);  // below the stored levels
}

TEST(BlockEdit, CollectedListsAreSorted) {
    World w = world_moon_world(984);
    put_block(w, {5, 1, 1}, Block::Torch, 0);
    put_block(w, {-30, 7, 2}, Block::Lantern, 0);
    put_block(w, {5, 0, 9}, Block::Stone, 0);
    put_block(w, {5, 0, 3}, Block::Stone, 0);
    const auto edits = w.collect_edits();
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_TRUE(std::is_sorted(edits.begin(), edits.end(),
                               [](const auto& a, const auto& b) { return a.pos < b.pos; }));
    EXPECT_EQ(edits.front().pos, (BlockPos{-30, 7, 2}));
    const auto lights = placed_lights(w);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].kind, 2);
    EXPECT_EQ(lights[1].kind, 1);
    EXPECT_EQ(lights[1].x, 5);

    w.replace_plant_cells({{9, 2, 9}, {-9, 2, 9}, {9, 1, 9}, {30, 0, 0}});
    EXPECT_EQ(list_plant_cells(w), (std::vector<BlockPos>{{-9, 2, 9}, {9, 1, 9}, {9, 2, 9}, {30, 0, 0}}));
    EXPECT_EQ(state_of(w).plant_cells.size(), 3u);
}

// The placed-block walks: fluids by their edit's block (a Water cell since overwritten by Stone is
// gone), and a light buried only when it stands more than six blocks below the ground.
TEST(PlacedBlocks, FluidsAndBuriedLights) {
    World w = world_moon_world(985);
    put_block(w, {3, 90, 3}, Block::Water, 0);
    put_block(w, {-4, 91, 0}, Block::Lava, 0);
    put_block(w, {8, 90, 8}, Block::Water, 0);
    put_block(w, {8, 90, 8}, Block::Stone, 0);
    put_block(w, {1, 90, 1}, Block::Stone, 0);
    EXPECT_EQ(placed_fluid_cells(w), (std::vector<BlockPos>{{-4, 91, 0}, {3, 90, 3}}));

    World lit = world_moon_world(986);
    EXPECT_TRUE(placed_lights(lit).empty());
    const int32_t ground = world_height_at(lit, 20, 20);
    put_block(lit, {20, ground - 6, 20}, Block::Torch, 0);
    put_block(lit, {20, ground - 7, 20}, Block::Torch, 0);
    const auto lights = placed_lights(lit);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_TRUE(lights[0].deep);   // y + 6 below the ground
    EXPECT_FALSE(lights[1].deep);  // y + 6 at the ground
}

TEST(BlockEdit, ScheduleKeepsTheEarlierTick) {
    BlockUpdates u;
    const BlockPos p{1, 2, 3};
    schedule_block_update(u, p, 10);
    schedule_block_update(u, p, 15);
    EXPECT_EQ(u.scheduled[p], 10u);
    EXPECT_EQ(u.due.size(), 1u);
    schedule_block_update(u, p, 4);
    EXPECT_EQ(u.scheduled[p], 4u);
    EXPECT_EQ(u.due[4], std::vector<BlockPos>{p});
}

TEST(ReplaceEdits, ReplaysWithinTheLimits) {
    World w = World::create(990, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
    Chunk& c = load_air_chunk(w, {0, 0});
    for (int32_t x = 0; x < 24; ++x)
        c.set_block({x, -60, 5}, Block::Stone);
    state_of(w).in_flight.insert({3, 3});
    put_block(w, {7, 7, 7}, Block::Brick, 0);
    state_of(w).sim.block_updates.tick = 40;
    schedule_block_update(state_of(w).sim.block_updates, {1, 1, 1}, 45);
    const uint64_t rev = state_of(w).edit_revision;

    const std::vector<BlockEdit> list = {
        {{3, 100, 3}, Block::Grass},  {{3, 101, 3}, Block::Stone},  // buried grass becomes soil
        {{4, 100, 4}, Block::Grass},  {{4, 101, 4}, Block::Glass},  // under glass it stays
        {{6, -60, 5}, Block::Air},                                  // reopens the floor cell
        {{8, -60, 5}, Block::Sand},                                 // closed floor: dropped
        {{6, -60, 5}, Block::Air},                                  // (no change)
        {{9, -61, 5}, Block::Air},    {{1048577, 10, 0}, Block::Stone}, {{0, 10, -1048577}, Block::Stone},
        {{0, 1024, 0}, Block::Stone}, {{1048576, 10, 0}, Block::Stone},
    };
    w.replace_edits(list);
    EXPECT_EQ(block_at(w, {3, 100, 3}), Block::Dirt);
    EXPECT_EQ(block_at(w, {4, 100, 4}), Block::Grass);
    EXPECT_EQ(block_at(w, {7, 7, 7}), Block::Air);  // the old edits are gone
    EXPECT_TRUE(floor_cell_is_open(w, 6, 5));
    EXPECT_EQ(block_at(w, {6, -100, 5}), Block::Air);
    const auto edits = w.collect_edits();
    const std::vector<BlockEdit> expected = {
        {{3, 100, 3}, Block::Dirt},  {{3, 101, 3}, Block::Stone}, {{4, 100, 4}, Block::Grass},
        {{4, 101, 4}, Block::Glass}, {{6, -60, 5}, Block::Air},   {{1048576, 10, 0}, Block::Stone},
    };
    // The far column at x = 1,048,576 is generated: keep only what the replay stored there.
    std::vector<BlockEdit> near;
    for (const auto& e : edits) {
        if (e.pos.x != 1048576) near.push_back(e);
    }
    EXPECT_EQ(near, std::vector<BlockEdit>(expected.begin(), expected.end() - 1));
    EXPECT_EQ(block_at(w, {1048576, 10, 0}), Block::Stone);
    EXPECT_GT(state_of(w).edit_revision, rev + 1);
    EXPECT_NE(state_of(w).edit_epoch, 0u);
    EXPECT_EQ(state_of(w).edit_epoch & ((1ull << 40) - 1), 0u);
    EXPECT_TRUE(state_of(w).remesh_dirty.contains(ChunkKey{0, 0}));
    EXPECT_TRUE(state_of(w).remesh_dirty.contains(ChunkKey{3, 3}));
    EXPECT_TRUE(state_of(w).sim.block_updates.due.empty());
    EXPECT_TRUE(state_of(w).sim.block_updates.scheduled.empty());
    EXPECT_EQ(state_of(w).sim.block_updates.tick, 40u);

    // Outside Islands and Biomes a floor edit is never replayed.
    World moon = world_moon_world(991);
    moon.replace_edits({{{6, -60, 5}, Block::Air}, {{6, -61, 5}, Block::Air}});
    EXPECT_TRUE(state_of(moon).edits.empty());
}

// The level just above the world floor is replayed like any other; the floor level itself only
// where its cell is open.
TEST(ReplaceEdits, TheLevelAboveTheFloorReplaysTheFloorOnlyWhereOpen) {
    World w = world_moon_world(993);
    w.replace_edits({{{2, -59, 2}, Block::Brick}, {{3, -60, 3}, Block::Brick}});
    const std::vector<BlockEdit> kept = {{{2, -59, 2}, Block::Brick}};
    EXPECT_EQ(w.collect_edits(), kept);
    EXPECT_EQ(block_at(w, {2, -59, 2}), Block::Brick);
}

TEST(ReplaceEdits, FarVoxelTilesGoStale) {
    World w = world_moon_world(992);
    state_of(w).far_voxels.live.insert({1, 2, 3});
    w.replace_edits({});
    EXPECT_TRUE(state_of(w).far_voxels.stale.contains(FarVoxelKey{1, 2, 3}));
}

TEST(WorldHeight, OnlyBiomesWorldsReadChunkHeights) {
    World islands = World::create(995, ForestGenerator::Models, WorldKind::Islands, 4, 1);
    load_air_chunk(islands, {0, 0}).heights.fill(500);
    EXPECT_EQ(world_height_at(islands, 3, 3), sample_column_cached(995, 3, 3).height);

    World biomes = World::create(996, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
    Chunk& c = load_air_chunk(biomes, {0, 0});
    c.heights.fill(500);
    c.heights[(3 - c.z0) * kChunkSide + (4 - c.x0)] = kHeightMissingHigh;
    EXPECT_EQ(world_height_at(biomes, 3, 3), 500);
    EXPECT_EQ(world_height_at(biomes, 4, 3), sample_column_cached(996, 4, 3).height);
    EXPECT_EQ(world_height_at(biomes, 300, 3), sample_column_cached(996, 300, 3).height);
}

TEST(WorldReset, DropsChunksKeepsEditsAndRestartsFarTerrain) {
    World w = world_moon_world(997);
    load_air_chunk(w, {0, 0});
    state_of(w).wanted.insert({0, 0});
    state_of(w).wanted_order.push_back({0, 0});
    state_of(w).wanted_key = ChunkKey{0, 0};
    put_block(w, {1, 1, 1}, Block::Stone, 0);
    const auto old_cancel = state_of(w).horizon.cancel;
    const uint64_t old_generation = state_of(w).far_voxels.generation;
    reset_world_caches(w);
    EXPECT_TRUE(state_of(w).loaded.empty());
    EXPECT_TRUE(state_of(w).wanted.empty() && state_of(w).wanted_order.empty() &&
                state_of(w).remesh_dirty.empty());
    EXPECT_FALSE(state_of(w).wanted_key.has_value());
    EXPECT_EQ(block_at(w, {1, 1, 1}), Block::Stone);
    EXPECT_EQ(old_cancel->cancelled.load(), 1);
    EXPECT_EQ(state_of(w).horizon.cancel->cancelled.load(), 0);
    EXPECT_NE(state_of(w).far_voxels.generation, old_generation);
    EXPECT_FALSE(state_of(w).far_voxels.far_voxel_option);
}

}  // namespace
}  // namespace mf::world
