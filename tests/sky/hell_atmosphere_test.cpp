#include "sky/hell_atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/hell/hell.h"

namespace mf::sky {
namespace {

constexpr uint64_t kSeed = 0x48454c4cull;

TEST(HellAtmosphere, LayersFollowLavaAndFire) {
    const AmbienceLayers a = hell_ambience(kSeed, glm::vec3(100.5f, 60.0f, 100.5f), 0.5f);
    EXPECT_EQ(a[0].name, "amb_hell");
    EXPECT_FLOAT_EQ(a[0].volume, 0.375f);
    EXPECT_EQ(a[2].name, "amb_cave");
    EXPECT_FLOAT_EQ(a[2].volume, 0.06f);
    for (size_t i = 5; i < kAmbienceSlots; ++i) {
        EXPECT_TRUE(a[i].name.empty());
        EXPECT_EQ(a[i].volume, 0.0f);
    }
    // Standing 15 blocks above a lava surface gives 0.85 · 0.25 of the factor.
    for (int32_t x = 0; x < 2000; x += 7) {
        const world::HellColumn c = world::hell_column(kSeed, x, 0);
        if (c.solid || c.lava_column || c.floor >= c.ceiling || c.floor >= c.lava_level) continue;
        // Only lava at the listener's own column may be the nearest: check the result is at most that.
        const AmbienceLayers near = hell_ambience(kSeed, glm::vec3(float(x), float(c.lava_level) + 15.0f, 0.0f), 1.0f);
        EXPECT_NEAR(near[1].volume, 0.85f * 0.25f, 1e-5f) << x;
        break;
    }
    // Far above everything no lava is heard.
    EXPECT_EQ(hell_ambience(kSeed, glm::vec3(0.0f, 5000.0f, 0.0f), 1.0f)[1].volume, 0.0f);
}

TEST(HellAtmosphere, MotesDriftAroundTheEye) {
    const glm::vec3 eye(10.0f, 60.0f, -4.0f);
    std::vector<models::PosedPart> a, b;
    hell_motes(eye, 3.0f, a);
    hell_motes(eye, 3.0f, b);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    size_t embers = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].model, b[i].model);
        EXPECT_EQ(a[i].packed_material, 41u);
        EXPECT_EQ(a[i].shape, 0);
        const glm::vec3 p(a[i].model[3]);
        const float d = std::sqrt((p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y) + (p.z - eye.z) * (p.z - eye.z));
        EXPECT_GE(d, 0.6f);
        EXPECT_LT(d, 15.0f);
        if (a[i].tint.r > 1.0f) ++embers;  // embers glow above 1, ash is dark
    }
    EXPECT_GT(embers, 0u);
    EXPECT_LT(embers, a.size());
    // A second later the motes have moved.
    std::vector<models::PosedPart> later;
    hell_motes(eye, 4.0f, later);
    EXPECT_NE(later.front().model, a.front().model);
}

}  // namespace
}  // namespace mf::sky
