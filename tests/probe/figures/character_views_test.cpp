#include "probe/figures/character_views.h"

#include <gtest/gtest.h>

#include <string>

namespace mf::probe {
namespace {

std::string outcome(const Result<void>& r) {
    return r ? "" : r.error().message();
}

TEST(CharacterViews, ValleyNeedsMoreThanSixteenPercent) {
    EXPECT_EQ(outcome(check_valley(0.1600001)), "");
    EXPECT_EQ(outcome(check_valley(0.16)), "The valley must expose considerable world geometry");
    EXPECT_EQ(outcome(check_valley(0.0)), "The valley must expose considerable world geometry");
}

TEST(CharacterViews, ViewToggleChecksEachStep) {
    struct Case {
        int step;
        uint8_t view;
        uint64_t actors;
        uint64_t held;
        const char* error;
    };
    const Case cases[] = {
        {1, 1, 40, 0, ""},
        {1, 0, 40, 3, "The F5 view must render the actor"},  // still first person, actors full
        {1, 1, 0, 0, "The F5 view must render the actor"},
        {2, 2, 0, 0, ""},
        {2, 1, 40, 0, "Second F5 must face the survivor"},
        {3, 0, 12, 3, ""},
        {3, 0, 12, 0, "Third F5 must return to the equipped first-person view"},
        {3, 1, 12, 3, "Third F5 must return to the equipped first-person view"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(check_view_toggle(c.step, c.view, c.actors, c.held)), c.error)
            << c.step << " " << int(c.view) << " " << c.actors;
}

}  // namespace
}  // namespace mf::probe
