#pragma once
// The defect report: the defect scan around up to four named places of each seed (the spawn, a
// crevasse near it, a crevasse that meets a river, a cliff lip) and the sums of its main counts.
#include <cstdint>
#include <span>

#include "base/json.h"

namespace mf::probe {

// Registers every seed as a Biomes world, scans n × n chunks around each site (n ≥ 1) and
// returns {"chunks_per_region_side", "regions", "totals"}. Writes no file.
base::json::Value write_defect_report(std::span<const uint64_t> seeds, int32_t n);

}  // namespace mf::probe
