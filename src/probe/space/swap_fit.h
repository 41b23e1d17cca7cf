#pragma once
// How well a body drawn as a ball in the sky of space matches the body's own curved world the
// avatar stands in one frame later: the viewpoints, rotations, heights, horizon dips, sun and home
// planet of both, and the same grid of view rays cast into the ball's relief before the swap and
// into the real ground after it.
#include <array>
#include <cstdint>
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "base/json.h"
#include "probe/shared/context.h"
#include "probe/space/space_helpers.h"

namespace mf::probe {

// A walkable body as both views see it: R the radius of its curved world, `ball` that of the ball
// drawn in space, `ball_0111` the ball of the earlier model, `texel` the texel size of its relief
// bake, `centre` the ball's centre in space, `code` its bake kind (10 the Moon, k planet k).
struct SwapBody {
    float radius = 0.0f;
    float ball = 0.0f;
    float ball_0111 = 0.0f;
    float texel = 0.0f;
    glm::vec3 centre{0.0f};
    uint8_t code = 0;
};
// The Moon (place 10) and planets 0 to 4; none for any other place.
std::optional<SwapBody> swap_body(uint8_t place);

// acos by its polynomial approximation (π − A(|c|) for c < 0), and degrees of radians.
float approx_acos(float c);
float degrees(float radians);
// The angle between two directions, and between two rotations, in radians.
float direction_angle(glm::vec3 a, glm::vec3 b);
float rotation_angle(glm::quat p, glm::quat q);

// The view ray of pixel (column, row) of a width × height image of `camera`, row 0 at the top.
glm::vec3 pixel_ray(const ProbeCamera& camera, uint32_t width, uint32_t height, uint32_t column,
                    uint32_t row);

// One side of the ray grid: the camera whose pixel rays are cast, the rotation applied to each
// ray, the point they start from and the ground they meet.
struct RaySide {
    ProbeCamera camera;
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 eye{0.0f};
    GroundSampler ground;
};
// The 96 × 60 grid cast on both sides over a body of `radius`: the rays that met the ground on
// both sides and on one side only, and the gaps of height (the before side's ground at the after
// hit against the after hit's), of distance along the ray, and of the first row that met the
// ground in each column where both sides did.
struct RayGrid {
    uint64_t both = 0;
    uint64_t one_side = 0;
    std::vector<float> ground_gaps;
    std::vector<float> distance_gaps;
    std::vector<float> limb_gaps;
};
inline constexpr uint32_t kGridColumns = 96;
inline constexpr uint32_t kGridRows = 60;
RayGrid cast_ray_grid(const RaySide& before, const RaySide& after, float radius);

// The view before the swap as the body's world sees it: `body_direction`'s equivalent viewpoint
// and ball rotation for the camera's eye.
struct PreSwap {
    ProbeCamera camera;
    glm::vec3 viewpoint{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    uint8_t body = 0;    // the place of the body found
    bool drawn = false;  // the renderer drew that body as a ball before the trip
};
// The camera after the swap and the curved world's rotation and origin (the identity and the
// avatar's position on a flat world); `unbent_eye` the eye turned back by that rotation.
struct PostSwap {
    ProbeCamera camera;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 origin{0.0f};
};
glm::vec3 unbent_eye(const PostSwap& after);

// The pixels of a read-back capture against the geometric ball: both, neither or one of the
// formula (the relief ray hits) and the shader (mask value above 128) say the body.
struct ShaderFormula {
    uint64_t pixels = 0, both_moon = 0, both_sky = 0, formula_only = 0, shader_only = 0;
};
ShaderFormula compare_shader_formula(const PreSwap& before, std::span<const float> mask, uint32_t width,
                                     uint32_t height, float radius, const GroundSampler& relief);

// The Moon trip's "swap_fit" object, from a capture, its shader comparison and the view after.
base::json::Value moon_swap_fit(const PreSwap& before, const ShaderFormula& pixels, const PostSwap& after,
                                const GroundSampler& relief, const GroundSampler& ground, float radius);

// What the space round trip's fit reads of the world after the swap.
struct RoundTripAfter {
    PostSwap view;
    float ground_at_arrival = 0.0f;       // the target's ground under the arrival point
    glm::vec3 sun_bent{0.0f};             // the sun direction bent for the world after the swap
    std::optional<GroundSampler> relief;  // none while the target's bake is not ready
    GroundSampler ground;
};
// The sun direction in space at a time of day (1100 per day).
glm::vec3 space_sun_direction(float time_of_day);
// The round trip's "swap_fit" object for a trip to `target` from p0 arriving at p1.
base::json::Value round_trip_swap_fit(const std::optional<PreSwap>& before, uint8_t target, glm::vec3 p0,
                                      glm::vec3 p1, float time_of_day, const RoundTripAfter& after);

// Every 997th RGBA pixel from the first, keyed by its colour with each byte masked to 0xE0 as six
// lowercase hexadecimal digits, and the map's text in the log's form ({"key": count, …}).
std::map<std::string, uint64_t> sampled_colours(std::span<const uint8_t> rgba);
std::string colour_map_text(const std::map<std::string, uint64_t>& colours);

}  // namespace mf::probe
