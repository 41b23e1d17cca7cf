#pragma once
// Drawing the living world's creatures: each one posed by its rig, placed by its root transform,
// tinted by its latest hit or its burning death, and handed to the model pass as one part per
// shaped bone; breath bars over the creatures and beasts running out of air.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/creatures/living/creature_life.h"
#include "models/bones.h"
#include "models/posed_part.h"

namespace mf::game {

struct Creature;
struct CreaturesState;

// How far a creature of a species family is drawn, in blocks, at a detail-distance factor
// (1.0 Low … 5.0 Max).
float creature_draw_distance(uint8_t family, float detail_factor);
// How far a dead body has sunk into the ground `t` seconds into its death.
float death_sink(const Creature& creature, float t);
// The model matrix under the creature's skeleton: at its feet, turned to its heading, scaled by
// its size, with the banking of fliers, the pitch of fish, the thrashing of a struggling
// nonswimmer and the fall of a dying body.
glm::mat4 creature_root_transform(const Creature& creature);
// The whole-body colour: red for a fresh hit, darkening for a death by fire or energy.
glm::vec4 creature_colour(const Creature& creature);
// Appends one part per shaped bone of the posed creature (a headless one without its head, none
// of the bones flagged in `severed`), alive for the `look` target when one is given; a creature
// whose tile `tile_slot` does not find resident is left out this frame.
void draw_creature(const Creature& creature, std::vector<models::PosedPart>& parts,
                   models::TileSlotFn tile_slot = models::legion_tile_slot,
                   const std::vector<bool>* severed = nullptr, const LookTarget* look = nullptr);
// The arrow stuck in a creature's body (a death motion with an arrow): its tip 0.12 inside the
// bone `stuck_bone`, the shaft sticking out the way it came.
void push_stuck_arrow(const Creature& creature, std::span<const glm::mat4> bones,
                      std::vector<models::PosedPart>& parts);
// A small bar at `p` turned to face `viewpoint`, filled by `fraction`.
void draw_breath_bar(const glm::vec3& p, const glm::vec3& viewpoint, float fraction,
                     std::vector<models::PosedPart>& parts);
// The frame's pass: every creature near enough to `viewpoint` that has not become remains, then the breath
// bars of those short of air, then the arrows creatures have loosed that are still in flight. `look` gives
// the game time and the player's eye for the creatures' life.
void draw_creatures(const CreaturesState& state, const glm::vec3& viewpoint, float detail_factor,
                    std::vector<models::PosedPart>& parts,
                    models::TileSlotFn tile_slot = models::legion_tile_slot,
                    const LookTarget* look = nullptr);

}  // namespace mf::game
