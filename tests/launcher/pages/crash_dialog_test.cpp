// The crash dialog as drawn on a narrow screen: the veil, the card's width and height, the
// summary and version lines, the tick and the close button.
#include <gtest/gtest.h>

#include "diag/crash_record.h"
#include "launcher/controller.h"
#include "launcher/draw_probe.h"
#include "launcher/look/widgets.h"
#include "launcher/service/messages.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/text_rows.h"

namespace mf::launcher {
namespace {

using testing::Box;
using testing::box_of;
using testing::box_within;
using testing::KeyTexts;
using testing::PaintFrame;
using testing::vertex_colour;

TEST(CrashDialogLayout, OnANarrowScreenTheCardKeepsThirtyEachSide) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st;
    diag::Record record;
    record.kind = "panic";
    record.summary = "boom";
    record.version = "0.1.14";
    st.link.pending_crash = record;
    st.link.diagnostics.auto_send = true;  // its box ticked
    const ui::Rect screen = ui::Rect::from_size(0, 0, 700, 720);
    const auto list = f.frame([&] { crash_dialog(st, f.ctx, screen, 1); }, 700, 720);
    // The veil: Night at 153 over the whole screen.
    const auto veil = box_of(list, vertex_colour(f.ctx, ui::at_alpha(6, 10, 40, 153)));
    ASSERT_TRUE(veil);
    EXPECT_NEAR(veil->x0, 0.0f, 0.6f);
    EXPECT_NEAR(veil->x1, 700.0f, 0.6f);
    // D = min(700 − 60, 700) = 640, content 580 from x = 60.
    const float D = 640, C = 580, x = 60;
    // The card's height, block by block.
    const float title_h = ui::text_size(f.ctx, display_font(28), "launcher.crash.title", C - 50).y;
    const ui::Font mono{ui::Family::Monospace, 12};
    const float summary_h = ui::text_size(f.ctx, mono, "boom", C - 24).y + 20;
    const float meta_h = ui::text_size(f.ctx, body_font(12), "launcher.crash.meta").y;
    const float privacy_h = ui::text_size(f.ctx, body_font(13), "launcher.crash.privacy", C).y;
    const ui::LauncherMessageItem label[] = {{"launcher.crash.always", true}};
    const float row_h =
        std::max(24.0f, ui::text_row_size(f.ctx, ui::launcher_message_rows(label, 1, C)[0]).y);
    const float height =
        26 + title_h + 12 + 30 + 12 + summary_h + 12 + meta_h + 12 + privacy_h + 8 + row_h + 12 + 54 + 26;
    const float top = 360 - height / 2;
    const auto shadow = box_of(list, vertex_colour(f.ctx, kShadow));
    ASSERT_TRUE(shadow);
    EXPECT_NEAR(shadow->x0, 30 + 0.5f, 0.6f);
    EXPECT_NEAR(shadow->x1 - shadow->x0, D - 1, 0.3f);
    EXPECT_NEAR(shadow->y1 - shadow->y0, height - 1, 0.3f);
    // The summary 12 in and 10 down in its panel; the version line 12 under the panel.
    const float panel_y = top + 26 + title_h + 12 + 30 + 12;
    const Box summary_ref = f.text_box(mono, "boom");
    const auto summary =
        box_within(list, vertex_colour(f.ctx, kCream), {x, panel_y, x + C, panel_y + summary_h});
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->x0, summary_ref.x0 + std::floor(x + 12), 0.01f);
    EXPECT_NEAR(summary->y0, summary_ref.y0 + std::floor(panel_y + 10), 0.01f);
    const float meta_y = panel_y + summary_h + 12;
    const Box meta_ref = f.text_box(body_font(12), "launcher.crash.meta");
    const auto meta =
        box_within(list, vertex_colour(f.ctx, kMist), {x, panel_y + summary_h, x + C, meta_y + meta_h});
    ASSERT_TRUE(meta);
    EXPECT_NEAR(meta->y0, meta_ref.y0 + std::floor(meta_y), 0.01f);
    // The tick over the ticked box: two Night strokes, (−6, 0) → (−2, 5) → (7, −6) from its centre.
    const float box_y = meta_y + meta_h + 12 + privacy_h + 8;
    const ImVec2 c{x + 12, box_y + 12};
    const auto tick = box_within(list, vertex_colour(f.ctx, kNavy), {x - 1, box_y - 1, x + 25, box_y + 25});
    ASSERT_TRUE(tick);
    const auto drawn = box_of(f.frame([&] {
        const ui::Painter p = ui::Painter::root(f.ctx);
        p.segment({100 - 6, 100}, {100 - 2, 100 + 5}, 3, kNavy);
        p.segment({100 - 2, 100 + 5}, {100 + 7, 100 - 6}, 3, kNavy);
    }),
                              vertex_colour(f.ctx, kNavy));
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(tick->x0 - c.x, drawn->x0 - 100, 0.01f);
    EXPECT_NEAR(tick->y0 - c.y, drawn->y0 - 100, 0.01f);
    EXPECT_NEAR(tick->y1 - c.y, drawn->y1 - 100, 0.01f);
    // The close button: a 38 square 16 in from the card's top-right corner, corners of 10.
    const uint32_t indigo = vertex_colour(f.ctx, kIndigo);
    const auto cross = box_of(list, indigo);
    ASSERT_TRUE(cross);
    EXPECT_NEAR(cross->x1, 30 + D - 16 - 0.5f, 0.6f);
    EXPECT_NEAR(cross->x0, 30 + D - 16 - 38 + 0.5f, 0.6f);
    EXPECT_NEAR(cross->y0, top + 16 + 0.5f, 0.6f);
    EXPECT_NEAR(testing::corner_radius(list, indigo, 30 + D - 54, top + 16), 10.0f, 0.3f);
}

}  // namespace
}  // namespace mf::launcher
