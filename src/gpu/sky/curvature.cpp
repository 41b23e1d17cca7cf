#include "gpu/sky/curvature.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "sky/sky_bodies.h"

namespace mf::gpu {

namespace {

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

float radius_of(const RoundWorld& w) {
    return w.circumference / base::kTwoPi;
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

// The globe's mappings are the sky's own.
glm::vec3 globe_normal(float x, float z, float r) {
    return sky::globe_normal(x, z, r);
}

glm::quat arc(const glm::vec3& n) {
    return sky::arc_from_up(n);
}

SpacePlacement place(const RoundWorld& w, const glm::vec3& p) {
    const sky::SpherePlacement s = sky::surface_to_sphere(w.centre, radius_of(w), p);
    return {glm::vec4(s.position, 1.0f), s.rotation};
}

}  // namespace

std::optional<RoundWorld> round_world_of(bool moon, uint8_t planet_byte) {
    if (moon) return moon_world;
    if (planet_byte >= 2 && planet_byte - 2 < static_cast<int>(planet_worlds.size()))
        return planet_worlds[planet_byte - 2];
    return std::nullopt;
}

std::optional<RoundWorld> round_world_of_kind(uint8_t world_kind) {
    constexpr uint8_t moon_kind = 11;
    if (world_kind == moon_kind) return moon_world;
    if (world_kind < planet_worlds.size()) return planet_worlds[world_kind];
    return std::nullopt;
}

float round_world_radius(const RoundWorld& world) {
    return radius_of(world);
}

glm::quat curvature_local_rotation(const glm::vec3& p, float radius, bool blend) {
    const glm::quat q = arc(globe_normal(p.x, p.z, radius));
    if (!blend) return q;
    const float t = std::clamp((p.y - 100.0f) / 160.0f, 0.0f, 1.0f);
    return slerp_short(identity, q, t * t * (3.0f - 2.0f * t));
}

void record_curvature_arrival(CurvatureState& s, const glm::vec3& p) {
    if (!s.world) return;
    const float r = radius_of(*s.world);
    s.orientation =
        glm::conjugate(curvature_local_rotation(p, r, true)) * curvature_local_rotation(p, r, false);
    s.pivot = p;
}

std::optional<CurvatureRotation> world_curvature_rotation(const CurvatureState& s) {
    if (!s.world) return std::nullopt;
    const glm::quat q = curvature_local_rotation(s.pivot, radius_of(*s.world), true) * s.orientation;
    const float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    if (!(angle > 0.00001f)) return std::nullopt;
    return CurvatureRotation{q, s.pivot};
}

std::optional<glm::vec3> curvature_space_position(const CurvatureState& s) {
    if (!s.has_space) return std::nullopt;
    return s.space;
}

std::optional<SpacePlacement> round_world_point(const std::optional<RoundWorld>& world, const glm::vec3& p) {
    if (!world) return std::nullopt;
    return place(*world, p);
}

glm::vec3 planet_curvature(const std::optional<RoundWorld>& world, const glm::vec3& direction,
                           const glm::vec3& camera) {
    if (!world) return direction;
    return glm::conjugate(curvature_local_rotation(camera, radius_of(*world), false)) * direction;
}

void ease_curvature(CurvatureState& s, float dt, const glm::vec3& camera) {
    s.has_space = true;
    if (!s.world) {
        s.orientation = identity;
        s.space = camera;
        return;
    }
    const float f = 1.0f - std::exp(-std::max(dt, 0.0f) / 1.1f);
    s.orientation = slerp_short(s.orientation, identity, f);
    s.pivot = camera;
    s.space = glm::vec3(place(*s.world, camera).position);
}

BodyNear body_near_point(const std::optional<RoundWorld>& world, const glm::vec3& world_position,
                         const glm::vec3& space_position) {
    (void)world_position;
    BodyNear out;
    if (world) return out;
    constexpr float margin = 4000.0f;
    for (size_t i = 0; i < sky_bodies.size(); ++i) {
        const SkyBody& b = sky_bodies[i];
        const float distance = glm::distance(space_position, b.centre);
        if (distance > b.radius + margin) continue;
        out.kind = static_cast<uint8_t>(i);
        out.placement[0] = glm::vec4(b.centre, b.radius);
        // A walkable planet's surface faces the viewer as its flat world turned by this rotation.
        out.placement[1] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        if (i < planet_worlds.size()) {
            const RoundWorld& w = planet_worlds[i];
            const BodySphere sphere{w.centre, radius_of(w), static_cast<int32_t>(w.circumference),
                                    static_cast<uint8_t>(i)};
            const glm::quat q = body_direction(sphere, space_position, space_position).rotation;
            out.placement[1] = glm::vec4(q.x, q.y, q.z, q.w);
        }
        return out;
    }
    return out;
}

std::array<glm::vec4, 2> frame_body(const BodyInputs& in, const CurvatureState& curvature) {
    std::array<glm::vec4, 2> out{};
    if (in.moon) {
        if (const auto placed = round_world_point(curvature.world, in.foot.value_or(in.camera))) {
            out[0] = placed->position;
            const glm::quat& q = placed->orientation;
            out[1] = glm::vec4(q.x, q.y, q.z, q.w);
        }
        return out;
    }
    if (!in.space || in.hell) return out;
    const auto space = curvature_space_position(curvature);
    if (!space) return out;
    const BodyNear body = body_near_point(curvature.world, in.camera, *space);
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

BodyView body_direction(const BodySphere& body, const glm::vec3& anchor, const glm::vec3& eye) {
    const float r = body.radius;
    const glm::vec3 v = anchor - body.centre;
    const float l = glm::length(v);
    const float inverse = 1.0f / l;
    const glm::vec3 u = std::isfinite(inverse) && inverse > 0.0f ? v * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
    // The anchor's place on the body's flat world: its bearing from the pole, its arc as distance.
    const float theta = std::acos(std::clamp(u.y, -1.0f, 1.0f));
    const float m = std::sqrt(u.x * u.x + u.z * u.z);
    glm::vec2 w(0.0f);
    if (m < 0.000001f) {
        if (!(u.y > 0.0f)) w = glm::vec2(base::kPi * r, 0.0f);
    } else {
        w = glm::vec2(u.x, u.z) / m * theta * r;
    }
    const glm::vec3 n = globe_normal(w.x, w.y, r);
    const glm::quat q = arc(n);
    const glm::vec3 surface = body.centre + n * l;
    const glm::vec3 local = glm::conjugate(q) * (eye - surface);
    BodyView out;
    out.position = {w.x + local.x, l - r + local.y, w.y + local.z};
    out.rotation = q;
    const int64_t id =
        body.place < 8 ? int64_t(body.period) + (int64_t(body.place) + 1) * 65536 : body.period;
    out.packed_id = probe_switch() ? -static_cast<float>(id) : static_cast<float>(id);
    return out;
}

namespace {
std::atomic<uint8_t> probe_switch_byte{0};
}

void set_probe_switch(bool on) {
    probe_switch_byte.store(on ? 1 : 0);
}

bool probe_switch() {
    return probe_switch_byte.load() != 0;
}

}  // namespace mf::gpu
