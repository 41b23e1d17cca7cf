#include "game/creatures/living/water_state.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/sight/water_probe.h"
#include "game/creatures/living/steering.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kSwimTiringLimit[5] = {0.0f, 0.0f, 300.0f, 150.0f, 60.0f};

bool is_water_cell(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::block_at(world, {x, y, z}) == world::Block::Water;
}

}  // namespace

float breath_capacity(uint8_t swim_class) {
    switch (swim_class) {
        case 2:
            return 30.0f;
        case 3:
            return 20.0f;
        case 4:
            return 12.0f;
        default:
            return 0.0f;
    }
}

WaterState new_water_state(uint8_t swim_class) {
    WaterState s;
    s.swim_class = swim_class;
    s.air = breath_capacity(swim_class);
    return s;
}

void push_water_event(WaterState& state, WaterEvent event) {
    if (state.events.size() < 6) state.events.push_back(event);
}

void update_water_state(WaterState& state, const world::World& world, glm::vec3 feet, float height,
                        float vertical_speed) {
    const bool was_in = state.in_water != 0;
    const WaterAtPoint w = point_in_water(world, feet + glm::vec3(0.0f, 0.05f, 0.0f));
    state.in_water = w.under ? 1 : 0;
    state.water_level = w.surface;
    const float share = state.swimming ? 0.3f : 0.5f;
    state.swimming = state.in_water && (state.water_level - feet.y) > height * share;
    state.head_under =
        is_water_cell(world, cell_of(feet.x), cell_of(feet.y + 0.88f * height), cell_of(feet.z));
    if (vertical_speed < -1.5f && !was_in && state.in_water)
        push_water_event(
            state, {0, std::min(-0.16f * vertical_speed + 0.3f, 2.3f), {feet.x, state.water_level, feet.z}});
}

ShoreTarget find_shore_target(WaterState& state, const world::World& world, glm::vec3 feet, float clock) {
    if (clock < state.next_shore_search) return {state.shore_found != 0, state.shore_target};
    state.next_shore_search = clock + 0.8f;
    state.shore_found = 0;
    if (state.in_water) {
        const int32_t cx = cell_of(feet.x), cz = cell_of(feet.z);
        for (int32_t r = 1; r <= 12 && !state.shore_found; ++r) {
            float best = 0.0f;
            for (int32_t dz = -r; dz <= r; ++dz)
                for (int32_t dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                    const int32_t x = cx + dx, z = cz + dz;
                    const int32_t h = world::world_height_at(world, x, z);
                    const float hf = float(h);
                    if (hf < state.water_level - 1.01f || hf > state.water_level + 1.5f) continue;
                    if (is_water_cell(world, x, h, z)) continue;
                    const glm::vec3 p{float(x) + 0.5f, hf, float(z) + 0.5f};
                    const glm::vec3 d = p - feet;
                    const float d2 = glm::dot(d, d);
                    if (!state.shore_found || d2 < best) {
                        state.shore_found = 1;
                        state.shore_target = p;
                        best = d2;
                    }
                }
        }
    }
    return {state.shore_found != 0, state.shore_target};
}

bool water_ahead_blocks(const WaterState& state, const world::World& world, glm::vec3 probe, float height,
                        bool engaged) {
    if (state.swim_class < 2 || state.swimming) return false;
    const int32_t x = cell_of(probe.x), y0 = cell_of(probe.y + 0.3f), z = cell_of(probe.z);
    if (world::is_solid(world::block_at(world, {x, y0, z}))) return false;
    int32_t wy = 0;
    bool found = false;
    for (int32_t y = y0; y >= y0 - 4; --y) {
        const world::Block b = world::block_at(world, {x, y, z});
        if (b == world::Block::Water) {
            wy = y;
            found = true;
            break;
        }
        if (world::is_solid(b)) return false;
    }
    if (!found) return false;
    const WaterAtPoint surface = point_in_water(world, {float(x) + 0.5f, float(wy) + 0.55f, float(z) + 0.5f});
    if (!surface.under) return false;
    int32_t lowest = wy;
    while (surface.surface - float(lowest) < 8.0f && is_water_cell(world, x, lowest - 1, z))
        --lowest;
    const float depth = std::min(surface.surface - float(lowest), 8.0f);
    if (state.swim_class == 4) return !state.in_water || depth > height / 2.0f;
    return depth > height / 2.0f && !engaged;
}

uint16_t breath_step(WaterState& s, uint16_t spawn_health) {
    const uint8_t cls = std::min<uint8_t>(s.swim_class, 4);
    if (s.swimming) {
        s.swim_time += kTick;
        s.exhausted = cls >= 2 && s.swim_time >= kSwimTiringLimit[cls];
    } else {
        s.swim_time = s.in_water ? std::max(s.swim_time - 1.0f / 30.0f, 0.0f) : 0.0f;
        s.exhausted = 0;
    }
    s.seeking_shore = cls == 4 && s.swimming && !s.exhausted;
    if (cls < 2) return 0;
    if (s.exhausted)
        s.air -= 0.1f;
    else if (s.head_under)
        s.air -= kTick;
    else
        s.air = std::min(s.air + 1.0f / 15.0f, breath_capacity(cls));
    s.air = std::max(s.air, 0.0f);
    if (s.air > 0.0f) {
        s.drown_timer = 0.0f;
        return 0;
    }
    s.drown_timer -= kTick;
    if (s.drown_timer > 0.0f) return 0;
    s.drown_timer = 1.0f;
    return uint16_t(std::min<uint32_t>((uint32_t(spawn_health) + 2) / 3, 65535));
}

}  // namespace mf::game
