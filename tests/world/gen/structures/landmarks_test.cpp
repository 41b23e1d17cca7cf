#include "world/gen/structures/landmarks.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/num.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/chunk_gen.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// The first candidate hash that meets a condition.
uint64_t hash_where(const std::function<bool(uint64_t)>& ok) {
    for (uint64_t i = 1;; ++i) {
        const uint64_t h = mix(i * 0x9e3779b97f4a7c15ull);
        if (ok(h)) return h;
    }
}

uint64_t h17_of(uint64_t h) {
    return std::rotl(h, 17);
}

// One landmark drawn alone into chunk (0, 0), centred at (12, 12).
struct Drawn {
    Chunk chunk{ChunkKey{0, 0}};
    int32_t ground;

    Drawn(const BiomeLandmark& rec, uint64_t h, int32_t ground_level = 40) : ground(ground_level) {
        BlockSink sink = BlockSink::for_chunk(chunk);
        draw_landmark(rec, 12, 12, ground, h, sink);
    }
    Block at(int32_t dx, int32_t dy, int32_t dz) const {
        return chunk.block_at({12 + dx, ground + dy, 12 + dz});
    }
    int count(Block b) const {
        int n = 0;
        for (int32_t y = kMinY; y <= kMaxY; ++y)
            for (int32_t z = -1; z <= 24; ++z)
                for (int32_t x = -1; x <= 24; ++x) {
                    const Block k = chunk.block_at({x, y, z});
                    n += (b == Block::Air) ? (k != Block::Air) : (k == b);
                }
        return n;
    }
};

TEST(LandmarkShapes, CrystalClusterFoot) {
    const BiomeLandmark rec{0, block_id(Block::Calcite), block_id(Block::PackedIce), 0, 22, 0.4f};
    const Drawn four(rec, hash_where([](uint64_t h) { return std::rotl(h, 20) % 10 == 4; }));
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(four.at(0, i, 0), Block::Calcite) << i;
    }
    EXPECT_EQ(four.at(0, 6, 0), Block::PackedIce);
    EXPECT_EQ(four.at(0, 7, 0), Block::PackedIce);
    EXPECT_EQ(four.at(0, 8, 0), Block::Air);
    EXPECT_EQ(four.at(1, 0, 0), Block::Air) << "no foot below 9 blocks";

    const Drawn five(rec, hash_where([](uint64_t h) { return std::rotl(h, 20) % 10 == 5; }));
    EXPECT_EQ(five.at(0, 8, 0), Block::PackedIce);
    EXPECT_EQ(five.at(0, 9, 0), Block::Air);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(five.at(1, i, 0), Block::Calcite) << "foot level " << i;
    }
    EXPECT_EQ(five.at(1, 4, 0), Block::Air);
}

TEST(LandmarkShapes, GiantMushroomStem) {
    const BiomeLandmark rec{
        1, block_id(Block::Birch), block_id(Block::FungusCap), block_id(Block::Calcite), 15, 0.6f};
    const Drawn thin(rec, hash_where([](uint64_t h) { return std::rotl(h, 22) % 9 == 4; }));
    for (int32_t i = -2; i <= 9; ++i) {
        EXPECT_EQ(thin.at(0, i, 0), Block::Birch) << i;
    }
    EXPECT_EQ(thin.at(1, 0, 0), Block::Air);
    EXPECT_EQ(thin.at(0, 10, 0), Block::FungusCap) << "the cap's base level is solid";
    EXPECT_EQ(thin.at(5, 10, 0), Block::FungusCap) << "radius 5.8 about the stem's middle";
    EXPECT_EQ(thin.at(6, 10, 0), Block::Air);

    const Drawn thick(rec, hash_where([](uint64_t h) { return std::rotl(h, 22) % 9 == 5; }));
    for (const auto& [dx, dz] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_EQ(thick.at(dx, 5, dz), Block::Birch) << dx << "," << dz;
    }
}

TEST(LandmarkShapes, SkeletonWithThreeRibs) {
    const BiomeLandmark rec{2, 0, 0, 0, 44, 0.6f};
    const uint64_t h = hash_where([](uint64_t v) { return ((h17_of(v) >> 11) & 3) == 0; });
    const Drawn d(rec, h);
    // Spine from t = −8 to 8, skull beyond it at 10.25 along (−s, c).
    const float theta = unit(h17_of(h), 29) * base::kPi;
    const float c = std::cos(theta), s = std::sin(theta);
    for (const int32_t t : {-8, 0, 8}) {
        const int32_t x = static_cast<int32_t>(std::floor(12.0f - s * static_cast<float>(t)));
        const int32_t z = static_cast<int32_t>(std::floor(static_cast<float>(t) * c + 12.0f));
        EXPECT_EQ(d.chunk.block_at({x, d.ground, z}), Block::Bone) << t;
    }
    const int32_t xs = static_cast<int32_t>(std::floor(12.0f - s * 10.25f));
    const int32_t zs = static_cast<int32_t>(std::floor(c * 10.25f + 12.0f));
    EXPECT_EQ(d.chunk.block_at({xs, d.ground + 2, zs}), Block::Bone) << "the skull's top";
    EXPECT_EQ(d.chunk.block_at({xs + 1, d.ground + 2, zs + 1}), Block::Bone);
}

TEST(LandmarkShapes, FixedAndEmptyShapes) {
    const Drawn vent(BiomeLandmark{11, 0, 0, 0, 16, 0.5f}, 12345);
    EXPECT_EQ(vent.count(Block::Air), 60) << "every vent is 60 cells";
    EXPECT_EQ(vent.count(Block::Magma), 2);
    EXPECT_EQ(vent.at(0, 1, 0), Block::Magma);
    EXPECT_EQ(vent.at(0, 2, 0), Block::Magma);

    const BiomeLandmark tree{16, 26, block_id(Block::Log), block_id(Block::GoldLeaves), 40, 0.5f};
    EXPECT_EQ(Drawn(tree, 99, 1003).count(Block::Air), 0) << "g below 12 draws nothing";
    EXPECT_GT(Drawn(tree, 99, 900).count(Block::Air), 0);
}

TEST(LandmarkShapes, WritesFromLevel1022AreDropped) {
    const BiomeLandmark rec{
        1, block_id(Block::Birch), block_id(Block::FungusCap), block_id(Block::Calcite), 15, 0.6f};
    const Drawn high(rec, hash_where([](uint64_t h) { return std::rotl(h, 22) % 9 == 8; }), 1015);
    int below = 0, above = 0;
    for (int32_t y = 1000; y <= kMaxY; ++y)
        for (int32_t z = -1; z <= 24; ++z)
            for (int32_t x = -1; x <= 24; ++x)
                (y >= 1022 ? above : below) += high.chunk.block_at({x, y, z}) != Block::Air;
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_EQ(high.at(0, 6, 0), Block::Birch) << "level 1021 is still drawn";
}

// Satellites of a crystal cluster: L + 2 blocks ending in one tip block; the axial ones step one
// column further out above their half height. Spires below 9 blocks (t < 5) have no foot.
TEST(LandmarkShapes, CrystalSatellitesEndInOneTipBlock) {
    const BiomeLandmark rec{0, block_id(Block::Calcite), block_id(Block::PackedIce), 0, 22, 0.4f};
    constexpr Block C = Block::Calcite, P = Block::PackedIce, A = Block::Air;
    struct Case {
        uint64_t t, d, L;
        std::vector<std::array<int32_t, 3>> at;
        std::vector<Block> expect;
    };
    const Case cases[] = {
        // (1, 0, 1), three blocks below the tip.
        {2, 0, 3, {{1, 0, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, {C, C, P, A}},
        // (−1, 0, −1), the shortest: one body block and the tip.
        {0, 3, 0, {{-1, 0, -1}, {-1, 1, -1}, {-1, 2, -1}}, {C, P, A}},
        // (2, 0, 0): levels 0..2 at x + 2, then 3 and the tip at x + 3.
        {3, 4, 3, {{2, 2, 0}, {2, 3, 0}, {3, 2, 0}, {3, 3, 0}, {3, 4, 0}, {3, 5, 0}}, {C, A, A, C, P, A}},
        // (−2, 0, 0) with L = 5: half = 3, so levels 4 to 6 stand at x − 3.
        {6,
         5,
         5,
         {{-2, 3, 0}, {-2, 4, 0}, {-3, 4, 0}, {-3, 5, 0}, {-3, 6, 0}, {-3, 7, 0}},
         {C, A, C, C, P, A}},
    };
    for (const Case& c : cases) {
        const uint64_t m = ((c.t + 4) >> 1) + 1;
        const Drawn drawn(rec, hash_where([&](uint64_t h) {
                              const uint64_t h17 = std::rotl(h, 17);
                              return std::rotl(h, 20) % 10 == c.t && ((h17 >> 55) & 3) == 0 &&
                                     std::rotl(h17, 11) % 6 == c.d && std::rotl(h17, 13) % m == c.L;
                          }));
        for (size_t i = 0; i < c.at.size(); ++i) {
            const auto& [dx, dy, dz] = c.at[i];
            EXPECT_EQ(drawn.at(dx, dy, dz), c.expect[i])
                << "satellite " << c.d << " at " << dx << ", " << dy << ", " << dz;
        }
        EXPECT_EQ(drawn.count(Block::PackedIce), 3) << "two spire tips and one satellite tip";
    }
}

// The cap's base level is solid cap block; spots are on the dome and the rim only, and the rim
// leaves the stem's top two blocks free.
TEST(LandmarkShapes, GiantMushroomCapSpotsAndRim) {
    const BiomeLandmark rec{
        1, block_id(Block::Birch), block_id(Block::FungusCap), block_id(Block::Calcite), 15, 0.6f};
    const Drawn thin(rec, hash_where([](uint64_t h) { return std::rotl(h, 22) % 9 == 4; }));
    constexpr int32_t H = 10;
    int base_cap = 0, rim_spots = 0, dome_spots = 0;
    for (int32_t dz = -6; dz <= 6; ++dz) {
        for (int32_t dx = -6; dx <= 6; ++dx) {
            const Block b = thin.at(dx, H, dz);
            EXPECT_NE(b, Block::Calcite) << "no spot on the base level at " << dx << ", " << dz;
            base_cap += b == Block::FungusCap;
            for (const int32_t dy : {-1, -2})
                rim_spots += thin.at(dx, H + dy, dz) == Block::Calcite;
            for (int32_t dy = 1; dy <= 4; ++dy)
                dome_spots += thin.at(dx, H + dy, dz) == Block::Calcite;
        }
    }
    EXPECT_GT(base_cap, 80);
    EXPECT_GT(rim_spots, 0);
    EXPECT_GT(dome_spots, 0);
    int first_dome_level_spots = 0;
    for (int32_t dz = -6; dz <= 6; ++dz)
        for (int32_t dx = -6; dx <= 6; ++dx)
            first_dome_level_spots += thin.at(dx, H + 1, dz) == Block::Calcite;
    EXPECT_GT(first_dome_level_spots, 0) << "the dome's spots start just above the base level";
    for (const int32_t dy : {-1, -2}) {
        EXPECT_EQ(thin.at(0, H + dy, 0), Block::Birch) << "the stem's top stands free";
        EXPECT_EQ(thin.at(1, H + dy, 0), Block::Air) << "inside the rim";
        EXPECT_EQ(thin.at(-1, H + dy, -1), Block::Air) << "inside the rim";
    }
}

// The first rib is the tallest: its crown stands Hh = 9·u + 7 above the surface level.
TEST(LandmarkShapes, SkeletonCrownHeight) {
    const BiomeLandmark rec{2, 0, 0, 0, 44, 0.6f};
    const auto rib_height = [](uint64_t h) { return unit(std::rotl(h, 58), 40) * 9.0f + 7.0f; };
    for (const float lo : {0.1f, 0.6f}) {
        const uint64_t h = hash_where([&](uint64_t v) {
            const float hh = rib_height(v);
            return hh - std::floor(hh) >= lo && hh - std::floor(hh) <= lo + 0.15f;
        });
        const Drawn d(rec, h);
        int32_t top = kMinY;
        for (int32_t y = kMinY; y <= kMaxY; ++y)
            for (int32_t z = -1; z <= 24; ++z)
                for (int32_t x = -1; x <= 24; ++x)
                    if (d.chunk.block_at({x, y, z}) == Block::Bone) top = std::max(top, y);
        EXPECT_EQ(top, d.ground - 1 + static_cast<int32_t>(std::floor(rib_height(h)))) << rib_height(h);
    }
}

// The first stone of a circle stands on +x at the ring radius, m + 1 blocks from the surface
// level up, with m = 2, 3 or 4; the slab in the middle is 2 × 2.
TEST(LandmarkShapes, StoneCircleFirstStoneAndSlab) {
    const BiomeLandmark rec{5, block_id(Block::Granite), 0, 0, 30, 0.5f};
    for (const uint64_t m : {2u, 3u, 4u}) {
        const uint64_t h = hash_where([&](uint64_t v) { return std::rotl(h17_of(v), 11) % 3 == m - 2; });
        const Drawn d(rec, h);
        const auto dx = static_cast<int32_t>(std::round(unit(h17_of(h), 37) * 3.0f + 5.0f));
        const auto top = static_cast<int32_t>(m) - 1;
        EXPECT_EQ(d.at(dx, -1, 0), Block::Granite) << "m " << m;
        EXPECT_EQ(d.at(dx, top, 0), Block::Granite) << "m " << m;
        EXPECT_EQ(d.at(dx, top + 1, 0), Block::Air) << "m " << m;
        for (const auto& [x, z] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            EXPECT_EQ(d.at(x, 0, z), Block::MossyStone);
        EXPECT_EQ(d.at(2, 0, 0), Block::Air);
        EXPECT_EQ(d.at(0, 0, -1), Block::Air);
    }
}

// Standing stones rise from level −1 to H − 1; a broken second stone ends at half − 1; a lintel
// lies at level H over both stone positions, and without one level H stays open.
TEST(LandmarkShapes, StandingStonesHeightsAndLintel) {
    const BiomeLandmark rec{12, block_id(Block::Stone), block_id(Block::Andesite), 0, 30, 0.5f};
    struct Case {
        bool whole, lintel;
        uint64_t h;
    };
    std::vector<Case> cases;
    for (const bool whole : {true, false}) {
        for (const bool lintel : {false, true}) {
            cases.push_back({whole, lintel, hash_where([&](uint64_t v) {
                                 return (unit(h17_of(v), 27) < 0.75f) == whole &&
                                        (unit(h17_of(v), 23) < 0.6f) == lintel;
                             })});
        }
    }
    // unit(h17, 27) exactly 0.75 breaks the second stone; its lintel fraction is 0.
    cases.push_back({false, true, std::rotr(uint64_t{0xC00000} << 27, 17)});
    for (const Case& c : cases) {
        const uint64_t h = c.h;
        const Drawn drawn(rec, h);
        const int32_t d = 4 + static_cast<int32_t>(std::rotl(h, 20) % 3);
        const int32_t H = 4 + static_cast<int32_t>(std::rotl(h, 24) % 3);
        const bool along_x = unit(h17_of(h), 29) < 0.5f;
        const auto stone = [&](int32_t t, int32_t level) {
            const Block b = along_x ? drawn.at(t, level, 0) : drawn.at(0, level, t);
            return b == Block::Stone || b == Block::Andesite;
        };
        const std::string what = std::string(c.whole ? "whole" : "broken") + (c.lintel ? ", lintel" : "");
        for (int32_t i = -1; i < H; ++i) {
            EXPECT_TRUE(stone(0, i)) << what << " first stone level " << i;
            EXPECT_EQ(stone(d, i), c.whole || i < H / 2) << what << " second stone level " << i;
        }
        for (int32_t t = 0; t <= d; ++t)
            EXPECT_EQ(stone(t, H), c.lintel) << what << " level H at " << t;
        EXPECT_FALSE(stone(0, H + 1)) << what;
        EXPECT_FALSE(stone(d + 1, H)) << what << " the lintel ends over the second stone";
    }
}

// Branch coral: a stem of s + 1 blocks and b = 2 to 4 branches of L + 2 blocks each, tipped with
// the accent block L + 2 levels above the stem's top. Branches of distinct directions never meet.
TEST(LandmarkShapes, BranchCoralCountsItsBranches) {
    const BiomeLandmark rec{14, block_id(Block::CoralStone), block_id(Block::GlowCrystal), 0, 30, 0.5f};
    for (const int32_t b : {2, 3, 4}) {
        const auto direction = [](uint64_t h, int32_t c) { return std::rotl(h17_of(h), 5 * c + 11) & 3; };
        const uint64_t h = hash_where([&](uint64_t v) {
            if (static_cast<int32_t>(std::rotl(v, 24) % 3) + 2 != b) return false;
            uint64_t seen = 0;
            for (int32_t c = 0; c < b; ++c)
                seen |= uint64_t{1} << direction(v, c);
            return std::popcount(seen) == b;
        });
        const Drawn d(rec, h);
        const int32_t s = static_cast<int32_t>(std::rotl(h, 20) % 3);
        int expected = s + 1;
        for (int32_t c = 0; c < b; ++c) {
            const int32_t L = static_cast<int32_t>(std::rotl(h17_of(h), 7 * c + 13) & 3) + 2;
            expected += L + 2;
            static constexpr int32_t kStep[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            const auto& step = kStep[direction(h, c)];
            const int32_t out = L / 2 + 1;  // steps t = 0, 2, … L lean out
            EXPECT_EQ(d.at(step[0] * out, s + L + 2, step[1] * out), Block::GlowCrystal) << b << " tip " << c;
        }
        EXPECT_EQ(d.count(Block::Air), expected) << b << " branches";
    }
}

// A bamboo stalk has o + 6 blocks with nodes of gold leaves at j = 3 and, from o = 4, at j = 7;
// its top two blocks are plain leaves. The first stalk, alone on its column, shows it.
TEST(LandmarkShapes, BambooStalkNodes) {
    const BiomeLandmark rec{15, 0, 0, 0, 30, 0.5f};
    const auto column = [](uint64_t h, int32_t k) {
        const uint64_t h17 = h17_of(h);
        return std::pair{static_cast<int32_t>(std::rotl(h17, 3 * k + 7) % 5) - 2,
                         static_cast<int32_t>(std::rotl(h17, 5 * k + 19) % 5) - 2};
    };
    for (const int32_t o : {0, 3, 4, 7}) {
        const uint64_t h = hash_where([&](uint64_t v) {
            if (static_cast<int32_t>(std::rotl(h17_of(v), 29) & 7) != o) return false;
            const int32_t m = static_cast<int32_t>(std::rotl(v, 20) % 6) + 4;
            for (int32_t k = 1; k < m; ++k)
                if (column(v, k) == column(v, 0)) return false;
            return true;
        });
        const Drawn d(rec, h);
        const auto [x, z] = column(h, 0);
        for (int32_t j = 0; j <= o + 5; ++j) {
            const bool node = j == 3 || (j == 7 && o >= 4);
            EXPECT_EQ(d.at(x, j, z), node ? Block::GoldLeaves : Block::Leaves) << "o " << o << " j " << j;
        }
        EXPECT_EQ(d.at(x, o + 6, z), Block::Air) << "o " << o;
    }
}

constexpr uint64_t kLandmarksSeed = 0x5eed1a4d;

// A chunk of the seed with only its landmarks, and whether any landmark reached it.
int landmark_blocks(Chunk& chunk) {
    BlockSink sink = BlockSink::for_chunk(chunk);
    stamp_biome_landmarks(kLandmarksSeed, sink);
    int n = 0;
    for (int32_t y = -20; y < 200; ++y)
        for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z)
            for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x)
                n += chunk.block_at({x, y, z}) != Block::Air;
    return n;
}

TEST(LandmarkStamping, ChunksAgreeWithSinglePositions) {
    register_world_kind(kLandmarksSeed, WorldKind::Biomes);
    // Find two neighbouring chunks that both receive landmark blocks.
    std::optional<ChunkKey> found;
    for (int32_t r = 0; r < 40 && !found; ++r) {
        for (int32_t cz = -r; cz <= r && !found; ++cz) {
            for (int32_t cx = -r; cx <= r && !found; ++cx) {
                if (std::max(std::abs(cx), std::abs(cz)) != r) continue;
                Chunk a(ChunkKey{cx, cz});
                Chunk b(ChunkKey{cx + 1, cz});
                if (landmark_blocks(a) > 0 && landmark_blocks(b) > 0) found = ChunkKey{cx, cz};
            }
        }
    }
    ASSERT_TRUE(found) << "no landmark near the origin of the Biomes seed";

    Chunk a(*found);
    Chunk b(ChunkKey{found->cx + 1, found->cz});
    landmark_blocks(a);
    landmark_blocks(b);
    int compared = 0;
    uint32_t buildings = 0;
    for (int32_t z = a.z0; z < a.z0 + kChunkSide; z += 1) {
        for (int32_t x = a.x0; x < b.x0 + kChunkSide; ++x) {
            int32_t lo = 1000, hi = -100;
            for (int32_t y = -20; y < 200; ++y) {
                const bool in_a = x < a.x0 + kChunkSide && a.block_at({x, y, z}) != Block::Air;
                const bool in_b = x >= b.x0 && b.block_at({x, y, z}) != Block::Air;
                if (in_a || in_b) lo = std::min(lo, y), hi = std::max(hi, y);
            }
            if (lo > hi) continue;
            for (int32_t y = lo - 1; y <= hi + 1; ++y) {
                Block answer = Block::AscensionCore;
                BlockSink probe = BlockSink::for_probe(answer, {x, y, z});
                stamp_biome_landmarks(kLandmarksSeed, probe);
                const Block expected = answer == Block::AscensionCore ? Block::Air : answer;
                if (x < a.x0 + kChunkSide) {
                    EXPECT_EQ(a.block_at({x, y, z}), expected) << x << " " << y << " " << z;
                }
                if (x >= b.x0) {
                    EXPECT_EQ(b.block_at({x, y, z}), expected) << x << " " << y << " " << z;
                }
                ++compared;
            }
        }
        // Landmarks never put building blocks.
        BlockSink count = BlockSink::for_building_count(buildings, {a.x0, -60, z, b.x0 + 25, 1023, z});
        stamp_biome_landmarks(kLandmarksSeed, count);
    }
    EXPECT_GT(compared, 0);
    // The same seed as an Islands world has none.
    constexpr uint64_t kIslands = kLandmarksSeed + 1;
    register_world_kind(kIslands, WorldKind::Islands);
    Chunk c(*found);
    BlockSink sink = BlockSink::for_chunk(c);
    stamp_biome_landmarks(kIslands, sink);
    EXPECT_EQ(c.blocks.present_sections(), 0u);
}

TEST(LandmarkStamping, TheChunkFillPlacesThemUnlessStructuresAreOff) {
    register_world_kind(kLandmarksSeed, WorldKind::Biomes);
    // The landmarks of the nearest chunk that has some alone, then the same cells of the
    // generated chunk.
    std::optional<ChunkKey> key;
    for (int32_t r = 0; r < 40 && !key; ++r)
        for (int32_t cz = -r; cz <= r && !key; ++cz)
            for (int32_t cx = -r; cx <= r && !key; ++cx) {
                Chunk probe(ChunkKey{cx, cz});
                if (std::max(std::abs(cx), std::abs(cz)) == r && landmark_blocks(probe) > 0)
                    key = ChunkKey{cx, cz};
            }
    ASSERT_TRUE(key);
    Chunk alone(*key);
    ASSERT_GT(landmark_blocks(alone), 0);
    const Chunk full = generate_chunk(kLandmarksSeed, ForestGenerator::Models, key->cx, key->cz);
    int above_ground = 0, kept = 0;
    for (int32_t z = alone.z0; z < alone.z0 + kChunkSide; ++z) {
        for (int32_t x = alone.x0; x < alone.x0 + kChunkSide; ++x) {
            const int32_t h = *full.height_at(x, z);
            for (int32_t y = h; y < 200; ++y) {
                const Block b = alone.block_at({x, y, z});
                if (b == Block::Air) continue;
                ++above_ground;
                kept += full.block_at({x, y, z}) == b;
            }
        }
    }
    ASSERT_GT(above_ground, 0);
    EXPECT_EQ(kept, above_ground);
    // Without structures the chunk fill stamps none of them.
    GeneratorOptions options;
    options.structures = false;
    register_world_settings(kLandmarksSeed, options);
    const Chunk bare = generate_chunk(kLandmarksSeed, ForestGenerator::Models, key->cx, key->cz);
    reset_seed_registry();
    int stamped = 0;
    for (int32_t z = alone.z0; z < alone.z0 + kChunkSide; ++z)
        for (int32_t x = alone.x0; x < alone.x0 + kChunkSide; ++x)
            // Above the cell that a surface form may take.
            for (int32_t y = *full.height_at(x, z) + 1; y < 200; ++y)
                if (alone.block_at({x, y, z}) != Block::Air)
                    stamped += bare.block_at({x, y, z}) != Block::Air;
    EXPECT_EQ(stamped, 0);
}

TEST(LandmarkStamping, GridMemoComputesEachPointOnce) {
    register_world_kind(kLandmarksSeed, WorldKind::Biomes);
    // On a fresh thread: the memo of this one may hold the point from an earlier test.
    std::thread([] {
        const Biome first = landmark_cache_closure(kLandmarksSeed, 123456, -654321);
        EXPECT_EQ(landmark_cache_misses(), 1u);
        EXPECT_EQ(landmark_cache_closure(kLandmarksSeed, 123456, -654321), first);
        EXPECT_EQ(landmark_cache_misses(), 1u) << "a hit computes nothing";
        landmark_cache_closure(kLandmarksSeed + 7, 123456, -654321);
        EXPECT_EQ(landmark_cache_misses(), 2u) << "another seed is another key";
    }).join();
}

TEST(LandmarkStamping, GridMemoEmptiesWhenFull) {
    register_world_kind(kLandmarksSeed, WorldKind::Biomes);
    // A fresh thread starts with an empty memo.
    std::thread([] {
        landmark_cache_closure(kLandmarksSeed, 0, 0);
        for (int32_t i = 1; i <= int32_t(kLandmarkMemoLimit); ++i)
            landmark_cache_closure(kLandmarksSeed, i, 7);
        const uint64_t full = landmark_cache_misses();
        EXPECT_EQ(full, kLandmarkMemoLimit + 1);
        landmark_cache_closure(kLandmarksSeed, 0, 0);
        EXPECT_EQ(landmark_cache_misses(), full) << "still held";
        landmark_cache_closure(kLandmarksSeed, -1, -1);  // a miss on a full memo empties it
        landmark_cache_closure(kLandmarksSeed, 0, 0);
        EXPECT_EQ(landmark_cache_misses(), full + 2) << "asked before the emptying, computed again";
    }).join();
}

}  // namespace
}  // namespace mf::world
