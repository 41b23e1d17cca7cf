// How far a climb lowers the eye: the dip rises and falls once over the climb's duration, which the
// kind and the height give, as deep as the height gives; and what the gun reads of the body.
#include "game/avatar/carry.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/avatar/avatar_state.h"
#include "game/avatar/motion/motion_state.h"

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

// The footing under the gun: any deck value but 0 stands on a deck, the swim weight as it is, and
// the dip of the climb under way by its height from start to end (not from the middle of its path
// nor turned over), its kind and its time; none without a climb.
TEST(GunFooting, ReadsTheDeckTheSwimAndTheClimbUnderWay) {
    struct Case {
        const char* what;
        uint8_t on_deck;
        float swim;
        std::optional<ClimbPlan> climb;
        bool deck;
        float dip;
    };
    ClimbPlan high;
    high.start = {3.0f, 10.0f, 1.0f};
    high.mid = {3.0f, 11.9f, 1.2f};
    high.end = {3.0f, 12.0f, 1.5f};
    high.kind = 0;
    high.time = 0.245f;  // half of a high step's 0.49 s: the deepest point
    ClimbPlan ledge = high;
    ledge.end.y = 11.0f;
    ledge.kind = 1;
    ledge.time = 0.18f;  // a quarter of a ledge's 0.72 s
    const Case cases[] = {
        {"standing", 0, 0.0f, std::nullopt, false, 0.0f},
        {"on a deck, half swimming", 2, 0.5f, std::nullopt, true, 0.0f},
        {"a high step up at its deepest", 1, 0.25f, high, true, 0.19f},
        {"a low ledge a quarter through", 0, 1.0f, ledge, false, 0.70710678f * 0.07f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvatarState avatar;
        avatar.on_deck = c.on_deck;
        avatar.swim_weight = c.swim;
        avatar.climb = c.climb;
        const GunFooting f = gun_footing(avatar);
        EXPECT_EQ(f.on_deck, c.deck);
        EXPECT_EQ(f.swim_weight, c.swim);
        EXPECT_NEAR(f.climb_dip, c.dip, 1e-6f);
    }
}

// The carry takes the item, the aim and the clock given and the avatar's own speed and gait, each
// into its place.
TEST(GunCarry, TakesTheAvatarsSpeedAndGaitBesideTheItemAimAndClock) {
    AvatarState avatar;
    avatar.speed = 3.5f;
    avatar.gait_phase = 0.25f;
    avatar.gait_weight = 0.75f;
    const GunCarry c = gun_carry(avatar, Slot(42), 0.6f, 81.5f);
    EXPECT_EQ(c.held, Slot(42));
    EXPECT_EQ(c.aim, 0.6f);
    EXPECT_EQ(c.speed, 3.5f);
    EXPECT_EQ(c.gait_phase, 0.25f);
    EXPECT_EQ(c.gait_weight, 0.75f);
    EXPECT_EQ(c.clock, 81.5f);
}

}  // namespace
}  // namespace mf::game
