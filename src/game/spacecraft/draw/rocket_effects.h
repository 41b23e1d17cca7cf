#pragma once
// What a rocket shows beyond its boxes, made afresh each frame from the vessel and the time: the
// engine flame with its puffs and smoke trail, the glowing shock layer of re-entry and the fire of
// a burning hull, the striped parachute, and the blast of a rocket that blew up.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

namespace saved {
struct Vessel;
}

// The blast pattern's hash of a 32-bit word, in 0..1 (the 16-bit value over 65535).
float effect_hash(uint32_t x);
uint32_t effect_hash_bits(uint32_t x);

// Flame, puffs and (in air, out of Hell) smoke from a thrust of 0.03 up.
void rocket_exhaust_instances(const saved::Vessel& vessel, float t, bool in_hell,
                              std::vector<models::PosedPart>& out);
// The shock layer above a heat of 0.04 and the hull fire while burning.
void rocket_heat_instances(const saved::Vessel& vessel, float t, std::vector<models::PosedPart>& out);
// The sixteen gores, eight lines and the vent cap of a deployed, untorn parachute over the
// vessel's frame `frame`.
void rocket_chute_instances(const saved::Vessel& vessel, const glm::mat4& frame,
                            std::vector<models::PosedPart>& out);
// The fireball (the first 3 s), smoke and debris of a blast of this age and seed.
void rocket_blast_instances(glm::vec3 position, float age, uint32_t seed,
                            std::vector<models::PosedPart>& out);

}  // namespace mf::game
