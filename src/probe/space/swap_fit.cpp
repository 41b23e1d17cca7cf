#include "probe/space/swap_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mf::probe {

using base::json::Value;

namespace {

constexpr float kPi = 3.1415927f;

Value fit_number(float v) {
    return std::isfinite(v) ? base::json::to_value(v) : Value(nullptr);
}

Value point_value(glm::vec3 p) {
    return Value(Value::Array{fit_number(p.x), fit_number(p.y), fit_number(p.z)});
}

std::optional<CurvedRayHit> cast(const RaySide& side, const glm::vec3& ray, float radius) {
    const glm::vec3 d = side.turn * ray;
    return cast_curved_ray({side.eye.x, side.eye.y, side.eye.z}, {d.x, d.y, d.z}, radius, side.ground);
}

float asin_degrees(float y) {
    return degrees(std::asin(std::clamp(y, -1.0f, 1.0f)));
}

// acos(x / d) in degrees when x < d, else 0: the dip of a horizon seen from d off a sphere's centre.
float dip_degrees(float x, float d) {
    return x < d ? degrees(approx_acos(x / d)) : 0.0f;
}

void put_grid(Value::Object& o, const RayGrid& grid) {
    o["grid"] = Value(Value::Array{Value(uint64_t{kGridColumns}), Value(uint64_t{kGridRows})});
    o["rays_on_ground_both"] = Value(grid.both);
    o["rays_ground_on_one_side_only"] = Value(grid.one_side);
    o["ground_height_gap_m"] = sample_summary(grid.ground_gaps);
    o["distance_gap_m"] = sample_summary(grid.distance_gaps);
    o["limb_row_gap_rows_of_60"] = sample_summary(grid.limb_gaps);
}

RaySide before_side(const PreSwap& before, const GroundSampler& relief) {
    return RaySide{before.camera, glm::conjugate(before.rotation), before.viewpoint, relief};
}

RaySide after_side(const PostSwap& after, const GroundSampler& ground) {
    return RaySide{after.camera, glm::conjugate(after.rotation), unbent_eye(after), ground};
}

}  // namespace

std::optional<SwapBody> swap_body(uint8_t place) {
    switch (place) {
        case 10:
            return SwapBody{1000.7662f, 1040.7662f, 1040.7662f, 3.0703125f, {2600.0f, 6000.0f, -3400.0f}, 10};
        case 0:
            return SwapBody{1398.017f, 1412.017f, 900.0f, 4.2890625f, {-9000.0f, 23000.0f, 7000.0f}, 0};
        case 1:
            return SwapBody{1153.555f, 1189.555f, 700.0f, 3.5390625f, {4000.0f, 28000.0f, 15000.0f}, 1};
        case 2:
            return SwapBody{1252.8677f, 1292.8677f, 800.0f, 3.84375f, {-14000.0f, 30000.0f, -9000.0f}, 2};
        case 3:
            return SwapBody{1100.079f, 1134.079f, 650.0f, 3.375f, {9000.0f, 21000.0f, -15000.0f}, 3};
        case 4:
            return SwapBody{1000.7662f, 1020.7662f, 550.0f, 3.0703125f, {13000.0f, 12000.0f, 6000.0f}, 4};
        default:
            return std::nullopt;
    }
}

float approx_acos(float c) {
    const float x = std::fabs(c);
    const float a =
        (((((((-0.0012624911f * x + 0.00667009f) * x - 0.017088126f) * x + 0.03089188f) * x - 0.050174303f) *
               x +
           0.08897899f) *
              x -
          0.2145988f) *
             x +
         1.5707963f) *
        std::sqrt(std::max(0.0f, 1.0f - x));
    return c < 0.0f ? kPi - a : a;
}

float degrees(float radians) {
    return radians * 57.29578f;
}

float direction_angle(glm::vec3 a, glm::vec3 b) {
    return approx_acos(glm::dot(a, b) / std::sqrt(glm::dot(a, a) * glm::dot(b, b)));
}

float rotation_angle(glm::quat p, glm::quat q) {
    return 2.0f * approx_acos(std::fabs(glm::dot(p, q)));
}

glm::vec3 pixel_ray(const ProbeCamera& camera, uint32_t width, uint32_t height, uint32_t column,
                    uint32_t row) {
    const glm::vec3 e(camera.eye[0], camera.eye[1], camera.eye[2]);
    const glm::vec3 t(camera.target[0], camera.target[1], camera.target[2]);
    const glm::vec3 f = glm::normalize(t - e);
    const glm::vec3 r = glm::normalize(glm::cross(f, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::vec3 u = glm::cross(r, f);
    const float k = std::tan(camera.fov / 2.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float x = (2.0f * (static_cast<float>(column) + 0.5f) / w - 1.0f) * k * w / h;
    const float y = (1.0f - 2.0f * (static_cast<float>(row) + 0.5f) / h) * k;
    return glm::normalize(f + x * r + y * u);
}

RayGrid cast_ray_grid(const RaySide& before, const RaySide& after, float radius) {
    RayGrid grid;
    for (uint32_t column = 0; column < kGridColumns; ++column) {
        std::optional<uint32_t> first_before, first_after;
        for (uint32_t row = 0; row < kGridRows; ++row) {
            const auto b =
                cast(before, pixel_ray(before.camera, kGridColumns, kGridRows, column, row), radius);
            const auto a = cast(after, pixel_ray(after.camera, kGridColumns, kGridRows, column, row), radius);
            if (b && !first_before) first_before = row;
            if (a && !first_after) first_after = row;
            if (a && b) {
                ++grid.both;
                grid.ground_gaps.push_back(std::fabs(before.ground(a->x, a->z) - a->ground));
                grid.distance_gaps.push_back(std::fabs(b->distance - a->distance));
            } else if (a || b) {
                ++grid.one_side;
            }
        }
        if (first_before && first_after)
            grid.limb_gaps.push_back(
                std::fabs(static_cast<float>(*first_before) - static_cast<float>(*first_after)));
    }
    return grid;
}

glm::vec3 unbent_eye(const PostSwap& after) {
    const glm::vec3 e(after.camera.eye[0], after.camera.eye[1], after.camera.eye[2]);
    return after.origin + glm::conjugate(after.rotation) * (e - after.origin);
}

ShaderFormula compare_shader_formula(const PreSwap& before, std::span<const float> mask, uint32_t width,
                                     uint32_t height, float radius, const GroundSampler& relief) {
    ShaderFormula out;
    out.pixels = uint64_t{width} * height;
    const RaySide side = before_side(before, relief);
    for (uint32_t i = 0; i < height; ++i)
        for (uint32_t j = 0; j < width; ++j) {
            const bool formula =
                cast(side, pixel_ray(before.camera, width, height, j, i), radius).has_value();
            const size_t at = size_t{i} * width + j;
            const bool shader = at < mask.size() && mask[at] > 128.0f;
            if (formula && shader)
                ++out.both_moon;
            else if (formula)
                ++out.formula_only;
            else if (shader)
                ++out.shader_only;
            else
                ++out.both_sky;
        }
    return out;
}

Value moon_swap_fit(const PreSwap& before, const ShaderFormula& pixels, const PostSwap& after,
                    const GroundSampler& relief, const GroundSampler& ground, float radius) {
    Value::Object o;
    o["eye_gap_m"] = fit_number(glm::distance(before.viewpoint, unbent_eye(after)));
    o["rotation_gap_deg"] = fit_number(degrees(rotation_angle(before.rotation, after.rotation)));
    o["polar_angle_deg"] =
        fit_number(degrees(2.0f * approx_acos(std::clamp(before.rotation.w, -1.0f, 1.0f))));
    o["eye_height_m"] = fit_number(before.viewpoint.y);
    o["shader_vs_formula"] = Value(Value::Object{{"pixels", Value(pixels.pixels)},
                                                 {"both_moon", Value(pixels.both_moon)},
                                                 {"both_sky", Value(pixels.both_sky)},
                                                 {"formula_only", Value(pixels.formula_only)},
                                                 {"shader_only", Value(pixels.shader_only)}});
    put_grid(o, cast_ray_grid(before_side(before, relief), after_side(after, ground), radius));
    return Value(std::move(o));
}

glm::vec3 space_sun_direction(float time_of_day) {
    float f = time_of_day / 1100.0f - std::floor(time_of_day / 1100.0f);
    if (!(f < 1.0f) || !(f >= 0.0f)) f = 0.0f;
    const float a = 6.2831855f * f + 0.67f;
    return glm::normalize(glm::vec3(-0.86f * std::cos(a), std::sin(a), 0.51f * std::cos(a)));
}

Value round_trip_swap_fit(const std::optional<PreSwap>& before, uint8_t target, glm::vec3 p0, glm::vec3 p1,
                          float time_of_day, const RoundTripAfter& after) {
    Value::Object o;
    const auto body = swap_body(target);
    if (!body) {
        o["from"] = point_value(p0);
        o["at"] = point_value(p1);
        return Value(std::move(o));
    }
    o["relief_drawn_before"] = Value(before && before->body == target && before->drawn);
    const float g = after.ground_at_arrival;
    o["height_over_ground_after_m"] = fit_number(p1.y - g);
    const float d = glm::distance(p0, body->centre);
    o["height_over_ball_before_m"] = fit_number(d - body->ball);
    o["height_over_ball_0111_m"] = fit_number(d - body->ball_0111);
    const float world_dip =
        p1.y > g ? degrees(approx_acos((g + body->radius) / (p1.y + body->radius))) : 0.0f;
    o["limb_dip_deg"] = Value(Value::Object{{"ball_now", fit_number(dip_degrees(body->ball, d))},
                                            {"ball_0111", fit_number(dip_degrees(body->ball_0111, d))},
                                            {"world", fit_number(world_dip)}});
    const glm::quat q = after.view.rotation;
    const glm::vec3 s = space_sun_direction(time_of_day);
    const glm::vec3 bent = after.sun_bent;
    const glm::vec3 s0 = target == 10 ? glm::vec3(0.7162886f, 0.553621f, -0.42477578f) : s;
    o["sun"] = Value(Value::Object{{"gap_deg", fit_number(degrees(direction_angle(s, q * bent)))},
                                   {"gap_0111_deg", fit_number(degrees(direction_angle(s, q * s0)))},
                                   {"height_on_ground_deg", fit_number(asin_degrees(bent.y))},
                                   {"height_on_ground_0111_deg", fit_number(asin_degrees(s0.y))}});
    constexpr float home_radius = 2607.5945f;
    const glm::vec3 home_0111 = q * glm::vec3(0.3810493f, 0.5515187f, -0.7420434f);
    o["home_planet"] = Value(Value::Object{
        {"angular_radius_deg", fit_number(asin_degrees(home_radius / (p0.y + home_radius)))},
        {"gap_0111_deg", fit_number(degrees(direction_angle(glm::vec3(0.0f, -1.0f, 0.0f), home_0111)))},
        {"gap_deg", Value(0.0)}});
    if (!after.relief) {
        o["rays"] = Value(Value::Object{{"error", Value("relief not baked")}});
    } else if (!before) {
        // No body was found around the start point, so there is no view before the swap to cast.
        o["rays"] = Value(nullptr);
    } else {
        Value::Object rays;
        rays["eye_gap_m"] = fit_number(glm::distance(before->viewpoint, unbent_eye(after.view)));
        rays["rotation_gap_deg"] = fit_number(degrees(rotation_angle(before->rotation, q)));
        rays["eye_height_m"] = fit_number(before->viewpoint.y);
        put_grid(rays, cast_ray_grid(before_side(*before, *after.relief),
                                     after_side(after.view, after.ground), body->radius));
        o["rays"] = Value(std::move(rays));
    }
    return Value(std::move(o));
}

std::map<std::string, uint64_t> sampled_colours(std::span<const uint8_t> rgba) {
    std::map<std::string, uint64_t> out;
    for (size_t i = 0; i + 4 <= rgba.size(); i += size_t{997} * 4) {
        char key[8];
        std::snprintf(key, sizeof key, "%02x%02x%02x", rgba[i] & 0xE0, rgba[i + 1] & 0xE0,
                      rgba[i + 2] & 0xE0);
        ++out[key];
    }
    return out;
}

std::string colour_map_text(const std::map<std::string, uint64_t>& colours) {
    std::string text = "{";
    for (const auto& [key, count] : colours) {
        if (text.size() > 1) text += ", ";
        text += "\"" + key + "\": " + std::to_string(count);
    }
    return text + "}";
}

}  // namespace mf::probe
