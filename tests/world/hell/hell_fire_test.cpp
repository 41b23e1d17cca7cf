#include "world/hell/hell_fire.h"

#include <gtest/gtest.h>

#include <bit>

#include "world/hell/hell.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

uint64_t registered_hell(uint64_t seed) {
    register_world_kind(seed, WorldKind::Hell);
    return seed;
}

// About one cell in six is a candidate; a candidate burns only on open Hellstone, Magma or Ash
// ground above the lava, at the column its hash picks, on the floor.
TEST(HellFires, CandidatesBurnOnlyOnOpenHellstoneMagmaOrAsh) {
    const uint64_t seed = registered_hell(0x4E11'F12E);
    int32_t candidates = 0, fires = 0;
    for (int32_t cz = -40; cz < 40; ++cz) {
        for (int32_t cx = -40; cx < 40; ++cx) {
            const uint64_t f = base::splitmix64(static_cast<uint64_t>(int64_t{cx}) * 0x517cc1b727220a95ull ^
                                                static_cast<uint64_t>(int64_t{cz}) * 0x9e3779b97f4a7c15ull ^
                                                seed ^ 0xEB93DAE7471A514ull);
            const auto point = hell_fire_point(seed, cx, cz);
            if (static_cast<float>(f >> 40) / 16777216.0f > 0.16f) {
                EXPECT_FALSE(point.has_value());
                continue;
            }
            ++candidates;
            const int32_t x = 5 * cx + static_cast<int32_t>(std::rotl(f, 9) % 5);
            const int32_t z = 5 * cz + static_cast<int32_t>(std::rotl(f, 29) % 5);
            const HellColumn c = hell_column(seed, x, z);
            const Block ground = hell_surface_block(seed, c, x, z);
            const bool open =
                !c.solid && !c.lava_column && !c.platform && c.floor < c.ceiling && c.floor >= c.lava_level;
            const bool burns =
                open && (ground == Block::Hellstone || ground == Block::Magma || ground == Block::Ash);
            ASSERT_EQ(point.has_value(), burns) << cx << ", " << cz;
            if (!point) continue;
            ++fires;
            EXPECT_EQ(point->x, static_cast<float>(x) + 0.5f);
            EXPECT_EQ(point->z, static_cast<float>(z) + 0.5f);
            EXPECT_EQ(point->y, static_cast<float>(c.floor));
            EXPECT_EQ(point->hash, f);
        }
    }
    EXPECT_NEAR(candidates / 6400.0, 0.16, 0.02);
    EXPECT_GT(fires, 0);
    EXPECT_LT(fires, candidates);
}

// The per-thread cache holds one seed at a time: switching seeds never answers the old seed's
// points.
TEST(HellFires, TheCacheFollowsTheSeed) {
    const uint64_t a = registered_hell(0x4E11'F12E), b = registered_hell(0x4E11'F12F);
    std::vector<std::optional<HellFirePoint>> first;
    for (int32_t cx = 0; cx < 200; ++cx)
        first.push_back(hell_fire_point(a, cx, 3));
    int32_t differ = 0;
    for (int32_t cx = 0; cx < 200; ++cx) {
        const auto p = hell_fire_point(b, cx, 3);
        differ += p.has_value() != first[cx].has_value() || (p && p->hash != first[cx]->hash);
    }
    EXPECT_GT(differ, 0);
    for (int32_t cx = 0; cx < 200; ++cx) {
        const auto p = hell_fire_point(a, cx, 3);
        ASSERT_EQ(p.has_value(), first[cx].has_value());
        if (p) {
            EXPECT_EQ(p->hash, first[cx]->hash);
        }
    }
}

}  // namespace
}  // namespace mf::world
