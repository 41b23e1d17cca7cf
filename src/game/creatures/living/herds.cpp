#include "game/creatures/living/herds.h"

#include <algorithm>
#include <cmath>

#include "game/core/sight/body_box.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

bool solid_cell(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

struct HerdLeader {
    uint64_t id;
    glm::vec3 position;
    bool fleeing, alarmed;
};

// Water's horizontal drag by swim class.
constexpr float kSwimDrag[5] = {1.0f, 0.85f, 0.68f, 0.55f, 0.35f};

}  // namespace

void grow_creature(Creature& c, float d) {
    if (c.growth >= 1.0f || c.health == 0 || !(d > 0.0f)) return;
    const float g = std::min(c.growth + d / 3.0f, 1.0f);
    const float f = 0.4f + 0.6f * std::max(c.growth, 0.0f);
    const float f2 = 0.4f + 0.6f * g;
    c.growth = g;
    c.size = c.adult_size * f2;
    const float full = float(species_of(c.kind).health);
    const float gain = std::round(full * (f2 * f2 - f * f));
    c.health = uint16_t(std::clamp(float(c.health) + gain, 0.0f, full));
    if (g >= 1.0f) c.parent.reset();
}

void herd_step(std::vector<Creature>& creatures, float d) {
    std::vector<HerdLeader> leaders;
    for (const Creature& c : creatures)
        if (c.health != 0 && c.growth >= 1.0f)
            leaders.push_back({c.id, c.position, c.state == kFlee, c.alarm > 0.0f});
    std::vector<uint64_t> to_alarm;
    for (Creature& p : creatures) {
        grow_creature(p, d);
        if (!p.parent || p.health == 0) continue;
        const auto it = std::find_if(leaders.begin(), leaders.end(),
                                     [&](const HerdLeader& l) { return l.id == *p.parent; });
        if (it == leaders.end()) {
            p.parent.reset();
            continue;
        }
        p.home = it->position;
        if (it->fleeing)
            p.alarm = std::max(p.alarm, 3.0f);
        else if (p.alarm > 0.0f && !it->alarmed)
            to_alarm.push_back(it->id);
        if (std::hypot(p.position.x - it->position.x, p.position.z - it->position.z) > 4.5f &&
            p.state <= kWalk) {
            p.goal = it->position;
            p.state = kWalk;
        }
    }
    for (Creature& q : creatures)
        if (q.health != 0 && std::find(to_alarm.begin(), to_alarm.end(), q.id) != to_alarm.end())
            q.alarm = std::max(q.alarm, species_of(q.kind).temper == 1 ? 14.0f : 3.0f);
}

bool under_cover(const world::World& world, glm::vec3 p) {
    const int32_t x = cell_of(p.x), y = cell_of(p.y), z = cell_of(p.z);
    if (y >= world::world_height_at(world, x, z) - 4) return false;
    for (int32_t dy = 2; dy <= 9; ++dy)
        if (solid_cell(world, x, y + dy, z)) return true;
    return false;
}

std::optional<glm::vec3> find_cave_floor(const world::World& world, int32_t x, int32_t z, int32_t depth) {
    const int32_t top = world::world_height_at(world, x, z);
    for (int32_t y = depth + 4; y >= depth - 6; --y) {
        if (!solid_cell(world, x, y - 1, z)) continue;
        if (world::block_at(world, {x, y, z}) != world::Block::Air) continue;
        if (world::block_at(world, {x, y + 1, z}) != world::Block::Air) continue;
        if (y < top - 3) return glm::vec3(float(x) + 0.5f, float(y), float(z) + 0.5f);
    }
    return std::nullopt;
}

void move_with_step_up(float half, float height, const world::World& world, glm::vec3& position,
                       glm::vec3& velocity, bool may_step) {
    const glm::vec3 d = velocity / 60.0f;
    if (move_body_axis(half, height, world, position, 1, d.y)) velocity.y = 0.0f;
    const bool grounded = may_step && stands_on_ground(half, height, world, position);
    const glm::vec3 start = position;
    const bool bx = move_body_axis(half, height, world, position, 0, d.x);
    const bool bz = move_body_axis(half, height, world, position, 2, d.z);
    if (!grounded || !(bx || bz)) return;
    glm::vec3 raised = start + glm::vec3(0.0f, 1.0f, 0.0f);
    if (box_hits_solid(half, height, world, raised)) return;
    move_body_axis(half, height, world, raised, 0, d.x);
    move_body_axis(half, height, world, raised, 2, d.z);
    auto flat2 = [&](glm::vec3 p) {
        return (p.x - start.x) * (p.x - start.x) + (p.z - start.z) * (p.z - start.z);
    };
    if (!(flat2(raised) > flat2(position) + 0.00001f)) return;
    if (!box_hits_solid(half, height, world, {raised.x, start.y, raised.z})) return;
    float lo = 0.0f, hi = 1.0f;  // lo blocked, hi free
    for (int i = 0; i < 12; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (box_hits_solid(half, height, world, {raised.x, start.y + mid, raised.z}) ? lo : hi) = mid;
    }
    const glm::vec3 stepped{raised.x, start.y + hi, raised.z};
    if (box_hits_solid(half, height, world, stepped - glm::vec3(0.0f, 0.025f, 0.0f))) position = stepped;
}

float move_creature_body(Creature& c, const world::World& world, glm::vec3 v, float t) {
    const SpeciesRecord& s = species_of(c.kind);
    const glm::vec3 before = c.position;
    if (s.family == 4) {
        const float H = float(world::world_height_at(world, cell_of(c.position.x), cell_of(c.position.z)));
        const float bob = c.health != 0 ? std::sin(1.7f * t + float(c.id)) * 0.12f + 0.3f : 0.0f;
        const float target = std::max(H, 3.0f) + bob;
        c.position.x += v.x / 60.0f;
        c.position.z += v.z / 60.0f;
        const float y1 = c.position.y + v.y / 60.0f;
        c.position.y = y1 + (target - y1) * 0.05f;
    } else {
        const float r = std::min(c.size, 1.0f) * s.half;
        const float h = c.size * s.height;
        WaterState& ws = c.water;
        update_water_state(ws, world, c.position, h, c.velocity.y);
        float w = c.velocity.y;
        float f = 1.0f;
        const float cls = kSwimDrag[std::min<uint8_t>(ws.swim_class, 4)];
        if (ws.in_water && ws.swimming && (c.health == 0 || ws.exhausted || ws.swim_class == 0)) {
            f = cls;
            const float w1 = w < -1.4f ? w + (-1.4f - w) * 0.1f : w;
            w = std::max(w1 * (w1 > 0.0f ? 0.9f : 1.0f) - 0.070833f, -16.0f);
        } else if (ws.in_water && ws.swimming) {
            f = cls;
            const float m = float(c.id % 97);
            const float L = ws.water_level;
            float target = 0.0f;
            if (ws.swim_class == 4) {
                const float p = std::pow(std::clamp(ws.swim_time / 60.0f, 0.0f, 1.0f), 4.0f);
                target = L - h * (0.8f + 0.32f * p) +
                         std::min(h, 1.0f) *
                             (0.22f * std::sin(7.3f * t + m) + 0.1f * std::sin(3.1f * t + 2.0f * m));
            } else {
                const float share = ws.swim_class == 2 ? 0.66f : ws.swim_class == 3 ? 0.62f : 0.78f;
                target = L - share * h + 0.035f * std::sin(2.6f * t + m);
            }
            w += std::clamp(std::clamp((target - c.position.y) * 4.0f, -2.5f, 2.5f) - w, -0.233333f,
                            0.233333f);
        } else if (ws.swimming) {
            f = cls;
            w = std::max(w - 0.283333f, -16.0f);
        } else {
            w = std::max(w - 0.283333f, -16.0f);
        }
        w = std::max(w, -24.0f);
        c.velocity.y = w;
        const glm::vec2 push = fluid_push_at(world, c.position);
        glm::vec3 vel{v.x * f + push.x, w + v.y * f, v.z * f + push.y};
        move_with_step_up(r, h, world, c.position, vel, true);
        c.velocity.y = vel.y;
        if (w < -13.0f && vel.y > 0.5f * w) c.landing_speed = -w;
        if (c.position.y < -72.0f) c.health = 0;
    }
    return std::hypot(c.position.x - before.x, c.position.z - before.z);
}

}  // namespace mf::game
