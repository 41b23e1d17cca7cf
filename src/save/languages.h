#pragma once
// The eight interface languages: the code every stored language is one of, and the language's
// own name (never translated). The settings record, the language slot and the language tiles all
// read this one table.
#include <array>
#include <optional>
#include <string_view>

namespace mf::save {

struct LanguageRow {
    std::string_view code;
    std::string_view name;
};

inline constexpr std::array<LanguageRow, 8> kLanguages{{
    {"en", "English"},
    {"fr", "Français"},
    {"es", "Español"},
    {"de", "Deutsch"},
    {"it", "Italiano"},
    {"pt", "Português"},
    {"pl", "Polski"},
    {"nl", "Nederlands"},
}};

// The row's static code when `text` is exactly one of the eight codes; no case folding, no
// region forms.
constexpr std::optional<std::string_view> canonical_language_code(std::string_view text) {
    for (const LanguageRow& row : kLanguages)
        if (row.code == text) return row.code;
    return std::nullopt;
}

}  // namespace mf::save
