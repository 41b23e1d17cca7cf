// How far a climb lowers the eye: the dip rises and falls once over the climb's duration, which the
// kind and the height give, as deep as the height gives.
#include "game/avatar/carry.h"

#include <gtest/gtest.h>

namespace mf::game {
namespace {

TEST(ClimbEyeDip, EachClimbDipsOnceOverItsDurationAsDeepAsItsHeight) {
    struct Case {
        const char* what;
        float rise;
        uint8_t kind;
        float duration;
        float depth;
    };
    const Case cases[] = {
        {"a step up", 1.0f, 0, 0.24f, 0.07f},
        {"a step up of exactly 1.5 is still low", 1.5f, 0, 0.24f, 0.07f},
        {"a step up just over 1.5 is high", 1.6f, 0, 0.49f, 0.19f},
        {"a high step up", 2.0f, 0, 0.49f, 0.19f},
        {"a ledge", 1.0f, 1, 0.72f, 0.07f},
        {"a high ledge", 2.0f, 1, 0.72f, 0.19f},
        {"any other climb", 1.0f, 2, 0.86f, 0.07f},
        {"any other high climb", 2.0f, 3, 0.86f, 0.19f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(climb_eye_dip(c.rise, c.kind, 0.0f), 0.0f);
        EXPECT_NEAR(climb_eye_dip(c.rise, c.kind, 0.25f * c.duration), 0.70710678f * c.depth, 1e-6f);
        EXPECT_NEAR(climb_eye_dip(c.rise, c.kind, 0.5f * c.duration), c.depth, 1e-6f);
        EXPECT_NEAR(climb_eye_dip(c.rise, c.kind, c.duration), 0.0f, 1e-6f);
        EXPECT_NEAR(climb_eye_dip(c.rise, c.kind, 3.0f * c.duration), 0.0f, 1e-6f) << "over once done";
    }
}

}  // namespace
}  // namespace mf::game
