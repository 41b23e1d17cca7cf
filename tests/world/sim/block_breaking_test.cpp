// Breaking a list of cells with an energy budget: payment, wear, shielding from the origin, the
// world floor and the report's counts.
#include "world/sim/block_breaking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr int32_t kMoonX = 40;
constexpr int32_t kMoonY = 200;
constexpr int32_t kMoonZ = -40;

// A Moon world: cheap terrain; the cells a test writes lie far above its ground.
World moon_world() {
    return World::create(2024, ForestGenerator::Models, WorldKind::Moon, 2, 1);
}

BlockPos moon_at(int32_t dx, int32_t dy, int32_t dz) {
    return {kMoonX + dx, kMoonY + dy, kMoonZ + dz};
}

BlockBreakEntry entry(const BlockPos& p, bool counted = true) {
    return {p.x, p.y, p.z, counted};
}

// The centre of the cell moon_at(0, 0, 0) moved by (dx, dy, dz).
std::array<float, 3> from_centre(float dx, float dy, float dz) {
    return {kMoonX + 0.5f + dx, kMoonY + 0.5f + dy, kMoonZ + 0.5f + dz};
}

TEST(BlockBreaking, BudgetBreaksWhatItCanPayAndWearsTheRest) {
    World w = moon_world();
    BlockDamageMap damage;
    // Dirt (toughness 30000) first, then a second dirt block the rest of the budget wears.
    put_block(w, moon_at(0, 0, 0), Block::Dirt, 0);
    put_block(w, moon_at(0, 0, 3), Block::Dirt, 0);
    BlockBreakReport r = break_block_list(w, {entry(moon_at(0, 0, 0)), entry(moon_at(0, 0, 3))},
                                          from_centre(0.0f, 0.0f, 0.0f), 40000.0f, damage);
    ASSERT_EQ(r.broken.size(), 1u);
    EXPECT_EQ(r.broken[0].block, Block::Dirt);
    EXPECT_EQ(block_at(w, moon_at(0, 0, 0)), Block::Air);
    // 30000 for the break, half of the 10000 left as wear of the second.
    EXPECT_FLOAT_EQ(r.spent, 35000.0f);
    EXPECT_FLOAT_EQ(damage.at(moon_at(0, 0, 3)), 5000.0f);
    EXPECT_EQ(r.held, 1u);
    EXPECT_EQ(r.counted, 2u);
    EXPECT_FALSE(r.hard_stop);

    // Any positive budget wears the first block it cannot break by half of itself.
    put_block(w, moon_at(3, 0, 0), Block::Stone, 0);
    r = break_block_list(w, {entry(moon_at(3, 0, 0))}, from_centre(3.0f, 0.0f, 0.0f), 0.05f, damage);
    EXPECT_TRUE(r.broken.empty());
    EXPECT_FLOAT_EQ(damage.at(moon_at(3, 0, 0)), 0.025f);
    EXPECT_FLOAT_EQ(r.spent, 0.025f);

    // A negative or NaN budget counts as none: nothing breaks or wears, counted solids are held.
    for (const float budget : {-5000.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        BlockDamageMap none;
        put_block(w, moon_at(-3, 0, 0), Block::Stone, 0);
        r = break_block_list(w, {entry(moon_at(-3, 0, 0))}, from_centre(-3.0f, 0.0f, 0.0f), budget, none);
        EXPECT_TRUE(r.broken.empty()) << budget;
        EXPECT_EQ(r.spent, 0.0f) << budget;
        EXPECT_TRUE(none.empty()) << budget;
        EXPECT_EQ(r.held, 1u) << budget;
    }

    // Wear never breaks: it stops at 95 % of the toughness (the share still counts as spent), and
    // the last blow pays the rest.
    BlockDamageMap worn;
    put_block(w, moon_at(0, 0, -3), Block::Dirt, 0);
    worn[moon_at(0, 0, -3)] = 28000.0f;
    for (int i = 0; i < 2; ++i) {
        r = break_block_list(w, {entry(moon_at(0, 0, -3))}, from_centre(0.0f, 0.0f, -3.0f), 1400.0f, worn);
        EXPECT_FLOAT_EQ(r.spent, 700.0f);
        EXPECT_FLOAT_EQ(worn.at(moon_at(0, 0, -3)), 28500.0f);
    }
    EXPECT_EQ(block_at(w, moon_at(0, 0, -3)), Block::Dirt);
    r = break_block_list(w, {entry(moon_at(0, 0, -3))}, from_centre(0.0f, 0.0f, -3.0f), 1500.0f, worn);
    ASSERT_EQ(r.broken.size(), 1u);
    EXPECT_FLOAT_EQ(r.spent, 1500.0f);
    EXPECT_FALSE(worn.contains(moon_at(0, 0, -3)));
}

// Only counted cells that are solid go into `held`: an uncounted cell never, a torch (not solid)
// never, however it fares.
TEST(BlockBreaking, HeldCountsOnlyCountedSolidCells) {
    World w = moon_world();
    BlockDamageMap damage;
    put_block(w, moon_at(0, 0, 0), Block::Stone, 0);
    put_block(w, moon_at(2, 0, 0), Block::Torch, 0);
    put_block(w, moon_at(4, 0, 0), Block::Stone, 0);
    const BlockBreakReport r = break_block_list(
        w, {entry(moon_at(0, 0, 0), false), entry(moon_at(2, 0, 0), true), entry(moon_at(4, 0, 0), true)},
        from_centre(2.0f, 0.0f, 0.0f), 0.0f, damage);
    EXPECT_EQ(r.counted, 2u);
    EXPECT_EQ(r.held, 1u) << "only the counted stone";

    // A shielded cell that is not counted is not held either.
    put_block(w, moon_at(0, 0, 6), Block::Stone, 0);
    put_block(w, moon_at(0, 0, 7), Block::Stone, 0);
    const BlockBreakReport s =
        break_block_list(w, {entry(moon_at(0, 0, 7), false)}, from_centre(0.0f, 0.0f, 5.0f), 1e6f, damage);
    EXPECT_TRUE(s.broken.empty());
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.counted, 0u);
}

// The shield is the neighbour toward the origin along the dominant axis of the offset: x when
// |dy| and |dz| are at most |dx|, else y when |dy| is at least |dz|, else z; it shields only when
// the origin lies at least 0.75 away along that axis.
TEST(BlockBreaking, ShieldingFollowsTheDominantAxis) {
    struct Case {
        const char* what;
        std::array<float, 3> offset;  // origin minus the cell centre
        std::array<int32_t, 3> shield;
        bool shielded;
    };
    const Case cases[] = {
        {"+x", {2.0f, 0.3f, -0.4f}, {1, 0, 0}, true},
        {"-x", {-2.0f, 0.3f, 0.4f}, {-1, 0, 0}, true},
        {"+y", {0.2f, 2.0f, 0.3f}, {0, 1, 0}, true},
        {"-y", {0.2f, -2.0f, -0.3f}, {0, -1, 0}, true},
        {"+z", {0.3f, -0.2f, 2.0f}, {0, 0, 1}, true},
        {"-z", {0.3f, 0.2f, -2.0f}, {0, 0, -1}, true},
        {"x and y tie: x", {1.0f, 1.0f, 0.0f}, {1, 0, 0}, true},
        {"x and z tie: x", {1.0f, 0.0f, -1.0f}, {1, 0, 0}, true},
        {"y and z tie: y", {0.0f, -1.0f, 1.0f}, {0, -1, 0}, true},
        {"x and y tie, the y neighbour is not the shield", {1.0f, 1.0f, 0.0f}, {0, 1, 0}, false},
        {"y and z tie, the z neighbour is not the shield", {0.0f, 1.0f, 1.0f}, {0, 0, 1}, false},
        {"y at 0.76", {0.0f, 0.76f, 0.0f}, {0, 1, 0}, true},
        {"y at 0.74", {0.0f, 0.74f, 0.0f}, {0, 1, 0}, false},
        {"-y at 0.76", {0.0f, -0.76f, 0.0f}, {0, -1, 0}, true},
        {"x at 0.76", {0.76f, 0.0f, 0.0f}, {1, 0, 0}, true},
        {"x at 0.74", {0.74f, 0.0f, 0.0f}, {1, 0, 0}, false},
        {"-z at 0.76", {0.0f, 0.0f, -0.76f}, {0, 0, -1}, true},
        {"-z at 0.74", {0.0f, 0.0f, -0.74f}, {0, 0, -1}, false},
    };
    for (const Case& c : cases) {
        World w = moon_world();
        BlockDamageMap damage;
        put_block(w, moon_at(0, 0, 0), Block::Dirt, 0);
        put_block(w, moon_at(c.shield[0], c.shield[1], c.shield[2]), Block::Stone, 0);
        const BlockBreakReport r = break_block_list(
            w, {entry(moon_at(0, 0, 0))}, from_centre(c.offset[0], c.offset[1], c.offset[2]), 1e6f, damage);
        EXPECT_EQ(r.broken.empty(), c.shielded) << c.what;
        EXPECT_EQ(r.held, c.shielded ? 1u : 0u) << c.what;
        EXPECT_EQ(block_at(w, moon_at(0, 0, 0)), c.shielded ? Block::Dirt : Block::Air) << c.what;
        if (c.shielded) {
            EXPECT_EQ(r.spent, 0.0f) << c.what;
        }
    }
}

// Below y −59 nothing but air is broken: the floor is a hard stop and counts as held.
TEST(BlockBreaking, TheWorldFloorIsAHardStop) {
    World w = moon_world();
    BlockDamageMap damage;
    const BlockPos floor{kMoonX, -60, kMoonZ}, above{kMoonX, -59, kMoonZ};
    put_block(w, floor, Block::Stone, 0);
    put_block(w, above, Block::Stone, 0);
    const auto centre = [](const BlockPos& p) {
        return std::array<float, 3>{p.x + 0.5f, p.y + 0.5f, p.z + 0.5f};
    };
    BlockBreakReport r = break_block_list(w, {entry(floor)}, centre(floor), 1e6f, damage);
    EXPECT_TRUE(r.hard_stop);
    EXPECT_TRUE(r.broken.empty());
    EXPECT_EQ(r.held, 1u);
    EXPECT_EQ(block_at(w, floor), Block::Stone);
    r = break_block_list(w, {entry(above)}, centre(above), 1e6f, damage);
    EXPECT_FALSE(r.hard_stop);
    EXPECT_EQ(r.broken.size(), 1u);
}

}  // namespace
}  // namespace mf::world
