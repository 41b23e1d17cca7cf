// The crafts' block edits wait for the world's hint thread to work out the generated blocks of the
// cells they touch, then reach the world under a time budget; the hints answer the world's block
// queries for chunks that are not loaded.
#include "game/spacecraft/flight/craft_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "test_world.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/edit_hints.h"

namespace mf::game {
namespace {
namespace craft_edit_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

// A clock that moves on by one millisecond at every reading.
EditClock stepping_clock() {
    auto t = std::make_shared<std::chrono::steady_clock::time_point>();
    return [t] { return *t += std::chrono::milliseconds(1); };
}

// Polls until no hint job is pending (the thread's work is short; the bound only guards a hang).
void wait_for_hints(world::World& w) {
    for (int i = 0; i < 3000 && !world::poll_edit_hints(w); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<CraftEdit> planks_row(int32_t n, int32_t z) {
    std::vector<CraftEdit> edits;
    for (int32_t i = 0; i < n; ++i)
        edits.push_back({{kAreaX - 40 + i % 80, kAreaY + 5, z + i / 80}, Block::Planks});
    return edits;
}

// The hint of a cell is its generated block, with grass under an opaque block read as dirt, and
// its form code; each cell comes with the ones below and above it, each once per job. Scanned
// over a stretch of a real world.
TEST(EditHints, GrassUnderAnOpaqueBlockIsHintedAsDirtAndEachCellOnce) {
    const uint64_t seed = 12345;
    const auto kind = world::WorldKind::Biomes;
    const auto forest = world::ForestGenerator::Models;
    // Other tests of this binary open seed 12345 as an Islands world; the columns follow the
    // registered kind.
    world::register_world_kind(seed, kind);
    std::vector<BlockPos> cells;
    for (int32_t x = 0; x < 48; ++x)
        for (int32_t z = 0; z < 48; ++z)
            for (int32_t y = 2; y < 40; ++y) {
                const BlockPos c{x, y, z};
                if (world::generated_block_at(seed, kind, forest, c) == Block::Grass) cells.push_back(c);
            }
    ASSERT_FALSE(cells.empty());
    cells.push_back(cells.front());  // the same cell edited twice
    const auto hints = world::generated_edit_hints(seed, kind, forest, cells);
    std::set<std::array<int32_t, 3>> seen;
    int dirt = 0, grass = 0;
    for (const world::EditHint& h : hints) {
        EXPECT_TRUE(seen.insert({h.cell.x, h.cell.y, h.cell.z}).second) << "hinted twice";
        if (world::generated_block_at(seed, kind, forest, h.cell) != Block::Grass) continue;
        const Block above = world::generated_block_at(seed, kind, forest, {h.cell.x, h.cell.y + 1, h.cell.z});
        EXPECT_EQ(h.block, world::is_opaque(above) ? Block::Dirt : Block::Grass);
        (h.block == Block::Dirt ? dirt : grass) += 1;
    }
    // The terrain leaves little grass under an opaque block at its surface (dirt goes under trunks
    // and walls), so mostly open grass is met here.
    EXPECT_GT(grass, dirt);
    EXPECT_EQ(hints.size(), seen.size());
    // The first cell, then the one below, then the one above.
    ASSERT_GE(hints.size(), 3u);
    EXPECT_EQ(hints[1].cell.y, cells.front().y - 1);
    EXPECT_EQ(hints[2].cell.y, cells.front().y + 1);
}

// Beyond the world's limits a cell is always hinted as a plain block.
TEST(EditHints, CellsBeyondTheLimitsHaveNoForm) {
    const BlockPos cells[] = {{0, 1024, 0}, {1'048'577, 40, 0}, {0, 40, -1'048'577}};
    for (const world::EditHint& h :
         world::generated_edit_hints(12345, world::WorldKind::Biomes, world::ForestGenerator::Models, cells))
        if (h.cell.y >= 1024 || h.cell.x > 1'048'576 || h.cell.z < -1'048'576)
            EXPECT_EQ(h.form, 0) << h.cell.y;
}

// The hint thread's answers land in the world's map, for the cell and its neighbours above and
// below, and agree with what the block query generates.
TEST(EditHints, AnswersAreMergedAndReadForUnloadedChunks) {
    world::World w = testing::make_test_world();
    const BlockPos far{-9000, 30, -9000};
    ASSERT_FALSE(w.is_chunk_loaded(far.x, far.z));
    world::start_edit_hints(w, {far});
    wait_for_hints(w);
    const auto hint = world::edit_hint_at(w, far);
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->first, world::block_at(w, far));
    EXPECT_TRUE(world::edit_hint_at(w, {far.x, far.y - 1, far.z}).has_value());
    world::clear_edit_hints(w);
    EXPECT_FALSE(world::edit_hint_at(w, far).has_value());
}

// A batch of 200 edits: the hint job runs first; once it has answered the edits are written from
// the front, 64 between two readings of the clock, until 1.5 ms have passed; the rest wait for the
// next tick, and the hints go once every edit is written.
TEST(CraftEdits, ABatchWaitsForItsHintsThenSpreadsOverTicks) {
    world::World w = testing::make_test_world();
    CraftEdits edits;
    edits.waiting = planks_row(200, kAreaZ);
    const EditClock clock = stepping_clock();
    apply_craft_edits(edits, w, clock);
    // The job may already have answered within that call, which then wrote the first edits.
    EXPECT_EQ(edits.hinted, edits.waiting.size()) << "every waiting edit has a hint job";
    wait_for_hints(w);
    if (edits.waiting.size() == 200) apply_craft_edits(edits, w, clock);
    // The clock reads 1 ms before the first edit and 2 ms before the 65th.
    ASSERT_EQ(edits.waiting.size(), 136u);
    EXPECT_EQ(edits.hinted, 136u);
    EXPECT_EQ(world::block_at(w, {kAreaX - 40, kAreaY + 5, kAreaZ}), Block::Planks);
    EXPECT_EQ(world::block_at(w, edits.waiting.front().cell), Block::Air);
    EXPECT_FALSE(state_of(w).edit_hints.empty());
    for (int tick = 0; tick < 3; ++tick)
        apply_craft_edits(edits, w, clock);
    EXPECT_TRUE(edits.waiting.empty());
    EXPECT_EQ(edits.hinted, 0u);
    EXPECT_TRUE(state_of(w).edit_hints.empty());
}

// The edits of the tick are written at once, in order, even while the waiting ones wait on a job.
TEST(CraftEdits, TheTicksOwnEditsAreWrittenAtOnce) {
    world::World w = testing::make_test_world();
    auto [tx, rx] = base::bounded<std::vector<world::EditHint>>(1);
    state_of(w).edit_hint_jobs.push_back({std::move(rx), {}});
    CraftEdits edits;
    edits.waiting = planks_row(2, kAreaZ);
    edits.hinted = 2;
    const BlockPos cell{kAreaX, kAreaY + 7, kAreaZ};
    edits.now = {{cell, Block::Planks}, {cell, Block::Stone}};
    apply_craft_edits(edits, w);
    EXPECT_TRUE(edits.now.empty());
    EXPECT_EQ(world::block_at(w, cell), Block::Stone);
    EXPECT_EQ(edits.waiting.size(), 2u);
}

// Edits queued while a job is pending get a job of their own; nothing is written until both have
// answered.
TEST(CraftEdits, NewEditsWaitForEveryPendingJob) {
    world::World w = testing::make_test_world();
    // A job whose thread has not answered yet: this test holds its sending end.
    auto [tx, rx] = base::bounded<std::vector<world::EditHint>>(1);
    state_of(w).edit_hint_jobs.push_back({std::move(rx), {}});
    CraftEdits edits;
    edits.waiting = planks_row(3, kAreaZ);
    edits.hinted = 3;
    apply_craft_edits(edits, w);
    EXPECT_EQ(edits.waiting.size(), 3u);
    const auto more = planks_row(2, kAreaZ + 2);
    edits.waiting.insert(edits.waiting.end(), more.begin(), more.end());
    apply_craft_edits(edits, w);
    EXPECT_EQ(edits.hinted, 5u);
    // The held job is pending; the new one may already have answered within that call.
    const size_t jobs = state_of(w).edit_hint_jobs.size();
    ASSERT_TRUE(jobs == 1 || jobs == 2) << jobs;
    EXPECT_EQ(edits.waiting.size(), 5u);
    for (int i = 0; i < 300 && state_of(w).edit_hint_jobs.size() == 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        apply_craft_edits(edits, w);
    }
    EXPECT_EQ(edits.waiting.size(), 5u) << "written before the held job answered";
    // The second job carried only the new cells.
    EXPECT_FALSE(world::edit_hint_at(w, edits.waiting[0].cell).has_value());
    EXPECT_TRUE(world::edit_hint_at(w, edits.waiting[3].cell).has_value());
    ASSERT_TRUE(tx.try_send({}).has_value());
    apply_craft_edits(edits, w);
    EXPECT_TRUE(edits.waiting.empty());
}

}  // namespace craft_edit_cases
}  // namespace
}  // namespace mf::game
