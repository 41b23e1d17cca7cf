#include "game/actions/hands_arms.h"

#include "game/actions/actions_state.h"
#include "game/core/arms_reading.h"

namespace mf::game {

HandsArms hands_arms(const HandsState& hands) {
    HandsArms arms;
    arms.swing = hands.melee_swing;
    arms.guard_weight = hands.guard_weight;
    arms.hand_action = hands.hand_action;
    arms.hand_action_time = hands.hand_action_time;
    arms.fists_raised = hands.fist_raise;
    // Punch state 2 is none under way.
    if (hands.punch_state != 2) arms.punch = Punch{hands.punch_index, hands.punch_time};
    arms.throw_item = hands.throw_item;
    arms.throw_time = hands.throw_time;
    arms.throw_released = hands.throw_released != 0;
    return arms;
}

}  // namespace mf::game
