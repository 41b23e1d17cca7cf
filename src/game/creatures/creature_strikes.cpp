#include "game/creatures/creature_strikes.h"

#include <utility>

#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/startle.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A hit of `style`, its kill rewarded before the answer.
bool strike(CreatureStrikeService& s, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
            uint8_t style) {
    const CreatureHit hit =
        hit_creature(s.creatures, s.events, s.effects, s.player, id, damage, impulse, heavy, style);
    if (hit.kill && s.rewards.creature) s.rewards.creature(*hit.kill);
    return hit.landed;
}

}  // namespace

CreatureStrikeService::CreatureStrikeService(CreaturesState& creatures, Events& events, EffectsState& effects,
                                             const Player& player, const world::World& world,
                                             const float& clock, const uint16_t& clock_minutes,
                                             KillRewards rewards)
    : creatures(creatures),
      events(events),
      effects(effects),
      player(player),
      world(world),
      clock(clock),
      clock_minutes(clock_minutes),
      rewards(std::move(rewards)) {}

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
    if (wound_beast(creatures, events, index, damage)) {
        const HostileCreature& beast = creatures.hostiles[index];
        if (rewards.beast) rewards.beast(beast.id, beast.kind);
    }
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

}  // namespace mf::game
