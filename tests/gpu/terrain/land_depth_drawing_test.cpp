// The land depth's drawing against a plain one: every face of every box clipped and projected the
// same way, then each row of tile corners and each pixel row bounded by dividing out every edge,
// and each tile given its depth one at a time. The drawing skips what nearer ground already took
// and goes several tiles at a time; what it writes must be the same bits, tile for tile and pixel
// for pixel, whatever the order the boxes come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/land_depth.h"

namespace {

using mf::gpu::Box3;
using mf::gpu::LandDepth;

namespace plain_drawing {

struct Clip {
    double x, y, w;
};
struct Tile {
    double u, v, inv_w;
};
constexpr double kGuard = 1.25;
constexpr std::array<std::array<double, 4>, 5> kCuts{{{0.0, 0.0, 1.0, -double(mf::gpu::near_plane)},
                                                      {1.0, 0.0, kGuard, 0.0},
                                                      {-1.0, 0.0, kGuard, 0.0},
                                                      {0.0, 1.0, kGuard, 0.0},
                                                      {0.0, -1.0, kGuard, 0.0}}};

std::vector<Clip> clip(std::vector<Clip> poly) {
    for (const auto& cut : kCuts) {
        const auto dist = [&](const Clip& p) { return cut[0] * p.x + cut[1] * p.y + cut[2] * p.w + cut[3]; };
        if (std::all_of(poly.begin(), poly.end(), [&](const Clip& p) { return dist(p) >= 0.0; })) continue;
        std::vector<Clip> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Clip& a = poly[i];
            const Clip& b = poly[(i + 1) % poly.size()];
            const double da = dist(a), db = dist(b);
            if (da >= 0.0) out.push_back(a);
            if ((da >= 0.0) != (db >= 0.0)) {
                const double t = da / (da - db);
                out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.w + t * (b.w - a.w)});
            }
        }
        if (out.size() < 3) return {};
        poly = out;
    }
    return poly;
}

void draw_face(LandDepth& d, const std::vector<Clip>& face) {
    const std::vector<Clip> c = clip(face);
    if (c.size() < 3) return;
    const int n = int(c.size());
    std::vector<Tile> p;
    double farthest = 0.0;
    for (const Clip& q : c) {
        p.push_back({(q.x / q.w + 1.0) * 0.5 * d.columns, (q.y / q.w + 1.0) * 0.5 * d.rows, 1.0 / q.w});
        farthest = std::max(farthest, q.w);
    }
    double area = 0.0;
    for (int i = 0; i < n; ++i)
        area += p[size_t(i)].u * p[size_t((i + 1) % n)].v - p[size_t((i + 1) % n)].u * p[size_t(i)].v;
    if (!(std::fabs(area) > 1e-9)) return;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    int bj = 1, bk = 2;
    double best = 0.0;
    for (int j = 1; j < n; ++j)
        for (int k = j + 1; k < n; ++k) {
            const double s = std::fabs((p[size_t(j)].u - p[0].u) * (p[size_t(k)].v - p[0].v) -
                                       (p[size_t(k)].u - p[0].u) * (p[size_t(j)].v - p[0].v));
            if (s > best) best = s, bj = j, bk = k;
        }
    if (!(best > 1e-9)) return;
    const Tile &a = p[0], &b = p[size_t(bj)], &e = p[size_t(bk)];
    const double det = (b.u - a.u) * (e.v - a.v) - (e.u - a.u) * (b.v - a.v);
    const double gu = ((b.inv_w - a.inv_w) * (e.v - a.v) - (e.inv_w - a.inv_w) * (b.v - a.v)) / det;
    const double gv = ((e.inv_w - a.inv_w) * (b.u - a.u) - (b.inv_w - a.inv_w) * (e.u - a.u)) / det;
    const int32_t cols = int32_t(d.columns), rows = int32_t(d.rows);
    double v0 = p[0].v, v1 = p[0].v;
    for (const Tile& t : p)
        v0 = std::min(v0, t.v), v1 = std::max(v1, t.v);
    const auto inside_at = [&](double v, double from, double to) {
        double lo = from, hi = to;
        for (int i = 0; i < n && lo <= hi; ++i) {
            const Tile& s = p[size_t(i)];
            const Tile& t = p[size_t((i + 1) % n)];
            const double ea = -sign * (t.v - s.v);
            const double eb = sign * ((t.u - s.u) * (v - s.v) + (t.v - s.v) * s.u);
            const double slack = 1e-9 * (std::fabs(ea) * double(cols) + std::fabs(eb) + 1.0);
            if (ea > 0.0)
                lo = std::max(lo, (slack - eb) / ea);
            else if (ea < 0.0)
                hi = std::min(hi, (slack - eb) / ea);
            else if (eb < slack)
                hi = from - 1.0;
        }
        return std::pair{lo, hi};
    };
    const size_t words = (size_t(d.width) + 63) / 64;
    const double to_v = double(rows) / d.height, to_u = double(cols) / d.width;
    for (double py = std::max(0.0, std::ceil(v0 / to_v - 0.5));
         py <= std::min(double(d.height) - 1.0, std::floor(v1 / to_v - 0.5)); ++py) {
        const auto [lo, hi] = inside_at((py + 0.5) * to_v, -double(cols), 2.0 * cols);
        if (!(lo <= hi)) continue;
        const double px0 = std::max(0.0, std::ceil(lo / to_u - 0.5));
        const double px1 = std::min(double(d.width) - 1.0, std::floor(hi / to_u - 0.5));
        for (double px = px0; px <= px1; ++px)
            d.covered[size_t(py) * words + size_t(px) / 64] |= uint64_t{1} << (uint32_t(px) % 64);
    }
    const auto corners = [&](double v) {
        const auto [lo, hi] = inside_at(v, 0.0, double(cols));
        if (!(lo <= hi)) return std::pair{int32_t{1}, int32_t{0}};
        return std::pair{int32_t(std::ceil(lo)), int32_t(std::floor(hi))};
    };
    const int32_t cy0 = int32_t(std::clamp(std::ceil(v0), 0.0, double(rows)));
    const int32_t cy1 = int32_t(std::clamp(std::floor(v1), 0.0, double(rows)));
    const double du = gu < 0.0 ? 1.0 : 0.0, dv = gv < 0.0 ? 1.0 : 0.0;
    const float far_corner = float(farthest);
    for (int32_t y = cy0; y < cy1; ++y) {
        const auto below = corners(double(y)), above = corners(double(y + 1));
        const double row_inv = a.inv_w + gu * (du - a.u) + gv * (y + dv - a.v);
        for (int32_t x = std::max(below.first, above.first); x < std::min(below.second, above.second); ++x) {
            const float inv = float(row_inv + gu * x);
            const float depth = inv > 0.0f ? std::min(far_corner, 1.0001f / inv) : far_corner;
            float& tile = d.far[size_t(y) * d.columns + size_t(x)];
            tile = std::min(tile, depth * (1.0f + 1e-6f) + 1e-6f);
        }
    }
}

void draw_box(LandDepth& d, const Box3& box) {
    const glm::dmat4 m(d.view_projection);
    const auto& lo = box.min;
    const auto& hi = box.max;
    if (!(lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2])) return;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const float e = d.eye[axis];
            if (side ? !(e > hi[size_t(axis)]) : !(e < lo[size_t(axis)])) continue;
            const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            std::vector<Clip> face;
            for (const auto& [c1, c2] :
                 {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
                glm::dvec4 q(0.0, 0.0, 0.0, 1.0);
                q[axis] = side ? double(hi[size_t(axis)]) : double(lo[size_t(axis)]);
                q[a1] = c1 ? double(hi[size_t(a1)]) : double(lo[size_t(a1)]);
                q[a2] = c2 ? double(hi[size_t(a2)]) : double(lo[size_t(a2)]);
                const glm::dvec4 k = m * q;
                face.push_back({k.x, k.y, k.w});
            }
            draw_face(d, face);
        }
}

}  // namespace plain_drawing

bool same_bits(const LandDepth& a, const LandDepth& b) {
    return a.far.size() == b.far.size() && a.covered == b.covered &&
           std::memcmp(a.far.data(), b.far.data(), a.far.size() * sizeof(float)) == 0;
}

TEST(LandDepthDrawing, WritesTheSameBitsAsThePlainDrawingInAnyOrder) {
    // Ground-like boxes round each eye (on whole blocks, as the land's are, and off them), some
    // cut by the near plane or reaching past the picture, some seen through an open ground, drawn
    // near first, far first and shuffled.
    std::mt19937 rng(7);
    const auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (double(rng()) / 4294967296.0);
    };
    struct Eye {
        glm::vec3 at;
        float yaw, pitch;
        uint32_t width, height;
    };
    size_t tiles = 0, pixels = 0, all_tiles = 0, all_pixels = 0;
    for (const Eye& e : {Eye{{12.0f, 72.5f, 12.0f}, 0.0f, -0.15f, 640, 360},
                         Eye{{3.5f, 68.2f, -7.25f}, 2.4f, -0.6f, 640, 384},
                         Eye{{-20.0f, 80.0f, 30.0f}, -0.8f, 0.1f, 1280, 720},
                         Eye{{0.5f, 66.0f, 0.5f}, 1.0f, -3.0f, 400, 300}}) {
        const glm::vec3 target = e.at + glm::vec3(std::sin(e.yaw), e.pitch, -std::cos(e.yaw));
        const glm::mat4 m =
            mf::gpu::camera_projection(1.2f, e.width, e.height) * mf::gpu::camera_view(e.at, target);
        const uint32_t rows = (256 * e.height + e.width - 1) / e.width;
        std::vector<Box3> boxes;
        for (int i = 0; i < 400; ++i) {
            const bool whole = i % 3 != 0;
            const double span = i % 5 == 0 ? 6.0 : 60.0;
            double x = e.at.x + uniform(-span, span), z = e.at.z + uniform(-span, span);
            double top = e.at.y + uniform(-12.0, 2.0);
            double sx = uniform(0.2, i % 7 == 0 ? 40.0 : 8.0), sz = uniform(0.2, 8.0);
            if (whole)
                x = std::floor(x), z = std::floor(z), top = std::floor(top), sx = std::ceil(sx),
                sz = std::ceil(sz);
            boxes.push_back({{float(x), float(top - uniform(1.0, 20.0)), float(z)},
                             {float(x + sx), float(top), float(z + sz)}});
        }
        const auto gap = [&](const Box3& b) {
            const glm::vec3 lo(b.min[0], b.min[1], b.min[2]), hi(b.max[0], b.max[1], b.max[2]);
            return glm::length(glm::max(glm::max(lo - e.at, glm::vec3(0.0f)), e.at - hi));
        };
        std::vector<Box3> near_first = boxes, far_first = boxes;
        std::sort(near_first.begin(), near_first.end(), [&](auto& a, auto& b) { return gap(a) < gap(b); });
        std::sort(far_first.begin(), far_first.end(), [&](auto& a, auto& b) { return gap(a) > gap(b); });
        std::shuffle(boxes.begin(), boxes.end(), rng);
        for (const std::vector<Box3>* order : {&near_first, &far_first, &boxes}) {
            LandDepth drawn = mf::gpu::empty_land_depth(m, e.at, 256, rows, e.width, e.height);
            LandDepth plain = drawn;
            for (size_t i = 0; i < order->size(); ++i) {
                mf::gpu::draw_land_box(drawn, (*order)[i]);
                plain_drawing::draw_box(plain, (*order)[i]);
                ASSERT_TRUE(same_bits(drawn, plain)) << "eye " << e.at.x << " box " << i << " of order "
                                                     << (order == &near_first  ? "near first"
                                                         : order == &far_first ? "far first"
                                                                               : "shuffled");
            }
            tiles += size_t(
                std::count_if(drawn.far.begin(), drawn.far.end(), [](float f) { return std::isfinite(f); }));
            all_tiles += drawn.far.size(), all_pixels += size_t(e.width) * e.height;
            for (const uint64_t w : drawn.covered)
                pixels += size_t(std::popcount(w));
        }
    }
    // The boxes take most tiles and pixels but not all, so both the skipping of what nearer ground
    // took and the drawing over open tiles are compared.
    EXPECT_GT(tiles, all_tiles / 2);
    EXPECT_LT(tiles, all_tiles * 99 / 100);
    EXPECT_GT(pixels, all_pixels / 2);
    EXPECT_LT(pixels, all_pixels * 99 / 100);
}

}  // namespace
