#pragma once
// The view-distance scene of the default run: what each view-distance preset and each detail level
// streams, draws and costs from one forest viewpoint, then the player map surveyed around it and
// written as "map-survey.png".
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"

namespace mf::save {
struct MapState;
}

namespace mf::probe {

struct ProbeWorldReport;

// Merges a streaming pass into pending uploads: sections and keys appended; a horizon mesh
// replaces the pending one with its far map; a far map without a horizon is dropped.
void merge_distance_pass(gpu::StreamingUpdate& pending, gpu::StreamingUpdate&& pass);

// One setting: `chunks` of view radius (as asked, clamped to 1..24 for streaming) and detail
// level `detail`, settled, drained and measured in one frame; fails on a frame without horizon or
// far map. With `far_tiles_whole` it is measured once every far-voxel tile planned around the
// viewer is shown (or none has come in for 64 s).
Result<base::json::Value> measure_distance_setting(ProbeContext& ctx, const ProbeCamera& camera,
                                                   std::array<float, 3> viewer, int32_t chunks,
                                                   uint8_t detail, bool far_tiles_whole);

// "Ultra view distance must stream more than Short": Ultra's horizon triangles and loaded chunks
// each above Short's (a missing value of Short counts as less than any).
Result<void> check_distance_streaming(const base::json::Value& short_view,
                                      const base::json::Value& ultra_view);
// "Ultra detail must draw at least as much grass as Low".
Result<void> check_distance_grass(const base::json::Value& low, const base::json::Value& ultra);
// "Horizon pops by … m when recentred at N chunks" unless the far field's geomorphed jump on
// recentring is at most 0.25 m (a survey without that number counts as the largest jump).
Result<void> check_horizon_pop(const base::json::Value& far_field, int32_t chunks);

// The survey radius for a spot at height y: 150 + 3 × max(y − 3, 0), clamped to 120..640.
float distance_survey_radius(int32_t y);

// What the survey pass found over the tiles' pixels.
struct SurveyCount {
    uint64_t pixels = 0;
    uint64_t water = 0;
    uint64_t colours = 0;  // distinct, each channel cut to its top 4 bits
};
// Water: blue above red by more than 40 and above green.
bool survey_water_pixel(const std::array<uint8_t, 3>& rgb);
SurveyCount count_survey_pixels(
    std::span<const std::shared_ptr<const std::vector<std::array<uint8_t, 3>>>> tiles);
// "Map survey incomplete: {} cells" unless every key has its 4096 pixels, then "Map colours too
// uniform: {}" for 12 colours or fewer.
Result<void> check_survey(uint64_t keys, const SurveyCount& count);
// Revealed cells × 4 m².
float revealed_area_m2(const save::MapState& map);

// The scene over the probe's world and renderer and the runner's places.
Result<base::json::Value> run_distance_probe(ProbeContext& ctx, const ProbeWorldReport& places);

}  // namespace mf::probe
