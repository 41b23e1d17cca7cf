// The coarse depth of the land: a tile keeps a depth only where a face covers all of it, and that
// depth is the face's farthest over the tile; a box is hidden only when its nearest point lies
// beyond the depth of every tile its corners' rectangle touches (a face's or a line's: every tile
// of it its outline meets).
#include "gpu/terrain/land_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gpu/frame/frame.h"

namespace {

using mf::gpu::Box3;
using mf::gpu::LandDepth;

constexpr uint32_t kCols = 256, kRows = 144;  // 640 × 360 in tiles

// A camera at `eye` looking along −z, 1.2 radians high, 640 × 360.
glm::mat4 view_projection(const glm::vec3& eye, const glm::vec3& target) {
    return mf::gpu::camera_projection(1.2f, 640, 360) * mf::gpu::camera_view(eye, target);
}

LandDepth depth_of(const glm::vec3& eye, const glm::vec3& target, const std::vector<Box3>& solids) {
    LandDepth d = mf::gpu::empty_land_depth(view_projection(eye, target), eye, kCols, kRows);
    for (const Box3& b : solids)
        mf::gpu::draw_land_box(d, b);
    return d;
}

// Where the sight line through tile corner (u, v) meets the plane y = h: the depth (clip w) of
// that point, from the inverse of the camera's matrix.
double depth_on_plane(const LandDepth& d, double u, double v, double h) {
    const glm::dmat4 inv = glm::inverse(glm::dmat4(d.view_projection));
    const double x = 2.0 * u / d.columns - 1.0, y = 2.0 * v / d.rows - 1.0;
    const glm::dvec4 a = inv * glm::dvec4(x, y, 1.0, 1.0), b = inv * glm::dvec4(x, y, 0.5, 1.0);
    const glm::dvec3 p = glm::dvec3(a) / a.w, q = glm::dvec3(b) / b.w;
    const glm::dvec3 hit = p + (q - p) * ((h - p.y) / (q.y - p.y));
    return (glm::dmat4(d.view_projection) * glm::dvec4(hit, 1.0)).w;
}

TEST(LandDepth, AWallKeepsItsDepthOnlyOverTheTilesItCoversWhole) {
    // The eye 10 up at the origin; a wall 10 ahead, its face from y 0 to 14 and x −5 to 5.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const LandDepth d = depth_of(eye, {0.0f, 10.0f, -1.0f}, {{{-5.0f, 0.0f, -12.0f}, {5.0f, 14.0f, -10.0f}}});
    ASSERT_EQ(d.far.size(), size_t(kCols) * kRows);
    // The face is square to the view: every tile wholly on it holds 10.
    const glm::mat4 m = d.view_projection;
    auto tile_of = [&](const glm::vec3& p) {
        const glm::vec4 c = m * glm::vec4(p, 1.0f);
        return glm::ivec2(int((c.x / c.w + 1.0f) * 0.5f * kCols), int((c.y / c.w + 1.0f) * 0.5f * kRows));
    };
    const glm::ivec2 centre = tile_of({0.0f, 7.0f, -10.0f});
    EXPECT_NEAR(d.far[size_t(centre.y) * kCols + size_t(centre.x)], 10.0f, 1e-3f);
    // Above the top edge and beside the side edges nothing covers the tile.
    const glm::ivec2 above = tile_of({0.0f, 14.3f, -10.0f}), beside = tile_of({5.3f, 7.0f, -10.0f});
    EXPECT_TRUE(std::isinf(d.far[size_t(above.y) * kCols + size_t(above.x)]));
    EXPECT_TRUE(std::isinf(d.far[size_t(beside.y) * kCols + size_t(beside.x)]));
    // The tiles the edges cross are not covered whole: along the row of the centre, the covered
    // tiles are exactly those whose both sides lie within x ±5 on the face.
    for (uint32_t x = 0; x < kCols; ++x) {
        const auto side = [&](double u) {
            const double ndc = 2.0 * u / kCols - 1.0;
            return ndc * 10.0 * (640.0 / 360.0) * std::tan(0.6);  // x on the face at depth 10
        };
        const bool whole = side(x) >= -5.0 && side(x + 1.0) <= 5.0;
        EXPECT_EQ(!std::isinf(d.far[size_t(centre.y) * kCols + x]), whole) << "tile " << x;
    }
}

TEST(LandDepth, ASlopedFaceKeepsItsFarthestDepthOverEachTile) {
    // Looking down over flat ground at y 0, from 10 up: the depth of a tile is where the sight line
    // through its farthest corner meets the ground, and the ground behind the eye is cut at the
    // near plane.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const LandDepth d =
        depth_of(eye, {0.0f, 0.0f, -10.0f}, {{{-200.0f, -5.0f, -200.0f}, {200.0f, 0.0f, 200.0f}}});
    int checked = 0;
    for (uint32_t y = 0; y < kRows; y += 7)
        for (uint32_t x = 0; x < kCols; x += 13) {
            const float kept = d.far[size_t(y) * kCols + x];
            if (std::isinf(kept)) continue;
            double farthest = 0.0;
            for (int c = 0; c < 4; ++c)
                farthest = std::max(farthest, depth_on_plane(d, x + (c & 1), y + (c >> 1), 0.0));
            EXPECT_GE(double(kept), farthest * (1.0 - 1e-6)) << x << ", " << y;
            EXPECT_LE(double(kept), farthest * 1.001 + 1e-4) << x << ", " << y;
            ++checked;
        }
    // Looking down at 45°, the ground fills the lower screen and most of the upper half.
    EXPECT_GT(checked, 300);
}

TEST(LandDepth, ABoxIsHiddenOnlyWhollyBehindTheGround) {
    // The wall of the first test; the sight line over its top edge rises 0.4 a block, so 26 blocks
    // away it passes 20.4 high.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const std::vector<Box3> wall{{{-5.0f, 0.0f, -12.0f}, {5.0f, 14.0f, -10.0f}}};
    const LandDepth d = depth_of(eye, {0.0f, 10.0f, -1.0f}, wall);
    // A wall as far that fills the whole picture.
    const LandDepth screen =
        depth_of(eye, {0.0f, 10.0f, -1.0f}, {{{-100.0f, -100.0f, -12.0f}, {100.0f, 100.0f, -10.0f}}});
    struct Case {
        std::string what;
        const LandDepth& depth;
        Box3 box;
        bool hidden;
    };
    const std::vector<Case> cases{
        {"behind the wall", d, {{-2.0f, 2.0f, -30.0f}, {2.0f, 8.0f, -26.0f}}, true},
        {"a card across x behind the wall", d, {{0.0f, 2.0f, -30.0f}, {0.0f, 8.0f, -26.0f}}, true},
        {"a card across y behind the wall", d, {{-2.0f, 5.0f, -30.0f}, {2.0f, 5.0f, -26.0f}}, true},
        {"a card across z behind the wall", d, {{-2.0f, 2.0f, -28.0f}, {2.0f, 8.0f, -28.0f}}, true},
        {"just under the sight line over its top", d, {{-2.0f, 2.0f, -30.0f}, {2.0f, 19.5f, -26.0f}}, true},
        {"peeking over its top edge", d, {{-2.0f, 2.0f, -30.0f}, {2.0f, 21.0f, -26.0f}}, false},
        {"beside it", d, {{13.0f, 2.0f, -30.0f}, {17.0f, 8.0f, -26.0f}}, false},
        {"reaching into the wall's depth", d, {{-2.0f, 2.0f, -30.0f}, {2.0f, 8.0f, -9.5f}}, false},
        {"before it", screen, {{-2.0f, 2.0f, -8.0f}, {2.0f, 8.0f, -6.0f}}, false},
        {"straddling the near plane", screen, {{-0.5f, 9.9f, -30.0f}, {0.5f, 10.1f, -0.01f}}, false},
        {"around the eye", screen, {{-1.0f, 9.0f, -1.0f}, {1.0f, 11.0f, 1.0f}}, false},
        {"behind the eye", screen, {{-2.0f, 2.0f, 26.0f}, {2.0f, 8.0f, 30.0f}}, false},
        {"empty", screen, {{2.0f, 2.0f, -30.0f}, {-2.0f, 8.0f, -26.0f}}, false},
        {"under the picture", screen, {{-2.0f, -400.0f, -30.0f}, {2.0f, -300.0f, -26.0f}}, false},
        {"behind the wall filling the picture",
         screen,
         {{-40.0f, -20.0f, -60.0f}, {40.0f, 40.0f, -13.0f}},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mf::gpu::land_hides(c.depth, c.box), c.hidden) << c.what;
    // With nothing drawn, or no tiles, nothing is hidden.
    EXPECT_FALSE(mf::gpu::land_hides(depth_of(eye, {0.0f, 10.0f, -1.0f}, {}), cases[0].box));
    EXPECT_FALSE(mf::gpu::land_hides(LandDepth{}, cases[0].box));
}

TEST(LandDepth, ATileHidesABoxOnlyWhenItLiesNearerThanTheBoxsNearestPointHoweverClose) {
    // Clip w is a third of z, so the box's nearest depth is a double that no float holds; and w = z,
    // where it is a float. Each tile value round it, one float step at a time.
    for (const float third : {1.0f / 3.0f, 1.0f}) {
        glm::mat4 m(0.0f);
        m[0][0] = third, m[1][1] = third, m[2][3] = third;
        LandDepth d = mf::gpu::empty_land_depth(m, glm::vec3(0.0f), 8, 8);
        const Box3 box{{-0.5f, -0.5f, 5.1f}, {0.5f, 0.5f, 6.0f}};
        const double nearest = double(third) * double(5.1f);
        const float round = float(nearest);
        for (const float tile : {std::nextafter(round, 0.0f), round, std::nextafter(round, 10.0f)}) {
            std::fill(d.far.begin(), d.far.end(), tile);
            EXPECT_EQ(mf::gpu::land_hides(d, box), double(tile) < nearest)
                << "w = " << third << " z, tile " << tile << " against " << nearest;
            // One tile of the box's rectangle as far as the box keeps it shown, the others nearer.
            std::fill(d.far.begin(), d.far.end(), std::nextafter(float(nearest) * 0.5f, 0.0f));
            d.far[3 * 8 + 4] = tile;
            EXPECT_EQ(mf::gpu::land_hides(d, box), double(tile) < nearest) << "one tile " << tile;
        }
    }
    // A box whose nearest corner lies on the near plane may be hidden; one a float step nearer never.
    glm::mat4 m(0.0f);
    m[0][0] = m[1][1] = m[2][3] = 1.0f;
    LandDepth d = mf::gpu::empty_land_depth(m, glm::vec3(0.0f), 8, 8);
    std::fill(d.far.begin(), d.far.end(), mf::gpu::near_plane * 0.5f);
    EXPECT_TRUE(mf::gpu::land_hides(d, {{-0.01f, -0.01f, mf::gpu::near_plane}, {0.01f, 0.01f, 1.0f}}));
    EXPECT_FALSE(mf::gpu::land_hides(
        d, {{-0.01f, -0.01f, std::nextafter(mf::gpu::near_plane, 0.0f)}, {0.01f, 0.01f, 1.0f}}));
}

// The picture's last column and last row are judged like the others: a box wholly in them is
// hidden by their tiles alone (the open tiles beside are not its own), and a box reaching into them
// from the tiles beside shows where they are open. With w = z, x and y at z = 10 give
// u = (x / 10 + 1) · 4 on the 8 × 8 tiles (and so v from y).
TEST(LandDepth, TheLastColumnAndRowAreJudgedLikeTheOthers) {
    glm::mat4 m(0.0f);
    m[0][0] = m[1][1] = m[2][3] = 1.0f;
    LandDepth d = mf::gpu::empty_land_depth(m, glm::vec3(0.0f), 8, 8);
    const float last_lo = 8.0f, last_hi = 9.5f;  // u or v 7.2..7.8, in the last column or row
    const float beside_lo = 5.5f;                // from 6.2
    const float mid_lo = -1.2f, mid_hi = -0.4f;  // 3.52..3.84
    const struct {
        const char* what;
        float x0, x1, y0, y1;
        std::vector<size_t> near;  // tiles ty · 8 + tx lying nearer than the box
        bool hidden;
    } cases[] = {
        {"in the last column", last_lo, last_hi, mid_lo, mid_hi, {3 * 8 + 7}, true},
        {"into the last column, open there", beside_lo, last_hi, mid_lo, mid_hi, {3 * 8 + 6}, false},
        {"into the last column", beside_lo, last_hi, mid_lo, mid_hi, {3 * 8 + 6, 3 * 8 + 7}, true},
        {"in the last row", mid_lo, mid_hi, last_lo, last_hi, {7 * 8 + 3}, true},
        {"into the last row, open there", mid_lo, mid_hi, beside_lo, last_hi, {6 * 8 + 3}, false},
        {"into the last row", mid_lo, mid_hi, beside_lo, last_hi, {6 * 8 + 3, 7 * 8 + 3}, true},
    };
    for (const auto& c : cases)
        for (const float depth : {0.0f, 0.1f}) {  // a face flat in z, and a box
            std::fill(d.far.begin(), d.far.end(), std::numeric_limits<float>::infinity());
            for (const size_t t : c.near)
                d.far[t] = 0.5f;
            EXPECT_EQ(mf::gpu::land_hides(d, {{c.x0, c.y0, 10.0f}, {c.x1, c.y1, 10.0f + depth}}), c.hidden)
                << c.what << (depth > 0.0f ? ", box" : ", face");
        }
    // A face along z at x = 9 narrows toward its far end: in tile row 5 its outline lies in the
    // last column only (u 7.21..7.6), though its rectangle starts at column 5, so the open tile
    // beside it there is not its own.
    std::fill(d.far.begin(), d.far.end(), 0.5f);
    d.far[5 * 8 + 6] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(mf::gpu::land_hides(d, {{9.0f, -1.0f, 10.0f}, {9.0f, 2.8f, 20.0f}}));
    d.far[5 * 8 + 7] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(mf::gpu::land_hides(d, {{9.0f, -1.0f, 10.0f}, {9.0f, 2.8f, 20.0f}}));
}

// The hiding test written plainly, corner by corner in doubles, tile by tile: every tile of the
// corners' rectangle, or for a face or a line only those its outline meets (the picture's edge
// tiles reaching on past the edge), each tile grown by `grow` tiles on every side for the
// separation test.
bool plain_land_hides(const LandDepth& depth, const Box3& box, double grow = 0.0) {
    if (depth.far.empty()) return false;
    const auto& lo = box.min;
    const auto& hi = box.max;
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return false;
    double nearest = std::numeric_limits<double>::infinity();
    double u0 = nearest, v0 = nearest, u1 = -nearest, v1 = -nearest;
    const glm::dmat4 m(depth.view_projection);
    std::vector<int> spans;
    for (int a = 0; a < 3; ++a)
        if (hi[size_t(a)] != lo[size_t(a)]) spans.push_back(a);
    // The outline's corners in order round it (a face), or its two ends (a line).
    std::vector<glm::dvec2> outline;
    for (int i = 0; i < 8; ++i) {
        glm::dvec4 p(lo[0], lo[1], lo[2], 1.0);
        for (size_t a = 0; a < 3; ++a)
            if (i & (1 << a)) p[glm::length_t(a)] = hi[a];
        p = m * p;
        if (!(p.w >= mf::gpu::near_plane)) return false;
        nearest = std::min(nearest, p.w);
        const double u = (p.x / p.w + 1.0) * 0.5 * depth.columns, v = (p.y / p.w + 1.0) * 0.5 * depth.rows;
        u0 = std::min(u0, u), u1 = std::max(u1, u);
        v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    if (spans.size() == 1 || spans.size() == 2) {
        const auto corner = [&](bool first, bool second) {
            glm::dvec4 p(lo[0], lo[1], lo[2], 1.0);
            if (first) p[spans[0]] = hi[size_t(spans[0])];
            if (second) p[spans[1]] = hi[size_t(spans[1])];
            p = m * p;
            return glm::dvec2((p.x / p.w + 1.0) * 0.5 * depth.columns, (p.y / p.w + 1.0) * 0.5 * depth.rows);
        };
        outline = spans.size() == 1 ? std::vector{corner(false, false), corner(true, false)}
                                    : std::vector{corner(false, false), corner(true, false),
                                                  corner(true, true), corner(false, true)};
    }
    const double cols = depth.columns, rows = depth.rows;
    if (!(u1 >= 0.0 && u0 <= cols && v1 >= 0.0 && v0 <= rows)) return false;
    // Whether tile (x, y), grown, meets the outline: no axis of an outline's edge separates them
    // (the rectangle's own axes are already met).
    const auto meets = [&](int32_t x, int32_t y) {
        const double inf = std::numeric_limits<double>::infinity();
        const double ax = x == 0 ? -inf : x - grow, bx = x + 1 == int32_t(cols) ? inf : x + 1 + grow;
        const double ay = y == 0 ? -inf : y - grow, by = y + 1 == int32_t(rows) ? inf : y + 1 + grow;
        for (size_t i = 0; i < outline.size(); ++i) {
            const glm::dvec2 e = outline[(i + 1) % outline.size()] - outline[i];
            const glm::dvec2 n(-e.y, e.x);
            double p0 = inf, p1 = -inf;
            for (const glm::dvec2& q : outline)
                p0 = std::min(p0, glm::dot(n, q)), p1 = std::max(p1, glm::dot(n, q));
            // The tile's extent along n, from its corners (an infinite side reaching on where n
            // leans along it).
            const double lox = n.x >= 0 ? ax : bx, hix = n.x >= 0 ? bx : ax;
            const double loy = n.y >= 0 ? ay : by, hiy = n.y >= 0 ? by : ay;
            const double t0 = (n.x == 0.0 ? 0.0 : n.x * lox) + (n.y == 0.0 ? 0.0 : n.y * loy);
            const double t1 = (n.x == 0.0 ? 0.0 : n.x * hix) + (n.y == 0.0 ? 0.0 : n.y * hiy);
            if (t1 < p0 || t0 > p1) return false;
        }
        return true;
    };
    for (int32_t y = int32_t(std::clamp(std::floor(v0), 0.0, rows - 1.0));
         y <= int32_t(std::clamp(std::floor(v1), 0.0, rows - 1.0)); ++y)
        for (int32_t x = int32_t(std::clamp(std::floor(u0), 0.0, cols - 1.0));
             x <= int32_t(std::clamp(std::floor(u1), 0.0, cols - 1.0)); ++x)
            if (meets(x, y) && !(double(depth.far[size_t(y) * depth.columns + size_t(x)]) < nearest))
                return false;
    return true;
}

TEST(LandDepth, TheHidingTestAnswersAsThePlainOneOverRollingGround) {
    // The frame's depth of stepped ground round the eye, seen from a few eyes and headings, asked
    // about solids, top layers, things standing on the ground, slivers, faces and boxes through the
    // eye.
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (int32_t cz = -4; cz <= 4; ++cz)
        for (int32_t cx = -4; cx <= 4; ++cx) {
            ChunkGpu& c = chunks[{cx, cz}];
            c.buffer = rendu::Tampon{};
            for (size_t k = 0; k < 9; ++k) {
                const double x = cx * 24 + int32_t(k % 3) * 8 + 4.0, z = cz * 24 + int32_t(k / 3) * 8 + 4.0;
                c.opaque_tops[k] =
                    float(64.0 + std::floor(6.0 * std::sin(x / 23.0) + 5.0 * std::cos(z / 17.0)));
            }
        }
    struct Eye {
        glm::vec3 at;
        float yaw, pitch;
    };
    size_t hidden = 0, asked = 0;
    for (const Eye& e : {Eye{{12.0f, 72.0f, 12.0f}, 0.0f, -0.15f}, Eye{{3.5f, 68.2f, -7.25f}, 2.4f, -0.4f},
                         Eye{{-20.0f, 80.0f, 30.0f}, -0.8f, 0.1f}}) {
        const glm::vec3 target = e.at + glm::vec3(std::sin(e.yaw), e.pitch, -std::cos(e.yaw));
        LandDepth d = mf::gpu::land_depth(view_projection(e.at, target), e.at, 640, 360, chunks, 0, 0, 3);
        // The tiles' rule alone: what the covered pixels of open tiles hide as well is checked
        // against sight lines in land_depth_pixels_test.
        std::fill(d.partly.begin(), d.partly.end(), uint16_t{0});
        for (float x = -96.0f; x < 96.0f; x += 5.5f)
            for (float z = -96.0f; z < 96.0f; z += 5.5f)
                for (const auto& [y0, y1, sx, sz] :
                     {std::tuple{40.0f, 64.0f, 8.0f, 8.0f}, std::tuple{63.0f, 64.0f, 2.5f, 2.5f},
                      std::tuple{66.0f, 69.0f, 1.0f, 1.0f}, std::tuple{50.0f, 90.0f, 0.0f, 0.0f},
                      std::tuple{71.0f, 73.0f, 40.0f, 40.0f},
                      // Faces: flat across y, x and z, and a point.
                      std::tuple{64.0f, 64.0f, 2.0f, 2.0f}, std::tuple{62.0f, 66.0f, 0.0f, 3.0f},
                      std::tuple{62.0f, 66.0f, 3.0f, 0.0f}, std::tuple{65.0f, 65.0f, 0.0f, 0.0f}}) {
                    const Box3 box{{x, y0, z}, {x + sx, y1, z + sz}};
                    // A tile whose meeting with a face's outline turns on rounding may go either way.
                    const bool plain = plain_land_hides(d, box, -1e-4);
                    if (plain != plain_land_hides(d, box, 1e-4)) continue;
                    ASSERT_EQ(mf::gpu::land_hides(d, box), plain)
                        << "box at " << x << ", " << y0 << ", " << z << " sides " << sx << ", " << sz;
                    hidden += plain, ++asked;
                }
    }
    // The boxes are a fair mix of hidden and shown.
    EXPECT_GT(hidden, asked / 20);
    EXPECT_LT(hidden, asked * 9 / 10);
}

TEST(LandDepth, TwoWallsSideBySideLeaveTheTilesOverTheirSeamOpen) {
    // Each face covers only whole tiles, so a box seen only over the seam between two faces stays
    // shown, while one behind a single face is hidden.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const LandDepth d = depth_of(
        eye, {0.0f, 10.0f, -1.0f},
        {{{-5.0f, 0.0f, -12.0f}, {0.03f, 14.0f, -10.0f}}, {{0.03f, 0.0f, -12.0f}, {5.0f, 14.0f, -10.0f}}});
    EXPECT_FALSE(mf::gpu::land_hides(d, {{0.0f, 4.0f, -30.0f}, {0.1f, 8.0f, -26.0f}}));
    EXPECT_TRUE(mf::gpu::land_hides(d, {{2.0f, 4.0f, -30.0f}, {3.0f, 8.0f, -26.0f}}));
}

TEST(LandDepth, GroundUnderTheEyeHidesWhatLiesBelowItsTop) {
    // Flat ground whose top face runs under and behind the eye: cut at the near plane, it still
    // hides a cave below and shows a box standing on it.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const LandDepth d =
        depth_of(eye, {0.0f, 5.0f, -10.0f}, {{{-100.0f, -20.0f, -100.0f}, {100.0f, 0.0f, 100.0f}}});
    EXPECT_TRUE(mf::gpu::land_hides(d, {{-2.0f, -6.0f, -20.0f}, {2.0f, -2.0f, -16.0f}}));
    EXPECT_FALSE(mf::gpu::land_hides(d, {{-2.0f, -6.0f, -20.0f}, {2.0f, 0.5f, -16.0f}}));
}

TEST(LandDepth, AFaceCutByTheNearPlaneCoversTheTilesUpToTheCut) {
    // The eye beside a wall, a floor or a ceiling 0.0205 away that runs past it: the part of the face
    // nearer than the near plane (0.043) is cut away, so the cut crosses the picture. Along a line of
    // tiles across the cut, a tile is covered exactly when the face meets both its edges at depths
    // from the near plane on, and it keeps the farther of the two.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f), target(0.0f, 10.0f, -1.0f);
    struct Case {
        std::string what;
        Box3 solid;
        int axis;               // 0: a line of tiles along x (row 71); 1: along y (column 64)
        glm::vec3 on;           // a point of the face one block ahead of the eye
        bool end_face = false;  // the box's end facing the eye lies on the near plane
    };
    const std::vector<Case> cases{
        {"a wall on the right", {{0.0205f, 0.0f, -100.0f}, {5.0f, 20.0f, 10.0f}}, 0, {0.0205f, 10.0f, -1.0f}},
        {"a wall on the left",
         {{-5.0f, 0.0f, -100.0f}, {-0.0205f, 20.0f, 10.0f}},
         0,
         {-0.0205f, 10.0f, -1.0f}},
        {"a floor", {{-100.0f, -10.0f, -100.0f}, {100.0f, 9.9795f, 10.0f}}, 1, {0.0f, 9.9795f, -1.0f}},
        {"a ceiling", {{-100.0f, 10.0205f, -100.0f}, {100.0f, 30.0f, 10.0f}}, 1, {0.0f, 10.0205f, -1.0f}},
        // Its near edge lies on the near plane itself: nothing is cut, and nothing is lost; past
        // it, the box's end on the near plane covers the tiles, but for the one over the seam.
        {"a wall ending at the near plane",
         {{0.0205f, 0.0f, -100.0f}, {5.0f, 20.0f, -mf::gpu::near_plane}},
         0,
         {0.0205f, 10.0f, -1.0f},
         true},
    };
    for (const Case& c : cases) {
        const LandDepth d = depth_of(eye, target, {c.solid});
        // Straight ahead the face's screen coordinate along the line is k / depth.
        const glm::vec4 one = d.view_projection * glm::vec4(c.on, 1.0f);
        const double k = double(c.axis == 0 ? one.x : one.y);
        const uint32_t count = c.axis == 0 ? kCols : kRows;
        int covered = 0, past_the_cut = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const double n0 = 2.0 * i / count - 1.0, n1 = 2.0 * (i + 1) / count - 1.0;
            // The face's depth at each edge of the tile; none where the face does not reach.
            const double w0 = n0 * k > 0.0 ? k / n0 : -1.0, w1 = n1 * k > 0.0 ? k / n1 : -1.0;
            if (w0 > 50.0 || w1 > 50.0 || w0 < 0.0 || w1 < 0.0) continue;  // toward the middle, or off it
            const float kept = c.axis == 0 ? d.far[71 * size_t(kCols) + i] : d.far[size_t(i) * kCols + 64];
            const bool whole = std::min(w0, w1) >= double(mf::gpu::near_plane);
            if (!whole) {
                const double near = double(mf::gpu::near_plane);
                if (c.end_face && std::max(w0, w1) < near)
                    EXPECT_NEAR(double(kept), near, near * 2e-4 + 2e-6) << c.what << ", tile " << i;
                else
                    EXPECT_TRUE(std::isinf(kept)) << c.what << ", tile " << i << " holds " << kept;
                ++past_the_cut;
                continue;
            }
            EXPECT_NEAR(double(kept), std::max(w0, w1), std::max(w0, w1) * 2e-4 + 2e-6)
                << c.what << ", tile " << i;
            ++covered;
        }
        EXPECT_GT(covered, 20) << c.what;
        EXPECT_GT(past_the_cut, 20) << c.what;
    }
}

TEST(LandDepth, AFloorWithOneCornerBeyondTheNearPlaneCoversTheTilesOfWhatIsLeft) {
    // Looking along the diagonal just over a floor whose corner is all that lies beyond the near
    // plane: the cut leaves a triangle of it, which keeps its farthest depth over each tile it
    // covers, as the sloped ground does.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const float top = 9.97f;
    const LandDepth d = depth_of(eye, {-1.0f, 10.0f, -1.0f}, {{{-0.05f, 5.0f, -0.05f}, {10.0f, top, 10.0f}}});
    int covered = 0;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < kCols; ++x) {
            const float kept = d.far[size_t(y) * kCols + x];
            if (std::isinf(kept)) continue;
            double farthest = 0.0;
            for (int c = 0; c < 4; ++c)
                farthest = std::max(farthest, depth_on_plane(d, x + (c & 1), y + (c >> 1), top));
            EXPECT_GE(double(kept), farthest * (1.0 - 1e-6)) << x << ", " << y;
            EXPECT_LE(double(kept), farthest * 1.001 + 1e-4) << x << ", " << y;
            // Nothing of the floor lies farther than its corner, 0.05·√2 ahead.
            EXPECT_LE(kept, 0.0708f) << x << ", " << y;
            ++covered;
        }
    EXPECT_GT(covered, 100);
}

TEST(LandDepth, AFlatOrInsideOutBoxDrawsNothing) {
    // A box without volume holds no ground, whichever side of it faces the eye.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const std::vector<std::pair<std::string, Box3>> boxes{
        {"flat across x", {{3.0f, 0.0f, -30.0f}, {3.0f, 14.0f, -10.0f}}},
        {"flat across y", {{-5.0f, 8.0f, -30.0f}, {5.0f, 8.0f, -10.0f}}},
        {"flat across z", {{-5.0f, 0.0f, -10.0f}, {5.0f, 14.0f, -10.0f}}},
        {"inside out", {{5.0f, 0.0f, -10.0f}, {-5.0f, 14.0f, -12.0f}}},
    };
    for (const auto& [what, box] : boxes) {
        const LandDepth d = depth_of(eye, {0.0f, 9.0f, -1.0f}, {box});
        EXPECT_TRUE(std::all_of(d.far.begin(), d.far.end(), [](float f) { return std::isinf(f); })) << what;
    }
}

// The frame's depth from the chunks' opaque squares: two chunks of flat ground at 0 (from the light
// map's lowest level), one square of the farther chunk a pillar 30 high, seen from the nearer chunk.
TEST(LandDepth, TheFramesDepthDrawsTheOpaqueSquaresOfTheCoverDisc) {
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (const int32_t cz : {0, 1}) {
        ChunkGpu& c = chunks[{0, cz}];
        c.buffer = rendu::Tampon{};
        c.opaque_tops.fill(0.0f);
    }
    // The square of columns x 8..16, z 16..24 of chunk (0, 0).
    chunks[{0, 0}].opaque_tops[7] = 30.0f;
    const glm::vec3 eye(12.0f, 5.0f, 46.0f), target(12.0f, 5.0f, 0.0f);
    const glm::mat4 m = view_projection(eye, target);
    // Inside the pillar, behind its face at z 24 toward the eye; above the ground.
    const Box3 in_pillar{{10.0f, 2.0f, 18.0f}, {14.0f, 6.0f, 22.0f}};
    // On the ground just before the pillar: its top lies over the ground, before the face.
    const Box3 before_pillar{{10.0f, 2.0f, 25.0f}, {14.0f, 6.0f, 27.0f}};
    // Under the ground before the pillar.
    const Box3 under_ground{{10.0f, -8.0f, 28.0f}, {14.0f, -4.0f, 32.0f}};
    struct Case {
        std::string what;
        int32_t cover;
        uint32_t width, height;
        bool pillar_resident;
        bool tiles;
        bool pillar_hides;
    };
    const std::vector<Case> cases{
        {"the disc of radius 1", 1, 640, 360, true, true, true},
        {"only the eye's chunk", 0, 640, 360, true, true, false},
        {"the pillar's chunk with no buffer", 1, 640, 360, false, true, false},
        {"a negative cover", -1, 640, 360, true, false, false},
        {"no width", 1, 0, 360, true, false, false},
        {"no height", 1, 640, 0, true, false, false},
    };
    for (const Case& c : cases) {
        chunks[{0, 0}].buffer =
            c.pillar_resident ? std::optional<rendu::Tampon>(rendu::Tampon{}) : std::nullopt;
        const LandDepth d = mf::gpu::land_depth(m, eye, c.width, c.height, chunks, 0, 1, c.cover);
        EXPECT_EQ(!d.far.empty(), c.tiles) << c.what;
        EXPECT_EQ(mf::gpu::land_hides(d, in_pillar), c.pillar_hides) << c.what;
        EXPECT_FALSE(mf::gpu::land_hides(d, before_pillar)) << c.what;
        EXPECT_EQ(mf::gpu::land_hides(d, under_ground), c.tiles) << c.what;
    }
    // 256 tiles across, and as many rows as it takes to cover the picture's height with square tiles.
    const std::vector<std::array<uint32_t, 3>> shapes{
        {640, 360, 144}, {1280, 720, 144}, {255, 1, 2}, {1000, 3, 1}, {256, 1000, 1000}};
    for (const auto& [w, h, rows] : shapes) {
        const LandDepth d = mf::gpu::land_depth(m, eye, w, h, chunks, 0, 1, 1);
        EXPECT_EQ(d.columns, 256u) << w << " x " << h;
        EXPECT_EQ(d.rows, rows) << w << " x " << h;
    }
}

// A step up in the ground: the squares of chunk (0, 0) along its far edge (z 16..24) stand 10 high
// over flat ground at 0, seen from the nearer chunk at 5 up. The tiles across the step's foot take
// a depth from the step's side, which is drawn a little below the nearer ground's top, so a box
// behind the step reaching down past its foot is hidden.
TEST(LandDepth, AStepsSideReachesBelowTheNearerGroundsTopForTheTilesAcrossItsFoot) {
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (const int32_t cz : {0, 1}) {
        ChunkGpu& c = chunks[{0, cz}];
        c.buffer = rendu::Tampon{};
        c.opaque_tops.fill(0.0f);
    }
    for (const size_t cell : {6, 7, 8})
        chunks[{0, 0}].opaque_tops[cell] = 10.0f;
    const glm::vec3 eye(12.0f, 5.0f, 46.0f), target(12.0f, 5.0f, 0.0f);
    const glm::mat4 m = view_projection(eye, target);
    const LandDepth d = mf::gpu::land_depth(m, eye, 640, 360, chunks, 0, 1, 1);
    // Behind the step, from under the ground up to below its top.
    EXPECT_TRUE(mf::gpu::land_hides(d, {{10.0f, -8.0f, 4.0f}, {14.0f, 6.0f, 8.0f}}));
    // Reaching over the step in the view, or before the step's face.
    EXPECT_FALSE(mf::gpu::land_hides(d, {{10.0f, -8.0f, 4.0f}, {14.0f, 20.0f, 8.0f}}));
    EXPECT_FALSE(mf::gpu::land_hides(d, {{10.0f, -8.0f, 24.5f}, {14.0f, 6.0f, 26.0f}}));
}

// Flat ground at 0 in chunks (0, 0) and (0, 1), with one 2 × 2-column pillar 30 high in chunk
// (0, 0) (columns x 12..14, z 12..14; its 8 × 8 square's top stays 0), seen from chunk (0, 1). The
// chunks within 3 chunks of the depth's disc chunk draw their cells, so the pillar hides a box
// just behind it; farther ones draw their squares, which know no pillar.
TEST(LandDepth, TheNearChunksDrawTheirGroundCellByCell) {
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (const int32_t cz : {0, 1}) {
        ChunkGpu& c = chunks[{0, cz}];
        c.buffer = rendu::Tampon{};
        c.opaque_tops.fill(0.0f);
        c.ground_tops.fill(0.0f);
    }
    chunks[{0, 0}].ground_tops[size_t(6 * mf::gpu::kGroundCells + 6)] = 30.0f;
    const glm::vec3 eye(13.0f, 5.0f, 46.0f), target(13.0f, 5.0f, 0.0f);
    const glm::mat4 m = view_projection(eye, target);
    const Box3 behind_pillar{{12.5f, 2.0f, 9.0f}, {13.5f, 6.0f, 11.0f}};
    const Box3 beside_pillar{{9.5f, 2.0f, 9.0f}, {10.5f, 6.0f, 11.0f}};
    struct Case {
        int32_t cx, cz;  // the disc's chunk
        bool hides;
    };
    // (0, 3): 3² from the pillar's chunk; (1, 3): 1 + 3², past the near chunks.
    for (const Case& c : {Case{0, 3, true}, Case{0, 1, true}, Case{1, 3, false}, Case{3, 1, false}}) {
        const LandDepth d = mf::gpu::land_depth(m, eye, 640, 360, chunks, c.cx, c.cz, 3);
        EXPECT_EQ(mf::gpu::land_hides(d, behind_pillar), c.hides) << c.cx << ", " << c.cz;
        EXPECT_FALSE(mf::gpu::land_hides(d, beside_pillar)) << c.cx << ", " << c.cz;
    }
    // A cell takes the higher of its own top and its square's.
    chunks[{0, 0}].ground_tops.fill(mf::gpu::kNoOpaqueTop);
    chunks[{0, 0}].opaque_tops[4] = 30.0f;
    EXPECT_TRUE(mf::gpu::land_hides(mf::gpu::land_depth(m, eye, 640, 360, chunks, 0, 3, 3), behind_pillar));
}

// Flat ground of 2 × 2-column cells at one top, seen from 5 up: the cells draw as one face, so the
// tiles over the seams between cells hide what lies under the ground there.
TEST(LandDepth, GroundCellsOfOneTopDrawAsOneFace) {
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (const int32_t cz : {0, 1}) {
        ChunkGpu& c = chunks[{0, cz}];
        c.buffer = rendu::Tampon{};
        c.ground_tops.fill(0.0f);
    }
    const glm::vec3 eye(12.0f, 5.0f, 46.0f), target(12.0f, 0.0f, 0.0f);
    const LandDepth d = mf::gpu::land_depth(view_projection(eye, target), eye, 640, 360, chunks, 0, 1, 1);
    // Thin boxes under the seams at x 12 and z 8 (their sight lines meet chunk (0, 0)'s ground),
    // and one reaching over the ground.
    EXPECT_TRUE(mf::gpu::land_hides(d, {{11.95f, -3.0f, 2.0f}, {12.05f, -1.0f, 7.0f}}));
    EXPECT_TRUE(mf::gpu::land_hides(d, {{6.0f, -3.0f, 7.95f}, {18.0f, -1.0f, 8.05f}}));
    EXPECT_FALSE(mf::gpu::land_hides(d, {{11.95f, -3.0f, 2.0f}, {12.05f, 0.5f, 7.0f}}));
}

// A face or a line is judged only over the tiles its outline meets, not every tile of its
// rectangle. Clip x = x, y = y, w = z over 64 × 64 tiles: a floor card at y 0.5 from z 2 to 8 and
// x −1 to 1 draws a trapezoid, wide (u 16..48) at its near edge v 40 and narrow (u 28..36) at its
// far edge v 34; its right edge, a line, runs from (48, 40) to (36, 34) along u = 2v − 32. Every
// tile lies nearer than the card but one, open.
TEST(LandDepth, AFaceOrALineIsHiddenOverTheTilesItsOutlineMeets) {
    glm::mat4 m(0.0f);
    m[0][0] = m[1][1] = m[2][3] = 1.0f;
    const Box3 card{{-1.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 8.0f}};
    const Box3 edge{{1.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 8.0f}};
    // Wider to the right (x to 1.3): its slanting side u − 32 = 2.6 (v − 32) leaves row 34 at
    // u 39.8, just short of tile 40.
    const Box3 wider{{-1.0f, 0.5f, 2.0f}, {1.3f, 0.5f, 8.0f}};
    // The box the card's far edge stands on, whose rectangle is the card's.
    const Box3 solid{{-1.0f, 0.5f, 2.0f}, {1.0f, 1.5f, 8.0f}};
    struct Case {
        std::string what;
        const Box3& box;
        int32_t open_u, open_v;
        bool hidden;
    };
    const std::vector<Case> cases{
        {"the card, a corner of its rectangle open", card, 16, 34, true},
        {"the card, a tile by its far edge open", card, 24, 34, true},
        {"the card, a tile on its far edge open", card, 29, 34, false},
        {"the card, a tile in its middle open", card, 32, 37, false},
        {"the card, a tile on its slanting side open", card, 45, 39, false},
        {"the card, a tile just past its slanting side open", card, 46, 37, true},
        {"the wider card, the tile its side just misses open", wider, 40, 34, true},
        {"the wider card, the tile its side leaves open", wider, 39, 34, false},
        {"the card's rim, a tile beside it open", edge, 37, 39, true},
        {"the card's rim, a tile across it open", edge, 45, 38, false},
        {"a box, a corner of its rectangle open", solid, 47, 34, false},
    };
    for (const Case& c : cases) {
        LandDepth d = mf::gpu::empty_land_depth(m, glm::vec3(0.0f), 64, 64);
        std::fill(d.far.begin(), d.far.end(), 1.0f);
        d.far[size_t(c.open_v) * 64 + size_t(c.open_u)] = std::numeric_limits<float>::infinity();
        EXPECT_EQ(mf::gpu::land_hides(d, c.box), c.hidden) << c.what;
        EXPECT_EQ(plain_land_hides(d, c.box), c.hidden) << c.what;
    }
}

// A depth kept from the last frame is handed back only while everything it was drawn from is the
// same: each input changed on its own draws it afresh, and what comes back is always the depth
// drawn from this call's inputs; going back to the first inputs takes the first depth again.
TEST(LandDepth, TheKeptDepthIsDrawnAfreshWhenAnythingItIsDrawnFromChanges) {
    using mf::gpu::ChunkGpu;
    using Chunks = std::map<mf::world::ChunkKey, ChunkGpu>;
    struct Inputs {
        glm::vec3 eye{12.0f, 5.0f, 46.0f};
        glm::vec3 target{12.0f, 5.0f, 0.0f};
        glm::vec3 depth_eye{12.0f, 5.0f, 46.0f};  // the eye as the depth is told it
        uint32_t width = 640, height = 360;
        int32_t cx = 0, cz = 1, cover = 1;
        Chunks chunks;
    };
    Inputs base;
    for (const int32_t cx : {-1, 0, 1, 5})
        for (const int32_t cz : {0, 1, 2}) {
            ChunkGpu& c = base.chunks[{cx, cz}];
            c.buffer = rendu::Tampon{};
            c.opaque_tops.fill(0.0f);
        }
    base.chunks[{0, 0}].opaque_tops[7] = 30.0f;
    struct Case {
        std::string what;
        void (*change)(Inputs&);
        bool drawn;
        int32_t cover = 1;  // the disc's radius before the change
    };
    const std::vector<Case> cases{
        {"nothing", [](Inputs&) {}, false},
        {"the eye and its view", [](Inputs& i) { i.eye.x += 0.25f, i.depth_eye.x += 0.25f; }, true},
        {"the view alone", [](Inputs& i) { i.target.y -= 2.0f; }, true},
        {"the eye alone", [](Inputs& i) { i.depth_eye.z = -2.0f; }, true},
        {"a top in the disc",
         [](Inputs& i) {
             i.chunks[{0, 0}].opaque_tops[7] = 20.0f;
         },
         true},
        {"a ground cell in the disc",
         [](Inputs& i) {
             i.chunks[{0, 0}].ground_tops[30] = 25.0f;
         },
         true},
        {"a square on the disc's rim opened",
         [](Inputs& i) {
             i.chunks[{1, 2}].opaque_tops[4] = mf::gpu::kNoOpaqueTop;
         },
         true},
        {"a lowest level in the disc",
         [](Inputs& i) {
             i.chunks[{0, 0}].light.y0 = -8;
         },
         true},
        {"a chunk of the disc gone",
         [](Inputs& i) {
             i.chunks.erase({-1, 1});
         },
         true},
        {"a chunk of the disc with no buffer",
         [](Inputs& i) {
             i.chunks[{0, 2}].buffer.reset();
         },
         true},
        {"a chunk beyond the disc",
         [](Inputs& i) {
             i.chunks[{5, 1}].opaque_tops.fill(50.0f);
         },
         false},
        {"a chunk beyond the disc gone",
         [](Inputs& i) {
             i.chunks.erase({5, 2});
         },
         false},
        {"the width", [](Inputs& i) { i.width = 1280; }, true},
        {"the height", [](Inputs& i) { i.height = 720; }, true},
        {"the disc's chunk", [](Inputs& i) { i.cz = 0; }, true},
        {"the disc's radius", [](Inputs& i) { i.cover = 2; }, true},
        {"no disc", [](Inputs& i) { i.cover = -1; }, true},
        {"a whole run in the disc's chunk",
         [](Inputs& i) {
             i.chunks[{0, 1}].light.whole_runs[size_t(5 * mf::world::kChunkSide + 7)] = 40;
         },
         true},
        {"a whole run beside the disc's chunk",
         [](Inputs& i) {
             i.chunks[{0, 0}].light.whole_runs[size_t(5 * mf::world::kChunkSide + 7)] = 40;
         },
         true},
        {"a whole run across a corner of the disc's chunk",
         [](Inputs& i) {
             i.chunks[{1, 0}].light.whole_runs[size_t(5 * mf::world::kChunkSide + 7)] = 40;
         },
         false},
        {"a top in the eye's chunk alone",
         [](Inputs& i) {
             i.chunks[{0, 1}].opaque_tops[1] = 3.0f;
         },
         true, 0},
        {"a top beside the eye's chunk alone",
         [](Inputs& i) {
             i.chunks[{0, 0}].opaque_tops[1] = 3.0f;
         },
         false, 0},
        // (2, 3) lies at 2² + 2² = 8 from the disc's chunk, past the disc of radius 2 (r(r + 1) = 6).
        {"a chunk just beyond a disc of radius 2",
         [](Inputs& i) {
             i.chunks[{2, 3}].buffer = rendu::Tampon{};
             i.chunks[{2, 3}].opaque_tops.fill(9.0f);
         },
         false, 2},
    };
    const auto draw = [](mf::gpu::LandDepthCache* cache, const Inputs& i) {
        const glm::mat4 m = view_projection(i.eye, i.target);
        if (!cache)
            return mf::gpu::land_depth(m, i.depth_eye, i.width, i.height, i.chunks, i.cx, i.cz, i.cover);
        return mf::gpu::cached_land_depth(*cache, m, i.depth_eye, i.width, i.height, i.chunks, i.cx, i.cz,
                                          i.cover);
    };
    for (const Case& c : cases) {
        Inputs before = base;
        before.cover = c.cover;
        mf::gpu::LandDepthCache cache;
        const LandDepth first = draw(&cache, before);
        const LandDepth fresh = draw(nullptr, before);
        EXPECT_EQ(cache.drawn, 1u) << c.what;
        EXPECT_EQ(first.far, fresh.far) << c.what;
        EXPECT_EQ(first.covered, fresh.covered) << c.what;
        Inputs changed = before;
        c.change(changed);
        const LandDepth again = draw(&cache, changed);
        const LandDepth expected = draw(nullptr, changed);
        EXPECT_EQ(cache.drawn, c.drawn ? 2u : 1u) << c.what;
        EXPECT_EQ(again.far, expected.far) << c.what;
        EXPECT_EQ(again.covered, expected.covered) << c.what;
        EXPECT_EQ(again.rows, expected.rows) << c.what;
        // And back: the first inputs again take the first depth back without drawing it.
        const LandDepth back = draw(&cache, before);
        EXPECT_EQ(cache.drawn, c.drawn ? 2u : 1u) << c.what;
        EXPECT_EQ(back.drawing, first.drawing) << c.what;
        EXPECT_EQ(back.far, fresh.far) << c.what;
        EXPECT_EQ(back.covered, fresh.covered) << c.what;
    }
}

// The last four depths handed back are kept: an eye that wavers by a rounding step and comes back
// takes the depth it had, and a fifth view pushes out the one handed back longest ago. Every depth
// handed back is the one drawn from its own inputs.
TEST(LandDepth, TheLastFourDepthsAreKeptAndAFifthViewPushesTheOldestOut) {
    using mf::gpu::ChunkGpu;
    std::map<mf::world::ChunkKey, ChunkGpu> chunks;
    for (const int32_t cx : {-1, 0, 1})
        for (const int32_t cz : {0, 1, 2}) {
            ChunkGpu& c = chunks[{cx, cz}];
            c.buffer = rendu::Tampon{};
            c.opaque_tops.fill(0.0f);
        }
    chunks[{0, 0}].opaque_tops[7] = 30.0f;
    const glm::vec3 eye(12.0f, 5.0f, 46.0f), target(12.0f, 5.0f, 0.0f);
    // The eye, a rounding step aside along each axis, and a step that shows another picture.
    const std::array<glm::vec3, 5> eyes{eye, glm::vec3(std::nextafter(eye.x, 20.0f), eye.y, eye.z),
                                        glm::vec3(eye.x, std::nextafter(eye.y, 0.0f), eye.z),
                                        glm::vec3(eye.x, eye.y, std::nextafter(eye.z, 50.0f)),
                                        eye + glm::vec3(3.0f, 1.0f, 0.0f)};
    struct Step {
        size_t eye;
        uint64_t drawn;   // the drawings made so far
        int32_t same_as;  // the step whose drawing comes back, −1 for a new one
    };
    const std::vector<Step> steps{
        {0, 1, -1}, {1, 2, -1}, {0, 2, 0},  {2, 3, -1}, {0, 3, 0},  {3, 4, -1}, {1, 4, 1},
        {0, 4, 0},  {4, 5, -1}, {2, 6, -1}, {1, 6, 1},  {3, 7, -1}, {0, 8, -1}, {2, 8, 9},
    };
    mf::gpu::LandDepthCache cache;
    std::vector<uint64_t> drawings;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const glm::vec3 at = eyes[s.eye];
        const glm::mat4 m = view_projection(at, target + (at - eye));
        const LandDepth got = mf::gpu::cached_land_depth(cache, m, at, 640, 360, chunks, 0, 1, 1);
        const LandDepth fresh = mf::gpu::land_depth(m, at, 640, 360, chunks, 0, 1, 1);
        EXPECT_EQ(cache.drawn, s.drawn) << "step " << i;
        EXPECT_EQ(got.far, fresh.far) << "step " << i;
        EXPECT_EQ(got.covered, fresh.covered) << "step " << i;
        EXPECT_NE(got.drawing, 0u) << "step " << i;
        if (s.same_as >= 0) EXPECT_EQ(got.drawing, drawings[size_t(s.same_as)]) << "step " << i;
        for (size_t j = 0; j < i && s.same_as < 0; ++j)
            EXPECT_NE(got.drawing, drawings[j]) << "step " << i << " and " << j;
        drawings.push_back(got.drawing);
    }
}

}  // namespace

// The rows the sky may show in: the runs of rows at the picture's top and bottom where the ground
// meets the sight line through every pixel's centre are left out, with a row of margin. A seam
// between two faces opens no row; a gap between two blocks does.
TEST(LandDepth, TheRowsPastTheLandLeaveOutTheRunsTheGroundCoversWhole) {
    using mf::gpu::PixelRows;
    const glm::vec3 eye(0.0f, 10.0f, 0.0f), ahead(0.0f, 10.0f, -1.0f);
    constexpr uint32_t kW = 600, kH = 360;  // rows of 9 whole 64-pixel words and 24 pixels
    auto rows_of = [&](const glm::vec3& target, const std::vector<Box3>& solids) {
        LandDepth d = mf::gpu::empty_land_depth(view_projection(eye, target), eye, kCols, kRows, kW, kH);
        for (const Box3& b : solids)
            mf::gpu::draw_land_box(d, b);
        return mf::gpu::rows_past_land(d, kH);
    };
    // The picture row (from the top, in pixels) a point projects to.
    auto row_of = [&](const glm::vec3& p) {
        const glm::vec4 c = view_projection(eye, ahead) * glm::vec4(p, 1.0f);
        return (double(c.y) / double(c.w) + 1.0) * 0.5 * kH;
    };
    // Ground 1 under the eye, running 200 ahead and past the eye behind: its far edge is the
    // lowest horizon; the rows under it are covered down to the picture's bottom.
    const Box3 ground{{-400.0f, -50.0f, -200.0f}, {400.0f, 9.0f, 50.0f}};
    const double edge = row_of({0.0f, 9.0f, -200.0f});
    ASSERT_GT(edge, 180.0);
    ASSERT_LT(edge, 200.0);
    const PixelRows whole = rows_of(ahead, {ground});
    EXPECT_EQ(whole.first, 0u);
    EXPECT_GE(double(whole.count), edge);
    EXPECT_LE(double(whole.count), edge + 2.5);
    // Cut in two along x = 0.37 or z = -57.3 (the far half's top then less than a tile high): the
    // seams cover what the whole did.
    for (const auto& [a, b] : {std::pair<Box3, Box3>{{{-400.0f, -50.0f, -200.0f}, {0.37f, 9.0f, 50.0f}},
                                                     {{0.37f, -50.0f, -200.0f}, {400.0f, 9.0f, 50.0f}}},
                               std::pair<Box3, Box3>{{{-400.0f, -50.0f, -200.0f}, {400.0f, 9.0f, -57.3f}},
                                                     {{-400.0f, -50.0f, -57.3f}, {400.0f, 9.0f, 50.0f}}}}) {
        const PixelRows halves = rows_of(ahead, {a, b});
        EXPECT_EQ(halves.first, whole.first);
        EXPECT_EQ(halves.count, whole.count);
    }
    // A block's gap between the halves: every row below the horizon has a pixel through it.
    const PixelRows gap = rows_of(ahead, {{{-400.0f, -50.0f, -200.0f}, {-0.5f, 9.0f, 50.0f}},
                                          {{0.5f, -50.0f, -200.0f}, {400.0f, 9.0f, 50.0f}}});
    EXPECT_EQ(gap.first, 0u);
    EXPECT_EQ(gap.count, kH);
    // A roof 1 over the eye as well, to 100 ahead: the rows over its far edge are left out too.
    const Box3 roof{{-400.0f, 11.0f, -100.0f}, {400.0f, 40.0f, 50.0f}};
    const double top = row_of({0.0f, 11.0f, -100.0f});
    const PixelRows between = rows_of(ahead, {ground, roof});
    EXPECT_GE(double(between.first), top - 2.5);
    EXPECT_LE(double(between.first), top);
    EXPECT_EQ(between.first + between.count, whole.count);
    // 640 wide, whole words: ground whose right edge x = 1.55 crosses the bottom rows within the
    // last word's pixels leaves those rows open, and the rows above are open further left.
    LandDepth words = mf::gpu::empty_land_depth(view_projection(eye, ahead), eye, kCols, kRows, 640, kH);
    mf::gpu::draw_land_box(words, {{-400.0f, -50.0f, -200.0f}, {1.55f, 9.0f, 50.0f}});
    EXPECT_EQ(mf::gpu::rows_past_land(words, kH).count, kH);
    mf::gpu::draw_land_box(words, {{1.55f, -50.0f, -200.0f}, {400.0f, 9.0f, 50.0f}});
    EXPECT_EQ(mf::gpu::rows_past_land(words, kH).count, whole.count);
    // Looking down onto the ground, none; with no ground, or no pixels known, every row.
    EXPECT_EQ(rows_of({0.0f, 0.0f, -0.5f}, {ground}).count, 0u);
    EXPECT_EQ(rows_of(ahead, {}).count, kH);
    LandDepth tiles_only = mf::gpu::empty_land_depth(view_projection(eye, ahead), eye, kCols, kRows);
    mf::gpu::draw_land_box(tiles_only, ground);
    const PixelRows unknown = mf::gpu::rows_past_land(tiles_only, kH);
    EXPECT_EQ(unknown.first, 0u);
    EXPECT_EQ(unknown.count, kH);
}

namespace {

using Chunks = std::map<mf::world::ChunkKey, mf::gpu::ChunkGpu>;

// A block-high box half a block to each side of the line from `origin` along the axis `ahead`,
// from `from` to `to` along it.
Box3 box_along(const glm::vec3& origin, const glm::vec3& ahead, float from, float to) {
    const glm::vec3 across = glm::vec3(1.0f) - glm::abs(ahead);
    const glm::vec3 a = origin + ahead * from - across * 0.5f - glm::vec3(0.0f, 0.5f, 0.0f);
    const glm::vec3 b = origin + ahead * to + across * 0.5f + glm::vec3(0.0f, 0.5f, 0.0f);
    return Box3{{std::min(a.x, b.x), a.y, std::min(a.z, b.z)}, {std::max(a.x, b.x), b.y, std::max(a.z, b.z)}};
}

// A resident chunk solid from 16 down whose 2 × 2-column cells stand at `top(x, z)` (in cells).
template <typename Top>
mf::gpu::ChunkGpu ground_chunk(Top top) {
    mf::gpu::ChunkGpu c;
    c.buffer = rendu::Tampon{};
    c.light.y0 = -16;
    for (int32_t z = 0; z < mf::gpu::kGroundCells; ++z)
        for (int32_t x = 0; x < mf::gpu::kGroundCells; ++x)
            c.ground_tops[size_t(z * mf::gpu::kGroundCells + x)] = top(x, z);
    return c;
}

// The depth of `chunks` seen straight down from `eye` (a horizontal face has one depth there).
LandDepth depth_from_above(const Chunks& chunks, const glm::vec3& eye, int32_t cx, int32_t cz,
                           int32_t cover) {
    const glm::mat4 m = view_projection(eye, eye + glm::vec3(0.0f, -1.0f, -0.01f));
    return mf::gpu::land_depth(m, eye, 640, 360, chunks, cx, cz, cover);
}

}  // namespace

// Two chunks whose cells all stand at different tops (no two neighbours alike, none at 0), seen
// from straight above each cell: a thin box just under the cell's top is hidden and one just over
// it is not. Near the disc's chunk every cell counts; farther, each 8 × 8 square stands at its
// lowest cell's top. Catches a cell of the first row or column left undrawn or drawn at 0, and a
// square taking another top than its lowest cell's.
TEST(LandDepth, EveryGroundCellAndSquareHidesWhatLiesJustUnderItsTop) {
    constexpr int32_t n = mf::gpu::kGroundCells;
    const auto top = [](int32_t chunk_x, int32_t x, int32_t z) {
        return float(6 + (x * 5 + z * 3 + chunk_x * 2) % 7);
    };
    Chunks chunks;
    for (const int32_t cx : {0, 1})
        chunks[{cx, 0}] = ground_chunk([&](int32_t x, int32_t z) { return top(cx, x, z); });
    struct Case {
        std::string what;
        int32_t disc_cz, cover;
        int32_t side;  // in cells: 1 for the cells, 4 for the squares
    };
    for (const Case& c : {Case{"near, cell by cell", 0, 1, 1}, Case{"far, by squares", 4, 4, 4}}) {
        for (const int32_t cx : {0, 1})
            for (int32_t z = 0; z < n; z += c.side)
                for (int32_t x = 0; x < n; x += c.side) {
                    float lowest = std::numeric_limits<float>::infinity();
                    for (int32_t dz = 0; dz < c.side; ++dz)
                        for (int32_t dx = 0; dx < c.side; ++dx)
                            lowest = std::min(lowest, top(cx, x + dx, z + dz));
                    const float x0 = float(cx * 24 + x * 2), z0 = float(z * 2), size = float(c.side * 2);
                    const float inset = size * 0.3f;
                    const glm::vec3 eye(x0 + size / 2.0f, lowest + 10.0f, z0 + size / 2.0f);
                    const LandDepth d = depth_from_above(chunks, eye, 0, c.disc_cz, c.cover);
                    const auto box = [&](float y0, float y1) {
                        return Box3{{x0 + inset, y0, z0 + inset}, {x0 + size - inset, y1, z0 + size - inset}};
                    };
                    EXPECT_TRUE(mf::gpu::land_hides(d, box(lowest - 0.3f, lowest - 0.1f)))
                        << c.what << ": chunk " << cx << ", cell " << x << ", " << z;
                    EXPECT_FALSE(mf::gpu::land_hides(d, box(lowest + 0.1f, lowest + 0.3f)))
                        << c.what << ": chunk " << cx << ", cell " << x << ", " << z;
                }
    }
}

// Ground 16 high with a pit one cell wide (columns x 10..12, z 10..12) whose floor is at 0 or
// open to the chunk's floor; the eye stands in the pit at 4 and looks at each of its four walls.
// A box just behind a wall is hidden by that wall and one between the eye and the wall is not.
// The walls are the sides of the cells round the pit, cut at the pit's top: a side that reads
// another neighbour than the cell across it (two cells away, the top's face in its place, or a
// rectangle's spill into the open pit) leaves the wall out.
TEST(LandDepth, EachWallOfAPitOneCellWideHidesWhatLiesBehindIt) {
    struct Wall {
        std::string what;
        glm::vec3 ahead;  // from the eye to the wall
    };
    const glm::vec3 eye(11.0f, 4.0f, 11.0f);
    for (const float floor : {0.0f, mf::gpu::kNoOpaqueTop})
        for (const Wall& w :
             {Wall{"+x", {1, 0, 0}}, Wall{"-x", {-1, 0, 0}}, Wall{"+z", {0, 0, 1}}, Wall{"-z", {0, 0, -1}}}) {
            Chunks chunks;
            chunks[{0, 0}] =
                ground_chunk([&](int32_t x, int32_t z) { return x == 5 && z == 5 ? floor : 16.0f; });
            const glm::mat4 m = view_projection(eye, eye + w.ahead);
            const LandDepth d = mf::gpu::land_depth(m, eye, 640, 360, chunks, 0, 0, 1);
            // Half a block across, the wall 1 away: behind it at 1.5..2.5, before it at 0.6..0.9.
            const auto box = [&](float from, float to) { return box_along(eye, w.ahead, from, to); };
            const std::string what = w.what + (floor == 0.0f ? ", floor at 0" : ", open");
            EXPECT_TRUE(mf::gpu::land_hides(d, box(1.5f, 2.5f))) << what;
            EXPECT_FALSE(mf::gpu::land_hides(d, box(0.6f, 0.9f))) << what;
        }
}

// The depth draws the chunks of the disc dx² + dz² ≤ r(r + 1) and no others: one chunk of ground at
// 10, seen from above, hides a box just under its top only from where the disc takes it in.
TEST(LandDepth, TheDepthDrawsTheChunksInsideTheDiscsRimOnly) {
    struct Case {
        int32_t dx, dz, cover;
        bool drawn;
    };
    const std::vector<Case> cases{
        {2, 1, 2, true}, {2, 2, 2, false},  // 5 and 8 against 6
        {2, 2, 3, true}, {2, 3, 3, false},  // 8 and 13 against 12
        {0, 3, 3, true}, {1, 1, 1, true},  {0, 2, 1, false}, {0, 0, 0, true}, {1, 0, 0, false},
    };
    Chunks chunks;
    chunks[{0, 0}] = ground_chunk([](int32_t, int32_t) { return 10.0f; });
    for (const Case& c : cases) {
        const LandDepth d = depth_from_above(chunks, {12.0f, 20.0f, 12.0f}, c.dx, c.dz, c.cover);
        EXPECT_EQ(mf::gpu::land_hides(d, {{9.0f, 9.0f, 9.0f}, {15.0f, 9.8f, 15.0f}}), c.drawn)
            << c.dx << ", " << c.dz << " in a disc of " << c.cover;
    }
}

// A chunk of ground 16 high beside one at 0, on each of its four sides (two of them at negative
// chunk coordinates): from 3 out on the low chunk at 4 up, the step's face hides a box just behind
// it and not one before it. The face is the tall chunk's side, cut at the low chunk's top, so it
// shows only where the side reads the low chunk's own cells.
TEST(LandDepth, AStepBetweenTwoChunksHidesWhatLiesBehindIt) {
    struct Step {
        int32_t low_cx, low_cz;
        glm::vec3 ahead;  // from the low chunk toward the tall one
    };
    const std::vector<Step> steps{
        {1, 0, {-1, 0, 0}}, {-1, 0, {1, 0, 0}}, {0, 1, {0, 0, -1}}, {0, -1, {0, 0, 1}}};
    for (const Step& s : steps) {
        Chunks chunks;
        chunks[{0, 0}] = ground_chunk([](int32_t, int32_t) { return 16.0f; });
        chunks[{s.low_cx, s.low_cz}] = ground_chunk([](int32_t, int32_t) { return 0.0f; });
        // The step's face: the middle of the tall chunk's side toward the low one, at 4 up.
        const glm::vec3 face = glm::vec3(12.0f, 4.0f, 12.0f) - s.ahead * 12.0f;
        const glm::vec3 eye = face - s.ahead * 3.0f;
        const LandDepth d =
            mf::gpu::land_depth(view_projection(eye, face), eye, 640, 360, chunks, s.low_cx, s.low_cz, 1);
        const auto box = [&](float from, float to) { return box_along(face, s.ahead, from, to); };
        EXPECT_TRUE(mf::gpu::land_hides(d, box(0.5f, 1.5f))) << s.low_cx << ", " << s.low_cz;
        EXPECT_FALSE(mf::gpu::land_hides(d, box(-1.5f, -0.5f))) << s.low_cx << ", " << s.low_cz;
    }
}

// Ground at one top but for a pit one cell wide (columns x 12..14, z 12..14, 4 deep) in chunk
// (0, 0), before chunk (0, 1) at the same top, seen from above: the top splits into rectangles
// round the pit, and each reaches over its neighbours as high, so the tiles over the seams between
// them and over the chunks' border hide what lies under the ground there; none reaches over the pit.
TEST(LandDepth, ATopReachesOverTheSeamsWithNeighboursAsHighButNotIntoAPit) {
    using mf::gpu::ChunkGpu;
    Chunks chunks;
    for (const int32_t cz : {0, 1})
        chunks[{0, cz}] =
            ground_chunk([&](int32_t x, int32_t z) { return cz == 0 && x == 6 && z == 6 ? -4.0f : 0.0f; });
    const glm::vec3 eye(13.0f, 20.0f, 34.0f), target(13.0f, 0.0f, 13.0f);
    for (const int32_t cz : {0, 1}) {
        SCOPED_TRACE(cz);
        const LandDepth d =
            mf::gpu::land_depth(view_projection(eye, target), eye, 640, 360, chunks, 0, cz, 1);
        struct Case {
            std::string what;
            Box3 box;
            bool hidden;
        };
        const std::vector<Case> cases{
            {"under the seam before the pit", {{2.0f, -3.0f, 11.95f}, {8.0f, -1.0f, 12.05f}}, true},
            {"under the seam behind the pit", {{11.95f, -2.0f, 19.0f}, {12.05f, -1.0f, 19.5f}}, true},
            {"under the chunks' border", {{4.0f, -3.0f, 23.95f}, {20.0f, -1.0f, 24.05f}}, true},
            {"in the pit", {{12.5f, -3.0f, 12.5f}, {13.5f, -1.0f, 13.5f}}, false},
            {"reaching over the ground", {{2.0f, -3.0f, 11.95f}, {8.0f, 0.5f, 12.05f}}, false},
        };
        for (const Case& c : cases)
            EXPECT_EQ(mf::gpu::land_hides(d, c.box), c.hidden) << c.what;
    }
}

// The disc's chunk, drawn by columns, can hold a pit one column wide: ground at 0 from whole runs,
// but column (12, 12) left at its cell's top (−4), with a column at 2 on either side of it along x.
// The tops beside those columns see them as high, and must look one column farther, at the pit,
// before they reach over them: a box in the pit stays shown.
TEST(LandDepth, ATopDoesNotReachOverAHigherColumnIntoAPitOneColumnWide) {
    Chunks chunks;
    chunks[{0, 0}] = ground_chunk([](int32_t, int32_t) { return -4.0f; });
    auto& runs = chunks[{0, 0}].light.whole_runs;
    for (int32_t z = 0; z < mf::world::kChunkSize; ++z)
        for (int32_t x = 0; x < mf::world::kChunkSize; ++x)
            runs[size_t((z + 1) * mf::world::kChunkSide + x + 1)] = z == 12 && x == 12                ? 0
                                                                    : z == 12 && (x == 11 || x == 13) ? 18
                                                                                                      : 16;
    const glm::vec3 eye(13.0f, 20.0f, 34.0f), target(13.0f, 0.0f, 13.0f);
    const LandDepth d = mf::gpu::land_depth(view_projection(eye, target), eye, 640, 360, chunks, 0, 0, 1);
    EXPECT_FALSE(mf::gpu::land_hides(d, {{12.2f, -3.5f, 12.2f}, {12.8f, -0.5f, 12.8f}})) << "in the pit";
    // The same box under the ground three columns on.
    EXPECT_TRUE(mf::gpu::land_hides(d, {{15.2f, -3.5f, 12.2f}, {15.8f, -0.5f, 12.8f}})) << "under the ground";
}

// Flat ground of cells at 0, but for a wall one column thick (z 12, five columns round x 6 in chunk
// (0, 0), round x 18 in chunk (0, 2)) whose light map gives whole runs up to 30 (its cells' tops stay
// 0): the disc's own chunk and the four beside it draw their columns, so there a wall hides a box
// just behind it; farther chunks' cells know no wall.
TEST(LandDepth, TheChunksNearTheDiscsMiddleDrawTheirGroundColumnByColumn) {
    using mf::gpu::ChunkGpu;
    Chunks chunks;
    const auto column_x = [](int32_t cz) { return cz == 0 ? 6 : 18; };
    for (const int32_t cz : {0, 1, 2, 3})
        chunks[{0, cz}] = ground_chunk([](int32_t, int32_t) { return 0.0f; });
    for (const int32_t cz : {0, 2})
        for (int32_t x = column_x(cz) - 2; x < column_x(cz) + 3; ++x)
            chunks[{0, cz}].light.whole_runs[size_t(13 * mf::world::kChunkSide + x + 1)] = 46;
    // Seen along each wall from z 70, a box just behind it and one beside it.
    const auto behind = [&](int32_t cz, float dx) {
        const float x = float(column_x(cz)) + dx;
        return Box3{{x - 0.5f, 2.0f, cz * 24.0f + 9.0f}, {x + 1.5f, 6.0f, cz * 24.0f + 11.0f}};
    };
    for (const int32_t disc : {0, 1, 2, 3})
        for (const int32_t cz : {0, 2}) {
            const glm::vec3 eye(float(column_x(cz)) + 0.5f, 5.0f, 70.0f);
            const glm::mat4 m = view_projection(eye, eye - glm::vec3(0.0f, 0.0f, 1.0f));
            const LandDepth d = mf::gpu::land_depth(m, eye, 640, 360, chunks, 0, disc, 3);
            EXPECT_EQ(mf::gpu::land_hides(d, behind(cz, 0.0f)), std::abs(cz - disc) <= 1)
                << disc << ", " << cz;
            EXPECT_FALSE(mf::gpu::land_hides(d, behind(cz, -5.0f))) << disc << ", " << cz;
        }
}
