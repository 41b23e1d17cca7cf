#pragma once
// The open meadow of the default run: thinned and dense grass in one camera, then the same view
// with the player's feet in the grass.
#include <cstdint>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The dense grass must draw more blades than the thinned control and change more than one depth
// sample in 1200 colour bytes of the view.
Result<void> check_meadow_density(uint64_t dense_blades, uint64_t control_blades, uint64_t depth_pixels,
                                  uint64_t colour_bytes);
// Grass must be drawn and the feet must change more than a quarter of the view's width in pixels.
Result<void> check_meadow_passage(uint64_t patches, uint64_t changed_pixels, uint32_t width);

// The "meadow" record: the grass measures of the generation and the three meadow frames.
Result<base::json::Value> run_meadow_probe(ProbeContext& ctx);

}  // namespace mf::probe
