// The ground-cover patches of grassland: grass with patches of wheat, golden grass and heather.
#include <gtest/gtest.h>

#include <array>

#include "base/hash.h"
#include "world/biomes/plant_spots.h"

namespace mf::world {
namespace {

constexpr uint64_t kCoverSeed = 0x51de'9a7c;

TEST(SurfacePatches, KindsFormPatchesThatCoverageWidens) {
    struct Tally {
        std::array<int, 4> kinds{};
        int same_as_neighbour = 0;
        int columns = 0;
    };
    const auto tally = [](float coverage) {
        Tally t;
        for (int32_t z = -150; z < 150; z += 2)
            for (int32_t x = -150; x < 150; x += 2) {
                const SurfacePatch p = surface_patch_at(kCoverSeed, x, z, base::hash64(7, x, z), coverage);
                EXPECT_LE(p.kind, 3);
                EXPECT_EQ(p.kind != 0, p.coverage > 0.55f) << x << ", " << z;
                EXPECT_GE(p.coverage, 0.0f);
                EXPECT_LE(p.coverage, 1.0f);
                const SurfacePatch next =
                    surface_patch_at(kCoverSeed, x + 1, z, base::hash64(7, x + 1, z), coverage);
                ++t.kinds[p.kind];
                ++t.columns;
                t.same_as_neighbour += p.kind == next.kind ? 1 : 0;
            }
        return t;
    };
    const Tally bare = tally(0.0f);
    const Tally wide = tally(0.4f);
    for (const Tally* t : {&bare, &wide}) {
        for (int k = 0; k < 4; ++k)
            EXPECT_GT(t->kinds[k], 0) << "kind " << k;
        EXPECT_GT(t->same_as_neighbour, t->columns * 4 / 5) << "patches, not speckle";
    }
    // Without extra coverage grass holds most of the ground; 0.4 gives most of it to the patches.
    EXPECT_GT(bare.kinds[0], bare.columns / 2);
    EXPECT_LT(wide.kinds[0], wide.columns / 3);
}

}  // namespace
}  // namespace mf::world
