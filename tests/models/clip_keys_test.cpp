// Animation keys: the five- and eight-number forms, and the archive reading them.
#include "models/clip_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/animated.h"

namespace mf::models {
namespace {

TEST(ClipKeys, ShortAndLongForms) {
    const std::vector<float> five = {0.5f, 1, 2, 3, 4};
    EXPECT_EQ(clip_key_from_numbers(five).value(), (ClipKey{0.5f, 1, {2, 3, 4}, {2, 3, 4}}));
    const std::vector<float> eight = {0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(clip_key_from_numbers(eight).value(), (ClipKey{0, 0, {1, 2, 3}, {4, 5, 6}}));
    for (const std::size_t n : {0u, 4u, 6u, 7u, 9u}) {
        const std::vector<float> numbers(n, 1.0f);
        const auto key = clip_key_from_numbers(numbers);
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error().message(), "a key has " + std::to_string(n) + " numbers");
    }
}

TEST(ClipKeys, ArchiveChannelsStopAtTheFirstBadKey) {
    const auto channel = [](const std::string& keys) {
        return base::json::from_text<Channel>(R"({"bone":0,"kind":"position","keys":)" + keys + "}");
    };
    const auto good = channel("[[0,1,2,3,4],[1,0,1,2,3,4,5,6]]");
    ASSERT_TRUE(good) << good.error().chain();
    EXPECT_EQ(good->keys, (std::vector<ClipKey>{{0, 1, {2, 3, 4}, {2, 3, 4}}, {1, 0, {1, 2, 3}, {4, 5, 6}}}));
    const auto bad = channel("[[0,1,2,3,4],[1,0,1,2,3],[2,0,1,2,3,4]]");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().chain().find("a key has 6 numbers"), std::string::npos) << bad.error().chain();
    // Written back, a short key takes its long form.
    EXPECT_EQ(base::json::to_compact(good->keys[0]), "[0.0,1.0,2.0,3.0,4.0,2.0,3.0,4.0]");
}

}  // namespace
}  // namespace mf::models
