#pragma once
// How the abyss scenes judge a view: a camera rendered some frames in a row, the last read back
// as lumas, geometry flags and colours, reduced to light statistics; and, for the dark cave view,
// how deep the lit pixels lie and on which blocks the bright ones land.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/core/block.h"

namespace mf::probe {

struct FramePixels {
    std::vector<double> luma;
    std::vector<uint8_t> geometry;  // 1 where the depth is above 0
    std::vector<std::array<uint8_t, 4>> rgba;
};

// The colour (`colour_bytes` of four-byte pixels) and depth (little-endian floats after it) of a
// read-back frame; a trailing piece shorter than four bytes is dropped.
FramePixels frame_pixels(std::span<const uint8_t> readback, uint64_t colour_bytes);
// The last frame of the context's read-back buffer, colour and depth.
Result<FramePixels> read_frame_pixels(const ProbeContext& ctx);

// {"pixels", "mean", "p50", "p95", "p99", "max", "share_above_8", "share_above_40",
// "share_above_128"}; an empty list gives {"pixels": 0} alone.
base::json::Value luma_stats(std::vector<double> values);
// {"depth_coverage", "near_white_share", "geometry", "all"}; never fails.
base::json::Value frame_light_stats(std::span<const double> luma, std::span<const uint8_t> geometry,
                                    std::span<const std::array<uint8_t, 4>> rgba);

// Renders `camera` `count` times (at least once) with no actors, the clock going 2, 2 + 1/30, …;
// the first error ends it. The last frame stays in the read-back buffer.
Result<gpu::RenderStats> render_frames(ProbeContext& ctx, const ProbeCamera& camera, uint32_t count);

// |a[i] − b[i]| up to the shorter list.
std::vector<double> abs_luma_changes(std::span<const double> a, std::span<const double> b);

// The view depths in metres of the pixels with a luma above 8, as {"p10", "p50", "p90"}; none
// when no pixel is lit. `depth` holds one reversed depth per pixel.
std::optional<base::json::Value> lit_view_depths(std::span<const double> luma, std::span<const float> depth);

struct BrightPixels {
    base::json::Value blocks;    // block name → bright pixels scanned on it
    base::json::Value examples;  // up to six, the first pixel of each new block
};
// Every seventh pixel brighter than 128 with geometry, unprojected through the camera and looked
// up 3 cm past its surface along the view ray.
BrightPixels scan_bright_pixels(const ProbeCamera& camera, uint32_t width, uint32_t height,
                                std::span<const double> luma, std::span<const std::array<uint8_t, 4>> rgba,
                                std::span<const float> depth,
                                const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at);

// The depth floats of a read-back frame (after its colour bytes).
std::vector<float> readback_depths(std::span<const uint8_t> readback, uint64_t colour_bytes);

}  // namespace mf::probe
