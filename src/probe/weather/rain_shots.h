#pragma once
// The rain scene's shots: seven views of the house, the yard and the pit under chosen weather,
// the pixels of the yard ground, the floor inside and the pit floor picked out from the depth of
// the dry views, and how bright they are and how they change between views.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "probe/weather/rain.h"

namespace mf::probe {

// A copy of the renderer's weather bytes with the rain and snow levels cleared unless they are
// kept, the ground's wetness and puddle level set and the camera's motion and rain cleared.
std::vector<std::byte> rain_view_weather(std::span<const uint8_t> bytes, bool keep_precipitation,
                                         float wetness, float puddles);

// One pixel's world point, from the depth of a view.
struct ViewPoint {
    bool hit = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
// The world points of a view's depth plane (reversed depth: above 0 is geometry), pixel by pixel.
std::vector<ViewPoint> unproject_depth(uint32_t width, uint32_t height,
                                       const glm::mat4& inverse_view_projection,
                                       std::span<const float> depth);

// The share of the selected points whose luma differs by more than 2.5 between the RGBA images a
// and b; not a number when none is selected.
double share_of_changed_points(std::span<const uint8_t> a, std::span<const uint8_t> b,
                               std::span<const ViewPoint> points,
                               const std::function<bool(const ViewPoint&)>& selected);

// The three pixel classes of the shots.
bool is_yard_ground(const RainFixture& f, const ViewPoint& p);
bool is_inside_floor(const RainFixture& f, const ViewPoint& p);
bool is_pit_floor(const RainFixture& f, const ViewPoint& p);

// The yard, inside and pit cameras.
struct RainCameras {
    ProbeCamera yard, inside, pit;
};
RainCameras rain_cameras(const RainFixture& f);

// The seven shots under the sky override (time 220, rain), their render values ("yard_pixels",
// "floor_pixels", "pit_pixels" and the lumas, ratios and shares), each shot noted in `shots`.
// The renderer's weather bytes are emptied afterwards.
Result<base::json::Value::Object> take_rain_shots(ProbeContext& ctx, const RainFixture& f,
                                                  std::span<const uint8_t> weather_bytes,
                                                  base::json::Value::Object& shots);

// The first failed check of the shots (the views' targets, wet darkening, the floor inside, the
// streaks outside and in, the puddle) with its message and the summary, or none.
std::optional<std::string> rain_render_failure(const base::json::Value::Object& summary);

}  // namespace mf::probe
