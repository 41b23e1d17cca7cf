#include "game/commands/spacecraft_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "cosmetics/chat_text.h"
#include "game/core/events.h"
#include "game/records/text.h"
#include "game/records/world_objects.h"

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

// Stand-in for the spacecraft catalogue (ids and classes in catalogue order) until the
// spacecraft and their layouts land: it holds no entry yet.
struct CraftEntry {
    std::string_view id;
    std::string_view craft_class;
};
std::span<const CraftEntry> spacecraft_catalogue() {
    return {};
}

float distance2(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

std::optional<uint16_t> parse_spacecraft_word(std::string_view text) {
    const std::string w = folded(text);
    if (w.empty()) return uint16_t{0};
    for (size_t i = 0; i < kWords.size(); ++i)
        if (w == kWords[i]) return static_cast<uint16_t>(i);
    const auto catalogue = spacecraft_catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (w == catalogue[i].id || w == catalogue[i].craft_class) return static_cast<uint16_t>(5 + i);
    return std::nullopt;
}

std::string spacecraft_word(uint16_t code) {
    if (code < kWords.size()) return std::string(kWords[code]);
    const auto catalogue = spacecraft_catalogue();
    const size_t n = code - kWords.size();
    return n < catalogue.size() ? std::string(catalogue[n].id) : std::string();
}

void revive_craft_reactor(std::optional<uint32_t>& craft_piloted, uint8_t& cockpit, Events& events,
                          uint64_t index, glm::vec3) {
    craft_piloted = static_cast<uint32_t>(index);
    cockpit = 1;
    push_chat_line(events, translate_key("chat.spacecraft.reactor_online"));
}

void spacecraft_chat_command(std::span<const saved::Craft> crafts, glm::vec3 me, Events& events,
                             std::string_view word) {
    const std::string w = folded(word);
    const auto catalogue = spacecraft_catalogue();
    std::vector<std::string_view> known;
    for (const CraftEntry& e : catalogue)
        known.push_back(e.id);
    const std::optional<uint32_t> code = cosmetics::parse_craft_argument(word, known);
    if (code == 0u) {
        push_chat_line(events,
                       fill_key("chat.spacecraft.list_header", {{"n", std::to_string(catalogue.size())}}));
        std::vector<std::string_view> classes;
        for (const CraftEntry& e : catalogue)
            if (std::find(classes.begin(), classes.end(), e.craft_class) == classes.end())
                classes.push_back(e.craft_class);
        for (const std::string_view c : classes) {
            std::vector<std::string_view> ids;
            for (const CraftEntry& e : catalogue)
                if (e.craft_class == c) ids.push_back(e.id);
            push_chat_line(events, fmt::format("{} ({}): {}", c, ids.size(), fmt::join(ids, " ")));
        }
        return;
    }
    if (code == 2u || code == 3u) {
        // Boarding and breaking up belong to the crafts' own code; until it lands no craft is
        // in reach of either.
        push_chat_line(events, translate_key("chat.spacecraft.none_around"));
        return;
    }
    if (code == 4u) {
        if (crafts.empty()) {
            push_chat_line(events, translate_key("chat.spacecraft.fleet_none"));
            return;
        }
        std::vector<size_t> order(crafts.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return distance2(crafts[a].position, me) < distance2(crafts[b].position, me);
        });
        for (size_t k = 0; k < std::min<size_t>(6, order.size()); ++k) {
            const auto& c = crafts[order[k]];
            push_chat_line(
                events, fmt::format("{}: {:.0f} {:.0f} {:.0f} ({:.0f} m)", c.id, c.position.x, c.position.y,
                                    c.position.z, std::sqrt(distance2(c.position, me))));
        }
        return;
    }
    // "random" and a named craft are put ahead by the crafts' code; with no entry in the
    // catalogue none is known.
    push_chat_line(events, fill_key("chat.spacecraft.unknown", {{"id", w}}));
}

}  // namespace mf::game
