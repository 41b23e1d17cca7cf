#include "game/creatures/living/creature_tick.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <string>

#include "base/hash.h"
#include "base/log.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/arrow_flight.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/living/herds.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/spawning.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "models/animated.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

bool despawn_keep(const Creature& c, const world::World& world, glm::vec3 V, glm::vec2 F, bool night) {
    if (c.state == kDying && c.state_time >= (c.water.drowned ? 11.0f : 4.5f)) return false;
    const glm::vec3 to = c.position - V;
    const float d = glm::length(to);
    if (d >= (c.engaged ? 106.4f : 76.0f)) return false;
    if (d > 54.0f && !c.engaged) {
        glm::vec2 flat{to.x, to.z};
        if (glm::length(flat) > 0.0f && glm::dot(F, glm::normalize(flat)) < -0.3f) return false;
    }
    if (!night && species_of(c.kind).undead && d > 26.0f && !c.engaged && !under_cover(world, c.position))
        return false;
    if (c.health == 0 && c.state != kHeld && c.state != kDying) return false;
    return true;
}

float finite_else(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A hash of the step's clock and a salt, for the scatter of debris and pushes.
uint64_t step_seed(float clock, uint64_t salt) {
    return base::splitmix64((uint64_t(std::bit_cast<uint32_t>(clock)) << 32) ^ salt);
}

// −1..1 from ten bits of a hash.
float push_unit(uint64_t h, int shift) {
    return float((h >> shift) & 0x3ff) / 511.5f - 1.0f;
}

void play_remains_event(Events& events, std::vector<DebrisBurst>& bursts, const RemainsEvent& e,
                        uint64_t seed) {
    switch (e.kind) {
        case RemainsEvent::Thud: {
            const float volume = std::min(0.6f, std::max(0.15f, e.value * 0.125f));
            push_sound_at(events, e.flag ? "bone_crack" : "corpse_thud", e.position, volume,
                          e.flag ? 1.15f : 0.9f);
            break;
        }
        case RemainsEvent::Stripped:
            // The last flesh falls off: three puffs across the body's size.
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 at = e.position + glm::vec3(float(k - 1) * 0.5f * e.value, 0.0f, 0.0f);
                bursts.push_back({at, seed + uint64_t(k), {0.28f, 0.24f, 0.17f, 1.0f}, 6});
            }
            break;
        case RemainsEvent::Dust:
            push_sound_at(events, "bone_dust", e.position, 0.7f, 1.0f);
            break;
        case RemainsEvent::Crumble:
            bursts.push_back({e.position, seed, {0.74f, 0.71f, 0.62f, 1.0f}, 7});
            break;
    }
}

// A walking player shoves the bodies at their feet along the walk.
void push_bodies_underfoot(CreaturesState& cs, const Player& player, float clock) {
    const glm::vec2 walk{player.velocity.x, player.velocity.z};
    if (!(glm::length(walk) >= 0.4f)) return;
    for (Body& b : cs.remains.bodies) {
        const glm::vec3 c = body_centre(b);
        const float reach = b.limb ? 0.45f : 0.55f * body_radius(b) + 0.3f;
        const float dy = c.y - player.position.y;
        if (std::hypot(c.x - player.position.x, c.z - player.position.z) > reach || dy < -0.8f || dy > 1.3f)
            continue;
        const float factor = b.limb ? 1.4f : 0.9f;
        b.velocity.x = walk.x * factor;
        b.velocity.z = walk.y * factor;
        if (b.limb) b.velocity.y = std::max(b.velocity.y, 1.2f);
        const uint64_t h = step_seed(clock, b.id);
        b.spin = 4.0f * glm::vec3(push_unit(h, 0), push_unit(h, 10), push_unit(h, 20));
        for (size_t i = 0; i < b.flop_velocity.size(); ++i) {
            const uint64_t g = base::splitmix64(h + i);
            b.flop_velocity[i] = 0.6f * glm::vec3(push_unit(g, 0), push_unit(g, 10), push_unit(g, 20));
        }
        b.awake = true;
    }
}

}  // namespace

void log_creature_census(const CreaturesState& cs, float clock) {
    const float t = clock;
    if (t <= 0.0f || std::floor(t / 30.0f) == std::floor((t - kTick) / 30.0f)) return;
    std::array<int, 4> by_class{};
    std::map<uint16_t, int> by_kind;
    for (const Creature& c : cs.creatures)
        if (c.health != 0) {
            ++by_class[spawn_class_of(c.kind)];
            ++by_kind[c.kind];
        }
    std::vector<std::pair<int, uint16_t>> kinds;
    for (const auto& [kind, n] : by_kind)
        kinds.emplace_back(-n, kind);
    std::sort(kinds.begin(), kinds.end());
    std::string list;
    for (const auto& [n, kind] : kinds)
        list += fmt::format("{}{} {}", list.empty() ? "" : ", ", species_of(kind).key, -n);
    base::log("[creatures] t={:.0f}s alive {}: hostile {}, animal {}, bird {}, fish {} · {}", t,
              by_class[0] + by_class[1] + by_class[2] + by_class[3], by_class[0], by_class[1], by_class[2],
              by_class[3], list);
}

void stagger_parried(Creature& c) {
    const CreatureRig& rig = rig_of_kind(c.kind);
    cross_fade(c, rig.hurt);
    c.state = kHurt;
    c.state_time = 0.0f;
    c.state_length = std::max(rig.length(rig.hurt), 0.74f);
    c.flinch = 0.15f;
}

void leave_player_corpse(CreaturesState& cs, const std::vector<models::PosedPart>& capture, float yaw,
                         glm::vec3 position) {
    const models::Model& model = models::animated_model("ranger");
    std::vector<BonePose> bones = remains_pose_from_rig(model, capture, model.material);
    const glm::vec4 tint = capture_tint(capture, model.material);
    cs.next_body_id += 1;
    std::optional<Body> body = make_corpse(cs.next_body_id, model, "Ranger", std::move(bones), yaw, tint);
    // No body this frame: the next frame tries again with a new id.
    if (!body) return;
    cs.player_corpse_made = true;
    body->player = true;
    add_remains(cs.remains, std::move(*body), position);
}

std::vector<DebrisBurst> step_remains(CreaturesState& cs, Events& events, const world::World& world,
                                      const Player& player, float clock, float gravity) {
    const std::vector<RemainsEvent> happened =
        advance_corpses(cs.remains, world, player.position, kTick, gravity);
    std::vector<DebrisBurst> bursts;
    for (size_t i = 0; i < happened.size(); ++i)
        play_remains_event(events, bursts, happened[i], step_seed(clock, i));
    push_bodies_underfoot(cs, player, clock);
    return bursts;
}

CreatureTick step_creatures(CreaturesState& cs, Events& events, const world::World& world,
                            const Player& player, bool on_foot, float clock, uint16_t clock_minutes,
                            glm::vec3 V, Slot held, const char* (*step_sound)(world::Block)) {
    CreatureTick out;
    if (cs.bestiary != 1) return out;
    glm::vec2 F{std::sin(player.yaw), -std::cos(player.yaw)};
    const float flen = glm::length(F);
    F = std::isnormal(flen) && flen > 0.0f ? F / flen : glm::vec2(0.0f, 1.0f);
    const bool night = clock_minutes < 375 || clock_minutes >= 1185;

    std::erase_if(cs.creatures, [&](const Creature& c) { return !despawn_keep(c, world, V, F, night); });
    // Ids are never reused, so those of creatures gone from the list need no remembering.
    std::erase_if(cs.corpsed_creatures, [&](uint64_t id) { return !find_creature(cs.creatures, id); });
    std::erase_if(cs.severed_bones, [&](const auto& e) { return !find_creature(cs.creatures, e.first); });

    if (clock >= cs.next_spawn_time) spawn_pass(cs, clock, world, V, F, night, under_cover(world, V));

    StepInputs in;
    in.now = clock;
    in.player = player.position;
    in.target = player.mode == GameMode::Normal && player.health > 0.0f && on_foot;
    in.concealment = concealment_at(world, player.position);
    in.crouching = player.crouched != 0;
    in.berries = held == item::Berries;

    float d = 0.0f;
    if (cs.remembered_minutes)
        d = float((int32_t(clock_minutes) - int32_t(*cs.remembered_minutes) + 1440) % 1440) / 1440.0f;
    cs.remembered_minutes = clock_minutes;
    herd_step(cs.creatures, d);

    CreatureEvents ev;
    for (Creature& c : cs.creatures) {
        const glm::vec3 to = c.position - V;
        if (glm::dot(to, to) > 2304.0f && !c.engaged && c.state != kTakeOff && c.state != kCruise) {
            advance_clips(c);
            continue;
        }
        c.flinch = std::max(c.flinch - kTick, 0.0f);
        c.alarm = std::max(c.alarm - kTick, 0.0f);
        const uint8_t family = species_of(c.kind).family;
        if (family == 5)
            bird_step(c, world, in.now, player.position, ev);
        else if (family == 6)
            fish_step(c, world, in.now, player.position, ev);
        else
            walker_step(c, cs, world, in, ev);
    }

    for (const VoiceEvent& v : ev.voices) {
        const auto sound = species_sound(v.kind, v.code);
        if (!sound) continue;
        const float factor = v.code == 5 ? 1.0f : std::pow(1.0f / std::clamp(v.size, 0.4f, 1.6f), 0.45f);
        push_sound_at(events, sound->name, v.position,
                      std::clamp(finite_else(sound->volume, 0.0f), 0.0f, 2.0f),
                      std::clamp(finite_else(sound->pitch * factor, 1.0f), 0.45f, 2.4f));
    }
    // Deaths without a killer (falls, drowning) are heard like the others.
    for (const DeathEvent& e : ev.deaths)
        creature_death_sounds(events, e.kind, e.cause, e.position);
    for (const Thud& t : ev.thuds)
        push_sound_at(events, "death_fall_thud", t.position, t.volume, t.pitch);
    for (const Footstep& f : ev.footsteps) {
        const world::Block ground = world::block_at(
            world, {int32_t(std::floor(f.position.x)), int32_t(std::floor(f.position.y - 0.05f)),
                    int32_t(std::floor(f.position.z))});
        const SpeciesRecord& s = species_of(f.kind);
        const float w = s.height * s.half;
        push_sound_at(events, step_sound(ground), f.position, std::min(0.18f + 0.5f * w, 0.45f),
                      std::clamp(1.25f - 0.6f * w, 0.7f, 1.3f));
    }
    // Arrows fly under gravity, stick where they meet a block and meet the player's body or guard.
    const float height = in.crouching ? 1.25f : 1.78f;
    const std::optional<glm::vec3> target =
        in.target ? std::optional<glm::vec3>(player.position) : std::nullopt;
    std::erase_if(cs.arrows, [&](CreatureArrow& a) {
        const ArrowAnswer step = step_creature_arrow(a, world, target, 0.28f, height);
        if (step.kind == ArrowStep::HitsPlayer) out.arrived.emplace_back(a, a.position);
        return step.kind != ArrowStep::Keep;
    });
    out.blows = std::move(ev.blows);
    return out;
}

}  // namespace mf::game
