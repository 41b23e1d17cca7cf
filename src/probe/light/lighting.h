#pragma once
// The lighting fixtures: a brick hall with placed lanterns and a soil wall with a floor strip, each
// in a small world of its own, rendered twice per view with the renderer's lighting control
// changed between the two; and the lantern in hand at night.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/core/pos.h"

namespace mf::probe {

// The sun direction at sky time 2.0.
inline constexpr std::array<float, 3> kHallSun = {-0.6680022f, 0.6299566f, 0.3961409f};

// The hall: brick walls and ceiling, a plank floor, an opening in the west wall and five
// lanterns, replacing every cell of the box; the lanterns come last.
std::vector<world::BlockEdit> lighting_hall_edits();
// The soil wall (grass over dirt) and the floor strip of grass, sand, stone and dirt, in a box of
// air cleared first.
std::vector<world::BlockEdit> soil_fixture_edits();

// One view of the hall's first list: rendered under control 0, then under `mode`.
struct LightingView {
    const char* name;
    std::array<float, 3> eye;
    std::array<float, 3> look;  // the target is eye + look
    float fov_degrees;
    uint8_t mode;
};
// The sixteen sun candidates, the cloud and roof views and the two lantern views, in order.
std::vector<LightingView> lighting_first_views();

// Colour image A against B (4 bytes a pixel, rows from the top), for a view of vertical field of
// view `fov` (radians).
struct LightingPair {
    float centre_difference = 0.0f;  // mean brightening inside the solar disc's region
    float mean_difference = 0.0f;
    uint64_t brightened = 0;  // pixels brighter in A by more than 5
    float radius_pixels = 0.0f;
};
LightingPair measure_lighting_pair(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width,
                                   uint32_t height, float fov);

enum class ViewVerdict { Record, Drop };
// The check of a first-list view; `remaining` counts the sun candidates left after this one.
Result<ViewVerdict> judge_lighting_view(std::string_view name, const LightingPair& m,
                                        uint32_t active_lanterns, uint32_t detailed_lanterns, int remaining);

// Two readbacks (colour then depth) of one view under two controls.
struct ControlPair {
    uint64_t changed = 0;  // pixels where a channel differs by more than 5
    float mean_difference = 0.0f;
};
// Fails unless both readbacks have the same length and the same depth bytes after `colour_bytes`.
Result<ControlPair> measure_control_pair(std::string_view name, std::span<const uint8_t> a,
                                         std::span<const uint8_t> b, uint64_t colour_bytes);
Result<void> judge_control_pair(std::string_view name, const ControlPair& m, uint64_t colour_bytes);

// Pixels of the left six tenths and lower half whose red in A beats B's by more than 5.
uint64_t ground_pixels_brightened(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width,
                                  uint32_t height);

// A world point a pixel's ray hits, with that pixel's colour bytes.
struct SurfacePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
};
enum class Axis { X, Y, Z };
// The pinhole rays of every pixel met with the plane axis = value (in front of the eye only).
std::vector<SurfacePoint> project_pixels_to_plane(uint32_t width, uint32_t height, const ProbeCamera& camera,
                                                  std::span<const uint8_t> colour, Axis axis, float value);
struct Window {
    float low = 0.0f;
    float high = 0.0f;
};
// The mean colour step across the line across = c, window by window along `along`, for points
// whose third coordinate lies in [d, e]; NaN when no window holds enough points on both sides.
double colour_step_across(std::span<const SurfacePoint> points, Axis across, float c, Axis along, float d,
                          float e, std::span<const Window> windows);
// The eleven measures of the soil wall (projected onto z = −5) and the floor strip (onto y = 80).
base::json::Value soil_measures(std::span<const SurfacePoint> wall, std::span<const SurfacePoint> floor);

// The hall views, the control pairs and the soil fixture: {view name: figures, "soil-seams": …}.
Result<base::json::Value> run_lighting_probe(ProbeContext& ctx);
// The soil wall and floor strip of a world of their own.
Result<base::json::Value> run_soil_fixture(ProbeContext& ctx);
// The lantern in hand at night, seen from the player's first-person view with its actors.
Result<base::json::Value> run_handheld_lamp_probe(ProbeContext& ctx, const ProbeCamera& camera,
                                                  std::span<const models::PosedPart> parts,
                                                  std::span<const world::ShapeInstance> instances);

}  // namespace mf::probe
