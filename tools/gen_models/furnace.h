#pragma once
// The furnace's models: "furnace-body", a stone furnace a block square standing on its origin
// with its fire chamber open toward −z behind a mouth, and a chimney stack rising to 1.85 over
// the back of its top; "furnace-door", the iron door, hinged along its left edge at its origin,
// reaching 0.5625 along +x and 0.44 up, with three vent slots and a handle. Deterministic.
#include <vector>

#include "rig.h"

namespace mf::modelgen {

std::vector<Rig> furnace_models();

}  // namespace mf::modelgen
