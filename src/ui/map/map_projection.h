#pragma once
// World points on the ground plane (x east, z south, blocks) to screen points and back, for the
// map screen's three views: flat, a planet sphere of the world's circumference seen from above the
// view centre, and the globe of a world repeating every 16384 blocks.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "imgui.h"

namespace mf::ui {

class Painter;
struct Rgba;

inline constexpr int32_t kWrapPeriod = 16384;
inline constexpr float kWrapGlobeRadius = 2607.5945f;  // 16384 / 2π
// Where a point on the hidden half of a sphere lands.
inline const ImVec2 kHiddenPoint{-100000.0f, -100000.0f};

struct MapProjection {
    bool sphere = false;
    int32_t circumference = 0;
    ImVec2 screen_centre{};
    float radius = 0.0f;
    ImVec2 view_centre{};
    float scale = 1.0f;
};

// v wrapped into [−C/2, C/2) on a period C.
float wrap_offset(float v, float period);

ImVec2 sphere_project(const MapProjection& p, float x, float z);
ImVec2 sphere_unproject(const MapProjection& p, ImVec2 screen);
// (n + 1)² points, rows of increasing z: entry i·(n + 1) + j is (x0 + j·step, z0 + i·step).
std::vector<std::pair<bool, ImVec2>> sphere_grid_points(const MapProjection& p, ImVec2 origin, float step,
                                                        int n);

// The wrapping world's globe: screen centre, world view centre, radius in points.
struct GlobeView {
    ImVec2 screen_centre{};
    ImVec2 view_centre{};
    float radius = 0.0f;
};
std::optional<ImVec2> wrap_globe_project(const GlobeView& g, float x, float z);
std::optional<ImVec2> wrap_globe_unproject(const GlobeView& g, ImVec2 screen);
// The route from `from` to `to` the short way round, as 24 dashes.
void wrap_globe_segment(const GlobeView& g, const Painter& p, ImVec2 from, ImVec2 to, float width,
                        Rgba color);

}  // namespace mf::ui
