#pragma once
// The boats and ships drawn for the frame's objects, and the boxes of water-free space their hulls
// hand to the water drawing.
#include <array>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

struct ShipsState;
struct Ship;

// Every boat at its place and heading, its oars shipped.
void draw_boats(const ShipsState& ships, std::vector<models::PosedPart>& parts);
// Every ship within sight of `eye` (farther for longer hulls): its hull model posed with its sail
// set and its helm, tinted by fire and hits; without the model, one planks box per hull collider.
void draw_ships(const ShipsState& ships, glm::vec3 eye, std::vector<models::PosedPart>& parts);
// One ship drawn from its hull model (none: one planks box per hull collider) and its helm's model
// (none: no helm).
void draw_ship(const Ship& ship, const models::Model* hull, const models::Model* helm,
               std::vector<models::PosedPart>& parts);
// The colour a ship is drawn with: grey when staved, pale when derelict, darkened as it burns,
// reddened by a fresh hit.
glm::vec4 ship_tint(const Ship& ship);

// The hull masks of the water: pairs of world boxes (low corner, high corner with w 1) in which no
// water is drawn; unused pairs are zero.
using HullBoxes = std::array<glm::vec4, 32>;
// The hulls afloat within 400 of `eye`, nearest first, as slices from bow to stern (eight for the
// nearest, four for the others, sixteen boxes in all) each bounded by the hull's narrowest breadth
// in it, from its keel up to its deck.
HullBoxes hull_water_masks(const ShipsState& ships, glm::vec3 eye);

}  // namespace mf::game
