#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/hash.h"
#include "base/num.h"

namespace mf::base {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaturatingCast, Int32FromFloatAndDouble) {
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {kNaN, 0},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {3e9, INT32_MAX},
        {-3e9, INT32_MIN},
        {2147483647.0, INT32_MAX},
        {2147483646.9, 2147483646},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturating_cast<int32_t>(c.in), c.out) << c.in;
        // The same through float, where the value survives the conversion.
        const float f = static_cast<float>(c.in);
        if (static_cast<double>(f) == c.in || c.in != c.in) {
            EXPECT_EQ(saturating_cast<int32_t>(f), c.out) << c.in;
        }
    }
    // The largest float below 2^31 converts exactly; 2^31 itself saturates.
    EXPECT_EQ(saturating_cast<int32_t>(2147483520.0f), 2147483520);
    EXPECT_EQ(saturating_cast<int32_t>(2147483648.0f), INT32_MAX);
}

TEST(SaturatingCast, OtherWidthsAndUnsigned) {
    EXPECT_EQ(saturating_cast<uint8_t>(-1.0f), 0);
    EXPECT_EQ(saturating_cast<uint8_t>(255.9f), 255);
    EXPECT_EQ(saturating_cast<uint8_t>(256.0f), 255);
    EXPECT_EQ(saturating_cast<uint8_t>(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(saturating_cast<int16_t>(-40000.0), INT16_MIN);
    EXPECT_EQ(saturating_cast<uint32_t>(4294967295.5), UINT32_MAX);
    EXPECT_EQ(saturating_cast<uint32_t>(-kInf), 0u);
    EXPECT_EQ(saturating_cast<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(saturating_cast<int64_t>(-9.3e18), INT64_MIN);
    EXPECT_EQ(saturating_cast<int64_t>(9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ(saturating_cast<uint64_t>(1.9e19), UINT64_MAX);
    EXPECT_EQ(saturating_cast<uint64_t>(kNaN), 0u);
    static_assert(saturating_cast<int32_t>(-7.5) == -7);
}

TEST(FloorTo, RoundsDownThenSaturates) {
    EXPECT_EQ(floor_to<int32_t>(-0.5), -1);
    EXPECT_EQ(floor_to<int32_t>(-1.0), -1);
    EXPECT_EQ(floor_to<int32_t>(2.999f), 2);
    EXPECT_EQ(floor_to<int32_t>(kNaN), 0);
    EXPECT_EQ(floor_to<int32_t>(-1e12), INT32_MIN);
}

TEST(Clamp01, KeepsTheUnitRangeAndPassesNaNThrough) {
    struct Case {
        float in, clamp, smooth;
    };
    // smooth01 is t²(3 − 2t) on the clamped t.
    for (const Case& c : {Case{-0.5f, 0.0f, 0.0f}, Case{0.0f, 0.0f, 0.0f}, Case{0.25f, 0.25f, 0.15625f},
                          Case{0.5f, 0.5f, 0.5f}, Case{0.75f, 0.75f, 0.84375f}, Case{1.0f, 1.0f, 1.0f},
                          Case{1.05f, 1.0f, 1.0f}, Case{1.5f, 1.0f, 1.0f}, Case{-INFINITY, 0.0f, 0.0f},
                          Case{INFINITY, 1.0f, 1.0f}}) {
        EXPECT_EQ(clamp01(c.in), c.clamp) << c.in;
        EXPECT_EQ(smooth01(c.in), c.smooth) << c.in;
    }
    EXPECT_TRUE(std::isnan(clamp01(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::signbit(clamp01(-0.0f)));
}

TEST(TotalOrderKey, OrdersEveryFloatAsIeeeTotalOrder) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 11> rising{-nan, -INFINITY, -3.5f, -1.0f,    -tiny, -0.0f,
                                       0.0f, tiny,      1.0f,  INFINITY, nan};
    ASSERT_TRUE(std::signbit(rising[0]) && !std::signbit(rising[10]));
    for (size_t i = 1; i < rising.size(); ++i)
        EXPECT_LT(total_order_key(rising[i - 1]), total_order_key(rising[i])) << i;
    EXPECT_EQ(total_order_key(0.0f), 0);
    EXPECT_EQ(total_order_key(-0.0f), -1);
    EXPECT_EQ(total_order_key(1.0f), 0x3f800000);
    EXPECT_EQ(total_order_key(-1.0f), -0x3f800001);
}

TEST(FloorDivMod, Table) {
    struct Case {
        int32_t a, b, div, mod;
    };
    const Case cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -4, 1},
        {7, -2, -4, -1},
        {-7, -2, 3, -1},
        {-8, 4, -2, 0},
        {8, -4, -2, 0},
        {0, 5, 0, 0},
        {-1, 16, -1, 15},
        {-16, 16, -1, 0},
        {-17, 16, -2, 15},
        {15, 16, 0, 15},
        {INT32_MIN, 16, INT32_MIN / 16, 0},
        {INT32_MIN + 1, 16, -134217728, 1},
        {INT32_MAX, -16, -134217728, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floor_div(c.a, c.b), c.div) << c.a << " / " << c.b;
        EXPECT_EQ(floor_mod(c.a, c.b), c.mod) << c.a << " % " << c.b;
        // The pair always recomposes the dividend.
        EXPECT_EQ(static_cast<int64_t>(c.div) * c.b + c.mod, c.a);
    }
    EXPECT_EQ(floor_div<int64_t>(-1, 32), -1);
    EXPECT_EQ(floor_mod<int64_t>(-33, 32), 31);
    static_assert(floor_mod(-3, 16) == 13);
}

TEST(Hash, Splitmix64KnownVectors) {
    // The first outputs of the splitmix64 generator seeded with 0: the finaliser of k times the
    // golden gamma.
    constexpr uint64_t gamma = 0x9e3779b97f4a7c15ull;
    const std::array<uint64_t, 4> expected = {0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull,
                                              0x06c45d188009454full, 0xf88bb8a8724c81ecull};
    for (uint64_t k = 1; k <= 4; ++k)
        EXPECT_EQ(splitmix64(gamma * k), expected[k - 1]) << k;
    EXPECT_EQ(splitmix64(0), 0u);
}

TEST(Hash, LatticeKeySignExtendsCoordinates) {
    EXPECT_EQ(lattice_key(0, 1, 0), 0x517cc1b727220a95ull);
    EXPECT_EQ(lattice_key(0, 0, 1), 0x9e3779b97f4a7c15ull);
    EXPECT_EQ(lattice_key(0, -1, 0), 0xae833e48d8ddf56bull);  // -0x517cc1b727220a95 mod 2^64
    EXPECT_EQ(lattice_key(0xffull, 0, 0), 0xffull);
    EXPECT_EQ(hash64(5, -3, 9), splitmix64(lattice_key(5, -3, 9)));
}

TEST(Hash, UnitFloatUsesTheTop24Bits) {
    EXPECT_EQ(unit_float(0), 0.0f);
    EXPECT_EQ(unit_float(0x000000ffffffffffull), 0.0f);
    EXPECT_EQ(unit_float(1ull << 40), 0x1p-24f);
    EXPECT_EQ(unit_float(1ull << 63), 0.5f);
    EXPECT_EQ(unit_float(~0ull), 1.0f - 0x1p-24f);
    EXPECT_LT(unit_float(~0ull), 1.0f);
}

// The rotation is to the left and wraps: the bits rotated past the top come back at the bottom.
TEST(Hash, RotatedUnitFloatRotatesLeftFirst) {
    EXPECT_EQ(rotated_unit_float(1, 40), 0x1p-24f);
    EXPECT_EQ(rotated_unit_float(1ull << 24, 39), 0.5f);
    EXPECT_EQ(rotated_unit_float(1ull << 63, 41), 0x1p-24f);
    EXPECT_EQ(rotated_unit_float(0xffffffull, 40), 1.0f - 0x1p-24f);
    EXPECT_EQ(rotated_unit_float(0x8000000000000001ull, 0), unit_float(0x8000000000000001ull));
}

TEST(Hash, Fnv1a64KnownVectors) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Feeding in pieces continues the same hash.
    EXPECT_EQ(fnv1a64("bar", fnv1a64("foo")), fnv1a64("foobar"));
    const std::byte bytes[] = {std::byte{'f'}, std::byte{'o'}, std::byte{'o'},
                               std::byte{'b'}, std::byte{'a'}, std::byte{'r'}};
    EXPECT_EQ(fnv1a64(std::span<const std::byte>(bytes)), 0x85944171f73967e8ull);
    static_assert(fnv1a64("a") == 0xaf63dc4c8601ec8cull);
}

}  // namespace
}  // namespace mf::base
