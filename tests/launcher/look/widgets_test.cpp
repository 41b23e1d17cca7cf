#include "launcher/look/widgets.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <png.h>

#include "gpu/screen/ui_painter.h"
#include "launcher/draw_probe.h"
#include "launcher/look/paint.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

TEST(LauncherWidgets, ButtonColoursSizesAndSinking) {
    struct Case {
        ButtonStyle style;
        bool highlighted;
        bool enabled;
        ButtonColors want;
    };
    const Case cases[] = {
        {ButtonStyle::Orange, false, true, {kOrange, ui::opaque(212, 57, 2), kCream}},
        {ButtonStyle::Orange, true, true, {kGold, ui::opaque(212, 57, 2), kCream}},
        {ButtonStyle::Blue, false, true, {ui::opaque(41, 191, 254), ui::opaque(25, 110, 158), kNavy}},
        {ButtonStyle::Blue, true, true, {ui::opaque(84, 204, 254), ui::opaque(25, 110, 158), kNavy}},
        {ButtonStyle::Dark, true, true, {kIndigo, kNavy, kCream}},
        {ButtonStyle::Red, false, true, {ui::opaque(255, 79, 90), ui::opaque(143, 48, 68), kCream}},
        // Disabled: 60% of the way to Ink, the text at half strength.
        {ButtonStyle::Orange,
         false,
         false,
         {ui::opaque(108, 58, 49), ui::opaque(91, 34, 39), {127, 121, 105, 127}}},
        {ButtonStyle::Dark, false, false, {kInk, ui::opaque(9, 15, 54), {127, 121, 105, 127}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(button_colors(c.style, c.highlighted, c.enabled), c.want) << int(c.style) << c.enabled;

    EXPECT_FLOAT_EQ(button_label_points(60, "PLAY", 1), 27.6f);
    EXPECT_FLOAT_EQ(button_label_points(20, "PLAY", 1), 13.0f);
    EXPECT_FLOAT_EQ(button_label_points(100, "PLAY", 1), 34.0f);
    EXPECT_FLOAT_EQ(button_label_points(120, "PLAY", 2), 55.2f);
    EXPECT_FLOAT_EQ(button_label_points(60, "FIFTEEN LETTERS", 1), 27.6f * 0.8f);
    EXPECT_FLOAT_EQ(button_label_points(60, "FOURTEEN BYTES", 1), 27.6f);
    EXPECT_FLOAT_EQ(button_label_points(20, "PLAY", 0.1f), 8.0f);

    EXPECT_FLOAT_EQ(button_face_drop(true, true, 2), 8.0f);    // 4s lower
    EXPECT_FLOAT_EQ(button_face_drop(false, true, 2), -2.0f);  // 1s higher
    EXPECT_FLOAT_EQ(button_face_drop(false, false, 2), 0.0f);
}

TEST(LauncherWidgets, BlockIconShadesAvatarColoursAndXpFill) {
    const BlockShades grey = block_shades(ui::opaque(100, 100, 100));
    EXPECT_EQ(grey.left, ui::opaque(100, 100, 100));
    EXPECT_EQ(grey.right, ui::opaque(72, 73, 82));
    EXPECT_EQ(grey.top, ui::opaque(154, 154, 154));
    EXPECT_EQ(grey.outline, kNavy);
    const BlockShades half = block_shades({50, 50, 50, 128});
    EXPECT_EQ(half.left, (ui::Rgba{25, 25, 25, 128}));
    const BlockShades none = block_shades({0, 0, 0, 0});
    EXPECT_EQ(none.left.a + none.right.a + none.top.a + none.outline.a, 0);

    EXPECT_EQ(avatar_color_index(""), 0u);
    EXPECT_EQ(avatar_color_index("Rin"), 1u);  // ((7·31 + 82)·31 + 105)·31 + 110 = 290704
    EXPECT_EQ(avatar_color_index("Rin"), avatar_color_index(std::string("Rin")));
    EXPECT_LT(avatar_color_index("a long name that wraps the hash many times over"), 7u);

    EXPECT_FLOAT_EQ(xp_fraction(5, 0), 1.0f);
    EXPECT_FLOAT_EQ(xp_fraction(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(xp_fraction(25, 100), 0.25f);
    EXPECT_FLOAT_EQ(xp_fraction(300, 100), 1.0f);
}

using testing::box_of;
using testing::has_vertex_near;
using testing::PaintFrame;
using testing::picture_of;

// The shade lies 5s under the button; the face sits on the rectangle, 1s higher when hovered.
TEST(LauncherWidgets, AButtonsFaceSitsOnItsShade) {
    PaintFrame f;
    const ui::Rect rect = ui::Rect::from_size(100, 100, 200, 60);
    for (const auto& [mouse, lift] : {std::pair{ImVec2{-1, -1}, 0.0f}, {ImVec2{200, 130}, 2.0f}}) {
        const auto list = f.frame([&] { launcher_button(f.ctx, rect, "PLAY", ButtonStyle::Orange, true, 2); },
                                  1280, 720, mouse);
        const auto shade = box_of(list, testing::vertex_colour(f.ctx, ui::opaque(212, 57, 2)));
        ASSERT_TRUE(shade);
        EXPECT_NEAR(shade->x0, 100.5f, 0.6f);
        EXPECT_NEAR(shade->x1, 299.5f, 0.6f);
        EXPECT_NEAR(shade->y0, 110.5f, 0.6f);  // 5s lower, s = 2
        EXPECT_NEAR(shade->y1, 169.5f, 0.6f);
        const auto face = box_of(list, testing::vertex_colour(f.ctx, lift > 0 ? kGold : kOrange));
        ASSERT_TRUE(face);
        EXPECT_NEAR(face->x0, 100.5f, 0.6f);
        EXPECT_NEAR(face->y0, 100.5f - lift, 0.6f);
        EXPECT_NEAR(face->y1, 159.5f - lift, 0.6f);
    }
}

// The cube's three faces: the colour on the left, darker on the right, lighter on top.
TEST(LauncherWidgets, BlockIconFacesMeetAtTheCentre) {
    PaintFrame f;
    const auto list =
        f.frame([&] { paint_block_icon(ui::Painter::root(f.ctx), 200, 200, 20, ui::opaque(100, 100, 100)); });
    const BlockShades shades = block_shades(ui::opaque(100, 100, 100));
    const struct {
        ui::Rgba colour;
        ImVec2 corners[4];
    } faces[] = {
        {shades.left, {{180, 190}, {200, 200}, {200, 220}, {180, 210}}},
        {shades.right, {{200, 200}, {220, 190}, {220, 210}, {200, 220}}},
        {shades.top, {{200, 180}, {220, 190}, {200, 200}, {180, 190}}},
    };
    for (const auto& face : faces)
        for (const ImVec2& c : face.corners)
            EXPECT_TRUE(has_vertex_near(list, testing::vertex_colour(f.ctx, face.colour), c.x, c.y, 1.5f))
                << int(face.colour.r) << " at " << c.x << ", " << c.y;
}

// The avatar shows the whole brand mark in a square of 0.8r each side of a point 0.08r below the
// centre; the logo is the whole image, fitted into its rectangle from the top-left corner.
TEST(LauncherWidgets, TheMarkAndTheLogoShowTheirWholeImages) {
    PaintFrame f;
    auto list = f.frame([&] { paint_avatar(ui::Painter::root(f.ctx), f.ctx, 300, 300, 50, "Rin"); });
    const auto mark = picture_of(list, f.texture("tovalin-mark"));
    ASSERT_GT(mark.vertices, 0u);
    EXPECT_NEAR(mark.at.x0, 260.0f, 0.01f);
    EXPECT_NEAR(mark.at.y0, 264.0f, 0.01f);
    EXPECT_NEAR(mark.at.x1, 340.0f, 0.01f);
    EXPECT_NEAR(mark.at.y1, 344.0f, 0.01f);
    EXPECT_EQ(mark.uv.x0, 0.0f);
    EXPECT_EQ(mark.uv.y0, 0.0f);
    EXPECT_EQ(mark.uv.x1, 1.0f);
    EXPECT_EQ(mark.uv.y1, 1.0f);
    const auto disc = box_of(list, testing::vertex_colour(f.ctx, kRainbow[avatar_color_index("Rin")]));
    ASSERT_TRUE(disc);
    EXPECT_NEAR(disc->x1 - disc->x0, 99.0f, 1.0f);

    std::optional<ui::Rect> covered;
    list = f.frame([&] {
        covered = brand_logo(ui::Painter::root(f.ctx), ui::Rect::from_size(10, 20, 512, 612), ui::kWhite);
    });
    ASSERT_TRUE(covered);
    const auto [w, h] = f.sizes.at(f.texture("tovalin-logo") - 1);
    const float k = std::min(512.0f / float(w), 612.0f / float(h));
    EXPECT_FLOAT_EQ(covered->x0, 10.0f);
    EXPECT_FLOAT_EQ(covered->y0, 20.0f);
    EXPECT_FLOAT_EQ(covered->x1, 10.0f + float(w) * k);
    EXPECT_FLOAT_EQ(covered->y1, 20.0f + float(h) * k);
    const auto logo = picture_of(list, f.texture("tovalin-logo"));
    ASSERT_GT(logo.vertices, 0u);
    EXPECT_NEAR(logo.at.x0, covered->x0, 0.01f);
    EXPECT_NEAR(logo.at.y0, covered->y0, 0.01f);
    EXPECT_NEAR(logo.at.x1, covered->x1, 0.01f);
    EXPECT_NEAR(logo.at.y1, covered->y1, 0.01f);
    EXPECT_EQ(logo.uv.x0, 0.0f);
    EXPECT_EQ(logo.uv.y0, 0.0f);
    EXPECT_EQ(logo.uv.x1, 1.0f);
    EXPECT_EQ(logo.uv.y1, 1.0f);
}

TEST(LauncherWidgets, SlotLabelsFallBackToTheKey) {
    ui::set_text_source({.translate = [](std::string_view key) -> std::string {
        if (key == "launcher.slot.dos") return "Backs";
        return std::string(key);
    }});
    EXPECT_EQ(slot_label("dos"), "Backs");
    EXPECT_EQ(slot_label("wings"), "wings");
    ui::set_text_source({});
}

TEST(LauncherPaint, NewsImageKeysKeepSafeCharactersAndHashTheAddress) {
    struct Case {
        std::string id;
        std::string address;
        std::string key;
    };
    const Case cases[] = {
        {"Été 2025: l'île!", "", "news_t2025lle_811c9dc5"},
        {"", "", "news__811c9dc5"},
        {std::string(60, 'x'), "a", "news_" + std::string(40, 'x') + "_e40c292c"},
        {"n-1_b", "https://img/x.png",
         "news_n-1_b_" + fmt::format("{:08x}",
                                     [] {
                                         uint32_t h = 2166136261u;
                                         for (char c : std::string_view("https://img/x.png"))
                                             h = (h ^ uint8_t(c)) * 16777619u;
                                         return h;
                                     }())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(news_image_key(c.id, c.address), c.key) << c.id;
}

// A PNG written by libpng's own writer in the given format.
std::vector<std::byte> png_of(uint32_t w, uint32_t h, uint32_t format, const void* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<std::byte> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
    out.resize(size);
    return out;
}

TEST(LauncherWidgets, PngsDecodeToEightBitRgba) {
    const uint8_t grey_alpha[] = {10, 200, 250, 0};
    auto ga = decode_png_rgba(png_of(2, 1, PNG_FORMAT_GA, grey_alpha));
    ASSERT_TRUE(ga);
    EXPECT_EQ(ga->width, 2u);
    EXPECT_EQ(ga->rgba, (std::vector<uint8_t>{10, 10, 10, 200, 250, 250, 250, 0}));

    const uint16_t deep[] = {65535, 0, 0x1234, 0xffff, 0, 0, 0, 0};  // linear 16-bit RGBA
    auto d = decode_png_rgba(png_of(2, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, deep));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rgba.size(), 8u);
    EXPECT_EQ(d->rgba[0], 255);
    EXPECT_EQ(d->rgba[1], 0);
    EXPECT_EQ(d->rgba[3], 255);

    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    const auto whole = png_of(1, 2, PNG_FORMAT_RGB, rgb);
    auto c = decode_png_rgba(whole);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

    EXPECT_FALSE(decode_png_rgba(std::span(whole).first(whole.size() - 20)));
    EXPECT_FALSE(decode_png_rgba({}));
    const std::byte junk[] = {std::byte{0x89}, std::byte{'P'}, std::byte{'N'}, std::byte{'G'}};
    EXPECT_FALSE(decode_png_rgba(junk));
}

TEST(LauncherWidgets, BrandTexturesAreMadeOncePerContextFailuresToo) {
    ui::UiContext ctx;
    std::vector<std::vector<uint8_t>> uploads;
    ctx.textures.upload = [&](std::string_view, uint32_t, uint32_t, std::span<const uint8_t> rgba) {
        uploads.emplace_back(rgba.begin(), rgba.end());
        return uint32_t(uploads.size());
    };
    const uint8_t pixel[] = {200, 100, 50, 128};
    const auto png = png_of(1, 1, PNG_FORMAT_RGBA, pixel);
    auto a = brand_texture(ctx, "tovalin-mark", png);
    auto b = brand_texture(ctx, "tovalin-mark", png);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, b->id);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], (std::vector<uint8_t>{100, 50, 25, 128}));  // premultiplied for the painter

    EXPECT_FALSE(brand_texture(ctx, "tovalin-logo", {}));
    EXPECT_FALSE(brand_texture(ctx, "tovalin-logo", png));  // the failure is remembered
    EXPECT_EQ(uploads.size(), 1u);
}

TEST(LauncherPaint, FadeRectIsOneMeshFromTheColourToNothing) {
    ui::UiContext ctx;
    ctx.textures.upload = [](std::string_view, uint32_t, uint32_t, std::span<const uint8_t>) { return 1u; };
    ASSERT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
    ui::begin_ui_frame(ctx, 400, 300, 0.0);
    fade_rect(ui::Painter::root(ctx), ui::Rect::from_size(10, 20, 100, 20), ui::opaque(0, 0, 0));
    gpu::UiDrawList list;
    ui::end_ui_frame(ctx, list);
    ASSERT_EQ(list.vertices.size(), 4u);
    ASSERT_EQ(list.indices.size(), 6u);
    const float xs[] = {10, 110, 110, 10}, ys[] = {20, 20, 40, 40};
    const uint32_t alphas[] = {255, 0, 0, 255};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.vertices[i].x, xs[i]) << i;
        EXPECT_EQ(list.vertices[i].y, ys[i]) << i;
        EXPECT_EQ(list.vertices[i].rgba >> 24, alphas[i]) << i;
    }
    EXPECT_EQ(list.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(LauncherPaint, ShadowedTextPaintsOnlyWhatIsThere) {
    ui::UiContext ctx;
    ctx.textures.upload = [](std::string_view, uint32_t, uint32_t, std::span<const uint8_t>) { return 1u; };
    ASSERT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
    const ui::Font font{ui::Family::TovalinBody, 14};
    auto vertices_of = [&](const TextLayout& main, const TextLayout& shadow) {
        ui::begin_ui_frame(ctx, 400, 300, 0.0);
        shadowed_text(ui::Painter::root(ctx), 10, 10, main, shadow, 1.0f);
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        return list.vertices.size();
    };
    const size_t one = vertices_of({"Hi", font}, {"", font});
    EXPECT_GT(one, 0u);
    EXPECT_EQ(vertices_of({"Hi", font}, {"Hi", font}), 3 * one);
    EXPECT_EQ(vertices_of({"", font}, {"", font}), 0u);
}

}  // namespace
}  // namespace mf::launcher
