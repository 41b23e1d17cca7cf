#include "game/commands/creature_census.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <vector>

#include "cosmetics/chat_text.h"
#include "game/core/events.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

struct CensusEntry {
    uint64_t count = 0;
    float nearest = 0.0f;
};

}  // namespace

void mobs_chat_command(const CreatureCensus& census, CensusKindOf kind_of, glm::vec3 me,
                       uint16_t clock_minutes, Events& events) {
    std::map<std::string, CensusEntry> entries;
    uint64_t hostile = 0, animals = 0, birds = 0, fish = 0;
    for (const CensusBody& c : census.creatures) {
        if (!c.alive) continue;
        const float d = glm::length(c.position - me);
        if (!(d <= 80.0f)) continue;
        const CensusKind s = kind_of(c.kind);
        auto [it, fresh] = entries.try_emplace(s.name, CensusEntry{0, d});
        ++it->second.count;
        it->second.nearest = std::min(it->second.nearest, d);
        if (s.family == 5)
            ++birds;
        else if (s.family == 6)
            ++fish;
        else if (s.temper == 0)
            ++hostile;
        else
            ++animals;
    }
    const auto older = static_cast<uint64_t>(
        std::count_if(census.beasts.begin(), census.beasts.end(),
                      [&](const CensusBody& h) { return h.alive && glm::length(h.position - me) < 80.0f; }));
    const uint16_t m = clock_minutes;
    push_chat_line(events, fill_key("chat.mobs.summary",
                                    {{"total", std::to_string(hostile + animals + birds + fish + older)},
                                     {"time", fmt::format("{:02}:{:02}", m / 60, m % 60)},
                                     {"hostile", std::to_string(hostile)},
                                     {"animals", std::to_string(animals)},
                                     {"birds", std::to_string(birds)},
                                     {"fish", std::to_string(fish)},
                                     {"older", std::to_string(older)}}));
    std::vector<std::pair<std::string, CensusEntry>> listed = cosmetics::name_totals_list(entries);
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.second.nearest < b.second.nearest; });
    for (size_t i = 0; i < listed.size(); i += 4) {
        std::string line;
        for (size_t k = i; k < std::min(i + 4, listed.size()); ++k) {
            if (k > i) line += " \u00B7 ";
            line += fmt::format("{} \u00D7{} ({} m)", listed[k].first, listed[k].second.count,
                                static_cast<int64_t>(std::round(listed[k].second.nearest)));
        }
        push_chat_line(events, line);
    }
    if (!census.bestiary) push_chat_line(events, translate_key("chat.mobs.bestiary_off"));
}

}  // namespace mf::game
