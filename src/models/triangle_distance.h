#pragma once
// The squared distance from a point to a triangle, found by the region of the triangle's plane the
// point lies over: a corner's, an edge's or the face's. A triangle without area answers its
// nearest corner.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace mf::models {

template <class V>
typename V::value_type point_triangle_distance2(const V& p, const V& a, const V& b, const V& c) {
    using T = typename V::value_type;
    const V ab = b - a, ac = c - a, ap = p - a;
    const T d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    auto d2of = [&](const V& q) { return glm::dot(p - q, p - q); };
    if (d1 <= T(0) && d2 <= T(0)) return d2of(a);
    const V bp = p - b;
    const T d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= T(0) && d4 <= d3) return d2of(b);
    const T vc = d1 * d4 - d3 * d2;
    if (vc <= T(0) && d1 >= T(0) && d3 <= T(0)) return d2of(a + ab * (d1 / (d1 - d3)));
    const V cp = p - c;
    const T d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= T(0) && d5 <= d6) return d2of(c);
    const T vb = d5 * d2 - d1 * d6;
    if (vb <= T(0) && d2 >= T(0) && d6 <= T(0)) return d2of(a + ac * (d2 / (d2 - d6)));
    const T va = d3 * d6 - d5 * d4;
    if (va <= T(0) && (d4 - d3) >= T(0) && (d5 - d6) >= T(0))
        return d2of(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const T denom = va + vb + vc;
    if (!(std::abs(denom) > T(0))) return std::min({d2of(a), d2of(b), d2of(c)});
    const T v = vb / denom, w = vc / denom;
    return d2of(a + ab * v + ac * w);
}

}  // namespace mf::models
