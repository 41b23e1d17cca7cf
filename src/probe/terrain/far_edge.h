#pragma once
// The far edge scene: on a finite island or biome world, a view from 160 m over x = 4936 toward
// the brink of the map 2600 m ahead. The sky just above the horizon and the band where the view
// falls past the sea into the abyss are measured; an abyss that reads black, or dark geometry in
// that band, fails. Endless worlds are skipped.
#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The eye stands over x = kFarEdgeEyeX and the scene streams and draws kFarEdgeViewChunks chunks.
inline constexpr float kFarEdgeEyeX = 4936.0f;
inline constexpr int32_t kFarEdgeViewChunks = 12;
// The map limit of the probe world when this scene runs. The edge must lie within the scene's
// view ahead of the eye (4936 + 3072 m); 7000, the largest limit a world takes, puts it there.
inline constexpr uint32_t kFarEdgeMapLimit = 7000;

// Mean luma and count of the far (nothing drawn: depth 0) and geometry pixels of the middle half of the
// columns, over the rows whose elevation (60° lens pitched 0.035 rad down) lies in [low, high).
struct BandMeasure {
    float far_luma = 0.0f;
    uint64_t far_pixels = 0;
    float geometry_luma = 0.0f;
    uint64_t geometry_pixels = 0;
};
BandMeasure measure_band(std::span<const uint8_t> readback, uint32_t width, uint32_t height, float low,
                         float high);

// The verdict on a built result: the black abyss first, then dark geometry.
Result<void> check_far_edge(const base::json::Value& result, const BandMeasure& sky, const BandMeasure& band);

Result<base::json::Value> run_far_edge_probe(ProbeContext& ctx);

}  // namespace mf::probe
