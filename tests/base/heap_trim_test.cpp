#include "base/heap_trim.h"

#include <gtest/gtest.h>

#include <chrono>

namespace mf::base {
namespace {

using std::chrono::milliseconds;

// Busy: every busy period. Still: only once an idle period has passed since the last trim.
TEST(HeapTrim, TrimsOftenWhileWorkIsNotedAndRarelyWhenStill) {
    const TrimCadence cadence;
    struct Case {
        int since_work;
        int since_trim;
        bool due;
    };
    const Case cases[] = {
        {0, 99, false},      {0, 100, true},       {1999, 100, true},    {2000, 100, false},
        {2000, 9999, false}, {60000, 9999, false}, {60000, 10000, true}, {1999, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim_due(cadence, milliseconds(c.since_work), milliseconds(c.since_trim)), c.due)
            << "work " << c.since_work << " ms ago, trim " << c.since_trim << " ms ago";
}

}  // namespace
}  // namespace mf::base
