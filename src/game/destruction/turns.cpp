#include "game/destruction/turns.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace mf::game {
namespace {

glm::quat to_glm(const Quat& q) {
    return glm::quat(q[3], q[0], q[1], q[2]);
}
Quat from_glm(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

glm::vec3 rotate_by(const Quat& q, glm::vec3 v) {
    return to_glm(q) * v;
}

Quat turn_by_spin(const Quat& q, glm::vec3 spin, float dt) {
    const float rate = glm::length(spin);
    glm::quat r = to_glm(q);
    if (rate > 1e-9f && std::isfinite(rate)) r = glm::angleAxis(rate * dt, spin / rate) * r;
    const float n = glm::length(r);
    if (!(n > 1e-12f) || !std::isfinite(n)) return q;
    return from_glm(r / n);
}

Quat quat_from_euler(glm::vec3 a) {
    const glm::quat qx = glm::angleAxis(a.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(a.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(a.z, glm::vec3(0, 0, 1));
    return from_glm(glm::normalize(qz * qy * qx));
}

Quat heading_only(const Quat& q) {
    const glm::vec3 f = to_glm(q) * glm::vec3(0.0f, 0.0f, 1.0f);
    const float yaw = std::atan2(f.x, f.z);
    return from_glm(glm::angleAxis(std::isfinite(yaw) ? yaw : 0.0f, glm::vec3(0, 1, 0)));
}

Quat slerp_quat(const Quat& a, const Quat& b, float t) {
    glm::quat qa = to_glm(a), qb = to_glm(b);
    float d = glm::dot(qa, qb);
    if (d < 0.0f) {
        qb = -qb;
        d = -d;
    }
    if (d > 0.9995f) return from_glm(glm::normalize(qa + t * (qb - qa)));
    return from_glm(glm::normalize(glm::slerp(qa, qb, t)));
}

Quat aim_basis(glm::vec3 direction, glm::vec3 up) {
    const float len = glm::length(direction);
    const glm::vec3 z = len > 0.0f && std::isfinite(len) ? direction / len : glm::vec3(0.0f, 0.0f, -1.0f);
    glm::vec3 x = glm::cross(up, z);
    if (!(glm::length(x) > 1e-6f))
        x = glm::cross(std::fabs(z.y) > 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0), z);
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    return from_glm(glm::normalize(glm::quat_cast(glm::mat3(x, y, z))));
}

bool finite_quat(const Quat& q) {
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
}

}  // namespace mf::game
