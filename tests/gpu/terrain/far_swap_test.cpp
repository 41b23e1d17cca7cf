#include "gpu/terrain/far_swap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <set>

#include "base/channel.h"
#include "base/num.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/far_tiles.h"
#include "world/lod/voxel_lod.h"
#include "world/seeds/world_kind.h"

namespace {

using mf::gpu::FarSwapState;
using mf::world::FarVoxelHandoff;
using mf::world::FarVoxelKey;
using mf::world::FarVoxelMesh;

// A resident tile without a GPU: its byte size and bounds.
struct FakeTile {
    FarVoxelKey key;
    uint64_t bytes = 1000;
};
uint64_t far_resident_bytes(const FakeTile& t) {
    return t.bytes;
}
std::pair<std::array<float, 3>, std::array<float, 3>> far_resident_bounds(const FakeTile& t) {
    const auto q = mf::gpu::far_key_square(t.key);
    return {{float(q[0]), 0.0f, float(q[1])}, {float(q[2]), 100.0f, float(q[3])}};
}

using Swap = FarSwapState<FakeTile>;

FarVoxelMesh mesh_of(FarVoxelKey key, size_t vertices = 4) {
    FarVoxelMesh m;
    m.key = key;
    m.vertices.resize(vertices);
    const auto q = mf::gpu::far_key_square(key);
    m.bounds_min = {float(q[0]), 0.0f, float(q[1])};
    m.bounds_max = {float(q[2]), 10.0f, float(q[3])};
    return m;
}

FarVoxelHandoff batch(uint64_t generation, std::vector<FarVoxelKey> wanted, std::vector<FarVoxelKey> meshes,
                      bool final = true) {
    FarVoxelHandoff b;
    b.generation = generation;
    b.wanted = wanted;
    for (const auto& k : meshes)
        b.meshes.push_back(mesh_of(k));
    b.final = final;
    return b;
}

// One frame of the swap without a GPU: the popped meshes become fake resident tiles. Answers the
// keys released.
std::vector<FarVoxelKey> frame(Swap& s, std::optional<FarVoxelHandoff> b,
                               uint64_t cap = mf::gpu::far_memory_cap, float cx = 0.0f, float cz = 0.0f) {
    std::vector<FakeTile> out;
    mf::gpu::far_swap_frame(s, std::move(b), cx, cz, cap, out, [&](std::vector<FarVoxelMesh> meshes) {
        for (auto& m : meshes)
            for (auto& old : mf::gpu::insert_far_resident(s, m.key, FakeTile{m.key}))
                out.push_back(old);
        return true;
    });
    std::vector<FarVoxelKey> keys;
    for (const auto& t : out)
        keys.push_back(t.key);
    return keys;
}

const FarVoxelKey coarse{1, 0, 0};
const std::vector<FarVoxelKey> fine{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}};

TEST(FarSwap, FirstFillShowsTilesWithoutFade) {
    Swap s;
    frame(s, batch(1, {coarse, {1, 1, 0}}, {coarse, {1, 1, 0}}));
    EXPECT_TRUE(s.front.contains(coarse));
    EXPECT_TRUE(s.front.contains(FarVoxelKey{1, 1, 0}));
    EXPECT_TRUE(s.fading.empty());
    EXPECT_TRUE(s.stats.complete);
    EXPECT_TRUE(s.covered);
    EXPECT_EQ(mf::gpu::far_budget_for(true), 25'165'824u);
    EXPECT_EQ(mf::gpu::far_budget_for(false), 6'291'456u);
}

TEST(FarSwap, CoarseTileGivesWayOnlyWhenAllFourFineTilesAreResident) {
    Swap s;
    frame(s, batch(1, {coarse}, {coarse}));
    ASSERT_TRUE(s.front.contains(coarse));
    // Three fine tiles arrive: the coarse tile stays and the three are staged.
    frame(s, batch(1, fine, {fine[0], fine[1], fine[2]}, false));
    EXPECT_TRUE(s.front.contains(coarse));
    EXPECT_FALSE(s.front.contains(fine[0]));
    EXPECT_EQ(s.staged, 3u);
    EXPECT_FALSE(s.stats.complete);
    // The fourth: the group swaps, fading both ways.
    frame(s, batch(1, fine, {fine[3]}));
    for (const auto& k : fine) {
        EXPECT_TRUE(s.front.contains(k));
        ASSERT_TRUE(s.fading.contains(k));
        EXPECT_FALSE(s.fading.at(k).fade_out);
    }
    EXPECT_FALSE(s.front.contains(coarse));
    ASSERT_TRUE(s.fading.contains(coarse));
    EXPECT_TRUE(s.fading.at(coarse).fade_out);
    EXPECT_EQ(s.swaps_total, 1u);
    // Present for 24 frame ends in all, then the coarse tile is released.
    std::vector<FarVoxelKey> released;
    int frames = 1;
    while (released.empty() && frames < 100) {
        released = frame(s, std::nullopt);
        ++frames;
    }
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(released, std::vector<FarVoxelKey>{coarse});
    EXPECT_TRUE(s.fading.empty());
    EXPECT_TRUE(s.resident.contains(fine[0]));
}

TEST(FarSwap, TilesSharingOnlyAnEdgeSwapAtOnce) {
    Swap s;
    frame(s, batch(1, {{0, 0, 0}}, {{0, 0, 0}}));
    const auto released = frame(s, batch(1, {{0, 1, 0}}, {}));
    // Nothing replaces the outgoing tile: it leaves at once, without fade, although the incoming
    // one is not resident yet.
    EXPECT_TRUE(s.front.empty());
    EXPECT_TRUE(s.fading.empty());
    EXPECT_EQ(released, (std::vector<FarVoxelKey>{FarVoxelKey{0, 0, 0}}));
}

// The workers keep counting a tile as handed over until they withdraw it, so every release of a
// resident tile goes back to them, whether the tile left at once or after its fade.
TEST(FarSwap, TilesReleasedUnusedAreReportedBackToTheWorkers) {
    {
        SCOPED_TRACE("nothing replaces it");
        Swap s;
        frame(s, batch(1, {coarse}, {coarse}));
        (void)mf::gpu::far_swap_release(s, batch(1, {{1, 5, 5}}, {}, false));
        std::vector<FarVoxelKey> released;
        for (const auto& t : mf::gpu::swap_far_front(s))
            released.push_back(t.key);
        EXPECT_EQ(released, std::vector<FarVoxelKey>{coarse});
        EXPECT_EQ(s.evicted_keys, std::vector<FarVoxelKey>{coarse});
    }
    {
        SCOPED_TRACE("faded out after its group swapped");
        Swap s;
        frame(s, batch(1, {coarse}, {coarse}));
        frame(s, batch(1, fine, fine, false));
        ASSERT_TRUE(s.fading.contains(coarse));
        EXPECT_TRUE(s.evicted_keys.empty());
        std::vector<FakeTile> released;
        for (int i = 0; i < 100 && released.empty(); ++i)
            released = mf::gpu::far_swap_stats(s);
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0].key, coarse);
        EXPECT_EQ(s.evicted_keys, std::vector<FarVoxelKey>{coarse});
    }
}

TEST(FarSwap, ATileThatJustReplacedOthersIsHeldFor31Frames) {
    Swap s;
    frame(s, batch(1, {coarse}, {coarse}));
    frame(s, batch(1, fine, fine));  // fine tiles replace the coarse one at frame end 2
    const uint64_t shown = s.shown_at.at(fine[0]);
    frame(s, batch(1, {coarse}, {coarse}));  // the coarse tile is wanted back at once
    EXPECT_TRUE(s.front.contains(fine[0]));
    EXPECT_FALSE(s.front.contains(coarse));
    EXPECT_TRUE(s.held_back);
    while (s.front.contains(fine[0]) && s.frame_count < 100)
        frame(s, std::nullopt);
    // The swap happens at the first regrouping with frame_count ≥ shown + 31.
    EXPECT_EQ(s.frame_count, shown + 31 + 1);
    EXPECT_TRUE(s.front.contains(coarse));
}

TEST(FarSwap, ANewGenerationReleasesEverything) {
    Swap s;
    frame(s, batch(1, {coarse, {1, 1, 0}}, {coarse, {1, 1, 0}, {1, 2, 0}}));
    s.queue.push_back(mesh_of({3, 9, 9}));
    const auto released = frame(s, batch(2, {{1, 5, 5}}, {}));
    EXPECT_EQ(released.size(), 2u);
    EXPECT_TRUE(s.resident.empty());
    EXPECT_TRUE(s.front.empty());
    EXPECT_TRUE(s.queue.empty());
    EXPECT_EQ(s.generation, 2u);
}

TEST(FarSwap, MemoryCapEvictsTheFarthestUnshownTileFirst) {
    Swap s;
    s.generation = 1;
    // Shown near tile, a wanted far tile and two unwanted tiles, one farther than the other.
    s.resident[{0, 0, 0}] = {{0, 0, 0}, 100};
    s.resident[{0, 9, 0}] = {{0, 9, 0}, 100};
    s.resident[{0, 3, 0}] = {{0, 3, 0}, 100};
    s.resident[{0, 6, 0}] = {{0, 6, 0}, 100};
    s.front = {{0, 0, 0}};
    s.wanted = {{0, 0, 0}, {0, 9, 0}};
    auto out = mf::gpu::enforce_far_memory_cap(s, 0.0f, 0.0f, 301);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, (FarVoxelKey{0, 6, 0}));
    EXPECT_EQ(s.evicted_keys, (std::vector<FarVoxelKey>{FarVoxelKey{0, 6, 0}}));
    // At 100 bytes only the shown tile may stay, and it goes last.
    out = mf::gpu::enforce_far_memory_cap(s, 0.0f, 0.0f, 100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, (FarVoxelKey{0, 3, 0}));
    EXPECT_EQ(out[1].key, (FarVoxelKey{0, 9, 0}));
    EXPECT_TRUE(s.front.contains(FarVoxelKey{0, 0, 0}));
    out = mf::gpu::enforce_far_memory_cap(s, 0.0f, 0.0f, 99);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(s.front.empty());
    EXPECT_EQ(s.evicted_total, 4u);
}

TEST(FarSwap, MemoryCapKeeps160MiB) {
    Swap s;
    s.resident[{0, 0, 0}] = {{0, 0, 0}, mf::gpu::far_memory_cap};
    EXPECT_TRUE(mf::gpu::enforce_far_memory_cap(s, 0.0f, 0.0f, mf::gpu::far_memory_cap).empty());
    s.resident[{0, 5, 0}] = {{0, 5, 0}, 1};
    const auto out = mf::gpu::enforce_far_memory_cap(s, 0.0f, 0.0f, mf::gpu::far_memory_cap);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, (FarVoxelKey{0, 5, 0}));
}

TEST(FarSwap, BudgetedPopTakesTheNearestFirstAndAnOversizedMeshAlone) {
    Swap s;
    // 24 · 100,000 + 4 bytes: larger than 2 MiB.
    s.queue.push_back(mesh_of({0, 4, 0}, 10));
    s.queue.push_back(mesh_of({0, 0, 0}, 100'000));
    s.queue.push_back(mesh_of({0, 1, 0}, 10));
    auto popped = mf::gpu::check_far_front(s, 0.0f, 0.0f, 2'000'000);
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0].key, (FarVoxelKey{0, 0, 0}));
    popped = mf::gpu::check_far_front(s, 0.0f, 0.0f, 2'000'000);
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0].key, (FarVoxelKey{0, 1, 0}));
    EXPECT_EQ(popped[1].key, (FarVoxelKey{0, 4, 0}));
    // The budget counts 24 bytes a vertex plus 4 bytes: two meshes of 244 bytes fit 488, not 487.
    s.queue.push_back(mesh_of({0, 1, 0}, 10));
    s.queue.push_back(mesh_of({0, 2, 0}, 10));
    EXPECT_EQ(mf::gpu::check_far_front(s, 0.0f, 0.0f, 487).size(), 1u);
    s.queue.push_front(mesh_of({0, 1, 0}, 10));
    EXPECT_EQ(mf::gpu::check_far_front(s, 0.0f, 0.0f, 488).size(), 2u);
}

// Equally near tiles go up in key order, whatever order the workers finished them in, so that a
// frame's uploads (and the picture) do not follow the workers' timing.
TEST(FarSwap, EquallyNearTilesGoUpInKeyOrderWhateverTheirArrival) {
    const std::vector<FarVoxelKey> around = {{0, -1, -1}, {0, 0, -1}, {0, -1, 0}, {0, 0, 0}};
    std::vector<std::vector<FarVoxelKey>> taken;
    for (const std::vector<size_t> arrival :
         {std::vector<size_t>{3, 1, 0, 2}, std::vector<size_t>{0, 2, 3, 1}}) {
        Swap s;
        for (const size_t i : arrival)
            s.queue.push_back(mesh_of(around[i], 10));
        std::vector<FarVoxelKey> keys;
        for (const FarVoxelMesh& m : mf::gpu::check_far_front(s, 0.0f, 0.0f, 488))
            keys.push_back(m.key);
        taken.push_back(keys);
    }
    EXPECT_EQ(taken[0], (std::vector<FarVoxelKey>{around[0], around[2]}));
    EXPECT_EQ(taken[1], taken[0]);
}

TEST(FarSwap, CancelledAndRepeatedKeysLeaveTheQueue) {
    Swap s;
    FarVoxelHandoff b = batch(1, {}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, false);
    mf::gpu::far_swap_release(s, std::move(b));
    ASSERT_EQ(s.queue.size(), 2u);
    EXPECT_EQ(s.queue[0].key, (FarVoxelKey{0, 1, 0}));
    FarVoxelHandoff c = batch(1, {}, {}, true);
    c.cancelled = {{0, 1, 0}};
    mf::gpu::far_swap_release(s, std::move(c));
    ASSERT_EQ(s.queue.size(), 1u);
    EXPECT_EQ(s.queue[0].key, (FarVoxelKey{0, 0, 0}));
    // Nothing wanted and final: the picture is complete.
    frame(s, std::nullopt);
    EXPECT_TRUE(s.stats.complete);
}

// A far-voxel state whose worker threads are this test: it takes the jobs and sends the meshes.
struct FakeWorkers {
    mf::world::FarVoxelState state;
    mf::base::Sender<FarVoxelMesh> tx;

    explicit FakeWorkers(uint64_t seed) : state(mf::world::far_voxels_new(seed)) {
        state.queue = std::make_shared<mf::world::FarVoxelQueue>();
        auto channel = mf::base::unbounded<FarVoxelMesh>();
        tx = channel.tx;
        state.results = std::move(channel.rx);
        (void)mf::world::take_far_handoff();
    }
    void update(float x = 0.0f, float z = 0.0f) {
        mf::world::far_voxel_workers(state, x, 0.0f, z, 672.0f, 91.92f, {});
    }
    // Answers every waiting job; the keys answered.
    std::set<FarVoxelKey> answer_all() {
        std::vector<mf::world::FarVoxelJob> jobs;
        {
            std::lock_guard lock(state.queue->mutex);
            jobs = std::exchange(state.queue->jobs, {});
        }
        std::set<FarVoxelKey> keys;
        for (const auto& j : jobs) {
            keys.insert(j.key);
            (void)tx.send(mesh_of(j.key));
        }
        return keys;
    }
};

TEST(FarSwap, MeshesLostToAFailedUploadAreBuiltAgain) {
    constexpr uint64_t seed = 0x15A4'0000'0048ull;
    mf::world::register_world_kind(seed, mf::world::WorldKind::Islands);
    FakeWorkers workers(seed);
    workers.update();
    const auto first = workers.answer_all();
    ASSERT_FALSE(first.empty());
    workers.update();  // the meshes wait in the hand-off slot
    Swap s;
    std::vector<FakeTile> released;
    std::set<FarVoxelKey> lost;
    EXPECT_FALSE(mf::gpu::far_swap_frame(s, mf::world::take_far_handoff(), 0.0f, 0.0f,
                                         mf::gpu::far_memory_cap, released,
                                         [&](std::vector<FarVoxelMesh> meshes) {
                                             for (const auto& m : meshes)
                                                 lost.insert(m.key);
                                             return false;
                                         }));
    EXPECT_EQ(lost, first);
    EXPECT_TRUE(s.resident.empty());
    EXPECT_FALSE(s.stats.complete);
    // The workers ask for every lost tile again, and once uploaded the picture is whole.
    workers.update();
    EXPECT_EQ(workers.answer_all(), lost);
    workers.update();
    frame(s, mf::world::take_far_handoff());
    for (const auto& k : first)
        EXPECT_TRUE(s.front.contains(k));
    workers.update();
    frame(s, mf::world::take_far_handoff());
    EXPECT_TRUE(s.stats.complete);
}

// The viewer leaves before the picture around it was whole, or comes back before the one it went
// to was: the renderer releases the tiles it no longer wants while the workers still count them as
// handed over. Back where it started, every tile must come in again.
TEST(FarSwap, TilesReleasedWhileTheWorkersStillHeldThemAreBuiltAgainOnReturn) {
    constexpr uint64_t seed = 0x15A4'0000'0049ull;
    mf::world::register_world_kind(seed, mf::world::WorldKind::Islands);
    struct Case {
        const char* name;
        bool whole_before_leaving;  // whether the first picture was complete before the jump
    };
    for (const Case& c : {Case{"left whole", true}, Case{"left half built", false}}) {
        SCOPED_TRACE(c.name);
        FakeWorkers workers(seed);
        Swap s;
        // A round of the game's loop at (x, z): the workers' update, every job answered, the
        // meshes handed over and one renderer frame.
        const auto round = [&](float x, float z, bool answer = true) {
            workers.update(x, z);
            if (answer) workers.answer_all();
            workers.update(x, z);
            frame(s, mf::world::take_far_handoff(), mf::gpu::far_memory_cap, x, z);
        };
        round(0.0f, 0.0f, c.whole_before_leaving);
        if (c.whole_before_leaving) {
            round(0.0f, 0.0f);
            ASSERT_TRUE(s.stats.complete);
        } else {
            // Half the first jobs answered: tiles go up, but the picture is not whole.
            std::vector<mf::world::FarVoxelJob> jobs;
            {
                std::lock_guard lock(workers.state.queue->mutex);
                jobs = std::exchange(workers.state.queue->jobs, {});
            }
            ASSERT_GT(jobs.size(), 2u);
            for (size_t i = 0; i < jobs.size(); i += 2)
                (void)workers.tx.send(mesh_of(jobs[i].key));
            workers.update(0.0f, 0.0f);
            frame(s, mf::world::take_far_handoff());
            ASSERT_FALSE(s.resident.empty());
            ASSERT_FALSE(s.stats.complete);
        }
        const std::set<FarVoxelKey> home(s.wanted.begin(), s.wanted.end());
        // A jump far away; the jobs there are never answered, so the workers' picture stays
        // unfinished and they withdraw nothing, while the renderer lets the old tiles go.
        round(20000.0f, 0.0f, false);
        round(20000.0f, 0.0f, false);
        for (const auto& k : home)
            ASSERT_FALSE(s.resident.contains(k));
        // Back home: the first round asks for the released tiles again, the second shows them.
        for (int i = 0; i < 3 && !s.stats.complete; ++i)
            round(0.0f, 0.0f);
        EXPECT_EQ(std::set<FarVoxelKey>(s.wanted.begin(), s.wanted.end()), home);
        EXPECT_TRUE(s.stats.complete);
        size_t shown = 0;
        for (const auto& k : home)
            shown += s.front.contains(k);
        EXPECT_EQ(shown, home.size());
    }
}

TEST(FarTileLayout, IndexWidthPaddingAndEmptyTiles) {
    struct Case {
        size_t vertices;
        size_t indices;
        uint32_t index_type;
        uint64_t waterfall_offset;
    };
    const Case cases[] = {
        {65'536, 3, 0, 24 * 65'536 + 8},  // 16-bit, 6 bytes padded to 8
        {65'537, 3, 1, 24 * 65'537 + 12},
        {4, 6, 0, 96 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        FarVoxelMesh m = mesh_of({0, 0, 0}, c.vertices);
        m.indices.assign(c.indices, 0x0001'0002u);
        // The upload lays tiles into a staging buffer sized from this bound.
        const uint64_t bound = mf::gpu::far_upload_size(m);
        auto laid = mf::gpu::lay_out_far_tile(m);
        EXPECT_EQ(laid.tile.index_type, c.index_type);
        EXPECT_EQ(laid.tile.index_offset, 24 * c.vertices);
        EXPECT_EQ(laid.tile.waterfall_vertex_offset, c.waterfall_offset);
        EXPECT_EQ(laid.bytes.size(), c.waterfall_offset);
        EXPECT_LE(laid.bytes.size(), bound);
        uint16_t first = 0;
        std::memcpy(&first, laid.bytes.data() + laid.tile.index_offset, 2);
        EXPECT_EQ(first, 2);  // the low 16 bits (or the low half of the u32)
    }
    FarVoxelMesh empty;
    auto laid = mf::gpu::lay_out_far_tile(empty);
    EXPECT_EQ(laid.bytes, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(laid.tile.index_offset, 0u);
    EXPECT_EQ(laid.tile.waterfall_index_offset, 0u);
}

TEST(FarTileLayout, WaterfallVerticesArePackedAndWidenTheBounds) {
    mf::world::WaterfallVertex w;
    w.x = -5.0f;
    w.y = 300.0f;
    w.z = std::numeric_limits<float>::quiet_NaN();
    w.nx = 1.5f;
    w.ny = -0.5f;
    w.u = -0.1f;
    w.v = 200.0f;
    w.tile = 0x11b;
    w.value = 0.25f;
    const auto p = mf::gpu::pack_waterfall_vertex(w);
    EXPECT_EQ(p.normal, (std::array<int8_t, 3>{127, -64, 0}));
    EXPECT_EQ(p.kind, 0x1b);
    EXPECT_EQ(p.u, 0);
    EXPECT_EQ(p.v, 65535);
    EXPECT_EQ(p.flow, 0.25f);
    FarVoxelMesh m = mesh_of({0, 0, 0}, 0);
    m.waterfall_vertices = {w};
    m.waterfall_indices = {0, 0, 0};
    const uint64_t bound = mf::gpu::far_upload_size(m);
    auto laid = mf::gpu::lay_out_far_tile(m);
    EXPECT_EQ(laid.bytes.size(), 24u + 12u);
    EXPECT_LE(laid.bytes.size(), bound);
    EXPECT_EQ(laid.tile.waterfall_index_offset, 24u);
    EXPECT_EQ(laid.tile.bounds_min[0], -5.0f);
    EXPECT_EQ(laid.tile.bounds_max[1], 300.0f);
    EXPECT_EQ(laid.tile.bounds_min[2], 0.0f);  // NaN leaves the bound
}

TEST(FarTileDraw, CameraAboveATileMergesVisibleFaceRuns) {
    mf::gpu::FarTileGpu t;
    t.bounds_min = {0, 0, 0};
    t.bounds_max = {64, 50, 64};
    t.face_starts = {0, 6, 12, 18, 24, 30, 36};
    const auto visible = mf::gpu::far_faces_visible(t, {32.0f, 80.0f, 32.0f});
    EXPECT_EQ(visible, (std::array<bool, 6>{true, true, false, true, true, true}));
    const auto draws = mf::gpu::far_face_draws(t.face_starts, visible);
    EXPECT_EQ(draws, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 12}, {18, 18}}));
    // Empty ranges make no draw; a camera off to −X sees no +X faces.
    t.face_starts = {0, 0, 6, 6, 12, 12, 12};
    const auto side = mf::gpu::far_faces_visible(t, {-10.0f, 20.0f, 32.0f});
    EXPECT_EQ(side, (std::array<bool, 6>{true, false, true, true, true, true}));
    EXPECT_EQ(mf::gpu::far_face_draws(t.face_starts, side),
              (std::vector<std::pair<uint32_t, uint32_t>>{{6, 6}}));
}

}  // namespace

namespace {

using mf::gpu::FarTileCandidate;

FarTileCandidate tile_at(FarVoxelKey key, float top, float lowest = 0.0f) {
    const auto q = mf::gpu::far_key_square(key);
    return {key, {float(q[0]), 0.0f, float(q[1])}, {float(q[2]), top, float(q[3])}, lowest};
}

// Whether each key came out hidden, in the order given.
std::vector<bool> hidden(const std::vector<FarTileCandidate>& tiles, std::array<float, 3> eye, float a = 0.0f,
                         float b = 0.0f) {
    const auto out = mf::gpu::cull_far_tiles_by_horizon(tiles, eye, a, b);
    std::vector<bool> flags;
    for (const auto& t : tiles)
        for (const auto& v : out)
            if (v.tile.key == t.key) flags.push_back(v.occluded);
    return flags;
}

}  // namespace

// Ground squares raise the horizon from the start, like tiles already passed, and are never
// candidates themselves; a square whose ground is unknown adds nothing.
TEST(FarHorizonCull, GroundSquaresHideWhatLiesWhollyBehindThemBelowTheirTop) {
    using Ground = mf::gpu::FarGroundSquare;
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    const auto behind = tile_at({0, 3, 0}, 30.0f);  // x 192..256
    const auto tall = tile_at({0, 3, 0}, 200.0f);
    const auto reaching = tile_at({0, 2, 0}, 30.0f);  // x 128..192: starts nearer than the ridge's far corner
    const auto aside = tile_at({0, -3, 0}, 30.0f);
    auto hidden_by = [&](const std::vector<Ground>& ground, const FarTileCandidate& t) {
        return mf::gpu::cull_far_tiles_by_horizon({t}, eye, 0.0f, 0.0f, ground).front().occluded;
    };
    // The ridge x 40..64 over z −100..164, 60 high: slope 40 / 146.7 at its far corner.
    const std::vector<Ground> ridge{{40.0f, -100.0f, 64.0f, 164.0f, 60.0f}};
    EXPECT_TRUE(hidden_by(ridge, behind));
    EXPECT_FALSE(hidden_by(ridge, tall));
    EXPECT_FALSE(hidden_by(ridge, reaching));
    EXPECT_FALSE(hidden_by(ridge, aside));
    EXPECT_FALSE(hidden_by({{40.0f, -100.0f, 64.0f, 164.0f, mf::gpu::far_no_top}}, behind));
    // Ground below the eye (slope −5 / 40 at its nearest point) still hides what lies lower still
    // behind it.
    EXPECT_TRUE(hidden_by({{40.0f, -100.0f, 64.0f, 164.0f, 15.0f}}, tile_at({0, 3, 0}, -40.0f)));
    EXPECT_FALSE(hidden_by({{40.0f, -100.0f, 64.0f, 164.0f, 15.0f}}, tile_at({0, 3, 0}, 0.0f)));
    // With the eye inside the square it hides nothing.
    EXPECT_FALSE(mf::gpu::cull_far_tiles_by_horizon({behind}, {50.0f, 20.0f, 32.0f}, 0.0f, 0.0f, ridge)
                     .front()
                     .occluded);
}

TEST(FarHorizonCull, ATallNearTileHidesLowTilesBehindItOnceTheWalkHasPassedIt) {
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    // Near: x 64..128, top 100, lowest top 90. Between: x 128..192 starts nearer than the near
    // tile's far corner (131.9). Behind: x 256..320, low.
    const auto near = tile_at({0, 1, 0}, 100.0f, 90.0f);
    const auto between = tile_at({0, 2, 0}, 30.0f, 25.0f);
    const auto behind = tile_at({0, 4, 0}, 30.0f, 25.0f);
    const auto out = mf::gpu::cull_far_tiles_by_horizon({behind, between, near}, eye, 0.0f, 0.0f);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].tile.key, near.key);  // nearest first
    EXPECT_EQ(hidden({near, between, behind}, eye), (std::vector<bool>{false, false, true}));
    // A tall tile behind stays visible.
    EXPECT_EQ(hidden({near, tile_at({0, 4, 0}, 400.0f)}, eye), (std::vector<bool>{false, false}));
    // Toward −X: the near tile's span crosses the azimuth ±π from bin 477 on and wraps to bin 40;
    // the far tile lies wholly in bins 1 to 14, which it covers only through the wrap.
    EXPECT_EQ(
        hidden({tile_at({1, -2, 0}, 100.0f, 90.0f), tile_at({0, -7, 0}, 30.0f, 25.0f)}, {0.0f, 20.0f, 70.0f}),
        (std::vector<bool>{false, true}));
    // The curvature drops the near tile's top below the eye: the far tile shows.
    EXPECT_EQ(hidden({near, behind}, eye, 0.01f), (std::vector<bool>{false, false}));
}

TEST(FarHorizonCull, TilesThatNeverHideOthers) {
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    const auto behind = tile_at({0, 4, 0}, 30.0f, 25.0f);
    struct Case {
        const char* what;
        FarTileCandidate near;
        std::array<float, 3> eye;
        float b;
    };
    const Case cases[] = {
        {"nearer than the occluder radius", tile_at({0, 1, 0}, 100.0f, 90.0f), eye, 65.0f},
        {"no top", tile_at({0, 1, 0}, 100.0f, mf::gpu::far_no_top), eye, 0.0f},
        {"the camera inside it", tile_at({0, 1, 0}, 100.0f, 90.0f), {96.0f, 20.0f, 32.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hidden({c.near, behind}, c.eye, 0.0f, c.b), (std::vector<bool>{false, false}));
    }
    // At 64 blocks the near tile is exactly at the occluder radius: it hides.
    EXPECT_EQ(hidden({tile_at({0, 1, 0}, 100.0f, 90.0f), behind}, eye, 0.0f, 64.0f),
              (std::vector<bool>{false, true}));
    // A tile seen under less than one whole bin (64 blocks at 6400) covers no bin.
    EXPECT_EQ(hidden({tile_at({0, 100, 0}, 900.0f, 890.0f), tile_at({0, 140, 0}, 30.0f, 25.0f)}, eye),
              (std::vector<bool>{false, false}));
}

TEST(FarHorizonCull, AngularSpans) {
    EXPECT_FALSE(mf::gpu::angular_span(0, 0, 64, 64, 64, 10).has_value());  // on the edge
    const auto ahead = mf::gpu::angular_span(10, -1, 12, 1, 0, 0);
    ASSERT_TRUE(ahead.has_value());
    EXPECT_NEAR(ahead->first, -std::atan2(1.0f, 10.0f), 1e-6);
    EXPECT_NEAR(ahead->second, std::atan2(1.0f, 10.0f), 1e-6);
    const auto back = mf::gpu::angular_span(-12, -1, -10, 1, 0, 0);
    ASSERT_TRUE(back.has_value());
    EXPECT_GE(back->first, -mf::base::kPi);
    EXPECT_LT(back->first, mf::base::kPi);
    EXPECT_GT(back->second, mf::base::kPi);
    EXPECT_NEAR(back->second - back->first, 2.0f * std::atan2(1.0f, 10.0f), 1e-5);
}

namespace {

mf::gpu::FarTileGpu gpu_tile(FarVoxelKey key, float top = 10.0f) {
    mf::gpu::FarTileGpu t;
    const auto q = mf::gpu::far_key_square(key);
    t.bounds_min = {float(q[0]), 0.0f, float(q[1])};
    t.bounds_max = {float(q[2]), top, float(q[3])};
    t.face_starts = {0, 6, 6, 6, 12, 12, 12};
    return t;
}

// Planes every box passes.
const std::array<glm::vec4, 6> kEverywhere{glm::vec4(0, 0, 0, 1), glm::vec4(0, 0, 0, 1),
                                           glm::vec4(0, 0, 0, 1), glm::vec4(0, 0, 0, 1),
                                           glm::vec4(0, 0, 0, 1), glm::vec4(0, 0, 0, 1)};

}  // namespace

TEST(FarVoxelPass, LoadedChunksCoverWholeTilesAndFadingTilesDissolve) {
    mf::gpu::FarSwap s;
    // Near radius 100: tiles whose farthest corner lies within 90 blocks are under the chunks.
    const FarVoxelKey under{0, 0, 0}, straddling{0, 1, 0}, arriving{0, 3, 0}, leaving{1, 3, 3},
        shown{0, -3, 0};
    for (const auto& k : {under, straddling, arriving, leaving, shown})
        s.resident[k] = gpu_tile(k);
    s.front = {under, straddling, arriving, shown};
    s.fading[arriving] = {24, false};
    s.fading[leaving] = {1, true};
    const auto plan = mf::gpu::plan_far_voxel_pass(s, {10.0f, 50.0f, 10.0f}, 0.0f, 100.0f, kEverywhere);
    EXPECT_TRUE(s.occluded.contains(under));
    EXPECT_EQ(s.stats.occluded, 1u);
    EXPECT_EQ(std::set<FarVoxelKey>(plan.plain.begin(), plan.plain.end()),
              (std::set<FarVoxelKey>{straddling, shown}));
    using Fade = std::pair<FarVoxelKey, uint32_t>;
    EXPECT_EQ(plan.fading, (std::vector<Fade>{{arriving, 255u << 8}, {leaving, (12u << 8) | 65536u}}));
    // A resident tile with nothing to draw is left out.
    s.resident[shown].face_starts = {};
    const auto empty = mf::gpu::plan_far_voxel_pass(s, {10.0f, 50.0f, 10.0f}, 0.0f, 100.0f, kEverywhere);
    EXPECT_EQ(empty.plain, (std::vector<FarVoxelKey>{straddling}));
}

// The near chunks' ground hides the far tiles behind it from the camera: such a tile is not drawn,
// but it is not marked occluded either, so it still casts its far shadow.
TEST(FarVoxelPass, TilesBehindTheNearGroundAreNotDrawnButStillCastShadows) {
    mf::gpu::FarSwap s;
    const FarVoxelKey low{0, 4, 0}, tall{0, 4, 1}, aside{0, -3, 0};
    s.resident[low] = gpu_tile(low, 30.0f);
    s.resident[tall] = gpu_tile(tall, 400.0f);
    s.resident[aside] = gpu_tile(aside, 30.0f);
    s.front = {low, tall, aside};
    // A ridge x 120..144 across z −40..140 standing 80 high, between the eye and the +x tiles.
    const std::vector<mf::gpu::FarGroundSquare> ridge{{120.0f, -40.0f, 144.0f, 140.0f, 80.0f}};
    const std::array<float, 3> eye{100.0f, 50.0f, 50.0f};
    const auto plan = mf::gpu::plan_far_voxel_pass(s, eye, 0.0f, 0.0f, kEverywhere, ridge);
    EXPECT_EQ(std::set<FarVoxelKey>(plan.plain.begin(), plan.plain.end()),
              (std::set<FarVoxelKey>{tall, aside}));
    EXPECT_TRUE(s.occluded.empty());
    // Without the ridge every tile is drawn.
    EXPECT_EQ(mf::gpu::plan_far_voxel_pass(s, eye, 0.0f, 0.0f, kEverywhere).plain.size(), 3u);
}

// The ground squares are the cells with a known top of the chunks in the cover disc, in key order.
TEST(FarVoxelPass, NearGroundSquaresAreTheCoveredChunksCellsWithATop) {
    std::map<mf::world::ChunkKey, mf::gpu::ChunkGpu> chunks;
    chunks[{0, 0}].opaque_tops[4] = 30.0f;
    chunks[{-2, -1}].opaque_tops[0] = 12.0f;
    chunks[{-2, -1}].opaque_tops[5] = -5.0f;
    chunks[{5, 0}].opaque_tops[0] = 40.0f;  // beyond the disc of radius 2
    chunks[{1, 1}];                         // no cell with a top
    const auto squares = mf::gpu::near_ground_squares(chunks, 0, 0, 2);
    ASSERT_EQ(squares.size(), 3u);
    auto same = [](const mf::gpu::FarGroundSquare& a, std::array<float, 5> b) {
        return a.x0 == b[0] && a.z0 == b[1] && a.x1 == b[2] && a.z1 == b[3] && a.top == b[4];
    };
    EXPECT_TRUE(same(squares[0], {-48.0f, -24.0f, -40.0f, -16.0f, 12.0f}));
    EXPECT_TRUE(same(squares[1], {-32.0f, -16.0f, -24.0f, -8.0f, -5.0f}));
    EXPECT_TRUE(same(squares[2], {8.0f, 8.0f, 16.0f, 16.0f, 30.0f}));
    EXPECT_TRUE(mf::gpu::near_ground_squares(chunks, 0, 0, -1).empty());
}

// Waterfall pieces are drawn from the shown tiles only, each beyond the loaded chunks' radius and
// only when its tile's box is in view; tiles in key order.
TEST(FarVoxelPass, WaterfallPiecesBeyondTheLoadedChunks) {
    mf::gpu::FarSwap s;
    const FarVoxelKey east{0, 2, 0}, west{0, -3, 0}, hidden{0, 5, 5}, gone{0, 4, 0};
    for (const auto& k : {east, west, hidden, gone})
        s.resident[k] = gpu_tile(k);
    // Eye at (10, 50, 10), radius 100: a piece at x 140 is drawn, one at x 100 lies under the chunks.
    s.resident[east].waterfall_sites = {{140.0f, 20.0f, 10.0f, 0, 12}, {100.0f, 20.0f, 10.0f, 12, 6}};
    s.resident[west].waterfall_sites = {{-150.0f, 20.0f, 30.0f, 6, 0}, {-170.0f, 20.0f, 30.0f, 6, 24}};
    s.resident[hidden].waterfall_sites = {{330.0f, 20.0f, 330.0f, 0, 6}};
    s.resident[gone].waterfall_sites = {{270.0f, 20.0f, 10.0f, 0, 6}};
    s.front = {east, west, hidden};
    // Every box passes except those wholly beyond x = 300.
    auto frustum = kEverywhere;
    frustum[0] = glm::vec4(-1, 0, 0, 300);
    using Draw = mf::gpu::FarWaterfallDraw;
    EXPECT_EQ(mf::gpu::far_waterfall_draws(s, {10.0f, 50.0f, 10.0f}, 0.0f, 100.0f, frustum),
              (std::vector<Draw>{{west, 6, 24}, {east, 0, 12}}));
    // With the eye moved away every piece of the shown, visible tiles is far enough.
    EXPECT_EQ(mf::gpu::far_waterfall_draws(s, {10.0f, 50.0f, 1000.0f}, 0.0f, 100.0f, frustum).size(), 3u);
}

TEST(FarLights, ShownTilesLavaPoolsBecomeClusters) {
    mf::gpu::FarSwap s;
    const FarVoxelKey a{0, 4, 0}, b{1, -2, 3}, hidden{0, 9, 9};
    for (const auto& k : {a, b, hidden})
        s.resident[k] = gpu_tile(k);
    s.resident[a].lava_pools = {{10.0f, 5.0f, 20.0f, 64, 6.0f}, {30.0f, 6.0f, 20.0f, 65, 7.0f}};
    s.resident[b].lava_pools = {{-70.0f, 9.0f, 150.0f, 0, 3.0f}};
    s.resident[hidden].lava_pools = {{500.0f, 1.0f, 500.0f, 4096, 40.0f}};
    s.front = {b, a};
    const auto clusters = mf::gpu::far_light_clusters(s);
    // Key order (level first), one light per 64 blocks of lava rounded up, at least one; a tile
    // that is resident but not shown gives none.
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].position, glm::vec3(10.0f, 5.0f, 20.0f));
    EXPECT_EQ(clusters[0].count, 1u);
    EXPECT_EQ(clusters[0].radius, 6.0f);
    EXPECT_EQ(clusters[1].count, 2u);
    EXPECT_EQ(clusters[2].position, glm::vec3(-70.0f, 9.0f, 150.0f));
    EXPECT_EQ(clusters[2].count, 1u);
    s.front.clear();
    EXPECT_TRUE(mf::gpu::far_light_clusters(s).empty());

    // A tile's placed lamps follow its lava pools, one light per lamp.
    s.front = {b, a};
    s.resident[a].lamp_clusters = {{12.5f, 61.5f, 22.5f, 12, 9.0f}};
    const auto lit = mf::gpu::far_light_clusters(s);
    ASSERT_EQ(lit.size(), 4u);
    EXPECT_EQ(lit[2].position, glm::vec3(12.5f, 61.5f, 22.5f));
    EXPECT_EQ(lit[2].count, 12u);
    EXPECT_EQ(lit[2].radius, 9.0f);
    EXPECT_EQ(lit[3].position, glm::vec3(-70.0f, 9.0f, 150.0f));
}

TEST(FarVoxelPass, FadeBits) {
    struct Case {
        uint16_t frames_left;
        bool fade_out;
        uint32_t bits;
    };
    const Case cases[] = {
        {24, false, 255u << 8},            // just arrived: the whole share to go
        {12, false, 128u << 8},            // half way: level 127
        {1, false, 12u << 8},              // the last frame: round(254 / 24) = 11
        {0, false, 1u << 8},               // done
        {24, true, (255u << 8) | 65536u},  // fading out carries bit 16
        {30, false, 255u << 8},            // more than a fade is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames_left);
        EXPECT_EQ(mf::gpu::far_fade_bits(c.frames_left, c.fade_out), c.bits);
    }
}

namespace mf::gpu {
namespace {

// The disc the far terrain gives way to grows ring by ring, dx² + dz² ≤ r(r + 1), while every chunk
// of the ring is resident, up to the view radius.
TEST(NearCover, LargestFullyResidentDisc) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> missing;  // offsets from the focus chunk
        int32_t view_radius;
        int32_t want;
    };
    const Case cases[] = {
        {"all resident", {}, 5, 5},
        {"no view radius", {}, 0, 0},
        {"focus missing", {{0, 0}}, 5, -1},
        {"first ring", {{0, 1}}, 5, 0},
        {"diagonal of the first ring", {{1, -1}}, 5, 0},
        {"(2, 2) lies on ring 3", {{2, 2}}, 5, 2},
        {"(3, 1) lies on ring 3", {{-3, 1}}, 5, 2},
        {"(0, 4) lies on ring 4", {{0, -4}}, 5, 3},
        {"(3, 3) lies on ring 4", {{3, 3}}, 5, 3},
        {"beyond the view radius", {{0, 6}, {4, 4}}, 5, 5},
        {"nearest gap wins", {{0, 5}, {1, 2}}, 5, 1},
    };
    const int32_t fx = -7, fz = 12;
    for (const Case& c : cases) {
        auto resident = [&](int32_t cx, int32_t cz) {
            for (auto [dx, dz] : c.missing)
                if (cx == fx + dx && cz == fz + dz) return false;
            return true;
        };
        EXPECT_EQ(near_cover_radius(resident, fx, fz, c.view_radius), c.want) << c.name;
    }
    EXPECT_EQ(near_cover_uniform(-1), 0.0f);
    EXPECT_EQ(near_cover_uniform(4), 5.0f);
    EXPECT_EQ(near_cover_distance(0), 0.0f);
    EXPECT_FLOAT_EQ(near_cover_distance(6), 139.92f);
}

}  // namespace
}  // namespace mf::gpu

// A still eye over unchanged tiles takes the last plan again; any input that can change the plan
// (the eye, the view, the near ground, a tile rebuilt under its key, a fade's progress) makes it
// anew. At every step the plan and the occluded set are those of a fresh walk.
TEST(FarVoxelPass, CachedPlanIsMadeAnewWhenAnInputChanges) {
    mf::gpu::FarSwap s;
    const FarVoxelKey low{0, 4, 0}, tall{0, 4, 1}, aside{0, -3, 0}, under{0, 1, 0};
    uint64_t serial = 0;
    auto put = [&](FarVoxelKey k, mf::gpu::FarTileGpu t) {
        t.serial = ++serial;
        s.resident[k] = std::move(t);
    };
    put(low, gpu_tile(low, 30.0f));
    put(tall, gpu_tile(tall, 400.0f));
    put(aside, gpu_tile(aside, 30.0f));
    put(under, gpu_tile(under, 30.0f));
    s.front = {low, tall, aside, under};
    const std::vector<mf::gpu::FarGroundSquare> ridge{{120.0f, -40.0f, 144.0f, 140.0f, 80.0f}};
    std::vector<mf::gpu::FarGroundSquare> ground = ridge;
    std::array<float, 3> eye{100.0f, 50.0f, 50.0f};
    auto frustum = kEverywhere;
    // Tiles wholly within 90 blocks of the eye lie under the loaded chunks (`under`).
    const float near_radius = 100.0f;
    std::optional<mf::gpu::FarCover> cover;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool walks;
        std::set<FarVoxelKey> plain;
        size_t fading;
    };
    const std::vector<Step> steps{
        {"first frame", [] {}, true, {tall, aside}, 0},
        {"still eye", [] {}, false, {tall, aside}, 0},
        {"near ground gone", [&] { ground.clear(); }, true, {low, tall, aside}, 0},
        {"ground back, eye high above it",
         [&] { ground = ridge, eye[1] = 2000.0f; },
         true,
         {low, tall, aside},
         0},
        {"still again", [] {}, false, {low, tall, aside}, 0},
        {"a tile rebuilt with nothing to draw",
         [&] {
             auto t = gpu_tile(low, 30.0f);
             t.face_starts = {};
             put(low, t);
         },
         true,
         {tall, aside},
         0},
        {"view turned away from +x", [&] { frustum[0] = glm::vec4(-1, 0, 0, 200); }, true, {aside}, 0},
        {"a tile starts fading in",
         [&] {
             s.fading[aside] = {24, false};
         },
         true,
         {},
         1},
        {"its fade goes on",
         [&] {
             s.fading[aside] = {23, false};
         },
         true,
         {},
         1},
        {"the fade holds", [] {}, false, {}, 1},
        {"blocks judged with the cover",
         [&] {
             cover = mf::gpu::FarCover{4, 2, 1};
         },
         true,
         {},
         1},
        {"the same cover", [] {}, false, {}, 1},
        {"the cover's focus moves", [&] { cover->focus_cx = 5; }, true, {}, 1},
        {"its radius grows", [&] { cover->radius = 2; }, true, {}, 1},
        // The inputs of "the fade holds" again: its plan is still kept.
        {"blocks judged without it", [&] { cover.reset(); }, false, {}, 1},
        // An eye that wavers by a rounding step and back takes the plan it had, also after other
        // plans, until four others were made since.
        {"the eye a rounding step aside", [&] { eye[0] = std::nextafter(100.0f, 200.0f); }, true, {}, 1},
        {"the eye back", [&] { eye[0] = 100.0f; }, false, {}, 1},
        {"aside again", [&] { eye[0] = std::nextafter(100.0f, 200.0f); }, false, {}, 1},
        {"a third eye", [&] { eye[0] = 101.0f; }, true, {}, 1},
        {"a fourth eye", [&] { eye[0] = 102.0f; }, true, {}, 1},
        {"the eye back after two others", [&] { eye[0] = 100.0f; }, false, {}, 1},
        {"a fifth eye", [&] { eye[0] = 103.0f; }, true, {}, 1},
        {"aside, pushed out by four since", [&] { eye[0] = std::nextafter(100.0f, 200.0f); }, true, {}, 1},
    };
    mf::gpu::FarPlanCache cache;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const uint64_t walks = cache.walks;
        // What other passes leave in the occluded set does not matter: the plan's is restored.
        s.occluded = {low, tall};
        const auto plan =
            mf::gpu::plan_far_voxel_pass_cached(cache, s, eye, 0.0f, near_radius, frustum, ground, cover);
        EXPECT_EQ(cache.walks - walks, step.walks ? 1u : 0u);
        EXPECT_EQ(std::set<FarVoxelKey>(plan.plain.begin(), plan.plain.end()), step.plain);
        EXPECT_EQ(plan.fading.size(), step.fading);
        const auto cached_occluded = s.occluded;
        mf::gpu::FarSwap fresh_swap = s;
        const auto fresh =
            mf::gpu::plan_far_voxel_pass(fresh_swap, eye, 0.0f, near_radius, frustum, ground, cover);
        EXPECT_EQ(plan.plain, fresh.plain);
        EXPECT_EQ(plan.fading, fresh.fading);
        EXPECT_EQ(plan.hidden_blocks, fresh.hidden_blocks);
        EXPECT_EQ(cached_occluded, fresh_swap.occluded);
        EXPECT_EQ(s.stats.occluded, fresh_swap.stats.occluded);
    }
    EXPECT_EQ(cache.reuses, 8u);
}
