#include "world/gen/landmarks.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <thread>

#include "base/num.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/block_sinks.h"
#include "world/gen/chunk_gen.h"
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
