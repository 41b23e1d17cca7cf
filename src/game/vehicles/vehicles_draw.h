#pragma once
// The vehicles drawn for the frame's objects: each from the animated model its entry names (wheels
// turning and steering, doors, rotors, propellers, legs, broken glass and torn doors), or a box
// model shaped by its size and drive when the model is missing; then its lamps, and the pieces
// and puffs the vehicles threw off.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct Vehicle;
struct VehicleEntry;
struct VehiclesState;

void draw_vehicle(const Vehicle& v, const VehicleEntry& entry, bool hide_glass,
                  std::vector<models::PosedPart>& parts);
// The drivers running from their vehicles (the player figure's run, standing while stunned) and
// the riders thrown out (lying on their backs), within `kPeopleRange` of the viewer.
inline constexpr float kPeopleRange = 160.0f;
// The townsfolk's figure tint.
inline constexpr glm::vec4 kTownsfolkTint{0.85f, 0.8f, 0.74f, 1.0f};
void draw_vehicle_people(const VehiclesState& state, glm::vec3 viewer, std::vector<models::PosedPart>& parts);
// The townspeople sitting in a vehicle's seats (the catalogue's seats only), posed as seated
// riders at the controls, when the vehicle is within `kPeopleRange` of the viewer.
void draw_seated_townsfolk(const Vehicle& v, glm::vec3 viewer, std::vector<models::PosedPart>& parts);
// The vehicles' people, every vehicle within 320 of the viewer in list order, then the loose
// pieces and puffs.
void draw_vehicles(const VehiclesState& state, glm::vec3 viewer, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
