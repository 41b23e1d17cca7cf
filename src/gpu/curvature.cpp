#include "gpu/curvature.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <mutex>
#include <numbers>

namespace mf::gpu {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct RoundWorld {
    float circumference;
    glm::vec3 centre;
};

constexpr RoundWorld moon_world{6288.0f, {2600.0f, 6000.0f, -3400.0f}};
// Planet kinds 0–4: circumference of the block world and the body's centre in space. The
// centres are the solar system's planet table rows; kinds 5–7 are flat.
constexpr std::array<RoundWorld, 5> planet_worlds{{
    {8784.0f, {-9000.0f, 23000.0f, 7000.0f}},
    {7248.0f, {4000.0f, 28000.0f, 15000.0f}},
    {7872.0f, {-14000.0f, 30000.0f, -9000.0f}},
    {6912.0f, {9000.0f, 21000.0f, -15000.0f}},
    {6288.0f, {13000.0f, 12000.0f, 6000.0f}},
}};

// Sky bodies of the solar system in space (centre, radius), for the body lookup in flight.
struct SkyBody {
    glm::vec3 centre;
    float radius;
};
constexpr std::array<SkyBody, 8> sky_bodies{{
    {{-9000.0f, 23000.0f, 7000.0f}, 1412.0f},
    {{4000.0f, 28000.0f, 15000.0f}, 1190.0f},
    {{-14000.0f, 30000.0f, -9000.0f}, 1293.0f},
    {{9000.0f, 21000.0f, -15000.0f}, 1134.0f},
    {{13000.0f, 12000.0f, 6000.0f}, 1021.0f},
    {{0.0f, 12000.0f, 0.0f}, 11500.0f},
    {{17000.0f, 25000.0f, -3000.0f}, 3000.0f},
    {{-23000.0f, 22000.0f, 9000.0f}, 2200.0f},
}};

std::atomic<bool> g_moon{false};
std::atomic<uint8_t> g_planet_byte{0};

struct State {
    std::mutex lock;
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 pivot{0.0f};
    glm::vec3 space{0.0f};
    bool has_space = false;
};

State& state() {
    static State s;
    return s;
}

std::optional<RoundWorld> current_round_world() {
    if (g_moon.load(std::memory_order_relaxed)) return moon_world;
    const uint8_t b = g_planet_byte.load(std::memory_order_relaxed);
    if (b >= 2 && b - 2 < static_cast<int>(planet_worlds.size())) return planet_worlds[b - 2];
    return std::nullopt;
}

float radius_of(const RoundWorld& w) {
    return w.circumference / (2.0f * pi);
}

const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};

// Spherical interpolation along the shorter arc; normalised lerp when the two nearly agree.
glm::quat slerp_short(glm::quat a, glm::quat b, float s) {
    float dot = glm::dot(a, b);
    if (dot < 0.0f) {
        b = -b;
        dot = -dot;
    }
    if (dot > 0.9999999f) return glm::normalize(a * (1.0f - s) + b * s);
    const float angle = std::acos(std::min(dot, 1.0f));
    const float sin_angle = std::sin(angle);
    const float wa = std::sin((1.0f - s) * angle) / sin_angle;
    const float wb = std::sin(s * angle) / sin_angle;
    return glm::normalize(a * wa + b * wb);
}

struct Bent {
    float d;
    float theta;
};

Bent bend(const glm::vec3& p, float radius) {
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    return {d, std::min(d / radius, pi)};
}

SpacePlacement place(const RoundWorld& w, const glm::vec3& p) {
    const float r = radius_of(w);
    const Bent b = bend(p, r);
    glm::vec3 offset(0.0f, r + p.y, 0.0f);
    if (b.d >= 0.0001f) {
        const float s = std::sin(b.theta);
        offset = (r + p.y) * glm::vec3(s * p.x / b.d, std::cos(b.theta), s * p.z / b.d);
    }
    return {glm::vec4(w.centre + offset, 1.0f), curvature_local_rotation(p, r, false)};
}

}  // namespace

void set_current_world(bool moon, uint8_t planet_byte) {
    g_moon.store(moon, std::memory_order_relaxed);
    g_planet_byte.store(planet_byte, std::memory_order_relaxed);
}

bool current_world_is_moon() {
    return g_moon.load(std::memory_order_relaxed);
}
uint8_t current_planet_byte() {
    return g_planet_byte.load(std::memory_order_relaxed);
}

std::optional<float> round_world_radius() {
    const auto w = current_round_world();
    if (!w) return std::nullopt;
    return radius_of(*w);
}

std::optional<glm::vec3> round_world_centre() {
    const auto w = current_round_world();
    if (!w) return std::nullopt;
    return w->centre;
}

glm::quat curvature_local_rotation(const glm::vec3& p, float radius, bool blend) {
    const Bent b = bend(p, radius);
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (b.d >= 0.0001f) {
        const float s = std::sin(b.theta);
        up = glm::vec3(s * p.x / b.d, std::cos(b.theta), s * p.z / b.d);
    }
    glm::quat q = identity;
    if (up.y < -0.99999976f) {
        q = glm::quat(0.0f, 0.0f, 0.0f, 1.0f);  // half turn about z
    } else if (up.y <= 0.99999976f) {
        q = glm::normalize(glm::quat(1.0f + up.y, up.z, 0.0f, -up.x));
    }
    if (!blend) return q;
    const float t = std::clamp((p.y - 100.0f) / 160.0f, 0.0f, 1.0f);
    return slerp_short(identity, q, t * t * (3.0f - 2.0f * t));
}

void record_curvature_arrival(const glm::vec3& p) {
    const auto w = current_round_world();
    if (!w) return;
    const float r = radius_of(*w);
    const glm::quat q =
        glm::conjugate(curvature_local_rotation(p, r, true)) * curvature_local_rotation(p, r, false);
    State& s = state();
    std::lock_guard guard(s.lock);
    s.orientation = q;
    s.pivot = p;
}

std::optional<CurvatureRotation> world_curvature_rotation() {
    const auto w = current_round_world();
    if (!w) return std::nullopt;
    State& s = state();
    std::lock_guard guard(s.lock);
    const glm::quat q = curvature_local_rotation(s.pivot, radius_of(*w), true) * s.orientation;
    const float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    if (!(angle > 0.00001f)) return std::nullopt;
    return CurvatureRotation{q, s.pivot};
}

std::optional<glm::vec3> curvature_space_position() {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.has_space) return std::nullopt;
    return s.space;
}

std::optional<SpacePlacement> round_world_point(const glm::vec3& p) {
    const auto w = current_round_world();
    if (!w) return std::nullopt;
    return place(*w, p);
}

glm::vec3 planet_curvature(const glm::vec3& direction, const glm::vec3& camera) {
    const auto w = current_round_world();
    if (!w) return direction;
    return glm::conjugate(curvature_local_rotation(camera, radius_of(*w), false)) * direction;
}

void ease_curvature(float dt, const glm::vec3& camera) {
    const auto w = current_round_world();
    State& s = state();
    std::lock_guard guard(s.lock);
    s.has_space = true;
    if (!w) {
        s.orientation = identity;
        s.space = camera;
        return;
    }
    const float f = 1.0f - std::exp(-std::max(dt, 0.0f) / 1.1f);
    s.orientation = slerp_short(s.orientation, identity, f);
    s.pivot = camera;
    s.space = glm::vec3(place(*w, camera).position);
}

BodyNear body_near_point(const glm::vec3& world_position, const glm::vec3& space_position) {
    (void)world_position;
    BodyNear out;
    if (current_round_world()) return out;
    constexpr float margin = 4000.0f;
    for (size_t i = 0; i < sky_bodies.size(); ++i) {
        const SkyBody& b = sky_bodies[i];
        const float distance = glm::distance(space_position, b.centre);
        if (distance > b.radius + margin) continue;
        const glm::vec3 dir = distance > 0.0f ? (b.centre - space_position) / distance : glm::vec3(0.0f);
        out.kind = static_cast<uint8_t>(i);
        out.placement[0] = glm::vec4(b.centre, b.radius);
        out.placement[1] = glm::vec4(dir, distance);
        return out;
    }
    return out;
}

std::array<glm::vec4, 2> frame_body(const BodyInputs& in) {
    std::array<glm::vec4, 2> out{};
    if (in.moon) {
        if (const auto placed = round_world_point(in.foot.value_or(in.camera))) {
            out[0] = placed->position;
            const glm::quat& q = placed->orientation;
            out[1] = glm::vec4(q.x, q.y, q.z, q.w);
        }
        return out;
    }
    if (!in.space || in.hell) return out;
    const auto space = curvature_space_position();
    if (!space) return out;
    const BodyNear body = body_near_point(in.camera, *space);
    // The eight planet kinds form one class; every other kind is a class of its own.
    auto class_of = [](uint8_t kind) { return kind < 8 ? 0 : 1 + static_cast<int>(kind); };
    const bool same_class = class_of(body.kind) == class_of(in.latched_kind);
    if (body.kind != 255 && in.latched_kind != 255 && same_class &&
        (body.kind == in.latched_kind || class_of(body.kind) != 0)) {
        out[0] = body.placement[0];
        out[1] = body.placement[1];
    }
    return out;
}

void reset_curvature() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.orientation = identity;
    s.pivot = glm::vec3(0.0f);
    s.space = glm::vec3(0.0f);
    s.has_space = false;
}

}  // namespace mf::gpu
