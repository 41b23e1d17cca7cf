// What the figure's arms read of the hands: each value from its own field, the punch only while
// one is under way, and the throw's release as a flag.
#include "game/actions/hands_arms.h"

#include <gtest/gtest.h>

#include "game/actions/actions_state.h"
#include "game/core/arms_reading.h"

namespace mf::game {
namespace {

// Every field holds a value of its own, so that one read from its neighbour shows.
TEST(HandsArms, EachPartComesFromItsOwnField) {
    HandsState hands;
    hands.melee_swing.item = 7;
    hands.melee_swing.kind = 3;
    hands.melee_swing.time = 0.31f;
    hands.guard_weight = 0.42f;
    hands.hand_action = 2;
    hands.hand_action_time = 0.53f;
    hands.fist_raise = 0.64f;
    hands.punch_index = 3;
    hands.punch_time = 0.75f;
    hands.punch_state = 1;
    hands.throw_item = 11;
    hands.throw_time = 0.86f;
    hands.throw_released = 1;
    const HandsArms arms = hands_arms(hands);
    EXPECT_EQ(arms.swing.item, 7);
    EXPECT_EQ(arms.swing.kind, 3);
    EXPECT_EQ(arms.swing.time, 0.31f);
    EXPECT_EQ(arms.guard_weight, 0.42f);
    EXPECT_EQ(arms.hand_action, 2);
    EXPECT_EQ(arms.hand_action_time, 0.53f);
    EXPECT_EQ(arms.fists_raised, 0.64f);
    ASSERT_TRUE(arms.punch.has_value());
    EXPECT_EQ(arms.punch->kind, 3);
    EXPECT_EQ(arms.punch->time, 0.75f);
    EXPECT_EQ(arms.throw_item, 11);
    EXPECT_EQ(arms.throw_time, 0.86f);
    EXPECT_TRUE(arms.throw_released);
}

// A punch shows while it swings (state 0) and after its whoosh (1), none in state 2; any release
// value but 0 is a released throw.
TEST(HandsArms, PunchOnlyWhileUnderWayAndAnyReleaseCounts) {
    const struct {
        uint8_t punch_state, throw_released;
        bool punch, released;
    } cases[] = {{0, 0, true, false}, {1, 2, true, true}, {2, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.punch_state));
        HandsState hands;
        hands.punch_state = c.punch_state;
        hands.punch_index = 1;
        hands.throw_released = c.throw_released;
        const HandsArms arms = hands_arms(hands);
        EXPECT_EQ(arms.punch.has_value(), c.punch);
        EXPECT_EQ(arms.throw_released, c.released);
    }
}

}  // namespace
}  // namespace mf::game
