#pragma once
// The caves scene of the default run: the cave survey and the terrain audit of the probe world's
// seed, their checks, and the light inside a cave near the spawn.
#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// Chunks a side of every scanned region.
inline constexpr int32_t kCaveScanChunks = 8;

// A Biomes world's defect totals need no water walls, no water over air, no seam mismatches and
// at most 12 floating pieces and 12 one-block surface pits, each a non-negative integer; else
// "Terrain defects: <totals>". Other kinds are not checked.
Result<void> check_cave_terrain(bool biomes_world, const base::json::Value& defect_report);

// Every world needs chunks_with_caves_pct ≥ 20 and a non-zero integer count of entrances, else
// "Caves below expectations: <survey>"; a Biomes world also a non-zero integer
// cave_props_placed, else "No cave prop placed: <survey>".
Result<void> check_cave_survey(bool biomes_world, const base::json::Value& survey);

// {"survey": the cave survey of the world seed, "terrain_defects": its defect report}, with the
// light checks' "light" and "glow" beside them when the context has a GPU and a world; the
// defect totals also go to the log.
Result<base::json::Value> caves_scene(ProbeContext& ctx);

}  // namespace mf::probe
