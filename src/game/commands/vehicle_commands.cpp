#include "game/commands/vehicle_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

// Stand-in for the vehicle catalogue (catalogue order, with each entry's availability: whether
// its model exists) until the vehicles land: it holds no entry yet.
struct VehicleEntry {
    std::string_view id;
    std::string_view name_key;
    std::string_view vehicle_class;
    bool available = false;
};
std::span<const VehicleEntry> vehicle_catalogue() {
    return {};
}

// The first entry whose id is the word, else the first whose class is.
std::optional<size_t> vehicle_by_word(std::string_view word) {
    const auto catalogue = vehicle_catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].id == word) return i;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].vehicle_class == word) return i;
    return std::nullopt;
}

std::string display_name(const VehicleEntry& e) {
    if (e.name_key.empty()) return std::string(e.id);
    std::string text = translate_key(e.name_key);
    return text == e.name_key ? std::string(e.id) : text;
}

}  // namespace

std::optional<uint16_t> parse_vehicle_word(std::string_view text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return uint16_t{0};
    const size_t b = text.find_last_not_of(" \t\r\n");
    std::string w(text.substr(a, b - a + 1));
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (w == "random") return uint16_t{1};
    if (w == "list") return uint16_t{0};
    if (const auto n = vehicle_by_word(w)) return static_cast<uint16_t>(2 + *n);
    return std::nullopt;
}

void vehicle_chat_command(bool dreamer, Events& events, uint16_t code) {
    if (!dreamer) {
        push_chat_line(events, translate_key("chat.vehicle.dreamer_only"));
        return;
    }
    const auto catalogue = vehicle_catalogue();
    if (catalogue.empty()) {
        push_chat_line(events, translate_key("chat.vehicle.no_catalogue"));
        return;
    }
    if (code == 0) {
        const auto available = std::count_if(catalogue.begin(), catalogue.end(),
                                             [](const VehicleEntry& e) { return e.available; });
        push_chat_line(events, fill_key("chat.vehicle.list_header", {{"n", std::to_string(available)}}));
        std::vector<std::string_view> classes;
        for (const VehicleEntry& e : catalogue)
            if (e.available && std::find(classes.begin(), classes.end(), e.vehicle_class) == classes.end())
                classes.push_back(e.vehicle_class);
        for (const std::string_view c : classes) {
            std::vector<std::string_view> ids;
            for (const VehicleEntry& e : catalogue)
                if (e.available && e.vehicle_class == c) ids.push_back(e.id);
            push_chat_line(events, fmt::format("{} ({}): {}", c, ids.size(), fmt::join(ids, " ")));
        }
        return;
    }
    // Putting a vehicle ahead needs the vehicles' records, which come with their catalogue; until
    // then no entry is available to spawn.
    const size_t n = code >= 2 ? code - 2u : catalogue.size();
    push_chat_line(events,
                   fill_key("chat.vehicle.not_available",
                            {{"name", n < catalogue.size() ? display_name(catalogue[n]) : std::string()}}));
}

}  // namespace mf::game
