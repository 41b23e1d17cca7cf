#include "gpu/frame/frame.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <utility>
#include <vector>

#include "base/num.h"
#include "base/switches.h"
#include "gpu/frame/boxed_view.h"
#include "gpu/frame/renderer.h"
#include "gpu/lights/light_kinds.h"
#include "gpu/lights/lights.h"
#include "gpu/models/world_parts.h"
#include "gpu/sky/sky_moon_ball.h"
#include "gpu/terrain/far_tiles.h"
#include "models/shape_levels.h"
#include "sky/daylight.h"
#include "sky/planets.h"
#include "world/core/switches.h"

namespace mf::gpu {

namespace {

constexpr float day_length = 1100.0f;

}  // namespace

glm::mat4 camera_projection(float fov_y, uint32_t width, uint32_t height) {
    const float f = 1.0f / std::tan(fov_y / 2.0f);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    glm::mat4 p(0.0f);
    p[0][0] = f / aspect;
    p[1][1] = -f;
    p[2][3] = -1.0f;
    p[3][2] = near_plane;
    return p;
}

float pixel_angle(float fov_y, uint32_t height) {
    return 2.0f * std::tan(0.5f * fov_y) / float(std::max(height, 1u));
}

glm::mat4 camera_view(const glm::vec3& eye, const glm::vec3& target) {
    return glm::lookAtRH(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 world_bending(const std::optional<CurvatureRotation>& rotation) {
    if (!rotation) return glm::mat4(1.0f);
    const glm::mat4 to_pivot = glm::translate(glm::mat4(1.0f), rotation->pivot);
    const glm::mat4 from_pivot = glm::translate(glm::mat4(1.0f), -rotation->pivot);
    return to_pivot * glm::mat4_cast(rotation->rotation) * from_pivot;
}

CameraMatrices camera_matrices(const glm::mat4& projection, const glm::mat4& view, const glm::mat4& bending) {
    CameraMatrices m;
    m.view_projection = projection * view * bending;
    m.inverse_view_projection = glm::inverse(m.view_projection);
    return m;
}

glm::vec3 raw_sun_direction(float t) {
    float f = t / day_length - std::floor(t / day_length);
    if (f >= 1.0f) f = 0.0f;
    const float a = base::kTwoPi * f + 0.67f;
    return glm::normalize(glm::vec3(-0.86f * std::cos(a), std::sin(a), 0.51f * std::cos(a)));
}

glm::vec3 moon_direction(const glm::vec3& sun) {
    return glm::normalize(glm::vec3(sun.x + 0.06f, -0.82f * sun.y + 0.12f, -sun.z + 0.18f));
}

float moon_relief_id(const glm::vec3& moon, const glm::vec3& eye) {
    // The Moon's globe hangs where its disc subtends 0.03 rad.
    constexpr float period = 6288.0f;
    const float radius = period / base::kTwoPi;
    const BodySphere sphere{eye + moon * (radius / std::sin(0.03f)), radius, int32_t(period), 10};
    return body_direction(sphere, eye, eye).packed_id;
}

glm::vec3 shadow_light_direction(const glm::vec3& sun) {
    return sun.y < -0.05f ? moon_direction(sun) : sun;
}

float exposure_step(CameraSample& previous, const glm::vec3& position, const glm::vec3& direction,
                    double now) {
    float step = 0.0f;
    if (previous.valid) {
        const glm::vec3 moved = position - previous.position;
        const double dt = now - previous.clock;
        if (glm::dot(moved, moved) < 36.0f && glm::dot(previous.direction, direction) > 0.8f && dt >= 0.0 &&
            dt <= 1.0)
            step = static_cast<float>(dt);
    }
    previous = {true, position, direction, now};
    return step;
}

std::array<glm::vec4, 8> update_footprints(FootprintHistory& history, const std::optional<glm::vec3>& foot,
                                           double now) {
    std::array<glm::vec4, 8> out{};
    if (!foot) {
        history.count = 0;
        return out;
    }
    if (history.count > 0) {
        const FootMark& newest = history.marks[0];
        if (now < newest.time || glm::distance(*foot, newest.position) > 3.0f) history.count = 0;
    }
    const bool push = history.count == 0 || glm::distance(*foot, history.marks[0].position) > 0.24f ||
                      now - history.marks[0].time > 0.23;
    if (push) {
        std::copy_backward(history.marks.begin(), history.marks.end() - 1, history.marks.end());
        history.marks[0] = {*foot, now};
        history.count = std::min<uint32_t>(history.count + 1, history.marks.size());
    }
    out[0] = glm::vec4(*foot, 1.0f);
    for (uint32_t i = 0; i < history.count; ++i) {
        const FootMark& m = history.marks[i];
        const float fade = std::clamp(static_cast<float>(1.0 - (now - m.time) / 1.05), 0.0f, 1.0f);
        out[i + 1] = glm::vec4(m.position, fade);
    }
    return out;
}

std::array<glm::vec4, 8> build_occluders(std::span<const glm::vec3> part_translations,
                                         const glm::vec3& camera) {
    struct Box {
        glm::vec3 lo, hi;
    };
    std::vector<Box> boxes;
    for (const glm::vec3& p : part_translations) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        const glm::vec3 d = p - camera;
        if (glm::dot(d, d) > 32.0f * 32.0f) continue;
        auto joins = [&](const Box& b) {
            return p.x >= b.lo.x - 0.7f && p.x <= b.hi.x + 0.7f && p.z >= b.lo.z - 0.7f &&
                   p.z <= b.hi.z + 0.7f && p.y >= b.lo.y - 2.5f && p.y <= b.hi.y + 2.5f;
        };
        auto it = std::find_if(boxes.begin(), boxes.end(), joins);
        if (it != boxes.end()) {
            it->lo = glm::min(it->lo, p);
            it->hi = glm::max(it->hi, p);
        } else if (boxes.size() < 64) {
            boxes.push_back({p, p});
        }
    }
    std::vector<glm::vec4> occ;
    occ.reserve(boxes.size());
    for (const Box& b : boxes) {
        const float wx = b.hi.x - b.lo.x, wz = b.hi.z - b.lo.z;
        const float r = std::clamp(0.5f * std::max(wx, wz) + 0.28f, 0.3f, 1.4f);
        occ.emplace_back(0.5f * (b.lo.x + b.hi.x), b.lo.y - 0.08f, 0.5f * (b.lo.z + b.hi.z), r);
    }
    auto dist2 = [&](const glm::vec4& o) {
        const glm::vec3 d = glm::vec3(o) - camera;
        return glm::dot(d, d);
    };
    std::stable_sort(occ.begin(), occ.end(),
                     [&](const glm::vec4& a, const glm::vec4& b) { return dist2(a) < dist2(b); });
    std::array<glm::vec4, 8> out{};
    std::copy_n(occ.begin(), std::min<size_t>(occ.size(), out.size()), out.begin());
    return out;
}

float cpu_curvature_coefficient(bool moon, int32_t circumference, bool hell, float planet_extent,
                                float camera_y) {
    if (moon && circumference > 0) return globe_curvature(true, circumference).x;
    if (!hell && planet_extent > 0.0f) {
        const float s = std::clamp((camera_y - 1000.0f) / 1600.0f, 0.0f, 1.0f);
        return 0.5f * (2.0833333e-5f + 0.00036266187f * s * s * (3.0f - 2.0f * s));
    }
    return 0.0f;
}

bool eye_in_space(const glm::vec3& eye) {
    return eye.y > 2600.0f;
}

uint8_t dimension_of_world_kind(uint8_t kind) {
    if (kind < 8) return kind;
    if (kind == 10) return 9;
    if (kind == 11) return 10;
    return 8;
}

float sky_origin_world_code(bool hell, bool moon, float planet_extent) {
    if (hell) return -1.0f;
    if (moon) return -2.0f;
    return planet_extent;
}

glm::vec2 globe_curvature(bool moon, int32_t circumference) {
    if (!moon || circumference <= 0) return glm::vec2(0.0f);
    const float c = static_cast<float>(circumference);
    const float r = c / base::kTwoPi;
    return glm::vec2(1.0f / (2.0f * r), c);
}

SkyOverride played_world_sky(uint8_t kind, double minutes_of_day, const std::array<float, 4>& weather) {
    SkyOverride sky;
    sky.enabled = 1;
    if (kind == 10) {
        sky.clock = 708.0f;
        return sky;
    }
    sky.clock = static_cast<float>(minutes_of_day / 1440.0 * 1100.0);
    if (kind == 8 || kind == 9) sky.weather = weather;
    return sky;
}

std::span<const std::byte> weather_block_bytes(std::span<const std::byte> prepared) {
    static const std::array<std::byte, sizeof(WeatherBlock)> zeros{};
    if (prepared.size() == sizeof(WeatherBlock)) return prepared;
    return zeros;
}

bool display_view_is_calm(std::span<const std::byte> weather, float underwater) {
    if (weather.size() < sizeof(WeatherBlock) || !(underwater <= 0.5f)) return false;
    float rain = 0.0f, flash = 0.0f;
    std::memcpy(&rain, weather.data() + offsetof(WeatherBlock, rain), sizeof rain);
    std::memcpy(&flash, weather.data() + offsetof(WeatherBlock, flash), sizeof flash);
    return rain == 0.0f && flash == 0.0f;
}

bool display_view_is_bare(const Frame& block) {
    const glm::vec4 first = block.far_lights[1];
    return display_view_is_flameless(block) && first.x == 0.0f && first.y == 0.0f && first.z == 0.0f;
}

bool display_view_is_flameless(const Frame& block) {
    return block.tone.w < 1.0f;
}

namespace {

// The sky shader's view ray through screen point `uv` (0 to 1 across), in double precision.
glm::dvec3 sky_ray(const Frame& block, double u, double v) {
    const glm::dvec4 far =
        glm::dmat4(block.inverse_view_projection) * glm::dvec4(u * 2.0 - 1.0, v * 2.0 - 1.0, 1e-6, 1.0);
    return glm::normalize(glm::dvec3(far) / far.w - glm::dvec3(block.eye_time));
}

// The least angle between a ray through the screen and direction `to` (unit length), from the
// screen's centre ray and its corner rays: every ray through the screen lies within the widest
// corner's angle of the centre ray.
double least_screen_angle(const Frame& block, const glm::dvec3& to) {
    const glm::dvec3 centre = sky_ray(block, 0.5, 0.5);
    double widest = 0.0;
    for (const auto [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}})
        widest = std::max(widest, std::acos(std::clamp(glm::dot(centre, sky_ray(block, u, v)), -1.0, 1.0)));
    return std::acos(std::clamp(glm::dot(centre, to), -1.0, 1.0)) - widest;
}

}  // namespace

bool sky_view_is_plain(const Frame& block, std::span<const std::byte> weather) {
    const float world = block.sky_origin.w;
    if (!(world >= -0.5f) || !(block.sun.y >= 0.0f) || block.body[0].w > 0.5f) return false;
    if (weather.size() < sizeof(WeatherBlock)) return false;
    glm::vec4 magic{};
    std::memcpy(&magic, weather.data() + offsetof(WeatherBlock, magic), sizeof magic);
    if (magic.x != 0.0f || magic.y > 0.0f) return false;
    // The disc shows where a ray's dot with the Moon's vector reaches cos 0.03; a margin of 0.001
    // keeps rounding in the shader on the safe side.
    const glm::dvec3 moon(block.moon);
    const double reach = glm::length(moon);
    if (!(reach < 1e30)) return false;
    if (reach == 0.0) return true;
    const double apart = least_screen_angle(block, moon / reach);
    const double most = reach * std::cos(std::max(0.0, apart));
    return most < std::cos(0.03) - 0.001;
}

bool sky_view_is_fair(const Frame& block) {
    // Short of 0.375 by a margin: the shader's rounding of cover × 1.6 − 0.6 stays at most 0.
    return block.weather.x < 0.37f;
}

bool sky_view_is_grounded(const Frame& block) {
    const float world = block.sky_origin.w;
    const bool moon = world < -1.5f;
    const bool hell = world > -1.5f && world < -0.5f;
    // The share's smoothstep from 1200 m is exactly 0 at and below its lower edge.
    return moon || hell || block.space.w > 0.5f || block.eye_time.y <= 1200.0f;
}

namespace {

// Whether no fragment nearer than `farthest` blocks across takes the far map's colour.
bool near_surface_is_quiet_far(const Frame& block, float farthest) {
    // A block's margin for the plants' sway and rounding.
    return !(block.far_map.z > 0.0f) || farthest + 1.0f < 0.8f * block.camera_light.x;
}

}  // namespace

bool pool_lights_ground(const Frame& block, size_t i) {
    if (i >= max_far_light_pools) return false;
    const glm::vec4 pool = block.far_lights[2 * i];
    const glm::vec4 colour = block.far_lights[2 * i + 1];
    // The shader's list ends at the first colourless slot.
    for (size_t k = 0; k <= i; ++k)
        if (glm::vec3(block.far_lights[2 * k + 1]) == glm::vec3(0.0f)) return false;
    const int mode = static_cast<int>(block.moon.w + 0.5f),
              control = static_cast<int>(block.camera_light.w + 0.5f);
    if ((mode & 6) == 2 || (control & 6) == 2) return false;
    if (!(pool.w > 0.0f) || !(colour.w > 0.0f)) return false;
    return glm::distance(glm::vec3(pool), glm::vec3(block.eye_time)) > kPoolGroundNear;
}

bool near_surface_is_quiet(const Frame& block, float farthest) {
    if (!(block.tone.w < 1.0f) || !(block.mining.w <= 0.0f)) return false;
    for (size_t i = 0; i < max_far_light_pools; ++i)
        if (pool_lights_ground(block, i)) return false;
    return near_surface_is_quiet_far(block, farthest);
}

bool box_surface_is_quiet(const Frame& block, const Box3& box) {
    if (!(box.min[0] <= box.max[0]) || block.globe.x > 0.0f) return false;
    const glm::vec4 e = block.eye_time;
    const float dx = std::max(std::fabs(box.min[0] - e.x), std::fabs(box.max[0] - e.x));
    const float dz = std::max(std::fabs(box.min[2] - e.z), std::fabs(box.max[2] - e.z));
    if (!near_surface_is_quiet_far(block, std::sqrt(dx * dx + dz * dz))) return false;
    // The plants' sway and rounding keep a tenth of a block beyond the vertices.
    constexpr float margin = 0.1f;
    auto meets = [&](const glm::vec3& lo, const glm::vec3& hi) {
        for (int a = 0; a < 3; ++a)
            if (!(box.min[a] - margin <= hi[a] && lo[a] <= box.max[a] + margin)) return false;
        return true;
    };
    if (!(block.mining.w <= 0.0f)) {
        const glm::vec3 b(block.mining);
        if (meets(b - 0.002f, b + 1.002f)) return false;
    }
    for (size_t i = 0; i < max_far_light_pools; ++i) {
        if (!pool_lights_ground(block, i)) continue;
        const glm::vec3 c(block.far_lights[2 * i]);
        const glm::vec3 r(block.far_lights[2 * i].w);
        if (meets(c - r, c + r)) return false;
    }
    if (block.tone.w < 1.0f) return true;
    if (!(block.tone.w < 1e6f)) return false;
    // The surface reads at most 16 lanterns, each lit inside its box widened by 0.01.
    const int count = std::min(int(block.tone.w), 16);
    for (int i = 0; i < count; ++i) {
        const glm::vec3 lo(block.lanterns[3 * i + 1]);
        const glm::vec3 hi(block.lanterns[3 * i + 2]);
        if (meets(lo - 0.01f, hi + 0.01f)) return false;
    }
    return true;
}

bool far_tile_is_quiet(const Frame& block, const FarTileGpu& tile) {
    return box_surface_is_quiet(block, Box3{tile.bounds_min, tile.bounds_max});
}

bool box_is_beyond_near_shadow(const Frame& block, const Box3& box) {
    if (!(box.min[0] <= box.max[0]) || !(box.min[1] <= box.max[1]) || !(box.min[2] <= box.max[2]) ||
        block.globe.x > 0.0f)
        return false;
    // The plants' sway and rounding keep a tenth of a block beyond the vertices; the interpolated
    // places stray further from large coordinates.
    double reach = 0.0;
    for (int a = 0; a < 3; ++a)
        reach = std::max({reach, std::fabs(double(box.min[a])), std::fabs(double(box.max[a]))});
    const double margin = 0.1 + reach * 0x1p-16;
    const glm::dmat4 m(block.sun_projection);
    // Per output row (x, y, z), the least and most value over the widened box, and the magnitude of
    // the terms summed, which bounds the float rounding of the shader's product.
    for (int row = 0; row < 3; ++row) {
        double lo = m[3][row], hi = m[3][row], size = std::fabs(m[3][row]);
        for (int a = 0; a < 3; ++a) {
            const double c = m[a][row];
            const double p = c * (double(box.min[a]) - margin), q = c * (double(box.max[a]) + margin);
            lo += std::min(p, q);
            hi += std::max(p, q);
            size += std::max(std::fabs(p), std::fabs(q));
        }
        if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
        const double slack = 1e-4 + size * 0x1p-18;
        // The lookup takes every point of the map's uv square up to its edges and every depth up to 1.
        if (row < 2 && (hi < -1.0 - slack || lo > 1.0 + slack)) return true;
        if (row == 2 && lo > 1.0 + slack) return true;
    }
    return false;
}

bool far_tile_is_beyond_near_shadow(const Frame& block, const FarTileGpu& tile) {
    return box_is_beyond_near_shadow(block, Box3{tile.bounds_min, tile.bounds_max});
}

std::vector<uint8_t> quiet_model_parts(const Frame& block, const ModelInstances& models) {
    std::vector<uint8_t> quiet;
    if (models.reach.empty()) return quiet;
    quiet.assign(models.list.size(), 0);
    for (auto [from, to] : {std::pair{0u, models.a}, std::pair{models.c, models.d}})
        for (uint32_t k = from; k < to && k < models.reach.size() && k < quiet.size(); ++k)
            quiet[k] = box_surface_is_quiet(block, models.reach[k]) ? 1 : 0;
    return quiet;
}

bool field_is_lampless(const Frame& block, const FieldAnswer* uploaded) {
    if (!(block.globe.w > 0.0f)) return true;
    return uploaded && uploaded->stats.lamp_cells == 0;
}

bool chunk_surface_is_glowless(const Frame& block, const world::ChunkLight& light, bool lampless) {
    const float world = block.sky_origin.w;
    const bool hell = world > -1.5f && world < -0.5f;
    return lampless && !hell && light.lava_glow.empty();
}

namespace {

constexpr int32_t kWeatherMapSide = 128;

// Whether no puddle can show in weather map columns [x0, x1] × [z0, z1] (map cells, clipped to the
// map): no rain, and no puddle level or no column among them whose ground holds one.
bool weather_columns_are_dry(std::span<const std::byte> weather, int32_t x0, int32_t x1, int32_t z0,
                             int32_t z1) {
    if (weather.size() < sizeof(WeatherBlock)) return false;
    glm::vec4 rain{0.0f}, map{0.0f};
    std::memcpy(&rain, weather.data() + offsetof(WeatherBlock, rain), sizeof rain);
    std::memcpy(&map, weather.data() + offsetof(WeatherBlock, map), sizeof map);
    // Falling rain and soaked ground (rain x and z) wet what the sky reaches.
    if (!(rain.x <= 0.0f) || !(rain.z <= 0.0f)) return false;
    // Puddles show where the weather's puddle level meets a column whose ground holds them.
    if (!(map.y > 0.5f) || !(rain.w > 0.0f)) return true;
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, kWeatherMapSide - 1);
    z1 = std::min(z1, kWeatherMapSide - 1);
    const std::byte* cols = weather.data() + offsetof(WeatherBlock, cols);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            uint32_t col = 0;
            std::memcpy(&col, cols + size_t(z * kWeatherMapSide + x) * sizeof col, sizeof col);
            if ((col >> 28) != 0) return false;
        }
    return true;
}

// The map cell of a world coordinate as the surface finds it (floor of the offset from the map's
// origin), kept within a cell beyond either side of the map.
int32_t weather_map_cell(float world, float origin) {
    const float c = std::floor(world - origin);
    if (!(c >= -1.0f)) return -1;
    return c > float(kWeatherMapSide) ? kWeatherMapSide : int32_t(c);
}

}  // namespace

Box3 grass_cell_reach(const GrassCell& cell) {
    const float lean = cell.max[1] - cell.min[1];
    return {{cell.min[0] - lean, cell.min[1], cell.min[2] - lean},
            {cell.max[0] + lean, cell.max[1], cell.max[2] + lean}};
}

Box3 chunk_grass_reach(const PackedChunkMesh& packed) {
    Box3 reach = empty_box();
    for (const GrassCell& cell : packed.grass_cells) {
        if (cell.count == 0) continue;
        const Box3 cell_reach = grass_cell_reach(cell);
        for (size_t a = 0; a < 3; ++a) {
            reach.min[a] = std::min(reach.min[a], cell_reach.min[a]);
            reach.max[a] = std::max(reach.max[a], cell_reach.max[a]);
        }
    }
    return reach;
}

bool near_surface_is_dry(std::span<const std::byte> weather) {
    return weather_columns_are_dry(weather, 0, kWeatherMapSide - 1, 0, kWeatherMapSide - 1);
}

bool box_surface_is_dry(std::span<const std::byte> weather, const Box3& box) {
    if (!(box.min[0] <= box.max[0]) || !(box.min[2] <= box.max[2])) return false;
    if (weather.size() < sizeof(WeatherBlock)) return false;
    glm::vec4 map{0.0f};
    std::memcpy(&map, weather.data() + offsetof(WeatherBlock, map), sizeof map);
    // The plants' sway and rounding keep a tenth of a block beyond the vertices.
    constexpr float margin = 0.1f;
    return weather_columns_are_dry(
        weather, weather_map_cell(box.min[0] - margin, map.x), weather_map_cell(box.max[0] + margin, map.x),
        weather_map_cell(box.min[2] - margin, map.z), weather_map_cell(box.max[2] + margin, map.z));
}

glm::vec4 frame_tone(const ToneInputs& in) {
    const float x = (in.renderer_value == 43 || in.renderer_value == 50) ? 0.0f : 1.0f;
    const float y = in.renderer_flag ? 2.0f : static_cast<float>(in.state_byte);
    const float z = (in.software_device ? 1.0f : 0.0f) + 2.0f * static_cast<float>(in.light_diag);
    const bool lamps_off = (in.lighting_control & 6) == 2 || (in.lamp_light_mode & 6) == 2;
    const float w = lamps_off ? 0.0f : static_cast<float>(in.light_count);
    return {x, y, z, w};
}

glm::vec4 frame_space(float value, uint32_t bits, bool active, bool moon, uint8_t body) {
    const float w = moon ? static_cast<float>(body == 0 ? 1 : body) : 0.0f;
    return {value, std::bit_cast<float>(bits), active && value > 0.0f ? 1.0f : 0.0f, w};
}

uint32_t light_diag_mode() {
    return base::light_diag();
}

void fill_airless_daylight(Frame& frame, const glm::vec3& sun) {
    // No air: a black sky (nothing for the exposure to lift) and the sun's full light while its
    // disc is up.
    for (glm::vec4& v : frame.sky_view)
        v = glm::vec4(0.0f);
    const float up = std::clamp(sun.y * 20.0f + 0.5f, 0.0f, 1.0f);
    frame.solar_transmittance = glm::vec4(glm::vec3(kSunIrradiance) * up, 0.0f);
    // With no sky to fill the shade, faces turned from the sun see the sunlit ground around them.
    frame.sky_view[kSkyDiffuseEntry] =
        glm::vec4(glm::vec3(kMoonGroundBounce * kSunIrradiance * std::max(sun.y, 0.0f)) + 0.004f, 0.0f);
}

void fill_daylight(Frame& frame, const glm::vec3& sun) {
    std::array<std::array<float, 4>, sky::kSkyViewEntries> view;
    const std::array<float, 4> light = sky::daylight(sun.y, view);
    for (size_t i = 0; i < view.size(); ++i)
        frame.sky_view[i] = glm::vec4(view[i][0], view[i][1], view[i][2], 0.0f);
    frame.solar_transmittance = glm::vec4(glm::vec3(light[0], light[1], light[2]) * kSunIrradiance, 0.0f);
}

Frustum frustum_planes(const glm::mat4& m) {
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    return {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(2), row(3) - row(2)};
}

bool frustum_has_box(const Frustum& f, const Box3& box) {
    if (box.min[0] > box.max[0]) return false;
    for (const glm::vec4& p : f) {
        const float x = p.x >= 0.0f ? box.max[0] : box.min[0];
        const float y = p.y >= 0.0f ? box.max[1] : box.min[1];
        const float z = p.z >= 0.0f ? box.max[2] : box.min[2];
        const float s = p.x * x + p.y * y + p.z * z + p.w;
        // The margin keeps boxes right at an edge; a sum that is not a number is never seen.
        if (!(s >= -0.25f)) return false;
    }
    return true;
}

namespace {

// The grass bands' outer distances at detail scale 1.
constexpr std::array<float, 4> kGrassReach = {6.0f, 13.0f, 29.0f, 58.0f};

// The band of a patch at squared distance d2 (kGrassReach.size() beyond the last).
std::size_t grass_band(float d2, float s) {
    for (std::size_t i = 0; i < kGrassReach.size(); ++i) {
        const float r = kGrassReach[i] * s;
        if (d2 < r * r) return i;
    }
    return kGrassReach.size();
}

}  // namespace

uint32_t grass_blades(float d2, float s, bool reduced) {
    static constexpr std::array<uint32_t, 4> kDense = {kGrassMostBlades, 72, 22, 5};
    static constexpr std::array<uint32_t, 4> kThinned = {92, 44, 16, 5};
    const std::size_t band = grass_band(d2, s);
    if (band >= kGrassReach.size()) return 0;
    return reduced ? kThinned[band] : kDense[band];
}

bool grass_blades_tapered(float d2, float s) {
    return grass_band(d2, s) > 0;
}

std::vector<uint16_t> grass_blade_indices(uint32_t blades, bool tapered) {
    // Foot left, foot right, joint right, joint left, tip: the foot-to-joint pair, then the tip.
    static constexpr std::array<uint16_t, kGrassBladeIndices> kBlade = {0, 1, 2, 0, 2, 3, 3, 2, 4};
    static constexpr std::array<uint16_t, kGrassTaperedIndices> kTapered = {0, 1, 4};
    const std::span<const uint16_t> shape = tapered ? std::span<const uint16_t>(kTapered) : kBlade;
    std::vector<uint16_t> out;
    out.reserve(size_t(blades) * shape.size());
    for (uint32_t b = 0; b < blades; ++b)
        for (uint16_t i : shape)
            out.push_back(uint16_t(b * kGrassBladeCorners + i));
    return out;
}

std::vector<uint16_t> grass_index_buffer() {
    std::vector<uint16_t> out = grass_blade_indices(kGrassMostBlades);
    const std::vector<uint16_t> tapered = grass_blade_indices(kGrassMostBlades, true);
    out.insert(out.end(), tapered.begin(), tapered.end());
    return out;
}

namespace {

// How far a blade's root strays from its patch (as grass.vert spreads them).
float grass_root_spread(const world::MeadowPatch& patch) {
    return std::min(2.02f * grass_patch_size(patch) + 0.54f, 1.05f);
}

// Whether the footprint weighs and stands nearer than `reach` to the patch.
bool foot_near_patch(const world::MeadowPatch& patch, const glm::vec4& m, float reach) {
    if (!(m.w > 0.0f)) return false;
    const float dx = patch.x - m.x, dz = patch.z - m.z;
    return dx * dx + dz * dz < reach * reach;
}

}  // namespace

Box3 grass_patch_reach(const world::MeadowPatch& patch, std::span<const glm::vec4> feet) {
    // As grass.vert places the blades: roots spread up to 1.05 about the patch, a blade's foot is
    // 0.065 wide, its tip leans up to 0.38 of the stand and sways up to 0.06 along each axis.
    const float spread = grass_root_spread(patch);
    // Each foot within 1.3 of a root pushes its blades by up to 0.85 of the stand times its weight.
    float push = 0.0f;
    for (const glm::vec4& m : feet)
        if (foot_near_patch(patch, m, 1.3f + spread)) push += m.w;
    // A hundredth more for rounding.
    const float r = spread + 0.0325f + patch.stand * (0.38f + 0.85f * push) + 0.085f + 0.01f;
    return {{patch.x - r, patch.y - 0.03f, patch.z - r},
            {patch.x + r, patch.y + patch.stand + 0.01f, patch.z + r}};
}

uint32_t grass_patch_feet(const world::MeadowPatch& patch, std::span<const glm::vec4> feet) {
    // A foot presses a blade only nearer than 1.3 to its root; a hundredth more for rounding.
    const float reach = 1.3f + grass_root_spread(patch) + 0.01f;
    uint32_t walked = 0;
    for (uint32_t i = 0; i < feet.size(); ++i)
        if (foot_near_patch(patch, feet[i], reach)) walked = i + 1;
    return walked;
}

std::vector<GrassDraw> grass_draws(std::span<const VisibleChunk> visible, const Frustum& frustum,
                                   const glm::vec3& eye, float k, float s, bool reduced,
                                   std::span<const FarGroundSquare> ground, std::span<const glm::vec4> feet,
                                   const LandDepth* land) {
    std::vector<GrassDraw> out;
    // The boxes of the cells drawn, for the ground's test.
    std::vector<FarTileCandidate> candidates;
    const float reach = kGrassReach.back() * s;
    for (const VisibleChunk& v : visible) {
        if (!(v.distance2 < reach * reach)) break;
        for (const GrassCell& cell : v.chunk->packed.grass_cells) {
            if (cell.count == 0) continue;
            const Box3 box = far_dropped_box({cell.min, cell.max}, {eye.x, eye.y, eye.z}, k);
            if (!frustum_has_box(frustum, box)) continue;
            const glm::vec3 lo(cell.min[0], cell.min[1], cell.min[2]),
                hi(cell.max[0], cell.max[1], cell.max[2]);
            const glm::vec3 d = glm::max(glm::max(lo - eye, eye - hi), glm::vec3(0.0f));
            const float d2 = glm::dot(d, d);
            const uint32_t blades = grass_blades(d2, s, reduced);
            if (blades == 0) continue;
            if (land && land_hides(*land, grass_cell_reach(cell))) continue;
            if (!ground.empty()) {
                const Box3 reach = grass_cell_reach(cell);
                candidates.push_back({{0, int32_t(out.size()), 0}, reach.min, reach.max, far_no_top});
            }
            out.push_back({v.chunk, cell.first, cell.count, blades, grass_blades_tapered(d2, s)});
        }
    }
    const std::vector<uint8_t> behind =
        candidates.empty()
            ? std::vector<uint8_t>(out.size(), 0)
            : hidden_behind_ground(std::move(candidates), out.size(), {eye.x, eye.y, eye.z}, k, ground);
    // The patches of the cells shown whose reach meets the view (a cell whose patches are not
    // known, whole); neighbouring patches of a chunk with the same blades share one draw.
    std::vector<GrassDraw> shown;
    bool open = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (behind[i]) continue;
        const GrassDraw& cell = out[i];
        const std::vector<world::MeadowPatch>& patches = cell.chunk->patches;
        if (patches.size() < size_t{cell.first} + cell.count) {
            // Patches not known: every footprint with weight may reach them.
            shown.push_back(cell);
            for (uint32_t m = 0; m < feet.size(); ++m)
                if (feet[m].w > 0.0f) shown.back().feet = m + 1;
            open = false;
            continue;
        }
        for (uint32_t p = cell.first; p < cell.first + cell.count; ++p) {
            const Box3 reach = far_dropped_box(grass_patch_reach(patches[p], feet), {eye.x, eye.y, eye.z}, k);
            if (!frustum_has_box(frustum, reach) || (land && land_hides(*land, reach))) {
                open = false;
                continue;
            }
            const uint32_t walked = grass_patch_feet(patches[p], feet);
            GrassDraw* last = open ? &shown.back() : nullptr;
            if (last && last->chunk == cell.chunk && last->blades == cell.blades &&
                last->tapered == cell.tapered && last->first + last->count == p) {
                ++last->count;
                last->feet = std::max(last->feet, walked);
            } else {
                shown.push_back({cell.chunk, p, 1, cell.blades, cell.tapered, walked});
            }
            open = true;
        }
    }
    return shown;
}

std::vector<PlantDraw> plant_draws(std::span<const VisibleChunk> visible, uint32_t chunks,
                                   const Frustum& frustum, const glm::vec3& eye, float k,
                                   std::span<const FarGroundSquare> ground, const LandDepth* land) {
    struct Cell {
        const ChunkGpu* chunk;
        IndexSpan span;
    };
    std::vector<Cell> cells;
    std::vector<FarTileCandidate> candidates;
    for (uint32_t c = 0; c < chunks && c < visible.size(); ++c) {
        const ChunkGpu* chunk = visible[c].chunk;
        if (!chunk->buffer) continue;
        for (const GrassCell& cell : chunk->packed.plant_cells) {
            if (cell.count == 0) continue;
            const Box3 box = far_dropped_box({cell.min, cell.max}, {eye.x, eye.y, eye.z}, k);
            if (!frustum_has_box(frustum, box) || (land && land_hides(*land, box))) continue;
            if (!ground.empty())
                candidates.push_back({{0, int32_t(cells.size()), 0}, box.min, box.max, far_no_top});
            cells.push_back({chunk, {cell.first, cell.count}});
        }
    }
    const std::vector<uint8_t> behind =
        candidates.empty()
            ? std::vector<uint8_t>(cells.size(), 0)
            : hidden_behind_ground(std::move(candidates), cells.size(), {eye.x, eye.y, eye.z}, k, ground);
    std::vector<PlantDraw> out;
    auto add = [&](const ChunkGpu* chunk, IndexSpan span) {
        if (!out.empty() && out.back().chunk == chunk &&
            out.back().span.first + out.back().span.count == span.first)
            out.back().span.count += span.count;
        else
            out.push_back({chunk, span});
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        if (behind[i]) continue;
        const Cell& c = cells[i];
        // Of a cell in pieces, the pieces that meet the view.
        const std::vector<PlantPiece>& pieces = c.chunk->plant_pieces;
        auto piece =
            std::lower_bound(pieces.begin(), pieces.end(), c.span.first,
                             [](const PlantPiece& p, uint32_t first) { return p.span.first < first; });
        if (piece == pieces.end() || piece->span.first != c.span.first) {
            add(c.chunk, c.span);
            continue;
        }
        // Of a piece that meets the view, the blades that do, where their boxes are known.
        const std::vector<Box3>& blades = c.chunk->plant_blades;
        const bool by_blade =
            uint64_t{blades.size()} * kBladeIndices == c.chunk->packed.ranges[3].index_count;
        const auto shown = [&](const Box3& box) {
            const Box3 dropped = far_dropped_box(box, {eye.x, eye.y, eye.z}, k);
            return frustum_has_box(frustum, dropped) && !(land && land_hides(*land, dropped));
        };
        for (; piece != pieces.end() && piece->span.first < c.span.first + c.span.count; ++piece) {
            if (!shown(piece->box)) continue;
            if (!by_blade || piece->span.first % kBladeIndices != 0 ||
                piece->span.count % kBladeIndices != 0) {
                add(c.chunk, piece->span);
                continue;
            }
            for (uint32_t b = piece->span.first; b < piece->span.first + piece->span.count;
                 b += kBladeIndices)
                if (shown(blades[b / kBladeIndices])) add(c.chunk, {b, kBladeIndices});
        }
    }
    return out;
}

float hidden_floor(const FarHorizonView& view, const Box3& box, std::span<const world::FaceSlice> up) {
    // Whether the box's part up to plane i is hidden: true up to some i, false above it.
    auto hidden_to = [&](size_t i) {
        const float top = float(up[i].plane);
        return view.hides({box.min[0], std::min(box.min[1], top), box.min[2]}, {box.max[0], top, box.max[2]});
    };
    size_t lo = 0, hi = up.size();  // hidden below lo, shown from hi on
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (hidden_to(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? -std::numeric_limits<float>::infinity() : float(up[lo - 1].plane);
}

FaceRanges ranges_past_land(const FaceRanges& ranges, const ChunkGpu& chunk, const LandDepth& land,
                            const FarHorizonView* horizon) {
    const bool by_land = !land.far.empty();
    if (horizon && !horizon->bins) horizon = nullptr;
    if (!by_land && !horizon) return ranges;
    const auto hidden = [&](const Box3& box) {
        return (by_land && land_hides(land, box)) || (horizon && horizon->hides(box.min, box.max));
    };
    FaceRanges out;
    // The slices of every direction in the order of their indices, each up to the next one's first.
    size_t j = 0, k = 0;
    auto slice_end = [&](size_t dj, size_t dk) {
        const std::vector<world::FaceSlice>& list = chunk.face_slices[dj];
        return dk + 1 < list.size() ? list[dk + 1].first : chunk.face_starts[dj + 1];
    };
    auto next_slice = [&] {
        ++k;
        while (j < chunk.face_slices.size() && k >= chunk.face_slices[j].size())
            ++j, k = 0;
    };
    while (j < chunk.face_slices.size() && chunk.face_slices[j].empty())
        ++j;
    auto keep = [&](uint32_t first, uint32_t end) {
        if (end <= first) return;
        if (out.count > 0 && out.ranges[out.count - 1].first + out.ranges[out.count - 1].count == first)
            out.ranges[out.count - 1].count += end - first;
        else
            out.ranges[out.count++] = {first, end - first};
    };
    for (uint32_t r = 0; r < ranges.count; ++r) {
        uint32_t at = ranges.ranges[r].first;
        const uint32_t end = at + ranges.ranges[r].count;
        // Room for this range's pieces so far and one for each range after it.
        const uint32_t after = ranges.count - r - 1;
        while (at < end) {
            // The slices that end before `at` are passed.
            while (j < chunk.face_slices.size() && slice_end(j, k) <= at)
                next_slice();
            if (j >= chunk.face_slices.size()) break;
            const uint32_t first = chunk.face_slices[j][k].first;
            if (first >= end) break;
            const uint32_t cut_end = std::min(end, slice_end(j, k));
            const std::vector<Box3>& boxes = chunk.slice_boxes[j];
            // A split takes a range's room: the last ones keep their slices.
            const auto room = [&] { return out.count + 2 + after <= kMostTerrainRanges; };
            if (room() && k < boxes.size() && hidden(boxes[k])) {
                keep(at, std::max(at, first));
            } else {
                // A slice that shows may still have blocks, and squares of the blocks that show,
                // of faces wholly hidden.
                const SliceGroups& sg = chunk.slice_groups;
                const std::vector<uint32_t>& starts = sg.slice_first[j];
                const std::vector<FaceGroup>& groups = sg.groups[j];
                const uint32_t g0 = k + 1 < starts.size() ? starts[k] : 0;
                const uint32_t g1 =
                    k + 1 < starts.size() ? std::min<uint32_t>(starts[k + 1], uint32_t(groups.size())) : 0;
                const auto group_first = [&](uint32_t g) {
                    return g < g1 ? groups[g].first : slice_end(j, k);
                };
                // The run [first, last) left out when `box` is hidden; false once past the cut.
                const auto cut_hidden = [&](uint32_t first, uint32_t last, const Box3& box) {
                    if (last <= at) return true;
                    if (first >= cut_end) return false;
                    if (room() && hidden(box)) {
                        keep(at, std::max(at, first));
                        at = std::min(last, cut_end);
                    }
                    return true;
                };
                const auto squares = [&](uint32_t ga, uint32_t gb) {
                    for (uint32_t g = ga; gb - ga > 1 && g < gb; ++g)
                        if (!cut_hidden(groups[g].first, group_first(g + 1), groups[g].box)) return;
                };
                // A slice with no blocks is one block of all its squares.
                const std::vector<uint32_t>& block_starts = sg.slice_blocks[j];
                const std::vector<FaceBlock>& blocks = sg.blocks[j];
                const uint32_t b0 = k + 1 < block_starts.size() ? block_starts[k] : 0;
                const uint32_t b1 = k + 1 < block_starts.size()
                                        ? std::min<uint32_t>(block_starts[k + 1], uint32_t(blocks.size()))
                                        : 0;
                if (b1 - b0 > 1) {
                    for (uint32_t b = b0; b < b1; ++b) {
                        const uint32_t ga = std::clamp(blocks[b].group, g0, g1);
                        const uint32_t gb = b + 1 < b1 ? std::clamp(blocks[b + 1].group, ga, g1) : g1;
                        if (ga == gb) continue;
                        const uint32_t first = groups[ga].first, last = group_first(gb);
                        if (last <= at) continue;
                        if (first >= cut_end) break;
                        const uint32_t was = at;
                        if (!cut_hidden(first, last, blocks[b].box)) break;
                        if (at == was) squares(ga, gb);
                    }
                } else {
                    squares(g0, g1);
                }
                keep(at, cut_end);
            }
            // A slice reaching past the range is met again by the next one.
            at = cut_end;
        }
        keep(at, end);
    }
    return out;
}

FaceRanges kept_ranges_past_land(KeptTerrainRanges& kept, const FaceRanges& ranges, const ChunkGpu& chunk,
                                 const LandDepth& land, const FarHorizonView* horizon) {
    if (horizon && !horizon->bins) horizon = nullptr;
    const uint64_t drawing = land.far.empty() ? 0 : land.drawing;
    if (chunk.generation == 0 || (!land.far.empty() && drawing == 0)) {
        ++kept.worked_out;
        return ranges_past_land(ranges, chunk, land, horizon);
    }
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto same_ranges = [](const FaceRanges& a, const FaceRanges& b) {
        return a.count == b.count &&
               std::memcmp(a.ranges.data(), b.ranges.data(), a.count * sizeof(IndexRange)) == 0;
    };
    auto [it, fresh] = kept.chunks.try_emplace(chunk.generation);
    KeptTerrainRanges::Kept& k = it->second;
    k.asked = kept.frame;
    if (!fresh && k.land == drawing && same_ranges(k.ranges, ranges) && k.horizon == bool(horizon) &&
        (!horizon ||
         (same(k.bins, *horizon->bins) && same(k.eye, horizon->eye) && same(k.top, horizon->top))))
        return k.answer;
    ++kept.worked_out;
    k.ranges = ranges;
    k.land = drawing;
    k.horizon = bool(horizon);
    if (horizon) {
        k.bins = *horizon->bins;
        k.eye = horizon->eye;
        k.top = horizon->top;
    }
    k.answer = ranges_past_land(ranges, chunk, land, horizon);
    return k.answer;
}

void end_kept_ranges_frame(KeptTerrainRanges& kept) {
    std::erase_if(kept.chunks, [&](const auto& entry) { return entry.second.asked != kept.frame; });
    ++kept.frame;
}

namespace {

std::vector<VisibleChunk> cull_chunks(const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                      const Frustum& frustum, const glm::vec3& camera, float k,
                                      bool in_space) {
    std::vector<VisibleChunk> out;
    const BoxedView view{in_space, frustum, camera, k};
    for (const auto& [key, chunk] : chunks) {
        if (chunk.packed.box.min[0] > chunk.packed.box.max[0]) continue;
        if (const auto d2 = boxed_view_filter(view, chunk.packed.box)) out.push_back({*d2, &chunk});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const VisibleChunk& a, const VisibleChunk& b) { return a.distance2 < b.distance2; });
    return out;
}

// The chunks with terrain inside a shadow map's light volume, with their faces seen from the light.
std::vector<FaceDraw> shadow_casters(const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                     const glm::mat4& light_matrix, const glm::vec3& light) {
    std::vector<FaceDraw> out;
    const Frustum planes = frustum_planes(light_matrix);
    const glm::vec3 eye = light * 10'000'000.0f;
    // The light is far off, so every slice of a direction that faces it is lit alike: the merged
    // caster mesh keeps the directions alone.
    const world::FaceSlices whole_directions;
    for (const auto& [key, chunk] : chunks) {
        const DrawRange& casters = chunk.packed.caster;
        if (casters.index_count == 0 || !chunk.buffer) continue;
        if (!frustum_has_box(planes, chunk.packed.box)) continue;
        out.push_back(
            {&chunk, visible_face_ranges(casters.index_count, chunk.packed.caster_starts, whole_directions,
                                         chunk.packed.box, {eye.x, eye.y, eye.z}, 0.0f)});
    }
    return out;
}

}  // namespace

std::vector<VisibleChunk> chunks_in_sight(std::vector<VisibleChunk> visible,
                                          std::span<const FarGroundSquare> ground, const glm::vec3& eye,
                                          float k, bool floors) {
    if (ground.empty()) return visible;
    std::vector<FarTileCandidate> candidates;
    for (size_t i = 0; i < visible.size(); ++i) {
        const Box3& b = visible[i].chunk->packed.box;
        if (!(b.min[0] <= b.max[0])) continue;
        candidates.push_back({{0, int32_t(i), 0}, b.min, {b.max[0], b.max[1] + 1.0f, b.max[2]}, far_no_top});
    }
    std::vector<uint8_t> behind(visible.size(), 0);
    // Chunks met at turns with no occluder raised between them share one copy of the bins.
    std::shared_ptr<const std::array<float, far_horizon_bins>> kept_bins;
    uint64_t kept_raised = 0;
    const auto marked = cull_far_tiles_by_horizon(
        std::move(candidates), {eye.x, eye.y, eye.z}, k, std::numeric_limits<float>::infinity(), ground,
        [&](const FarTileCandidate& c, const FarHorizonView& view) {
            if (!floors) return;
            VisibleChunk& v = visible[size_t(c.key.x)];
            v.hidden_floor = hidden_floor(view, v.chunk->packed.box, v.chunk->face_slices[3]);
            if (view.bins) {
                // The walk moves on: the chunk's faces are judged later against its horizon of now.
                if (!kept_bins || kept_raised != view.raised) {
                    kept_bins = std::make_shared<const std::array<float, far_horizon_bins>>(*view.bins);
                    kept_raised = view.raised;
                }
                v.horizon_bins = kept_bins;
                v.horizon = view;
                v.horizon.bins = v.horizon_bins.get();
            }
        });
    for (const FarTileVisibility& m : marked)
        behind[size_t(m.tile.key.x)] = m.occluded ? 1 : 0;
    std::vector<VisibleChunk> out;
    out.reserve(visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
        if (!behind[i]) out.push_back(std::move(visible[i]));
    return out;
}

namespace {

// What a chunk's draws can cover: its terrain and water a block over its highest vertex (waves and
// swaying stalks), its grass blades and its plant cells.
Box3 chunk_reach(const ChunkGpu& chunk) {
    Box3 box = chunk.packed.box;
    box.max[1] += 1.0f;
    const auto add = [&](const Box3& b) {
        if (!(b.min[0] <= b.max[0])) return;
        widen(box, b.min[0], b.min[1], b.min[2]);
        widen(box, b.max[0], b.max[1], b.max[2]);
    };
    add(chunk_grass_reach(chunk.packed));
    for (const GrassCell& cell : chunk.packed.plant_cells)
        if (cell.count > 0) add({cell.min, cell.max});
    return box;
}

// The top of the whole cubes that run up from the bottom of column (x, z) in the held chunks (their
// faces are in the chunks' caster meshes); the chunk last asked is kept, as a caster's columns
// mostly lie in one.
struct WholeGround {
    const std::map<world::ChunkKey, ChunkGpu>& chunks;
    const ChunkGpu* last = nullptr;
    world::ChunkKey last_key{};
    bool asked = false;

    float operator()(int32_t x, int32_t z) {
        const world::ChunkKey key{base::floor_div(x, 24), base::floor_div(z, 24)};
        if (!asked || !(last_key == key)) {
            const auto it = chunks.find(key);
            last = it == chunks.end() ? nullptr : &it->second;
            last_key = key;
            asked = true;
        }
        // A chunk without a mesh casts nothing into the map.
        if (!last || !last->buffer) return -std::numeric_limits<float>::infinity();
        const world::ChunkLight& light = last->light;
        const int32_t dx = x - light.x0, dz = z - light.z0;
        if (dx < 0 || dx >= 26 || dz < 0 || dz >= 26) return -std::numeric_limits<float>::infinity();
        return float(light.y0 + light.whole_runs[size_t(dz * 26 + dx)]);
    }
};

// How far (blocks) the landing of a mover's shadow is looked for, and the farthest the shadow
// lookup's bias (0.0025 of the map's 320-block depth) lets a point behind a caster count as lit.
constexpr float kLandingSweepBlocks = 48.0f;
constexpr float kShadowLookupBiasBlocks = 1.0f;

// Splits the frame's near-shadow casters between the still map and the slot's live map, decides
// which of the two are drawn and keeps of the casters only what is drawn: the still ones when the
// still map is redrawn, then the moving ones when the live map is made again. `moved` tells that
// the still map took a new matrix (from `before`, none the first time).

void sort_near_shadow_casters(FrameData& d, bool moved, const glm::mat4* before, double clock, float texel,
                              const std::vector<models::ShapeBox>& bounds, const GroundTop& ground_top) {
    ShadowCache& near = d.history.near_shadow;
    std::vector<ActorPose>& list = d.models.list;
    const std::vector<ActorPose> casters(list.begin() + d.models.d, list.begin() + d.models.e);
    const std::vector<ShadowCasterMark> marks = shadow_caster_marks(casters, texel, bounds);
    // Casters new to a moved map that lay outside its old volume are still ones coming into view.
    std::vector<uint8_t> arrived;
    if (moved) {
        arrived.assign(casters.size(), 1);
        if (before) {
            const Frustum planes = frustum_planes(*before);
            for (size_t i = 0; i < casters.size(); ++i)
                arrived[i] = !casts_near_shadow(casters[i], planes, bounds);
        }
    }
    const CasterSorting sorting =
        sort_shadow_casters(near.casters, near.moving_kinds, marks, clock, moved, arrived);
    if (sorting.redraw && !moved) ++near.generation;
    // The live maps draw the moving casters whose shadow may land in the view; they are made
    // again only when one of those moved, came or went, or when the still map was redrawn.
    // The sweep stops where the shadow has sunk into whole cubes of ground, which shade the map
    // beyond them themselves. A caster wholly behind the land shows no shadow on itself, and one
    // whose sweep lies wholly behind it none on anything the view shows.
    const Frustum view = frustum_planes(d.camera.view_projection);
    std::vector<uint8_t> drawn(casters.size(), 0);
    std::vector<ShadowCasterMark> movers;
    const auto box_of = [](const ShadowCasterMark& mark) {
        return Box3{{mark.min.x, mark.min.y, mark.min.z}, {mark.max.x, mark.max.y, mark.max.z}};
    };
    const auto may_show = [&](const ShadowCasterMark& mark) {
        if (frustum_has_box(view, box_of(mark)) && !land_hides(d.draws.land, box_of(mark))) return true;
        // The landing is looked for only when the whole sweep would keep it.
        if (!shadow_may_reach_view(mark, near.matrix, d.light, view)) return false;
        const float limit = shadow_landing_reach(mark, d.light, 2.0f * texel, kShadowLookupBiasBlocks,
                                                 kLandingSweepBlocks, ground_top);
        if (!shadow_may_reach_view(mark, near.matrix, d.light, view, limit)) return false;
        return !land_hides(d.draws.land,
                           box_of(shadow_sweep_box(mark, near.matrix, d.light,
                                                   2.0f * texel + kShadowLookupBiasBlocks, limit)));
    };
    for (size_t i = 0; i < casters.size(); ++i)
        if (!sorting.still[i] && may_show(marks[i])) {
            drawn[i] = 1;
            movers.push_back(marks[i]);
        }
    if (drawn_movers_moved(near.live_movers, movers) || sorting.redraw) {
        near.live_movers = std::move(movers);
        ++near.movers_generation;
    }
    d.near_shadow_rebuilt = sorting.redraw;
    LiveShadow& live = d.history.near_live;
    d.near_shadow_live = !live.valid || live.still_generation != near.generation ||
                         live.movers_generation != near.movers_generation;
    if (d.near_shadow_live) live = {true, near.generation, near.movers_generation};
    list.resize(d.models.d);
    if (d.near_shadow_rebuilt)
        for (size_t i = 0; i < casters.size(); ++i)
            if (sorting.still[i]) list.push_back(casters[i]);
    d.near_movers_first = uint32_t(list.size());
    if (d.near_shadow_live)
        for (size_t i = 0; i < casters.size(); ++i)
            if (drawn[i]) list.push_back(casters[i]);
    d.models.e = uint32_t(list.size());
}

}  // namespace

const std::vector<FarGroundSquare>& near_ground_for(const DrawLists& draws,
                                                    const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                                    int32_t cx, int32_t cz, int32_t cover,
                                                    std::vector<FarGroundSquare>& own) {
    if (draws.ground_cover == cover && draws.ground_cx == cx && draws.ground_cz == cz) return draws.ground;
    own = near_ground_squares(chunks, cx, cz, cover);
    return own;
}

FrameData build_frame(const SceneInput& scene, const FrameSettings& settings,
                      const std::map<world::ChunkKey, ChunkGpu>& chunks, const FrameHistory& history) {
    FrameData d;
    d.history = history;
    const glm::vec3 eye = scene.eye;
    const float day_clock = settings.sky.enabled ? settings.sky.clock : scene.day_clock;
    const SceneWorld& world = scene.world;
    d.eye = eye;
    d.in_space = eye_in_space(eye);
    // The Hell flag follows the open world: Hell's own lighting and its roofed sky.
    const bool hell = world.dimension == sky::kHell;
    d.k = cpu_curvature_coefficient(world.moon, world.circumference, hell, 0.0f, eye.y);

    d.block = std::make_unique<Frame>();
    std::memset(static_cast<void*>(d.block.get()), 0, sizeof(Frame));
    Frame& frame = *d.block;
    const std::optional<CurvatureRotation> bending = world_curvature_rotation(world.curvature);
    d.camera = camera_matrices(camera_projection(scene.fov_y, settings.width, settings.height),
                               camera_view(eye, scene.target), world_bending(bending));
    d.sun = planet_curvature(world.curvature.world, raw_sun_direction(day_clock), eye);
    d.light = shadow_light_direction(d.sun);
    ShadowInputs shadow_in{eye,
                           d.light,
                           scene.now,
                           settings.near_uploads,
                           settings.software,
                           settings.far_shadow_texels,
                           settings.far_uploads};
    d.far_shadow_rebuilt = update_far_shadow(d.history.far_shadow, shadow_in);
    glm::vec3 direction = scene.target - eye;
    if (glm::dot(direction, direction) > 0.0f) direction = glm::normalize(direction);

    frame.view_projection = d.camera.view_projection;
    frame.inverse_view_projection = d.camera.inverse_view_projection;
    frame.eye_time = glm::vec4(eye, day_clock);
    frame.sun = glm::vec4(d.sun, settings.sun_w);
    frame.scene =
        glm::vec4(settings.view.view_distance, float(settings.width), float(settings.height), scene.camera_w);
    // The lights: the held chunks' lanterns with the carriers' lights first, the rest pooled far.
    world::ResidentLights resident;
    resident.chunks.reserve(chunks.size());
    for (const auto& [key, chunk] : chunks)
        resident.chunks.emplace_back(key, &chunk.light);
    const FrameLights lights =
        frame_lights({&resident, scene.instances, settings.known_lanterns, settings.far_light_clusters, eye,
                      settings.view.view_distance, settings.lighting_control});
    std::copy(lights.lanterns.begin(), lights.lanterns.end(), frame.lanterns);
    std::copy(lights.far.slots.begin(), lights.far.slots.end(), frame.far_lights);
    d.active_lanterns = lights.active_lanterns;
    d.far_lights = lights.far.count;
    d.handheld_lantern = lights.handheld_lantern;
    frame.tone = frame_tone({0, scene.state_byte, false, settings.software, settings.light_diag,
                             lights.active_lanterns, settings.lighting_control, settings.lamp_light_mode});
    frame.camera_light = glm::vec4(settings.view.far_distance, settings.wave_mode,
                                   exposure_step(d.history.camera_sample, eye, direction, scene.now),
                                   float(settings.lighting_control));
    frame.sky_origin =
        glm::vec4(0.0f, 0.0f, 0.0f, sky_origin_world_code(hell, world.moon, world.overworld_circumference));
    frame.weather = settings.sky.enabled ? glm::vec4(settings.sky.weather[0], settings.sky.weather[1],
                                                     settings.sky.weather[2], settings.sky.weather[3])
                                         : glm::vec4(0.25f, 0.0f, 0.0f, 0.0f);
    frame.moon = glm::vec4(moon_direction(d.sun), float(settings.lamp_light_mode));
    const auto feet = update_footprints(d.history.footprints, scene.foot, scene.now);
    std::copy(feet.begin(), feet.end(), frame.footprint);
    if (world.moon)
        fill_airless_daylight(frame, d.sun);
    else
        fill_daylight(frame, d.sun);
    if (settings.moon_relief && !world.moon)
        frame.solar_transmittance.w = moon_relief_id(moon_direction(d.sun), eye);
    std::vector<glm::vec3> translations;
    translations.reserve(scene.parts.size());
    for (const PosedPart& p : scene.parts)
        translations.emplace_back(p.model[3]);
    const auto occluders = build_occluders(translations, eye);
    std::copy_n(occluders.begin(), std::size(frame.occluders), frame.occluders);
    frame.waves = glm::vec4(world.wave_strength, world.wave_clock, settings.water_readout, 0.0f);
    // A planet's ground blocks share their tiles with the Moon's; its body byte (the planet kind
    // + 2) picks the planet's own pages.
    const uint8_t planet_body = world.dimension < 8 ? uint8_t(world.dimension + 2) : 0;
    frame.space = frame_space(0.0f, 0, false, world.moon || planet_body != 0, planet_body);
    std::copy(scene.hulls.begin(), scene.hulls.end(), frame.hulls);
    frame.globe =
        glm::vec4(globe_curvature(world.moon, world.circumference), float(settings.fallback_tints), 0.0f);
    BodyInputs body_in;
    body_in.moon = world.moon;
    body_in.foot = scene.foot;
    body_in.camera = eye;
    const auto body = frame_body(body_in, world.curvature);
    frame.body[0] = body[0];
    frame.body[1] = body[1];
    // Near the sky Moon the sky draws it as a ball at its place, in place of its disc.
    if (const auto ball = sky_moon_ball(world.dimension, curvature_space_position(world.curvature))) {
        frame.body[0] = *ball;
        // A probe capture of the ball (the probe switch on) draws it flat magenta, so that its
        // pixels can be told from everything else in the image.
        frame.body[1] = glm::vec4(probe_switch() ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f);
        frame.globe.z = sky_moon_ball_code(true, settings.moon_relief);
    }

    DrawLists& draws = d.draws;
    draws.visible = cull_chunks(chunks, frustum_planes(d.camera.view_projection), eye, d.k, d.in_space);
    // The ground of the resident disc of chunks around the eye hides the chunks and parts wholly
    // behind it.
    const int32_t eye_cx = int32_t(std::floor(eye.x / 24.0f)), eye_cz = int32_t(std::floor(eye.z / 24.0f));
    const int32_t cover = near_cover_radius(
        [&](int32_t cx, int32_t cz) {
            return chunks.contains(world::ChunkKey{cx, cz});
        },
        eye_cx, eye_cz, settings.view.radius);
    if (!d.in_space) draws.ground = near_ground_squares(chunks, eye_cx, eye_cz, cover);
    draws.ground_cx = eye_cx;
    draws.ground_cz = eye_cz;
    draws.ground_cover = d.in_space ? -1 : cover;
    const std::vector<FarGroundSquare>& ground = draws.ground;
    draws.visible = chunks_in_sight(std::move(draws.visible), ground, eye, d.k, settings.hide_floors);
    // The depth of the near ground hides what lies wholly behind it. A bent world moves the drawn
    // ground off the boxes the depth is made of, so there nothing is left out.
    if (settings.hide_behind_land && !d.in_space && d.k == 0.0f && !bending) {
        draws.land = d.history.land
                         ? cached_land_depth(*d.history.land, d.camera.view_projection, eye, settings.width,
                                             settings.height, chunks, eye_cx, eye_cz, cover)
                         : land_depth(d.camera.view_projection, eye, settings.width, settings.height, chunks,
                                      eye_cx, eye_cz, cover);
        // Their triangles count as left out.
        std::erase_if(draws.visible, [&](const VisibleChunk& v) {
            if (!land_hides(draws.land, chunk_reach(*v.chunk))) return false;
            draws.terrain_triangles += v.chunk->packed.ranges[0].index_count / 3;
            return true;
        });
    }
    for (const VisibleChunk& v : draws.visible) {
        const ChunkGpu& c = *v.chunk;
        const DrawRange& t = c.packed.ranges[0];
        draws.terrain_triangles += t.index_count / 3;
        if (t.index_count == 0 || !c.buffer) continue;
        const FaceRanges turned =
            visible_face_ranges(t.index_count, c.face_starts, c.face_slices, c.packed.box,
                                {eye.x, eye.y, eye.z}, d.k, v.hidden_floor);
        draws.terrain.push_back(
            {&c, d.history.terrain
                     ? kept_ranges_past_land(*d.history.terrain, turned, c, draws.land, &v.horizon)
                     : ranges_past_land(turned, c, draws.land, &v.horizon)});
    }
    if (d.history.terrain) end_kept_ranges_frame(*d.history.terrain);
    if (!d.in_space) {
        if (d.far_shadow_rebuilt)
            draws.far_shadow = shadow_casters(chunks, d.history.far_shadow.matrix, d.light);
    }
    const auto models_start = std::chrono::steady_clock::now();
    // The drawn parts: the scene's, its light carriers and the held chunks' torches and lanterns.
    std::vector<PosedPart> parts = scene.parts;
    for (const world::ShapeInstance& i : scene.instances)
        parts.push_back(world::instance_part(i));
    const float projection_scale = float(settings.height) / (2.0f * std::tan(scene.fov_y / 2.0f));
    const size_t before_lamps = parts.size();
    d.detailed_lanterns = gather_lantern_poses(resident, eye, 16.0f + settings.view.view_distance,
                                               projection_scale, settings.software, float(scene.now), parts);
    for (size_t i = before_lamps; i < parts.size(); ++i)
        d.fixture_shapes.push_back(parts[i].shape);
    // Only frames with parts need the shape boxes (and so the atlas).
    static const std::vector<models::ShapeBox> no_bounds;
    const bool any_parts = !parts.empty();
    const std::vector<models::ShapeBox>& bounds = any_parts ? models::shape_bounds() : no_bounds;
    // The still near map keeps its contents while its model casters stay within a texel (a tree
    // its sway) of where it drew them; the moving casters go to the live map over it.
    ShadowCache& near = d.history.near_shadow;
    const bool near_was_valid = near.valid;
    const glm::mat4 near_before = near.matrix;
    // A map drawn afresh (the first time, or after a reset for another scene) forgets its casters.
    if (!near_was_valid) {
        near.casters.clear();
        near.moving_kinds.clear();
    }
    shadow_in.texels = settings.near_shadow_texels;
    const bool near_moved = update_near_shadow(near, shadow_in);
    frame.sun_projection = near.matrix;
    frame.far_sun_projection = d.history.far_shadow.matrix;
    d.models = prepare_model_instances(
        parts, scene.selection, eye, any_parts ? std::optional<glm::mat4>(near.matrix) : std::nullopt, bounds,
        near_shadow_size(settings.software), d.camera.view_projection, d.k, ground, &chunks,
        draws.land.far.empty() ? nullptr : &draws.land,
        any_parts && settings.coarse_parts ? PartLevels{&models::shape_levels(), &part_level_state()}
                                           : PartLevels{},
        settings.shape_weights);
    sort_near_shadow_casters(
        d, near_moved, near_was_valid ? &near_before : nullptr, scene.now,
        2.0f * near_shadow_extent(settings.software) / float(shadow_in.texels), bounds,
        [ground = WholeGround{chunks}](int32_t x, int32_t z) mutable { return ground(x, z); });
    d.models_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - models_start).count();
    if (!d.in_space && d.near_shadow_rebuilt)
        draws.near_shadow = shadow_casters(chunks, near.matrix, d.light);

    // Plants are drawn up to the plant distance of the default detail setting.
    const float detail = 1.0f;
    const float limit = settings.software ? 34.0f : 54.0f * detail;
    while (draws.plant_chunks < draws.visible.size() &&
           draws.visible[draws.plant_chunks].distance2 < limit * limit)
        ++draws.plant_chunks;
    const Frustum camera_frustum = frustum_planes(d.camera.view_projection);
    // The land depth is empty where nothing may be left out behind it (a bent world, space).
    const LandDepth* land = draws.land.far.empty() ? nullptr : &draws.land;
    draws.plants = plant_draws(draws.visible, draws.plant_chunks, camera_frustum, eye, d.k, ground, land);
    if (!d.in_space)
        draws.grass = grass_draws(draws.visible, camera_frustum, eye, d.k, settings.detail,
                                  settings.reduced_grass, ground, frame.footprint, land);
    return d;
}

}  // namespace mf::gpu
