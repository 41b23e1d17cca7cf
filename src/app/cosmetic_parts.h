#pragma once
// The worn hat and back item drawn on the posed avatar.
#include <glm/mat4x4.hpp>
#include <span>
#include <vector>

#include "cosmetics/parts.h"
#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::app {

// Appends the boxes of the worn "chapeau" and "dos" items on their bones of the posed model, then
// the worn aura's glyphs facing this frame's camera, and counts them per slot; a slot with no item, another
// kind of look or a bone the model lacks (or whose bone has no shape) draws nothing.
void build_cosmetic_parts(const cosmetics::AvatarSample& sample, const models::Model& model,
                          std::span<const glm::mat4> bones, std::vector<models::PosedPart>& parts);

// Samples the avatar into this thread's trail history and appends the worn trail's boxes; with no
// trail worn the history is emptied.
void draw_worn_trail(const cosmetics::AvatarSample& sample, const glm::vec3& camera,
                     std::vector<models::PosedPart>& parts);

}  // namespace mf::app
