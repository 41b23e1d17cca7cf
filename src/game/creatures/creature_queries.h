#pragma once
// What the other systems ask of the creatures' records: the threat the HUD shows, the bodies the
// look ray meets, the beast a thrown body strikes, the partner of a paired finish, the census.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/census.h"
#include "game/core/core_fwd.h"
#include "game/core/sight/aim.h"
#include "game/creatures/wildlife/wildlife_draw.h"

namespace mf::game {

struct Creature;
struct CreaturesState;
struct HostileCreature;

// A beast on the alert, or a creature that has noticed the player within 30 blocks; never during
// a paired finish.
bool threat_flag(const CreaturesState& creatures, const Player& player);

// The creatures and the hunting beasts as the "/mobs" census counts them, with whether the creature
// simulation runs; `census_kind` names a species for it.
CreatureCensus creature_census(const CreaturesState& creatures);
CensusKind census_kind(uint16_t kind);

// The ray against a beast's body as it is drawn, up to the limit; none when it misses.
using BeastBodyPick = std::function<std::optional<float>(const HostileCreature& beast, float limit)>;
// Whether the eye sees the point.
using SeenFromEye = std::function<bool(glm::vec3 point)>;
// The bodies along the ray from `origin` (`direction` of unit length) nearer than `best`, each hit
// point within `reach_squared` of the eye and seen from it: the beasts (cheap culls, then the
// drawn body), the creatures (a ball round the species' body), then the wildlife (their drawn
// shapes at `clock`, through `pick_parts`); the nearest is named.
BodyAim bodies_along_look(const CreaturesState& creatures, float clock, glm::vec3 eye, glm::vec3 origin,
                          glm::vec3 direction, float best, float reach_squared,
                          const BeastBodyPick& pick_beast, const PartsPick& pick_parts,
                          const SeenFromEye& seen);

// The first living beast met by eight samples along the segment and then its end point; each beast
// an upright cylinder on its feet. `fraction` is along the segment, 0..1.
struct BeastOnSegment {
    bool hit = false;
    size_t index = 0;
    float fraction = 0.0f;
};
BeastOnSegment first_beast_on_segment(const CreaturesState& creatures, glm::vec3 start, glm::vec3 end);

// What a missile meets first on a segment: the creature's id, the point and its fraction.
struct MissileHit {
    uint64_t id = 0;
    glm::vec3 point{0.0f};
    float t = 0.0f;
};
// The first living, unheld creature on the segment, sampled at the nine fractions 0, 1/8 … 1:
// walkers stand in an upright cylinder of radius half × size + 0.05 from their feet to height ×
// size, birds and fish fill one of radius m = max(max(half, height / 2) × size, 0.12) from m below
// their position to m above. The smallest fraction wins; on a tie the earlier creature.
std::optional<MissileHit> raycast_creatures(const std::vector<Creature>& creatures, glm::vec3 from,
                                            glm::vec3 to);
// Whether the creature's body centre lies closer than `radius` to the point.
bool creature_within(const Creature& creature, glm::vec3 point, float radius);
// The first living creature, in list order, whose body centre lies closer than `radius`: its id
// and that centre.
std::optional<std::pair<uint64_t, glm::vec3>> first_creature_near(const std::vector<Creature>& creatures,
                                                                  glm::vec3 point, float radius);

// The beast of the hostile list with this id, dead or alive; none without one.
HostileCreature* beast_with_id(CreaturesState& creatures, uint64_t id);

}  // namespace mf::game
