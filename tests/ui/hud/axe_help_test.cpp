// The axe help panel: its layout in both states, its fitting to short screens, and what the
// interface root does with it (the craft prompt, the close button, the C key).
#include "ui/hud/axe_help.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/records/items/item_names.h"
#include "game/records/items/slot.h"
#include "ui/hud/hud_paint.h"
#include "ui/hud/hud_panels.h"
#include "ui/painted.h"
#include "ui/playing_ui.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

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

// The wrap widths and the title's size: the kicker wraps at max(W − 62u, 40), the title and the
// marked line at max(W − 36u, 40), the rows at max(W − 84u, 40), with W = max(min(330u,
// screen width − 24u), 120); the title is in the display face at 21u.
TEST(AxeHelpLayout, WrapWidthsAndTheTitlesSize) {
    PlayingUi ui;
    struct Case {
        float width, u;
        float kicker, title, rows;
    };
    for (const Case c : {Case{1080, 1.0f, 268, 294, 246}, Case{1080, 1.2f, 321.6f, 352.8f, 295.2f},
                         Case{300, 1.0f, 214, 240, 192}, Case{168, 2.0f, 40, 48, 40}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.u);
        const AxeHelpLayout l = layout_axe_help(ui.ctx, {0, 0, c.width, 650}, c.u, gather_view(), 1.0f);
        const LaidText* kicker = find_text(l, "hud.axe.kicker");
        const LaidText* title = find_text(l, "hud.axe.gather");
        const LaidText* marked = find_text(l, "hud.axe.marked");
        const LaidText* hint = find_text(l, "Break small stones");
        ASSERT_TRUE(kicker && title && marked && hint);
        EXPECT_NEAR(kicker->wrap, c.kicker, 1e-3f);
        EXPECT_NEAR(title->wrap, c.title, 1e-3f);
        EXPECT_NEAR(marked->wrap, c.title, 1e-3f);
        EXPECT_NEAR(hint->wrap, c.rows, 1e-3f);
        EXPECT_EQ(title->font.family, Family::MorrowfenDisplay);
        EXPECT_NEAR(title->font.size, 21 * c.u, 1e-4f);
    }
}

// A craft row taller than 40u (its texts wrapped on a narrow screen) is name + 4u + need high: the
// need line 4u under the name, the icon at the row's middle, the button 12u under the row.
TEST(AxeHelpLayout, ATallCraftRowPushesTheButtonDown) {
    PlayingUi ui;
    AxeHelpView v;
    v.can_craft = true;
    const float u = 2.0f;
    const AxeHelpLayout l = layout_axe_help(ui.ctx, {0, 0, 168, 2000}, u, v, 1.0f);
    ImVec2 need_at;
    const LaidText* need = find_text(l, "hud.axe.need", &need_at);
    ASSERT_TRUE(need);
    ASSERT_EQ(l.icons.size(), 1u);
    ASSERT_TRUE(l.craft);
    const float top = l.rule_y + 8 * u;  // the row's top, where the name sits
    const float name_h = need_at.y - 4 * u - top;
    const float h = name_h + 4 * u + need->size.y;
    ASSERT_GT(h, 40 * u);
    EXPECT_NEAR(l.icons[0].first.y, top + h / 2, 1e-3f);
    EXPECT_NEAR(l.craft->y0, top + h + 12 * u, 1e-3f);
}

// The separator rule: a line of width 1 in (62, 85, 90) from the panel's left edge + 18u to its
// right edge − 18u at rule_y.
TEST(AxeHelpPanel, TheSeparatorRule) {
    WithHelp h;
    const AxeHelpView v = gather_view();
    const Rect screen{0, 0, 1080, 650};
    const float s = hud_scale(screen);
    const AxeHelpLayout l = layout_axe_help(h.ctx, screen, s, v, 1.0f);
    h.frame(v);
    ImGui::SetCurrentContext(h.ctx.imgui);
    begin_ui_frame(h.ctx, 1080, 650, h.time);
    FrameSnapshot snap;
    snap.axe_help = v;
    draw_ui(h.ui, h.ctx, snap);
    gpu::UiDrawList frame;
    end_ui_frame(h.ctx, frame);
    h.time += 0.05;
    begin_ui_frame(h.ctx, 1080, 650, h.time);
    Painter::root(h.ctx).segment({l.panel.x0 + 18 * s, l.rule_y}, {l.panel.x1 - 18 * s, l.rule_y}, 1.0f,
                                 opaque(62, 85, 90));
    gpu::UiDrawList rule;
    end_ui_frame(h.ctx, rule);
    h.time += 0.05;
    EXPECT_TRUE(painted_within(rule.vertices, frame.vertices));
}

// One frame of the hatchet objective card alone on a `width` × 650 screen at scale 1.
gpu::UiDrawList objective_card(PlayingUi& ui, float width, const HatchetObjectiveView& v) {
    ImGui::SetCurrentContext(ui.ctx.imgui);
    begin_ui_frame(ui.ctx, width, 650, ui.time);
    draw_hatchet_objective(ui.ctx, {0, 0, width, 650}, 1.0f, v);
    gpu::UiDrawList l;
    end_ui_frame(ui.ctx, l);
    ui.time += 0.05;
    return l;
}

Rect box_of_colour(const gpu::UiDrawList& l, uint32_t colour, float min_x = -1e9f) {
    Rect b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const gpu::UiVertex& x : l.vertices)
        if (x.rgba == colour && x.x > min_x)
            b = {std::min(b.x0, x.x), std::min(b.y0, x.y), std::max(b.x1, x.x), std::max(b.y1, x.y)};
    return b;
}

// The hatchet objective card hangs under the key hints, lined up with them: 252 wide, its right
// edge 22 in from the screen's, its top at 60; on a screen too narrow for that it keeps 22 clear on
// both sides. Its texts (kicker, title 2 under it, each goal 6 and then 4 apart) keep 10 clear above
// and below inside it.
TEST(HatchetObjectiveCard, LinesUpUnderTheKeyHintsAroundItsTexts) {
    HatchetObjectiveView v;
    v.goals[0] = {game::item::Stone, 1, "Break small stones and pebbles on the ground"};
    for (const auto& [width, x0, x1] :
         {std::tuple{1080.0f, 806.0f, 1058.0f}, std::tuple{240.0f, 22.0f, 218.0f}}) {
        SCOPED_TRACE(width);
        PlayingUi ui;
        const gpu::UiDrawList l = objective_card(ui, width, v);
        const Rect card = box_of_colour(l, Painter::root(ui.ctx).color({11, 22, 26, 232}));
        EXPECT_NEAR(card.x0, x0 + 0.5f, 0.1f);
        EXPECT_NEAR(card.x1, x1 - 0.5f, 0.1f);
        EXPECT_NEAR(card.y0, 60.5f, 0.1f);
        const float wrap = x1 - x0 - 24;
        const std::vector<std::string> lines = hatchet_objective_lines(v);
        ASSERT_EQ(lines.size(), 1u);
        const float texts =
            text_size(ui.ctx, hud_font(Family::MorrowfenBody, 11, 1), "hud.axe.kicker", wrap).y + 2 +
            text_size(ui.ctx, hud_font(Family::MorrowfenBody, 14, 1), "hud.axe.gather", wrap).y + 6 +
            text_size(ui.ctx, hud_font(Family::Proportional, 11.5f, 1), lines[0], wrap).y;
        EXPECT_NEAR(card.y1 - card.y0, 10 + texts + 10 - 1,
                    0.3f);  // the fill's smoothed edge is half a pixel in
    }
}

// A target off the right edge, and one above the top: the ring (radius 13) pinned there and, beyond
// it, a pointer whose tip lies 1.9 radii out and whose back is 9 behind the tip and 6 to each side.
TEST(HatchetObjectiveCard, APointerTowardsATargetOffScreen) {
    for (const ImVec2 target : {ImVec2{5000, 280}, ImVec2{540, -5000}}) {
        SCOPED_TRACE(testing::Message() << target.x << " " << target.y);
        PlayingUi ui;
        HatchetObjectiveView v;
        v.nearest = HatchetObjectiveView::Pointer{target, true, 40.0f};
        const gpu::UiDrawList l = objective_card(ui, 1080, v);
        const WaypointPlacement at = waypoint_placement({0, 0, 1080, 650 - 90}, 1.0f, target, true);
        ASSERT_TRUE(at.arrow);
        const ImVec2 a = *at.arrow, n{-a.y, a.x};
        // Beyond the ring's outer edge (13 + 1) only the pointer's corners are amber. The smoothed
        // fill puts each corner's inner and outer edge vertices half a pixel to either side of it,
        // so their middle is the corner itself. Corners as (along the arrow, across it).
        const uint32_t amber = IM_COL32(240, 185, 112, 255), fringe = IM_COL32(240, 185, 112, 0);
        std::vector<ImVec2> corners;
        for (size_t i = 0; i + 1 < l.vertices.size(); ++i)
            if (l.vertices[i].rgba == amber && l.vertices[i + 1].rgba == fringe) {
                const float dx = (l.vertices[i].x + l.vertices[i + 1].x) / 2 - at.centre.x,
                            dy = (l.vertices[i].y + l.vertices[i + 1].y) / 2 - at.centre.y;
                const ImVec2 c{dx * a.x + dy * a.y, dx * n.x + dy * n.y};
                if (c.x > 15) corners.push_back(c);
            }
        std::sort(corners.begin(), corners.end(), [](ImVec2 p, ImVec2 q) { return p.y < q.y; });
        ASSERT_EQ(corners.size(), 3u);
        const float tip = 1.9f * 13;
        EXPECT_NEAR(corners[1].x, tip, 0.05f);
        EXPECT_NEAR(corners[1].y, 0.0f, 0.05f);
        EXPECT_NEAR(corners[0].x, tip - 9, 0.05f);
        EXPECT_NEAR(corners[0].y, -6.0f, 0.05f);
        EXPECT_NEAR(corners[2].x, tip - 9, 0.05f);
        EXPECT_NEAR(corners[2].y, 6.0f, 0.05f);
    }
}

// Each text in its face and size: the kicker in the body face at 11u, the title in the display face
// at 21u, a need's first line in the body face at 14u and its hint in the default face at 11.5u,
// the marked line at 11u; in the craft state the hatchet's name at 14u and its recipe at 12u.
TEST(AxeHelpLayout, EachTextInItsFaceAndSize) {
    PlayingUi ui;
    const float u = 1.2f;
    AxeHelpView craft;
    craft.can_craft = true;
    const AxeHelpLayout g = layout_axe_help(ui.ctx, {0, 0, 1280, 720}, u, gather_view(), 1.0f);
    const AxeHelpLayout c = layout_axe_help(ui.ctx, {0, 0, 1280, 720}, u, craft, 1.0f);
    const std::string hatchet = game::translated_item_name(game::item::Hatchet);
    struct Case {
        const AxeHelpLayout* l;
        std::string prefix;
        Family family;
        float size;
    };
    for (const Case& k :
         {Case{&g, "hud.axe.kicker", Family::MorrowfenBody, 11},
          Case{&g, "hud.axe.gather", Family::MorrowfenDisplay, 21},
          Case{&g, "1 × ", Family::MorrowfenBody, 14},
          Case{&g, "Break small stones", Family::Proportional, 11.5f},
          Case{&g, "hud.axe.marked", Family::Proportional, 11}, Case{&c, hatchet, Family::MorrowfenBody, 14},
          Case{&c, "hud.axe.need", Family::Proportional, 12}}) {
        SCOPED_TRACE(k.prefix);
        const LaidText* t = find_text(*k.l, k.prefix);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->font.family, k.family);
        EXPECT_NEAR(t->font.size, k.size * u, 1e-4f);
    }
}

// The craft button: chamfered by 5u, filled (22, 67, 74, 230), or (38, 105, 113, 240) while the
// pointer is on it, with a 1-wide cyan outline.
TEST(AxeHelpPanel, TheCraftButtonsFillFollowsThePointer) {
    AxeHelpView v;
    v.can_craft = true;
    const Rect screen{0, 0, 1080, 650};
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered);
        WithHelp h;
        const float s = hud_scale(screen);
        const AxeHelpLayout l = layout_axe_help(h.ctx, screen, s, v, 1.0f);
        ASSERT_TRUE(l.craft);
        const ImVec2 mouse = hovered ? l.craft->center() : ImVec2{-1, -1};
        h.frame(v, false, mouse);
        h.frame(v, false, mouse);
        ImGui::SetCurrentContext(h.ctx.imgui);
        h.io().MousePos = mouse;
        begin_ui_frame(h.ctx, 1080, 650, h.time);
        FrameSnapshot snap;
        snap.axe_help = v;
        draw_ui(h.ui, h.ctx, snap);
        gpu::UiDrawList frame;
        end_ui_frame(h.ctx, frame);
        h.time += 0.05;
        begin_ui_frame(h.ctx, 1080, 650, h.time);
        paint_chamfered_rect(Painter::root(h.ctx), *l.craft, 5 * s,
                             hovered ? Rgba{38, 105, 113, 240} : Rgba{22, 67, 74, 230}, {1.0f, kHudCyan});
        gpu::UiDrawList button;
        end_ui_frame(h.ctx, button);
        h.time += 0.05;
        EXPECT_TRUE(painted_within(button.vertices, frame.vertices));
    }
}

}  // namespace
}  // namespace mf::ui
