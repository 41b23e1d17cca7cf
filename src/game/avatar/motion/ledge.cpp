// Ledges: the grab, the hang with its shimmy, slip and climb, and the planned climbs (vault,
// ladder top, out of water) with the edge and step finders they use.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/core/sight/body_box.h"
#include "game/core/cells.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/tick_step.h"
#include "world/core/terrain_hash.h"
#include "world/stream/world.h"
#include "world/towns/block_shape.h"

namespace mf::game {
namespace {

bool solid_cell(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

// The top of a solid cell's solid part, in blocks.
float cell_top(const world::World& world, int32_t x, int32_t y, int32_t z) {
    const uint8_t code = cell_shape_at(world, {x, y, z});
    const world::BlockShape shape = world::block_shape(code);
    if (code == 0 || shape.count == 0) return static_cast<float>(y + 1);
    int32_t top = 0;
    for (size_t i = 0; i < shape.count; ++i)
        top = std::max(top, shape.boxes[i].y1);
    return static_cast<float>(y) + static_cast<float>(top) / 16.0f;
}

float climb_duration(const ClimbPlan& plan) {
    switch (plan.kind) {
        case 1:
            return 0.72f;
        case 2:
            return 0.86f;
        default:
            return plan.end.y - plan.start.y > 1.5f ? 0.49f : 0.24f;
    }
}

void start_climb(Mover& mv, const world::World& world, ClimbPlan plan) {
    mv.avatar.climb = plan;
    mv.player.velocity = glm::vec3(0.0f);
    advance_climb(mv, world);
}

// Dropping off the ledge: pushed back from the wall, and no new grip for `cooldown` seconds.
void let_go_of_ledge(Mover& mv, glm::vec3 back, float cooldown) {
    mv.avatar.hang.reset();
    mv.player.velocity = back;
    mv.avatar.regrab_cooldown = cooldown;
    mv.avatar.air_weight = 1.0f;
}

}  // namespace

// The block whose step sound plays for a point near the feet.
world::Block ground_block_under(const world::World& world, glm::vec3 point, glm::vec3 feet) {
    const auto block_at_point = [](const world::World& w, glm::vec3 q) {
        return world::block_at(w, {block_cell(q.x), block_cell(q.y), block_cell(q.z)});
    };
    for (const glm::vec3 p : {point, feet}) {
        const world::Block above = block_at_point(world, p + glm::vec3(0.0f, 0.08f, 0.0f));
        if (above == world::Block::Water || above == world::Block::Rug) return above;
        const world::Block below = block_at_point(world, p - glm::vec3(0.0f, 0.1f, 0.0f));
        if (below != world::Block::Air) return below;
    }
    return world::Block::Dirt;
}

bool pay_stamina(Mover& mv, float cost) {
    if (mv.player.mode != GameMode::Normal) return true;
    if (!(mv.player.stamina + 0.0001f >= cost)) return false;
    mv.player.stamina = std::max(0.0f, mv.player.stamina - cost);
    mv.player.stamina_pause = 0.55f;
    return true;
}

bool point_under_water(const world::World& world, glm::vec3 p) {
    const world::BlockPos c{block_cell(p.x), block_cell(p.y), block_cell(p.z)};
    if (world::block_at(world, c) != world::Block::Water) return false;
    const uint8_t code = cell_shape_at(world, c);
    const float fill =
        code >= 241 && code <= 247 ? static_cast<float>(8 - (code - 240)) * 0.125f * 0.9f : 1.0f;
    return p.y < static_cast<float>(c.y) + fill;
}

LedgeSpot find_ledge_edge(float half_width, float height, const world::World& world, glm::vec3 feet,
                          glm::vec3 axis, float lowest, float highest) {
    LedgeSpot spot;
    const int a = std::fabs(axis.x) > 0.5f ? 0 : 2;
    const float sign = axis[a] > 0.0f ? 1.0f : -1.0f;
    const float face = feet[a] + sign * half_width;
    // A body flush against a face may end a hair past it (the box test's margin).
    const float boundary = sign > 0.0f ? std::ceil(face - 0.002f) : std::floor(face + 0.002f);
    if (std::fabs(boundary - face) > 0.4f) return spot;
    const int32_t probe = sign > 0.0f ? static_cast<int32_t>(boundary) : static_cast<int32_t>(boundary) - 1;
    const int32_t other = block_cell(a == 0 ? feet.z : feet.x);
    for (int32_t y = block_cell(feet.y + lowest - 1.0f); y <= block_cell(feet.y + highest); ++y) {
        const int32_t x = a == 0 ? probe : other;
        const int32_t z = a == 0 ? other : probe;
        if (!solid_cell(world, x, y, z)) continue;
        const float top = cell_top(world, x, y, z);
        if (top < feet.y + lowest || top > feet.y + highest) continue;
        if (solid_cell(world, x, y + 1, z)) continue;
        glm::vec3 hang = feet;
        hang[a] = boundary - sign * (half_width + 0.02f);
        hang.y = top - 1.7f;
        glm::vec3 climb = hang;
        climb[a] = boundary + sign * (half_width + 0.06f);
        climb.y = top + 0.002f;
        if (box_hits_solid(half_width, height, world, hang) ||
            box_hits_solid(half_width, height, world, climb) ||
            !box_hits_solid(half_width, height, world, climb - glm::vec3(0.0f, 0.025f, 0.0f)))
            continue;
        const glm::vec3 over{hang.x, climb.y, hang.z};
        if (!path_is_free(world, half_width, height, hang, over) ||
            !path_is_free(world, half_width, height, over, climb))
            continue;
        spot = {true, top, hang, climb};
        return spot;
    }
    return spot;
}

ClimbPlan plan_climb(const world::World& world, glm::vec3 s, glm::vec3 e, glm::vec3 d) {
    const float g = std::hypot(e.x - s.x, e.z - s.z);
    float l = g;
    if (g > 0.0f) {
        const BlockRayHit hit = cast_block_ray(world, {s.x, e.y - 0.1f, s.z}, d, g);
        if (hit.hit) l = hit.distance;
    }
    const float t = std::max(0.0f, l - (std::fabs(d.x) + std::fabs(d.z)) * 0.28f - 0.014f);
    const glm::vec3 m{s.x + d.x * t, s.y, s.z + d.z * t};
    ClimbPlan plan;
    plan.start = s;
    plan.mid = s;
    const glm::vec3 raised{m.x, e.y, m.z};
    if (e.y - s.y > 1.5f && path_is_free(world, kPlayerHalfWidth, kPlayerHeight, s, m) &&
        path_is_free(world, kPlayerHalfWidth, kPlayerHeight, m, raised) &&
        path_is_free(world, kPlayerHalfWidth, kPlayerHeight, raised, e))
        plan.mid = m;
    const float reach = std::min(l + 0.07f, g);
    plan.approach = {s.x + d.x * reach, e.y + 0.06f, s.z + d.z * reach};
    plan.end = e;
    return plan;
}

std::optional<glm::vec3> find_step_up(const world::World& world, glm::vec3 feet, glm::vec3 dir, bool vault) {
    if (!box_hits_solid(0.28f, 0.2f, world, feet + dir * (vault ? 0.54f : 0.14f))) return std::nullopt;
    const float base = std::round(feet.y);
    for (int rise = 1; rise <= (vault ? 2 : 1); ++rise) {
        const glm::vec3 up{feet.x, base + static_cast<float>(rise) + 0.001f, feet.z};
        if (!path_is_free(world, kPlayerHalfWidth, kPlayerHeight, feet, up)) continue;
        for (int i = 2; i <= (vault ? 10 : 7); ++i) {
            const glm::vec3 p = up + dir * (static_cast<float>(i) * 0.1f);
            if (!solid_cell(world, block_cell(p.x), block_cell(p.y - 0.04f), block_cell(p.z))) continue;
            if (path_is_free(world, kPlayerHalfWidth, kPlayerHeight, up, p)) return p;
        }
    }
    return std::nullopt;
}

std::optional<glm::vec3> find_mantle_spot(const world::World& world, glm::vec3 body, glm::vec3 facing,
                                          float h) {
    if (body.y < h - 1.63f) return std::nullopt;
    const auto blocked = [&](glm::vec3 p) {
        return box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p);
    };
    constexpr float kProbeStep = 1.0f / 16.0f;
    for (int i = 3; i <= 7; ++i) {
        const glm::vec3 c = body + facing * (static_cast<float>(i) * 0.1f);
        // Down from above the wall in sixteenths until the body meets its top.
        std::optional<float> landing;
        for (float y = h + 1.552f; y >= h - 0.4f - 1e-4f; y -= kProbeStep) {
            if (!blocked({c.x, y, c.z})) continue;
            if (y >= h + 1.552f) break;  // no room above the wall
            float lo = y, hi = y + kProbeStep;
            for (int k = 0; k < 10; ++k) {
                const float mid = 0.5f * (lo + hi);
                (blocked({c.x, mid, c.z}) ? lo : hi) = mid;
            }
            landing = hi;
            break;
        }
        if (!landing || *landing < body.y + 0.3f) continue;
        const glm::vec3 spot{c.x, *landing, c.z};
        if (point_under_water(world, spot + glm::vec3(0.0f, 0.1f, 0.0f))) continue;
        const glm::vec3 raised{body.x, *landing, body.z};
        if (path_is_free(world, kPlayerHalfWidth, kPlayerHeight, body, raised) &&
            path_is_free(world, kPlayerHalfWidth, kPlayerHeight, raised, spot))
            return spot;
    }
    return std::nullopt;
}

BankClimb bank_climb_target(float height, const world::World& world, glm::vec3 foot, glm::vec3 dir) {
    const glm::vec3 probe = foot + dir * 0.22f;
    if (!box_hits_solid(kPlayerHalfWidth, 0.12f, world, probe)) return {};
    const float top = std::floor(foot.y) + 1.0f;
    const glm::vec3 raised{foot.x, top + 0.002f, foot.z};
    if (!path_is_free(world, kPlayerHalfWidth, height, foot, raised) ||
        box_hits_solid(kPlayerHalfWidth, height, world, raised))
        return {};
    const int32_t y = block_cell(foot.y);
    const float r = kPlayerHalfWidth - 0.0005f;
    for (int32_t z = block_cell(probe.z - r); z <= block_cell(probe.z + r); ++z)
        for (int32_t x = block_cell(probe.x - r); x <= block_cell(probe.x + r); ++x)
            if (world::block_at(world, {x, y, z}) == world::Block::Water) return {true, top + 0.075f};
    return {false, top + 0.075f};
}

void advance_climb(Mover& mv, const world::World& world) {
    if (!mv.avatar.climb) return;
    ClimbPlan& c = *mv.avatar.climb;
    const float rise = c.end.y - c.start.y;
    const bool high = rise > 1.5f;
    const float duration = climb_duration(c);
    mv.player.eye_height += (1.61f - mv.player.eye_height) * 0.22f;
    const float before = std::min(c.time / duration, 1.0f);
    c.time += kTick;
    const float p = std::min(c.time / duration, 1.0f);
    const auto smooth = [](float u) {
        u = std::clamp(u, 0.0f, 1.0f);
        return (3.0f - 2.0f * u) * u * u;
    };
    const float reach_in = smooth(p / (high ? 0.16f : 0.01f));
    const float lift = high ? smooth((p - 0.16f) / 0.53f) : smooth(p / 0.59f);
    const float f0 = high ? 0.69f : 0.59f;
    const float over = smooth((p - f0) / (1.0f - f0));
    // Reach in toward the wall, rise, then step over onto the target.
    const glm::vec2 in = glm::vec2(c.start.x, c.start.z) +
                         (glm::vec2(c.mid.x, c.mid.z) - glm::vec2(c.start.x, c.start.z)) * reach_in;
    const glm::vec2 flat = in + (glm::vec2(c.end.x, c.end.z) - in) * over;
    const glm::vec3 at{flat.x, c.start.y + rise * lift, flat.y};
    mv.player.velocity = glm::vec3(0.0f);
    mv.player.grounded = 0;
    if (box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, at)) {
        // Something moved into the way: the climb stops where the body is.
        mv.avatar.climb.reset();
        return;
    }
    mv.player.position = at;
    const float mark = high ? 0.18f : 0.26f;
    if (before < mark && p >= mark)
        push_sound_at(mv.events, "climb_grab", {c.end.x, at.y + 1.1f, c.end.z}, 0.6f, high ? 0.92f : 1.04f);
    mv.player.submerged = point_under_water(world, at + glm::vec3(0.0f, 0.58f, 0.0f)) ? 1 : 0;
    mv.player.head_under = point_under_water(world, at + glm::vec3(0.0f, mv.player.eye_height, 0.0f)) ? 1 : 0;
    const glm::vec2 d{c.end.x - c.start.x, c.end.z - c.start.z};
    if (d.x != 0.0f || d.y != 0.0f)
        mv.player.body_yaw = turn_toward(mv.player.body_yaw, std::atan2(d.x, -d.y), 0.27f);
    if (p < 1.0f) return;
    const ClimbPlan done = c;
    mv.avatar.climb.reset();
    if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, done.end - glm::vec3(0.0f, 0.025f, 0.0f)))
        return;
    mv.player.grounded = 1;
    mv.avatar.land_timer = 0.09f;
    mv.avatar.step_time = mv.clock + 0.17f;
    push_sound_at(mv.events, step_sound_name(ground_block_under(world, done.end, done.end)), done.end, 0.56f,
                  0.94f);
    const float len = glm::length(d);
    if (len > 0.0f) {
        const glm::vec2 v = d / len * (4.3f * 0.75f);
        mv.player.velocity = {v.x, 0.0f, v.y};
    }
}

bool try_ledge_grab(Mover& mv, const world::World& world, const MoveInput& in, bool on_ladder, bool in_water,
                    std::optional<float> surface) {
    if (on_ladder || mv.player.flying || mv.player.crouched || in.crouch_held || mv.hands.swing_item != -1 ||
        mv.player.paired_finish || mv.avatar.regrab_cooldown > 0.0f)
        return false;
    if (mv.player.mode == GameMode::Normal && mv.player.stamina < 0.05f) return false;
    if (in.wish_len2 < 0.25f) return false;
    const glm::vec3 n = in.wish / std::sqrt(in.wish_len2);
    const glm::vec3 axis = std::fabs(n.x) >= std::fabs(n.z)
                               ? glm::vec3(n.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f)
                               : glm::vec3(0.0f, 0.0f, n.z > 0.0f ? 1.0f : -1.0f);
    if (!(glm::dot(n, axis) > 0.64f)) return false;
    const glm::vec3 p = mv.player.position;
    const float vy = mv.player.velocity.y;
    float lowest = 0.0f;
    float highest = 0.0f;
    if (!in_water) {
        if (mv.player.grounded || !(vy > -16.0f && vy < 4.0f)) return false;
        lowest = 1.5f;
        highest = 2.21f + std::max(0.0f, -vy / 60.0f);
    } else {
        if (!in.jump_held || !surface) return false;
        lowest = std::max(0.6f, *surface + 0.95f - p.y);
        highest = *surface + 1.9f - p.y;
    }
    const LedgeSpot spot = find_ledge_edge(kPlayerHalfWidth, kPlayerHeight, world, p, axis, lowest, highest);
    if (!spot.found) return false;
    LedgeHang hang;
    hang.top = spot.top;
    hang.facing = axis;
    hang.start = p;
    hang.target = spot.hang;
    hang.strain_sound_at = mv.clock + 1.4f;
    mv.avatar.hang = hang;
    const float impact = std::max(0.0f, -vy);
    pay_stamina(mv, 0.02f + 0.006f * impact);
    mv.player.velocity = glm::vec3(0.0f);
    mv.player.grounded = 0;
    const glm::vec3 grab{spot.hang.x + axis.x * 0.14f, spot.top, spot.hang.z + axis.z * 0.14f};
    push_sound_at(mv.events, "ledge_grab", grab, 0.55f + std::min(0.35f, impact / 12.0f), 1.0f);
    if (impact > 4.0f || in_water)
        push_sound_at(mv.events, "ledge_grunt", p + glm::vec3(0.0f, 1.6f, 0.0f), 0.45f, 1.08f);
    return true;
}

void hang_tick(Mover& mv, const world::World& world, const MoveInput& in) {
    LedgeHang h = *mv.avatar.hang;
    const glm::vec3 f = h.facing;
    h.time += kTick;
    mv.player.velocity = glm::vec3(0.0f);
    mv.player.grounded = 0;
    mv.player.crouched = 0;
    mv.avatar.speed *= 0.8f;
    mv.avatar.gait_weight *= 0.8f;
    mv.avatar.air_weight *= 0.8f;
    mv.avatar.swim_weight *= 0.85f;
    mv.avatar.swim_stroke *= 0.85f;
    mv.player.body_yaw = turn_toward(mv.player.body_yaw, std::atan2(f.x, -f.z), 0.23333335f);
    mv.player.eye_height += (1.61f - mv.player.eye_height) * 0.22f;
    const glm::vec3 p = mv.player.position;
    const LedgeSpot spot =
        find_ledge_edge(kPlayerHalfWidth, kPlayerHeight, world, {p.x, h.top - 1.7f, p.z}, f, 1.4f, 2.0f);
    const float push = glm::dot(f, in.wish);
    // Let go.
    if (in.crouch_held || push < -0.55f || !spot.found) {
        push_sound_at(mv.events, "ledge_shimmy", {p.x, h.top, p.z}, 0.32f, 0.86f);
        let_go_of_ledge(mv, -0.9f * f, 0.45f);
        return;
    }
    // Climb up.
    if ((in.jump_pressed && h.time > 0.12f) || (h.time > 0.45f && push > 0.5f)) {
        if (pay_stamina(mv, 0.06f)) {
            const glm::vec3 start =
                box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, spot.hang) ? p : spot.hang;
            ClimbPlan plan = plan_climb(world, start, spot.climb, f);
            plan.kind = 2;
            mv.avatar.hang.reset();
            mv.avatar.regrab_cooldown = 0.3f;
            push_sound_at(mv.events, "ledge_grunt", p + glm::vec3(0.0f, 1.6f, 0.0f), 0.62f,
                          std::clamp(1.0f - 0.08f * h.strain, 0.45f, 2.4f));
            start_climb(mv, world, plan);
            return;
        }
    }
    // Holding on costs stamina; an empty bar slips.
    if (mv.player.mode == GameMode::Normal) {
        const float cost = ((std::fabs(h.shimmy) / 0.95f) * 0.05f + 0.045f) / 60.0f;
        if (!pay_stamina(mv, cost) || mv.player.stamina == 0.0f) {
            push_sound_at(mv.events, "ledge_slip", {p.x, h.top, p.z}, 0.7f, 1.0f);
            let_go_of_ledge(mv, -0.4f * f, 1.0f);
            return;
        }
        h.strain = std::clamp(1.0f - mv.player.stamina / 0.4f, 0.0f, 1.0f);
        if (h.strain > 0.25f && mv.clock >= h.strain_sound_at) {
            push_sound_at(mv.events, "ledge_strain", p + glm::vec3(0.0f, 1.6f, 0.0f), 0.35f + 0.4f * h.strain,
                          1.0f + 0.06f * h.strain);
            h.strain_sound_at = mv.clock + 1.9f - 0.6f * h.strain;
        }
    } else {
        h.strain = 0.0f;
    }
    // Shimmy along the edge.
    const glm::vec3 side{-f.z, 0.0f, f.x};
    const float d = glm::dot(side, in.wish);
    const float target = std::fabs(d) <= 0.3f ? 0.0f : std::copysign(0.95f * (1.0f - 0.35f * h.strain), d);
    h.shimmy += (target - h.shimmy) * 0.2f;
    if (std::fabs(h.shimmy) > 0.01f) {
        const float lead = std::copysign(0.12f, h.shimmy);
        const glm::vec3 from = glm::vec3(p.x, h.top - 1.7f, p.z) + side * (h.shimmy / 60.0f + lead);
        const LedgeSpot next = find_ledge_edge(kPlayerHalfWidth, kPlayerHeight, world, from, f, 1.15f, 2.25f);
        if (next.found && std::fabs(next.top - h.top) < 0.55f) {
            h.target = next.hang - side * lead;
            h.top = next.top;
            const float before = h.shimmy_phase;
            h.shimmy_phase += std::fabs(h.shimmy) / 60.0f / 0.7f;
            const bool wrapped = h.shimmy_phase >= 1.0f;
            h.shimmy_phase -= std::floor(h.shimmy_phase);
            if (wrapped || (before < 0.5f && h.shimmy_phase >= 0.5f))
                push_sound_at(mv.events, "ledge_shimmy", {p.x, h.top, p.z}, 0.28f,
                              0.95f + 0.1f * h.shimmy_phase);
        } else {
            h.shimmy = 0.0f;
        }
    }
    // Blend toward the hanging place, moving only to free places.
    const float k = world::smooth01(std::min(h.time / 0.16f, 1.0f));
    const glm::vec3 to = h.start + (h.target - h.start) * k;
    if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, to)) mv.player.position = to;
    if (k >= 1.0f) h.start = mv.player.position;
    mv.player.submerged = 0;
    mv.player.head_under = point_under_water(world, view_bob_offset(mv.player)) ? 1 : 0;
    mv.avatar.hang = h;
}

bool try_climbs(Mover& mv, const world::World& world, const MoveInput& in, bool on_ground, bool on_ladder,
                bool in_water, std::optional<float> surface) {
    if (mv.player.flying || mv.player.crouched || mv.hands.guarding || mv.hands.swing_item != -1 ||
        !(in.wish_len2 > 0.06f))
        return false;
    if (!on_ground && !on_ladder && !in_water) return false;
    const glm::vec3 dir = in.wish / std::sqrt(in.wish_len2);
    const glm::vec3 p = mv.player.position;
    if (on_ground && !in_water && !on_ladder && in.jump_pressed && in.forward > 0.24f) {
        if (const auto end = find_step_up(world, p, dir, true); end && end->y - p.y > 1.25f) {
            start_climb(mv, world, plan_climb(world, p, *end, dir));
            return true;
        }
    }
    if (on_ladder && in.jump_held) {
        if (const auto end = find_step_up(world, p, dir, false)) {
            start_climb(mv, world, plan_climb(world, p, *end, dir));
            return true;
        }
    }
    if (in_water && surface && in.jump_held && !in.crouch_held) {
        if (const auto end = find_mantle_spot(world, p, dir, *surface)) {
            ClimbPlan plan = plan_climb(world, p, *end, dir);
            plan.kind = 1;
            push_sound_at(mv.events, "water_climb_out", p + glm::vec3(0.0f, 1.2f, 0.0f), 0.62f, 1.0f);
            start_climb(mv, world, plan);
            return true;
        }
    }
    return false;
}

}  // namespace mf::game
