#pragma once
// The ships survey's report sections: the fleet rows and the hull scale rows.
#include <cstddef>
#include <glm/vec3.hpp>
#include <span>
#include <string>

#include "base/json.h"

namespace mf::game {

// A fleet entry as the survey lists it: what it is ("moored", "wreck", …) and where.
struct NamedPosition {
    std::string name;
    glm::vec3 position{0.0f};
};

// [name, X, Y, Z] for each of the first min(count, n) entries, the coordinates rounded (halves
// away from zero), null where not finite.
base::json::Value::Array fleet_position_rows(std::span<const NamedPosition> entries, size_t n);
// [name, X, Y, Z, D] likewise, D the rounded distance of the unrounded position from `reference`.
base::json::Value::Array fleet_distance_rows(std::span<const NamedPosition> entries, size_t n,
                                             glm::vec3 reference);
// The survey's "fleet" object: the cells surveyed, the count of each kind of entry, the first six
// entries of the spot game's fleet, the spawn point and the ten entries of the spawn game's fleet
// nearest to it.
base::json::Value fleet_report(size_t cells_surveyed, std::span<const NamedPosition> spot_fleet,
                               std::span<const NamedPosition> spawn_fleet, glm::vec3 spawn);
// The survey's "scale" array: per ship kind in kind order, its length, beam, top, deck and
// draught in metres.
base::json::Value hull_scale_report();

}  // namespace mf::game
