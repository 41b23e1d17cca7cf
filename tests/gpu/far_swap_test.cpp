#include <gtest/gtest.h>

#include <cstring>

#include "gpu/far_swap.h"
#include "gpu/far_tiles.h"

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
uint64_t far_resident_bytes(const FakeTile& t) { return t.bytes; }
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
    for (const auto& k : meshes) b.meshes.push_back(mesh_of(k));
    b.final = final;
    return b;
}

// One frame of the swap without a GPU: adoption, the budgeted pop made resident, regrouping, the
// frame end and the memory cap. Answers the keys released.
std::vector<FarVoxelKey> frame(Swap& s, std::optional<FarVoxelHandoff> b, uint64_t cap = mf::gpu::far_memory_cap,
                               float cx = 0.0f, float cz = 0.0f) {
    std::vector<FakeTile> out;
    auto take = [&](std::vector<FakeTile> v) { out.insert(out.end(), v.begin(), v.end()); };
    if (b) take(mf::gpu::far_swap_release(s, std::move(*b)));
    for (auto& m : mf::gpu::check_far_front(s, cx, cz, mf::gpu::far_budget_for(s.front.empty())))
        take(mf::gpu::insert_far_resident(s, m.key, FakeTile{m.key}));
    take(mf::gpu::swap_far_front(s));
    take(mf::gpu::far_swap_stats(s));
    take(mf::gpu::enforce_far_memory_cap(s, cx, cz, cap));
    mf::gpu::fill_far_stats(s);
    std::vector<FarVoxelKey> keys;
    for (const auto& t : out) keys.push_back(t.key);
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

TEST(FarSwap, ATileThatJustReplacedOthersIsHeldFor31Frames) {
    Swap s;
    frame(s, batch(1, {coarse}, {coarse}));
    frame(s, batch(1, fine, fine));  // fine tiles replace the coarse one at frame end 2
    const uint64_t shown = s.shown_at.at(fine[0]);
    frame(s, batch(1, {coarse}, {coarse}));  // the coarse tile is wanted back at once
    EXPECT_TRUE(s.front.contains(fine[0]));
    EXPECT_FALSE(s.front.contains(coarse));
    EXPECT_TRUE(s.held_back);
    while (s.front.contains(fine[0]) && s.frame_count < 100) frame(s, std::nullopt);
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
        auto laid = mf::gpu::lay_out_far_tile(m);
        EXPECT_EQ(laid.tile.index_type, c.index_type);
        EXPECT_EQ(laid.tile.index_offset, 24 * c.vertices);
        EXPECT_EQ(laid.tile.waterfall_vertex_offset, c.waterfall_offset);
        EXPECT_EQ(laid.bytes.size(), c.waterfall_offset);
        EXPECT_LE(laid.bytes.size(), 24 * c.vertices + 4 * c.indices + 4);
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
    w.position = {-5.0f, 300.0f, std::numeric_limits<float>::quiet_NaN()};
    w.normal = {1.5f, -0.5f, 0.0f};
    w.uv = {-0.1f, 200.0f};
    w.kind = 0x11b;
    w.flow = 0.25f;
    const auto p = mf::gpu::pack_waterfall_vertex(w);
    EXPECT_EQ(p.normal, (std::array<int8_t, 3>{127, -64, 0}));
    EXPECT_EQ(p.kind, 0x1b);
    EXPECT_EQ(p.u, 0);
    EXPECT_EQ(p.v, 65535);
    EXPECT_EQ(p.flow, 0.25f);
    FarVoxelMesh m = mesh_of({0, 0, 0}, 0);
    m.waterfall_vertices = {w};
    m.waterfall_indices = {0, 0, 0};
    auto laid = mf::gpu::lay_out_far_tile(m);
    EXPECT_EQ(laid.bytes.size(), 24u + 12u);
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
