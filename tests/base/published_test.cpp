#include "base/published.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mf::base {
namespace {

// A copy (the save store's, for the loader thread) holds what was published when it was made and
// goes its own way after; a copy over an older value replaces it.
TEST(Published, CopiesTakeASnapshotAndGoTheirOwnWay) {
    Published<std::optional<std::string>> first;
    EXPECT_EQ(first.snapshot(), std::nullopt);
    first.publish("alpha");
    Published<std::optional<std::string>> second(first);
    first.publish("beta");
    EXPECT_EQ(second.snapshot(), "alpha");
    EXPECT_EQ(first.snapshot(), "beta");
    second = first;
    first.publish(std::nullopt);
    EXPECT_EQ(second.snapshot(), "beta");
    second = second;
    EXPECT_EQ(second.snapshot(), "beta");
}

// Threads asking for the same slot at once see one build and one address; each slot builds its
// own value, and a slot once built is never built again.
TEST(OnceSlots, EachSlotIsBuiltOnceWhoeverAsksFirst) {
    OnceSlots<std::string> slots(3);
    ASSERT_EQ(slots.size(), 3u);
    std::atomic<int> builds{0};
    std::vector<const std::string*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            seen[t] = &slots.get(1, [&] {
                ++builds;
                return std::string("middle");
            });
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(builds.load(), 1);
    for (const std::string* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*seen[0], "middle");

    EXPECT_EQ(slots.get(0, [] { return std::string("first"); }), "first");
    EXPECT_EQ(&slots.get(1,
                         [&] {
                             ++builds;
                             return std::string("again");
                         }),
              seen[0]);
    EXPECT_EQ(builds.load(), 1);
}

}  // namespace
}  // namespace mf::base
