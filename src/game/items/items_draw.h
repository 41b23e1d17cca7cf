#pragma once
// The stations the items keep in the world, drawn from their named models for the frame's objects.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct ItemsState;
struct Furnace;

// A furnace's own phase in [0, 0.999] from its cell, so that furnaces side by side flicker out of
// step.
float furnace_phase(const std::array<int32_t, 3>& cell);
// The fire's strength while it burns: 0.3 with nothing left, up to 1 with two minutes of fuel
// (the piece burning and the fuel stack) or more.
float furnace_fire_strength(const Furnace& f);

// The fire of a placed furnace at frame time t: the fire bed while it burns, and near the eye the
// coals, the flame and its two side tongues, the fuel and the item in the fire, the sparks of a
// piece catching fire and the smoke from the chimney; a hot furnace that has gone out keeps its
// coals and smoke while it cools. Pure in the furnace and t.
void draw_furnace_fire(const Furnace& f, float t, bool near, std::vector<models::PosedPart>& out);

// Every placed workbench, then every furnace within 72 blocks of the eye, on its cell and turned
// to its facing, its door open as far as it stands, with its fire (in full within 40 blocks).
void draw_stations(const ItemsState& items, float t, const glm::vec3& eye,
                   std::vector<models::PosedPart>& parts);

}  // namespace mf::game
