#pragma once
// The seascape scene: from an ocean spot it looks over the most open sea under a day, a sunset
// and a storm sky and measures the sea's colour in four distance bands, photographs the surf from
// just off the nearest shoreline, and runs the wave height agreement scene.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/core/block.h"

namespace mf::probe {

// A column as the heading search reads it: its surface height and whether it is ocean.
struct SeaColumnSample {
    int32_t height = 0;
    bool ocean = false;
};
using SeaColumnFn = std::function<SeaColumnSample(int32_t x, int32_t z)>;

// The open-sea samples (height at most 0, ocean) of the fan along heading i (of 32) from (x, z):
// 50 distances from 15 by 9, five side factors each.
int32_t count_open_sea(const SeaColumnFn& column, float x, float z, int heading);

// The heading with the most open sea, the highest index among equals; its vector has y 0.
struct SeaHeading {
    int32_t count = 0;
    std::array<float, 3> vector{1.0f, 0.0f, 0.0f};
};
SeaHeading pick_sea_heading(const SeaColumnFn& column, float x, float z);

// The distance bands along the view ray to the sea plane: near included, far excluded.
struct SeaBand {
    const char* name;
    float near, far;
};
inline constexpr SeaBand kSeaBands[] = {{"shore", 10.0f, 32.0f},
                                        {"middle", 38.0f, 95.0f},
                                        {"offshore", 145.0f, 410.0f},
                                        {"horizon", 600.0f, 2800.0f}};
std::optional<size_t> sea_band_of(float distance);

using Rgb = std::array<uint8_t, 3>;
// {"pixels", "pale_fraction", "median", "p95", "p5", "mean_rgb"} of a band's pixels (at least one).
base::json::Value sea_band_stats(std::span<const Rgb> pixels);

// The sampled sea pixels of one view, band by band: every row, every second column of the middle
// three quarters, whose ray meets the sea plane (y 3) inside a band and whose depth shows nothing
// nearer than the sea.
std::array<std::vector<Rgb>, 4> sea_band_pixels(std::span<const uint8_t> colour, std::span<const float> depth,
                                                uint32_t width, uint32_t height, const ProbeCamera& camera);

// A camera just off a shoreline: the squared offset of its water cell from the search origin.
struct ShoreCamera {
    int32_t offset2 = 0;
    ProbeCamera camera;
};
using BlockFn = std::function<world::Block(int32_t x, int32_t y, int32_t z)>;
// The camera of the water cell origin + (dx, 0, dz) with solid ground one step back and water two
// steps out, the steps tried +x, −x, +z, −z; none when no step qualifies with a free eye.
std::optional<ShoreCamera> find_shore_camera(const BlockFn& block, const std::array<int32_t, 3>& origin,
                                             int32_t dx, int32_t dz);
// The nearest such camera within 32 cells each way (the first found among equals).
std::optional<ShoreCamera> nearest_shore_camera(const BlockFn& block, const std::array<int32_t, 3>& origin);

// The scene at the ocean spot `position` (x and z read); the wave scene's result under "waves".
Result<base::json::Value> run_seascape_probe(ProbeContext& ctx, const std::array<float, 3>& position);

}  // namespace mf::probe
