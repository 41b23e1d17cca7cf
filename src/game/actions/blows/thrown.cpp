#include "game/actions/blows/thrown.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;
using world::BlockPos;

BlockPos floor_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

float length_of(glm::vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The unit of v, or zero when v has no usable length.
glm::vec3 unit_or_zero(glm::vec3 v) {
    const float l = length_of(v);
    return l > 0.0f && std::isfinite(l) ? v / l : glm::vec3(0.0f);
}

// Spin of a given rate about the horizontal axis across the long axis a; (rate, 0, 0) when a is
// vertical.
glm::vec3 tumble_about(glm::vec3 a, float rate) {
    const float h = std::sqrt(a.x * a.x + a.z * a.z);
    return h > 0.0f && std::isfinite(1.0f / h) ? rate * glm::vec3(-a.z, 0.0f, a.x) / h
                                               : glm::vec3(rate, 0.0f, 0.0f);
}

glm::vec4 quat_mul(const glm::vec4& a, const glm::vec4& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

glm::vec4 normalised(const glm::vec4& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0.0f && std::isfinite(n) ? q / n : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

// The first sample of the step whose floor cell is solid, as a fraction; -1 when none.
float block_fraction(const world::World& world, glm::vec3 from, glm::vec3 to, float speed) {
    const auto n = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(speed / 60.0f / 0.2f)));
    for (int64_t i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const glm::vec3 p = from + f * (to - from);
        if (world::solid_at_point(world, p.x, p.y, p.z)) return f;
    }
    return -1.0f;
}

uint16_t tumbling_damage(Slot item) {
    if (const ArsenalWeapon* w = arsenal_weapon(item); w && w->thrown) return *w->thrown;
    if (item == item::Sword || item == item::Hatchet || item == item::Warhammer || item == item::Spear)
        return 7;
    if (const ArsenalWeapon* w = arsenal_weapon(item); w && w->rig != Rig::Bow) return 7;
    return is_tool_or_weapon(item) ? 7 : 1;
}

// The pickup by walking over a stuck or lying item: all of it or nothing.
bool picked_up(const Player& player, Events& events, PackTaker& pack, const ThrownItem& t) {
    if (!(t.age >= 0.8f) || !(player.health > 0.0f)) return false;
    const glm::vec3 grip = grip_point(t);
    if (!(length_of(grip - (player.position + glm::vec3(0.0f, 0.7f, 0.0f))) <= 1.35f)) return false;
    if (!pack.takes_all(t.item, t.amount)) return false;
    pack.take(t.item, t.amount);
    push_sound_at(events, "pickup", grip, 0.5f, 1.1f);
    push_chat_line(events, "+" + std::to_string(t.amount) + " " + translated_item_name(t.item));
    return true;
}

bool step_point_first(Events& events, const world::World& world, CreatureStrikes& beasts, ThrownItem& t) {
    t.velocity.y -= 0.16333334f;
    t.velocity *= 0.9996667f;
    const float speed = length_of(t.velocity);
    const glm::vec3 u = unit_or_zero(t.velocity);
    if (speed > 0.0f && std::isfinite(speed)) t.rotation = turn_from_up(u);
    const glm::vec3 p1 = t.position + t.velocity / 60.0f;
    const float fb = block_fraction(world, t.position, p1, speed);
    const auto damage = static_cast<uint16_t>(std::clamp(std::round(0.8f * speed + 6.0f), 0.0f, 65535.0f));
    const auto bounce = [&](glm::vec3 at) {
        t.position = at;
        t.velocity = {-1.2f * u.x, 1.6f - 1.2f * u.y, -1.2f * u.z};
        t.spin = tumble_about(long_axis(t), 5.0f);
        t.point_first = 0;
    };
    // Beasts (the creatures' own hits wait for their code).
    const BodyRayHit beast = beasts.beast_on_ray(t.position, p1);
    if (beast.hit && (fb < 0.0f || beast.fraction < fb)) {
        beasts.hurt_beast(beast.index, damage);
        bounce(t.position + beast.fraction * (p1 - t.position) - 0.2f * u);
        return true;
    }
    if (fb < 0.0f) {
        t.position = p1;
        return true;
    }
    const glm::vec3 c = t.position + fb * (p1 - t.position);
    const uint8_t probe =
        world::block_id(world::block_at(world, floor_cell(t.position + (fb + 0.05f) * (p1 - t.position))));
    if (speed > 7.0f) {
        t.position = c;
        t.state = 1;
        t.velocity = glm::vec3(0.0f);
        push_sound_at(events, spear_stick_sound(probe), c, 0.8f, 1.0f);
    } else {
        bounce(c - 0.35f * u);
        push_sound_at(events, item_land_sound(probe), c, 0.45f, 0.8f);
    }
    return true;
}

bool step_tumbling(HandsState& hands, const Player& player, Events& events, const world::World& world,
                   CreatureStrikes& beasts, ThrownItem& t) {
    const bool tool = is_tool_or_weapon(t.item);
    const float start_speed = length_of(t.velocity);
    const bool wet = point_in_water(world, t.position - glm::vec3(0.0f, 0.12f, 0.0f)).under;
    if (wet) {
        t.velocity.x *= 0.9583333f;
        t.velocity.z *= 0.9583333f;
        t.velocity.y += (-1.2f - t.velocity.y) * 0.05f;
    } else {
        t.velocity.y = std::max(t.velocity.y - 0.26666668f, -30.0f);
    }
    if (length_of(t.velocity) > 5.0f) {
        const BodyRayHit beast = beasts.beast_on_ray(t.position, t.position + t.velocity / 60.0f);
        if (beast.hit) {
            beasts.hurt_beast(beast.index, tumbling_damage(t.item));
            t.velocity = {-0.15f * t.velocity.x, 1.5f - 0.15f * t.velocity.y, -0.15f * t.velocity.z};
        }
    }
    float impact = 0.0f;
    bool grounded = false;
    for (int axis : {1, 0, 2}) {
        glm::vec3 next = t.position;
        next[axis] += t.velocity[axis] / 60.0f;
        if (!cube_hits_solid(world, next, 0.12f)) {
            t.position = next;
            continue;
        }
        impact = std::max(impact, std::fabs(t.velocity[axis]));
        if (axis == 1 && t.velocity.y < 0.0f) {
            grounded = true;
            glm::vec3 rest = t.position;
            rest.y = std::floor(next.y - 0.12f) + 1.12f;
            if (!cube_hits_solid(world, rest, 0.12f)) t.position = rest;
        }
        t.velocity[axis] = std::fabs(t.velocity[axis]) > 2.0f ? -0.3f * t.velocity[axis] : 0.0f;
    }
    if (!wet && point_in_water(world, t.position - glm::vec3(0.0f, 0.12f, 0.0f)).under)
        push_sound_at(events, "item_land_splash", t.position,
                      std::min(std::max(start_speed / 10.0f, 0.3f), 1.0f) * 0.75f, tool ? 0.85f : 1.1f);
    if (impact > 2.5f) {
        const glm::vec3 at = t.position - glm::vec3(0.0f, 0.22f, 0.0f);
        Block under = world::block_at(world, floor_cell(at));
        if (under == Block::Air) under = world::block_at(world, floor_cell(at - glm::vec3(0.0f, 0.2f, 0.0f)));
        const float loud = std::min(impact / 10.0f, 1.0f);
        push_sound_at(events, item_land_sound(world::block_id(under)), at, loud * (tool ? 0.7f : 0.5f),
                      tool ? 0.85f : 1.05f);
    }
    if (grounded) {
        t.velocity.x *= 0.78f;
        t.velocity.z *= 0.78f;
        t.spin *= 0.6f;
    }
    const float rate = length_of(t.spin);
    const float angle = rate / 60.0f;
    if (angle > 0.00001f) {
        const glm::vec3 axis = t.spin / rate;
        const float s = std::sin(0.5f * angle);
        t.rotation =
            normalised(quat_mul({axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)}, t.rotation));
    }
    const float v2 = t.velocity.x * t.velocity.x + t.velocity.y * t.velocity.y + t.velocity.z * t.velocity.z;
    if (cube_hits_solid(world, t.position - glm::vec3(0.0f, 0.03f, 0.0f), 0.12f) && !wet && v2 < 0.04f) {
        t.velocity = glm::vec3(0.0f);
        if (player.mode == GameMode::Normal) {
            if (LooseBlock piece; loose_item_of(t.item, t.amount, t.position, glm::vec3(0.0f), piece))
                add_loose_block(hands.loose_blocks, piece);
            return false;
        }
        // A lying item rests on its side: a tool across, a block upright, anything else flat.
        const glm::vec3 a = long_axis(t);
        const float yaw = a.x * a.x + a.z * a.z > 0.0001f ? std::atan2(a.x, a.z) : 0.0f;
        const float tip = tool ? base::kHalfPi : item_block(t.item) != kNoBlock ? 0.0f : -base::kHalfPi;
        const glm::vec4 turn{0.0f, std::sin(0.5f * yaw), 0.0f, std::cos(0.5f * yaw)};
        const glm::vec4 lay{std::sin(0.5f * tip), 0.0f, 0.0f, std::cos(0.5f * tip)};
        t.rotation = quat_mul(turn, lay);
        t.state = 2;
    }
    return true;
}

}  // namespace

bool step_thrown_item(HandsState& hands, const Player& player, Events& events, PackTaker& pack,
                      const world::World& world, CreatureStrikes& beasts, ThrownItem& t) {
    t.age += kTick;
    if (t.age > 600.0f || t.position.y < -94.0f) return false;
    if (t.state == 1 || t.state == 2) {
        if (picked_up(player, events, pack, t)) return false;
        if (t.state == 2) return true;
        const glm::vec3 a = long_axis(t);
        const glm::vec3 ahead = t.position + 0.05f * a;
        if (world::solid_at_point(world, ahead.x, ahead.y, ahead.z) ||
            world::solid_at_point(world, t.position.x, t.position.y, t.position.z))
            return true;
        // Its block is gone: it falls again, tumbling.
        t.state = 0;
        t.point_first = 0;
        t.velocity = glm::vec3(0.0f);
        t.spin = tumble_about(a, 2.0f);
        return true;
    }
    return t.point_first ? step_point_first(events, world, beasts, t)
                         : step_tumbling(hands, player, events, world, beasts, t);
}

void advance_thrown_items(HandsState& hands, const Player& player, Events& events, PackTaker& pack,
                          const world::World& world, CreatureStrikes& beasts) {
    std::vector<ThrownItem> list = std::move(hands.thrown);
    hands.thrown.clear();
    std::vector<ThrownItem> kept;
    kept.reserve(list.size());
    for (ThrownItem& t : list)
        if (step_thrown_item(hands, player, events, pack, world, beasts, t)) kept.push_back(t);
    kept.insert(kept.end(), hands.thrown.begin(), hands.thrown.end());
    hands.thrown = std::move(kept);
}

}  // namespace mf::game
