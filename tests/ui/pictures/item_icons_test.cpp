// The shared painters: which atlas cell an icon comes from, the fitted text's shrinking, the
// short duration text, and the model icon order.
#include "ui/pictures/item_icons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/toolkit/fonts.h"

namespace mf::ui {
namespace {

TEST(ItemIconCell, LargeFromSixtyFourPixelsAndHalfCellsBelow) {
    // Icon 7: large cell (1, 1); small half-cell at column 3.5 and row 124 of the whole atlas,
    // the first row of the half-size picture.
    const IconCell large = item_icon_cell(7, 64.0f, 1.0f);
    EXPECT_FALSE(large.small);
    EXPECT_FLOAT_EQ(large.uv0.x, 1.0f / 6);
    EXPECT_FLOAT_EQ(large.uv0.y, 1.0f / 124);
    EXPECT_FLOAT_EQ(large.uv1.x, 2.0f / 6);
    const IconCell small = item_icon_cell(7, 63.0f, 1.0f);
    EXPECT_TRUE(small.small);
    EXPECT_FLOAT_EQ(small.uv0.x, 3.5f / 6);
    EXPECT_FLOAT_EQ(small.uv0.y, 0.0f);
    EXPECT_FLOAT_EQ(small.uv1.y, 0.5f / 62);
    // Icon 30 sits on the third half-row of the small picture; pixels per point count.
    EXPECT_FLOAT_EQ(item_icon_cell(30, 40.0f, 1.0f).uv0.y, 1.0f / 62);
    EXPECT_FALSE(item_icon_cell(30, 40.0f, 1.6f).small);
}

TEST(FormatDurationShort, MinutesWholeAndTenths) {
    struct Case {
        float t;
        const char* text;
    };
    for (const Case c : {Case{65, "1:05"}, Case{60, "1:00"}, Case{59.5f, "59.5 s"}, Case{12, "12 s"},
                         Case{12.5f, "12.5 s"}, Case{0, "0 s"}, Case{600, "10:00"}, Case{1.5f, "1.5 s"}}) {
        EXPECT_EQ(format_duration_short(c.t), c.text) << c.t;
    }
    EXPECT_EQ(format_duration_short(std::nanf("")), "nan s");
}

TEST(FittedText, ShrinksByEightPercentStepsDownToEightAndAHalf) {
    UiContext ctx;
    ctx.textures.upload = [](std::string_view, uint32_t, uint32_t, std::span<const uint8_t>) { return 1u; };
    ASSERT_TRUE(build_font_atlas(ctx, font_definitions()));
    const Font f{Family::MorrowfenBody, 12.0f};
    const std::string text = "A rather long line of text for a narrow column";
    EXPECT_FLOAT_EQ(fitted_text_size(ctx, text, f, 10'000.0f), 12.0f);
    EXPECT_FLOAT_EQ(fitted_text_size(ctx, text, f, 1.0f), 8.5f);
    // Just narrower than the text at 12 points: one step.
    const float w12 = text_size(ctx, f, text).x;
    EXPECT_FLOAT_EQ(fitted_text_size(ctx, text, f, w12 - 0.01f), 12.0f * 0.92f);
    const float w11 = text_size(ctx, {f.family, 12.0f * 0.92f}, text).x;
    EXPECT_NEAR(fitted_text_size(ctx, text, f, w11 - 0.01f), 12.0f * 0.92f * 0.92f, 1e-4);
}

TEST(ModelIconIndex, VehiclesThenSpacecraftFromFiveHundredAndFour) {
    const auto& names = model_icon_index();
    ASSERT_EQ(names.size(), 235u);
    EXPECT_EQ(names[0], "vehicle:city_hatch");
    EXPECT_EQ(names[123], "craft:wasp");
    EXPECT_EQ(names[234], "craft:astrolabe");
    EXPECT_EQ(model_icon("vehicle:city_hatch"), uint16_t(504));
    EXPECT_EQ(model_icon("craft:astrolabe"), uint16_t(738));
    EXPECT_EQ(model_icon("vehicle:unicycle"), std::nullopt);
    // A manifest that does not read gives no icons at all.
    for (const char* bad : {"", "[]", "{\"icons\": 3}", "{\"icons\": [\"a\", 1]}", "{\"size\": 96"})
        EXPECT_TRUE(read_model_icon_manifest(bad).empty()) << bad;
    EXPECT_EQ(read_model_icon_manifest("{\"size\":96,\"icons\":[\"craft:x\"]}"),
              std::vector<std::string>{"craft:x"});
}

}  // namespace
}  // namespace mf::ui
