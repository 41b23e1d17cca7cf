#pragma once
// The rocket vessels drawn from their named model for the frame's objects, with their insides near,
// their flames, heat and parachutes, and the blasts of rockets that blew up.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct SpacecraftState;

// Every rocket within sight of `viewer`: seen out to 2500 blocks from its middle (22 blocks up its
// axis), with its small parts within 90 and its decks, ladders, furnishings and lamps within 48;
// then its effects at time `t` (the game clock). Every blast, however far.
void draw_rockets(const SpacecraftState& spacecraft, glm::vec3 viewer, float t,
                  std::vector<models::PosedPart>& parts);

}  // namespace mf::game
