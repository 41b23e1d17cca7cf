#include "game/creatures/beasts/beast_regions.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/cells.h"
#include "game/creatures/creatures_state.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

int32_t beast_floor_div(int32_t a, int32_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool beast_home_world(world::WorldKind kind) {
    return world::is_overworld(kind) || kind == world::WorldKind::Hell;
}

void add_beast(CreaturesState& creatures, uint64_t id, CreatureKind kind, int32_t region_x, int32_t region_z,
               glm::vec3 at, float heading, float swing_side) {
    creatures.hostiles.push_back(
        new_hostile_creature(id, kind, {region_x, region_z}, at, heading, swing_side));
}

bool has_beast(const CreaturesState& creatures, uint64_t id) {
    return std::any_of(creatures.hostiles.begin(), creatures.hostiles.end(),
                       [&](const HostileCreature& c) { return c.id == id; });
}

}  // namespace

void forget_beasts(CreaturesState& creatures) {
    creatures.hostiles.clear();
    creatures.creatures.clear();
    creatures.populated_cell_set = false;
}

void put_back_beast(CreaturesState& creatures, uint64_t id, CreatureKind kind, glm::vec3 at, float yaw,
                    uint16_t health) {
    const int32_t cx = beast_floor_div(block_cell(at.x), 48);
    const int32_t cz = beast_floor_div(block_cell(at.z), 48);
    add_beast(creatures, id, kind, cx, cz, at, yaw, 1.0f);
    creatures.hostiles.back().health = health;
}

void populate_beasts_around(CreaturesState& creatures, const world::World& world, glm::vec3 player_position,
                            bool wait_for_chunks) {
    const int32_t cx = beast_floor_div(block_cell(player_position.x), 48);
    const int32_t cz = beast_floor_div(block_cell(player_position.z), 48);
    if (creatures.populated_cell_set && creatures.populated_cell_x == cx && creatures.populated_cell_z == cz)
        return;
    const bool home = beast_home_world(world.kind());
    if (wait_for_chunks && home) {
        if (!world.is_chunk_loaded(block_cell(player_position.x), block_cell(player_position.z))) return;
    }
    creatures.populated_cell_set = true;
    creatures.populated_cell_x = cx;
    creatures.populated_cell_z = cz;
    std::erase_if(creatures.hostiles, [&](const HostileCreature& c) {
        return std::max(std::abs(c.region[0] - cx), std::abs(c.region[1] - cz)) > 1;
    });
    if (!home) {
        creatures.hostiles.clear();
        return;
    }
    const glm::vec3 spawn{world.spawn_point()[0], world.spawn_point()[1], world.spawn_point()[2]};
    const int32_t scx = beast_floor_div(block_cell(spawn.x), 48);
    const int32_t scz = beast_floor_div(block_cell(spawn.z), 48);
    if (std::max(std::abs(cx - scx), std::abs(cz - scz)) <= 1) {
        struct SpawnBeast {
            uint64_t id;
            CreatureKind kind;
            int32_t dx, dz;
            float heading;
        };
        for (const SpawnBeast& s : {SpawnBeast{1, CreatureKind::Rirarod, 6, -8, -1.2f},
                                    SpawnBeast{2, CreatureKind::Thornhound, 11, 9, -2.2f}}) {
            if (creatures.defeated.contains(s.id) || has_beast(creatures, s.id)) continue;
            const auto at = find_free_cell_near(world, creature_half_width(s.kind), creature_height(s.kind),
                                                block_cell(spawn.x) + s.dx, block_cell(spawn.z) + s.dz);
            if (at) add_beast(creatures, s.id, s.kind, scx, scz, *at, s.heading, 1.0f);
        }
    }
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t i = cx + dx;
            const int32_t j = cz + dz;
            if (i == scx && j == scz) continue;
            if (std::any_of(creatures.hostiles.begin(), creatures.hostiles.end(),
                            [&](const HostileCreature& c) { return c.region[0] == i && c.region[1] == j; }))
                continue;
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(j)) << 32) |
                                 static_cast<uint64_t>(static_cast<uint32_t>(i));
            const uint64_t h = base::splitmix64(key ^ world.seed());
            const uint64_t id = h | (1ull << 63);
            const CreatureKind kind = (h & 3) == 0 ? CreatureKind::Thornhound : CreatureKind::Rirarod;
            const int32_t x = 48 * i + 6 + static_cast<int32_t>((id >> 8) % 36);
            const int32_t z = 48 * j + 6 + static_cast<int32_t>((id >> 24) % 36);
            const auto at =
                find_free_cell_near(world, creature_half_width(kind), creature_height(kind), x, z);
            if (!at) continue;
            const glm::vec3 d = *at - spawn;
            if (glm::dot(d, d) < 196.0f || creatures.defeated.contains(id)) continue;
            add_beast(creatures, id, kind, i, j, *at, static_cast<float>(h & 63) * 0.098f,
                      (h & 1) == 0 ? 1.0f : -1.0f);
        }
}

}  // namespace mf::game
