// The columns round a lavafall: the fall itself, the pool at its foot, and nothing of the lakes
// or pools anywhere within 5 of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "world/hell/hell.h"

namespace mf::world {
namespace {

constexpr uint64_t kFallsWorld = 0x4E11'5EED;

float distance(float ax, float az, float bx, float bz) {
    return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

// Within 5 of a fall with room: lava all the way inside its radius; outside it the pool at its
// foot where the ground lies no lower than a level under the source, else the ground as it is:
// no lake or pool is laid there, as the fall's ground is its own.
TEST(HellLavafalls, RoundAFallOnlyTheFallAndItsPoolShapeTheGround) {
    int falls = 0, pools = 0, bare = 0;
    for (int32_t j = -14; j <= 14; ++j)
        for (int32_t i = -14; i <= 14; ++i) {
            const auto fall = hell_lavafall(kFallsWorld, i, j);
            if (!fall) continue;
            const HellColumnBase s =
                hell_column_base(kFallsWorld, static_cast<int32_t>(fall->x), static_cast<int32_t>(fall->z));
            if (s.solid || s.ceiling - s.floor < 21) continue;
            const auto x0 = static_cast<int32_t>(std::floor(fall->x)),
                       z0 = static_cast<int32_t>(std::floor(fall->z));
            for (int32_t z = z0 - 5; z <= z0 + 5; ++z)
                for (int32_t x = x0 - 5; x <= x0 + 5; ++x) {
                    const float d = distance(float(x), float(z), fall->x, fall->z);
                    if (d >= 5.0f) continue;
                    const HellColumnBase b = hell_column_base(kFallsWorld, x, z);
                    const HellColumn c = hell_column(kFallsWorld, x, z);
                    if (c.platform || b.solid) continue;
                    SCOPED_TRACE(::testing::Message() << x << " " << z << " at " << d);
                    if (d < fall->radius) {
                        ++falls;
                        EXPECT_TRUE(c.lava_column);
                        EXPECT_EQ(c.floor, std::min(s.floor - 2, b.floor));
                        continue;
                    }
                    EXPECT_FALSE(c.lava_column);
                    if (s.floor >= -11 && b.floor >= s.floor - 1) {
                        ++pools;
                        EXPECT_EQ(c.floor, s.floor - 2 - (d < 3.0f ? 1 : 0));
                        EXPECT_EQ(c.lava_level, s.floor - 1);
                    } else {
                        ++bare;
                        EXPECT_EQ(c.floor, b.floor);
                        EXPECT_EQ(c.lava_level, -12);
                    }
                }
        }
    EXPECT_GT(falls, 20);
    EXPECT_GT(pools, 20);
    EXPECT_GT(bare, 20);
}

}  // namespace
}  // namespace mf::world
