// Rows of sectioned text: the chat suggestions' rows and how a row lays out its sections.
#include "ui/toolkit/text_rows.h"

#include <gtest/gtest.h>

#include "ui/hud/chat_line.h"
#include "ui/playing_ui.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

struct Section {
    std::string text;
    Family family;
    float size;
    Rgba color;
};

void expect_sections(const TextRow& row, const std::vector<Section>& want) {
    ASSERT_EQ(row.sections.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const TextSection& got = row.sections[i];
        EXPECT_EQ(got.text, want[i].text);
        EXPECT_EQ(got.font.family, want[i].family);
        EXPECT_FLOAT_EQ(got.font.size, want[i].size);
        EXPECT_EQ(got.color, want[i].color);
    }
}

constexpr auto kMono = Family::Monospace;
constexpr auto kProp = Family::Proportional;

// The command, then a space and the hint, then a new line with the description; each part is
// there only when the suggestion has it. Sizes follow the scale down to their minimums.
TEST(SuggestionRows, SectionsFollowTheSuggestionAndTheScale) {
    const struct {
        SuggestionItem item;
        float s;
        std::vector<Section> want;
    } cases[] = {
        {{"/help", "", ""}, 1.0f, {{"/help", kMono, 12.5f, kChatInfo}}},
        {{"/time", "<dawn|noon>", ""},
         2.0f,
         {{"/time ", kMono, 25.0f, kChatInfo}, {"<dawn|noon>", kMono, 22.0f, kChatResult}}},
        {{"/list", "", "Every command"},
         1.0f,
         {{"/list", kMono, 12.5f, kChatInfo}, {"\nEvery command", kProp, 10.5f, kChatResult}}},
        // At half scale each size stops at its minimum: 10, 9 and 9 points, not 6.25, 5.5 and 5.25.
        {{"/tp", "<x y z>", "Teleport"},
         0.5f,
         {{"/tp ", kMono, 10.0f, kChatInfo},
          {"<x y z>", kMono, 9.0f, kChatResult},
          {"\nTeleport", kProp, 9.0f, kChatResult}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.command);
        const SuggestionItem items[] = {c.item};
        const std::vector<TextRow> rows = suggestion_rows(items, 0, 0, c.s, 300.0f);
        ASSERT_EQ(rows.size(), 1u);
        expect_sections(rows[0], c.want);
        EXPECT_FLOAT_EQ(rows[0].wrap, 300.0f);
    }
}

// The chosen row is found by its place in the whole list: the window's offset plus its index.
TEST(SuggestionRows, TheChosenRowCountsFromTheWindowOffset) {
    const SuggestionItem items[] = {{"/a", "", ""}, {"/b", "", ""}, {"/c", "", ""}};
    const struct {
        size_t offset, selected;
        std::vector<bool> chosen;
    } cases[] = {{0, 1, {false, true, false}},
                 {5, 6, {false, true, false}},
                 {5, 1, {false, false, false}},
                 {2, 4, {false, false, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset * 100 + c.selected);
        const std::vector<TextRow> rows = suggestion_rows(items, c.offset, c.selected, 1.0f, 0.0f);
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].sections[0].color, c.chosen[i] ? kChatInfo : kChatSaid);
    }
    EXPECT_TRUE(suggestion_rows({}, 0, 0, 1.0f, 300.0f).empty());
}

// Sections on one line sit side by side under the tallest; a line break puts the next under
// them at the left, wrapped at the row's width.
TEST(TextRows, SectionsShareALineUntilABreak) {
    PlayingUi u;
    const Font big{kMono, 25.0f}, small{kMono, 11.0f}, body{kProp, 10.5f};
    const std::string words = "a description long enough to wrap at least once in the width";
    const TextRow row{
        {{"/cmd ", big, kChatInfo}, {"<hint>", small, kChatResult}, {"\n" + words, body, kChatResult}},
        120.0f};
    const ImVec2 cmd = text_size(u.ctx, big, "/cmd ");
    const ImVec2 hint = text_size(u.ctx, small, "<hint>");
    const ImVec2 wrapped = text_size(u.ctx, body, words, 120.0f);
    ASSERT_GT(wrapped.y, row_height(u.ctx, body) * 1.5f);
    const ImVec2 size = text_row_size(u.ctx, row);
    EXPECT_FLOAT_EQ(size.y, std::max(cmd.y, hint.y) + wrapped.y);
    EXPECT_FLOAT_EQ(size.x, std::max(cmd.x + hint.x, wrapped.x));
}

// A hint too long for what is left of the command's line keeps the words that fit there and
// carries on at the row's left edge, so it stays inside the row's width.
TEST(TextRows, WrappedTextGoesOnAtTheLeft) {
    PlayingUi u;
    const Font command{kMono, 12.5f}, hint{kMono, 11.0f};
    const std::string rest = "dawn|day|noon|dusk|night|midnight|HH:MM|pause|resume";
    const TextRow row{{{"/time ", command, kChatInfo}, {"[set] " + rest, hint, kChatResult}}, 320.0f};
    const float after = row.wrap - text_size(u.ctx, command, "/time ").x;
    ASSERT_LE(text_size(u.ctx, hint, "[set]").x, after);
    ASSERT_GT(text_size(u.ctx, hint, rest).x, after);
    ASSERT_LE(text_size(u.ctx, hint, rest).x, row.wrap);
    const ImVec2 size = text_row_size(u.ctx, row);
    EXPECT_LE(size.x, row.wrap);
    EXPECT_FLOAT_EQ(size.y,
                    std::max(row_height(u.ctx, command), row_height(u.ctx, hint)) + row_height(u.ctx, hint));
}

// A launcher message line: the key's text in the launcher's body face, Cream when emphasised,
// wrapped 36s short of the width; at half scale the size stops at 8 points.
// Each value's key is the prefix, the value and the suffix, translated, in order.
TEST(OptionLabels, EachValueTranslatesItsOwnKey) {
    set_text_source({[](std::string_view k) { return "<" + std::string(k) + ">"; }});
    const std::array<std::string_view, 3> values{"easy", "normal", "hard"};
    EXPECT_EQ(option_labels(values, "menu.create.difficulty_", "_hint"),
              (std::vector<std::string>{"<menu.create.difficulty_easy_hint>",
                                        "<menu.create.difficulty_normal_hint>",
                                        "<menu.create.difficulty_hard_hint>"}));
    EXPECT_EQ(option_labels(std::span(values).first(1), "menu.create.ores_"),
              std::vector<std::string>{"<menu.create.ores_easy>"});
    EXPECT_TRUE(option_labels({}, "menu.create.time_").empty());
    set_text_source({});
}

// An inventory text row: a heading in "Morrowfen body", any other line in the proportional face,
// each in its own colour and wrapped at 320s; at small scales both sizes stop at 9 points.
TEST(InventoryTextRows, HeadingsAndLinesTakeTheirFaceAndWrap) {
    const Rgba gold = opaque(240, 185, 112), grey = opaque(177, 195, 198);
    const InventoryTextItem items[] = {{true, "Log", gold}, {false, "Wood  ·  Stacks to 64", grey}};
    const struct {
        float s;
        float heading, line, wrap;
    } cases[] = {{1.0f, 13.0f, 12.0f, 320.0f}, {2.0f, 26.0f, 24.0f, 640.0f}, {0.5f, 9.0f, 9.0f, 160.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        const std::vector<TextRow> rows = inventory_text_rows(items, c.s);
        ASSERT_EQ(rows.size(), 2u);
        expect_sections(rows[0], {{"Log", Family::MorrowfenBody, c.heading, gold}});
        expect_sections(rows[1], {{"Wood  ·  Stacks to 64", kProp, c.line, grey}});
        for (const TextRow& row : rows)
            EXPECT_FLOAT_EQ(row.wrap, c.wrap);
    }
    EXPECT_TRUE(inventory_text_rows({}, 1.0f).empty());

    // A key line longer than the wrap takes more than one line and stays inside it.
    PlayingUi u;
    const std::string keys =
        "Click: a stack · Right click: one · Shift: into the backpack · 1–9: to the hotbar";
    const InventoryTextItem long_line[] = {{false, keys, grey}};
    const TextRow row = inventory_text_rows(long_line, 1.0f)[0];
    const Font body{kProp, 12.0f};
    ASSERT_GT(text_size(u.ctx, body, keys).x, 320.0f);
    const ImVec2 size = text_row_size(u.ctx, row);
    EXPECT_LE(size.x, 320.0f);
    EXPECT_GT(size.y, 1.5f * row_height(u.ctx, body));
}

TEST(LauncherMessageRows, OneRowPerMessageInItsEmphasis) {
    const LauncherMessageItem items[] = {{"launcher.crash.always", true}, {"launcher.crash.attach", false}};
    const std::vector<TextRow> rows = launcher_message_rows(items, 2.0f, 600.0f);
    ASSERT_EQ(rows.size(), 2u);
    expect_sections(rows[0], {{"launcher.crash.always", Family::TovalinBody, 26.0f, opaque(254, 242, 211)}});
    expect_sections(rows[1], {{"launcher.crash.attach", Family::TovalinBody, 26.0f, opaque(176, 186, 230)}});
    EXPECT_FLOAT_EQ(rows[0].wrap, 600.0f - 72.0f);
    const std::vector<TextRow> small = launcher_message_rows(items, 0.5f, 600.0f);
    EXPECT_FLOAT_EQ(small[1].sections[0].font.size, 8.0f);
    EXPECT_TRUE(launcher_message_rows({}, 1.0f, 600.0f).empty());
    EXPECT_TRUE(suggestion_rows({}, 0, 0, 1.0f, 600.0f).empty());
}

}  // namespace
}  // namespace mf::ui
