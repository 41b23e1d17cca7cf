#pragma once
// The sailing ships' models: the hulls "ship-sloop", "ship-cog" and "ship-galleon" (a hull with bow,
// stern, deck and rails, masts, yards and sails, the helm's post) in hull units, and the helm's
// "ship-wheel" in metres. Each hull follows the shape its hull document is made from, so the
// drawn hull matches the hull the ships float and walk on. Deterministic.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "rig.h"

namespace mf::modelgen {

std::vector<Rig> ship_rigs();

}  // namespace mf::modelgen
