#pragma once
// Fire and lava as the renderer draws them: a stone chamber with a lava pool and a torch, and a
// small cell with one torch, 16 blocks under the spawn's ground. The scene measures the pool's
// texture, colour and motion and the torch flame's shape and colour; it judges nothing.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/stream/world.h"

namespace mf::probe {

// The half-open pixel box [x0, x1) x [y0, y1).
struct PixelRect {
    uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
// The middle half of the image in each direction.
PixelRect central_rect(uint64_t width, uint64_t height);

// The chamber (2025 edits) around the floor cell (x, y, z), then the torch cell (378 edits) 30
// blocks along +x.
std::vector<world::BlockEdit> fire_fixture_edits(int32_t x, int32_t y, int32_t z);

struct TextureStats {
    double mean_abs_laplacian = 0.0;
    double high_frequency_share = 0.0;
    double mean_luma = 0.0;
    double luma_std = 0.0;
    uint64_t distinct_colours = 0;
};
// Over the rectangle less the image's outer ring, of 3-byte pixels `width` to a row.
TextureStats texture_stats(std::span<const uint8_t> rgb, uint64_t width, const PixelRect& rect);
// The share of strong Sobel edges (longer than 96) that run within 8 degrees of an axis.
double axis_edge_share(std::span<const uint8_t> rgb, uint64_t width, const PixelRect& rect);

struct ChangedPixels {
    double share = 0.0;
    uint64_t count = 0;
};
// The pixels of the rectangle whose luma differs by more than 12 between the two images.
ChangedPixels changed_pixel_share(std::span<const uint8_t> a, std::span<const uint8_t> b, uint64_t width,
                                  const PixelRect& rect);

// The pixel (column, row from the top) where `point` falls in the view from `eye` towards
// `target`, 40 degrees high.
std::array<float, 2> project_to_pixel(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                                      uint32_t width, uint32_t height, const std::array<float, 3>& point);

// The box around the flame of the torch whose flame centre is `flame`, seen by the torch camera.
PixelRect flame_box(const std::array<float, 3>& eye, const std::array<float, 3>& target, uint32_t width,
                    uint32_t height, const std::array<float, 3>& flame);

struct FlameScan {
    uint64_t pixels = 0;
    uint64_t rows = 0;
    uint64_t runs = 0;
    double green_over_red_tip = -0.0;
    double green_over_red_root = -0.0;
    double blue_over_red_mean = -0.0;
    uint64_t distinct_colours = 0;
};
// The flame pixels of the box (0.5 to 1.4 m away, luma above 90, red above blue by more than 40),
// row by row from the top.
FlameScan scan_flame(std::span<const uint8_t> rgb, std::span<const float> depth, uint64_t width,
                     const PixelRect& box);

// The lava measures of the pool frame: four luma bands and the colour of the bright pixels, over
// the rectangle.
struct LavaBands {
    std::array<uint64_t, 4> counts{};  // below 45, 45 to 120, 120 to 200, 200 and above
    uint64_t total = 1;                // the rectangle's pixels, at least 1
    std::array<double, 3> bright_rgb{1.0, 0.0, 0.0};
};
LavaBands lava_bands(std::span<const uint8_t> rgb, uint64_t width, const PixelRect& rect);

// The captured view: the colour bytes of every pixel (3 a pixel) and its depth plane.
struct FireCapture {
    std::vector<uint8_t> rgb;
    std::vector<float> depth;
};
// A readback of `pixels` pixels of 4 bytes, the colour image then the depth plane (one f32 a
// pixel); a readback without its depth plane gives depths of 0.
FireCapture split_fire_readback(std::span<const uint8_t> bytes, size_t pixels);

// The "torch_flame" object of the scene's report, from the torch camera, the flame box and the
// measures over it.
base::json::Value torch_flame_report(const ProbeCamera& torch, const PixelRect& box, const FlameScan& scan,
                                     const TextureStats& stats, const ChangedPixels& change);

// The scene ("fire_lava") on a world of its own from the run's seed.
Result<base::json::Value> run_fire_lava_probe(ProbeContext& ctx);

}  // namespace mf::probe
