#pragma once
// Three reference pictures of the land around the spawn: the beach from the sea beside the reef,
// the mountains from behind the peak toward the river, and a kelp bed under water by the reef.
#include <array>
#include <functional>

#include "base/error.h"
#include "probe/shared/context.h"
#include "probe/shared/view.h"
#include "probe/terrain/geography.h"

namespace mf::probe {

// The kelp bed nearest the reef among the offsets −26 … 26 (dz outer, dx inner): the smallest
// squared offset, the first met on a tie. `bed_at` answers for one offset.
SeabedShot nearest_kelp_bed(const std::function<SeabedShot(int32_t dx, int32_t dz)>& bed_at);

struct IslandShot {
    const char* name;
    ProbeCamera camera;
    bool under_water = false;
};
// "ocean-beach", "mountain-range" and "coastal-seagrass" (the kelp bed's own camera), in order.
std::array<IslandShot, 3> island_survey_shots(const ProbeWorldReport& spots, const SeabedShot& kelp);

// Fails with "No kelp bed found by the reef" before any picture; otherwise settles the world
// around each eye, renders until every upload is in and saves the shot.
Result<void> run_island_survey_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
