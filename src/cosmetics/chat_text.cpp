#include "cosmetics/chat_text.h"

#include "base/text.h"

namespace mf::cosmetics {
namespace {

bool chat_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

}  // namespace

std::string ascii_lowercase(std::string_view text) {
    return base::ascii_lower(std::string(text));
}

std::string name_key(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

std::optional<uint16_t> parse_clock_time(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const std::string_view h = text.substr(0, colon), m = text.substr(colon + 1);
    if (!chat_digits(h) || !chat_digits(m)) return std::nullopt;
    const int hours = h.size() == 1 ? h[0] - '0' : (h[0] - '0') * 10 + (h[1] - '0');
    const int minutes = (m[0] - '0') * 10 + (m[1] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    return static_cast<uint16_t>(hours * 60 + minutes);
}

uint8_t dimension_from_name(std::string_view text, uint8_t planet) {
    if (planet < 5) return planet;
    const std::string w = ascii_lowercase(text);
    for (std::string_view s : {"world", "surface", "overworld", "tovaland"})
        if (w == s) return kOverworld;
    for (std::string_view s : {"hell", "ember", "nether", "depths", "underworld"})
        if (w == s) return kHell;
    for (std::string_view s : {"moon", "luna", "lune"})
        if (w == s) return kMoon;
    return kUnknownDestination;
}

std::optional<uint32_t> parse_craft_argument(std::string_view text, std::span<const std::string_view> ids) {
    text = base::trim_blank(text);
    const std::string w = ascii_lowercase(text);
    if (w.empty() || w == "list") return 0;
    constexpr std::string_view kWords[] = {"random", "board", "burn", "fleet"};
    for (uint32_t i = 0; i < 4; ++i)
        if (w == kWords[i]) return i + 1;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ascii_lowercase(ids[i]) == w) return static_cast<uint32_t>(5 + i);
    return std::nullopt;
}

std::string mode_label(bool dreamer, std::string (*translate)(std::string_view key)) {
    return translate(dreamer ? "hud.mode.dreamer" : "hud.mode.normal");
}

std::vector<std::string> arsenal_class_counts(std::span<const std::string_view> classes,
                                              std::span<const ArsenalText> arsenal) {
    std::vector<std::string> out;
    for (std::string_view c : classes) {
        size_t n = 0;
        for (const ArsenalText& a : arsenal)
            n += a.class_name == c ? 1 : 0;
        out.push_back(std::string(c) + " " + std::to_string(n));
    }
    return out;
}

std::vector<std::string> arsenal_ids_of_class(std::span<const ArsenalText> arsenal,
                                              std::string_view class_name) {
    std::vector<std::string> out;
    for (const ArsenalText& a : arsenal)
        if (a.class_name == class_name) out.emplace_back(a.id);
    return out;
}

std::vector<std::string> help_lines(std::string_view header, std::span<const HelpRow> rows, LookupFn lookup) {
    std::vector<std::string> out{std::string(header)};
    for (const HelpRow& r : rows) {
        std::string line(r.command);
        if (!r.syntax.empty()) line += " " + std::string(r.syntax);
        const std::string key =
            "chat.cmd." + std::string(r.command.empty() ? r.command : r.command.substr(1));
        const std::optional<std::string> text = lookup ? lookup(key) : std::nullopt;
        out.push_back(line + " · " + (text ? *text : std::string(r.builtin)));
    }
    return out;
}

}  // namespace mf::cosmetics
