// The sign-in page as drawn: where the pairing code's boxes, the buttons and the offline box lie.
#include <gtest/gtest.h>

#include <chrono>

#include "launcher/controller.h"
#include "launcher/draw_probe.h"
#include "launcher/look/widgets.h"
#include "launcher/service/messages.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

using testing::PaintFrame;
using testing::shapes_of;
using testing::vertex_colour;

// Texts are their keys, except the time left: a long fixed text, so that the waiting line's width
// shows its font.
struct TimeLeftTexts {
    TimeLeftTexts() {
        ui::TextSource source;
        source.translate = [](std::string_view key) { return std::string(key); };
        source.tr_args = [](std::string_view key, std::span<const ui::TextArg>) {
            return key == "launcher.time_left" ? std::string(24, 'M') : std::string(key);
        };
        ui::set_text_source(std::move(source));
    }
    ~TimeLeftTexts() { ui::set_text_source({}); }
};

double steady_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// At 1280 × 720 and scale 1 the logo is 216 high, so the 500-wide panel's top is at 260 and its
// content starts at x = 424.
constexpr float kPanelTop = 260, kPanelLeft = 390, kX = 424;

TEST(SignInScreen, ThePairingCodeSitsInRainbowBoxes) {
    TimeLeftTexts texts;
    PaintFrame f;
    LauncherState state;
    account::Waiting w;
    w.code = "ABCD-EFGH";
    w.started = steady_now();
    w.cancel = std::make_shared<std::atomic<bool>>(false);
    state.account = std::move(w);
    const auto list =
        f.frame([&] { sign_in_screen(state, f.ctx, ui::Rect::from_size(0, 0, 1280, 720), 1, 0); });
    const float text_h = ui::text_size(f.ctx, body_font(15), "launcher.signin.confirm_text", 432).y;
    const float row = kPanelTop + 70 + text_h + 18;
    // Eight boxes of 44 on a 412-wide row centred on the panel: 50 apart, the dash taking 18.
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const float x = 640 - 206 + 50 * float(i) + (i >= 4 ? 18 : 0);
        const ui::Rgba c = kRainbow[i % 7];
        const auto boxes = shapes_of(list, vertex_colour(f.ctx, c));
        const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const testing::Box& b) {
            return std::abs(b.x0 - (x + 0.5f)) < 0.6f;
        });
        ASSERT_NE(it, boxes.end());
        EXPECT_NEAR(it->y0, row + 0.5f, 0.6f);
        EXPECT_NEAR(it->x1 - it->x0, 43.0f, 0.3f);
        EXPECT_NEAR(it->y1 - it->y0, 43.0f, 0.3f);
    }
    // The waiting line in Sky, 14 high text: as wide as the line with one to three dots.
    const auto sky = testing::box_of(list, vertex_colour(f.ctx, kSky));
    ASSERT_TRUE(sky);
    const ui::Font strong = strong_font(14);
    const std::string tail = "   (" + std::string(24, 'M') + ")";
    const float lo = ui::text_size(f.ctx, strong, "launcher.signin.waiting." + tail).x;
    const float hi = ui::text_size(f.ctx, strong, "launcher.signin.waiting..." + tail).x;
    EXPECT_GE(sky->x1 - sky->x0, lo - 3.0f);
    EXPECT_LE(sky->x1 - sky->x0, hi + 1.0f);
    EXPECT_NEAR(sky->x0, kX, 2.0f);
    // Two buttons of 210 × 48, 34 below the waiting line's top: reopen (blue) and cancel (dark).
    const float buttons = row + 68 + 34;
    // The blue button shares its colour with the fifth code box.
    const auto blues = shapes_of(list, vertex_colour(f.ctx, ui::opaque(41, 191, 254)));
    const auto reopen = std::find_if(blues.begin(), blues.end(), [&](const testing::Box& b) {
        return std::abs(b.x0 - (kX + 0.5f)) < 0.6f;
    });
    ASSERT_NE(reopen, blues.end());
    EXPECT_NEAR(reopen->x0, kX + 0.5f, 0.6f);
    EXPECT_NEAR(reopen->y0, buttons + 0.5f, 0.6f);
    EXPECT_NEAR(reopen->y1 - reopen->y0, 47.0f, 0.3f);
    EXPECT_NEAR(reopen->x1 - reopen->x0, 209.0f, 0.3f);
    const auto inks = shapes_of(list, vertex_colour(f.ctx, kInk));
    const auto cancel = std::find_if(inks.begin(), inks.end(), [&](const testing::Box& b) {
        return std::abs(b.x0 - (kX + 222 + 0.5f)) < 0.6f;
    });
    ASSERT_NE(cancel, inks.end());
    EXPECT_NEAR(cancel->y0, buttons + 0.5f, 0.6f);
    EXPECT_NEAR(cancel->y1 - cancel->y0, 47.0f, 0.3f);
}

// A browser that did not open: the page gives the address to open instead of saying it opened.
TEST(SignInScreen, WithoutABrowserThePageGivesTheAddress) {
    testing::KeyTexts texts;
    for (const bool failed : {false, true}) {
        PaintFrame f;
        LauncherState state;
        account::Waiting w;
        w.code = "ABCD-EFGH";
        w.url = "http://127.0.0.1:9/site/link?demande=ab";
        w.started = steady_now();
        w.cancel = std::make_shared<std::atomic<bool>>(false);
        if (failed) w.browser_error = "xdg-open is missing";
        state.account = std::move(w);
        texts.keys.clear();
        (void)f.frame([&] { sign_in_screen(state, f.ctx, ui::Rect::from_size(0, 0, 1280, 720), 1, 0); });
        EXPECT_EQ(texts.has("launcher.signin.browser_failed"), failed);
        EXPECT_EQ(texts.has("launcher.signin.confirm_text"), !failed);
    }
}

TEST(SignInScreen, TheSignInButtonAndTheOfflineBox) {
    TimeLeftTexts texts;
    PaintFrame f;
    LauncherState state;
    state.account = account::SignedOut{};
    state.link.account.offline = true;
    const auto list =
        f.frame([&] { sign_in_screen(state, f.ctx, ui::Rect::from_size(0, 0, 1280, 720), 1, 0); });
    // The orange button 20 below the text, 432 × 60.
    const float text_h = ui::text_size(f.ctx, body_font(15), "launcher.signin.text", 432).y;
    const auto button = testing::box_of(list, vertex_colour(f.ctx, kOrange));
    ASSERT_TRUE(button);
    EXPECT_NEAR(button->x0, kX + 0.5f, 0.6f);
    EXPECT_NEAR(button->y0, kPanelTop + 72 + text_h + 20 + 0.5f, 0.6f);
    EXPECT_NEAR(button->x1 - button->x0, 431.0f, 0.3f);
    EXPECT_NEAR(button->y1 - button->y0, 59.0f, 0.3f);
    // The offline box: 16 below the 290-high panel, its width, 52 high, corners of 12.
    const float box_top = kPanelTop + 290 + 16;
    const uint32_t fill = vertex_colour(f.ctx, ui::at_alpha(9, 15, 54, 216));
    const auto box = testing::box_of(list, fill);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, kPanelLeft + 0.5f, 0.6f);
    EXPECT_NEAR(box->y0, box_top + 0.5f, 0.6f);
    EXPECT_NEAR(box->x1 - box->x0, 499.0f, 0.3f);
    EXPECT_NEAR(box->y1 - box->y0, 51.0f, 0.3f);
    EXPECT_NEAR(testing::corner_radius(list, fill, kPanelLeft, box_top), 12.0f, 0.3f);
    // Its play-offline button, 178 × 38, 190 from the panel's right and 7 below the box's top.
    const auto offline = testing::box_of(list, vertex_colour(f.ctx, ui::opaque(41, 191, 254)));
    ASSERT_TRUE(offline);
    EXPECT_NEAR(offline->x0, kPanelLeft + 500 - 190 + 0.5f, 0.6f);
    EXPECT_NEAR(offline->y0, box_top + 7 + 0.5f, 0.6f);
    EXPECT_NEAR(offline->x1 - offline->x0, 177.0f, 0.3f);
    EXPECT_NEAR(offline->y1 - offline->y0, 37.0f, 0.3f);
}

}  // namespace
}  // namespace mf::launcher
