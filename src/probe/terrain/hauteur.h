#pragma once
// The heights scene: the height survey of the probe world's seed held to four expectations (a
// great range, tall titan tablelands, far terrain that agrees with the columns, chunks that grow
// fast enough). The survey report is the scene's value; the first expectation missed fails it.
#include <cstdint>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

// The checks on a survey report, in the order summit, tablelands, far map, chunks.
Result<void> check_height_survey(const base::json::Value& report);

Result<base::json::Value> run_hauteur_probe(uint64_t seed);

}  // namespace mf::probe
