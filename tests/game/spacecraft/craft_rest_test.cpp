// A craft that sits still asks nothing of the blocks around it until they are edited: the edit
// revisions of the chunk columns, the craft's rest fingerprint and the crafts' store of block
// solidity that the craft queries read through.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "diag/timing.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/craft_solid_cells.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "test_world.h"
#include "world/stream/edits/edit_revisions.h"

namespace mf::game {
namespace {
namespace craft_rest_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

constexpr uint64_t kWasp = 0;
const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};

// One step of the first craft, reading the blocks through `cells`, the store kept with the crafts.
CraftStepEvents rest_step(std::vector<Craft>& crafts, const world::World& w, CraftSolidCells& cells) {
    return tick_spacecraft(crafts, 0, w, cells, CraftSky{}, CraftControls{}, CraftOccupant{});
}

// Writes a block without the world counting it as an edit of its chunk: what a craft at rest
// does not see.
void put_uncounted(world::World& w, BlockPos at, Block block) {
    const world::ChunkKey key = world::chunk_key_of(at);
    const uint64_t count = state_of(w).edit_counts[key];
    world::put_block(w, at, block, 0);
    state_of(w).edit_counts[key] = count;
}

TEST(CraftEditRevisions, AColumnsRevisionIsTheBasePlusItsEdits) {
    world::World w = testing::make_test_world();
    const uint64_t base = world::revision_base(w);
    const BlockPos cell{kAreaX, kAreaY, kAreaZ};
    const BlockPos same_column{kAreaX + 23 - kAreaX % 24, kAreaY + 40, kAreaZ};
    EXPECT_EQ(world::chunk_edit_revision(w, cell), base);
    EXPECT_EQ(world::rect_edit_revision(w, cell, cell), base) << "no edits: the base unchanged";
    world::put_block(w, cell, Block::Stone, 0);
    world::put_block(w, same_column, Block::Stone, 0);
    EXPECT_EQ(world::chunk_edit_revision(w, cell), base + 2);
    EXPECT_EQ(world::chunk_edit_revision(w, {cell.x + 24, cell.y, cell.z}), base) << "the next column";
    EXPECT_NE(world::rect_edit_revision(w, cell, cell), base);

    // Two worlds never share a base, and replacing every edit moves it.
    world::World other = testing::make_test_world();
    EXPECT_NE(world::revision_base(other), base);
    const uint64_t before = world::revision_base(other);
    other.replace_edits({});
    EXPECT_NE(world::revision_base(other), before);
}

TEST(CraftEditRevisions, ARectanglesRevisionChangesOnlyWithTheEditsInsideIt) {
    world::World w = testing::make_test_world();
    const BlockPos lo{kAreaX, kAreaY, kAreaZ}, hi{kAreaX + 47, kAreaY, kAreaZ + 47};  // 2 × 2 columns
    const uint64_t empty = world::rect_edit_revision(w, lo, hi);
    world::put_block(w, {kAreaX + 30, kAreaY, kAreaZ + 5}, Block::Stone, 0);
    const uint64_t one = world::rect_edit_revision(w, lo, hi);
    EXPECT_NE(one, empty);
    // Edits in columns outside it: the rectangle's value stays, whether the world's counts are
    // fewer than its columns or more.
    const int32_t outside[] = {-40, -20, 60, 80, 100};
    for (const int32_t dx : outside) {
        world::put_block(w, {kAreaX + dx, kAreaY, kAreaZ + 5}, Block::Stone, 0);
        EXPECT_EQ(world::rect_edit_revision(w, lo, hi), one) << dx;
    }
    ASSERT_GT(state_of(w).edit_counts.size(), 4u);
    // Another edit in the same column, and one in another column inside, each change it.
    world::put_block(w, {kAreaX + 31, kAreaY, kAreaZ + 5}, Block::Stone, 0);
    const uint64_t two = world::rect_edit_revision(w, lo, hi);
    EXPECT_NE(two, one);
    world::put_block(w, {kAreaX + 1, kAreaY, kAreaZ + 40}, Block::Stone, 0);
    EXPECT_NE(world::rect_edit_revision(w, lo, hi), two);
    // An empty rectangle (max before min) has no columns.
    EXPECT_EQ(world::rect_edit_revision(w, hi, lo), world::revision_base(w));
}

TEST(CraftRest, ALandedCraftLooksAgainOnlyWhenTheBlocksAroundItAreEdited) {
    CraftSolidCells cells;
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20, Block::Stone);
    const CraftLayout& layout = layout_of(kWasp);
    ASSERT_FALSE(layout.feet.empty());
    std::vector<Craft> crafts{
        new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 1.05f - layout.feet.front().y, kAreaZ + 0.5f}, kLevel)};
    crafts[0].state = CraftFlight::Landed;
    crafts[0].gear = true;
    crafts[0].gear_deploy = 1.0f;
    rest_step(crafts, w, cells);
    ASSERT_EQ(crafts[0].state, CraftFlight::Landed);
    ASSERT_TRUE(crafts[0].rest.has_value());
    const uint64_t resting = *crafts[0].rest;
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].rest, resting);

    // The floor goes without an edit being counted: the craft does not look, and stays.
    for (int32_t x = kAreaX - 20; x <= kAreaX + 20; ++x)
        for (int32_t z = kAreaZ - 20; z <= kAreaZ + 20; ++z)
            put_uncounted(w, {x, kAreaY, z}, Block::Air);
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].state, CraftFlight::Landed);
    EXPECT_EQ(crafts[0].rest, resting);

    // An edit beyond radius + 4 and its column leaves it resting; one within the reach makes it
    // look again.
    const float reach = layout.radius + 4.0f;
    const int32_t far = kAreaX + static_cast<int32_t>(reach) + 30;
    world::put_block(w, {far, kAreaY + 5, kAreaZ}, Block::Stone, 0);
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].state, CraftFlight::Landed);
    EXPECT_EQ(crafts[0].rest, resting);
    world::put_block(w, {kAreaX + static_cast<int32_t>(reach) - 1, kAreaY + 5, kAreaZ}, Block::Stone, 0);
    rest_step(crafts, w, cells);
    ASSERT_TRUE(crafts[0].rest.has_value());
    EXPECT_NE(*crafts[0].rest, resting);
    // Edits in the columns of its feet: it reads their cells afresh, finds them bare and falls.
    for (const glm::vec3& foot : layout.feet) {
        const glm::vec3 p = crafts[0].position + foot;
        world::put_block(w, {base::floor_to<int32_t>(p.x), kAreaY + 60, base::floor_to<int32_t>(p.z)},
                         Block::Stone, 0);
    }
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].state, CraftFlight::Flying);
    EXPECT_FALSE(crafts[0].rest.has_value());
}

TEST(CraftRest, APilotLiftsALandedCraftPastThreeTenthsOfLiftOrFiveHundredthsOfThrottle) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20, Block::Stone);
    const CraftLayout& layout = layout_of(kWasp);
    const struct {
        float lift;
        float throttle;  // before the step; no throttle input, so it stays
        bool takes_off;
    } cases[] = {{0.3f, 0.0f, false},
                 {0.31f, 0.0f, true},
                 {1.0f, 0.0f, true},
                 {0.0f, 0.05f, false},
                 {0.0f, 0.051f, true}};
    for (const auto& c : cases) {
        std::vector<Craft> crafts{
            new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 1.05f - layout.feet.front().y, kAreaZ + 0.5f}, kLevel)};
        crafts[0].state = CraftFlight::Landed;
        crafts[0].gear = true;
        crafts[0].gear_deploy = 1.0f;
        crafts[0].throttle = c.throttle;
        CraftControls pilot;
        pilot.command = 0;
        pilot.lift_axis = c.lift;
        CraftSolidCells cells;
        const CraftStepEvents ev = tick_spacecraft(crafts, 0, w, cells, CraftSky{}, pilot, CraftOccupant{});
        EXPECT_EQ(ev.took_off, c.takes_off) << c.lift << " " << c.throttle;
        EXPECT_EQ(crafts[0].state, c.takes_off ? CraftFlight::Flying : CraftFlight::Landed)
            << c.lift << " " << c.throttle;
    }
}

TEST(CraftRest, AStillCraftInFlightSkipsItsContactsUntilAnEditNearIt) {
    CraftSolidCells cells;
    world::World w = testing::make_test_world();
    const CraftLayout& layout = layout_of(kWasp);
    ASSERT_FALSE(layout.corners.empty());
    std::vector<Craft> crafts{new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel)};
    rest_step(crafts, w, cells);
    ASSERT_EQ(crafts[0].state, CraftFlight::Flying);
    ASSERT_EQ(crafts[0].velocity, glm::vec3(0.0f));
    ASSERT_TRUE(crafts[0].rest.has_value()) << "unmoved, touching nothing";
    const glm::vec3 still = crafts[0].position;
    // Drifting, even without turning, it is not at rest.
    std::vector<Craft> drifting{crafts[0]};
    drifting[0].rest.reset();
    drifting[0].velocity = {1.0f, 0.0f, 0.0f};
    rest_step(drifting, w, cells);
    EXPECT_NE(drifting[0].position, still);
    EXPECT_EQ(drifting[0].rotation, kLevel);
    EXPECT_FALSE(drifting[0].rest.has_value());

    // A block appears at a hull corner without an edit being counted: no contact is asked.
    const glm::vec3 corner = still + layout.corners.front();
    const BlockPos cell{base::floor_to<int32_t>(corner.x), base::floor_to<int32_t>(corner.y),
                        base::floor_to<int32_t>(corner.z)};
    put_uncounted(w, cell, Block::Stone);
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].position, still);
    EXPECT_TRUE(crafts[0].rest.has_value());

    // Counted, an edit wakes it: the corner is pushed out of the block, and a craft the contact
    // moved is not at rest.
    world::put_block(w, cell, Block::Air, 0);
    world::put_block(w, cell, Block::Stone, 0);
    rest_step(crafts, w, cells);
    EXPECT_GT(crafts[0].position.y, still.y);
    EXPECT_FALSE(crafts[0].rest.has_value());
    // Clear of the block again it comes to rest where it was pushed to.
    const glm::vec3 pushed = crafts[0].position;
    rest_step(crafts, w, cells);
    EXPECT_EQ(crafts[0].position, pushed);
    EXPECT_TRUE(crafts[0].rest.has_value());
}

TEST(CraftRest, TheFingerprintCoversTheColumnsWithinRadiusPlusFour) {
    CraftSolidCells cells;
    // The craft's reach ends 0.2 short of a column boundary, or 0.2 past it: an edit just beyond
    // the boundary wakes it only in the second case.
    const float radius = layout_of(kWasp).radius;
    const int32_t boundary = kAreaX + 48;
    const struct {
        float past;  // where radius + 4 ends, from the boundary
        bool wakes;
    } cases[] = {{-0.2f, false}, {0.2f, true}};
    for (const auto& c : cases) {
        world::World w = testing::make_test_world();
        const float x = static_cast<float>(boundary) + c.past - radius - 4.0f;
        std::vector<Craft> crafts{new_craft(kWasp, {x, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel)};
        rest_step(crafts, w, cells);
        ASSERT_TRUE(crafts[0].rest.has_value());
        const uint64_t resting = *crafts[0].rest;
        world::put_block(w, {boundary + 1, kAreaY + 60, kAreaZ}, Block::Stone, 0);
        rest_step(crafts, w, cells);
        ASSERT_TRUE(crafts[0].rest.has_value());
        EXPECT_EQ(*crafts[0].rest != resting, c.wakes) << c.past;
    }
}

TEST(CraftRest, ACraftMovedByAnotherHandOrANeighbourMovingLooksAgain) {
    world::World w = testing::make_test_world();
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 30.0f, kAreaZ + 0.5f};
    const glm::vec3 beside = at + glm::vec3(0.0f, 0.0f, 2.0f * layout_of(kWasp).radius);
    // The craft stepped is the first of the list or the second.
    for (const uint64_t self : {uint64_t{0}, uint64_t{1}}) {
        SCOPED_TRACE(self);
        const uint64_t other = 1 - self;
        std::vector<Craft> crafts(2);
        crafts[self] = new_craft(kWasp, at, kLevel);
        crafts[other] = new_craft(kWasp, beside, kLevel);
        CraftSolidCells cells;
        const auto rest_of = [&] {
            tick_spacecraft(crafts, self, w, cells, CraftSky{}, CraftControls{}, CraftOccupant{});
            return crafts[self].rest;
        };
        const std::optional<uint64_t> resting = rest_of();
        ASSERT_TRUE(resting.has_value());
        EXPECT_EQ(rest_of(), resting);
        // Set down somewhere else between steps, its fingerprint is another.
        crafts[self].position.x += 1.0f;
        const std::optional<uint64_t> moved = rest_of();
        ASSERT_TRUE(moved.has_value());
        EXPECT_NE(moved, resting);
        // A neighbour within reach moving changes it too; one far off does not.
        crafts[other].position.y += 0.5f;
        const std::optional<uint64_t> near = rest_of();
        EXPECT_NE(near, moved);
        crafts[other].position.x += 5000.0f;
        const std::optional<uint64_t> gone = rest_of();
        EXPECT_NE(gone, near) << "it left the reach";
        crafts[other].position.x += 100.0f;
        EXPECT_EQ(rest_of(), gone);
    }
}

TEST(CraftSolidCache, ACellIsReadAgainWhenItsRevisionChangesAndTheStoreEmptiesPast65536) {
    world::World w = testing::make_test_world();
    const BlockPos x{kAreaX, kAreaY, kAreaZ};
    // A fresh store is empty; the thread has frame timings of its own.
    std::thread([&] {
        CraftSolidCells cells;
        diag::start_frame_timing();
        diag::clear_frame_timings();
        EXPECT_FALSE(craft_cell_solid(x, 7, w, cells));
        world::put_block(w, x, Block::Stone, 0);
        EXPECT_FALSE(craft_cell_solid(x, 7, w, cells)) << "the same revision answers as stored";
        EXPECT_TRUE(craft_cell_solid(x, 8, w, cells)) << "another revision reads the block";
        world::put_block(w, x, Block::Air, 0);
        // 65,535 more distinct cells: 65,536 in the store, and x still answers as stored.
        uint64_t filled = 1;
        for (int32_t dy = 1; dy <= 40 && filled < kCraftSolidCacheCells; ++dy)
            for (int32_t dz = 0; dz < 40 && filled < kCraftSolidCacheCells; ++dz)
                for (int32_t dx = 0; dx < 41 && filled < kCraftSolidCacheCells; ++dx, ++filled)
                    craft_cell_solid({kAreaX + dx, kAreaY + dy, kAreaZ + dz}, 7, w, cells);
        ASSERT_EQ(filled, kCraftSolidCacheCells);
        EXPECT_TRUE(craft_cell_solid(x, 8, w, cells));
        // The 65,537th cell goes in; the next query finds the store over its size and empties it.
        craft_cell_solid({kAreaX, kAreaY + 41, kAreaZ}, 7, w, cells);
        EXPECT_FALSE(craft_cell_solid(x, 8, w, cells));
        const auto timings = diag::frame_timings();
        ASSERT_TRUE(timings.has_value());
        const auto misses = timings->find("n_craft_solid_miss");
        ASSERT_NE(misses, timings->end());
        // Every read of the world counted: x three times, the 65,536 others once.
        EXPECT_EQ(misses->second, 3.0f + 65536.0f);
        diag::stop_frame_timing();
    }).join();
}

TEST(CraftSolidCache, TwoWorldsWithTheSameEditsDoNotShareWhatIsStored) {
    world::World a = testing::make_test_world();
    world::World b = testing::make_test_world();
    const BlockPos cell{kAreaX + 2, kAreaY + 2, kAreaZ + 2};
    world::put_block(a, cell, Block::Air, 0);
    world::put_block(b, cell, Block::Stone, 0);
    const glm::vec3 point{cell.x + 0.5f, cell.y + 0.5f, cell.z + 0.5f};
    const std::vector<Craft> none;
    // One store read for both worlds.
    CraftSolidCells cells;
    EXPECT_FALSE(craft_blocked_at(a, cells, none, 0, point));
    EXPECT_TRUE(craft_blocked_at(b, cells, none, 0, point));
    EXPECT_FALSE(craft_blocked_at(a, cells, none, 0, point));
}

}  // namespace craft_rest_cases
}  // namespace
}  // namespace mf::game
