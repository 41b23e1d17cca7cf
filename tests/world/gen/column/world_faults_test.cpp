// Three sights a player may take for generator faults, reproduced through the chunk fill the game
// uses, each traced to the rule that builds it: water standing against air beside a river, bones
// hanging in the air and a slab of rock floating in a flooded cave. None is a slip of the
// generator; these tests hold each sight to its cause, so a change that moves one shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "world/caves/cave_context.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/column_generator.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr std::array<std::array<int32_t, 2>, 4> kFaultSides{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
constexpr int32_t kFaultLevels = kMaxY - kMinY + 1;

// The own columns of n × n chunks from (cx0, cz0), every level, as the game generates them.
struct FaultRegion {
    int32_t x0 = 0, z0 = 0, side = 0;
    std::vector<Block> cells;

    std::size_t index(int32_t x, int32_t y, int32_t z) const {
        return static_cast<std::size_t>(x - x0) +
               static_cast<std::size_t>(side) *
                   (static_cast<std::size_t>(z - z0) + static_cast<std::size_t>(side) * (y - kMinY));
    }
    bool inside(int32_t x, int32_t z) const { return x >= x0 && x < x0 + side && z >= z0 && z < z0 + side; }
    Block at(int32_t x, int32_t y, int32_t z) const { return cells[index(x, y, z)]; }
};

FaultRegion fault_region(uint64_t seed, int32_t cx0, int32_t cz0, int32_t n) {
    FaultRegion r{cx0 * kChunkSize, cz0 * kChunkSize, n * kChunkSize, {}};
    r.cells.assign(static_cast<std::size_t>(r.side) * r.side * kFaultLevels, Block::Air);
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, cx0 + i, cz0 + j);
            for (int32_t y = kMinY; y <= kMaxY; ++y)
                for (int32_t z = (cz0 + j) * kChunkSize; z < (cz0 + j + 1) * kChunkSize; ++z)
                    for (int32_t x = (cx0 + i) * kChunkSize; x < (cx0 + i + 1) * kChunkSize; ++x)
                        r.cells[r.index(x, y, z)] = chunk.block_at({x, y, z});
        }
    }
    return r;
}

bool holds_up(Block b) {
    return is_solid(b) && b != Block::Leaves && b != Block::GoldLeaves;
}

struct Cell {
    int32_t x, y, z;
};

// Pieces of solid blocks (leaves hold nothing up) that touch neither the region's sides nor its
// floor, face neighbours joined.
std::vector<std::vector<Cell>> floating_pieces_of(const FaultRegion& r) {
    std::vector<uint8_t> seen(r.cells.size(), 0);
    std::vector<Cell> stack;
    const auto flood = [&](std::vector<Cell>* piece) {
        while (!stack.empty()) {
            const Cell c = stack.back();
            stack.pop_back();
            if (piece) piece->push_back(c);
            const std::array<Cell, 6> next{{{c.x + 1, c.y, c.z},
                                            {c.x - 1, c.y, c.z},
                                            {c.x, c.y + 1, c.z},
                                            {c.x, c.y - 1, c.z},
                                            {c.x, c.y, c.z + 1},
                                            {c.x, c.y, c.z - 1}}};
            for (const Cell& k : next) {
                if (!r.inside(k.x, k.z) || k.y < kMinY || k.y > kMaxY) continue;
                const std::size_t i = r.index(k.x, k.y, k.z);
                if (seen[i] || !holds_up(r.cells[i])) continue;
                seen[i] = 1;
                stack.push_back(k);
            }
        }
    };
    for (int32_t y = kMinY; y <= kMaxY; ++y)
        for (int32_t z = r.z0; z < r.z0 + r.side; ++z)
            for (int32_t x = r.x0; x < r.x0 + r.side; ++x) {
                const bool edge =
                    y == kMinY || x == r.x0 || z == r.z0 || x == r.x0 + r.side - 1 || z == r.z0 + r.side - 1;
                const std::size_t i = r.index(x, y, z);
                if (!edge || !holds_up(r.cells[i])) continue;
                seen[i] = 1;
                stack.push_back({x, y, z});
            }
    flood(nullptr);
    std::vector<std::vector<Cell>> pieces;
    for (int32_t y = kMinY; y <= kMaxY; ++y)
        for (int32_t z = r.z0; z < r.z0 + r.side; ++z)
            for (int32_t x = r.x0; x < r.x0 + r.side; ++x) {
                const std::size_t i = r.index(x, y, z);
                if (seen[i] || !holds_up(r.cells[i])) continue;
                seen[i] = 1;
                stack.push_back({x, y, z});
                pieces.emplace_back();
                flood(&pieces.back());
            }
    return pieces;
}

// Beside the river near seed 12345's spawn the water stands as a wall against air. The river's
// water reaches level 10; the dry bank beside it was cut down to the ground of a building site's
// pad, which flattens every dry column within 26 blocks of the site to the site's own height and
// leaves the wet ones as they are. Every wall cell has a bank that stood at or above the water
// before the pad and below it after.
TEST(WorldFaults, WaterWallBesideTheRiverIsTheBankLoweredByASitePad) {
    constexpr uint64_t seed = 12345;
    register_world_kind(seed, WorldKind::Biomes);
    const FaultRegion r = fault_region(seed, -3, 2, 2);
    int walls = 0;
    bool seen_first = false;
    for (int32_t y = kMinY; y <= kMaxY; ++y)
        for (int32_t z = r.z0; z < r.z0 + r.side; ++z)
            for (int32_t x = r.x0; x < r.x0 + r.side; ++x) {
                if (r.at(x, y, z) != Block::Water) continue;
                for (const auto& [dx, dz] : kFaultSides) {
                    const int32_t nx = x + dx, nz = z + dz;
                    if (!r.inside(nx, nz) || r.at(nx, y, nz) != Block::Air) continue;
                    const Column water = sample_column_cached(seed, x, z);
                    const Column bank = sample_column_cached(seed, nx, nz);
                    // Only a river that steps down into lower water may stand against air.
                    if (bank.height < bank.water_level && water.water_level > bank.water_level) continue;
                    SCOPED_TRACE(::testing::Message() << "water at " << x << ", " << y << ", " << z);
                    ++walls;
                    seen_first = seen_first || (x == -62 && y == 9 && z == 68);
                    EXPECT_GT(water.water_level, y);
                    EXPECT_LE(bank.height, y) << "the bank lies under the water's surface";
                    EXPECT_GE(column_with_options(seed, nx, nz).height, water.water_level)
                        << "the bank stood above the water before the pad";
                    const Column natural = column_with_options(seed, x, z);
                    EXPECT_EQ(natural.height, water.height) << "the pad leaves wet columns";
                    EXPECT_EQ(natural.water_level, water.water_level);
                }
            }
    EXPECT_TRUE(seen_first);
    EXPECT_GT(walls, 0);
}

// The pieces hanging in the air at chunk (30, 20) of seed 12345 are the bones of a giant
// skeleton: the shape is stamped relative to the ground of its centre column and does not follow
// the terrain, so on a slope parts of its ribs and spine stand above the ground falling away.
TEST(WorldFaults, BonesHangingInTheAirAreASkeletonOverFallingGround) {
    constexpr uint64_t seed = 12345;
    register_world_kind(seed, WorldKind::Biomes);
    const FaultRegion r = fault_region(seed, 30, 20, 2);
    const auto pieces = floating_pieces_of(r);
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) {
        for (const Cell& c : piece) {
            SCOPED_TRACE(::testing::Message() << "cell " << c.x << ", " << c.y << ", " << c.z);
            EXPECT_EQ(r.at(c.x, c.y, c.z), Block::Bone);
            EXPECT_GE(c.y, sample_column_cached(seed, c.x, c.z).height) << "above the terrain";
        }
    }
}

// The 605-block piece at (−1376, −17, 12) of seed 0x5CA2D001 floats in a flooded cave: in every
// one of its columns the cave density carves levels below it and above it and leaves the piece's
// own levels closed. Only slabs one or two levels thick between open levels are opened; this one
// is thicker in places, so the rock stays, lined like any cave wall.
TEST(WorldFaults, RockFloatingInAFloodedCaveIsClosedBetweenCarvedLevels) {
    constexpr uint64_t seed = 0x5CA2'D001;
    register_world_kind(seed, WorldKind::Biomes);
    const FaultRegion r = fault_region(seed, -58, -1, 3);
    const std::vector<Cell>* found = nullptr;
    const auto pieces = floating_pieces_of(r);
    for (const auto& piece : pieces)
        for (const Cell& c : piece)
            if (c.x == -1376 && c.y == -17 && c.z == 12) found = &piece;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size(), 605u);
    EXPECT_EQ(pieces.size(), 1u);

    int32_t thickest = 0;
    std::vector<Cell> columns;  // x, lowest level, z
    for (const Cell& c : *found) {
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const Cell& k) { return k.x == c.x && k.z == c.z; });
        if (it == columns.end())
            columns.push_back(c);
        else
            it->y = std::min(it->y, c.y);
    }
    for (const Cell& col : columns) {
        SCOPED_TRACE(::testing::Message() << "column " << col.x << ", " << col.z);
        const Column ground = sample_column_cached(seed, col.x, col.z);
        const CaveColumn cave = cave_section_context(seed, col.x, col.z, ground, &sample_column_cached);
        ASSERT_TRUE(cave.carved);
        const auto carved = [&](int32_t y) {
            const int64_t i = int64_t{y} - cave.bottom;
            return i >= 0 && static_cast<std::size_t>(i) < cave.carved->size() &&
                   (*cave.carved)[static_cast<std::size_t>(i)] == 1;
        };
        int32_t y = col.y;
        while (holds_up(r.at(col.x, y, col.z))) {
            EXPECT_FALSE(carved(y)) << "level " << y;
            ++y;
        }
        thickest = std::max(thickest, y - col.y);
        EXPECT_TRUE(carved(col.y - 1)) << "open under the piece";
        EXPECT_EQ(r.at(col.x, col.y - 1, col.z), Block::Water);
        EXPECT_TRUE(carved(y) || r.at(col.x, y, col.z) == Block::Air) << "open over the piece";
    }
    EXPECT_GT(thickest, 2);
}

}  // namespace
}  // namespace mf::world
