#pragma once
// The interface languages, one row each: the code every stored language is one of, the
// language's own name (never translated), how it counts for plural forms and the flag on its
// tile. The settings record, the language slot, the translation tables and the language tiles
// all read this one table; a language is added here and by its text file in assets/lang.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf::save {

// How a language picks the plural form of a count.
enum class PluralRule : uint8_t {
    OneOnly,     // "one" for 1, else "other"
    ZeroAndOne,  // "one" for 0 and 1, else "other"
    Slavic,      // "one" for 1; "few" for 2–4 but not 12–14 (by the last digits); else "other"
};

// A language tile's flag: its pattern and colours, painted by the settings screen.
enum class FlagPattern : uint8_t {
    Crosses,           // the British: field, white crosses, red crosses
    VerticalThirds,    // three vertical bands, left to right
    HorizontalThirds,  // three horizontal bands, top to bottom
    HorizontalHalves,  // top and bottom halves
    MiddleBand,        // field with a band over its middle half
    SideBandDisc,      // field, a band over the hoist's 0.4 and a disc on the band's edge
};
struct FlagColour {
    uint8_t r, g, b;
};
struct LanguageFlag {
    FlagPattern pattern;
    std::array<FlagColour, 3> colours;
};

struct LanguageRow {
    std::string_view code;
    std::string_view name;
    PluralRule plural;
    LanguageFlag flag;
};

inline constexpr FlagColour kFlagWhite{255, 255, 255};

// English first: the language every text falls back to, and whose flag an unknown code shows.
inline constexpr std::array<LanguageRow, 8> kLanguages{{
    {"en",
     "English",
     PluralRule::OneOnly,
     {FlagPattern::Crosses, {{{1, 33, 105}, kFlagWhite, {200, 16, 46}}}}},
    {"fr",
     "Français",
     PluralRule::ZeroAndOne,
     {FlagPattern::VerticalThirds, {{{0, 85, 164}, kFlagWhite, {239, 65, 53}}}}},
    {"es",
     "Español",
     PluralRule::OneOnly,
     {FlagPattern::MiddleBand, {{{198, 11, 30}, {255, 196, 0}, {255, 196, 0}}}}},
    {"de",
     "Deutsch",
     PluralRule::OneOnly,
     {FlagPattern::HorizontalThirds, {{{20, 20, 20}, {221, 0, 0}, {255, 206, 0}}}}},
    {"it",
     "Italiano",
     PluralRule::OneOnly,
     {FlagPattern::VerticalThirds, {{{0, 146, 70}, kFlagWhite, {206, 43, 55}}}}},
    {"pt",
     "Português",
     PluralRule::OneOnly,
     {FlagPattern::SideBandDisc, {{{255, 0, 0}, {0, 102, 0}, {255, 204, 0}}}}},
    {"pl",
     "Polski",
     PluralRule::Slavic,
     {FlagPattern::HorizontalHalves, {{kFlagWhite, {220, 20, 60}, {220, 20, 60}}}}},
    {"nl",
     "Nederlands",
     PluralRule::OneOnly,
     {FlagPattern::HorizontalThirds, {{{174, 28, 40}, kFlagWhite, {33, 70, 139}}}}},
}};

// The row of `code` when it is exactly one of the codes; no case folding, no region forms.
constexpr const LanguageRow* language_row(std::string_view code) {
    for (const LanguageRow& row : kLanguages)
        if (row.code == code) return &row;
    return nullptr;
}

// The row's static code when `text` is exactly one of the codes.
constexpr std::optional<std::string_view> canonical_language_code(std::string_view text) {
    if (const LanguageRow* row = language_row(text)) return row->code;
    return std::nullopt;
}

}  // namespace mf::save
