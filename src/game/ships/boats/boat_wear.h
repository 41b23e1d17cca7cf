#pragma once
// A boat's hull worn by blows and mended at a workbench.
#include <glm/vec3.hpp>
#include <vector>

namespace mf::game {

struct Boat;

// A blow of `damage` on the hull of a boat still whole: its health less, the damage flash lit.
// True when it broke the hull.
bool boat_takes_blow(Boat& boat, float damage);
// The boat a workbench at `centre` mends: the most damaged one afloat within 9; none without one.
Boat* boat_to_mend(std::vector<Boat>& boats, glm::vec3 centre);
// The hull whole again and afloat.
void mend_boat(Boat& boat);

}  // namespace mf::game
