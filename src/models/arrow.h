#pragma once
// The arrow as drawn everywhere, in flight or stuck in a body: three plain boxes.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {

// An arrow of three boxes (shaft, head, fletching) with its head at `position`, pointing along the
// unit `direction`.
void push_arrow_instances(const glm::vec3& position, const glm::vec3& direction,
                          std::vector<PosedPart>& parts);

}  // namespace mf::models
