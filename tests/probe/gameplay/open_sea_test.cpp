#include "probe/gameplay/open_sea.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "world/gen/surveys/river_survey.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

constexpr uint64_t kSeaSeed = 0x3A7E'5001;   // Biomes; open sea beyond the island window
constexpr uint64_t kFlatSeed = 0x3A7E'5003;  // flat dry land everywhere

TEST(OpenSeaSpot, EqualOpennessKeepsTheLastCandidateAndLandHasNone) {
    world::register_world_kind(kSeaSeed, world::WorldKind::Biomes);
    // Far out every candidate is open sea of openness 1: the last one, bearing 23 at 200 m, wins.
    const std::array<float, 3> reef{8000.0f, 5.0f, 8000.0f};
    const auto spot = find_open_sea_spot(kSeaSeed, reef);
    ASSERT_TRUE(spot);
    const float a = 23.0f * base::kTwoPi / 24.0f;
    EXPECT_EQ((*spot)[0], reef[0] + std::cos(a) * 200.0f);
    EXPECT_EQ((*spot)[1], reef[1]);
    EXPECT_EQ((*spot)[2], reef[2] + std::sin(a) * 200.0f);

    world::register_world_kind(kFlatSeed, world::WorldKind::Islands);
    world::GeneratorOptions flat;
    flat.world_type = world::WorldType::Flat;
    world::register_world_settings(kFlatSeed, flat);
    EXPECT_FALSE(is_open_sea(kFlatSeed, reef));
    EXPECT_FALSE(find_open_sea_spot(kFlatSeed, reef));
}

TEST(OpenSeaSpot, ByACoastTheMostOpenCandidateWins) {
    world::register_world_kind(kSeaSeed, world::WorldKind::Biomes);
    // Walk out from the origin until some candidates are open sea and some are not.
    for (float r = 0.0f; r < 6000.0f; r += 250.0f) {
        const std::array<float, 3> reef{r, 3.0f, 0.5f * r};
        int open = 0, closed = 0;
        bool differ = false;
        std::optional<std::array<float, 3>> first;
        for (int b = 0; b < 24; ++b) {
            const float a = static_cast<float>(b) * base::kTwoPi / 24.0f;
            for (const float d : {30.0f, 60.0f, 100.0f, 150.0f, 200.0f}) {
                const std::array<float, 3> c{reef[0] + std::cos(a) * d, reef[1], reef[2] + std::sin(a) * d};
                if (!is_open_sea(kSeaSeed, c)) {
                    ++closed;
                    continue;
                }
                ++open;
                if (!first) first = c;
                differ = differ || world::compare_wave_openness(kSeaSeed, c, *first) != 0;
            }
        }
        if (open == 0 || closed == 0 || !differ) continue;
        const auto spot = find_open_sea_spot(kSeaSeed, reef);
        ASSERT_TRUE(spot);
        EXPECT_TRUE(is_open_sea(kSeaSeed, *spot));
        for (int b = 0; b < 24; ++b) {
            const float a = static_cast<float>(b) * base::kTwoPi / 24.0f;
            for (const float d : {30.0f, 60.0f, 100.0f, 150.0f, 200.0f}) {
                const std::array<float, 3> c{reef[0] + std::cos(a) * d, reef[1], reef[2] + std::sin(a) * d};
                if (is_open_sea(kSeaSeed, c)) {
                    EXPECT_NE(world::compare_wave_openness(kSeaSeed, c, *spot),
                              std::strong_ordering::greater);
                }
            }
        }
        return;
    }
    FAIL() << "no coast with open and closed candidates of differing openness";
}

}  // namespace
}  // namespace mf::probe
