#include "game/creatures/creature_tick.h"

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
#include "game/actions/swings.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fallen_body.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/arrow_flight.h"
#include "game/creatures/behaviour.h"
#include "game/creatures/corpses.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/herds.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/spawning.h"
#include "game/creatures/species.h"
#include "game/creatures/steering.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/records/weapon_catalogue.h"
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

// A census line every 30 s of game time: creatures by spawn class around the player, then by
// kind, the most numerous first.
void log_creature_census(const Game& game) {
    const float t = game.clock;
    if (t <= 0.0f || std::floor(t / 30.0f) == std::floor((t - kTick) / 30.0f)) return;
    std::array<int, 4> by_class{};
    std::map<uint16_t, int> by_kind;
    for (const Creature& c : game.creatures.creatures)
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

// A hash of the step's clock and a salt, for the scatter of debris and pushes.
uint64_t step_seed(const Game& game, uint64_t salt) {
    return base::splitmix64((uint64_t(std::bit_cast<uint32_t>(game.clock)) << 32) ^ salt);
}

// −1..1 from ten bits of a hash.
float push_unit(uint64_t h, int shift) {
    return float((h >> shift) & 0x3ff) / 511.5f - 1.0f;
}

void play_remains_event(Game& game, const RemainsEvent& e, uint64_t seed) {
    switch (e.kind) {
        case RemainsEvent::Thud: {
            const float volume = std::min(0.6f, std::max(0.15f, e.value * 0.125f));
            push_sound_at(game.events, e.flag ? "bone_crack" : "corpse_thud", e.position, volume,
                          e.flag ? 1.15f : 0.9f);
            break;
        }
        case RemainsEvent::Stripped:
            // The last flesh falls off: three puffs across the body's size.
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 at = e.position + glm::vec3(float(k - 1) * 0.5f * e.value, 0.0f, 0.0f);
                spawn_debris_burst(game.effects, at, seed + uint64_t(k), {0.28f, 0.24f, 0.17f, 1.0f}, 6);
            }
            break;
        case RemainsEvent::Dust:
            push_sound_at(game.events, "bone_dust", e.position, 0.7f, 1.0f);
            break;
        case RemainsEvent::Crumble:
            spawn_debris_burst(game.effects, e.position, seed, {0.74f, 0.71f, 0.62f, 1.0f}, 7);
            break;
    }
}

// A walking player shoves the bodies at their feet along the walk.
void push_bodies_underfoot(Game& game) {
    const glm::vec2 walk{game.player.velocity.x, game.player.velocity.z};
    if (!(glm::length(walk) >= 0.4f)) return;
    for (Body& b : game.creatures.remains.bodies) {
        const glm::vec3 c = body_centre(b);
        const float reach = b.limb ? 0.45f : 0.55f * body_radius(b) + 0.3f;
        const float dy = c.y - game.player.position.y;
        if (std::hypot(c.x - game.player.position.x, c.z - game.player.position.z) > reach || dy < -0.8f ||
            dy > 1.3f)
            continue;
        const float factor = b.limb ? 1.4f : 0.9f;
        b.velocity.x = walk.x * factor;
        b.velocity.z = walk.y * factor;
        if (b.limb) b.velocity.y = std::max(b.velocity.y, 1.2f);
        const uint64_t h = step_seed(game, b.id);
        b.spin = 4.0f * glm::vec3(push_unit(h, 0), push_unit(h, 10), push_unit(h, 20));
        for (size_t i = 0; i < b.flop_velocity.size(); ++i) {
            const uint64_t g = base::splitmix64(h + i);
            b.flop_velocity[i] = 0.6f * glm::vec3(push_unit(g, 0), push_unit(g, 10), push_unit(g, 20));
        }
        b.awake = true;
    }
}

constexpr uint16_t kSkeletonArcherKind = 4;  // the built-in Skeleton Archer

// A fall that a blow or an arrow has just begun (not yet under way, not held or drifting) takes
// the look of what felled the player.
bool fresh_fall(const Game& game) {
    const auto& fall = game.avatar.fallen;
    return fall && !(fall->elapsed > 0.0f) && fall->style != FallStyle::Drowned;
}

// After a creature's blow: a heavy blow (or one from a big quadruped) throws the felled player
// back, any other cuts them down; a fall the blow caused is the attacker's.
void mark_blow_fall(Game& game, const Creature& attacker, float damage) {
    const SpeciesRecord& s = species_of(attacker.kind);
    if (fresh_fall(game)) {
        PlayerFall& fall = *game.avatar.fallen;
        const glm::vec3 at = game.player.position + glm::vec3(0.0f, 1.1f, 0.0f);
        if (damage >= 0.2f || (s.family == 1 && s.half >= 0.33f)) {
            fall.style = FallStyle::Heavy;
            push_sound_at(game.events, "death_slash", at, 0.56f, 0.84f);
            const float side = fall.side < 0.0f ? -1.0f : 1.0f;
            game.player.velocity = {std::sin(fall.heading) * side * 3.4f, 3.2f,
                                    -std::cos(fall.heading) * side * 3.4f};
        } else {
            fall.style = FallStyle::Slash;
            push_sound_at(game.events, "death_slash", at, 0.7f, 1.0f);
        }
    }
    if (game.avatar.fallen) game.avatar.fallen->cause = Cause(FallCause::Beast, attacker.kind);
}

// After a creature's arrow: the fall is an arrow's, credited to its archer, or to a skeleton
// archer when the archer is gone.
void mark_arrow_fall(Game& game, const CreaturesState& cs, const CreatureArrow& arrow) {
    if (fresh_fall(game)) {
        game.avatar.fallen->style = FallStyle::Arrow;
        push_sound_at(game.events, "death_arrow", game.player.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.74f,
                      1.0f);
    }
    if (!game.avatar.fallen) return;
    const auto shooter = find_creature(cs.creatures, arrow.shooter);
    game.avatar.fallen->cause =
        Cause(FallCause::Beast, shooter ? cs.creatures[*shooter].kind : kSkeletonArcherKind);
}

// The defence against a blow from A: none (0) when the guard is down, the player looks away or
// cannot pay; else 1 for a parry and 2 for a block. Pays the stamina.
int guard_against(Game& game, glm::vec3 A, float cost, float parry_age) {
    glm::vec2 to{A.x - game.player.position.x, A.z - game.player.position.z};
    const float len = glm::length(to);
    to = len > 0.0f ? to / len : glm::vec2(0.0f);
    const bool faces = std::sin(game.player.yaw) * to.x - std::cos(game.player.yaw) * to.y > 0.32f;
    if (!game.hands.guarding || !faces) return 0;
    if (game.player.mode == GameMode::Normal) {
        if (game.player.stamina + 0.0001f < cost) return 0;
        game.player.stamina = std::max(game.player.stamina - cost, 0.0f);
        game.player.stamina_pause = 0.55f;
    }
    return game.hands.guard_time < parry_age ? 1 : 2;
}

// The share of a blow the held shield stops, none when no shield is held.
std::optional<float> held_shield_share(const Game& game) {
    const ArsenalWeapon* w = arsenal_weapon(held_item(game.items, game.player.mode));
    if (!w || !w->block) return std::nullopt;
    return *w->block;
}

}  // namespace

void resolve_blows(Game& game, std::span<const Blow> blows) {
    CreaturesState& cs = game.creatures;
    for (const Blow& b : blows) {
        AvatarState& av = game.avatar;
        if (av.hurt_cooldown > 0.0f || game.player.health == 0.0f || game.ships.riding_boat) continue;
        const auto i = find_creature(cs.creatures, b.attacker);
        if (!i) continue;
        Creature& c = cs.creatures[*i];
        const glm::vec3 A = creature_centre(c);
        const glm::vec3 S = 0.6f * game.player.position + 0.4f * A + glm::vec3(0.0f, 0.5f, 0.0f);
        glm::vec3 away = game.player.position - A;
        away.y = 0.0f;
        if (glm::length(away) > 0.0f) away = glm::normalize(away);
        const std::optional<float> shield = held_shield_share(game);
        const int guard = guard_against(game, A, shield ? 0.09f : 0.16f, 0.21f);
        if (guard == 1) {
            push_sound_at(game.events, "weapon_parry", S, 0.94f, 1.0f);
            game.hands.parry_flash = 0.72f;
            const CreatureRig& rig = rig_of_kind(c.kind);
            cross_fade(c, rig.hurt);
            c.state = kHurt;
            c.state_time = 0.0f;
            c.state_length = std::max(rig.length(rig.hurt), 0.74f);
            c.flinch = 0.15f;
            spawn_debris_burst(game.effects, A, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11);
            push_chat_line(game.events, translate_key("chat.parry"));
            continue;
        }
        if (guard == 2) {
            push_sound_at(game.events, shield ? "arsenal_shield_block" : "weapon_block", S, 0.84f, 0.95f);
            game.player.velocity += 0.75f * away;
            hurt_player(game, b.damage * (1.0f - shield.value_or(0.8f)), away);
            continue;
        }
        if (const auto sound = species_sound(c.kind, 2))
            push_sound_at(game.events, sound->name, S, sound->volume, sound->pitch);
        game.player.velocity += away * (3.0f * species_of(c.kind).half + 1.2f);
        hurt_player(game, b.damage, away);
        mark_blow_fall(game, c, b.damage);
    }
}

void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit) {
    AvatarState& av = game.avatar;
    if (av.hurt_cooldown > 0.0f || game.player.health == 0.0f) return;
    // The guard meets the arrow where it comes from.
    const glm::vec3 from = game.player.position - arrow.velocity;
    if (guard_against(game, from, 0.08f, -1.0f) != 0) {
        push_sound_at(game.events, "weapon_block", hit, 0.8f, 1.2f);
        return;
    }
    push_sound_at(game.events, "rirarod_impact", hit, 0.7f, 1.45f);
    hurt_player(game, arrow.damage, arrow.velocity);
    mark_arrow_fall(game, game.creatures, arrow);
}

void player_corpse_step(Game& game) {
    CreaturesState& cs = game.creatures;
    const AvatarState& av = game.avatar;
    if (game.player.health > 0.0f) {
        cs.player_corpse_made = false;
        return;
    }
    if (cs.player_corpse_made || game.player.mode != GameMode::Normal || !av.fallen ||
        av.fallen->time < 1.58f)
        return;
    const models::Model& model = models::animated_model("ranger");
    std::vector<models::PosedPart> capture;
    draw_fallen_body(game.player, av, *av.fallen, is_melee_weapon(held_item(game.items, game.player.mode)),
                     capture);
    std::vector<BonePose> bones = remains_pose_from_rig(model, capture, model.material);
    const glm::vec4 tint = capture_tint(capture, model.material);
    cs.next_body_id += 1;
    std::optional<Body> body =
        make_corpse(cs.next_body_id, model, "Ranger", std::move(bones), game.player.yaw, tint);
    // No body this frame: the next frame tries again with a new id.
    if (!body) return;
    cs.player_corpse_made = true;
    body->player = true;
    add_remains(cs.remains, std::move(*body), game.player.position);
}

void advance_remains(Game& game, const world::World& world) {
    CreaturesState& cs = game.creatures;
    make_creature_corpses(cs, game.player.position);
    player_corpse_step(game);
    const std::vector<RemainsEvent> events = advance_corpses(cs.remains, world, game.player.position, kTick);
    for (size_t i = 0; i < events.size(); ++i)
        play_remains_event(game, events[i], step_seed(game, i));
    push_bodies_underfoot(game);
}

void tick_creatures(Game& game, const world::World& world) {
    CreaturesState& cs = game.creatures;
    if (cs.bestiary != 1) return;
    const AvatarState& av = game.avatar;
    const glm::vec3 V = av.quicksand.state != 2 ? av.quicksand.anchor : game.player.position;
    glm::vec2 F{std::sin(game.player.yaw), -std::cos(game.player.yaw)};
    const float flen = glm::length(F);
    F = std::isnormal(flen) && flen > 0.0f ? F / flen : glm::vec2(0.0f, 1.0f);
    const bool night = game.clock_minutes < 375 || game.clock_minutes >= 1185;

    std::erase_if(cs.creatures, [&](const Creature& c) { return !despawn_keep(c, world, V, F, night); });
    // Ids are never reused, so those of creatures gone from the list need no remembering.
    std::erase_if(cs.corpsed_creatures, [&](uint64_t id) { return !find_creature(cs.creatures, id); });
    std::erase_if(cs.severed_bones, [&](const auto& e) { return !find_creature(cs.creatures, e.first); });

    if (game.clock >= cs.next_spawn_time)
        spawn_pass(cs, game.clock, world, V, F, night, under_cover(world, V));

    StepInputs in;
    in.now = game.clock;
    in.player = game.player.position;
    in.target = game.player.mode == GameMode::Normal && game.player.health > 0.0f;
    in.concealment = concealment_at(world, game.player.position);
    in.crouching = game.player.crouched != 0;
    in.berries = held_item(game.items, game.player.mode) == item::Berries;

    float d = 0.0f;
    if (cs.remembered_minutes)
        d = float((int32_t(game.clock_minutes) - int32_t(*cs.remembered_minutes) + 1440) % 1440) / 1440.0f;
    cs.remembered_minutes = game.clock_minutes;
    herd_step(cs.creatures, d);

    CreatureEvents ev;
    for (Creature& c : cs.creatures) {
        const glm::vec3 to = c.position - V;
        if (glm::dot(to, to) > 2304.0f && !c.engaged && c.state != kTakeOff && c.state != kCruise) {
            c.clip_time += kTick;
            c.prev_clip_time += kTick;
            c.blend = std::min(c.blend + 1.0f / 12.0f, 1.0f);
            continue;
        }
        c.flinch = std::max(c.flinch - kTick, 0.0f);
        c.alarm = std::max(c.alarm - kTick, 0.0f);
        const uint8_t family = species_of(c.kind).family;
        if (family == 5)
            bird_step(c, world, in.now, game.player.position, ev);
        else if (family == 6)
            fish_step(c, world, in.now, game.player.position, ev);
        else
            walker_step(c, cs, world, in, ev);
    }

    for (const VoiceEvent& v : ev.voices) {
        const auto sound = species_sound(v.kind, v.code);
        if (!sound) continue;
        const float factor = v.code == 5 ? 1.0f : std::pow(1.0f / std::clamp(v.size, 0.4f, 1.6f), 0.45f);
        push_sound_at(game.events, sound->name, v.position,
                      std::clamp(finite_else(sound->volume, 0.0f), 0.0f, 2.0f),
                      std::clamp(finite_else(sound->pitch * factor, 1.0f), 0.45f, 2.4f));
    }
    // Deaths without a killer (falls, drowning) are heard like the others.
    for (const DeathEvent& e : ev.deaths)
        creature_death_sounds(game, e.kind, e.cause, e.position);
    for (const Thud& t : ev.thuds)
        push_sound_at(game.events, "death_fall_thud", t.position, t.volume, t.pitch);
    for (const Footstep& f : ev.footsteps) {
        const world::Block ground = world::block_at(
            world, {int32_t(std::floor(f.position.x)), int32_t(std::floor(f.position.y - 0.05f)),
                    int32_t(std::floor(f.position.z))});
        const SpeciesRecord& s = species_of(f.kind);
        const float w = s.height * s.half;
        push_sound_at(game.events, kind_name_from_table(ground), f.position,
                      std::min(0.18f + 0.5f * w, 0.45f), std::clamp(1.25f - 0.6f * w, 0.7f, 1.3f));
    }
    // Arrows fly under gravity, stick where they meet a block and meet the player's body or guard.
    const float height = in.crouching ? 1.25f : 1.78f;
    const std::optional<glm::vec3> target =
        in.target ? std::optional<glm::vec3>(game.player.position) : std::nullopt;
    std::vector<std::pair<CreatureArrow, glm::vec3>> arrived;
    std::erase_if(cs.arrows, [&](CreatureArrow& a) {
        const ArrowAnswer step = step_creature_arrow(a, world, target, 0.28f, height);
        if (step.kind == ArrowStep::HitsPlayer) arrived.emplace_back(a, a.position);
        return step.kind != ArrowStep::Keep;
    });
    for (const auto& [arrow, at] : arrived)
        arrow_hits_player(game, arrow, at);
    resolve_blows(game, ev.blows);
    log_creature_census(game);
}

}  // namespace mf::game
