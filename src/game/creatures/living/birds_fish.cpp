// Birds perch, hop, take off, circle above their home and land again; fish swim loops around
// their home and dart away from the player.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

void fly_toward(Creature& c, float dx, float dz, float limit) {
    const float change = std::clamp(wrap_pi(std::atan2(dx, -dz) - c.yaw), -limit, limit);
    c.yaw += change;
    c.turn_rate = change * 60.0f;
}

float id_draw(const Creature& c, uint64_t salt) {
    return hash_unit(c.id ^ salt);
}

world::Block block_under_point(const world::World& world, float x, float y, float z) {
    return world::block_at(world, {cell_of(x), cell_of(y), cell_of(z)});
}

// The first Air cell above a non-Air block, from 15 above the column top down to it.
std::optional<glm::vec3> perch_cell_scan(const world::World& world, int32_t x, int32_t z) {
    const int32_t h = world::world_height_at(world, x, z);
    for (int32_t y = h + 15; y >= h; --y) {
        if (world::block_at(world, {x, y, z}) != world::Block::Air) continue;
        const world::Block below = world::block_at(world, {x, y - 1, z});
        if (below == world::Block::Air) continue;
        if (below == world::Block::Water) return std::nullopt;
        return glm::vec3(float(x) + 0.5f, float(y), float(z) + 0.5f);
    }
    return std::nullopt;
}

void start_take_off(Creature& c, const CreatureRig& rig) {
    if (rig.takeoff) cross_fade(c, *rig.takeoff);
    c.state = kTakeOff;
    c.state_time = 0.0f;
    c.velocity = glm::vec3(0.0f);
}

float altitude_band(const Creature& c) {
    const float h7 = id_draw(c, 7);
    if (c.kind == 22) return 7.0f + 5.0f * h7;
    if (c.kind == 25) return 16.0f + 10.0f * h7;
    return 4.5f + 5.0f * h7;
}

}  // namespace

// The perch scan the spawn pass shares.
std::optional<glm::vec3> bird_perch_scan(const world::World& world, int32_t x, int32_t z) {
    return perch_cell_scan(world, x, z);
}

void bird_step(Creature& c, const world::World& world, float now, glm::vec3 player, CreatureEvents& ev) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    const SpeciesRecord& s = species_of(c.kind);
    const float d = glm::length(c.position - player);
    const bool near = d < s.sight;
    const bool startled = c.alarm > 0.0f;
    auto voice0 = [&] { ev.voices.push_back({c.position, c.kind, 0, c.size}); };
    switch (c.state) {
        case kIdle:
        case kIdleVariant:
        case kWalk:
        case kHurt:
        case kPerched: {
            c.state = kPerched;
            if (startled || near || rng_draw(c.rng) < 0.0006667f) {
                start_take_off(c, rig);
                voice0();
                break;
            }
            const bool can_change = rig.loops(c.clip) || clip_ended(c, rig);
            if (can_change && rng_draw(c.rng) < 0.0055556f) {
                if (!rig.idle_variants.empty() && rng_draw(c.rng) < 0.7f) {
                    const size_t n = rig.idle_variants.size();
                    cross_fade(c, rig.idle_variants[size_t(float(n) * rng_draw(c.rng)) % n]);
                } else {
                    c.yaw += (rng_draw(c.rng) - 0.5f) * 2.0f;
                    cross_fade(c, rig.walk);
                }
            }
            if (c.clip == rig.walk) {
                if (c.clip_time < 2.0f * rig.length(rig.walk)) {
                    const glm::vec2 f = heading_of(c.yaw) * (s.walk / 60.0f);
                    const glm::vec3 next = c.position + glm::vec3(f.x, 0.0f, f.y);
                    if (block_under_point(world, next.x, next.y, next.z) == world::Block::Air &&
                        world::is_solid(block_under_point(world, next.x, next.y - 0.1f, next.z)))
                        c.position = next;
                } else {
                    cross_fade(c, rig.idle);
                }
            } else if (c.clip != rig.idle && clip_ended(c, rig)) {
                cross_fade(c, rig.idle);
            }
            c.velocity = glm::vec3(0.0f);
            break;
        }
        case kTakeOff: {
            c.state_time += kTick;
            const float f = startled ? 2.2f : 1.0f;
            c.velocity = glm::vec3(std::sin(c.yaw) * 1.6f, 2.4f, -std::cos(c.yaw) * 1.6f) * f;
            c.position += c.velocity / 60.0f;
            if (c.state_time > 1.2f || (rig.takeoff && c.clip == *rig.takeoff && clip_ended(c, rig))) {
                c.state = kCruise;
                c.state_time = now + 8.0f + 18.0f * rng_draw(c.rng);
                if (rig.fly) cross_fade(c, *rig.fly);
            }
            break;
        }
        case kCruise: {
            const float h =
                float(world::world_height_at(world, cell_of(c.position.x), cell_of(c.position.z)));
            const float band = altitude_band(c);
            float A = std::max(h, 3.0f) + band;
            const float a = base::kTwoPi * id_draw(c, 0) + s.run / 12.0f * now;
            const float r = 9.0f + 8.0f * id_draw(c, 3);
            glm::vec2 O{c.home.x + std::cos(a) * r, c.home.z + std::sin(a) * r};
            if (near) {
                glm::vec2 away{c.position.x - player.x, c.position.z - player.z};
                if (glm::length(away) > 0.0f) O += glm::normalize(away) * 10.0f;
                A += 4.0f;
            }
            if (startled) {
                O = {c.home.x, c.home.z};
                A = std::max(h, 3.0f) + band + 6.0f;
            }
            const glm::vec2 to{O.x - c.position.x, O.y - c.position.z};
            if (glm::dot(to, to) > 0.01f) fly_toward(c, to.x, to.y, 0.0267f);
            const float v = std::clamp(0.8f * (A - c.position.y), -2.5f, 3.0f);
            const glm::vec2 f = heading_of(c.yaw) * (s.run * (startled ? 1.45f : 1.0f));
            c.velocity = glm::vec3(f.x, v, f.y);
            c.position += c.velocity / 60.0f;
            if (rig.glide && (v < -0.4f || (c.kind == 25 && v < 0.6f)))
                cross_fade(c, *rig.glide);
            else if (rig.fly)
                cross_fade(c, *rig.fly);
            if (!near && now > c.state_time && !c.keep_flying) {
                const float ang = base::kTwoPi * rng_draw(c.rng);
                const float dist = 2.0f + 8.0f * rng_draw(c.rng);
                const auto spot = perch_cell_scan(world, cell_of(c.home.x + std::sin(ang) * dist),
                                                  cell_of(c.home.z + std::cos(ang) * dist));
                if (spot) {
                    c.goal = *spot;
                    c.state = kLanding;
                } else {
                    c.state_time = now + 5.0f;
                }
            }
            break;
        }
        case kLanding: {
            fly_toward(c, c.goal.x - c.position.x, c.goal.z - c.position.z, 0.05f);
            const glm::vec3 to = c.goal - c.position;
            const float e = glm::length(to);
            const float sp = std::min(0.7f * s.run, 1.4f * e + 0.6f);
            c.velocity = e > 0.0f ? to / e * sp : glm::vec3(0.0f);
            c.position += c.velocity / 60.0f;
            if (e < 2.5f && rig.land)
                cross_fade(c, *rig.land);
            else if (rig.glide)
                cross_fade(c, *rig.glide);
            else if (rig.fly)
                cross_fade(c, *rig.fly);
            if (near) {
                start_take_off(c, rig);
            } else if (e < 0.08f) {
                c.position = c.goal;
                c.velocity = glm::vec3(0.0f);
                c.state = kPerched;
                cross_fade(c, rig.idle);
            }
            break;
        }
        case kDying: {
            c.state_time += kTick;
            c.velocity.y = std::max(c.velocity.y - 14.0f / 60.0f, -12.0f);
            c.position += glm::vec3(c.push.x, c.velocity.y, c.push.z) / 60.0f;
            c.push *= 0.95f;
            const float g = std::max(
                float(world::world_height_at(world, cell_of(c.position.x), cell_of(c.position.z))), 3.0f);
            if (c.position.y < g) {
                c.position.y = g;
                c.velocity = glm::vec3(0.0f);
            }
            break;
        }
        default:
            c.state = kPerched;
            break;
    }
    advance_clips(c);
    c.speed = glm::length(c.velocity);
}

void fish_step(Creature& c, const world::World& world, float now, glm::vec3 player, CreatureEvents& ev) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    const SpeciesRecord& s = species_of(c.kind);
    const int32_t hx = cell_of(c.home.x), hz = cell_of(c.home.z);
    auto surface_at = [&](glm::vec3 p) {
        const WaterAtPoint w = point_in_water(world, p);
        return w.under ? w.surface : 3.0f;
    };
    if (c.state == kDying) {
        c.state_time += kTick;
        advance_clips(c);
        const WaterAtPoint w = point_in_water(world, c.position);
        const float top = w.under ? w.surface - 0.12f : 2.88f;
        if (c.position.y < top) c.position.y += 0.35f / 60.0f;
        return;
    }
    const bool octopus = c.kind == 30;
    const glm::vec3 eye = player + glm::vec3(0.0f, 0.8f, 0.0f);
    const float d = glm::length(c.position - eye);
    const bool near = d < s.sight;
    const bool startled = c.alarm > 0.0f;
    const float phase = c.home.x * 7.13f + c.home.z * 3.71f;
    const float frac = phase - std::floor(phase);
    glm::vec3 T;
    if (octopus) {
        const float th = base::kTwoPi * frac + 0.064f * now;
        T = {c.home.x + 3.2f * std::cos(th), float(world::world_height_at(world, hx, hz)) + 0.05f,
             c.home.z + 2.2f * std::sin(th)};
    } else {
        const float th = base::kTwoPi * frac + 0.16f * now;
        T = c.home + glm::vec3(3.2f * std::cos(th) + 1.6f * (id_draw(c, 0xB) - 0.5f),
                               0.4f * std::sin(1.7f * th) + 0.8f * (id_draw(c, 0xC) - 0.5f),
                               2.2f * std::sin(th) + 1.6f * (id_draw(c, 0xD) - 0.5f));
    }
    float sp = s.walk;
    bool calm = true;
    if (near || startled) {
        if (c.state != kFlee) {
            ev.voices.push_back({c.position, c.kind, 0, c.size});
            if (octopus)
                for (size_t i = 0; i < rig.model->clips.size(); ++i) {
                    const auto& events = rig.model->clips[i].events;
                    if (std::any_of(events.begin(), events.end(),
                                    [](const auto& e) { return std::get<1>(e) == "ink_cloud"; })) {
                        cross_fade(c, uint16_t(i));
                        break;
                    }
                }
        }
        c.state = kFlee;
        c.state_time = now + 1.5f;
        T = c.position + (c.position - eye) / std::max(d, 0.0001f) * 3.0f;
        sp = s.run;
        calm = false;
    } else if (c.state == kFlee) {
        sp = 0.6f * s.run;
        calm = false;
        if (now > c.state_time) c.state = kSwim;
    } else if (glm::length(T - c.position) < 0.4f) {
        sp = 0.3f * s.walk;
    }
    fly_toward(c, T.x - c.position.x, T.z - c.position.z, 0.0583f);
    const float v = octopus && calm ? 0.0f : std::clamp(1.2f * (T.y - c.position.y), -0.8f, 0.8f);
    glm::vec2 to{T.x - c.position.x, T.z - c.position.z};
    if (glm::length(to) > 0.0f) to = glm::normalize(to);
    const glm::vec2 f = heading_of(c.yaw);
    const float hs = sp * std::max(glm::dot(f, to), 0.25f);
    c.velocity = glm::vec3(f.x * hs, v, f.y * hs);
    const glm::vec3 next = c.position + c.velocity / 60.0f;
    const glm::vec3 ahead = next + glm::vec3(f.x, 0.0f, f.y) * 0.35f;
    if (block_under_point(world, next.x, next.y, next.z) == world::Block::Water &&
        block_under_point(world, ahead.x, ahead.y, ahead.z) == world::Block::Water) {
        c.position = next;
    } else {
        c.yaw += 0.3667f;
        c.velocity *= -0.3f;
        if (c.state != kFlee) c.home = 0.15f * c.position + 0.85f * c.home;
    }
    const float floor_y = float(world::world_height_at(world, cell_of(c.position.x), cell_of(c.position.z))) +
                          (octopus ? 0.02f : 0.5f * s.height + 0.1f);
    float top = surface_at(c.position) - 0.5f * s.height - 0.08f;
    if (floor_y > top) top = floor_y;
    c.position.y = std::clamp(c.position.y, floor_y, top);
    c.speed = glm::length(c.velocity);
    if (octopus) {
        if (rig.loops(c.clip) || clip_ended(c, rig)) {
            if (c.speed > 1.5f * s.walk)
                cross_fade(c, rig.swim.value_or(rig.run));
            else if (c.speed > 0.05f)
                cross_fade(c, rig.walk);
            else
                cross_fade(c, rig.idle);
        }
        advance_clips(c);
    } else {
        cross_fade(c, c.speed > 1.4f * s.walk ? rig.run : rig.walk);
        advance_clips(c, std::clamp(c.speed / std::max(s.walk, 0.1f), 0.6f, 2.2f) / 60.0f);
    }
}

}  // namespace mf::game
