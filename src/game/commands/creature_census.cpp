#include "game/commands/creature_census.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/num.h"
#include "cosmetics/chat_text.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/text.h"
#include "models/creatures/builtin_species.h"
#include "models/creatures/legion.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

struct CensusEntry {
    uint64_t count = 0;
    float nearest = 0.0f;
};

int32_t floor_i(float v) {
    return static_cast<int32_t>(std::floor(v));
}

// Where a roster creature lives, as its summon line says it.
std::string habitat_text(const models::Row& row) {
    if (row.alien) {
        std::string world;
        if (row.worlds.empty()) {
            world = translate_key("creatures.legion.far_world");
        } else if (row.worlds.front() == "moon") {
            world = translate_key("world.dimension.moon");
        } else {
            world = row.worlds.front();
            if (!world.empty() && world[0] >= 'a' && world[0] <= 'z') world[0] = char(world[0] - 'a' + 'A');
        }
        return fill_key("creatures.legion.alien_of", {{"world", world}});
    }
    if (!row.zones.empty())
        return fill_key("creatures.legion.lives_in", {{"place", biome_text(row.zones.front())}});
    if (!row.seas.empty())
        return fill_key("creatures.legion.lives_in", {{"place", biome_text(row.seas.front())}});
    return translate_key("creatures.legion.lives_underground");
}

// A bird perches on the first open top in its column from 14 above the ground down; never on water.
std::optional<glm::vec3> bird_spot(const world::World& world, glm::vec3 t) {
    const int32_t x = floor_i(t.x), z = floor_i(t.z);
    const int32_t h = world::world_height_at(world, x, z);
    for (int32_t y = h + 14; y >= h - 1; --y) {
        const world::Block b = world::block_at(world, {x, y, z});
        if (b == world::Block::Air || world::block_at(world, {x, y + 1, z}) != world::Block::Air) continue;
        if (b == world::Block::Water) return std::nullopt;
        return glm::vec3(float(x) + 0.5f, float(y + 1), float(z) + 0.5f);
    }
    return std::nullopt;
}

// A fish swims halfway between the sea floor and height 3, in rings of up to 12 around the point.
std::optional<glm::vec3> fish_spot(const world::World& world, glm::vec3 t) {
    for (int r = 0; r <= 12; ++r) {
        for (int j = 0; j < 8; ++j) {
            const float a = float(j) * base::kTwoPi / 8.0f;
            const int32_t x = floor_i(t.x + float(r) * std::sin(a)),
                          z = floor_i(t.z + float(r) * std::cos(a));
            const int32_t h = world::world_height_at(world, x, z);
            if (h > 1) continue;
            const glm::vec3 p{float(x) + 0.5f, 3.0f - float(3 - h) * 0.5f, float(z) + 0.5f};
            if (world::block_at(world, {floor_i(p.x), floor_i(p.y), floor_i(p.z)}) == world::Block::Water)
                return p;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string legion_label(std::string_view field, std::string_view value) {
    const std::string key = "creatures.legion." + std::string(field) + "." + text_key(value);
    std::string text = translate_key(key);
    return text == key ? std::string(value) : text;
}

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

bool summonable_kind(uint16_t kind) {
    return kind < models::builtin_species_count + models::legion_species().size();
}

std::optional<glm::vec3> summon_spot(const Player& player, const world::World& world, uint8_t family,
                                     float half_width, float height, FreeCellNear free_cell) {
    const glm::vec3 me = player.position;
    const float a = player.yaw;
    const glm::vec3 t{me.x + 5.0f * std::sin(a), me.y, me.z - 5.0f * std::cos(a)};
    if (family == 5) return bird_spot(world, t);
    if (family == 6) return fish_spot(world, t);
    return free_cell(world, half_width, height, floor_i(t.x), floor_i(t.z));
}

float summon_heading(glm::vec3 me, glm::vec3 at) {
    return std::atan2(me.x - at.x, -(me.z - at.z));
}

void summon_no_room(std::string_view name, Events& events) {
    push_chat_line(events, fill_key("chat.summon.no_room", {{"name", std::string(name)}}));
}

void summon_done(uint16_t kind, std::string_view name, Events& events) {
    if (kind < models::builtin_species_count) {
        push_chat_line(events, fill_key("chat.summon.done", {{"name", std::string(name)}}));
        return;
    }
    const models::Row& row = models::legion_species()[kind - models::builtin_species_count];
    const std::string about = legion_label("archetype", row.archetype) + ", " +
                              legion_label("temper", row.temper) + ", " + habitat_text(row);
    push_chat_line(events,
                   fill_key("chat.summon.done_about", {{"name", std::string(name)}, {"about", about}}));
}

}  // namespace mf::game
