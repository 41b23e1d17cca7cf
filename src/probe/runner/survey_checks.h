#pragma once
// The default run's checks on its surveys and frames.
#include <array>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

// Every element of "seeds" needs land_ecozones ≥ 9, max_cliff_m ≥ 12 and strata_kinds ≥ 6, all
// integers; the first that falls short fails with "Biome survey below expectations: <element>".
// A survey without a "seeds" array has nothing to check.
Result<void> check_biome_survey(const base::json::Value& survey);

// The coast of a Biomes world: cliff_coast_pct ≥ 15, islets ≥ 10, arches ≥ 1 and wheat_m2 > 0;
// else "Coast ambiance below expectations: <report>". Other kinds are not checked.
Result<void> check_seaside_report(bool biomes_world, const base::json::Value& report);

// Whether the sunset's red ÷ blue exceeds the day's by more than 0.08.
bool sunset_reddened(const std::array<float, 3>& day, const std::array<float, 3>& sunset);

// {"median", "p95", "n"} of GPU frame times: the middle sample (index n ÷ 2) and the largest of
// the sorted samples, null for both when there are none.
base::json::Value frame_time_summary(std::vector<float> samples);

}  // namespace mf::probe
