#pragma once
// The interface's fonts: the embedded faces under their keys, the named families with their
// fallback lists, and text measuring and layout at any size. Each family is baked at a few pixel
// sizes into the toolkit's atlas; a text is drawn from the smallest bake at least as large as its
// size, scaled. A character comes from the first face of its family's list that covers it.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

enum class Family : uint8_t {
    Proportional,
    Monospace,
    MorrowfenBody,
    MorrowfenSerif,
    MorrowfenDisplay,
    TovalinDisplay,
    TovalinStrong,
    TovalinBody,
};
inline constexpr int kFamilyCount = 8;

struct Font {
    Family family = Family::Proportional;
    float size = 14.0f;
};

// A code-point range, both ends included.
struct CharRange {
    char32_t first = 0;
    char32_t last = 0;
};

struct FontFace {
    std::string_view key;
    std::span<const std::byte> data;
    std::vector<CharRange> coverage;
};

// The registered faces (the ten keys plus the toolkit's own proportional and monospace faces).
const std::vector<FontFace>& font_faces();
const FontFace* find_face(std::string_view key);

// The family lists as set up at start: each family's face keys in fallback order.
struct FontDefinitions {
    std::vector<std::vector<std::string>> families = std::vector<std::vector<std::string>>(kFamilyCount);
    const std::vector<std::string>& of(Family f) const { return families[size_t(f)]; }
};
FontDefinitions font_definitions();

// The key of the face that draws `c` in `family`; none when no face of the list covers it (the
// Morrowfen families have no fallback).
std::optional<std::string_view> face_for_char(const FontDefinitions& defs, Family family, char32_t c);

struct FontSet {
    FontDefinitions defs;
    // Per family, the baked fonts in increasing pixel size.
    std::vector<std::vector<std::pair<float, ImFont*>>> baked =
        std::vector<std::vector<std::pair<float, ImFont*>>>(kFamilyCount);
    // Glyph ranges handed to the toolkit; they must outlive the atlas build.
    std::deque<std::vector<ImWchar>> ranges;
};

// Builds the atlas of the current toolkit context from the definitions; the font texture is
// uploaded through the context's store. False when the toolkit refuses a face.
bool build_font_atlas(UiContext& ctx, FontDefinitions defs);

// The baked font that draws `font`.
ImFont* pick_font(const UiContext& ctx, Font font);

// Size of `text` laid out in `font`, wrapped at `wrap` when above 0.
ImVec2 text_size(const UiContext& ctx, Font font, std::string_view text, float wrap = 0.0f);
// Height of one row of `font`.
float row_height(const UiContext& ctx, Font font);

// `text` laid out on at most `rows` rows of width `wrap` (breaking anywhere when rows < 2), cut
// with "…" where it overflows.
std::string truncate_text(const UiContext& ctx, Font font, std::string_view text, float wrap, int rows);

}  // namespace mf::ui
