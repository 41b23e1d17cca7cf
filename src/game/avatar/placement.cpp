#include "game/avatar/placement.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/aim.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

int32_t place_cell(float v) {
    return base::floor_to<int32_t>(v);
}

int32_t floor_div(int32_t a, int32_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool place_home_world(world::WorldKind kind) {
    return kind == world::WorldKind::Islands || kind == world::WorldKind::Biomes ||
           kind == world::WorldKind::Hell;
}

void add_beast(Game& game, uint64_t id, CreatureKind kind, int32_t region_x, int32_t region_z, glm::vec3 at,
               float heading, float swing_side) {
    game.creatures.hostiles.push_back(
        new_hostile_creature(id, kind, {region_x, region_z}, at, heading, swing_side));
}

bool has_beast(const Game& game, uint64_t id) {
    return std::any_of(game.creatures.hostiles.begin(), game.creatures.hostiles.end(),
                       [&](const HostileCreature& c) { return c.id == id; });
}

}  // namespace

glm::vec3 place_player_at(Game& game, const world::World& world, glm::vec3 position, float yaw, float pitch) {
    glm::vec3 found = position;
    for (int lift = 0; lift <= 800; ++lift) {
        const glm::vec3 p = position + glm::vec3(0.0f, static_cast<float>(lift), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p)) {
            found = p;
            break;
        }
    }
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    shut_furnace_panel(game.items, game.events);
    take_waiting_items(game.items, game.player.mode);
    game.ships.riding_boat.reset();
    game.aim = AimRecord{};
    game.player.position = found;
    game.player.velocity = glm::vec3(0.0f);
    float y = std::fmod(yaw, base::kTwoPi);
    if (y < 0.0f) y += base::kTwoPi;
    game.player.yaw = game.player.body_yaw = y;
    game.player.pitch = std::clamp(pitch, -1.43f, 1.4f);
    renew_feet_water(game, probe_water_surface(world, found, false), false);
    update_aim(game, world);
    return found;
}

void renew_feet_water(Game& game, const WaterSurface& water, bool eye_under) {
    FeetWater& w = game.avatar.water;
    w.in_water = water.in_water != 0;
    w.surface_found = water.found != 0;
    w.surface = water.height;
    w.submersion =
        !water.in_water ? 0.0f : (eye_under || !water.found ? 1.7f : water.height - game.player.position.y);
    w.submersion_weight = std::clamp(w.submersion / 1.43f, 0.0f, 1.0f);
}

void put_back_beast(Game& game, uint64_t id, CreatureKind kind, glm::vec3 at, float yaw, uint16_t health) {
    const int32_t cx = floor_div(place_cell(at.x), 48);
    const int32_t cz = floor_div(place_cell(at.z), 48);
    add_beast(game, id, kind, cx, cz, at, yaw, 1.0f);
    game.creatures.hostiles.back().health = health;
}

float seat_hip_height() {
    const models::PlayerRig& rig = models::player_rig();
    return rig.model->bones.at(rig.right_leg).pivot[1];
}

void populate_beasts_around(Game& game, const world::World& world) {
    const int32_t cx = floor_div(place_cell(game.player.position.x), 48);
    const int32_t cz = floor_div(place_cell(game.player.position.z), 48);
    if (game.creatures.populated_cell_set && game.creatures.populated_cell_x == cx &&
        game.creatures.populated_cell_z == cz)
        return;
    const bool home = place_home_world(world.kind());
    if (game.wait_for_chunks && home) {
        if (!world.is_chunk_loaded(place_cell(game.player.position.x), place_cell(game.player.position.z)))
            return;
    }
    game.creatures.populated_cell_set = true;
    game.creatures.populated_cell_x = cx;
    game.creatures.populated_cell_z = cz;
    std::erase_if(game.creatures.hostiles, [&](const HostileCreature& c) {
        return std::max(std::abs(c.region[0] - cx), std::abs(c.region[1] - cz)) > 1;
    });
    if (!home) {
        game.creatures.hostiles.clear();
        return;
    }
    const glm::vec3 spawn{world.spawn_point()[0], world.spawn_point()[1], world.spawn_point()[2]};
    const int32_t scx = floor_div(place_cell(spawn.x), 48);
    const int32_t scz = floor_div(place_cell(spawn.z), 48);
    if (std::max(std::abs(cx - scx), std::abs(cz - scz)) <= 1) {
        struct SpawnBeast {
            uint64_t id;
            CreatureKind kind;
            int32_t dx, dz;
            float heading;
        };
        for (const SpawnBeast& s : {SpawnBeast{1, CreatureKind::Rirarod, 6, -8, -1.2f},
                                    SpawnBeast{2, CreatureKind::Thornhound, 11, 9, -2.2f}}) {
            if (game.creatures.defeated.contains(s.id) || has_beast(game, s.id)) continue;
            const auto at = find_free_cell_near(world, creature_half_width(s.kind), creature_height(s.kind),
                                                place_cell(spawn.x) + s.dx, place_cell(spawn.z) + s.dz);
            if (at) add_beast(game, s.id, s.kind, scx, scz, *at, s.heading, 1.0f);
        }
    }
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t i = cx + dx;
            const int32_t j = cz + dz;
            if (i == scx && j == scz) continue;
            if (std::any_of(game.creatures.hostiles.begin(), game.creatures.hostiles.end(),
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
            if (glm::dot(d, d) < 196.0f || game.creatures.defeated.contains(id)) continue;
            add_beast(game, id, kind, i, j, *at, static_cast<float>(h & 63) * 0.098f,
                      (h & 1) == 0 ? 1.0f : -1.0f);
        }
}

}  // namespace mf::game
