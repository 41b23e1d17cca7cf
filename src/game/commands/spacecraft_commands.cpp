#include "game/commands/spacecraft_commands.h"

#include <array>

#include "game/records/catalogues/craft_catalog.h"

namespace mf::game {
namespace {

using namespace std::string_view_literals;

constexpr std::array kWords = {"list"sv, "random"sv, "board"sv, "burn"sv, "fleet"sv};

std::string folded(std::string_view text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const size_t b = text.find_last_not_of(" \t\r\n");
    std::string out(text.substr(a, b - a + 1));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<uint16_t> parse_spacecraft_word(std::string_view text) {
    const std::string w = folded(text);
    if (w.empty()) return uint16_t{0};
    for (size_t i = 0; i < kWords.size(); ++i)
        if (w == kWords[i]) return static_cast<uint16_t>(i);
    if (const auto i = spacecraft_index_by_word(w)) return static_cast<uint16_t>(kWords.size() + *i);
    return std::nullopt;
}

std::string spacecraft_word(uint16_t code) {
    if (code < kWords.size()) return std::string(kWords[code]);
    const auto& catalogue = load_spacecraft_catalog();
    const size_t n = code - kWords.size();
    return n < catalogue.size() ? catalogue[n].id : std::string();
}

}  // namespace mf::game
