#pragma once
// Small text services of the chat commands: folding, keys for loose name matching, clock times,
// destination names, the spacecraft argument and the command listing. They hold no state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::cosmetics {

// A copy with A–Z lower-cased; every other byte kept.
std::string ascii_lowercase(std::string_view text);
// Only the ASCII letters (lower-cased) and digits: "Great-Sword 2" → "greatsword2".
std::string name_key(std::string_view text);
// "H:MM" or "HH:MM", hours 0–23 and minutes 00–59, as minutes after midnight; nothing else.
std::optional<uint16_t> parse_clock_time(std::string_view text);

// Destination codes: a walkable planet kind (below 5), the overworld, Hell, the Moon, unknown.
inline constexpr uint8_t kOverworld = 8, kHell = 9, kMoon = 10, kUnknownDestination = 255;
// `planet` is the planet-name parser's answer for the text: a kind below 5 is the destination;
// otherwise the lower-cased text names the overworld, Hell or the Moon, or nothing.
uint8_t dimension_from_name(std::string_view text, uint8_t planet);

// The spacecraft command's argument, trimmed and lower-cased: empty or "list" 0, "random" 1,
// "board" 2, "burn" 3, "fleet" 4, the id of craft i (among `ids`) 5 + i; none otherwise.
std::optional<uint32_t> parse_craft_argument(std::string_view text, std::span<const std::string_view> ids);

// The translation of "hud.mode.dreamer" with the flag set, else of "hud.mode.normal".
std::string mode_label(bool dreamer, std::string (*translate)(std::string_view key));

// The arsenal by class: per class of `classes`, in order, "class n" with n the number of entries
// of exactly that class; and the ids of the entries of one class (compared exactly), in order.
struct ArsenalText {
    std::string_view id;
    std::string_view class_name;
};
std::vector<std::string> arsenal_class_counts(std::span<const std::string_view> classes,
                                              std::span<const ArsenalText> arsenal);
std::vector<std::string> arsenal_ids_of_class(std::span<const ArsenalText> arsenal,
                                              std::string_view class_name);

// The (name, total) pairs of a name → total map as a list, in the map's order, each name copied;
// the roster sorts it afterwards.
template <class Map>
std::vector<std::pair<std::string, typename Map::mapped_type>> name_totals_list(const Map& totals) {
    std::vector<std::pair<std::string, typename Map::mapped_type>> out;
    out.reserve(totals.size());
    for (const auto& [name, total] : totals)
        out.emplace_back(std::string(name), total);
    return out;
}

struct HelpRow {
    std::string_view command;  // with its "/"
    std::string_view syntax;   // may be empty
    std::string_view builtin;  // the description when no translation has one
};
// The text of a key, or none when the language tables lack it.
using LookupFn = std::optional<std::string> (*)(std::string_view key);
// The header, then per row "command syntax · description" (no syntax: "command · description"),
// the description being "chat.cmd." + the command without its "/" when `lookup` knows it.
std::vector<std::string> help_lines(std::string_view header, std::span<const HelpRow> rows, LookupFn lookup);

}  // namespace mf::cosmetics
