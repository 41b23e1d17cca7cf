#pragma once
// Flat-shaded solids the part generators share: boxes through a frame and closed prisms along a
// segment, built from one-sided quads.
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "rig.h"

namespace mf::modelgen {

inline constexpr float kPi = 3.14159265f;

// A box through the frame (o, x, y, z): corners o ± x ± y ± z.
inline void frame_box(Mesh& m, glm::vec3 o, glm::vec3 x, glm::vec3 y, glm::vec3 z, glm::vec3 shade) {
    const auto p = [&](float a, float b, float c) { return o + a * x + b * y + c * z; };
    quad(m, p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), shade);  // −z
    quad(m, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), shade);      // +z
    quad(m, p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), shade);  // −x
    quad(m, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), shade);      // +x
    quad(m, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), shade);      // +y
    quad(m, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), shade);  // −y
}

// An axis-aligned box from lo to hi.
inline void box(Mesh& m, glm::vec3 lo, glm::vec3 hi, glm::vec3 shade) {
    const glm::vec3 c = 0.5f * (lo + hi), h = 0.5f * (hi - lo);
    frame_box(m, c, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, h.z}, shade);
}

// A closed prism of `sides` from a to b, radius r0 at a and r1 at b; nothing when a is b.
inline void tube(Mesh& m, glm::vec3 a, glm::vec3 b, float r0, float r1, int sides, glm::vec3 shade) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (len <= 0.0f) return;
    const glm::vec3 w = d / len;
    const glm::vec3 helper = std::abs(w.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, w)), v = glm::cross(w, u);
    const auto ring = [&](glm::vec3 c, float r, int k) {
        const float t = 2.0f * kPi * float(k) / float(sides) + kPi / float(sides);
        return c + r * (std::cos(t) * u + std::sin(t) * v);
    };
    for (int k = 0; k < sides; ++k) {
        quad(m, ring(a, r0, k), ring(a, r0, k + 1), ring(b, r1, k + 1), ring(b, r1, k), shade);
        quad(m, a, a, ring(a, r0, k + 1), ring(a, r0, k), shade);
        quad(m, b, b, ring(b, r1, k), ring(b, r1, k + 1), shade);
    }
}

}  // namespace mf::modelgen
