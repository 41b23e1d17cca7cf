#pragma once
// The grip scene: in every held-item view the item's geometry must reach the visible right fist,
// and each phase of the sword's swing must look different from the phase before it seen from the
// same camera.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "models/shapes.h"
#include "world/mesh/fixture_instances.h"

namespace mf::probe {

struct ProbeContext;

// The shortest distance from `fist` to the held geometry: every part whose material is not
// `avatar_material` and every lit item, measured to its origin and, for a shape with a box, to
// the nearest point of the box (a NaN box distance is ignored); +inf with nothing held.
float item_to_fist(std::span<const models::PosedPart> parts, std::span<const world::ShapeInstance> instances,
                   const glm::vec3& fist, uint32_t avatar_material, std::span<const models::ShapeBox> bounds);

// Whether an item this far from the fist is held in it (under 0.25 m).
bool held_in_fist(float distance);

// The camera key of a swing-phase view: the text after the last hyphen once "cut-" is removed;
// none when the rest has no hyphen.
std::optional<std::string> phase_camera_key(std::string_view name);

// Renders, saves and measures every grip and swing-phase view; the "grips" value.
Result<base::json::Value> run_grips_probe(ProbeContext& ctx);

}  // namespace mf::probe
