#include "world/gen/trees/tree_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

struct Expected {
    uint8_t size_x, size_z, top, origin_x, origin_z;
    uint32_t offset;
    std::array<int, 5> voxels;  // types 1..5
};

constexpr std::array<Expected, 16> kLegacy = {{
    {20, 16, 20, 10, 8, 0, {144, 752, 0, 0, 0}},
    {18, 15, 21, 9, 7, 2434, {138, 678, 0, 0, 0}},
    {18, 17, 16, 9, 8, 4608, {136, 524, 0, 0, 0}},
    {17, 16, 17, 9, 7, 6542, {122, 469, 0, 0, 0}},
    {15, 13, 16, 6, 6, 8270, {123, 470, 0, 0, 0}},
    {14, 12, 16, 6, 5, 9848, {101, 418, 0, 0, 0}},
    {13, 13, 24, 6, 6, 11224, {48, 950, 0, 0, 0}},
    {12, 12, 25, 6, 6, 13560, {47, 869, 0, 0, 0}},
    {12, 10, 18, 6, 4, 15682, {27, 462, 0, 0, 0}},
    {11, 10, 19, 5, 4, 16902, {23, 422, 0, 0, 0}},
    {12, 12, 24, 6, 6, 18014, {146, 151, 0, 0, 0}},
    {11, 11, 26, 5, 5, 18898, {112, 168, 0, 0, 0}},
    {15, 15, 26, 7, 7, 19702, {60, 1241, 0, 0, 0}},
    {14, 14, 28, 6, 6, 22756, {55, 1088, 0, 0, 0}},
    {9, 9, 19, 4, 4, 25436, {28, 290, 0, 0, 0}},
    {9, 9, 20, 4, 4, 26236, {26, 292, 0, 0, 0}},
}};
constexpr std::array<Expected, 16> kGrovemark = {{
    {16, 13, 18, 8, 7, 0, {155, 344, 57, 14, 28}},
    {11, 9, 12, 5, 4, 1614, {42, 83, 36, 3, 18}},
    {18, 17, 16, 9, 8, 2178, {324, 337, 58, 11, 15}},
    {12, 10, 13, 6, 5, 4282, {47, 163, 71, 8, 9}},
    {15, 16, 15, 7, 8, 5120, {216, 457, 42, 14, 54}},
    {10, 10, 11, 5, 5, 7168, {53, 96, 45, 7, 35}},
    {9, 8, 21, 5, 4, 7842, {36, 85, 79, 2, 10}},
    {6, 6, 14, 3, 3, 8412, {29, 28, 30, 4, 12}},
    {11, 9, 19, 5, 4, 8692, {68, 141, 66, 3, 13}},
    {7, 6, 15, 3, 3, 9474, {26, 31, 33, 4, 12}},
    {10, 8, 21, 5, 4, 9772, {78, 48, 51, 9, 15}},
    {8, 7, 15, 4, 4, 10336, {40, 52, 20, 4, 24}},
    {10, 10, 21, 5, 5, 10730, {153, 145, 74, 8, 22}},
    {6, 6, 14, 3, 3, 11736, {66, 48, 38, 5, 12}},
    {10, 10, 19, 5, 5, 12148, {126, 172, 142, 12, 32}},
    {8, 8, 12, 4, 4, 13318, {57, 40, 56, 8, 11}},
}};

uint16_t u16(std::span<const std::byte> t, std::size_t at) {
    return static_cast<uint16_t>(std::to_integer<int>(t[at]) | (std::to_integer<int>(t[at + 1]) << 8));
}

void check_table(std::span<const std::byte> table, const std::array<Expected, 16>& expected,
                 std::size_t bytes) {
    ASSERT_EQ(table.size(), bytes);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(::testing::Message() << "shape " << i);
        const TreeShape s = tree_shape_header(table, i);
        const Expected& e = expected[i];
        EXPECT_EQ(s.size_x, e.size_x);
        EXPECT_EQ(s.size_z, e.size_z);
        EXPECT_EQ(s.top, e.top);
        EXPECT_EQ(s.origin_x, e.origin_x);
        EXPECT_EQ(s.origin_z, e.origin_z);
        EXPECT_EQ(s.offset, e.offset);
        const std::size_t data = kTreeTableHeader + s.offset;
        const std::size_t columns = std::size_t{s.size_x} * s.size_z;
        const std::size_t voxels = data + (columns + 1) * 2;
        EXPECT_EQ(u16(table, data), 0);
        std::array<int, 6> count{};
        int max_dy = -1;
        for (std::size_t c = 0; c < columns; ++c) {
            const uint16_t from = u16(table, data + c * 2);
            const uint16_t to = u16(table, data + c * 2 + 2);
            ASSERT_LE(from, to);
            const int lx = static_cast<int>(c % s.size_x);
            const int lz = static_cast<int>(c / s.size_x);
            const int ring = std::max(std::abs(lx - s.origin_x), std::abs(lz - s.origin_z));
            int previous = -1;
            for (std::size_t at = voxels + from; at < voxels + to; at += 2) {
                const int dy = std::to_integer<int>(table[at]);
                const int t = std::to_integer<int>(table[at + 1]);
                ASSERT_GT(dy, previous) << "ascending, each dy once";
                previous = dy;
                ASSERT_GE(t, 1);
                ASSERT_LE(t, 5);
                ASSERT_LT(dy, s.top);
                max_dy = std::max(max_dy, dy);
                ++count[static_cast<std::size_t>(t)];
                if (t == 4) {
                    EXPECT_EQ(dy, 0) << "roots lie at the foot";
                    EXPECT_GE(ring, 1);
                    EXPECT_LE(ring, 4);
                }
            }
            if (lx == s.origin_x && lz == s.origin_z) {
                ASSERT_GE(to - from, 4);
                EXPECT_EQ(std::to_integer<int>(table[voxels + from]), 0) << "trunk from dy 0";
                EXPECT_EQ(std::to_integer<int>(table[voxels + from + 1]), 1);
            }
        }
        for (std::size_t t = 1; t <= 5; ++t)
            EXPECT_EQ(count[t], e.voxels[t - 1]) << "type " << t;
        EXPECT_EQ(max_dy, s.top - 1);
    }
}

TEST(TreeShapes, TablesMatchTheirHeaders) {
    check_table(legacy_tree_table(), kLegacy, 27180);
    check_table(grovemark_tree_table(), kGrovemark, 13936);
}

int non_air(const Chunk& c) {
    int n = 0;
    for (std::size_t i = 0; i < kChunkCells; ++i)
        n += c.blocks.get(i) != 0;
    return n;
}

TEST(TreeFill, ModelsPutsNothingOnIslandsWorlds) {
    const uint64_t seed = 0x7F11'0001;
    register_world_kind(seed, WorldKind::Islands);
    for (int32_t cx = -3; cx <= 3; ++cx) {
        Chunk chunk(ChunkKey{cx, 1});
        BlockSink sink = BlockSink::for_chunk(chunk);
        fill_trees(seed, ForestGenerator::Models, sink);
        EXPECT_EQ(non_air(chunk), 0);
    }
}

TEST(TreeFill, VoxelTreesUseTheirKindsBlocks) {
    const uint64_t seed = 0x7F11'0002;
    register_world_kind(seed, WorldKind::Islands);
    int legacy_thin = 0, legacy_wood = 0, grovemark_thin = 0;
    for (int32_t cx = -4; cx <= 4; ++cx) {
        for (const ForestGenerator style : {ForestGenerator::Legacy, ForestGenerator::Grovemark}) {
            Chunk chunk(ChunkKey{cx, 0});
            BlockSink sink = BlockSink::for_chunk(chunk);
            fill_trees(seed, style, sink);
            for (std::size_t i = 0; i < kChunkCells; ++i) {
                const auto b = static_cast<Block>(chunk.blocks.get(i));
                if (b == Block::Air) continue;
                const bool thin = is_branch_like(b);
                const bool wood =
                    b == Block::Log || b == Block::Birch || b == Block::Leaves || b == Block::GoldLeaves;
                ASSERT_TRUE(thin || wood) << block_name(b);
                if (style == ForestGenerator::Legacy) {
                    legacy_thin += thin;
                    legacy_wood += wood;
                } else {
                    grovemark_thin += thin;
                }
            }
        }
    }
    EXPECT_GT(legacy_wood, 0);
    EXPECT_EQ(legacy_thin, 0) << "Legacy trees are trunk and leaves only";
    EXPECT_GT(grovemark_thin, 0);
}

TEST(TreeFill, BushesStandOnTheirColumns) {
    const uint64_t seed = 0x7F11'0003;  // Biomes
    int bushes = 0;
    for (int32_t z = -300; z < 300 && bushes < 20; ++z) {
        for (int32_t x = -300; x < 300; ++x) {
            const auto bush = bush_at_column(seed, x, z);
            if (!bush) continue;
            ++bushes;
            const Column col = sample_column_cached(seed, x, z);
            EXPECT_EQ(bush->base, col.height);
            EXPECT_GE(col.height, 5);
            EXPECT_TRUE(col.surface == Block::Grass || col.surface == Block::Moss ||
                        col.surface == Block::Podzol);
            EXPECT_TRUE(bush->block == Block::Leaves || bush->block == Block::GoldLeaves);
            const std::size_t n = bush->offsets.size();
            EXPECT_TRUE(n == 1 || n == 2 || n == 4 || n == 6);
            EXPECT_EQ(bush->offsets[0].dx, 0);
            EXPECT_EQ(bush->offsets[0].dy, 0);
            EXPECT_EQ(bush->offsets[0].dz, 0);
        }
    }
    EXPECT_GT(bushes, 0);
}

// ---- Where the voxel trees stand -----------------------------------------------------------
// A foot's place and the facts that decide whether a tree grows there, as the fill defines them.
struct FootFacts {
    int32_t x = 0, z = 0;
    int32_t base = 0;
    float draw = 0.0f;                  // the cell's 24-bit draw
    float gate = 0.0f;                  // the density gate the draw must not exceed
    int32_t town_distance = INT32_MAX;  // Chebyshev distance to the site of the foot's 128-block cell
    bool ground = false;                // Grass or Moss at a height of at least 4
};

FootFacts foot_facts(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = mix(seed ^ 0x39b0b7e93e47b847ull ^ widen(cx) * K1 ^ widen(cz) * K2);
    FootFacts f;
    f.x = 11 * cx + 3 + static_cast<int32_t>(h % 9);
    f.z = 11 * cz + 3 + static_cast<int32_t>((h >> 10) % 9);
    f.draw = unit(h, 40);
    f.gate = 0.86f * forest_density(seed, f.x, f.z) + 0.035f;
    if (const auto site = settlement_site_in_cell(seed, f.x >> 7, f.z >> 7))
        f.town_distance = std::max(std::abs(site->first - f.x), std::abs(site->second - f.z));
    const Column col = sample_column_cached(seed, f.x, f.z);
    f.base = col.height;
    f.ground = col.height >= 4 && (col.surface == Block::Grass || col.surface == Block::Moss);
    return f;
}

// A trunk at the foot: a log in the foot's column just above the ground.
bool trunk_at_foot(uint64_t seed, ForestGenerator style, const FootFacts& f) {
    for (int32_t dy = 0; dy < 4; ++dy) {
        Block answer = Block::Air;
        BlockSink probe = BlockSink::for_probe(answer, BlockPos{f.x, f.base + dy, f.z});
        fill_trees(seed, style, probe);
        if (answer == Block::Log || answer == Block::Birch) return true;
    }
    return false;
}

TEST(TreeFill, EachFootGrowsExactlyWhenItsDrawPassesTheDensityGate) {
    const uint64_t seed = 0x7F11'0004;
    register_world_kind(seed, WorldKind::Islands);
    int checked = 0, just_in = 0, just_out = 0;
    for (int32_t cz = -40; cz < 40; ++cz) {
        for (int32_t cx = -40; cx < 40; ++cx) {
            const FootFacts f = foot_facts(seed, cx, cz);
            if (!f.ground || f.town_distance < 20) continue;
            const bool passes = !(f.draw > f.gate);
            // Only the feet near the gate tell a moved gate apart; the rest are sampled.
            const bool near = std::fabs(f.draw - f.gate) < 0.03f;
            if (!near && (cx + cz) % 7 != 0) continue;
            ++checked;
            if (near) (passes ? just_in : just_out) += 1;
            EXPECT_EQ(trunk_at_foot(seed, ForestGenerator::Legacy, f), passes)
                << "foot (" << f.x << ", " << f.z << ") draw " << f.draw << " gate " << f.gate;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_GE(just_in, 10);
    EXPECT_GE(just_out, 10);
}

TEST(TreeFill, NoTreeCloserThanTwentyToTheTownSiteOfItsCell) {
    const uint64_t seed = 0x7F11'0005;
    register_world_kind(seed, WorldKind::Islands);
    std::array<int, 2> at_19_and_20{};
    int checked = 0;
    int sites = 0;
    for (int32_t tz = -40; tz < 40 && (at_19_and_20[0] < 2 || at_19_and_20[1] < 2); ++tz) {
        for (int32_t tx = -40; tx < 40; ++tx) {
            const auto site = settlement_site_in_cell(seed, tx, tz);
            if (!site) continue;
            ++sites;
            // The tree cells whose feet can fall within 24 of the site.
            for (int32_t cz = (site->second - 24) / 11 - 1; cz <= (site->second + 24) / 11 + 1; ++cz) {
                for (int32_t cx = (site->first - 24) / 11 - 1; cx <= (site->first + 24) / 11 + 1; ++cx) {
                    const FootFacts f = foot_facts(seed, cx, cz);
                    if (f.town_distance > 24 || !f.ground || f.draw > f.gate) continue;
                    ++checked;
                    if (f.town_distance == 19 || f.town_distance == 20) ++at_19_and_20[f.town_distance - 19];
                    EXPECT_EQ(trunk_at_foot(seed, ForestGenerator::Legacy, f), f.town_distance >= 20)
                        << "foot (" << f.x << ", " << f.z << ") at " << f.town_distance << " from the site";
                }
            }
        }
    }
    EXPECT_GT(checked, 20) << "feet near " << sites << " town sites";
    EXPECT_GE(at_19_and_20[0], 1) << "a foot just inside the limit";
    EXPECT_GE(at_19_and_20[1], 1) << "a foot just at the limit";
}

// ---- How the voxel trees are turned --------------------------------------------------------
// One shape's voxels above its two lowest levels (where slopes and roots change what is put).
struct ShapeVoxel {
    int32_t lx, lz, dy;
};
std::vector<ShapeVoxel> upper_voxels(std::span<const std::byte> table, std::size_t shape) {
    const TreeShape s = tree_shape_header(table, shape);
    const std::size_t data = kTreeTableHeader + s.offset;
    const std::size_t voxels = data + (std::size_t{s.size_x} * s.size_z + 1) * 2;
    std::vector<ShapeVoxel> out;
    for (int32_t lz = 0; lz < s.size_z; ++lz) {
        for (int32_t lx = 0; lx < s.size_x; ++lx) {
            const std::size_t c = static_cast<std::size_t>(lz * s.size_x + lx);
            for (std::size_t at = voxels + u16(table, data + c * 2);
                 at < voxels + u16(table, data + c * 2 + 2); at += 2) {
                const int32_t dy = std::to_integer<int32_t>(table[at]);
                if (dy >= 2) out.push_back({lx - s.origin_x, lz - s.origin_z, dy});
            }
        }
    }
    return out;
}

// The world offset of a shape column (lx, lz from the origin) under a turn and a mirror: the
// inverse of reading the shape at e = (mirrored ? −dx : dx), then turning (e, dz) a quarter
// `rotation` times.
std::pair<int32_t, int32_t> world_offset(int32_t lx, int32_t lz, int rotation, bool mirrored) {
    int32_t e = lx, dz = lz;
    switch (rotation) {
        case 1:  // lx = dz, lz = −e
            e = -lz, dz = lx;
            break;
        case 2:  // lx = −e, lz = −dz
            e = -lx, dz = -lz;
            break;
        case 3:  // lx = −dz, lz = e
            e = lz, dz = -lx;
            break;
        default:
            break;
    }
    return {mirrored ? -e : e, dz};
}

// Tree blocks put by the fill alone (no terrain), read across chunk borders.
class TreeBlocks {
public:
    TreeBlocks(uint64_t seed, ForestGenerator style) : seed_(seed), style_(style) {}
    bool occupied(int32_t x, int32_t y, int32_t z) {
        const ChunkKey key = chunk_key_of(x, z);
        auto it = chunks_.find({key.cx, key.cz});
        if (it == chunks_.end()) {
            auto chunk = std::make_unique<Chunk>(key);
            BlockSink sink = BlockSink::for_chunk(*chunk);
            fill_trees(seed_, style_, sink);
            it = chunks_.emplace(std::pair{key.cx, key.cz}, std::move(chunk)).first;
        }
        return it->second->block_at({x, y, z}) != Block::Air;
    }

private:
    uint64_t seed_;
    ForestGenerator style_;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Chunk>> chunks_;
};

// For each grown tree: the shape, turn and mirror that best explain the blocks around its foot
// must have the mirror its column's hash gives (Grovemark) or none (Legacy).
void expect_mirrors(uint64_t seed, ForestGenerator style, std::span<const std::byte> table, int& mirrored,
                    int& plain) {
    std::vector<std::vector<ShapeVoxel>> shapes;
    for (std::size_t i = 0; i < kTreeShapeCount; ++i)
        shapes.push_back(upper_voxels(table, i));
    TreeBlocks blocks(seed, style);
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            const FootFacts f = foot_facts(seed, cx, cz);
            if (!f.ground || f.draw > f.gate || f.town_distance < 20) continue;
            // score = voxels found − 2 × voxels missing, best per mirror flag
            std::array<int, 2> best = {INT_MIN, INT_MIN};
            for (const auto& shape : shapes) {
                for (int rotation = 0; rotation < 4; ++rotation) {
                    for (int m = 0; m < 2; ++m) {
                        int score = 0;
                        for (const ShapeVoxel& v : shape) {
                            const auto [dx, dz] = world_offset(v.lx, v.lz, rotation, m == 1);
                            score += blocks.occupied(f.x + dx, f.base + v.dy, f.z + dz) ? 1 : -2;
                        }
                        best[m] = std::max(best[m], score);
                    }
                }
            }
            if (std::abs(best[1] - best[0]) < 6) continue;  // this tree looks alike either way
            const bool seen = best[1] > best[0];
            const uint64_t r = salted_mix(seed ^ widen(f.x) * K1 ^ widen(f.z) * K2, 0xdef6);
            const bool expected = style == ForestGenerator::Grovemark && ((r >> 7) & 1) != 0;
            EXPECT_EQ(seen, expected) << "tree at (" << f.x << ", " << f.z << ")";
            (seen ? mirrored : plain) += 1;
        }
    }
}

TEST(TreeFill, GrovemarkTreesAreMirroredByTheirHashLegacyTreesNever) {
    const uint64_t seed = 0x7F11'0006;
    register_world_kind(seed, WorldKind::Islands);
    int mirrored = 0, plain = 0;
    expect_mirrors(seed, ForestGenerator::Grovemark, grovemark_tree_table(), mirrored, plain);
    EXPECT_GE(mirrored, 3);
    EXPECT_GE(plain, 3);
    mirrored = plain = 0;
    expect_mirrors(seed, ForestGenerator::Legacy, legacy_tree_table(), mirrored, plain);
    EXPECT_EQ(mirrored, 0);
    EXPECT_GE(plain, 3);
}

// The shape, turn and mirror a foot's hashes give: the kind from the cell hash (with the noise for
// the low draws), the shape row from the column's 0x9c42 hash, the turn and mirror from its 0xdef6
// hash.
struct Orientation {
    std::size_t shape = 0;
    int rotation = 0;
    bool mirrored = false;
};

Orientation expected_orientation(uint64_t seed, ForestGenerator style, int32_t cx, int32_t cz,
                                 const FootFacts& f) {
    const uint64_t h = mix(seed ^ 0x39b0b7e93e47b847ull ^ widen(cx) * K1 ^ widen(cz) * K2);
    const uint64_t c = (h >> 30) % 10;
    int kind = c <= 5 && c >= 4 ? 2 : (c <= 7 && c >= 6 ? 0 : 3);
    if (c <= 3)
        kind = value_noise(seed ^ 0x7bb2ull, float(f.x) * 0.006f, float(f.z) * 0.006f) < 0.55f ? 1 : 0;
    const uint64_t key = seed ^ widen(f.x) * K1 ^ widen(f.z) * K2;
    const uint64_t u = salted_mix(key, 0x9c42);
    const uint64_t v = kind == 0   ? (u % 5 == 0 ? 2 : u & 1)
                       : kind == 1 ? 5 + u % 3
                       : kind == 2 ? 3 + (u & 1)
                                   : u & 1;
    const uint64_t r = salted_mix(key, 0xdef6);
    return {std::size_t(2 * v + ((u >> 21) & 1)), int(r & 3),
            style == ForestGenerator::Grovemark && ((r >> 7) & 1)};
}

// Every voxel of the shape, turn and mirror of a grown tree's hashes is there (above the two
// lowest levels), over the 10 × 10 cells from (cx0, cz0). `low_kinds` counts the low draws that
// take kind 0 and kind 1 from the noise.
void expect_orientations(uint64_t seed, ForestGenerator style, std::span<const std::byte> table, int32_t cx0,
                         int32_t cz0, int& trees, std::array<int, 4>& turns, std::array<int, 2>& low_kinds) {
    std::vector<std::vector<ShapeVoxel>> shapes;
    for (std::size_t i = 0; i < kTreeShapeCount; ++i)
        shapes.push_back(upper_voxels(table, i));
    TreeBlocks blocks(seed, style);
    for (int32_t cz = cz0; cz < cz0 + 10; ++cz) {
        for (int32_t cx = cx0; cx < cx0 + 10; ++cx) {
            const FootFacts f = foot_facts(seed, cx, cz);
            if (!f.ground || f.draw > f.gate || f.town_distance < 20) continue;
            const auto score = [&](std::size_t shape, int rotation, bool mirrored) {
                int s = 0;
                for (const ShapeVoxel& v : shapes[shape]) {
                    const auto [dx, dz] = world_offset(v.lx, v.lz, rotation, mirrored);
                    s += blocks.occupied(f.x + dx, f.base + v.dy, f.z + dz) ? 1 : -2;
                }
                return s;
            };
            const Orientation want = expected_orientation(seed, style, cx, cz, f);
            const uint64_t h = mix(seed ^ 0x39b0b7e93e47b847ull ^ widen(cx) * K1 ^ widen(cz) * K2);
            if ((h >> 30) % 10 <= 3) ++low_kinds[want.shape >= 10 ? 1 : 0];
            const int wanted = score(want.shape, want.rotation, want.mirrored);
            EXPECT_EQ(wanted, int(shapes[want.shape].size()))
                << "tree at (" << f.x << ", " << f.z << "): shape " << want.shape << " turn " << want.rotation
                << " mirror " << want.mirrored;
            ++trees;
            ++turns[std::size_t(want.rotation)];
        }
    }
}

TEST(TreeFill, EachTreeTakesTheShapeAndTurnOfItsHashes) {
    const uint64_t seed = 0x7F11'0007;
    register_world_kind(seed, WorldKind::Islands);
    for (const ForestGenerator style : {ForestGenerator::Legacy, ForestGenerator::Grovemark}) {
        int trees = 0;
        std::array<int, 4> turns{};
        std::array<int, 2> low_kinds{};
        const auto table = style == ForestGenerator::Legacy ? legacy_tree_table() : grovemark_tree_table();
        expect_orientations(seed, style, table, -410, 400, trees, turns, low_kinds);
        EXPECT_GE(trees, 15);
        for (const int n : turns)
            EXPECT_GE(n, 2) << "every turn is seen";
        // A patch where the kind noise crosses 0.55: low draws of both kinds, many of them near
        // the line, where the noise read at another scale would give the other kind.
        low_kinds = {};
        expect_orientations(seed, style, table, 400, -300, trees, turns, low_kinds);
        EXPECT_GE(low_kinds[0], 5);
        EXPECT_GE(low_kinds[1], 5);
    }
}

// The voxels of a shape's outermost ring: the local columns at the shape's reach F from the
// origin, with their heights.
std::vector<ShapeVoxel> ring_voxels(std::span<const std::byte> table, std::size_t shape, int32_t reach) {
    const TreeShape s = tree_shape_header(table, shape);
    const std::size_t data = kTreeTableHeader + s.offset;
    const std::size_t voxels = data + (std::size_t{s.size_x} * s.size_z + 1) * 2;
    std::vector<ShapeVoxel> out;
    for (int32_t lz = 0; lz < s.size_z; ++lz)
        for (int32_t lx = 0; lx < s.size_x; ++lx) {
            if (std::max(std::abs(lx - s.origin_x), std::abs(lz - s.origin_z)) != reach) continue;
            const std::size_t c = static_cast<std::size_t>(lz * s.size_x + lx);
            for (std::size_t at = voxels + u16(table, data + c * 2);
                 at < voxels + u16(table, data + c * 2 + 2); at += 2)
                out.push_back({lx - s.origin_x, lz - s.origin_z, std::to_integer<int32_t>(table[at])});
        }
    return out;
}

// The widest shape of each table (Legacy 0, reach 10; Grovemark 2, reach 9) reaches a box whose
// edge lies exactly its reach from the foot: a box of one position at each outermost voxel gets
// a tree block there, whichever way the tree is turned.
TEST(TreeFill, TheWidestShapesOutermostVoxelsReachABoxOfOnePosition) {
    const uint64_t seed = 0x7F11'0008;
    register_world_kind(seed, WorldKind::Islands);
    struct Widest {
        ForestGenerator style;
        std::span<const std::byte> table;
        std::size_t shape;
        int32_t reach;
    };
    for (const Widest& w : {Widest{ForestGenerator::Legacy, legacy_tree_table(), 0, 10},
                            Widest{ForestGenerator::Grovemark, grovemark_tree_table(), 2, 9}}) {
        const std::vector<ShapeVoxel> ring = ring_voxels(w.table, w.shape, w.reach);
        ASSERT_FALSE(ring.empty());
        std::array<int, 4> turns{};
        for (int32_t cz = -25; cz < 25; ++cz) {
            for (int32_t cx = -25; cx < 25; ++cx) {
                const FootFacts f = foot_facts(seed, cx, cz);
                if (!f.ground || f.draw > f.gate || f.town_distance < 20) continue;
                const Orientation o = expected_orientation(seed, w.style, cx, cz, f);
                if (o.shape != w.shape) continue;
                ++turns[std::size_t(o.rotation)];
                for (const ShapeVoxel& v : ring) {
                    const auto [dx, dz] = world_offset(v.lx, v.lz, o.rotation, o.mirrored);
                    Block answer = Block::Air;
                    BlockSink probe =
                        BlockSink::for_probe(answer, BlockPos{f.x + dx, f.base + v.dy, f.z + dz});
                    fill_trees(seed, w.style, probe);
                    EXPECT_NE(answer, Block::Air)
                        << "foot (" << f.x << ", " << f.z << ") turn " << o.rotation << ", voxel at (" << dx
                        << ", " << v.dy << ", " << dz << ")";
                }
            }
        }
        for (const int n : turns)
            EXPECT_GE(n, 1) << "every turn of the widest shape is seen";
    }
}

// Bushes drape over uneven ground by one block at most: every leaf the Models fill puts is a
// bush's own voxel, or a neighbour's on a column within one block of the bush's base.
TEST(TreeFill, BushLeavesDrapeOverStepsOfOneBlockOnly) {
    const uint64_t seed = 0x7F11'0003;  // Biomes
    register_world_kind(seed, WorldKind::Biomes);
    int draped = 0, puts = 0;
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            Chunk chunk(ChunkKey{cx, cz});
            BlockSink sink = BlockSink::for_chunk(chunk);
            fill_trees(seed, ForestGenerator::Models, sink);
            // Where the bushes around the chunk may put a leaf.
            std::set<std::array<int32_t, 3>> allowed;
            for (int32_t z = sink.box.z0 - 1; z <= sink.box.z1 + 1; ++z)
                for (int32_t x = sink.box.x0 - 1; x <= sink.box.x1 + 1; ++x) {
                    const auto bush = bush_at_column(seed, x, z);
                    if (!bush) continue;
                    for (const BushOffset& o : bush->offsets) {
                        const int32_t ground = sample_column_cached(seed, x + o.dx, z + o.dz).height;
                        const bool own = o.dx == 0 && o.dz == 0;
                        if (!own && std::abs(ground - bush->base) > 1) continue;
                        draped += !own && ground != bush->base;
                        allowed.insert({x + o.dx, (own ? bush->base : ground) + o.dy, z + o.dz});
                    }
                }
            for (int32_t z = sink.box.z0; z <= sink.box.z1; ++z)
                for (int32_t x = sink.box.x0; x <= sink.box.x1; ++x) {
                    const int32_t ground = sample_column_cached(seed, x, z).height;
                    for (int32_t y = ground - 3; y <= ground + 3; ++y) {
                        if (chunk.block_at({x, y, z}) == Block::Air) continue;
                        ++puts;
                        EXPECT_TRUE(allowed.contains({x, y, z}))
                            << "a leaf at " << x << ", " << y << ", " << z;
                    }
                }
        }
    }
    EXPECT_GT(puts, 50);
    EXPECT_GT(draped, 3) << "leaves over a step of one block";
}

}  // namespace
}  // namespace mf::world
