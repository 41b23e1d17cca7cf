// The axe help panel: its layout in both states, its fitting to short screens, and what the
// interface root does with it (the craft prompt, the close button, the C key).
#include "ui/axe_help.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/records/slot.h"
#include "playing_ui.h"

namespace mf::ui {
namespace {

AxeHelpView gather_view(uint16_t marked = 7) {
    AxeHelpView v;
    v.needs[0] = {game::item::Stone, 1, "Break small stones and pebbles on the ground"};
    v.needs[1] = {game::item::Log, 1, "Break roots, branches and fallen logs on the ground"};
    v.marked = marked;
    return v;
}

const LaidText* find_text(const AxeHelpLayout& l, std::string_view prefix, ImVec2* at = nullptr) {
    for (const auto& [pos, text] : l.texts)
        if (text.text.starts_with(prefix)) {
            if (at) *at = pos;
            return &text;
        }
    return nullptr;
}

TEST(AxeHelpLayout, GatherStateListsTheNeedsAndTheMarkedLine) {
    PlayingUi ui;
    const Rect screen{0, 0, 1080, 650};
    const float u = 1.0f;
    const AxeHelpLayout l = layout_axe_help(ui.ctx, screen, u, gather_view(), 1.0f);
    EXPECT_FALSE(l.craft);
    EXPECT_TRUE(find_text(l, "hud.axe.gather"));
    EXPECT_FALSE(find_text(l, "hud.axe.can_craft"));
    // Each row: the count, " × " and the name, its hint under it (the stored English text while
    // no translation exists), the icon centred on the row 40u from the panel's left edge.
    ImVec2 stone_at, hint_at;
    ASSERT_TRUE(find_text(l, "1 × Fieldstone", &stone_at) || find_text(l, "1 × ", &stone_at));
    ASSERT_TRUE(find_text(l, "Break small stones and pebbles on the ground", &hint_at));
    EXPECT_EQ(stone_at.x, l.panel.x0 + 66 * u);
    EXPECT_GT(hint_at.y, stone_at.y);
    ASSERT_EQ(l.icons.size(), 2u);
    EXPECT_EQ(l.icons[0].second, game::item::Stone);
    EXPECT_EQ(l.icons[1].second, game::item::Log);
    EXPECT_EQ(l.icons[0].first.x, l.panel.x0 + 40 * u);
    // Two one-line rows are 40u high each: the marked line sits 2 × (40u + 12u) below the content.
    ImVec2 marked_at;
    ASSERT_TRUE(find_text(l, "hud.axe.marked", &marked_at));
    EXPECT_FLOAT_EQ(marked_at.y, l.rule_y + 8 * u + 2 * (40 * u + 12 * u));
    EXPECT_FLOAT_EQ(marked_at.x, l.panel.x0 + 18 * u);
    // The panel: 330u wide, 24u from the right edge, the close button in its top-right corner.
    EXPECT_FLOAT_EQ(l.panel.width(), 330 * u);
    EXPECT_FLOAT_EQ(l.panel.x1, screen.x1 - 24 * u);
    EXPECT_EQ(l.close.center().x, l.panel.x1 - 20 * u);
    EXPECT_FLOAT_EQ(l.close.width(), 22 * u);

    // An entry of item 65535 takes no room; nothing marked says so.
    AxeHelpView one = gather_view(0);
    one.needs[1].item = 0xFFFF;
    const AxeHelpLayout m = layout_axe_help(ui.ctx, screen, u, one, 1.0f);
    EXPECT_EQ(m.icons.size(), 1u);
    ASSERT_TRUE(find_text(m, "hud.axe.nothing", &marked_at));
    EXPECT_FALSE(find_text(m, "hud.axe.marked"));
    EXPECT_FLOAT_EQ(marked_at.y, m.rule_y + 8 * u + 40 * u + 12 * u);
}

TEST(AxeHelpLayout, CraftStateShowsTheHatchetAndItsButton) {
    PlayingUi ui;
    const Rect screen{0, 0, 1280, 720};
    AxeHelpView v;
    v.can_craft = true;
    const float u = 1.2f;
    const AxeHelpLayout l = layout_axe_help(ui.ctx, screen, u, v, 1.0f);
    EXPECT_TRUE(find_text(l, "hud.axe.can_craft"));
    EXPECT_TRUE(find_text(l, "hud.axe.need"));
    EXPECT_FALSE(find_text(l, "hud.axe.marked"));
    ASSERT_EQ(l.icons.size(), 1u);
    EXPECT_EQ(l.icons[0].second, game::item::Hatchet);
    ASSERT_TRUE(l.craft);
    EXPECT_NEAR(l.craft->height(), 32 * u, 1e-3f);
    EXPECT_NEAR(l.craft->x0, l.panel.x0 + 18 * u, 1e-3f);
    EXPECT_NEAR(l.craft->x1, l.panel.x1 - 18 * u, 1e-3f);
    EXPECT_NEAR(l.panel.y1, l.craft->y1 + 14 * u, 1e-3f);
    // Centred 40u above the middle of the screen.
    EXPECT_NEAR((l.panel.y0 + l.panel.y1) / 2, 360 - 40 * u, 0.01f);
}

TEST(AxeHelpLayout, AShortScreenShrinksThePanelAFewTimesAtMost) {
    PlayingUi ui;
    const AxeHelpView v = gather_view();
    const AxeHelpLayout tall = layout_axe_help(ui.ctx, {0, 0, 1080, 650}, 1.0f, v, 1.0f);
    const float h = tall.panel.height();
    // Room for the panel: no change.
    EXPECT_EQ(fit_axe_help(ui.ctx, {0, 0, 1080, 650}, 1.0f, v, 1.0f).scale, 1.0f);
    // A little short: one step, never gentler than 0.95.
    const Rect short_screen{0, 0, 1080, h + 20};
    const AxeHelpLayout fitted = fit_axe_help(ui.ctx, short_screen, 1.0f, v, 1.0f);
    EXPECT_FLOAT_EQ(fitted.scale, 0.95f);
    EXPECT_LE(fitted.panel.height(), short_screen.height() - 24 * fitted.scale);
    // Shorter: steps of the height ratio until it fits.
    const Rect shorter{0, 0, 1080, h * 0.8f};
    const AxeHelpLayout step = fit_axe_help(ui.ctx, shorter, 1.0f, v, 1.0f);
    EXPECT_LT(step.scale, 0.95f);
    EXPECT_GT(step.scale, 0.5f);
    EXPECT_LE(step.panel.height(), shorter.height() - 24 * step.scale);
    // Far too short: four halvings at most, then the panel sits 12u under the top edge.
    const Rect sliver{0, 0, 1080, 40};
    const AxeHelpLayout squeezed = fit_axe_help(ui.ctx, sliver, 1.0f, v, 1.0f);
    EXPECT_FLOAT_EQ(squeezed.scale, 0.0625f);
    EXPECT_FLOAT_EQ(squeezed.panel.y0, 12 * squeezed.scale);
}

// The interface root with the axe help in the snapshot.
struct WithHelp : PlayingUi {
    std::vector<UiAction> frame(const AxeHelpView& view, bool c_key = false, ImVec2 mouse = {-1, -1},
                                bool left = false) {
        ImGuiIO& in = io();
        in.KeysDown[SDL_SCANCODE_C] = c_key;
        in.MousePos = mouse;
        in.MouseDown[0] = left;
        FrameSnapshot snap;
        snap.axe_help = view;
        return draw(snap, 1080, 650, 0.05);
    }
};

bool holds(const std::vector<UiAction>& a, size_t i, const UiAction& want) {
    return i < a.size() && ui_action_eq(a[i], want);
}

TEST(AxeHelpPanel, TheCraftStatePromptsAndTheCKeyCrafts) {
    WithHelp h;
    AxeHelpView craft;
    craft.can_craft = true;
    h.frame(craft);
    EXPECT_TRUE(h.ui.craft_prompt);
    const auto pressed = h.frame(craft, true);
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_TRUE(holds(pressed, 0, action::Click{}));
    EXPECT_TRUE(holds(pressed, 1, action::CraftHatchet{}));

    // The gather state lets play go on: no prompt, and C does nothing here.
    h.frame(gather_view(), false);
    EXPECT_FALSE(h.ui.craft_prompt);
    EXPECT_TRUE(h.frame(gather_view(), true).empty());
    // With the chat input open the panel is not drawn and prompts nothing.
    h.ui.chat_open = true;
    h.frame(craft);
    EXPECT_FALSE(h.ui.craft_prompt);
    h.ui.chat_open = false;
    // Gone from the snapshot: the prompt clears.
    h.frame(craft);
    h.draw(FrameSnapshot{}, 1080, 650, 0.05);
    EXPECT_FALSE(h.ui.craft_prompt);
}

TEST(AxeHelpPanel, TheCloseButtonDismisses) {
    WithHelp h;
    const AxeHelpView v = gather_view();
    const AxeHelpLayout l = layout_axe_help(h.ctx, {0, 0, 1080, 650}, hud_scale({0, 0, 1080, 650}), v, 1.0f);
    const ImVec2 x = l.close.center();
    h.frame(v);
    h.frame(v, false, x);
    h.frame(v, false, x, true);
    const auto released = h.frame(v, false, x, false);
    ASSERT_EQ(released.size(), 2u);
    EXPECT_TRUE(holds(released, 0, action::Click{}));
    EXPECT_TRUE(holds(released, 1, action::DismissAxeHelp{}));
}

}  // namespace
}  // namespace mf::ui
