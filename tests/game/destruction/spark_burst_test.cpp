// A flare's burst of sparks: what each spark is given and how it draws on the effect list's stream.
#include <gtest/gtest.h>

#include <cmath>

#include "game/destruction/effect_particles.h"

namespace mf::game {
namespace {

TEST(SparkBurst, EachSparkTakesFiveDrawsAndIsThrownAlongTheDirection) {
    const glm::vec3 dir{0.0f, 0.0f, 1.0f}, origin{1.0f, 2.0f, 3.0f};
    const std::array<float, 4> colour{3.0f, 0.4f, 0.2f, 1.0f};
    for (const int n : {0, 1, 7}) {
        EffectStore store, replay;
        spark_burst(dir, origin, colour, store, n, 2.5f, 0.02f);
        ASSERT_EQ(store.particles.size(), size_t(n));
        for (int i = 0; i < n; ++i) {
            const glm::vec3 r{effect_signed(replay), effect_signed(replay), effect_signed(replay)};
            const float r4 = effect_signed(replay), r5 = effect_signed(replay);
            const EffectParticle& p = store.particles[size_t(i)];
            EXPECT_EQ(p.position, origin + 0.02f * dir);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(p.velocity[a], 2.5f * (1.2f * dir[a] + 0.8f * r[a]), 1e-5f) << i;
            EXPECT_EQ(p.size.x, p.size.y);
            EXPECT_NEAR(p.size.z, 0.02f * (0.6f + 0.4f * std::fabs(r4)), 1e-7f);
            EXPECT_NEAR(p.life, 0.5f + 0.4f * std::fabs(r5), 1e-6f);
            EXPECT_EQ(p.color, colour);
            EXPECT_EQ(p.rotation, kIdentityQuat);
            EXPECT_EQ(p.growth, 0.4f);
            EXPECT_EQ(p.gravity, 6.0f);
            EXPECT_EQ(p.drag, 2.0f);
            EXPECT_EQ(p.age, 0.0f);
            EXPECT_EQ(p.pinned, 0);
        }
        EXPECT_EQ(store.rng, replay.rng) << n;  // the stream is written back, five draws a spark
    }
}

}  // namespace
}  // namespace mf::game
