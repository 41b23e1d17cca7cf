#include "gpu/frame.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <mutex>
#include <numbers>
#include <vector>

#include "base/env.h"
#include "gpu/curvature.h"

namespace mf::gpu {

namespace {

constexpr float day_length = 1100.0f;

// t mod 1100 with the remainder wrapped into [0, 1100).
float day_phase(float t) {
    float m = std::fmod(t, day_length);
    if (m < 0.0f) m += day_length;
    if (m >= day_length) m = 0.0f;
    return m;
}

// lookAt degenerates when the light is straight up or down; fall back to +Z as up then.
glm::mat4 light_view(const glm::vec3& eye, const glm::vec3& centre) {
    glm::vec3 dir = centre - eye;
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (glm::length(glm::cross(dir, up)) < 1e-6f * glm::length(dir)) up = glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::lookAtRH(eye, centre, up);
}

int32_t round_i32(float v) {
    return static_cast<int32_t>(std::lround(v));
}

int64_t floor_i64(float v) {
    return static_cast<int64_t>(std::floor(v));
}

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
    const float a = 2.0f * std::numbers::pi_v<float> * f + 0.67f;
    return glm::normalize(glm::vec3(-0.86f * std::cos(a), std::sin(a), 0.51f * std::cos(a)));
}

glm::vec3 moon_direction(const glm::vec3& sun) {
    return glm::normalize(glm::vec3(sun.x + 0.06f, -0.82f * sun.y + 0.12f, -sun.z + 0.18f));
}

glm::vec3 shadow_light_direction(const glm::vec3& sun) {
    return sun.y < -0.05f ? moon_direction(sun) : sun;
}

glm::mat4 shadow_matrix(const glm::vec3& centre, const glm::vec3& light, float extent, uint32_t texels) {
    const glm::mat4 view = light_view(centre + 160.0f * light, centre);
    const glm::vec4 lc = view * glm::vec4(centre, 1.0f);
    // Snapping the centre to whole texels keeps shadow edges still while the camera moves.
    const float texel = 2.0f * extent / static_cast<float>(texels);
    const float sx = std::round(lc.x / texel) * texel;
    const float sy = std::round(lc.y / texel) * texel;
    const glm::mat4 proj = glm::orthoRH_ZO(sx - extent, sx + extent, sy - extent, sy + extent, 0.0f, 320.0f);
    return proj * view;
}

bool update_near_shadow(ShadowCache& cache, const ShadowInputs& in) {
    ShadowKey key;
    key.cx = round_i32(1.6f * in.camera.x);
    key.cy = round_i32(1.6f * in.camera.y);
    key.cz = round_i32(1.6f * in.camera.z);
    key.clock_step = floor_i64(2.0f * day_phase(in.clock));
    key.near_uploads = in.near_uploads;
    key.moving_actors = in.moving_actors;
    key.actor_step = in.moving_actors > 0 ? floor_i64(6.0f * in.clock) : 0;
    const bool every_frame = !in.software_device && in.moving_actors > 0;
    if (cache.valid && cache.key == key && !every_frame) return false;
    const glm::vec3 centre(key.cx / 1.6f, key.cy / 1.6f, key.cz / 1.6f);
    const float extent = in.software_device ? near_shadow_extent_cpu : near_shadow_extent_gpu;
    cache = {true, key, shadow_matrix(centre, in.light, extent, in.texels)};
    return true;
}

bool update_far_shadow(ShadowCache& cache, const ShadowInputs& in) {
    ShadowKey key;
    key.cx = round_i32(in.camera.x / 6.0f);
    key.cy = round_i32(in.camera.y / 6.0f);
    key.cz = round_i32(in.camera.z / 6.0f);
    key.clock_step = floor_i64(1.5f * day_phase(in.clock));
    key.near_uploads = in.near_uploads;
    if (cache.valid && cache.key == key) return false;
    const glm::vec3 centre(key.cx * 6.0f, key.cy * 6.0f, key.cz * 6.0f);
    cache = {true, key, shadow_matrix(centre, in.light, far_shadow_extent, in.texels)};
    return true;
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

float far_distance_for_radius(int32_t radius) {
    if (radius < 5) return 672.0f;
    if (radius < 7) return 896.0f;
    if (radius < 9) return 1344.0f;
    if (radius < 11) return 2048.0f;
    if (radius < 13) return 3072.0f;
    if (radius < 17) return 5120.0f;
    if (radius < 21) return 6400.0f;
    return 8192.0f;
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

float sky_origin_world_code(bool hell, bool moon, float planet_extent) {
    if (hell) return -1.0f;
    if (moon) return -2.0f;
    return planet_extent;
}

glm::vec2 globe_curvature(bool moon, int32_t circumference) {
    if (!moon || circumference <= 0) return glm::vec2(0.0f);
    const float c = static_cast<float>(circumference);
    const float r = c / (2.0f * std::numbers::pi_v<float>);
    return glm::vec2(1.0f / (2.0f * r), c);
}

std::span<const std::byte> weather_block_bytes(std::span<const std::byte> prepared) {
    static const std::array<std::byte, sizeof(WeatherBlock)> zeros{};
    if (prepared.size() == sizeof(WeatherBlock)) return prepared;
    return zeros;
}

glm::vec4 frame_tone(const ToneInputs& in) {
    const float x = (in.renderer_value == 43 || in.renderer_value == 50) ? 0.0f : 1.0f;
    const float y = in.renderer_flag ? 2.0f : static_cast<float>(in.state_byte);
    const float z = (in.software_device ? 1.0f : 0.0f) + 2.0f * static_cast<float>(in.light_diag);
    const float w = (in.dimension & 6) == 2 ? 0.0f : static_cast<float>(in.light_count);
    return {x, y, z, w};
}

glm::vec4 frame_space(float value, uint32_t bits, bool active, bool moon, uint8_t body) {
    const float w = moon ? static_cast<float>(body == 0 ? 1 : body) : 0.0f;
    return {value, std::bit_cast<float>(bits), active && value > 0.0f ? 1.0f : 0.0f, w};
}

namespace {
struct HullRegistry {
    std::mutex lock;
    HullList hulls{};
};
HullRegistry& hull_registry() {
    static HullRegistry r;
    return r;
}
}  // namespace

void publish_hulls(const HullList& hulls) {
    HullRegistry& r = hull_registry();
    std::lock_guard guard(r.lock);
    r.hulls = hulls;
}

HullList read_hulls() {
    HullRegistry& r = hull_registry();
    std::lock_guard guard(r.lock);
    return r.hulls;
}

uint32_t light_diag_mode() {
    static const uint32_t mode = [] {
        const auto v = base::env_once("MORROWFEN_LIGHT_DIAG");
        uint32_t n = 0;
        if (!v) return n;
        const auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec != std::errc() || ptr != v->data() + v->size()) return 0u;
        return n;
    }();
    return mode;
}

}  // namespace mf::gpu
