#include "gpu/terrain/land_depth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/vec4.hpp>
#include <limits>
#include <tuple>
#include <utility>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "world/core/sections.h"

namespace mf::gpu {

namespace {

// A point of a face in clip space; only x, y and w matter to the tiles.
struct ClipPoint {
    double x, y, w;
};

ClipPoint to_clip(const glm::dmat4& m, double x, double y, double z) {
    const glm::dvec4 c = m * glm::dvec4(x, y, z, 1.0);
    return {c.x, c.y, c.w};
}

// The planes a face is cut by before it is drawn, inside where a·x + b·y + c·w + d ≥ 0: the near
// plane, and the picture's sides widened by a quarter so that its edge tiles lie inside the cut.
constexpr double kGuard = 1.25;
constexpr std::array<std::array<double, 4>, 5> kCuts{{{0.0, 0.0, 1.0, -double(near_plane)},
                                                      {1.0, 0.0, kGuard, 0.0},
                                                      {-1.0, 0.0, kGuard, 0.0},
                                                      {0.0, 1.0, kGuard, 0.0},
                                                      {0.0, -1.0, kGuard, 0.0}}};
constexpr size_t kMostCorners = 4 + kCuts.size();

// The polygon's part inside every cut (Sutherland–Hodgman); answers its corner count.
int clip_face(const std::array<ClipPoint, 4>& face, std::array<ClipPoint, kMostCorners>& out) {
    std::array<ClipPoint, kMostCorners> in{};
    int n = 4;
    std::copy(face.begin(), face.end(), out.begin());
    for (const auto& cut : kCuts) {
        const auto dist = [&](const ClipPoint& p) {
            return cut[0] * p.x + cut[1] * p.y + cut[2] * p.w + cut[3];
        };
        // Most faces lie wholly inside most cuts, which then leave them as they are.
        bool all_inside = true;
        for (int i = 0; i < n && all_inside; ++i)
            all_inside = dist(out[size_t(i)]) >= 0.0;
        if (all_inside) continue;
        in = out;
        const int m = n;
        n = 0;
        for (int i = 0; i < m; ++i) {
            const ClipPoint& a = in[size_t(i)];
            const ClipPoint& b = in[size_t((i + 1) % m)];
            const double da = dist(a), db = dist(b);
            if (da >= 0.0) out[size_t(n++)] = a;
            if ((da >= 0.0) != (db >= 0.0)) {
                const double t = da / (da - db);
                out[size_t(n++)] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.w + t * (b.w - a.w)};
            }
        }
        if (n < 3) return 0;
    }
    return n;
}

// How far below the neighbouring square's top a side's tiles are drawn, in blocks.
constexpr float kSideBelowNeighbour = 4.0f;

size_t pixel_words(const LandDepth& depth) {
    return (size_t(depth.width) + 63) / 64;
}

size_t tile_words(const LandDepth& depth) {
    return (size_t(depth.columns) + 63) / 64;
}

// Bits a..b of a word (a ≤ b < 64).
uint64_t bits_between(uint32_t a, uint32_t b) {
    const uint64_t upto = b == 63 ? ~uint64_t{0} : (uint64_t{1} << (b + 1)) - 1;
    return upto & ~((uint64_t{1} << a) - 1);
}

// The bits of word w among bits first..last of a row of words.
uint64_t word_bits(uint32_t w, uint32_t first, uint32_t last) {
    return bits_between(std::max(first, w * 64) - w * 64, std::min(last, w * 64 + 63) - w * 64);
}

// Whether pixels first..last of pixel row y are all set.
bool all_marked(const LandDepth& depth, uint32_t y, uint32_t first, uint32_t last) {
    const uint64_t* row = depth.covered.data() + size_t(y) * pixel_words(depth);
    for (uint32_t w = first / 64; w <= last / 64; ++w) {
        const uint64_t want = word_bits(w, first, last);
        if ((row[w] & want) != want) return false;
    }
    return true;
}

// The least integer at least x and the greatest at most x, for x well inside the range of int32.
int32_t ceil_to_int(double x) {
    const int32_t t = int32_t(x);
    return t + int32_t(double(t) < x);
}
int32_t floor_to_int(double x) {
    const int32_t t = int32_t(x);
    return t - int32_t(double(t) > x);
}

// A depth as the upper half of its float's bits, rounded up (positive depths keep their order), and
// back.
uint16_t depth_code(float d) {
    const uint32_t bits = std::bit_cast<uint32_t>(d);
    return uint16_t((bits >> 16) + uint32_t((bits & 0xffffu) != 0));
}
float code_depth(uint16_t code) {
    return std::bit_cast<float>(uint32_t{code} << 16);
}

// The tile of pixel x (or pixel row x), the one holding its centre, with `to` tiles a pixel and
// tiles 0..last.
int32_t tile_of(int32_t x, double to, int32_t last) {
    return std::min(last, int32_t((x + 0.5) * to));
}

// The pixels (or pixel rows) first..last whose tile is one of tiles t0..t1, within lo..hi, with `to`
// tiles a pixel and tiles 0..last: first > last when none.
std::pair<int32_t, int32_t> pixels_of_tiles(int32_t t0, int32_t t1, double to, int32_t last, int32_t lo,
                                            int32_t hi) {
    int32_t a = std::max(lo, floor_to_int(t0 / to - 0.5) - 1);
    int32_t b = std::min(hi, ceil_to_int((t1 + 1) / to) + 1);
    while (a <= b && tile_of(a, to, last) < t0)
        ++a;
    while (b >= a && tile_of(b, to, last) > t1)
        --b;
    return {a, b};
}

// Sets the bits of pixels first..last of pixel row y; answers the first and the last pixel it
// covers afresh (first > last when none).
std::pair<int32_t, int32_t> mark_pixels(LandDepth& depth, uint32_t y, uint32_t first, uint32_t last) {
    uint64_t* row = depth.covered.data() + size_t(y) * pixel_words(depth);
    int32_t fresh0 = std::numeric_limits<int32_t>::max(), fresh1 = -1;
    for (uint32_t w = first / 64; w <= last / 64; ++w) {
        const uint64_t want = word_bits(w, first, last);
        const uint64_t fresh = want & ~row[w];
        row[w] |= want;
        if (fresh) {
            fresh0 = std::min(fresh0, int32_t(w * 64) + std::countr_zero(fresh));
            fresh1 = int32_t(w * 64) + 63 - std::countl_zero(fresh);
        }
    }
    return {fresh0, fresh1};
}

// Tile units: x from 0 at clip x/w = −1 to `columns` at +1, y likewise over the rows.
struct TilePoint {
    double u, v, inv_w;
};

// What a face is drawn into: the tiles' depths, the covered pixels or both.
enum DrawInto : uint8_t { kTiles = 1, kPixels = 2 };

// Four lanes of floats and of doubles, and a lane mask, as the vector unit holds them.
using Floats = float __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(32)));
using Mask = int32_t __attribute__((vector_size(16)));

Floats pick(Mask m, Floats yes, Floats no) {
    return Floats((m & Mask(yes)) | (~m & Mask(no)));
}

// A face's depth over a tile whose far corner has 1/w = inv: a little margin for rounding, and
// never beyond the face's farthest corner. The margin of a ten-thousandth is far more than a
// float's rounding of 1/w or of the division.
float tile_depth(float inv, float far_corner) {
    const float d = inv > 0.0f ? std::min(far_corner, 1.0001f / inv) : far_corner;
    return d * (1.0f + 1e-6f) + 1e-6f;
}

// How tiles [first, last) of a row stand before a box no nearer than `least`: all of them nearer
// (kTilesHide); the others with partly depths nearer (kPixelsDecide: the box hides there only where
// their pixels are covered); or one with neither (kShows). `partly` is null for a depth without
// partly depths.
enum RowHiding : uint8_t { kTilesHide, kPixelsDecide, kShows };
RowHiding row_hiding(const float* row, const uint16_t* partly, int32_t first, int32_t last, float least) {
    using Codes = uint16_t __attribute__((vector_size(8)));
    using Words = uint32_t __attribute__((vector_size(16)));
    RowHiding found = kTilesHide;
    int32_t x = first;
    const Floats at_most{least, least, least, least};
    for (; x + 4 <= last; x += 4) {
        Floats tiles;
        std::memcpy(&tiles, row + x, sizeof(tiles));
        const Mask beyond = ~(tiles <= at_most);
        if (!(beyond[0] | beyond[1] | beyond[2] | beyond[3])) continue;
        if (!partly) return kShows;
        Codes codes;
        std::memcpy(&codes, partly + x, sizeof(codes));
        const Words words = __builtin_convertvector(codes, Words);
        const Mask open = beyond & ~(Mask(words != 0) & (Floats(words << 16) <= at_most));
        if (open[0] | open[1] | open[2] | open[3]) return kShows;
        found = kPixelsDecide;
    }
    for (; x < last; ++x) {
        if (row[x] <= least) continue;
        if (!partly || partly[x] == 0 || !(code_depth(partly[x]) <= least)) return kShows;
        found = kPixelsDecide;
    }
    return found;
}

// Whether tiles [first, last) of a row all lie at most `least` far.
bool none_beyond(const float* row, int32_t first, int32_t last, float least) {
    return row_hiding(row, nullptr, first, last, least) == kTilesHide;
}

// Tiles [first, last) of a row take the face's depth where it is nearer, with 1/w at tile x
// row_inv + gu · x in doubles and the depth from it in floats: four tiles a step, with the same
// roundings as one at a time.
void draw_tile_row(float* row, int32_t first, int32_t last, double row_inv, double gu, float far_corner) {
    int32_t x = first;
    const Floats corner{far_corner, far_corner, far_corner, far_corner};
    for (; x + 4 <= last; x += 4) {
        const Doubles at = Doubles{0.0, 1.0, 2.0, 3.0} + double(x);
        const Floats inv = __builtin_convertvector(row_inv + gu * at, Floats);
        const Floats quotient = 1.0001f / inv;
        const Floats d = pick(inv > 0.0f, pick(quotient < corner, quotient, corner), corner);
        const Floats near = d * (1.0f + 1e-6f) + 1e-6f;
        Floats tiles;
        std::memcpy(&tiles, row + x, sizeof(tiles));
        tiles = pick(near < tiles, near, tiles);
        std::memcpy(row + x, &tiles, sizeof(tiles));
    }
    for (; x < last; ++x)
        row[x] = std::min(row[x], tile_depth(float(row_inv + gu * x), far_corner));
}

void draw_face(LandDepth& depth, const std::array<ClipPoint, 4>& face, uint8_t into) {
    std::array<ClipPoint, kMostCorners> clipped{};
    const int n = clip_face(face, clipped);
    if (n < 3) return;
    std::array<TilePoint, kMostCorners> p{};
    double farthest = 0.0;
    for (int i = 0; i < n; ++i) {
        const ClipPoint& c = clipped[size_t(i)];
        p[size_t(i)] = {(c.x / c.w + 1.0) * 0.5 * depth.columns, (c.y / c.w + 1.0) * 0.5 * depth.rows,
                        1.0 / c.w};
        farthest = std::max(farthest, c.w);
    }
    // Orientation and the corner triple that spans the most area, for the plane of 1/w (affine on
    // the screen over a flat face).
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const TilePoint& a = p[size_t(i)];
        const TilePoint& b = p[size_t((i + 1) % n)];
        area += a.u * b.v - b.u * a.v;
    }
    if (!(std::fabs(area) > 1e-9)) return;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    int best_j = 1, best_k = 2;
    double best = 0.0;
    for (int j = 1; j < n; ++j)
        for (int k = j + 1; k < n; ++k) {
            const double a = std::fabs((p[size_t(j)].u - p[0].u) * (p[size_t(k)].v - p[0].v) -
                                       (p[size_t(k)].u - p[0].u) * (p[size_t(j)].v - p[0].v));
            if (a > best) best = a, best_j = j, best_k = k;
        }
    if (!(best > 1e-9)) return;
    const TilePoint& a = p[0];
    const TilePoint& b = p[size_t(best_j)];
    const TilePoint& c = p[size_t(best_k)];
    const double det = (b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v);
    const double gu = ((b.inv_w - a.inv_w) * (c.v - a.v) - (c.inv_w - a.inv_w) * (b.v - a.v)) / det;
    const double gv = ((c.inv_w - a.inv_w) * (b.u - a.u) - (b.inv_w - a.inv_w) * (c.u - a.u)) / det;
    // Row by row of tile corners, the corners inside the polygon: an interval of u, from each edge's
    // half-plane, narrowed a little so that rounding never takes in a corner outside.
    const int32_t cols = int32_t(depth.columns), rows = int32_t(depth.rows);
    double u0 = p[0].u, u1 = p[0].u, v0 = p[0].v, v1 = p[0].v;
    for (int i = 1; i < n; ++i) {
        u0 = std::min(u0, p[size_t(i)].u), u1 = std::max(u1, p[size_t(i)].u);
        v0 = std::min(v0, p[size_t(i)].v), v1 = std::max(v1, p[size_t(i)].v);
    }
    // (Rounding a number clamped to 0..rows rounds it as clamping its rounding would; the cut keeps
    // every u and v within an eighth of the grid past its sides, well inside an int32.)
    const int32_t cy0 = ceil_to_int(std::clamp(v0, 0.0, double(rows)));
    const int32_t cy1 = int32_t(std::clamp(v1, 0.0, double(rows)));
    // Each edge from s to e is inside where sign · ((e.u − s.u)(v − s.v) − (e.v − s.v)(u − s.u)) ≥ 0,
    // that is a·u + b ≥ 0: the terms that do not change along v, once.
    struct EdgeLine {
        double a, du, dv_su, sv, slack_a;
    };
    std::array<EdgeLine, kMostCorners> lines;
    for (int i = 0; i < n; ++i) {
        const TilePoint& s = p[size_t(i)];
        const TilePoint& e = p[size_t((i + 1) % n)];
        const double a = -sign * (e.v - s.v);
        lines[size_t(i)] = {a, e.u - s.u, (e.v - s.v) * s.u, s.v, std::fabs(a) * double(cols)};
    }
    // The u inside the polygon along row v, [lo, hi] (lo > hi when none), from `from` to `to`.
    const auto inside_at = [&](double v, double from, double to) {
        double lo = from, hi = to;
        for (int i = 0; i < n && lo <= hi; ++i) {
            const EdgeLine& l = lines[size_t(i)];
            const double a = l.a;
            const double b = sign * (l.du * (v - l.sv) + l.dv_su);
            const double slack = 1e-9 * (l.slack_a + std::fabs(b) + 1.0);
            if (a > 0.0)
                lo = std::max(lo, (slack - b) / a);
            else if (a < 0.0)
                hi = std::min(hi, (slack - b) / a);
            else if (b < slack)
                hi = from - 1.0;
        }
        return std::pair{lo, hi};
    };
    // Corners [first, last] of a row, or first > last when none.
    const auto corners_in_row = [&](double v) {
        const auto [lo, hi] = inside_at(v, 0.0, double(cols));
        if (!(lo <= hi)) return std::pair{int32_t{1}, int32_t{0}};
        return std::pair{ceil_to_int(lo), floor_to_int(hi)};
    };
    // The pixels whose centres the face covers, row by row (a face less than a tile high too).
    if ((into & kPixels) && depth.width > 0 && depth.height > 0 &&
        depth.covered.size() == size_t(depth.height) * pixel_words(depth)) {
        const double to_v = double(rows) / depth.height, to_u = double(cols) / depth.width;
        // No point of the face lies beyond its farthest corner (with the tiles' margin for rounding).
        const uint16_t partly = depth_code(float(farthest) * (1.0f + 1e-6f) + 1e-6f);
        const double py0 = std::max(0.0, double(ceil_to_int(v0 / to_v - 0.5)));
        const double py1 = std::min(double(depth.height) - 1.0, double(floor_to_int(v1 / to_v - 0.5)));
        // A row whose pixels are all covered already (nearer ground is drawn first) is left as it
        // is: the face's pixels lie within a pixel of its corners' span.
        const int32_t width = int32_t(depth.width);
        const int32_t bx0 =
            std::max(0, floor_to_int(std::clamp(u0 / to_u - 0.5, -2.0 * width, 2.0 * width)) - 1);
        const int32_t bx1 =
            std::min(width - 1, ceil_to_int(std::clamp(u1 / to_u - 0.5, -2.0 * width, 2.0 * width)) + 1);
        // The tiles holding the pixels the face covers afresh take its depth where they hold less,
        // a tile row at a time: from the first to the last of those pixels in the row.
        const bool lends = depth.partly.size() == depth.far.size();
        int32_t lent_row = -1, lent0 = std::numeric_limits<int32_t>::max(), lent1 = -1;
        const auto lend = [&] {
            if (lent1 < 0) return;
            uint16_t* tiles = depth.partly.data() + size_t(lent_row) * depth.columns;
            for (int32_t t = tile_of(lent0, to_u, cols - 1), end = tile_of(lent1, to_u, cols - 1); t <= end;
                 ++t)
                tiles[t] = std::max(tiles[t], partly);
            lent0 = std::numeric_limits<int32_t>::max(), lent1 = -1;
        };
        for (double py = py0; py <= py1 && bx0 <= bx1; ++py) {
            if (all_marked(depth, uint32_t(py), uint32_t(bx0), uint32_t(bx1))) continue;
            const auto [lo, hi] = inside_at((py + 0.5) * to_v, -double(cols), 2.0 * cols);
            if (!(lo <= hi)) continue;
            const int32_t px0 = std::max(0, ceil_to_int(lo / to_u - 0.5));
            const int32_t px1 = std::min(width - 1, floor_to_int(hi / to_u - 0.5));
            if (px1 < px0) continue;
            const auto [fresh0, fresh1] = mark_pixels(depth, uint32_t(py), uint32_t(px0), uint32_t(px1));
            if (!lends || fresh1 < 0) continue;
            if (const int32_t ty = tile_of(int32_t(py), to_v, rows - 1); ty != lent_row) {
                lend();
                lent_row = ty;
            }
            lent0 = std::min(lent0, fresh0), lent1 = std::max(lent1, fresh1);
        }
        lend();
    }
    if (!(into & kTiles) || cy1 <= cy0) return;
    // Over a tile 1/w is least, and the depth greatest, at the corner the plane's slopes point away
    // from.
    const double du = gu < 0.0 ? 1.0 : 0.0, dv = gv < 0.0 ? 1.0 : 0.0;
    const auto row_inv_at = [&](int32_t y) { return a.inv_w + gu * (du - a.u) + gv * (y + dv - a.v); };
    const float far_corner = float(farthest);
    const auto depth_at = [&](double row_inv, int32_t x) {
        return tile_depth(float(row_inv + gu * x), far_corner);
    };
    // The tiles a row takes lie within a tile of the corners' span. Along a row the depth only
    // grows or only shrinks (1/w is linear in x, and every step from it keeps order), and so down
    // a column, so over a span of rows and tiles its least value lies at a corner of the span: the
    // face changes no tile there when every tile lies at most that near (nearer ground is drawn
    // first), and that is judged before the rows' corners are sought.
    const int32_t tx0 = std::clamp(floor_to_int(std::clamp(u0, -2.0, cols + 2.0)) - 1, 0, cols);
    const int32_t tx1 = std::clamp(ceil_to_int(std::clamp(u1, -2.0, cols + 2.0)) + 1, 0, cols);
    if (tx0 >= tx1) return;
    {
        const double inv0 = row_inv_at(cy0), inv1 = row_inv_at(cy1 - 1);
        const float least = std::min(
            {depth_at(inv0, tx0), depth_at(inv0, tx1 - 1), depth_at(inv1, tx0), depth_at(inv1, tx1 - 1)});
        bool kept = true;
        for (int32_t y = cy0; y < cy1 && kept; ++y)
            kept = none_beyond(depth.far.data() + size_t(y) * depth.columns, tx0, tx1, least);
        if (kept) return;
    }
    // Corners [first, last] of rows of corners, sought as the rows need them.
    int32_t sought = cy0 - 1;
    std::pair<int32_t, int32_t> below{1, 0}, above{1, 0};
    for (int32_t y = cy0; y < cy1; ++y) {
        float* row = depth.far.data() + size_t(y) * depth.columns;
        const double row_inv = row_inv_at(y);
        if (none_beyond(row, tx0, tx1, std::min(depth_at(row_inv, tx0), depth_at(row_inv, tx1 - 1))))
            continue;
        if (sought == y)
            below = above;
        else if (sought != y + 1)
            below = corners_in_row(double(y));
        if (sought != y + 1) above = corners_in_row(double(y + 1)), sought = y + 1;
        const int32_t first = std::max(below.first, above.first);
        const int32_t last = std::min(below.second, above.second);  // the tiles' right corners
        draw_tile_row(row, first, last, row_inv, gu, far_corner);
    }
}

}  // namespace

LandDepth empty_land_depth(const glm::mat4& view_projection, const glm::vec3& eye, uint32_t columns,
                           uint32_t rows, uint32_t width, uint32_t height) {
    LandDepth d;
    d.columns = columns;
    d.rows = rows;
    d.view_projection = view_projection;
    d.eye = eye;
    d.far.assign(size_t(columns) * rows, std::numeric_limits<float>::infinity());
    d.width = width;
    d.height = height;
    d.covered.assign(size_t(height) * pixel_words(d), 0);
    d.partly.assign(width > 0 && height > 0 ? d.far.size() : 0, 0);
    return d;
}

namespace {

// Draws the face of `solid` on its low (0) or high (1) side of `axis`, if turned toward the eye;
// `m` is the depth's matrix in doubles.
void draw_land_face(LandDepth& depth, const glm::dmat4& m, const Box3& solid, int axis, int side,
                    uint8_t into = kTiles | kPixels) {
    if (depth.far.empty()) return;
    const auto& lo = solid.min;
    const auto& hi = solid.max;
    if (!(lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2])) return;
    const float e = depth.eye[axis];
    if (side ? !(e > hi[size_t(axis)]) : !(e < lo[size_t(axis)])) return;
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    std::array<ClipPoint, 4> face{};
    const std::array<std::pair<int, int>, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (size_t i = 0; i < 4; ++i) {
        std::array<double, 3> q{};
        q[size_t(axis)] = side ? double(hi[size_t(axis)]) : double(lo[size_t(axis)]);
        q[size_t(a1)] = corners[i].first ? double(hi[size_t(a1)]) : double(lo[size_t(a1)]);
        q[size_t(a2)] = corners[i].second ? double(hi[size_t(a2)]) : double(lo[size_t(a2)]);
        face[i] = to_clip(m, q[0], q[1], q[2]);
    }
    draw_face(depth, face, into);
}

}  // namespace

void draw_land_box(LandDepth& depth, const Box3& solid) {
    const glm::dmat4 m(depth.view_projection);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            draw_land_face(depth, m, solid, axis, side);
}

void mark_full_tiles(LandDepth& depth) {
    depth.full.clear();
    const size_t words = pixel_words(depth), row_words = tile_words(depth);
    if (depth.columns == 0 || depth.width == 0 || depth.height == 0 ||
        depth.covered.size() != size_t(depth.height) * words)
        return;
    depth.full.assign(size_t(depth.rows) * row_words, ~uint64_t{0});
    const double to_u = double(depth.columns) / depth.width, to_v = double(depth.rows) / depth.height;
    const int32_t last_column = int32_t(depth.columns) - 1, last_row = int32_t(depth.rows) - 1;
    const uint32_t tail = depth.width % 64;
    const uint64_t last_word = tail == 0 ? ~uint64_t{0} : (uint64_t{1} << tail) - 1;
    std::vector<uint64_t> all(words);
    for (int32_t ty = 0; ty <= last_row; ++ty) {
        // The pixels covered in every pixel row of the tile row (a tile row without pixel rows has
        // no pixel to leave open).
        std::fill(all.begin(), all.end(), ~uint64_t{0});
        const auto [ya, yb] = pixels_of_tiles(ty, ty, to_v, last_row, 0, int32_t(depth.height) - 1);
        for (int32_t py = ya; py <= yb; ++py) {
            const uint64_t* row = depth.covered.data() + size_t(py) * words;
            for (size_t w = 0; w < words; ++w)
                all[w] &= row[w];
        }
        // Each run of open pixels within a word leaves its tiles unmarked.
        uint64_t* bits = depth.full.data() + size_t(ty) * row_words;
        for (size_t w = 0; w < words; ++w) {
            uint64_t open = ~all[w] & (w + 1 == words ? last_word : ~uint64_t{0});
            while (open) {
                const int32_t s = std::countr_zero(open);
                const uint64_t through = open | ((uint64_t{1} << s) - 1);
                const int32_t e = through == ~uint64_t{0} ? 64 : std::countr_zero(~through);
                const auto t0 = uint32_t(tile_of(int32_t(w * 64) + s, to_u, last_column));
                const auto t1 = uint32_t(tile_of(int32_t(w * 64) + e - 1, to_u, last_column));
                for (uint32_t k = t0 / 64; k <= t1 / 64; ++k)
                    bits[k] &= ~word_bits(k, t0, t1);
                open = e == 64 ? 0 : open & ~((uint64_t{1} << e) - 1);
            }
        }
    }
}

namespace {

// Whether the tiles x0..x1 of tile row ty that do not lie nearer than `below`, whose partly depths
// do (row_hiding), hide what the box draws in them all the same: the pixels of each whose centres
// lie within a pixel of the box's span over the row ([u0, u1] in tiles) and of its rows ([v0, v1])
// are all covered.
bool partly_hidden(const LandDepth& depth, int32_t ty, int32_t x0, int32_t x1, double u0, double u1,
                   double v0, double v1, float below) {
    const size_t words = pixel_words(depth);
    if (depth.width == 0 || depth.covered.size() != size_t(depth.height) * words) return false;
    const float* row = depth.far.data() + size_t(ty) * depth.columns;
    const size_t row_words = tile_words(depth);
    const uint64_t* full = depth.full.size() == size_t(depth.rows) * row_words
                               ? depth.full.data() + size_t(ty) * row_words
                               : nullptr;
    // The open tiles whose pixels are checked: those not covered whole.
    const auto checked = [&](int32_t tx) {
        return !(row[tx] <= below) && !(full && (full[tx / 64] >> (tx % 64)) & 1);
    };
    bool any_checked = false;
    for (int32_t tx = x0; tx <= x1 && !any_checked; ++tx)
        any_checked = checked(tx);
    if (!any_checked) return true;
    const double to_u = double(depth.columns) / depth.width, to_v = double(depth.rows) / depth.height;
    const int32_t last_column = int32_t(depth.columns) - 1, last_row = int32_t(depth.rows) - 1;
    // The pixel rows and columns whose centres lie within a pixel of the box, in the picture.
    const int32_t height = int32_t(depth.height), width = int32_t(depth.width);
    const int32_t py0 = std::max(0, ceil_to_int(std::clamp(v0 / to_v - 0.5, -2.0, height + 2.0)) - 1);
    const int32_t py1 =
        std::min(height - 1, floor_to_int(std::clamp(v1 / to_v - 0.5, -2.0, height + 2.0)) + 1);
    const int32_t px0 = std::max(0, ceil_to_int(std::clamp(u0 / to_u - 0.5, -2.0, width + 2.0)) - 1);
    const int32_t px1 = std::min(width - 1, floor_to_int(std::clamp(u1 / to_u - 0.5, -2.0, width + 2.0)) + 1);
    // The pixel rows of the tile row within the box's.
    const auto [ya, yb] = pixels_of_tiles(ty, ty, to_v, last_row, py0, py1);
    // Each run of checked tiles: its pixels within the box's (those of the tiles between runs are
    // all covered, or lie behind nearer ground).
    for (int32_t tx = x0; tx <= x1; ++tx) {
        if (!checked(tx)) continue;
        int32_t end = tx;
        while (end < x1 && checked(end + 1))
            ++end;
        const auto [a, b] = pixels_of_tiles(tx, end, to_u, last_column, px0, px1);
        for (int32_t py = ya; py <= yb && a <= b; ++py)
            if (!all_marked(depth, uint32_t(py), uint32_t(a), uint32_t(b))) return false;
        tx = end;
    }
    return true;
}

// land_hides for a box of N distinct corners: from the lowest one, `base`, along the edges of the
// box's axes that have an extent. Kept as rows of N so that the divisions go two at a time.
template <size_t N>
bool corners_hidden(const LandDepth& depth, const glm::dvec4& base, const std::array<glm::dvec4, 3>& edge) {
    std::array<double, N> x{}, y{}, w{};
    for (size_t i = 0; i < N; ++i) {
        glm::dvec4 p = base;
        for (size_t a = 0; (size_t{1} << a) < N; ++a)
            if (i & (size_t{1} << a)) p += edge[a];
        x[i] = p.x, y[i] = p.y, w[i] = p.w;
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < N; ++i) {
        if (!(w[i] >= near_plane)) return false;
        nearest = std::min(nearest, w[i]);
    }
    std::array<double, N> u, v;
    for (size_t i = 0; i < N; ++i) {
        u[i] = (x[i] / w[i] + 1.0) * 0.5 * depth.columns;
        v[i] = (y[i] / w[i] + 1.0) * 0.5 * depth.rows;
    }
    double u0 = std::numeric_limits<double>::infinity(), v0 = u0, u1 = -u0, v1 = -u0;
    for (size_t i = 0; i < N; ++i) {
        u0 = std::min(u0, u[i]), u1 = std::max(u1, u[i]);
        v0 = std::min(v0, v[i]), v1 = std::max(v1, v[i]);
    }
    // Every tile the rectangle touches, edges included.
    const double cols = depth.columns, rows = depth.rows;
    if (!(u1 >= 0.0 && u0 <= cols && v1 >= 0.0 && v0 <= rows)) return false;
    // (Truncating a number clamped to 0..n − 1 floors it, as clamping its floor would.)
    const int32_t tx0 = int32_t(std::clamp(u0, 0.0, cols - 1.0));
    const int32_t tx1 = int32_t(std::clamp(u1, 0.0, cols - 1.0));
    const int32_t ty0 = int32_t(std::clamp(v0, 0.0, rows - 1.0));
    const int32_t ty1 = int32_t(std::clamp(v1, 0.0, rows - 1.0));
    // A tile lies nearer than the box, double(tile) < nearest, exactly when it is at most the
    // greatest float below `nearest`; so a row is compared in floats, four tiles a step.
    float below = float(nearest);
    if (!(double(below) < nearest)) below = std::nextafter(below, -std::numeric_limits<float>::infinity());
    const uint16_t* partly = depth.partly.size() == depth.far.size() ? depth.partly.data() : nullptr;
    // A face covers only the tiles its quad meets, and a line those it crosses: of each row, those
    // across its part within the row (the picture's first and last rows reaching on past its edge).
    // Its edges, each from its lower v up to its higher, with the u at both ends and du/dv (0 along
    // u). So a box within another is hidden whenever that one is.
    struct Edge {
        double v0, v1, u0, u1, slope;
    };
    constexpr bool by_outline = N == 2 || N == 4;
    constexpr size_t kEdges = N == 4 ? 4 : 1;
    [[maybe_unused]] std::array<Edge, kEdges> edges;
    if constexpr (by_outline) {
        constexpr std::array<size_t, 5> around{0, 1, 3, 2, 0};
        for (size_t i = 0; i < kEdges; ++i) {
            size_t s = around[i], e = around[i + 1];
            if (v[e] < v[s]) std::swap(s, e);
            edges[i] = {v[s], v[e], u[s], u[e], v[e] > v[s] ? (u[e] - u[s]) / (v[e] - v[s]) : 0.0};
        }
    }
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        int32_t x0 = tx0, x1 = tx1;
        [[maybe_unused]] double span0 = u0, span1 = u1;
        if constexpr (by_outline) {
            const double lo = ty == 0 ? -std::numeric_limits<double>::infinity() : double(ty);
            const double hi = ty + 1 == int32_t(rows) ? std::numeric_limits<double>::infinity() : ty + 1.0;
            double a0 = std::numeric_limits<double>::infinity(), a1 = -a0;
            for (const Edge& e : edges) {
                if (e.v0 > hi || e.v1 < lo) continue;
                double ua = e.u0, ub = e.u1;
                if (e.v0 < lo) ua = e.u0 + (lo - e.v0) * e.slope;
                if (e.v1 > hi) ub = e.u0 + (hi - e.v0) * e.slope;
                a0 = std::min({a0, ua, ub}), a1 = std::max({a1, ua, ub});
            }
            // A margin for rounding, so that a tile the outline only touches is still judged.
            constexpr double kSlack = 1e-6;
            if (!(a0 <= a1)) continue;
            x0 = std::max(tx0, int32_t(std::clamp(a0 - kSlack, 0.0, cols - 1.0)));
            x1 = std::min(tx1, int32_t(std::clamp(a1 + kSlack, 0.0, cols - 1.0)));
            span0 = a0, span1 = a1;
        }
        // An open tile's partly depth first: a box that shows mostly fails there.
        const size_t at = size_t(ty) * depth.columns;
        const RowHiding hiding =
            row_hiding(depth.far.data() + at, partly ? partly + at : nullptr, x0, x1 + 1, below);
        if (hiding == kTilesHide) continue;
        if (hiding == kShows || !partly_hidden(depth, ty, x0, x1, by_outline ? span0 : u0,
                                               by_outline ? span1 : u1, v0, v1, below))
            return false;
    }
    return true;
}

}  // namespace

bool land_hides(const LandDepth& depth, const Box3& box) {
    if (depth.far.empty()) return false;
    const auto& lo = box.min;
    const auto& hi = box.max;
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return false;
    // The matrix taken to doubles once. An axis without extent (most boxes of faces are flat) adds
    // no corners: the ones it would add are the same points.
    const glm::dmat4 m(depth.view_projection);
    const glm::dvec4 base = m * glm::dvec4(lo[0], lo[1], lo[2], 1.0);
    std::array<glm::dvec4, 3> edge{};
    size_t axes = 0;
    for (glm::length_t a = 0; a < 3; ++a)
        if (hi[size_t(a)] != lo[size_t(a)]) edge[axes++] = m[a] * (double(hi[size_t(a)]) - lo[size_t(a)]);
    switch (axes) {
        case 0:
            return corners_hidden<1>(depth, base, edge);
        case 1:
            return corners_hidden<2>(depth, base, edge);
        case 2:
            return corners_hidden<4>(depth, base, edge);
        default:
            return corners_hidden<8>(depth, base, edge);
    }
}

PixelRows rows_past_land(const LandDepth& depth, uint32_t height) {
    const size_t words = pixel_words(depth);
    if (depth.height != height || depth.width == 0 || depth.covered.size() != size_t(height) * words)
        return {0, height};
    const uint32_t tail = depth.width % 64;
    const uint64_t last_word = tail == 0 ? ~uint64_t{0} : (uint64_t{1} << tail) - 1;
    auto whole = [&](uint32_t y) {
        const uint64_t* row = depth.covered.data() + size_t(y) * words;
        for (size_t w = 0; w + 1 < words; ++w)
            if (row[w] != ~uint64_t{0}) return false;
        return (row[words - 1] & last_word) == last_word;
    };
    uint32_t first = 0;
    while (first < height && whole(first))
        ++first;
    if (first == height) return {0, 0};
    uint32_t end = height;
    while (end > first && whole(end - 1))
        --end;
    first = first > 0 ? first - 1 : 0;
    end = std::min(height, end + 1);
    return {first, end - first};
}

namespace {

// Chunks this near the eye's (in chunks, squared) draw their ground column by column, those a
// little farther cell by cell, and the farther ones by 8 × 8-column squares, whose sides cover the
// tiles they would.
constexpr int64_t kColumnGroundReach = 1;
constexpr int64_t kFineGroundReach = 9;
constexpr int32_t kChunkColumns = world::kChunkSize;
using ColumnTops = std::array<float, size_t(kChunkColumns) * kChunkColumns>;

// A rectangle of a chunk's columns, [x0, x1) × [z0, z1), solid from the light map's lowest level up
// to `top`.
struct GroundRect {
    int32_t x0, z0, x1, z1;
    float top;
};

// The chunk's columns in squares of `side` columns, each up to the lowest of its columns' tops,
// squares of one top joined into rectangles (along x first, then rows of the same run along z).
void ground_rects(const ColumnTops& tops, int32_t side, std::vector<GroundRect>& out) {
    const int32_t n = kChunkColumns / side;
    std::array<float, size_t(kChunkColumns) * kChunkColumns> top{};
    for (int32_t cz = 0; cz < n; ++cz)
        for (int32_t cx = 0; cx < n; ++cx) {
            float lowest = std::numeric_limits<float>::infinity();
            for (int32_t z = cz * side; z < (cz + 1) * side; ++z)
                for (int32_t x = cx * side; x < (cx + 1) * side; ++x)
                    lowest = std::min(lowest, tops[size_t(z * kChunkColumns + x)]);
            top[size_t(cz * n + cx)] = lowest;
        }
    std::array<uint8_t, size_t(kChunkColumns) * kChunkColumns> taken{};
    const auto free_at = [&](int32_t x, int32_t z, float t) {
        return !taken[size_t(z * n + x)] && top[size_t(z * n + x)] == t;
    };
    for (int32_t cz = 0; cz < n; ++cz)
        for (int32_t cx = 0; cx < n; ++cx) {
            const float t = top[size_t(cz * n + cx)];
            if (taken[size_t(cz * n + cx)] || !(t > kNoOpaqueTop)) continue;
            int32_t ex = cx + 1;
            while (ex < n && free_at(ex, cz, t))
                ++ex;
            const auto row_free = [&](int32_t z) {
                for (int32_t x = cx; x < ex; ++x)
                    if (!free_at(x, z, t)) return false;
                return true;
            };
            int32_t ez = cz + 1;
            while (ez < n && row_free(ez))
                ++ez;
            for (int32_t z = cz; z < ez; ++z)
                for (int32_t x = cx; x < ex; ++x)
                    taken[size_t(z * n + x)] = 1;
            out.push_back({cx * side, cz * side, ex * side, ez * side, t});
        }
}

// Whether land_depth takes the chunk's own columns (its light map's whole runs) at `d2` chunks
// squared from the eye's.
bool by_columns(int64_t d2) {
    return d2 <= kColumnGroundReach;
}

}  // namespace

LandDepth land_depth(const glm::mat4& view_projection, const glm::vec3& eye, uint32_t width, uint32_t height,
                     const std::map<world::ChunkKey, ChunkGpu>& chunks, int32_t cx, int32_t cz,
                     int32_t cover) {
    if (cover < 0 || width == 0 || height == 0) return {};
    const uint32_t rows =
        std::max<uint32_t>(1, uint32_t((uint64_t(kLandDepthColumns) * height + width - 1) / width));
    LandDepth depth = empty_land_depth(view_projection, eye, kLandDepthColumns, rows, width, height);
    const int64_t reach = int64_t(cover) * (cover + 1);
    const Frustum frustum = frustum_planes(view_projection);
    const glm::dmat4 m(view_projection);
    // Each chunk's columns as drawn, for the sides neighbouring columns share, found by the chunk's
    // place in the disc's square (−1 for none).
    const int32_t side = 2 * cover + 1;
    std::vector<int32_t> grid_of(size_t(side) * size_t(side), -1);
    std::vector<ColumnTops> grids;
    std::vector<Box3> solids;
    std::vector<GroundRect> rects;
    for (const auto& [key, chunk] : chunks) {
        const int64_t dx = int64_t(key.cx) - cx, dz = int64_t(key.cz) - cz;
        const int64_t d2 = dx * dx + dz * dz;
        if (d2 > reach || !chunk.buffer) continue;
        // A column is solid up to the highest of its cell's top, its square's and, near the eye,
        // its own whole run.
        const bool own = by_columns(d2);
        ColumnTops& grid = grids.emplace_back();
        for (int32_t z = 0; z < kChunkColumns; ++z)
            for (int32_t x = 0; x < kChunkColumns; ++x) {
                float top = std::max(
                    chunk.ground_tops[size_t(z / kGroundCellSide * kGroundCells + x / kGroundCellSide)],
                    chunk.opaque_tops[size_t(z / kOpaqueCellSide * 3 + x / kOpaqueCellSide)]);
                const int32_t run = chunk.light.whole_runs[size_t((z + 1) * world::kChunkSide + x + 1)];
                if (own && run > 0) top = std::max(top, float(int64_t{chunk.light.y0} + run));
                grid[size_t(z * kChunkColumns + x)] = top;
            }
        rects.clear();
        ground_rects(grid, own ? 1 : d2 <= kFineGroundReach ? kGroundCellSide : kOpaqueCellSide, rects);
        // The columns as their rectangles draw them.
        grid.fill(kNoOpaqueTop);
        for (const GroundRect& r : rects)
            for (int32_t z = r.z0; z < r.z1; ++z)
                for (int32_t x = r.x0; x < r.x1; ++x)
                    grid[size_t(z * kChunkColumns + x)] = r.top;
        grid_of[size_t((dz + cover) * side + dx + cover)] = int32_t(grids.size() - 1);
        const float x_at = float(int64_t(key.cx) * world::kChunkSize),
                    z_at = float(int64_t(key.cz) * world::kChunkSize);
        for (const GroundRect& r : rects)
            solids.push_back({{x_at + float(r.x0), float(chunk.light.y0), z_at + float(r.z0)},
                              {x_at + float(r.x1), r.top, z_at + float(r.z1)}});
    }
    // The lowest top of the columns [x0, x1) × [z0, z1) (world columns): how high every one is
    // solid; none where one is not drawn.
    const auto lowest_in = [&](int64_t x0, int64_t x1, int64_t z0, int64_t z1) {
        float lowest = std::numeric_limits<float>::infinity();
        int64_t at_cx = std::numeric_limits<int64_t>::min(), at_cz = 0;
        const ColumnTops* grid = nullptr;
        for (int64_t z = z0; z < z1; ++z) {
            const int64_t kz = base::floor_div(z, int64_t{kChunkColumns});
            for (int64_t x = x0; x < x1; ++x) {
                const int64_t kx = base::floor_div(x, int64_t{kChunkColumns});
                if (kx != at_cx || kz != at_cz) {
                    const int64_t sx = kx - cx + cover, sz = kz - cz + cover;
                    const int32_t at =
                        sx >= 0 && sx < side && sz >= 0 && sz < side ? grid_of[size_t(sz * side + sx)] : -1;
                    grid = at < 0 ? nullptr : &grids[size_t(at)];
                    at_cx = kx, at_cz = kz;
                }
                if (!grid) return kNoOpaqueTop;
                lowest = std::min(
                    lowest,
                    (*grid)[size_t((z - kz * kChunkColumns) * kChunkColumns + (x - kx * kChunkColumns))]);
            }
        }
        return lowest;
    };
    // Nearer ground first, so that most of what lies behind it finds its tiles and pixels taken
    // (the depth and the pixels are the same in any order).
    const auto gap = [&](const Box3& b) {
        float d2 = 0.0f;
        for (size_t a = 0; a < 3; ++a) {
            const float d =
                std::max({b.min[a] - eye[glm::length_t(a)], 0.0f, eye[glm::length_t(a)] - b.max[a]});
            d2 += d * d;
        }
        return d2;
    };
    std::vector<std::pair<float, uint32_t>> order;
    order.reserve(solids.size());
    for (size_t i = 0; i < solids.size(); ++i)
        if (frustum_has_box(frustum, solids[i])) order.push_back({gap(solids[i]), uint32_t(i)});
    std::sort(order.begin(), order.end());
    for (const auto& [gap_to_eye, at] : order) {
        const Box3& solid = solids[at];
        const int64_t x0 = int64_t(solid.min[0]), z0 = int64_t(solid.min[2]);
        const int64_t x1 = int64_t(solid.max[0]), z1 = int64_t(solid.max[2]);
        // A side shows only above the neighbouring columns' tops.
        const std::array<std::tuple<int, int, float>, 4> sides{{{0, 0, lowest_in(x0 - 1, x0, z0, z1)},
                                                                {0, 1, lowest_in(x1, x1 + 1, z0, z1)},
                                                                {2, 0, lowest_in(x0, x1, z0 - 1, z0)},
                                                                {2, 1, lowest_in(x0, x1, z1, z1 + 1)}}};
        // The top reaches on over the next two columns past a side where they are at least as high,
        // its plane lying on or in their ground: so the tiles over the seam with them are covered by
        // one face. A corner is taken in only when it is as high too, else the top keeps to its own
        // columns along z.
        const float top = solid.max[1];
        const auto as_high = [&](size_t side, int64_t ax0, int64_t ax1, int64_t az0, int64_t az1) {
            return !(std::get<2>(sides[side]) < top) && !(lowest_in(ax0, ax1, az0, az1) < top);
        };
        std::array<bool, 4> on{as_high(0, x0 - 2, x0 - 1, z0, z1), as_high(1, x1 + 1, x1 + 2, z0, z1),
                               as_high(2, x0, x1, z0 - 2, z0 - 1), as_high(3, x0, x1, z1 + 1, z1 + 2)};
        for (const auto& [along_x, along_z, cx0, cz0] :
             {std::tuple{0, 2, x0 - 2, z0 - 2}, std::tuple{1, 2, x1, z0 - 2}, std::tuple{0, 3, x0 - 2, z1},
              std::tuple{1, 3, x1, z1}})
            if (on[size_t(along_x)] && on[size_t(along_z)] && lowest_in(cx0, cx0 + 2, cz0, cz0 + 2) < top)
                on[size_t(along_z)] = false;
        Box3 cover_top = solid;
        cover_top.min[0] -= on[0] ? 2.0f : 0.0f, cover_top.max[0] += on[1] ? 2.0f : 0.0f;
        cover_top.min[2] -= on[2] ? 2.0f : 0.0f, cover_top.max[2] += on[3] ? 2.0f : 0.0f;
        draw_land_face(depth, m, cover_top, 1, 1);
        for (const auto& [axis, side, below] : sides) {
            if (!(below > solid.min[1])) {
                draw_land_face(depth, m, solid, axis, side);
                continue;
            }
            // A side wholly under taller neighbours shows nothing.
            if (!(below < solid.max[1])) continue;
            Box3 part = solid;
            part.min[1] = below;
            draw_land_face(depth, m, part, axis, side, kPixels);
            // The tiles across the edge with the neighbours' tops lie wholly on the side when it
            // reaches a little below those tops (still solid ground, so still a depth no sight line
            // through them passes).
            part.min[1] = std::max(solid.min[1], below - kSideBelowNeighbour);
            draw_land_face(depth, m, part, axis, side, kTiles);
        }
    }
    mark_full_tiles(depth);
    return depth;
}

namespace {

// Everything land_depth reads, as bits: the view, the picture, the disc and each of its resident
// chunks' key, lowest level and opaque tops, in the map's order (also where it draws nothing, which
// only costs a drawing of nothing when those change).
void land_depth_inputs(std::vector<uint32_t>& out, const glm::mat4& view_projection, const glm::vec3& eye,
                       uint32_t width, uint32_t height, const std::map<world::ChunkKey, ChunkGpu>& chunks,
                       int32_t cx, int32_t cz, int32_t cover) {
    out.clear();
    const auto put = [&](const auto& v) {
        static_assert(sizeof(v) % sizeof(uint32_t) == 0);
        const size_t at = out.size();
        out.resize(at + sizeof(v) / sizeof(uint32_t));
        std::memcpy(out.data() + at, &v, sizeof(v));
    };
    put(view_projection);
    put(eye);
    put(std::array<uint32_t, 2>{width, height});
    put(std::array<int32_t, 3>{cx, cz, cover});
    const int64_t reach = int64_t(cover) * (cover + 1);
    for (const auto& [key, chunk] : chunks) {
        const int64_t dx = int64_t(key.cx) - cx, dz = int64_t(key.cz) - cz;
        if (dx * dx + dz * dz > reach || !chunk.buffer) continue;
        put(std::array<int32_t, 3>{key.cx, key.cz, chunk.light.y0});
        put(chunk.opaque_tops);
        put(chunk.ground_tops);
        if (by_columns(dx * dx + dz * dz)) put(chunk.light.whole_runs);
    }
}

}  // namespace

const LandDepth& cached_land_depth(LandDepthCache& cache, const glm::mat4& view_projection,
                                   const glm::vec3& eye, uint32_t width, uint32_t height,
                                   const std::map<world::ChunkKey, ChunkGpu>& chunks, int32_t cx, int32_t cz,
                                   int32_t cover) {
    land_depth_inputs(cache.scratch, view_projection, eye, width, height, chunks, cx, cz, cover);
    // The inputs always hold the view, so a slot never drawn into matches none.
    auto& kept = cache.kept;
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.inputs == cache.scratch; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front().depth;
    }
    // The depth handed back longest ago makes room.
    std::rotate(kept.begin(), kept.end() - 1, kept.end());
    LandDepthCache::Kept& k = kept.front();
    k.depth = land_depth(view_projection, eye, width, height, chunks, cx, cz, cover);
    static std::atomic<uint64_t> drawings{0};
    k.depth.drawing = drawings.fetch_add(1, std::memory_order_relaxed) + 1;
    std::swap(k.inputs, cache.scratch);
    ++cache.drawn;
    return k.depth;
}

}  // namespace mf::gpu
