#include "game/creatures/summon.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/records/text.h"
#include "models/creatures/builtin_species.h"
#include "models/creatures/legion.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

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

// A roster label in the player's language ("creatures.legion.<field>.<value key>"), else the value.
std::string legion_label(std::string_view field, std::string_view value) {
    const std::string key = "creatures.legion." + std::string(field) + "." + text_key(value);
    std::string text = translate_key(key);
    return text == key ? std::string(value) : text;
}

// Whether `kind` names a species of the built-in table or the roster.
bool summonable_kind(uint16_t kind) {
    return kind < models::builtin_species_count + models::legion_species().size();
}

// The heading of a creature at `at` that faces the player standing at `me`.
float summon_heading(glm::vec3 me, glm::vec3 at) {
    return std::atan2(me.x - at.x, -(me.z - at.z));
}

// "No room" for the creature named `name`.
void summon_no_room(std::string_view name, Events& events) {
    push_chat_line(events, fill_key("chat.summon.no_room", {{"name", std::string(name)}}));
}

// Says what the summoned creature of `kind` named `name` is.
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

}  // namespace

std::optional<glm::vec3> summon_spot(const Player& player, const world::World& world, uint8_t family,
                                     float half_width, float height, FreeCellNear free_cell) {
    const glm::vec3 me = player.position;
    const float a = player.yaw;
    const glm::vec3 t{me.x + 5.0f * std::sin(a), me.y, me.z - 5.0f * std::cos(a)};
    if (family == 5) return bird_spot(world, t);
    if (family == 6) return fish_spot(world, t);
    return free_cell(world, half_width, height, floor_i(t.x), floor_i(t.z));
}

void summon_creature(CreaturesState& creatures, const Player& player, Events& events,
                     const world::World& world, uint16_t kind) {
    if (!summonable_kind(kind)) return;
    const SpeciesRecord& s = species_of(kind);
    const std::optional<glm::vec3> spot =
        summon_spot(player, world, s.family, s.half, s.height, &find_free_cell_near);
    const std::string name = species_name(kind);
    if (!spot) {
        summon_no_room(name, events);
        return;
    }
    const glm::vec3 p = *spot;
    ++creatures.spawn_counter;
    const uint64_t id = spawn_draws(world.seed(), creatures.spawn_counter).id;
    Creature c = new_creature(id, kind, p, summon_heading(player.position, p));
    c.home = p;
    creatures.creatures.push_back(std::move(c));
    summon_done(kind, name, events);
}

}  // namespace mf::game
