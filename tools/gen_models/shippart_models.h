#pragma once
// The ships' separately modelled props ("shippart-*" and "shipreuse-*": barrels, crates, lanterns,
// cannons, mast sections, yards, sails, ladders, railings …), each built to the extents the part
// size table gives it (its foot centred on the origin, y up), and the rowboat ("rowboat": a planked
// hull with stem, transom, thwarts, gunwales and oarlocks) with its oar ("rowboat-oar": loom and
// blade hanging from the oarlock point at the origin). Deterministic.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rig.h"

namespace mf::modelgen {

// The part size table as the model generator reads it (model id, extents), in key order; throws
// on a broken document.
std::vector<std::pair<std::string, std::array<float, 3>>> read_part_sizes(std::string_view json);
// One model per row of the embedded part size table, in its order.
std::vector<Rig> shippart_rigs();
// "rowboat" and "rowboat-oar".
std::vector<Rig> rowboat_rigs();

}  // namespace mf::modelgen
