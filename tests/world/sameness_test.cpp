// The same world every run: what a seed generates depends on the seed and the position only,
// never on how many threads made it or which of them got somewhere first. Each case is made
// twice on one worker and twice on eight, every time from empty caches on fresh threads, so that
// the process-wide tables (river plans, island links, settlements, far tiles) are built anew by
// whichever job reaches them first.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "support/reference_digests.h"
#include "world/core/sections.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/far/far_pool.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/spawn_point.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

using testing::kReferenceBiomesSeed;
using testing::kReferenceIslandsSeed;

struct Digest {
    uint64_t h = 0xCBF29CE484222325ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 0x100000001B3ull;
    }
    template <class T>
    void list(const std::vector<T>& v) {
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
        h = (h ^ v.size()) * 0x100000001B3ull;
    }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
};

// fn(k) for k in [0, n) on `workers` fresh threads taking the next k as they come free; the
// results in k order.
template <class R>
std::vector<R> on_workers(size_t n, size_t workers, const std::function<R(size_t)>& fn) {
    std::vector<R> out(n);
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (size_t k = next++; k < n; k = next++)
                out[k] = fn(k);
        });
    for (auto& t : threads)
        t.join();
    return out;
}

// Empty caches for a run, and the seed's kind registered again.
void start_afresh(uint64_t seed, WorldKind kind) {
    wait_for_river_builds();
    clear_seed_caches();
    clear_far_tile_table();
    register_world_kind(seed, kind);
}

// The chunks (cx0 + i, cz0 + j) for i, j in [0, side), rows of cz outer, in one digest: every
// chunk's blocks and auxiliary bytes section by section (absent ones marked), heights, top level
// and branch flag, as the chunk benchmark prints it.
uint64_t chunks_digest(uint64_t seed, WorldKind kind, int32_t cx0, int32_t cz0, int32_t side,
                       size_t workers) {
    start_afresh(seed, kind);
    const auto n = static_cast<size_t>(side * side);
    const auto chunks = on_workers<std::shared_ptr<const Chunk>>(n, workers, [&](size_t k) {
        const auto i = static_cast<int32_t>(k % static_cast<size_t>(side));
        const auto j = static_cast<int32_t>(k / static_cast<size_t>(side));
        return std::make_shared<const Chunk>(generate_chunk(seed, ForestGenerator::Models, cx0 + i, cz0 + j));
    });
    Digest d;
    for (const auto& c : chunks) {
        for (const SectionBytes* bytes : {&c->blocks, &c->aux})
            for (size_t slot = 0; slot < kSectionCount; ++slot) {
                const uint8_t* s = bytes->section(slot);
                d.list(s ? std::vector<uint8_t>(s, s + kSectionBytes) : std::vector<uint8_t>());
            }
        d.list(std::vector<int16_t>(c->heights.begin(), c->heights.end()));
        d.list(std::vector<int32_t>{c->top_y, c->has_branches ? 1 : 0});
    }
    return d.h;
}

// Four runs of `make`: one worker twice, then eight twice. All four must agree.
void expect_same_four_times(const char* what, const std::function<uint64_t(size_t)>& make) {
    const uint64_t first = make(1);
    for (const size_t workers : {size_t{1}, size_t{8}, size_t{8}})
        EXPECT_EQ(make(workers), first) << what << " on " << workers << " workers";
}

// The Islands world's chunks (blocks, trees and water) give the reference digest on every count
// of workers; the Biomes world's chunks around its spawn, carved by rivers and crossed by island
// links planned from carved ground, the same bytes every run.
TEST(Sameness, ChunksOnOneWorkerOrEight) {
    expect_same_four_times("islands chunks", [](size_t workers) {
        const uint64_t d = chunks_digest(kReferenceIslandsSeed, WorldKind::Islands, -4, -4, 8, workers);
        EXPECT_EQ(d, testing::kIslandsChunksDigest);
        return d;
    });
    start_afresh(kReferenceBiomesSeed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(kReferenceBiomesSeed);
    const int32_t cx = base::floor_div(sx, kChunkSize) - 2, cz = base::floor_div(sz, kChunkSize) - 2;
    expect_same_four_times("biomes chunks", [&](size_t workers) {
        return chunks_digest(kReferenceBiomesSeed, WorldKind::Biomes, cx, cz, 4, workers);
    });
}

// Far tiles around the Biomes spawn at the three finest levels, full and quick: their columns
// (heights, water, tiles, tints) and their tree and structure boxes.
TEST(Sameness, FarTilesOnOneWorkerOrEight) {
    start_afresh(kReferenceBiomesSeed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(kReferenceBiomesSeed);
    struct Job {
        FarVoxelKey key;
        bool quick;
    };
    std::vector<Job> jobs;
    for (const uint8_t lod : {0, 1, 2}) {
        const int32_t size = far_tile_size(lod);
        for (int32_t j = -1; j <= 0; ++j)
            for (int32_t i = -1; i <= 0; ++i) {
                const FarVoxelKey key{lod, base::floor_div(sx, size) + i, base::floor_div(sz, size) + j};
                jobs.push_back({key, false});
                jobs.push_back({key, true});
            }
    }
    expect_same_four_times("far tiles", [&](size_t workers) {
        start_afresh(kReferenceBiomesSeed, WorldKind::Biomes);
        const std::vector<uint64_t> each = on_workers<uint64_t>(jobs.size(), workers, [&](size_t k) {
            // The quick ones straight from the builder: the tile table answers a quick ask with
            // the full tile when it holds one.
            const FarVoxelTile tile = jobs[k].quick
                                          ? build_far_voxel_tile(kReferenceBiomesSeed, jobs[k].key, true)
                                          : *far_voxel_tile(kReferenceBiomesSeed, jobs[k].key);
            Digest d;
            d.list(tile.columns);
            for (const FarVoxelBox& b : tile.boxes) {
                for (const int16_t v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z})
                    d.value(v);
                d.value(b.top_tile), d.value(b.side_tile), d.value(b.tint);
            }
            return d.h;
        });
        Digest d;
        d.list(each);
        return d.h;
    });
}

// The far map of the Biomes spawn with the far pool on one worker and on eight: every cell, both
// images of every level, the painted trees and the forest's expected trees. In a game the chunk
// workers and the far pass start together and either may read the ground first (and so build the
// seed's island links and settlements): a last bake follows a chunk made first.
TEST(Sameness, FarMapOnOneWorkerOrEight) {
    start_afresh(kReferenceBiomesSeed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(kReferenceBiomesSeed);
    set_far_worker_idle(std::chrono::milliseconds(20));
    const auto bake_digest = [&](size_t workers, bool chunk_first) {
        // The pool's workers end once idle: the next bake starts just as many as it is given.
        while (far_pool_running() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        set_far_worker_count(workers);
        start_afresh(kReferenceBiomesSeed, WorldKind::Biomes);
        if (chunk_first)
            std::thread([&] {
                (void)generate_chunk(kReferenceBiomesSeed, ForestGenerator::Models,
                                     base::floor_div(sx, kChunkSize), base::floor_div(sz, kChunkSize));
            }).join();
        FarMap map;
        const FarBake bake = build_far_map(map, kReferenceBiomesSeed, sx, sz, 140.0f, 0.0f, 0.0f);
        Digest d;
        for (const auto& cells : map.level_cells)
            for (const FarCell& c : cells) {
                d.value(c.height16), d.value(c.height), d.value(c.biome), d.value(c.surface_colour);
                d.value(c.tree_cover), d.value(c.canopy), d.value(c.strata_colour), d.value(c.far_tile);
                d.value(c.sea), d.value(c.lake), d.value(c.tree_ground);
            }
        EXPECT_TRUE(bake.far_layer);
        if (bake.far_layer) d.list(*bake.far_layer);
        d.value(bake.trees_painted);
        d.value(std::bit_cast<uint32_t>(bake.forest_trees));
        EXPECT_GT(bake.trees_painted, 0u);
        return d.h;
    };
    uint64_t first = 0;
    expect_same_four_times("far map", [&](size_t workers) { return first = bake_digest(workers, false); });
    EXPECT_EQ(bake_digest(8, true), first) << "far map after a chunk";
    set_far_worker_count(0);
    set_far_worker_idle(std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace mf::world
