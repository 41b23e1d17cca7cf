#pragma once
// The arrow as drawn everywhere, in flight or stuck in a body: the archive's arrow model.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {

// The arrow with its head at `position`, pointing along `direction`.
void push_arrow_instances(const glm::vec3& position, const glm::vec3& direction,
                          std::vector<PosedPart>& parts);

}  // namespace mf::models
