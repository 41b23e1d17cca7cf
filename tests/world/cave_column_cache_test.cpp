#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mf::world
