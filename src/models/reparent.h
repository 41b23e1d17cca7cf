#pragma once
// Moves parts posed in a moving body's space into world space.
#include <glm/mat4x4.hpp>
#include <span>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {

// Appends each part with model = parent × model; the neighbour matrices are relative to the
// model matrix and stay as they are.
void append_reparented_parts(std::span<const PosedPart> parts, const glm::mat4& parent,
                             std::vector<PosedPart>& out);

}  // namespace mf::models
