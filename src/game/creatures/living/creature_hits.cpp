#include "game/creatures/living/creature_hits.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "base/hash.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_loot.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "game/records/effects_state.h"
#include "game/records/headings.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kCreatureHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kCreatureDeathDust{0.83f, 0.68f, 0.26f, 1.0f};

Creature* creature_with_id(CreaturesState& creatures, uint64_t id) {
    const auto i = find_creature(creatures.creatures, id);
    return i ? &creatures.creatures[*i] : nullptr;
}

}  // namespace

CreatureHit hit_creature(CreaturesState& creatures, Events& events, EffectsState& effects,
                         const Player& player, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
                         uint8_t style) {
    Creature* c = creature_with_id(creatures, id);
    if (!c || c->health == 0 || c->state == kHeld) return {};
    const SpeciesRecord& sp = species_of(c->kind);
    const glm::vec3 centre = creature_centre(*c);
    const bool lethal = damage >= c->health;
    c->health = lethal ? 0 : static_cast<uint16_t>(c->health - damage);
    c->flinch = 0.18f;
    c->alarm = 24.0f;
    if (lethal) return {true, kill_creature(creatures, events, effects, player, id, style, impulse)};
    if (sp.family != 5 && sp.family != 6) {
        const CreatureRig& rig = rig_of_kind(c->kind);
        const uint16_t hurt = heavy ? rig.heavy_hurt : rig.hurt;
        cross_fade(*c, hurt);
        c->state = kHurt;
        c->state_time = 0.0f;
        c->state_length = std::min(rig.length(hurt), heavy ? 1.2f : 0.5f);
        c->push = impulse / std::sqrt(std::clamp(4.0f * sp.half * sp.height, 0.3f, 3.0f));
    }
    if (const auto voice = species_sound(c->kind, 3))
        push_sound_at(events, voice->name, centre + glm::vec3(0.0f, 0.2f, 0.0f), voice->volume, voice->pitch);
    spawn_debris_burst(effects, centre, id, kCreatureHitDust, 4);
    return {true, std::nullopt};
}

void segment_hits_creature(SegmentQuery& q, uint32_t kind, uint64_t target, glm::vec3 feet, float radius,
                           float height) {
    const glm::vec3 middle = feet + glm::vec3(0.0f, height * 0.5f, 0.0f);
    const float t = std::clamp(glm::dot(q.direction, middle - q.origin), 0.0f, q.length);
    const glm::vec3 p = q.origin + t * q.direction;
    if (p.y < feet.y - q.margin || p.y > feet.y + height + q.margin) return;
    if (std::hypot(p.x - feet.x, p.z - feet.z) >= radius + q.margin) return;
    q.hits.push_back({kind, target, p, q.length > 0.0f ? t / q.length : 0.0f});
}

std::vector<SegmentHit> creatures_near(const CreaturesState& creatures, glm::vec3 origin, glm::vec3 end,
                                       float margin) {
    const float length = std::max(glm::length(end - origin), 0.0001f);
    SegmentQuery q{origin, (end - origin) / length, length, margin, {}};
    for (const Creature& c : creatures.creatures) {
        if (c.health == 0) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        segment_hits_creature(q, 0, c.id, c.position, std::max(sp.half * c.size, 0.15f) + 0.05f,
                              std::max(sp.height * c.size, 0.3f));
    }
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        if (beasts[i].health == 0) continue;
        const bool rirarod = beasts[i].kind == CreatureKind::Rirarod;
        segment_hits_creature(q, 1, i, beasts[i].position, rirarod ? 0.37f : 0.36f, rirarod ? 1.84f : 1.08f);
    }
    // The fractions are finite, so a plain comparison is the total order here.
    std::stable_sort(q.hits.begin(), q.hits.end(),
                     [](const SegmentHit& a, const SegmentHit& b) { return a.fraction < b.fraction; });
    return std::move(q.hits);
}

BeamResult trace_beam(const CreaturesState& creatures, const world::World& world, glm::vec3 origin,
                      glm::vec3 direction, float range) {
    const BlockRayHit ray = cast_block_ray(world, origin, direction, range);
    const float length = ray.hit ? ray.distance : range;
    const glm::vec3 end = origin + length * direction;
    const std::vector<SegmentHit> hits = creatures_near(creatures, origin, end, 0.0f);
    if (!hits.empty()) return {hits.front().kind, hits.front().target, {}, hits.front().point};
    return {2, 0, ray, end};
}

void zap_creature(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                  uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, KillReach& rewards) {
    const CreatureHit hit =
        hit_creature(creatures, events, effects, player, id, damage, impulse, heavy, kDeathBurned);
    if (hit.kill) rewards.creature(*hit.kill);
    Creature* c = creature_with_id(creatures, id);
    if (!c || !(c->health > 0) || c->state == kHeld) return;
    c->state = kHurt;
    c->state_time = 0.0f;
    c->state_length = 0.15f;
    c->velocity = glm::vec3(0.0f);
    c->push *= 0.5f;
}

bool zap_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage, glm::vec3 u) {
    const bool killed = wound_beast(creatures, events, index, damage);
    HostileCreature& b = creatures.hostiles[index];
    if (b.health > 0) b.position += glm::vec3(0.12f * u.x, 0.0f, 0.12f * u.z);
    b.stun = std::max(b.stun, 0.15f);
    return killed;
}

std::optional<CreatureKill> kill_creature(CreaturesState& creatures, Events& events, EffectsState& effects,
                                          const Player& player, uint64_t id, uint8_t style,
                                          glm::vec3 impulse) {
    Creature* c = creature_with_id(creatures, id);
    if (!c || c->state == kHeld || c->state == kDying) return std::nullopt;
    const uint16_t kind = c->kind;
    creature_death_pose(*c, style, impulse);
    creature_death_sounds(events, kind, style, creature_centre(*c));
    if (Creature* again = creature_with_id(creatures, id))
        spawn_debris_burst(effects, creature_centre(*again), id, kCreatureDeathDust, 9);
    return on_creature_killed(creatures, player, kind, id);
}

void creature_death_sounds(Events& events, uint16_t kind, uint8_t style, glm::vec3 c) {
    if (const auto cry = species_sound(kind, 4)) {
        const bool drowned = style == kDeathDrowned;
        push_sound_at(events, cry->name, c + glm::vec3(0.0f, 0.2f, 0.0f),
                      cry->volume * (drowned ? 0.4f : 1.0f), cry->pitch * (drowned ? 0.82f : 1.0f));
    }
    const SpeciesRecord& sp = species_of(kind);
    const float l = std::clamp(sp.height * sp.half, 0.05f, 0.9f);
    switch (style) {
        case kDeathHeavy:
            push_sound_at(events, "death_slash", c, 0.5f, 0.82f);
            break;
        case kDeathArrow:
            push_sound_at(events, "death_arrow", c, 0.66f, 1.0f);
            break;
        case kDeathFall:
            push_sound_at(events, "death_fall_thud", c + glm::vec3(0.0f, -0.4f, 0.0f), 0.5f + 0.45f * l,
                          1.1f - 0.3f * l);
            break;
        case kDeathDrowned:
            push_sound_at(events, "death_drown", c, 0.7f, 1.0f);
            break;
        case kDeathBurned:
            push_sound_at(events, "death_burn", c, 0.72f, 1.0f);
            break;
        default:
            push_sound_at(events, "death_slash", c, 0.62f, 1.0f);
            break;
    }
}

CreatureKill on_creature_killed(CreaturesState& creatures, const Player& player, uint16_t kind, uint64_t id) {
    const SpeciesRecord& s = species_of(kind);
    creatures.ready_pose_timer = 2.55f;
    CreatureKill kill;
    kill.kind = kind;
    kill.id = id;
    kill.fish = s.family == 6;

    const Creature* c = creature_with_id(creatures, id);
    const float yaw = player.yaw;
    kill.at = c ? creature_centre(*c)
                : player.position + glm::vec3(1.2f * std::sin(yaw), 0.5f, -1.2f * std::cos(yaw));
    if (c) {
        const float g = std::clamp(c->growth, 0.0f, 1.0f);
        kill.loot_scale = std::min((0.6f * g + 0.4f) * (0.6f * g + 0.4f) * c->adult_size, 1.5f);
    }
    const std::string plain = species_name(kind);
    std::string name = plain;
    if (c && !(c->growth >= 1.0f))
        name = c->growth >= 0.35f ? fill_key("creatures.age.young", {{"name", plain}})
                                  : fill_key("creatures.age.baby", {{"name", plain}});

    kill.loot = creature_loot(kind);
    if (!kill.fish) kill.weapons = weapon_loot(s.key, id);
    kill.line = kill.fish       ? fill_key("chat.kill.caught", {{"name", name}})
                : s.temper == 2 ? fill_key("chat.kill.hunted", {{"name", name}})
                                : fill_key("chat.kill.defeated", {{"name", name}});
    return kill;
}

StrikeTargets strike_targets(const CreaturesState& creatures, const world::World& world,
                             const StrikeArc& arc) {
    StrikeTargets out;
    const glm::vec3 o = arc.origin;
    const std::vector<HostileCreature>& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        const HostileCreature& c = beasts[i];
        // A partner whose finish was cut short after its killing blow lies dying with its health.
        if (c.health == 0 || c.finish_mark == 1) continue;
        const glm::vec3 at = c.position + glm::vec3(0.0f, creature_chest_height(c.kind), 0.0f);
        const float dx = at.x - o.x, dz = at.z - o.z;
        if (dx * dx + dz * dz > arc.reach * arc.reach || std::fabs(at.y - o.y) > 1.22f) continue;
        if (glm::dot(flat_unit_toward(o, at, glm::vec2(0.0f)), arc.facing) < arc.arc) continue;
        if (!line_is_clear(world, o, at)) continue;
        out.beasts.push_back({i, at});
    }
    for (const Creature& c : creatures.creatures) {
        if (c.health == 0 || c.state == kHeld) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        const float radius = sp.half * c.size;
        const glm::vec3 centre = creature_centre(c);
        const float g = std::hypot(centre.x - o.x, centre.z - o.z);
        if (g > arc.reach + radius || std::fabs(centre.y - o.y) > 0.3f * sp.height + 1.22f) continue;
        if (g > radius + 0.3f && glm::dot(flat_unit_toward(o, centre, glm::vec2(0.0f)), arc.facing) < arc.arc)
            continue;
        if (!line_is_clear(world, o, centre)) continue;
        out.creatures.push_back(c.id);
    }
    return out;
}

void shove_bodies_by_blow(CreaturesState& creatures, Events& events, const world::World& world,
                          glm::vec3 origin, glm::vec2 f, float reach, float facing, float knockback,
                          float clock) {
    auto& bodies = creatures.remains.bodies;
    const auto ticks = static_cast<uint64_t>(clock * 60.0f);
    std::vector<size_t> pushed;
    for (size_t i = 0; i < bodies.size(); ++i) {
        Body& b = bodies[i];
        const glm::vec3 a = body_centre(b);
        const float half = std::min(body_radius(b), 1.2f) * 0.5f;
        const float g = std::hypot(a.x - origin.x, a.z - origin.z);
        if (std::fabs(a.y - origin.y) > 1.5f || g > reach + half) continue;
        if (g > half + 0.3f && glm::dot(flat_unit_toward(origin, a, glm::vec2(0.0f)), f) < facing) continue;
        if (!line_is_clear(world, origin, a + glm::vec3(0.0f, 0.1f, 0.0f))) continue;
        const glm::vec2 d = flat_unit_toward(origin, a, f);
        const float k = knockback + 1.2f;
        push_body(b, {d.x * k, 0.8f, d.y * k}, static_cast<uint64_t>(i) ^ ticks);
        pushed.push_back(i);
    }
    for (const size_t i : pushed)
        push_sound_at(events, bodies[i].age / 1440.0f >= 0.9f ? "bone_crack" : "corpse_thud",
                      body_centre(bodies[i]), 0.7f, 1.05f);
}

}  // namespace mf::game
