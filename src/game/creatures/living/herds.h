#pragma once
// Helpers of the creature tick that no one behaviour owns: herds and growth, the cover and cave
// floor probes, and the body mover that walks, swims and floats a creature through the world.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct Creature;

// Grows a young creature by the day fraction d: a young one grows up in three days.
void grow_creature(Creature& creature, float d);
// Keeps the young with their leaders and spreads alarm through a herd.
void herd_step(std::vector<Creature>& creatures, float d);
// Rock 2..9 blocks above a point that lies more than 4 below its column's top.
bool under_cover(const world::World& world, glm::vec3 point);
// A floor spot near depth in the column, at least 4 below its top.
std::optional<glm::vec3> find_cave_floor(const world::World& world, int32_t x, int32_t z, int32_t depth);
// Moves a box by velocity/60 with an automatic step of up to one block.
void move_with_step_up(float half, float height, const world::World& world, glm::vec3& position,
                       glm::vec3& velocity, bool may_step);
// One 1/60 s step of a creature's body (gravity, water, collisions, step-ups); answers the
// horizontal distance moved.
float move_creature_body(Creature& creature, const world::World& world, glm::vec3 v, float t);

}  // namespace mf::game
