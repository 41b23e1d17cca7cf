#include "game/creatures/creature_strikes.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/hand_strikes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/startle.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// Where an energy shot aims at a beast and measures to it.
glm::vec3 beast_chest(const HostileCreature& beast) {
    return beast.position + glm::vec3(0.0f, creature_chest_height(beast.kind), 0.0f);
}

// The service's hit, with its rewards.
bool strike(CreatureStrikeService& s, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
            uint8_t style) {
    return strike_creature(s.creatures, s.events, s.effects, s.player, id, damage, impulse, heavy, style,
                           s.rewards);
}

}  // namespace

bool strike_creature(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                     uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style,
                     KillReach& rewards) {
    const CreatureHit hit =
        hit_creature(creatures, events, effects, player, id, damage, impulse, heavy, style);
    if (hit.kill) rewards.creature(*hit.kill);
    return hit.landed;
}

void hurt_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage,
                KillReach& rewards) {
    if (!wound_beast(creatures, events, index, damage)) return;
    const HostileCreature& beast = creatures.hostiles[index];
    rewards.beast(beast.id, beast.kind);
}

CreatureStrikeService::CreatureStrikeService(CreaturesState& creatures, Events& events, EffectsState& effects,
                                             const Player& player, const world::World& world,
                                             const float& clock, const uint16_t& clock_minutes,
                                             KillReach& rewards)
    : creatures(creatures),
      events(events),
      effects(effects),
      player(player),
      world(world),
      clock(clock),
      clock_minutes(clock_minutes),
      rewards(rewards) {}

CreatureRayHit CreatureStrikeService::creature_on_ray(glm::vec3 start, glm::vec3 end) {
    const auto hit = raycast_creatures(creatures.creatures, start, end);
    return hit ? CreatureRayHit{true, hit->id, hit->t, hit->point} : CreatureRayHit{};
}

BodyRayHit CreatureStrikeService::beast_on_ray(glm::vec3 start, glm::vec3 end) {
    const BeastOnSegment hit = first_beast_on_segment(creatures, start, end);
    return {hit.hit, hit.index, hit.fraction, glm::vec3(0.0f)};
}

bool CreatureStrikeService::shoot_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) {
    return strike(*this, id, damage, impulse, heavy, kDeathArrow);
}

bool CreatureStrikeService::blast_creature(uint64_t id, uint16_t damage, glm::vec3 impulse) {
    return find_creature(creatures.creatures, id) && strike(*this, id, damage, impulse, true, kDeathHeavy);
}

bool CreatureStrikeService::hurt_beast(size_t index, uint16_t damage) {
    if (index >= creatures.hostiles.size()) return false;
    game::hurt_beast(creatures, events, index, damage, rewards);
    return creatures.hostiles[index].health != 0;
}

std::vector<StrikeBody> CreatureStrikeService::living_creatures() {
    std::vector<StrikeBody> out;
    for (const Creature& c : creatures.creatures)
        if (c.health != 0) out.push_back({c.id, creature_centre(c)});
    return out;
}

std::vector<StrikeBody> CreatureStrikeService::living_beasts() {
    std::vector<StrikeBody> out;
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        const HostileCreature& beast = beasts[i];
        if (beast.health == 0) continue;
        // An explosion measures to the middle of the body: low on a Thornhound, chest-high on a
        // Rirarod.
        out.push_back(
            {i, beast.position +
                    glm::vec3(0.0f, beast.kind == CreatureKind::Thornhound ? 0.594f : 1.012f, 0.0f)});
    }
    return out;
}

uint64_t CreatureStrikeService::startle(glm::vec3 origin, float radius, float loudness) {
    return startle_creatures(creatures, clock, origin, radius, loudness);
}

uint64_t CreatureStrikeService::raise_birds(glm::vec3 origin, float radius, float loudness,
                                            uint64_t& serial) {
    if (creatures.bestiary != 1) return 0;
    return mf::game::raise_birds(creatures, world, origin, radius, loudness, serial, world.seed(),
                                 clock_minutes);
}

BeamHit CreatureStrikeService::beam_on_ray(glm::vec3 origin, glm::vec3 direction, float range) {
    const BeamResult b = trace_beam(creatures, world, origin, direction, range);
    return {b.tag, b.target, b.block, b.end};
}

std::vector<ShotTarget> CreatureStrikeService::shot_targets() {
    std::vector<ShotTarget> out;
    for (const Creature& c : creatures.creatures)
        if (c.health != 0) out.push_back({0, c.id, creature_centre(c)});
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i)
        if (beasts[i].health != 0) out.push_back({1, i, beast_chest(beasts[i])});
    return out;
}

void CreatureStrikeService::zap_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) {
    mf::game::zap_creature(creatures, events, effects, player, id, damage, impulse, heavy, rewards);
}

void CreatureStrikeService::zap_beast(size_t index, uint16_t damage, glm::vec3 impulse) {
    const HostileCreature& beast = creatures.hostiles[index];
    if (mf::game::zap_beast(creatures, events, index, damage, impulse)) rewards.beast(beast.id, beast.kind);
}

std::vector<ShotTarget> CreatureStrikeService::bodies_on_segment(glm::vec3 start, glm::vec3 end,
                                                                 float margin) {
    std::vector<ShotTarget> out;
    for (const SegmentHit& hit : creatures_near(creatures, start, end, margin))
        out.push_back({hit.kind, hit.target, hit.point});
    return out;
}

std::vector<ShotTarget> CreatureStrikeService::bodies_within(glm::vec3 point, float radius) {
    std::vector<ShotTarget> out;
    for (const Creature& c : creatures.creatures)
        if (c.health != 0 && creature_within(c, point, radius)) out.push_back({0, c.id, creature_centre(c)});
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        if (beasts[i].health == 0) continue;
        const glm::vec3 at = beast_chest(beasts[i]);
        const glm::vec3 d = at - point;
        if (glm::dot(d, d) < radius * radius) out.push_back({1, i, at});
    }
    return out;
}

bool CreatureStrikeService::strike_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
                                            uint8_t style) {
    return strike(*this, id, damage, impulse, heavy, style);
}

void CreatureStrikeService::nudge_beast(size_t index, glm::vec3 offset) {
    auto& beasts = creatures.hostiles;
    if (index < beasts.size()) beasts[index].position += offset;
}

void CreatureStrikeService::chill(uint64_t kind, uint64_t id) {
    if (kind == 1) {
        auto& beasts = creatures.hostiles;
        if (id < beasts.size()) beasts[id].stun = std::max(beasts[id].stun, 0.7f);
        return;
    }
    for (Creature& c : creatures.creatures) {
        if (c.id != id || c.health == 0 || c.state == kHeld) continue;
        c.state = kHurt;
        c.state_time = 0.0f;
        c.state_length = 0.7f;
        c.push = glm::vec3(0.0f);
        c.velocity *= 0.5f;
    }
}

void CreatureStrikeService::shove_bodies(const ShoveOf& shove) {
    for (Creature& c : creatures.creatures) {
        if (c.health == 0 || c.state == kHeld || c.state == kDying) continue;
        if (const auto s = shove(creature_centre(c), c.position)) {
            c.push += s->velocity;
            c.position.y += s->rise;
        }
    }
    for (HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        // A beast keeps no knockback of its own: the shove moves its feet by a tick of it.
        if (const auto s = shove(beast_chest(b), b.position)) {
            b.position += glm::vec3(s->velocity.x, 0.0f, s->velocity.z) / 60.0f;
            b.position.y += s->rise;
        }
    }
}

void CreatureStrikeService::punch(const FistBlow& blow) {
    punch_in_front(creatures, events, effects, player, world, blow, clock, rewards);
}

MeleeStrike CreatureStrikeService::melee(const MeleeBlow& blow, glm::vec3 from, glm::vec3 eye, glm::vec3 look,
                                         bool finish_on_kill) {
    return melee_strike_in_front(creatures, events, effects, player, world, blow, from, eye, look,
                                 finish_on_kill, clock, rewards);
}

}  // namespace mf::game
