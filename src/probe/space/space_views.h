#pragma once
// Measures of images rendered of the sky and of space, taken on the pixels alone: brightness, the
// share where only sky was drawn, how much of the view the planet and the sky Moon cover, the
// brightness of each, near-white and flat grey shares, colour bands, banding steps in gradients
// and the change from one altitude to the next. The planet and the Moon are found by casting the
// pixel rays at their spheres (`classify_view_rays`), never by reading the world.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/json.h"

namespace mf::probe {

using Vec3f = std::array<float, 3>;

enum class ViewClass : uint8_t { Sky = 0, Planet = 1, Moon = 2 };

// The sky Moon's sphere as the measures see it.
inline constexpr Vec3f kViewMoonCentre{2600.0f, 6000.0f, -3400.0f};
inline constexpr float kViewMoonRadiusSquared = 1083264.75f;
inline constexpr float kHomePlanetRadius = 48000.0f;

// The radius of the planet sphere under an eye at height y: 48000 everywhere but an endless
// Biomes world, where it shrinks smoothly from 48000 at 1000 m to 1 / 0.00038349521 at 2600 m.
float view_planet_radius(float eye_y, bool endless_biomes);

// One class a ray, columns × rows, rows from the top. The planet is the sphere of `radius` whose
// top touches y = 0 below the eye; on equal distances the planet wins over the Moon.
std::vector<ViewClass> classify_view_rays(Vec3f eye, Vec3f target, float fov_y, uint32_t columns,
                                          uint32_t rows, float radius);

struct DiscCoverage {
    float planet = 0.0f;
    float moon = 0.0f;
};
// The shares of Planet and Moon rays on a grid of `rows` and round(aspect × rows) (at least 1)
// columns.
DiscCoverage disc_coverage(Vec3f eye, Vec3f target, float fov_y, float aspect, uint32_t rows, float radius);

// The depth the renderer leaves where nothing was drawn: it clears to 0 and draws nearer surfaces
// larger, so a sample at or below this is sky.
inline constexpr float kSkyDepthLimit = 1e-5f;

// What one view image yields; `rgba` is w × h × 4 bytes, `depth` w × h floats (may be empty).
struct ViewMeasures {
    double luminance = 0.0;
    double sky_pass_share = 0.0;
    double white_share_lower_half = 0.0;
    std::array<double, 3> top_rows_rgb{};
    // Mean luma of each class's pixels; none when the class has none.
    std::array<std::optional<double>, 3> class_luminance{};
};
ViewMeasures measure_view(std::span<const uint8_t> rgba, std::span<const float> depth, uint32_t width,
                          uint32_t height, std::span<const ViewClass> classes);

// The 32 × 20 cells of mean red, green and blue.
inline constexpr uint32_t kSweepGridColumns = 32;
inline constexpr uint32_t kSweepGridRows = 20;
using ColourGrid = std::vector<std::array<double, 3>>;

struct SweepMeasures {
    std::array<std::array<double, 3>, 3> bands{};  // top, middle, bottom
    double white_share = 0.0;
    double flat_grey_share = 0.0;
    double banding_steps_per_1000px = 0.0;
    ColourGrid grid;
};
SweepMeasures measure_sweep(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);
// The mean per-cell change of red, green and blue between two grids, over the cells both have,
// divided by the 640 cells of a full grid.
double grid_change(const ColourGrid& a, const ColourGrid& b);

// v rounded to 1 or 3 decimals, halves away from zero; null when not finite.
base::json::Value rounded(double v, int decimals);

// {"mean_luma", "black", "warm", "green"} of an RGBA8 image (at least one pixel counted): the
// mean luma to 0.1, the shares to 0.001 of black (≤ 11, 11, 13), warm (R ≥ 61 and R > B + 30) and
// green (G ≥ 51 and G > R + 15) pixels; halves away from zero, null when not finite.
base::json::Value pixel_classes(std::span<const uint8_t> rgba);

// A view record's "luminance_sky" (255 when absent or not a number) and "luminance" (0 then).
double view_sky_luminance(const base::json::Value& views, std::string_view name);
double view_luminance(const base::json::Value& views, std::string_view name);

}  // namespace mf::probe
