#pragma once
// The rocket's hull document, "rocket_vessel.json" (written by tools/gen_catalogues): the hull
// boxes in the rocket's own frame (origin at its foot, y up its axis), the floor plan of its
// decks and its side hatch. The rocket code builds its layout from it; the drawing paints it.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::models {

struct RocketHullDocument {
    std::vector<std::array<float, 6>> solids;  // min x, y, z, max x, y, z
    std::vector<uint8_t> paint;                // per solid, for the drawing only; may be shorter
    std::vector<std::array<float, 4>> cabin;   // x0, x1, z0, z1
    std::array<float, 6> hatch{};              // x0, x1, sill height, top, z0, z1
};

// Strict JSON: "solids", "cabin" and "hatch" are required, other keys are ignored.
Result<RocketHullDocument> read_rocket_hull(std::string_view text);
// The embedded document, read once; a broken one stops the program ("rocket_vessel.json: …").
const RocketHullDocument& rocket_hull_document();

}  // namespace mf::models
