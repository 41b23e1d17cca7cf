#pragma once
// The wildlife as the frame draws it: each creature between its last two updates.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct WildCreature;
struct Wildlife;

// Appends the creature's drawn parts at blend `t` (0: its previous update, 1: its latest): the
// position blended, the heading turned the short way, scaled by its size. Sea creatures are posed
// with their model at clip time `clock` + phase; stones and tools are a static shape, the coarser
// one past 16 blocks from `eye`.
void wild_instance_transform(const WildCreature& creature, float t, glm::vec3 eye, float clock,
                             std::vector<models::PosedPart>& parts);

// Every shown creature within `range` of `eye` at `clock`, interpolated as the game does.
void draw_wildlife(const Wildlife& wildlife, glm::vec3 eye, float clock, float range,
                   std::vector<models::PosedPart>& parts);

// The aimed wild creature: its id, its kind (0xFFFF: none) and the distance along the ray.
struct WildHit {
    uint64_t id = 0;
    uint16_t kind = 0xFFFF;
    float distance = 0.0f;
};
// The ray against drawn parts below the limit; none when it misses.
using PartsPick = std::function<std::optional<float>(std::span<const models::PosedPart> parts, float limit)>;
// The nearest shown creature within 7.1 blocks of `eye` whose drawn shapes the ray meets below
// `max_distance` at a point within `reach_squared` of the eye.
WildHit pick_wild_creature(const Wildlife& wildlife, glm::vec3 origin, glm::vec3 direction, glm::vec3 eye,
                           float clock, float max_distance, const PartsPick& pick,
                           float reach_squared = 29.16f);

}  // namespace mf::game
