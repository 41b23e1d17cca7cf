#include "ui/toolkit/fonts.h"

#include <algorithm>
#include <cmath>

#include "embedded/font_dejavu_sans.h"
#include "embedded/font_dejavu_sans_bold_condensed.h"
#include "embedded/font_dejavu_sans_mono.h"
#include "embedded/font_dejavu_serif.h"
#include "embedded/font_inter_regular.h"
#include "embedded/font_inter_semibold.h"
#include "embedded/font_lato_black.h"
#include "embedded/font_lato_bold.h"
#include "embedded/font_lato_regular.h"
#include "imgui_internal.h"

namespace mf::ui {
namespace {

// The faces are free fonts from Debian packages standing in the roles of the brand faces: Lato
// Black for the display face, Lato Bold and Regular for the strong and body faces, Inter for the
// running text, DejaVu for the serif, the condensed figures and the toolkit's own faces. Each is
// limited to the coverage its role lists, so that the fallback chains behave as the roles say.
const std::vector<CharRange> kInterCover{
    {0x20, 0x24F},    {0x370, 0x3FF},   {0x400, 0x4FF},   {0x2000, 0x206F}, {0x2080, 0x2089},
    {0x20A0, 0x20BF}, {0x2190, 0x21FF}, {0x2212, 0x2212}, {0x221E, 0x221E}, {0x25B2, 0x25B2}};
const std::vector<CharRange> kSerifCover{{0x20, 0x7E}, {0xA0, 0x17F}};
const std::vector<CharRange> kFiguresCover{{0x20, 0x7E}, {0xA0, 0x17F}, {0x900, 0x97F}};
const std::vector<CharRange> kDisplayCover{
    {0x20, 0x7E},     {0xA0, 0xFF},     {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2022, 0x2022},
    {0x2026, 0x2026}, {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0x2212, 0x2212}};
const std::vector<CharRange> kDisplayExtCover{{0x20, 0x20},   {0x141, 0x142},  {0x160, 0x161},
                                              {0x178, 0x178}, {0x17D, 0x17E},  {0x192, 0x192},
                                              {0x2C7, 0x2C7}, {0x2020, 0x2020}};
const std::vector<CharRange> kLabelCover{{0x20, 0x7E},     {0xA0, 0xFF},     {0x2013, 0x2014},
                                         {0x2018, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026},
                                         {0x2039, 0x203A}, {0x20AC, 0x20AC}};
const std::vector<CharRange> kLabelExtCover{
    {0x100, 0x24F}, {0x300, 0x36F}, {0x1E00, 0x1EFF}, {0x20A0, 0x20BF}};
const std::vector<CharRange> kToolkitCover{{0x20, 0x24F},    {0x2000, 0x206F}, {0x20A0, 0x20BF},
                                           {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x25A0, 0x25FF},
                                           {0x2700, 0x27BF}};
// With the flight card's climb arrows, which its monospace rows show.
const std::vector<CharRange> kMonoCover{
    {0x20, 0x7E}, {0xA0, 0x24F}, {0x2000, 0x206F}, {0x25B2, 0x25B2}, {0x25BC, 0x25BC}};

// What the eight interface languages, the menus' signs and the debug overlay's, inventory's and
// flight card's figures (O₂, ▲, ▼, ∞) need; the atlas holds nothing else.
const std::vector<CharRange> kNeeded{{0x20, 0x7E},     {0xA0, 0x17F},    {0x192, 0x192},   {0x2C7, 0x2C7},
                                     {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026},
                                     {0x2039, 0x203A}, {0x2080, 0x2089}, {0x20AC, 0x20AC}, {0x2122, 0x2122},
                                     {0x2190, 0x2193}, {0x2212, 0x2212}, {0x221E, 0x221E}, {0x25B2, 0x25B2},
                                     {0x25BC, 0x25BC}, {0x2714, 0x2715}};

// Pixel sizes each family is baked at.
const std::vector<float>& bake_sizes(Family f) {
    static const std::vector<float> small{13, 20, 30};
    static const std::vector<float> mono{13, 20};
    static const std::vector<float> one{24};
    static const std::vector<float> display{13, 20, 30, 45, 64};
    switch (f) {
        case Family::Monospace:
            return mono;
        case Family::MorrowfenSerif:
        case Family::MorrowfenDisplay:
            return one;
        case Family::TovalinDisplay:
            return display;
        default:
            return small;
    }
}

bool covers(const std::vector<CharRange>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const CharRange& r) { return c >= r.first && c <= r.last; });
}

std::span<const std::byte> as_span(std::span<const std::byte> s) {
    return s;
}

// Toolkit glyph ranges of a face: its coverage within what the atlas needs.
std::vector<ImWchar> atlas_ranges(const std::vector<CharRange>& coverage) {
    std::vector<ImWchar> out;
    for (const CharRange& a : coverage)
        for (const CharRange& b : kNeeded) {
            const char32_t lo = std::max(a.first, b.first), hi = std::min(a.last, b.last);
            if (lo <= hi && hi <= 0xFFFF) {
                out.push_back(ImWchar(lo));
                out.push_back(ImWchar(hi));
            }
        }
    out.push_back(0);
    return out;
}

// Decodes one UTF-8 character at `i`, advancing it; invalid bytes read as U+FFFD.
char32_t next_char(std::string_view s, size_t& i) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s.data() + i, s.data() + s.size());
    i += size_t(std::max(n, 1));
    return char32_t(c);
}

}  // namespace

const std::vector<FontFace>& font_faces() {
    static const std::vector<FontFace> faces{
        {"Inter", as_span(embedded::font_inter_regular()), kInterCover},
        {"Inter Semibold", as_span(embedded::font_inter_semibold()), kInterCover},
        {"Instrument Serif", as_span(embedded::font_dejavu_serif()), kSerifCover},
        {"Rajdhani", as_span(embedded::font_dejavu_sans_bold_condensed()), kFiguresCover},
        {"Lilita One", as_span(embedded::font_lato_black()), kDisplayCover},
        {"Lilita One ext", as_span(embedded::font_lato_black()), kDisplayExtCover},
        {"Lexend 600", as_span(embedded::font_lato_bold()), kLabelCover},
        {"Lexend 600 ext", as_span(embedded::font_lato_bold()), kLabelExtCover},
        {"Lexend 400", as_span(embedded::font_lato_regular()), kLabelCover},
        {"Lexend 400 ext", as_span(embedded::font_lato_regular()), kLabelExtCover},
        {"DejaVu Sans", as_span(embedded::font_dejavu_sans()), kToolkitCover},
        {"DejaVu Sans Mono", as_span(embedded::font_dejavu_sans_mono()), kMonoCover},
    };
    return faces;
}

const FontFace* find_face(std::string_view key) {
    for (const FontFace& f : font_faces())
        if (f.key == key) return &f;
    return nullptr;
}

FontDefinitions font_definitions() {
    FontDefinitions d;
    // The toolkit's defaults.
    d.families[size_t(Family::Proportional)] = {"DejaVu Sans"};
    d.families[size_t(Family::Monospace)] = {"DejaVu Sans Mono"};
    const std::pair<const char*, Family> fronts[] = {{"Inter", Family::Proportional},
                                                     {"Inter Semibold", Family::MorrowfenBody},
                                                     {"Instrument Serif", Family::MorrowfenSerif},
                                                     {"Rajdhani", Family::MorrowfenDisplay}};
    for (const auto& [key, family] : fronts) {
        auto& list = d.families[size_t(family)];
        list.insert(list.begin(), key);
    }
    const std::vector<std::string> proportional = d.of(Family::Proportional);
    auto with = [&](std::initializer_list<const char*> first) {
        std::vector<std::string> list(first.begin(), first.end());
        list.insert(list.end(), proportional.begin(), proportional.end());
        return list;
    };
    d.families[size_t(Family::TovalinDisplay)] = with({"Lilita One", "Lilita One ext"});
    d.families[size_t(Family::TovalinStrong)] = with({"Lexend 600", "Lexend 600 ext"});
    d.families[size_t(Family::TovalinBody)] = with({"Lexend 400", "Lexend 400 ext"});
    return d;
}

std::optional<std::string_view> face_for_char(const FontDefinitions& defs, Family family, char32_t c) {
    for (const std::string& key : defs.of(family)) {
        const FontFace* face = find_face(key);
        if (face && covers(face->coverage, c)) return face->key;
    }
    return std::nullopt;
}

bool build_font_atlas(UiContext& ctx, FontDefinitions defs) {
    ImGui::SetCurrentContext(ctx.imgui);
    auto set = std::make_unique<FontSet>();
    set->defs = std::move(defs);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    atlas->TexDesiredWidth = 2048;
    for (int fi = 0; fi < kFamilyCount; ++fi) {
        const Family family = Family(fi);
        for (float size : bake_sizes(family)) {
            ImFont* font = nullptr;
            bool first = true;
            for (const std::string& key : set->defs.of(family)) {
                const FontFace* face = find_face(key);
                if (!face || face->data.empty()) continue;
                ImFontConfig cfg;
                cfg.FontDataOwnedByAtlas = false;
                cfg.OversampleH = 1;
                cfg.OversampleV = 1;
                cfg.MergeMode = !first;
                cfg.EllipsisChar = 0x2026;
                set->ranges.push_back(atlas_ranges(face->coverage));
                font = atlas->AddFontFromMemoryTTF(const_cast<std::byte*>(face->data.data()),
                                                   int(face->data.size()), size, &cfg,
                                                   set->ranges.back().data());
                if (!font) return false;
                first = false;
            }
            if (font) set->baked[size_t(fi)].push_back({size, font});
        }
    }
    if (!atlas->Build()) return false;
    // The Morrowfen families draw nothing for a character their face lacks.
    for (Family f : {Family::MorrowfenBody, Family::MorrowfenSerif, Family::MorrowfenDisplay})
        for (auto& [size, font] : set->baked[size_t(f)])
            if (const ImFontGlyph* space = font->FindGlyphNoFallback(' ')) {
                font->FallbackChar = ' ';
                font->FallbackGlyph = space;
                font->FallbackAdvanceX = space->AdvanceX;
            }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    // White glyphs with coverage in alpha become premultiplied (a, a, a, a).
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint8_t a = pixels[i * 4 + 3];
        rgba[i * 4 + 0] = uint8_t(uint32_t(pixels[i * 4 + 0]) * a / 255);
        rgba[i * 4 + 1] = uint8_t(uint32_t(pixels[i * 4 + 1]) * a / 255);
        rgba[i * 4 + 2] = uint8_t(uint32_t(pixels[i * 4 + 2]) * a / 255);
        rgba[i * 4 + 3] = a;
    }
    const Texture tex = ctx.upload("Morrowfen font atlas", uint32_t(w), uint32_t(h), rgba);
    atlas->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(tex.id)));
    atlas->ClearTexData();
    // The atlas keeps its own copy of every face it baked (tens of megabytes); the glyphs are
    // baked, so the copies go.
    atlas->ClearInputData();
    ctx.fonts = std::move(set);
    return true;
}

ImFont* pick_font(const UiContext& ctx, Font font) {
    const auto& list = ctx.fonts->baked[size_t(font.family)];
    for (const auto& [size, f] : list)
        if (size >= font.size - 0.01f) return f;
    return list.back().second;
}

ImVec2 text_size(const UiContext& ctx, Font font, std::string_view text, float wrap) {
    ImFont* f = pick_font(ctx, font);
    return f->CalcTextSizeA(font.size, FLT_MAX, wrap > 0.0f ? wrap : 0.0f, text.data(),
                            text.data() + text.size());
}

float row_height(const UiContext& ctx, Font font) {
    return text_size(ctx, font, "Ag").y;
}

std::string truncate_text(const UiContext& ctx, Font font, std::string_view text, float wrap, int rows) {
    wrap = std::max(wrap, 10.0f);
    rows = std::max(rows, 1);
    const std::string_view ellipsis = "…";
    ImFont* f = pick_font(ctx, font);
    auto width = [&](std::string_view s) {
        return f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    };
    // The longest prefix of `s` (at character bounds) that with the ellipsis fits the width.
    auto cut = [&](std::string_view s) {
        size_t best = 0;
        for (size_t i = 0; i < s.size();) {
            next_char(s, i);
            if (width(std::string(s.substr(0, i)) + std::string(ellipsis)) <= wrap)
                best = i;
            else
                break;
        }
        return std::string(s.substr(0, best)) + std::string(ellipsis);
    };
    if (rows < 2) {
        if (width(text) <= wrap) return std::string(text);
        return cut(text);
    }
    std::string out;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int row = 0; row < rows && p < end; ++row) {
        const char* brk = f->CalcWordWrapPositionA(font.size / f->FontSize, p, end, wrap);
        if (brk == p) brk = p + 1;
        const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(brk - p)));
        if (nl) brk = nl;
        std::string_view line(p, size_t(brk - p));
        const bool last = row == rows - 1;
        p = brk;
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        if (last && p < end) {
            out += cut(std::string_view(line.data(), size_t(end - line.data())));
            return out;
        }
        out += line;
        if (p < end) out += '\n';
    }
    return out;
}

}  // namespace mf::ui
