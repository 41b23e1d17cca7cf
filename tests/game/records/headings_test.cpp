// Headings brought into one turn: the two wraps at their edges, and the turn a dropped piece lies at.
#include "game/records/headings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"

namespace mf::game {
namespace {

using base::kPi;
using base::kTwoPi;

// [0, 2π) from either side; a tiny negative angle rounds up to a full turn, as the float step
// of 2π leaves it.
TEST(Headings, WrapTurnIntoOneTurn) {
    struct Case {
        float in, out;
    };
    for (const Case& k : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{-1.0f, kTwoPi - 1.0f}, Case{kTwoPi, 0.0f},
                          Case{7.0f, 7.0f - kTwoPi}, Case{-7.0f, 2.0f * kTwoPi - 7.0f},
                          Case{3.0f * kTwoPi + 0.5f, 0.5f}, Case{-1e-8f, kTwoPi}}) {
        SCOPED_TRACE(k.in);
        EXPECT_NEAR(wrap_turn(k.in), k.out, 2e-6f);
    }
    EXPECT_EQ(wrap_turn(kTwoPi), 0.0f);
    EXPECT_EQ(wrap_turn(-1e-8f), kTwoPi);
}

// [−π, π): π itself comes back as −π, so a half turn either way is one heading.
TEST(Headings, WrapPiAroundZero) {
    struct Case {
        float in, out;
    };
    for (const Case& k : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{kPi, -kPi},
                          Case{-kPi, -kPi}, Case{1.5f * kPi, -0.5f * kPi}, Case{-1.5f * kPi, 0.5f * kPi},
                          Case{10.0f, 10.0f - 2.0f * kTwoPi}, Case{-10.0f, 2.0f * kTwoPi - 10.0f}}) {
        SCOPED_TRACE(k.in);
        EXPECT_NEAR(wrap_pi(k.in), k.out, 2e-6f);
    }
    EXPECT_EQ(wrap_pi(kPi), -kPi);
}

// 3.3 z + 7.1 x into one turn; the height plays no part.
TEST(Headings, DropSpinFromThePlace) {
    struct Case {
        glm::vec3 at;
        float spin;
    };
    for (const Case& k :
         {Case{{0.0f, 5.0f, 0.0f}, 0.0f}, Case{{0.0f, 0.0f, 1.0f}, 3.3f},
          Case{{1.0f, 9.0f, 0.0f}, 7.1f - kTwoPi}, Case{{-1.0f, 0.0f, 0.0f}, 2.0f * kTwoPi - 7.1f},
          Case{{0.0f, 0.0f, -1.0f}, kTwoPi - 3.3f}, Case{{1.0f, 0.0f, 1.0f}, 10.4f - kTwoPi}}) {
        SCOPED_TRACE(::testing::Message() << k.at.x << " " << k.at.y << " " << k.at.z);
        EXPECT_NEAR(drop_spin(k.at), k.spin, 2e-6f);
    }
}

// Both ground units drop the height; the offset form gives zero where no normal inverse length
// exists (no offset, or one too long to square), the point form its fallback only on one vertical, however
// short the offset.
TEST(Headings, FlatUnits) {
    struct Case {
        float dx, dz;
        glm::vec2 unit;
    };
    for (const Case& k : {Case{3.0f, 4.0f, {0.6f, 0.8f}}, Case{-5.0f, 0.0f, {-1.0f, 0.0f}},
                          Case{0.0f, 0.0f, {0.0f, 0.0f}}, Case{1e20f, 0.0f, {0.0f, 0.0f}}}) {
        SCOPED_TRACE(::testing::Message() << k.dx << " " << k.dz);
        const glm::vec2 u = flat_unit(k.dx, k.dz);
        EXPECT_NEAR(u.x, k.unit.x, 1e-6f);
        EXPECT_NEAR(u.y, k.unit.y, 1e-6f);
    }
    const glm::vec2 toward = flat_unit_toward({1.0f, 0.0f, 1.0f}, {4.0f, 9.0f, 5.0f}, {0.0f, 1.0f});
    EXPECT_NEAR(toward.x, 0.6f, 1e-6f);
    EXPECT_NEAR(toward.y, 0.8f, 1e-6f);
    EXPECT_EQ(flat_unit_toward({1.0f, 0.0f, 1.0f}, {1.0f, 9.0f, 1.0f}, {0.0f, 1.0f}), glm::vec2(0.0f, 1.0f));
    const glm::vec2 short_way = flat_unit_toward({0.0f, 0.0f, 0.0f}, {0.03f, 0.0f, -0.04f}, {0.0f, 1.0f});
    EXPECT_NEAR(short_way.x, 0.6f, 1e-5f);
    EXPECT_NEAR(short_way.y, -0.8f, 1e-5f);
}

}  // namespace
}  // namespace mf::game
