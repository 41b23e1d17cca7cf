#pragma once
// Everything that damages a creature of the creature list goes through `hit_creature`; a hit
// that empties its health kills it through `kill_creature`, which plays its death and answers the
// kill, for the caller to hand to the reward step (the counter, the loot, the chat line).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/kill_reach.h"
#include "game/core/sight/world_probes.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct EffectsState;

// How a creature died: the death motion and the sounds follow it.
enum DeathStyle : uint8_t {
    kDeathSlash = 0,
    kDeathHeavy = 1,
    kDeathArrow = 2,
    kDeathFall = 3,
    kDeathDrowned = 4,
    kDeathBurned = 5
};

// What a hit did: `landed` false when there is no such creature, or it is dead or held; `kill`
// when the hit was lethal.
struct CreatureHit {
    bool landed = false;
    std::optional<CreatureKill> kill;
};

// One hit on the creature with this id: it loses health, flinches and stays alarmed; a walker
// staggers and is pushed, a lethal hit kills it.
CreatureHit hit_creature(CreaturesState& creatures, Events& events, EffectsState& effects,
                         const Player& player, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy,
                         uint8_t style);
// An energy weapon's zap on the creature with this id: the hit (a kill it makes rewarded at once),
// then a living, unheld one is held hurt for 0.15 s, stopped, with half its push.
void zap_creature(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                  uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, KillReach& rewards);
// An energy weapon's zap on the beast at `index` of the hostile list: its wound, then a living one
// is nudged 0.12 along the horizontal of `u`, and every one stunned for at least 0.15 s. True when
// it killed the beast.
bool zap_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage, glm::vec3 u);
// Kills the creature with this id unless it is dying or held.
std::optional<CreatureKill> kill_creature(CreaturesState& creatures, Events& events, EffectsState& effects,
                                          const Player& player, uint64_t id, uint8_t style,
                                          glm::vec3 impulse);
// The death cry of the kind and the sound of how it died, at the body centre.
void creature_death_sounds(Events& events, uint16_t kind, uint8_t style, glm::vec3 centre);
// The creatures' own part of a kill (the ready pose comes back a while); the kill to hand on.
CreatureKill on_creature_killed(CreaturesState& creatures, const Player& player, uint16_t kind, uint64_t id);

// A body a segment passes through: kind 0 a creature (target its id), 1 a beast of the hostile
// list (target its index), with the point on the segment and its fraction of the length.
struct SegmentHit {
    uint32_t kind = 0;
    uint64_t target = 0;
    glm::vec3 point{0.0f};
    float fraction = 0.0f;
};

// A segment query: from `origin` along the unit `direction` for `length`, bodies widened by
// `margin`; `hits` in the order found.
struct SegmentQuery {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    float length = 0.0f;
    float margin = 0.0f;
    std::vector<SegmentHit> hits;
};

// Adds the body (an upright cylinder standing on `feet`) to the query's hits when the segment's
// point nearest the body's middle lies inside it.
void segment_hits_creature(SegmentQuery& query, uint32_t kind, uint64_t target, glm::vec3 feet, float radius,
                           float height);
// Every living creature, then every living beast, whose body the segment passes through,
// nearest first (equal fractions keep that order).
std::vector<SegmentHit> creatures_near(const CreaturesState& creatures, glm::vec3 origin, glm::vec3 end,
                                       float margin);

// What a beam meets: tag 0 a creature, 1 a beast, 2 nothing (then `block` is the block ray's
// answer); `end` is where the beam stops.
struct BeamResult {
    uint32_t tag = 2;
    uint64_t target = 0;
    BlockRayHit block;
    glm::vec3 end{0.0f};
};
// The first creature or beast on the line of fire, never one behind the first solid block.
BeamResult trace_beam(const CreaturesState& creatures, const world::World& world, glm::vec3 origin,
                      glm::vec3 direction, float range);

// The arc of one strike in front of the player: from `origin`, along the horizontal unit
// `facing`, as far as `reach`; a body off the facing by more than the cosine `arc` is missed.
struct StrikeArc {
    glm::vec3 origin{0.0f};
    glm::vec2 facing{0.0f, -1.0f};
    float reach = 0.0f;
    float arc = 0.0f;
};
// A beast of the hostile list a strike meets: its index and the point struck, at its chest.
struct StruckBeast {
    size_t index = 0;
    glm::vec3 at{0.0f};
};
// What one strike meets, in list order: the living beasts (a finish partner left dying counts as
// dead) and the living, unheld creatures within reach, in the arc and in sight. Every blow of the
// player's hands, bare or armed, takes its targets from here.
struct StrikeTargets {
    std::vector<StruckBeast> beasts;
    std::vector<uint64_t> creatures;  // ids
};
StrikeTargets strike_targets(const CreaturesState& creatures, const world::World& world,
                             const StrikeArc& arc);

// A blow from `origin` along the horizontal unit `facing_unit` shoves the bodies of the remains
// within `reach` (and the arc cosine `facing`) that it can see, then each sounds by how dry it is.
void shove_bodies_by_blow(CreaturesState& creatures, Events& events, const world::World& world,
                          glm::vec3 origin, glm::vec2 facing_unit, float reach, float facing, float knockback,
                          float clock);

}  // namespace mf::game
