// What the controller draws itself: the backdrop's rising cubes, the splash's status and version
// lines, and the toast.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <utility>

#include "draw_probe.h"
#include "launcher/controller.h"
#include "launcher/look/widgets.h"
#include "launcher/service/messages.h"
#include "launcher/update/version.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

using testing::Box;
using testing::box_of;
using testing::KeyTexts;
using testing::PaintFrame;
using testing::shapes_of;
using testing::vertex_colour;

// Cube i of the backdrop has the half size (6 + (h >> 4) mod 12) s with h = i · 2654435761: the
// orange ones (i = 1, 8, 15) are 9, 14 and 15.
TEST(LauncherBackdrop, EachCubeHasTheSizeOfItsHash) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st;
    st.phase = Phase::Splash;
    st.started_at = 0;
    const auto list = f.frame([&] { launcher_frame(st, f.ctx, false, 0, 1.0, "en"); });
    const ui::Rgba orange = kRainbow[1];
    const ui::Rgba left = block_shades({orange.r, orange.g, orange.b, 191}).left;
    std::vector<float> sizes;
    for (const Box& b : shapes_of(list, vertex_colour(f.ctx, left)))
        if (b.y1 - b.y0 > 1.2f * (b.x1 - b.x0)) sizes.push_back(std::round(b.x1 - b.x0 + 1));  // left faces
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<float>{9, 14, 15}));
}

TEST(LauncherSplash, TheStatusAndTheVersionLines) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st;
    st.phase = Phase::Splash;
    st.started_at = 0;
    const auto list = f.frame([&] { launcher_frame(st, f.ctx, false, 0, 1.0, "en"); });
    // The status in Ink, 16 high text: as wide as that text.
    const Box status_ref = f.text_box(strong_font(16), "launcher.splash.ready");
    // (Under the progress bar, whose outline is Ink too.)
    Box bar;
    for (const Box& b : shapes_of(list, vertex_colour(f.ctx, kInk)))
        if (b.x1 - b.x0 > bar.x1 - bar.x0) bar = b;
    const auto status = testing::box_within(list, vertex_colour(f.ctx, kInk), {0, bar.y1 + 1, 1280, 720});
    ASSERT_TRUE(status);
    EXPECT_NEAR(status->x1 - status->x0, status_ref.x1 - status_ref.x0, 0.01f);
    // The version 18 from the right edge and 14 above the bottom, in Ink at 153.
    const std::string label = "v" + std::string(kReleaseVersion);
    const ui::Font small = body_font(12);
    const ImVec2 size = ui::text_size(f.ctx, small, label);
    const Box version_ref = f.text_box(small, label);
    const ui::Rgba ink = kInk;
    const auto version = box_of(list, vertex_colour(f.ctx, ui::Rgba{ink.r, ink.g, ink.b, 153}));
    ASSERT_TRUE(version);
    EXPECT_NEAR(version->x0, version_ref.x0 + std::floor(1280 - 18 - size.x), 0.01f);
    EXPECT_NEAR(version->y0, version_ref.y0 + std::floor(720 - 14 - size.y), 0.01f);
}

// The toast: centred 54 above the bottom, 36 wider and 20 taller than its text, which starts 18
// in and 10 down.
TEST(LauncherToast, TheBoxFitsItsText) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st;
    st.phase = Phase::Splash;
    st.started_at = 0;
    show_toast(st, "Saved", false, 0.5);
    const auto list = f.frame([&] { launcher_frame(st, f.ctx, false, 0, 1.0, "en"); });
    const ui::Font font = strong_font(15);
    const ImVec2 size = ui::text_size(f.ctx, font, "Saved", 560);
    const float w = size.x + 36, h = size.y + 20;
    const float x0 = 640 - w / 2, y0 = 720 - 54 - h / 2;
    const ui::Rgba indigo = kIndigo;
    const auto box = box_of(list, vertex_colour(f.ctx, ui::Rgba{indigo.r, indigo.g, indigo.b,
                                                                uint8_t(std::lround(0.96f * 255))}));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, x0 + 0.5f, 0.6f);
    EXPECT_NEAR(box->y0, y0 + 0.5f, 0.6f);
    EXPECT_NEAR(box->x1 - box->x0, w - 1, 0.3f);
    EXPECT_NEAR(box->y1 - box->y0, h - 1, 0.3f);
    const Box ref = f.text_box(font, "Saved");
    const auto text = testing::box_within(list, vertex_colour(f.ctx, kCream), {x0, y0, x0 + w, y0 + h});
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->x0, ref.x0 + std::floor(x0 + 18), 0.01f);
    EXPECT_NEAR(text->y0, ref.y0 + std::floor(y0 + 10), 0.01f);
}

// The splash logo is min(0.46 × screen height, 380 s) tall while its breathing factor is 1
// (sin(2.2 t) = 0): at 1280 × 720 (s = 1) 331.2, at 1280 × 1000 (s = 1) the cap of 380.
TEST(LauncherSplash, TheLogoHeightIsCapped) {
    KeyTexts texts;
    const double still = std::numbers::pi / 2.2;  // settled, not breathing
    for (const auto& [height, want] : {std::pair{720.0f, 331.2f}, std::pair{1000.0f, 380.0f}}) {
        SCOPED_TRACE(height);
        PaintFrame f;
        LauncherState st;
        st.phase = Phase::Splash;
        st.started_at = 0;
        const auto list = f.frame([&] { launcher_frame(st, f.ctx, false, 0, still, "en"); }, 1280, height);
        const uint32_t logo = f.texture("tovalin-logo");
        ASSERT_NE(logo, 0u);
        const testing::Picture pic = testing::picture_of(list, logo);
        ASSERT_GT(pic.vertices, 0u);
        EXPECT_NEAR(pic.at.y1 - pic.at.y0, want, 0.05f);
    }
}

}  // namespace
}  // namespace mf::launcher
