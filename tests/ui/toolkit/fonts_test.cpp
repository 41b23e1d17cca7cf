// The font families' fallback chains, and that the built atlas follows them.
#include "ui/toolkit/fonts.h"

#include <gtest/gtest.h>

#include "imgui_internal.h"

namespace mf::ui {
namespace {

TEST(FontFamilies, ListsFollowTheStartOrder) {
    const FontDefinitions d = font_definitions();
    EXPECT_EQ(d.of(Family::Proportional), (std::vector<std::string>{"Inter", "DejaVu Sans"}));
    EXPECT_EQ(d.of(Family::TovalinDisplay),
              (std::vector<std::string>{"Lilita One", "Lilita One ext", "Inter", "DejaVu Sans"}));
    EXPECT_EQ(d.of(Family::TovalinBody)[2], "Inter");
    EXPECT_EQ(d.of(Family::MorrowfenBody), (std::vector<std::string>{"Inter Semibold"}));
}

TEST(FontFamilies, ACharacterComesFromTheFirstFaceThatCoversIt) {
    const FontDefinitions d = font_definitions();
    struct Case {
        Family family;
        char32_t c;
        std::optional<std::string_view> face;
    };
    const Case cases[] = {
        {Family::TovalinDisplay, U'A', "Lilita One"},
        {Family::TovalinDisplay, U'Ł', "Lilita One ext"},
        {Family::TovalinDisplay, U'ż', "Inter"},
        {Family::TovalinDisplay, U'✔', "DejaVu Sans"},
        {Family::TovalinStrong, U'ż', "Lexend 600 ext"},
        {Family::TovalinBody, U'é', "Lexend 400"},
        {Family::MorrowfenBody, U'ż', "Inter Semibold"},
        // The debug overlay's and inventory's figures.
        {Family::MorrowfenBody, U'₂', "Inter Semibold"},
        {Family::MorrowfenBody, U'∞', "Inter Semibold"},
        // The flight card's climb arrows in its monospace rows.
        {Family::Monospace, U'▲', "DejaVu Sans Mono"},
        {Family::Monospace, U'▼', "DejaVu Sans Mono"},
        // The Morrowfen families have no fallback: not even Inter is asked.
        {Family::MorrowfenBody, U'✔', std::nullopt},
        {Family::MorrowfenSerif, U'ƒ', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.c));
        EXPECT_EQ(face_for_char(d, c.family, c.c), c.face);
    }
}

// Advance of `c` in a context holding only `key` at `size`.
float lone_advance(std::string_view key, float size, ImWchar c) {
    ImFontAtlas atlas;
    const FontFace* face = find_face(key);
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = cfg.OversampleV = 1;
    static const ImWchar ranges[] = {0x20, 0x2FF, 0x2700, 0x27BF, 0};
    ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<std::byte*>(face->data.data()), int(face->data.size()),
                                           size, &cfg, ranges);
    atlas.Build();
    const ImFontGlyph* g = f->FindGlyphNoFallback(c);
    return g ? g->AdvanceX : -1.0f;
}

TEST(FontAtlas, BakedFamiliesTakeEachGlyphFromItsFallbackFace) {
    UiContext ctx;
    ImGui::SetCurrentContext(ctx.imgui);
    uint32_t uploads = 0;
    ctx.textures.upload = [&](std::string_view, uint32_t w, uint32_t h, std::span<const uint8_t> rgba) {
        EXPECT_LE(h, 16'384u);
        EXPECT_EQ(rgba.size(), size_t(w) * h * 4);
        return ++uploads;
    };
    ASSERT_TRUE(build_font_atlas(ctx, font_definitions()));
    EXPECT_EQ(uploads, 1u);
    ImFont* display = pick_font(ctx, {Family::TovalinDisplay, 30.0f});
    ASSERT_NE(display, nullptr);
    ASSERT_FLOAT_EQ(display->FontSize, 30.0f);
    struct Case {
        ImWchar c;
        const char* face;
    };
    for (const Case& c : {Case{u'A', "Lilita One"}, Case{u'Ł', "Lilita One ext"}, Case{u'ż', "Inter"}}) {
        SCOPED_TRACE(c.face);
        const ImFontGlyph* g = display->FindGlyphNoFallback(c.c);
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->AdvanceX, lone_advance(c.face, 30.0f, c.c));
    }
    // A character the Morrowfen body face lacks draws nothing visible: the fallback is a space.
    ImFont* body = pick_font(ctx, {Family::MorrowfenBody, 20.0f});
    EXPECT_EQ(body->FindGlyphNoFallback(u'✔'), nullptr);
    EXPECT_EQ(body->FallbackChar, u' ');
    // The overlay's and inventory's figures are baked.
    for (const ImWchar c : {u'₂', u'▲', u'∞'})
        EXPECT_NE(body->FindGlyphNoFallback(c), nullptr) << int(c);
    // The flight card's speed row climbs and falls in the monospace face.
    ImFont* mono = pick_font(ctx, {Family::Monospace, 14.0f});
    for (const ImWchar c : {u'▲', u'▼'})
        EXPECT_NE(mono->FindGlyphNoFallback(c), nullptr) << int(c);
}

TEST(FontAtlas, PicksTheSmallestBakeAtLeastAsLarge) {
    UiContext ctx;
    ctx.textures.upload = [](std::string_view, uint32_t, uint32_t, std::span<const uint8_t>) { return 1u; };
    ASSERT_TRUE(build_font_atlas(ctx, font_definitions()));
    EXPECT_FLOAT_EQ(pick_font(ctx, {Family::TovalinDisplay, 14.0f})->FontSize, 20.0f);
    EXPECT_FLOAT_EQ(pick_font(ctx, {Family::TovalinDisplay, 58.0f})->FontSize, 64.0f);
    EXPECT_FLOAT_EQ(pick_font(ctx, {Family::TovalinDisplay, 90.0f})->FontSize, 64.0f);
    // Truncation keeps whole characters and ends with the ellipsis.
    const std::string cut =
        truncate_text(ctx, {Family::TovalinBody, 16.0f}, "Łódź and far beyond it", 60.0f, 1);
    EXPECT_TRUE(cut.ends_with("…"));
    EXPECT_LE(text_size(ctx, {Family::TovalinBody, 16.0f}, cut).x, 60.0f);
}

}  // namespace
}  // namespace mf::ui
