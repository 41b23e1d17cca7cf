// Walking creatures: what a walker wants (its state), how it moves, falls and drowns, and which
// clip it plays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/goblin_archery.h"
#include "game/creatures/living/herds.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

void steer_toward(Creature& c, glm::vec2 dir, float limit) {
    if (dir.x == 0.0f && dir.y == 0.0f) return;
    const float want = std::atan2(dir.x, -dir.y);
    c.yaw += std::clamp(wrap_pi(want - c.yaw), -limit, limit);
}

bool walker_segment_clear(const world::World& world, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = b - a;
    return glm::dot(d, d) < 0.0005f * 0.0005f || line_is_clear(world, a, b);
}

// The top of the first solid cell of six from floor(y + 1.2) down.
float death_ground_below(const world::World& world, float x, float y, float z) {
    const int32_t cx = int32_t(std::floor(x)), cz = int32_t(std::floor(z));
    const int32_t top = int32_t(std::floor(y + 1.2f));
    for (int32_t cy = top; cy > top - 6; --cy)
        if (world::is_solid(world::block_at(world, {cx, cy, cz}))) return float(cy + 1);
    return y;
}

void walker_dying_step(Creature& c, CreatureEvents& ev, const world::World& world, const CreatureRig& rig,
                       const SpeciesRecord& s, float now) {
    const float t = c.state_time;
    const float t1 = t + kTick;
    c.state_time = t1;
    DeathMotion& m = c.death_motion;
    if (t == 0.0f && m.tag == 2) {
        if (c.death_cause == 4) {
            glm::vec3 impulse = c.push;
            creature_death_pose(c, 4, impulse);
            c.state_time = t1;
        } else {
            advance_clips(c);
            c.push *= 0.9f;
            move_creature_body(c, world, {c.push.x, 0.0f, c.push.z}, now);
            return;
        }
    }
    if (m.tag == 2) {
        advance_clips(c);
        c.push *= 0.9f;
        move_creature_body(c, world, {c.push.x, 0.0f, c.push.z}, now);
        return;
    }
    if (m.delay > 0.0f && t < m.delay && m.delay <= t1) cross_fade(c, m.death_clip);
    if (t1 < m.delay) {
        advance_clips(c);
        if (clip_ended(c, rig)) c.clip_time = 0.0f;
    } else {
        advance_fade(c);
        c.clip_time = std::min(c.clip_time + m.speed / 60.0f, m.stop);
    }
    const bool impact = m.style != 4 && t < m.impact_time && m.impact_time <= t1;
    const glm::vec3 kept = c.position;
    c.push *= m.style == 1 ? 0.94f : 0.9f;
    move_creature_body(c, world, {c.push.x, 0.0f, c.push.z}, now);
    const float g1 = death_ground_below(world, c.position.x, c.position.y, c.position.z);
    float g2 = g1;
    m.lean = 0.0f;
    if (m.fall_sign != 0.0f) {
        const float reach = std::max(0.6f * s.height * c.size, 0.3f);
        const glm::vec2 ahead = heading_of(m.turn + c.yaw) * (m.fall_sign * reach);
        g2 = death_ground_below(world, c.position.x + ahead.x, c.position.y, c.position.z + ahead.y);
        m.lean = std::clamp(std::atan(std::clamp(g2 - g1, -1.0f, 1.0f) / reach), -0.55f, 0.55f);
    }
    m.ground_y = std::min(g1, std::max(g2, g1 - 1.0f));
    if (impact) {
        const float w = std::clamp(s.height * s.half * c.size, 0.05f, 0.9f);
        ev.thuds.push_back(
            {kept, std::min(0.3f + 0.55f * w, 2.0f), std::clamp(1.25f - 0.4f * w, 0.45f, 2.4f)});
    }
}

}  // namespace

bool can_see_player(float d, float k, const world::World& world, glm::vec3 eye, glm::vec3 player) {
    return d < 30.0f * k && walker_segment_clear(world, eye, player + glm::vec3(0.0f, 0.85f, 0.0f));
}

void walker_step(Creature& c, CreaturesState& cs, const world::World& world, const StepInputs& in,
                 CreatureEvents& ev) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    const SpeciesRecord& s = species_of(c.kind);
    const float now = in.now;
    c.attack_cooldown = std::max(c.attack_cooldown - kTick, 0.0f);
    if (c.state == kHeld) {
        advance_clips(c);
        return;
    }
    if (c.state == kDying) {
        walker_dying_step(c, ev, world, rig, s, now);
        return;
    }
    const glm::vec3 C = c.position + glm::vec3(0.0f, 0.55f * s.height * c.size, 0.0f);
    auto voice = [&](uint8_t code) { ev.voices.push_back({creature_centre(c), c.kind, code, c.size}); };

    // Breath and drowning.
    if (s.family != 4) {
        const uint16_t damage = breath_step(c.water, s.health);
        if (damage != 0) {
            c.health = uint16_t(std::max(int32_t(c.health) - int32_t(damage), 0));
            c.flinch = 0.12f;
            if (c.health == 0) {
                const uint16_t clip =
                    rig.front_deaths.empty() ? rig.hurt : rig.front_deaths[c.id % rig.front_deaths.size()];
                cross_fade(c, clip);
                c.state = kDying;
                c.state_time = 0.0f;
                c.death_cause = 4;
                c.water.drowned = 1;
                c.engaged = 0;
                c.push = glm::vec3(0.0f);
                c.velocity.y = std::min(c.velocity.y, 0.0f);
                if (c.water.events.size() <= 5) c.water.events.push_back({2, 0.0f, C});
                ev.deaths.push_back({c.kind, 4, C});
                return;
            }
        }
    }

    glm::vec2 D{0.0f};
    float speed = 0.0f;
    float turn_limit = 0.0583f;

    if (c.water.seeking_shore) {
        c.engaged = 0;
        if (c.state != kIdle) {
            c.state = kIdle;
            c.state_time = now + 1.0f;
        }
        const ShoreTarget shore = find_shore_target(c.water, world, c.position, now);
        glm::vec2 head = heading_of(c.yaw);
        if (shore.found) {
            const glm::vec2 to{shore.point.x - c.position.x, shore.point.z - c.position.z};
            if (glm::dot(to, to) > 0.0f) head = glm::normalize(to);
        }
        const float wobble = 0.7f * std::sin(float(c.id % 29) + 2.3f * now);
        steer_toward(c, turn_flat(head, wobble), 0.0667f);
        c.push *= 0.86f;
        const glm::vec2 f = heading_of(c.yaw) * std::max(s.walk, 0.9f);
        const float moved = move_creature_body(c, world, {f.x + c.push.x, c.push.y, f.y + c.push.z}, now);
        if (shore.found && moved < 1.0f / 600.0f &&
            std::hypot(shore.point.x - c.position.x, shore.point.z - c.position.z) < s.half + 1.6f)
            c.velocity.y = 5.0f;
        if (c.clip != rig.run) cross_fade(c, rig.run);
        advance_clips(c, 2.2f / 60.0f);
        if (now >= c.water.next_splash) {
            uint32_t bits;
            std::memcpy(&bits, &now, 4);
            c.water.next_splash = now + 1.2f + hash_unit(uint64_t(bits) ^ c.id);
            if (c.water.in_water && c.water.events.size() <= 5)
                c.water.events.push_back({1, 0.0f, {c.position.x, c.water.water_level, c.position.z}});
        }
        c.speed = moved * 60.0f;
        return;
    }

    // Perception.
    const glm::vec2 to_player{in.player.x - C.x, in.player.z - C.z};
    const float d = glm::length(to_player);
    const glm::vec2 dir = d > 0.0f ? to_player / d : glm::vec2(0.0f);
    float k = in.crouching ? (1.0f - 0.84f * in.concealment) * 0.88f : 1.0f - 0.58f * in.concealment;
    if (c.engaged) k = 0.55f * k + 0.45f;
    const float range = std::max(s.sight, 9.0f) * k;
    const glm::vec3 seen = in.player + glm::vec3(0.0f, 0.85f, 0.0f);
    if (s.temper == 1 && s.sight > 0.0f && in.target && c.alarm == 0.0f && k * s.sight > d &&
        walker_segment_clear(world, C, seen))
        c.alarm = 14.0f;
    const bool hostile = s.temper == 0 || (s.temper == 1 && c.growth >= 1.0f && c.alarm > 0.0f);
    const bool far_home = glm::length(c.position - c.home) >= 44.0f;
    const bool checked = hostile && in.target && (!far_home || c.alarm > 0.0f);
    const bool was_engaged = c.engaged != 0;
    if (checked && d < range && walker_segment_clear(world, C, seen))
        c.engaged = 1;
    else if (c.engaged && d < 2.0f * std::max(s.sight, 9.0f))
        c.engaged = 1;
    else if (c.alarm > 0.0f && checked && d < 30.0f)
        c.engaged = 1;
    else
        c.engaged = 0;
    if (was_engaged && !c.engaged) c.home = c.position;
    if (!was_engaged && c.engaged) {
        if (now >= c.next_call) {
            c.next_call = now + 5.0f;
            voice(0);
        }
        if (c.state <= kWalk) {
            if (rig.threat && rng_draw(c.rng) < 0.45f && d > 5.0f) {
                cross_fade(c, *rig.threat);
                c.state = kThreat;
            } else {
                c.state = kChase;
            }
            c.state_time = 0.0f;
        }
    }

    // The pet follows berries.
    if (c.kind == 76 && d < 10.0f && c.alarm == 0.0f && (c.state <= kWalk || c.state == kFlee) &&
        in.berries) {
        if (d < 2.2f) {
            if (c.state == kWalk || c.state == kFlee) {
                c.state = kIdle;
                c.state_time = now + 0.8f;
            }
        } else {
            c.home = in.player;
            c.goal = in.player - glm::vec3(dir.x, 0.0f, dir.y) * 1.6f;
            c.state = kWalk;
        }
    }

    // Fleeing.
    const bool timid = s.temper == 2 || c.growth < 1.0f;
    if (timid && c.state != kHurt && c.state != kFlee &&
        (c.alarm > 0.0f || d < std::max(k, 0.35f) * s.sight)) {
        if (rng_draw(c.rng) < 0.3f) voice(0);
        c.state = kFlee;
        c.state_time = now + 2.5f + 2.0f * rng_draw(c.rng);
    }

    switch (c.state) {
        case kIdle: {
            if (c.engaged) {
                c.state = kChase;
                break;
            }
            if (now < c.state_time) break;
            const float u1 = rng_draw(c.rng), u2 = rng_draw(c.rng), u3 = rng_draw(c.rng);
            if (s.temper == 0 && in.target && d > 6.0f && d < 48.0f && u1 < 0.6f) {
                c.home = c.position;
                const glm::vec2 g = turn_flat(dir, (u2 - 0.5f) * 1.2f) * std::min(5.0f + 7.0f * u3, d - 3.0f);
                c.goal = c.position + glm::vec3(g.x, 0.0f, g.y);
                c.state = kWalk;
            } else if (u1 >= 0.5f) {
                if (s.temper != 0 && u1 < 0.62f && now >= c.next_call) {
                    c.next_call = now + 10.0f + 14.0f * u2;
                    voice(8);
                    c.state_time = now + 1.0f + 2.0f * u3;
                } else if (u1 < 0.8f && !rig.idle_variants.empty()) {
                    const size_t n = rig.idle_variants.size();
                    cross_fade(c, rig.idle_variants[size_t(float(n) * u2) % n]);
                    c.state = kIdleVariant;
                } else {
                    c.state_time = now + 2.0f + 4.0f * u2;
                }
            } else {
                const float a = base::kTwoPi * u2;
                const float r = (3.0f + 6.0f * u3) * (c.parent ? 0.35f : 1.0f);
                c.goal = c.home + glm::vec3(std::sin(a) * r, 0.0f, std::cos(a) * r);
                c.state = kWalk;
            }
            break;
        }
        case kIdleVariant: {
            const float L = std::max(rig.length(c.clip), 0.3f);
            const float T = !rig.loops(c.clip) || L > 2.5f ? L : 2.5f;
            if (c.engaged || c.clip_time >= T) {
                c.state = kIdle;
                c.state_time = now + 1.0f + 3.0f * rng_draw(c.rng);
            }
            break;
        }
        case kWalk: {
            const glm::vec2 to{c.goal.x - c.position.x, c.goal.z - c.position.z};
            if (glm::length(to) < 0.6f) {
                c.state = kIdle;
                c.state_time = now + 2.0f + 4.0f * rng_draw(c.rng);
            } else {
                D = glm::normalize(to);
                speed = s.walk;
            }
            break;
        }
        case kChase: {
            if (!c.engaged) {
                c.state = kIdle;
                c.state_time = now + 1.0f;
                break;
            }
            const glm::vec2 fwd = heading_of(c.yaw);
            if (c.kind == 6) {
                if (c.bow_out && d <= 5.0f) {
                    c.bow_out = 0;
                    c.attack_cooldown = std::max(c.attack_cooldown, 0.35f);
                } else if (!c.bow_out && d > 7.0f) {
                    c.bow_out = can_see_player(d, k, world, C, in.player) ? 1 : 0;
                    if (c.bow_out) c.attack_cooldown = std::max(c.attack_cooldown, 0.35f);
                }
            }
            const bool archer = c.kind == 4 || (c.kind == 6 && c.bow_out);
            if (c.kind == 4 && d > 4.5f && d < 26.0f && c.attack_cooldown == 0.0f && d < 40.0f * k &&
                walker_segment_clear(world, C, seen) && rig.shoot) {
                cross_fade(c, rig.shoot->clip);
                c.state = kShoot;
                c.state_arg = 0;
                c.state_time = 0.0f;
                voice(6);
                break;
            }
            if (c.kind == 6 && c.bow_out && d > 6.0f && d < 22.0f && c.attack_cooldown == 0.0f &&
                can_see_player(d, k, world, C, in.player)) {
                cross_fade(c, rig.combat_idle.value_or(rig.idle));
                c.state = kShoot;
                c.state_arg = 0;
                c.state_time = 0.0f;
                voice(6);
                break;
            }
            D = dir;
            if (archer && d > 4.5f && d < 18.0f) break;
            const float reach = s.reach * c.size;
            if (std::abs(in.player.y - c.position.y) < 1.3f && glm::dot(fwd, dir) > 0.8f &&
                d <= reach + 0.2f && c.attack_cooldown == 0.0f && !rig.attacks.empty()) {
                const size_t index = size_t(c.rng % rig.attacks.size());
                cross_fade(c, rig.attacks[index].clip);
                c.state = kAttack;
                c.state_arg = uint8_t(index);
                c.hits_done = 0;
                c.state_time = 0.0f;
                break;
            }
            if (d > 0.8f * reach) speed = s.run;
            break;
        }
        case kFlee: {
            D = turn_flat(-dir, 0.5f * std::sin(float(c.id % 13) + 0.7f * now));
            if (D == glm::vec2(0.0f)) D = heading_of(c.yaw);
            speed = s.run;
            turn_limit = 0.1f;
            if (now >= c.state_time && d > 1.3f * s.sight && c.alarm == 0.0f) {
                c.home = c.position;
                c.state = kIdle;
                c.state_time = now + 1.0f;
                speed = 0.0f;
                D = glm::vec2(0.0f);
            }
            break;
        }
        case kAttack: {
            const RigAttack& A = rig.attacks[std::min<size_t>(c.state_arg, rig.attacks.size() - 1)];
            const float t0 = c.state_time, t1 = t0 + kTick;
            c.state_time = t1;
            const float h0 = std::max(A.hit_times.front(), 0.1f);
            const glm::vec2 fwd = heading_of(c.yaw);
            if (t1 < h0) {
                glm::vec2 mean = fwd + dir;
                if (glm::length(mean) > 0.0f) D = glm::normalize(mean);
                speed = (d < 0.9f ? 0.0f : 1.0f) * A.lunge / h0;
                turn_limit = 0.0417f;
            } else {
                D = dir;
            }
            if (t0 < h0 - 0.12f && t1 >= h0 - 0.12f) voice(1);
            if (c.kind == 5 || c.kind == 6)
                for (float h : A.hit_times)
                    if (t0 < h - 0.12f && t1 >= h - 0.12f) voice(5);
            while (c.hits_done < A.hit_times.size() && t1 >= A.hit_times[c.hits_done]) {
                ++c.hits_done;
                const glm::vec2 f = heading_of(c.yaw);
                if (in.target && d <= s.reach * c.size + 0.2f + 0.28f && glm::dot(f, dir) > 0.3f &&
                    std::abs(in.player.y - c.position.y) <= 1.4f &&
                    walker_segment_clear(world, C, in.player + glm::vec3(0.0f, 1.0f, 0.0f)))
                    ev.blows.push_back({c.id, s.damage * (A.hit_times.size() == 1 ? 1.0f : 0.6f)});
            }
            if (clip_ended(c, rig) || t1 > rig.length(c.clip) + 0.1f) {
                c.attack_cooldown = 0.6f + 0.7f * rng_draw(c.rng);
                c.state = kChase;
            }
            break;
        }
        case kShoot: {
            const float t1 = c.state_time + kTick;
            c.state_time = t1;
            // Goblins shoot with the skeleton archer's bow and its timing.
            const bool goblin = c.kind == 6;
            const float release = goblin      ? goblin_archery().release_time
                                  : rig.shoot ? rig.shoot->release_time
                                              : 0.5f;
            const float length = goblin      ? goblin_archery().shot_length
                                 : rig.shoot ? rig.length(rig.shoot->clip)
                                             : 1.0f;
            const float aim_yaw = goblin ? goblin_archery().aim_yaw : rig.aim_yaw;
            if (d > 0.0f) {
                const float want = std::atan2(dir.x, -dir.y) - aim_yaw;
                c.yaw += std::clamp(wrap_pi(want - c.yaw), -0.1f, 0.1f);
            }
            if (t1 >= release && c.state_arg == 0) {
                c.state_arg = 1;
                voice(7);
                if (in.target) {
                    glm::vec3 origin = C + glm::vec3(0.0f, 0.3f, 0.0f);
                    if (goblin) {
                        if (const auto nock = goblin_arrow_origin(c)) origin = *nock;
                    } else if (rig.arrow_bone) {
                        origin = creature_bone_position(rig, rig_pose(c, rig), c, *rig.arrow_bone);
                    }
                    const glm::vec3 q = in.player + glm::vec3(0.0f, 1.15f, 0.0f);
                    const float T = std::max(glm::length(q - origin) / 24.0f, 0.05f);
                    const glm::vec3 v = (q - origin) / T + glm::vec3(0.0f, 4.9f * T, 0.0f);
                    cs.arrows.push_back({c.id, origin, v, 0.0f, c.kind == 6 ? 0.06f : 0.13f, 0});
                }
            }
            if (c.kind == 4 && (t1 > std::min(length, 3.0f) || clip_ended(c, rig))) {
                c.attack_cooldown = 1.4f + 1.2f * rng_draw(c.rng);
                if (rig.aim) cross_fade(c, *rig.aim);
                c.state = kChase;
            } else if (c.kind != 4 && t1 > std::min(length, 3.0f)) {
                c.attack_cooldown = 1.0f + 0.8f * rng_draw(c.rng);
                c.state = kChase;
            }
            break;
        }
        case kHurt: {
            c.state_time += kTick;
            if (c.state_time >= c.state_length) {
                if (timid) {
                    c.state = kFlee;
                    c.state_time = now + 4.0f;
                } else if (c.engaged) {
                    c.state = kChase;
                } else {
                    c.state = kIdle;
                    c.state_time = now + 0.5f;
                }
            }
            break;
        }
        case kThreat: {
            c.state_time += kTick;
            turn_limit = 0.0833f;
            D = dir;
            if (c.state_time >= 2.5f || clip_ended(c, rig)) c.state = kChase;
            break;
        }
        default:
            c.state = kIdle;
            break;
    }

    // Movement.
    if (speed > 0.0f) {
        const glm::vec3 probe = c.position + glm::vec3(D.x, 0.0f, D.y) * (s.half + 0.45f);
        if (water_ahead_blocks(c.water, world, probe, s.height * c.size,
                               c.state == kChase || c.state == kFlee)) {
            if (c.state == kWalk) {
                c.state = kIdle;
                c.state_time = now + 1.0f;
                speed = 0.0f;
            } else if (c.state == kFlee) {
                D = turn_flat(D, 1.7f);
                speed = 0.6f * s.run;
            } else {
                speed = 0.0f;
            }
        }
    }
    if (D != glm::vec2(0.0f)) steer_toward(c, D, turn_limit);
    c.push *= 0.86f;
    const glm::vec2 fwd = heading_of(c.yaw);
    const float along = speed > 0.0f ? speed * std::max(glm::dot(fwd, D), 0.2f) : 0.0f;
    const float m =
        move_creature_body(c, world, {fwd.x * along + c.push.x, c.push.y, fwd.y * along + c.push.z}, now);
    if (c.landing_speed > 0.0f) {
        const float dmg = std::max(std::round(float(s.health) * (c.landing_speed - 13.0f) * 0.09f), 0.0f);
        c.landing_speed = 0.0f;
        if (dmg > 0.0f) {
            c.health = uint16_t(std::max(float(c.health) - dmg, 0.0f));
            c.flinch = 0.18f;
            if (c.health == 0) {
                glm::vec3 zero{0.0f};
                creature_death_pose(c, 3, zero);
                ev.deaths.push_back({c.kind, 3, creature_centre(c)});
                return;
            }
            voice(3);
        }
    }
    if (speed > 0.3f && m < 0.25f * speed / 60.0f)
        c.stuck_time += kTick;
    else
        c.stuck_time = 0.0f;
    if (c.stuck_time > 1.0f) {
        c.stuck_time = 0.0f;
        if (c.state == kWalk) {
            c.state = kIdle;
            c.state_time = now + 1.0f;
        } else if (c.state == kFlee) {
            c.yaw += 1.6f;
        } else if (s.family != 4) {
            c.velocity.y = 6.4f;
        }
    }
    c.speed = m * 60.0f;

    // Clip.
    if (c.state <= kFlee) {
        if (c.speed >= 0.15f) {
            const bool running = c.speed > (s.walk + s.run) / 2.0f;
            const uint16_t loco = running ? rig.run : rig.walk;
            cross_fade(c, loco);
            const float stride = running ? rig.run_stride : rig.walk_stride;
            const float n = m / std::max(stride * c.size, 0.05f);
            advance_clips(c, n * rig.length(loco));
            const float before = c.stride_phase;
            const float after = before + n;
            c.stride_phase = after - std::floor(after);
            const bool crossed = (before < 0.5f && after >= 0.5f) || after >= 1.0f;
            if (crossed && s.height > 0.8f && s.family != 4 && glm::length(c.position - in.player) <= 16.0f)
                ev.footsteps.push_back({c.position, c.kind});
            return;
        }
        if (c.state != kIdleVariant) {
            uint16_t rest = rig.idle;
            if (c.engaged) rest = c.kind == 4 && rig.aim ? *rig.aim : rig.combat_idle.value_or(rig.idle);
            cross_fade(c, rest);
        }
    }
    advance_clips(c);
}

}  // namespace mf::game
