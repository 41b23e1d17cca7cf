#pragma once
// Figure completeness: whether the parts of one figure draw enough atlas triangles.
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::probe {

// {"shapes", "surface", "triangles"} over the distinct non-zero shapes of the parts on `surface`
// (the part's material), each shape's index count / 3; fails with "Incomplete Tripo figure on
// surface <id>: <n> triangles" below `minimum`.
Result<base::json::Value> check_figure_complete(std::span<const models::PosedPart> parts, uint32_t surface,
                                                uint64_t minimum, const models::ShapeAtlas& atlas);
Result<base::json::Value> check_figure_complete(std::span<const models::PosedPart> parts, uint32_t surface,
                                                uint64_t minimum);

}  // namespace mf::probe
