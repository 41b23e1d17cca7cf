#include <gtest/gtest.h>

#include <cstring>

#include "world/caves/cave_mouths.h"
#include "world/relief/extreme_relief.h"

namespace mf::world {
namespace {

constexpr uint64_t kFieldSeed = 77;

// A field of firm land 40 high over x −12..44, z −12..12, planted in the cache.
CaveColumnCache firm_field() {
    CaveColumnCache cache{.columns = {}, .seed = kFieldSeed};
    for (int32_t z = -12; z <= 12; ++z)
        for (int32_t x = -12; x <= 44; ++x) {
            Column c;
            c.height = 40;
            c.water_level = -60;
            c.biome.kind = BiomeKind::Plains;
            cache.columns[{x, z}] = c;
        }
    return cache;
}

TEST(CaveColumnCache, FirmLandRefusalsComeInOrder) {
    // The field lies outside every extreme-relief feature of the seed.
    for (int32_t z = -12; z <= 12; ++z)
        for (int32_t x = -12; x <= 44; ++x)
            ASSERT_EQ(extreme_relief_cell(kFieldSeed, float(x) + 0.5f, float(z) + 0.5f), nullptr);
    struct Case {
        const char* what;
        void (*change)(Column&);
        bool firm;
    };
    const Case cases[] = {
        {"firm", [](Column&) {}, true},
        {"river", [](Column& c) { c.biome.kind = BiomeKind::River; }, false},
        {"seven high", [](Column& c) { c.height = 7; }, true},
        {"six high", [](Column& c) { c.height = 6; }, false},
        {"level with its water", [](Column& c) { c.water_level = 40; }, true},
        {"under its water", [](Column& c) { c.water_level = 41; }, false},
        {"hollow", [](Column& c) { c.gap.present = true; }, false},
    };
    for (const Case& c : cases) {
        CaveColumnCache cache = firm_field();
        c.change(cache.columns[{3, -4}]);
        // Any point of the cell reads the same column, negative coordinates rounding down.
        EXPECT_EQ(keyed_cell_lookup(cache, 3.9f, -3.1f), c.firm) << c.what;
        EXPECT_EQ(keyed_cell_lookup(cache, 3.0f, -4.0f), c.firm) << c.what;
    }
}

TEST(CaveColumnCache, SegmentReachEndsAtTheFirstFailingSample) {
    struct Case {
        const char* what;
        std::array<float, 3> start, end;
        float clear_from;
        std::array<int32_t, 2> river;  // a cell made river, or one outside the segment's reach
        float reach;
    };
    constexpr std::array<int32_t, 2> kNone{40, 11};
    const Case cases[] = {
        {"deep all along", {0.5f, 10, 0.5f}, {30.5f, 10, 0.5f}, 0.0f, kNone, 1.0f},
        {"start on a river", {0.5f, 10, 0.5f}, {30.5f, 10, 0.5f}, 0.0f, {0, 0}, 0.0f},
        {"river beside the middle", {0.5f, 10, 0.5f}, {30.5f, 10, 0.5f}, 0.0f, {15, 6}, 0.4f},
        {"river on the other side", {0.5f, 10, 0.5f}, {30.5f, 10, 0.5f}, 0.0f, {15, -5}, 0.4f},
        // Rising from 10 to 50 under ground 40: the roof (1.5) plus four needs y at most 34.5.
        {"climbs out", {0.5f, 10, 0.5f}, {30.5f, 50, 0.5f}, 0.0f, kNone, 0.6f},
        {"climbs out, cover from 25 m", {0.5f, 10, 0.5f}, {30.5f, 50, 0.5f}, 25.0f, kNone, 0.8f},
        {"no horizontal length", {5.5f, 10, 5.5f}, {5.5f, 90, 5.5f}, 0.0f, kNone, 0.0f},
        {"no horizontal length, no cover test", {5.5f, 10, 5.5f}, {5.5f, 90, 5.5f}, 1.0f, kNone, 1.0f},
    };
    for (const Case& c : cases) {
        CaveColumnCache cache = firm_field();
        cache.columns[{c.river[0], c.river[1]}].biome.kind = BiomeKind::River;
        EXPECT_FLOAT_EQ(sample_along_segment(cache, c.start, c.end, 1.5f, c.clear_from), c.reach) << c.what;
    }
}

TEST(CaveColumnCache, RaySamplesLieSixBlocksTimesTheScaleApart) {
    struct Case {
        const char* what;
        std::array<float, 2> origin, dir;
        float scale;
        int32_t first, last;
        std::vector<SegmentCell> cells;
    };
    // The field is 40 high; (12, 0) is river, (18, 0) stands 33 high, (0, 6) 9 high under water 10.
    const Case cases[] = {
        {"east from the origin",
         {0.5f, 0.5f},
         {1, 0},
         1.0f,
         0,
         3,
         {{40, true}, {40, true}, {40, false}, {33, true}}},
        {"a negative scale walks back", {30.5f, 0.5f}, {1, 0}, -1.0f, 1, 2, {{40, true}, {33, true}}},
        {"half steps north", {0.5f, 0.5f}, {0, 1}, 0.5f, 1, 2, {{40, true}, {9, false}}},
        {"an empty range", {0.5f, 0.5f}, {1, 0}, 1.0f, 2, 1, {}},
    };
    for (const Case& c : cases) {
        CaveColumnCache cache = firm_field();
        cache.columns[{12, 0}].biome.kind = BiomeKind::River;
        cache.columns[{18, 0}].height = 33;
        cache.columns[{0, 6}].height = 9;
        cache.columns[{0, 6}].water_level = 10;
        EXPECT_EQ(sample_segment_cells(cache, c.origin, c.dir, c.scale, c.first, c.last), c.cells) << c.what;
    }
}

// Through tunnels over a window of 288-block cells, pinned by a digest of their tunnels: their rays
// are sampled through the ray sampler above.
TEST(CaveColumnCache, ThroughTunnelsOfAWindowKeepTheirShape) {
    uint64_t h = 0xcbf29ce484222325ull;
    int found = 0;
    const auto mix_in = [&](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        h = (h ^ b) * 0x100000001b3ull;
    };
    for (int32_t cz = -5; cz <= 5; ++cz)
        for (int32_t cx = -5; cx <= 5; ++cx)
            if (SharedCaveMouth m = through_tunnel_of_cell(12345, cx, cz)) {
                ++found;
                for (const MouthTunnel& t : m->tunnels) {
                    for (float v : t.start)
                        mix_in(v);
                    for (float v : t.end)
                        mix_in(v);
                    mix_in(t.radius);
                    mix_in(t.height);
                }
            }
    EXPECT_EQ(found, 9);
    EXPECT_EQ(h, 0x404518ec4f8c1f0cull);
}

}  // namespace
}  // namespace mf::world
