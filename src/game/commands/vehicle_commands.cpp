#include "game/commands/vehicle_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"

namespace mf::game {

std::optional<uint16_t> parse_vehicle_word(std::string_view text) {
    const std::string w = folded_word(text);
    if (w.empty() || w == "list") return uint16_t{0};
    if (w == "random") return uint16_t{1};
    if (const auto n = find_vehicle_entry(w)) return static_cast<uint16_t>(2 + *n);
    return std::nullopt;
}

std::optional<uint16_t> vehicle_chat_command(bool dreamer, Events& events, uint16_t code, float clock) {
    if (!dreamer) {
        push_chat_line(events, translate_key("chat.vehicle.dreamer_only"));
        return std::nullopt;
    }
    const auto catalogue = vehicle_catalogue();
    if (catalogue.empty()) {
        push_chat_line(events, translate_key("chat.vehicle.no_catalogue"));
        return std::nullopt;
    }
    const auto available = vehicle_model_flags();
    if (code == 0) {
        const auto n = std::count(available.begin(), available.end(), true);
        push_chat_line(events, fill_key("chat.vehicle.list_header", {{"n", std::to_string(n)}}));
        std::vector<std::string_view> classes;
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (available[i] &&
                std::find(classes.begin(), classes.end(), catalogue[i].vehicle_class) == classes.end())
                classes.push_back(catalogue[i].vehicle_class);
        for (const std::string_view c : classes) {
            std::vector<std::string_view> ids;
            for (size_t i = 0; i < catalogue.size(); ++i)
                if (available[i] && catalogue[i].vehicle_class == c) ids.push_back(catalogue[i].id);
            push_chat_line(events, fmt::format("{} ({}): {}", c, ids.size(), fmt::join(ids, " ")));
        }
        return std::nullopt;
    }
    if (code == 1) {
        std::vector<uint16_t> pool;
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (available[i]) pool.push_back(uint16_t(i));
        if (pool.empty()) {
            push_chat_line(events, translate_key("chat.vehicle.no_catalogue"));
            return std::nullopt;
        }
        return pool[base::saturating_cast<uint64_t>(clock * 1000.0f) % pool.size()];
    }
    const size_t n = code - 2u;
    if (n < catalogue.size() && available[n]) return uint16_t(n);
    push_chat_line(
        events,
        fill_key("chat.vehicle.not_available",
                 {{"name", n < catalogue.size() ? vehicle_display_name(catalogue[n]) : std::string()}}));
    return std::nullopt;
}

}  // namespace mf::game
