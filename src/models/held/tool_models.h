#pragma once
// Held tools, the sword and the arrow as meshes of the animated archive: the one shaped bone of a
// model placed as one posed part, and the check that a frame drew the sword's full mesh.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <span>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::models {

// The global shape id of the model's first shaped bone; panics with `what` when it has none.
uint16_t model_mesh_shape(const Model& model, std::string_view what);

// The named model's mesh at `transform` (identity neighbours, white tint, the model's material).
PosedPart model_mesh_part(std::string_view name, const glm::mat4& transform, std::string_view what);

// The turns a held tool model takes in its own space before the hand's transform: none, the half
// turn about z, the quarter turn about y. They use the single-precision cosine and sine.
enum class ToolTurn : uint8_t { None, HalfZ, QuarterY };
glm::mat4 tool_turn(ToolTurn turn);

// The arrow with its point at `position`, its -z axis along `direction` (-z for a direction with
// no usable length).
PosedPart arrow_model(const glm::vec3& position, const glm::vec3& direction);
// The rotation carrying -z onto the unit direction `d` along the shortest arc.
glm::quat arrow_turn(const glm::vec3& d);

// Whether the part is the sword's mesh.
bool is_sword_instance(const PosedPart& part);
// The sword check of a frame's parts: the first sword part with a mesh of 3000 indices or more
// gives {"model", "shape", "triangles", "length_m"}; otherwise the error names the triangles.
// The sword mesh's index count comes from the atlas, or is given.
Result<base::json::Value> sword_mesh_report(std::span<const PosedPart> parts);
Result<base::json::Value> sword_mesh_report(std::span<const PosedPart> parts, size_t sword_indices);

}  // namespace mf::models
