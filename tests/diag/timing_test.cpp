#include "diag/timing.h"

#include <gtest/gtest.h>

namespace {

using namespace mf::diag;

TEST(FrameTiming, AddsOnlyWhileOn) {
    stop_frame_timing();
    add_frame_timing("ms_layout_build", 5);
    EXPECT_FALSE(frame_timings().has_value());

    start_frame_timing();
    add_frame_timing("n_crafts_near", 3);
    add_frame_timing("n_crafts_near", 4);
    add_frame_timing("huge", uint64_t{1} << 63 | 1);
    auto figures = frame_timings();
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->at("n_crafts_near"), 7.0f);
    EXPECT_EQ(figures->at("huge"), 9.223372e18f);
    EXPECT_EQ(figures->count("ms_layout_build"), 0u);

    clear_frame_timings();
    ASSERT_TRUE(frame_timings().has_value());
    EXPECT_TRUE(frame_timings()->empty());
    stop_frame_timing();
    EXPECT_FALSE(frame_timings().has_value());
}

TEST(Clipboard, EveryLineEndBecomesOneLineFeed) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"a\r\nb\nc\r\nd", "a\nb\nc\nd"},
        {"\r\n\r\n", "\n\n"},
        {"lone\rcarriage", "lone\rcarriage"},
        {"end\r", "end\r"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clipboard_text(c.in), c.out) << c.in;
}

TEST(Clipboard, WithoutAVideoSubsystemTheTextIsRefused) {
    auto result = copy_text_to_clipboard("report");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "the clipboard refused the text");
}

}  // namespace
