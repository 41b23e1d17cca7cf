// The horizon scene's counting: the cell scan on synthetic region sets, the summary, the legacy
// model's uploads and cap, the sample points, the occlusion check and the scene's small rules.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "diag/repro.h"
#include "probe/horizon/horizon_pass.h"
#include "probe/horizon/horizon_probe.h"
#include "probe/horizon/horizon_stats.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::FarVoxelKey;

constexpr uint64_t kMiB = 1'048'576;

// A region test that shows every region of the given levels.
RegionTest hz_levels(std::set<uint8_t> levels) {
    return [levels](const FarVoxelKey& k) { return levels.contains(k.lod); };
}

// A flat surface at `height` for every level, or nothing for the levels in `missing`.
FarSurface hz_flat(float height, std::set<uint8_t> missing = {}) {
    return [height, missing](uint8_t level, int32_t, int32_t) -> std::optional<float> {
        if (missing.contains(level)) return std::nullopt;
        return height + static_cast<float>(level);
    };
}

// One frame over a small ring around the origin: cells from 100 to 0.97 × 400 blocks out.
void hz_scan(CellTrack& track, PassStats& stats, uint64_t frame, const RegionTest& shows,
             const FarSurface& surface = hz_flat(50.0f)) {
    scan_lod_cells(track, stats, frame, 0.0f, 0.0f, 100.0f, 400.0f, shows, false, surface);
}

// The cell whose sample point is (61, 103) lies 119.7 blocks out.
const std::pair<int32_t, int32_t> kCell{1, 2};

TEST(HorizonCells, CodesCountHolesOverlapsAndSingleLevels) {
    struct Case {
        std::set<uint8_t> levels;
        uint8_t code;
        bool hole, overlap;
    };
    for (const Case& c : {Case{{}, 0, true, false}, Case{{3}, 4, false, false},
                          Case{{0, 3}, 100, false, true}, Case{{5}, 6, false, false}}) {
        CellTrack track;
        PassStats stats;
        hz_scan(track, stats, 0, hz_levels(c.levels));
        ASSERT_TRUE(track.cells.contains(kCell));
        EXPECT_EQ(track.cells.at(kCell).code, c.code);
        const uint64_t cells = track.cells.size();
        EXPECT_EQ(stats.holes_cells, c.hole ? cells : 0);
        EXPECT_EQ(stats.holes_points.size(), c.hole ? cells : 0);
        EXPECT_EQ(stats.holes_frames, c.hole ? 1u : 0u);
        EXPECT_EQ(stats.overlap_cells, c.overlap ? cells : 0);
        EXPECT_EQ(stats.overlap_frames, c.overlap ? 1u : 0u);
        EXPECT_EQ(stats.frames, 1u);
    }
}

TEST(HorizonCells, OnlyTheRingBetweenInnerAndTheOuterShareIsTracked) {
    CellTrack track;
    PassStats stats;
    hz_scan(track, stats, 0, hz_levels({2}));
    ASSERT_FALSE(track.cells.empty());
    for (const auto& [cell, rec] : track.cells) {
        const float px = static_cast<float>(cell.first) * 48.0f + 13.0f;
        const float pz = static_cast<float>(cell.second) * 48.0f + 7.0f;
        const float w = std::sqrt(px * px + pz * pz);
        EXPECT_GE(w, 100.0f);
        EXPECT_LE(w, 388.0f);
    }
    // (13, 7) is 14.8 blocks out, (1 · 48 + 13, 7 · 48 + 7) 348.4, (0, 8) 391.2 (past 0.97 × 400).
    EXPECT_FALSE(track.cells.contains({0, 0}));
    EXPECT_TRUE(track.cells.contains({1, 7}));
    EXPECT_FALSE(track.cells.contains({0, 8}));
    // A cell that leaves the ring is forgotten and starts afresh when it comes back.
    scan_lod_cells(track, stats, 1, 0.0f, 0.0f, 150.0f, 400.0f, hz_levels({3}), false, hz_flat(50.0f));
    EXPECT_FALSE(track.cells.contains(kCell));
    hz_scan(track, stats, 2, hz_levels({3}));
    const CellRecord back = track.cells.at(kCell);
    EXPECT_EQ(back.code, 4);
    EXPECT_EQ(back.previous, 4);
    EXPECT_EQ(back.since, 2u);
}

TEST(HorizonCells, FlipBacksWithinThirtyFramesAreFlickers) {
    struct Case {
        uint64_t back_at;
        bool flicker;
    };
    for (const Case& c : {Case{130, true}, Case{131, false}}) {
        CellTrack track;
        PassStats stats;
        hz_scan(track, stats, 0, hz_levels({1}));  // first sighting: nothing counted
        EXPECT_EQ(stats.flip_backs + stats.level_change_count, 0u);
        const uint64_t cells = track.cells.size();
        hz_scan(track, stats, 100, hz_levels({2}));
        EXPECT_EQ(stats.flip_backs, 0u);
        EXPECT_EQ(stats.level_change_count, cells);
        hz_scan(track, stats, c.back_at, hz_levels({1}));
        EXPECT_EQ(stats.flip_backs, cells);
        EXPECT_EQ(stats.flickers_within_30, c.flicker ? cells : 0);
        EXPECT_EQ(stats.flickers.size(), c.flicker ? std::min<std::size_t>(cells, 30) : 0);
        EXPECT_EQ(stats.level_change_count, 2 * cells);
        if (c.flicker) {
            const Value& first = stats.flickers.front();
            EXPECT_EQ(*first.find("since"), Value(uint64_t{100}));
            EXPECT_EQ(*first.find("states"), Value(Value::Array{Value(2), Value(3), Value(2)}));
        }
    }
}

TEST(HorizonCells, OverlapsAndHolesAreNoLevelChanges) {
    CellTrack track;
    PassStats stats;
    hz_scan(track, stats, 0, hz_levels({0, 1}));
    const uint64_t cells = track.cells.size();
    hz_scan(track, stats, 1, hz_levels({1}));  // 100 → 2
    EXPECT_EQ(stats.level_change_count, 0u);
    hz_scan(track, stats, 2, hz_levels({2}));  // 2 → 3
    EXPECT_EQ(stats.level_change_count, cells);
    hz_scan(track, stats, 3, hz_levels({}));  // 3 → 0
    EXPECT_EQ(stats.level_change_count, cells);
    EXPECT_EQ(stats.holes_appearances, cells);
    hz_scan(track, stats, 4, hz_levels({2}));  // 0 → 3: a flip back, no level change
    EXPECT_EQ(stats.level_change_count, cells);
}

TEST(HorizonCells, LevelChangesMeasureTheSurfaceStep) {
    // Levels stand 1 block apart (height 50 + level): a step of 1 at w blocks is 883.992 / w px.
    CellTrack track;
    PassStats stats;
    hz_scan(track, stats, 0, hz_levels({1}));
    hz_scan(track, stats, 1, hz_levels({2}));
    ASSERT_EQ(stats.level_changes.size(), track.cells.size());
    ASSERT_EQ(stats.jump_px.size(), track.cells.size());
    const float w = std::sqrt(61.0f * 61.0f + 103.0f * 103.0f);
    bool seen = false;
    for (std::size_t i = 0; i < stats.level_changes.size(); ++i) {
        const LevelChange& c = stats.level_changes[i];
        EXPECT_EQ(c.level, 1);
        EXPECT_NEAR(stats.jump_px[i], 883.992f / c.distance, 1e-3f);
        if (std::fabs(c.distance - w) < 1e-3f) seen = true;
    }
    EXPECT_TRUE(seen);
    // Gaps over 8 px are pops: a 1-block gap pops nearer than 883.992 / 8 = 110.5 blocks.
    std::size_t near_changes = 0;
    for (const LevelChange& c : stats.level_changes)
        near_changes += c.distance < 110.499f ? 1 : 0;
    EXPECT_GT(near_changes, 0u);
    EXPECT_LT(near_changes, stats.level_changes.size());
    EXPECT_EQ(stats.pops.size(), near_changes);

    // A level without a column under the point counts the change and measures nothing.
    CellTrack t2;
    PassStats s2;
    hz_scan(t2, s2, 0, hz_levels({1}), hz_flat(50.0f, {2}));
    hz_scan(t2, s2, 1, hz_levels({2}), hz_flat(50.0f, {2}));
    EXPECT_EQ(s2.level_change_count, t2.cells.size());
    EXPECT_TRUE(s2.jump_px.empty());
    EXPECT_TRUE(s2.gap_px.empty());
    EXPECT_TRUE(s2.level_changes.empty());
}

TEST(HorizonCells, HorizonMeshFlagCountsFramesAndToggles) {
    CellTrack track;
    PassStats stats;
    for (bool flag : {true, true, false, true})
        scan_lod_cells(track, stats, stats.frames, 0.0f, 0.0f, 100.0f, 400.0f, hz_levels({1}), flag,
                       hz_flat(0.0f));
    EXPECT_EQ(stats.horizon_mesh_frames, 3u);
    EXPECT_EQ(stats.horizon_mesh_toggles, 2u);
}

TEST(HorizonCells, SurfaceGapFindsTheNearestColumnAcross) {
    // Level 0 (2-block cells): a ledge at x ≥ 10 stands at 20, the rest at 10.
    const FarSurface ledge = [](uint8_t, int32_t x, int32_t) -> std::optional<float> {
        return x >= 10 ? 20.0f : 10.0f;
    };
    // From (5, 0) on the low ground, a height of 15 is crossed by the ledge 5 blocks away
    // (the cell [10, 12] starts at x = 10), within the 7-cell search.
    EXPECT_FLOAT_EQ(surface_gap_at(ledge, 0, 5.0f, 0.5f, 15.0f), std::sqrt(0.0f + 25.0f));
    // Above the ledge the gap is the vertical distance down to it.
    EXPECT_FLOAT_EQ(surface_gap_at(ledge, 0, 11.0f, 0.5f, 20.0f), 0.0f);
    // On the ledge with a low height, the nearest lower column is the cell ending at x = 10.
    EXPECT_FLOAT_EQ(surface_gap_at(ledge, 0, 11.0f, 0.5f, 12.0f), 1.0f);
    // No own column: 0.
    const FarSurface none = [](uint8_t, int32_t, int32_t) -> std::optional<float> { return std::nullopt; };
    EXPECT_EQ(surface_gap_at(none, 0, 5.0f, 0.5f, 15.0f), 0.0f);
}

TEST(HorizonSummary, EmptyRecordAndPercentiles) {
    const Value empty = summarize_pop_stats(PassStats{});
    EXPECT_EQ(*empty.find("pops_by_levels"), Value(Value::Object{}));
    EXPECT_EQ(*empty.find("pop_px_1080p"),
              Value(Value::Object{
                  {"count", Value(0)}, {"median", Value(0.0)}, {"p95", Value(0.0)}, {"max", Value(0.0)}}));
    EXPECT_EQ(*empty.find("vertical_jump_px_1080p"),
              Value(Value::Object{{"median", Value(0.0)}, {"p95", Value(0.0)}, {"max", Value(0.0)}}));
    EXPECT_EQ(*empty.find("hole_distance_m"),
              Value(Value::Object{{"nearest", Value(nullptr)}, {"farthest", Value(0.0)}}));

    struct Case {
        std::vector<float> values;
        double median, p95, max;
    };
    std::vector<float> ramp;
    for (int i = 20; i >= 0; --i)
        ramp.push_back(static_cast<float>(i));
    for (const Case& c : {Case{ramp, 10.0, 19.0, 20.0}, Case{{0.25f}, 0.3, 0.3, 0.3},
                          Case{{3.04f, -1.0f, 7.96f}, 3.0, 3.0, 8.0}}) {
        PassStats s;
        s.gap_px = c.values;
        s.jump_px = c.values;
        const Value v = summarize_pop_stats(s);
        const Value* pops = v.find("pop_px_1080p");
        EXPECT_EQ(*pops->find("count"), Value(c.values.size()));
        EXPECT_DOUBLE_EQ(std::get<double>(pops->find("median")->data), c.median);
        EXPECT_DOUBLE_EQ(std::get<double>(pops->find("p95")->data), c.p95);
        EXPECT_DOUBLE_EQ(std::get<double>(v.find("vertical_jump_px_1080p")->find("max")->data), c.max);
    }
}

TEST(HorizonSummary, LevelsPopsHolesAndMemory) {
    PassStats s;
    s.level_changes = {{100.0f, 2, 1.0f}, {201.0f, 2, 3.0f}};
    for (int i = 0; i < 45; ++i)
        s.pops.push_back(
            Value(Value::Object{{"px", Value(static_cast<double>(i % 5))}, {"frame", Value(i)}}));
    s.nearest_hole_m = {700.4f, 650.5f, NAN};
    s.farthest_hole_m = {7000.0f, 7100.6f};
    s.peak_device_bytes = 3 * kMiB;
    const Value v = summarize_pop_stats(s);
    const Value::Object& levels = *v.find("pops_by_levels")->as_object();
    ASSERT_EQ(levels.size(), 1u);
    const Value& two = levels.at("2-3");
    EXPECT_EQ(*two.find("count"), Value(2));
    EXPECT_EQ(*two.find("mean_distance_m"), Value(151.0));  // 150.5 rounds away from zero
    EXPECT_EQ(*two.find("median_px"), Value(1.0));
    EXPECT_EQ(*two.find("max_px"), Value(3.0));
    EXPECT_EQ(*v.find("pops_over_8px"), Value(45));
    const Value::Array& worst = *v.find("worst_pops")->as_array();
    ASSERT_EQ(worst.size(), 40u);
    EXPECT_EQ(*worst[0].find("px"), Value(4.0));
    EXPECT_EQ(*worst[0].find("frame"), Value(4));  // equal px keep their recording order
    EXPECT_EQ(*worst[1].find("frame"), Value(9));
    EXPECT_EQ(*worst[39].find("px"), Value(0.0));
    EXPECT_EQ(*v.find("hole_distance_m"),
              Value(Value::Object{{"nearest", Value(651.0)}, {"farthest", Value(7101.0)}}));
    EXPECT_EQ(*v.find("max_device_mb"), Value(3.0));
}

// A legacy entry of `mib` MiB whose centre lies `d` blocks along x.
LegacyEntry hz_entry(int32_t x, float d, uint64_t mib) {
    return {mib * kMiB, {0, x, 0}, {d - 1.0f, 0.0f, -1.0f}, {d + 1.0f, 10.0f, 1.0f}};
}

TEST(HorizonLegacy, UploadsWithinTheBudgetNearestFirst) {
    LegacyFarState first;
    first.queue = {hz_entry(1, 50.0f, 30)};
    legacy_upload(first, 0.0f, 0.0f);
    EXPECT_TRUE(first.queue.empty());  // the first entry goes alone whatever its size
    EXPECT_TRUE(first.resident.contains({0, 1, 0}));

    LegacyFarState shown;
    shown.resident.emplace(FarVoxelKey{0, 9, 9}, hz_entry(9, 900.0f, 1));
    shown.queue = {hz_entry(3, 300.0f, 1), hz_entry(1, 100.0f, 4), hz_entry(2, 200.0f, 2)};
    legacy_upload(shown, 0.0f, 0.0f);
    EXPECT_TRUE(shown.resident.contains({0, 1, 0}));
    EXPECT_TRUE(shown.resident.contains({0, 2, 0}));
    ASSERT_EQ(shown.queue.size(), 1u);
    EXPECT_EQ(shown.queue.front().key, (FarVoxelKey{0, 3, 0}));
}

TEST(HorizonLegacy, DroppedKeysLeaveAndTheCapEvictsTheFarthest) {
    LegacyFarState s;
    s.generation = 7;
    s.ready = true;
    s.resident.emplace(FarVoxelKey{0, 1, 0}, hz_entry(1, 100.0f, 1));
    s.queue = {hz_entry(1, 100.0f, 1), hz_entry(2, 200.0f, 1)};
    world::FarVoxelHandoff batch;
    batch.generation = 7;
    batch.cancelled = {{0, 1, 0}};
    batch.final = true;
    legacy_take_batch(s, batch);
    EXPECT_FALSE(s.resident.contains({0, 1, 0}));
    ASSERT_EQ(s.queue.size(), 1u);
    EXPECT_EQ(s.queue.front().key, (FarVoxelKey{0, 2, 0}));

    LegacyFarState full;
    full.ready = true;
    full.resident.emplace(FarVoxelKey{0, 1, 0}, hz_entry(1, 100.0f, 159));
    full.resident.emplace(FarVoxelKey{0, 2, 0}, hz_entry(2, 2000.0f, 2));
    legacy_upload(full, 0.0f, 0.0f);
    EXPECT_EQ(legacy_resident_bytes(full), 159 * kMiB);
    EXPECT_EQ(full.evicted, 1u);
    EXPECT_FALSE(full.ready);
    EXPECT_TRUE(full.resident.contains({0, 1, 0}));
}

// The distance runs from the viewer to the middle of the tile's box on the ground plane (its height
// counts for nothing), one record per tile with its key and size.
TEST(HorizonLegacy, TileDistancesAreToTheBoxCentreOnTheGround) {
    absl::flat_hash_map<FarVoxelKey, LegacyEntry> tiles;
    tiles.emplace(FarVoxelKey{0, 1, 0},
                  LegacyEntry{3, {0, 1, 0}, {10.0f, -50.0f, 0.0f}, {30.0f, 90.0f, 40.0f}});
    tiles.emplace(FarVoxelKey{1, -4, 2},
                  LegacyEntry{5, {1, -4, 2}, {-8.0f, 0.0f, -8.0f}, {-4.0f, 1.0f, -2.0f}});
    EXPECT_TRUE(far_tile_distances({}, 0.0f, 0.0f).empty());
    const std::vector<FarTileDistance> d = far_tile_distances(tiles, 5.0f, 0.0f);
    ASSERT_EQ(d.size(), 2u);
    for (const FarTileDistance& t : d) {
        if (t.key == FarVoxelKey{0, 1, 0}) {
            EXPECT_FLOAT_EQ(t.distance, 25.0f);  // centre (20, 20): 15 and 20 along
            EXPECT_EQ(t.bytes, 3u);
        } else {
            EXPECT_EQ(t.key, (FarVoxelKey{1, -4, 2}));
            EXPECT_FLOAT_EQ(t.distance, std::hypot(11.0f, 5.0f));  // centre (−6, −5)
            EXPECT_EQ(t.bytes, 5u);
        }
    }
}

TEST(HorizonRegions, TopQuadsGiveSixBySixPoints) {
    world::FarVoxelMesh mesh;
    auto quad = [&](uint8_t face, float y) {
        for (auto [x, z] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 5.0f}, {0.0f, 5.0f}}) {
            world::FarVoxelVertex v;
            v.position = {x, y, z};
            v.face_code = static_cast<uint8_t>((2 << 3) | face);
            mesh.vertices.push_back(v);
        }
    };
    quad(3, 7.0f);
    quad(1, 9.0f);  // a wall: no points
    quad(3, 8.0f);
    mesh.vertices.resize(mesh.vertices.size() - 1);  // a partial quad is ignored
    const auto points = top_sample_points(mesh);
    ASSERT_EQ(points.size(), 36u);
    EXPECT_EQ(points[0], (std::array<float, 3>{0.0f, 7.0f, 0.0f}));
    EXPECT_EQ(points[5], (std::array<float, 3>{10.0f, 7.0f, 0.0f}));  // s = 1 runs P0 → P1
    EXPECT_EQ(points[7], (std::array<float, 3>{2.0f, 7.0f, 1.0f}));   // t = 0.2 moves toward P3
    EXPECT_EQ(points[35], (std::array<float, 3>{10.0f, 7.0f, 5.0f}));
}

TEST(HorizonOcclusion, HiddenTilesAboveTheProfileAreFalselyHidden) {
    // A coarse near tile rising to 100 hides a low far tile behind it. The near tile's point raises
    // the profile; the hidden tile's point at the same place is level with it (not false hidden),
    // one block higher it rises above it.
    const std::array<float, 3> eye{0.0f, 0.0f, -32.0f};
    for (const auto& [lift, false_hidden] : {std::pair{0.0f, 0u}, std::pair{1.0f, 1u}}) {
        HorizonSwap swap;
        const FarVoxelKey near_key{2, 3, -1}, far_key{0, 20, -1};
        HorizonRegion near_tile{kMiB, {768.0f, 0.0f, -256.0f}, {1024.0f, 100.0f, 0.0f}, 100.0f, {}};
        near_tile.samples = {{1000.0f, 90.0f, -32.0f}};
        HorizonRegion far_tile{kMiB, {1280.0f, 0.0f, -64.0f}, {1344.0f, 50.0f, 0.0f}, 50.0f, {}};
        far_tile.samples = {{1000.0f, 90.0f + lift, -32.0f}};
        swap.resident.emplace(near_key, near_tile);
        swap.resident.emplace(far_key, far_tile);
        swap.front = {near_key, far_key};
        PassStats stats;
        check_horizon_occlusion(swap, eye, stats);
        EXPECT_EQ(stats.occlusion_checked_frames, 1u);
        EXPECT_EQ(stats.hidden_regions, 1u);
        EXPECT_EQ(stats.false_hidden, false_hidden);
    }
}

TEST(HorizonScene, FastCountsParseWholeUnsignedNumbers) {
    struct Case {
        const char* text;
        std::optional<uint64_t> n;
    };
    for (const Case& c :
         {Case{"0", 0}, Case{"+3", 3}, Case{"18446744073709551615", UINT64_MAX}, Case{"", {}}, Case{" 1", {}},
          Case{"1 ", {}}, Case{"-1", {}}, Case{"1e3", {}}, Case{"+", {}}, Case{"18446744073709551616", {}}}) {
        EXPECT_EQ(horizon_fast_count(c.text), c.n) << c.text;
    }
}

TEST(HorizonScene, CellMiddleAndTotals) {
    for (const auto& [x, xs] : {std::pair{0.0f, -128.0f},
                                {128.0f, 128.0f},
                                {255.9f, 128.0f},
                                {256.0f, 384.0f},
                                {-541.1875f, -640.0f}})
        EXPECT_EQ(horizon_cell_middle(x), xs) << x;

    auto pass = [](Value holes, Value wander, uint64_t flickers) {
        return Value(Value::Object{
            {"wander", std::move(wander)},
            {"swap", Value(Value::Object{{"holes", Value(Value::Object{{"frames", std::move(holes)}})},
                                         {"flickers_back_within_30_frames", Value(flickers)}})}});
    };
    const Value::Array paths{pass(Value(2), Value(false), 5), pass(Value(2.0), Value(true), 7),
                             pass(Value(-1), Value("no"), 11), pass(Value(3), Value(false), 1)};
    EXPECT_EQ(horizon_total(paths, {"swap", "holes", "frames"}, false), 5u);
    EXPECT_EQ(horizon_total(paths, {"swap", "flickers_back_within_30_frames"}, true), 6u);
    EXPECT_EQ(horizon_total(paths, {"legacy", "holes", "frames"}, false), 0u);
}

TEST(HorizonScene, ThePlaceCodeDecodes) {
    const auto code = diag::decode_repro_code(horizon_repro_code);
    ASSERT_TRUE(code) << code.error().chain();
    EXPECT_EQ(code->seed, 221469151597495964u);
    EXPECT_EQ(code->x, -8659);
    EXPECT_EQ(code->y, 1030);
    EXPECT_EQ(code->z, 10449);
    EXPECT_EQ(code->yaw, 46066);
    EXPECT_EQ(code->weather, 5);
}

TEST(HorizonScene, WanderSwingsWithinFortyBlocks) {
    HorizonPassArgs a;
    a.wander = true;
    a.speed = 150.0f;
    float widest = 0.0f;
    for (uint64_t f = 0; f < 2400; ++f)
        widest = std::max(widest, std::fabs(horizon_path_offset(a, f)));
    EXPECT_NEAR(widest, 40.0f, 1e-3f);
    a.wander = false;
    EXPECT_FLOAT_EQ(horizon_path_offset(a, 60), 150.0f);
}

}  // namespace
}  // namespace mf::probe
