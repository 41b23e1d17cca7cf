// A tile the ground covers only in part still hides a box whose pixels in it are all covered, by
// ground nearer than the box. Checked here against sight lines cast through every pixel's centre:
// a box the depth hides must meet no sight line before the ground does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/land_depth.h"

namespace {
// Names of their own: the tests of a folder build as one unit.
namespace pixel_rule {

using mf::gpu::Box3;
using mf::gpu::LandDepth;

// 320 × 180 pixels in tiles of 2.5 pixels, as the frame's are at 640 × 360.
constexpr uint32_t kWidth = 320, kHeight = 180, kCols = 128, kRows = 72;

glm::mat4 view_projection(const glm::vec3& eye, const glm::vec3& target) {
    return mf::gpu::camera_projection(1.2f, kWidth, kHeight) * mf::gpu::camera_view(eye, target);
}

// The depth of `solids`, its full tiles marked as the frame's are.
LandDepth depth_of(const glm::vec3& eye, const glm::vec3& target, const std::vector<Box3>& solids) {
    LandDepth d = mf::gpu::empty_land_depth(view_projection(eye, target), eye, kCols, kRows, kWidth, kHeight);
    for (const Box3& b : solids)
        mf::gpu::draw_land_box(d, b);
    mf::gpu::mark_full_tiles(d);
    return d;
}

bool covered_at(const LandDepth& d, uint32_t px, uint32_t py) {
    return (d.covered[py * ((kWidth + 63) / 64) + px / 64] >> (px % 64)) & 1;
}

// The tile holding the centre of pixel (px, py), as the depth rounds it.
glm::ivec2 tile_at(uint32_t px, uint32_t py) {
    return {std::min(int32_t(kCols) - 1, int32_t((px + 0.5) * (double(kCols) / kWidth))),
            std::min(int32_t(kRows) - 1, int32_t((py + 0.5) * (double(kRows) / kHeight)))};
}

// The pixels of each tile, the pixel columns of a tile column then its rows'.
struct TilePixels {
    std::vector<std::vector<uint32_t>> columns, rows;
};
const TilePixels& tile_pixels() {
    static const TilePixels pixels = [] {
        TilePixels p{std::vector<std::vector<uint32_t>>(kCols), std::vector<std::vector<uint32_t>>(kRows)};
        for (uint32_t px = 0; px < kWidth; ++px)
            p.columns[size_t(tile_at(px, 0).x)].push_back(px);
        for (uint32_t py = 0; py < kHeight; ++py)
            p.rows[size_t(tile_at(0, py).y)].push_back(py);
        return p;
    }();
    return pixels;
}

// Hilly ground of 3 × 3-column squares round the eye, with ridges behind ridges.
float hilly_height(int32_t x, int32_t z) {
    return std::floor(64.0f + 6.0f * std::sin(float(x) / 7.0f) + 5.0f * std::cos(float(z) / 5.0f));
}
std::vector<Box3> hilly_ground() {
    std::vector<Box3> ground;
    for (int32_t z = -48; z < 48; z += 3)
        for (int32_t x = -48; x < 48; x += 3)
            ground.push_back({{float(x), 40.0f, float(z)}, {float(x + 3), hilly_height(x, z), float(z + 3)}});
    return ground;
}
struct HillyEye {
    glm::vec3 at, target;
};
constexpr std::array<HillyEye, 2> kHillyEyes{
    {{{0.5f, 74.0f, 30.5f}, {0.5f, 70.0f, 0.0f}}, {{-20.0f, 72.5f, -3.0f}, {10.0f, 67.0f, -20.0f}}}};

// The ground's squares nearest first, or farthest first.
std::vector<Box3> in_order(std::vector<Box3> boxes, const glm::vec3& eye, bool far_first) {
    std::sort(boxes.begin(), boxes.end(), [&](const Box3& a, const Box3& b) {
        const auto centre = [](const Box3& c) {
            return glm::vec3(c.min[0] + c.max[0], c.min[1] + c.max[1], c.min[2] + c.max[2]) * 0.5f;
        };
        const float da = glm::distance(centre(a), eye), db = glm::distance(centre(b), eye);
        return far_first ? da > db : da < db;
    });
    return boxes;
}

// The sight line through the centre of each pixel, from the eye: its direction.
std::vector<glm::dvec3> sight_lines(const LandDepth& d) {
    const glm::dmat4 inv = glm::inverse(glm::dmat4(d.view_projection));
    const glm::dvec3 eye(d.eye);
    std::vector<glm::dvec3> out;
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px) {
            const double x = (px + 0.5) / kWidth * 2.0 - 1.0, y = (py + 0.5) / kHeight * 2.0 - 1.0;
            const glm::dvec4 a = inv * glm::dvec4(x, y, 0.5, 1.0);
            out.push_back(glm::dvec3(a) / a.w - eye);
        }
    return out;
}

// Where the line eye + t · dir enters the box (t ≥ 0), or infinity when it misses it.
double enters(const glm::dvec3& eye, const glm::dvec3& dir, const Box3& b) {
    double t0 = 0.0, t1 = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a) {
        const double lo = b.min[a], hi = b.max[a];
        if (dir[a] == 0.0) {
            if (eye[a] < lo || eye[a] > hi) return std::numeric_limits<double>::infinity();
            continue;
        }
        double s0 = (lo - eye[a]) / dir[a], s1 = (hi - eye[a]) / dir[a];
        if (s0 > s1) std::swap(s0, s1);
        t0 = std::max(t0, s0), t1 = std::min(t1, s1);
    }
    return t0 <= t1 ? t0 : std::numeric_limits<double>::infinity();
}

// The pixels of the rectangle of a box's corners (all before the eye), and two around it.
std::pair<glm::ivec2, glm::ivec2> pixel_rect(const LandDepth& d, const Box3& b) {
    glm::dvec2 lo(std::numeric_limits<double>::infinity()), hi(-std::numeric_limits<double>::infinity());
    for (int c = 0; c < 8; ++c) {
        const glm::dvec4 p = glm::dmat4(d.view_projection) * glm::dvec4(c & 1 ? b.max[0] : b.min[0],
                                                                        c & 2 ? b.max[1] : b.min[1],
                                                                        c & 4 ? b.max[2] : b.min[2], 1.0);
        const glm::dvec2 at((p.x / p.w + 1.0) * 0.5 * kWidth, (p.y / p.w + 1.0) * 0.5 * kHeight);
        lo = glm::min(lo, at), hi = glm::max(hi, at);
    }
    const glm::dvec2 limit(kWidth - 1, kHeight - 1);
    return {glm::ivec2(glm::clamp(glm::floor(lo) - 2.0, glm::dvec2(0.0), limit)),
            glm::ivec2(glm::clamp(glm::ceil(hi) + 2.0, glm::dvec2(0.0), limit))};
}

TEST(LandDepthPixels, ABoxTheDepthHidesMeetsNoSightLineBeforeTheGround) {
    // The hilly ground from two eyes, the squares drawn nearest first and farthest first. Asked
    // about faces and small boxes on and under the ground all over it.
    const auto height = hilly_height;
    const std::vector<Box3> ground = hilly_ground();
    size_t hidden = 0, by_pixels = 0, asked = 0;
    for (const HillyEye& e : kHillyEyes) {
        const glm::vec3 eye = e.at;
        const std::vector<glm::dvec3> lines = sight_lines(depth_of(eye, e.target, {}));
        // The nearest ground along each sight line.
        std::vector<double> ground_at(lines.size(), std::numeric_limits<double>::infinity());
        for (size_t i = 0; i < lines.size(); ++i)
            for (const Box3& b : ground)
                ground_at[i] = std::min(ground_at[i], enters(glm::dvec3(eye), lines[i], b));
        for (const bool far_first : {false, true}) {
            const LandDepth d = depth_of(eye, e.target, in_order(ground, eye, far_first));
            LandDepth tiles_only = d;
            std::fill(tiles_only.partly.begin(), tiles_only.partly.end(), uint16_t{0});
            for (int32_t x = -46; x < 46; x += 2)
                for (int32_t z = -46; z < 46; z += 2) {
                    const float h = height(x, z);
                    for (const Box3& box : std::vector<Box3>{
                             {{float(x), h, float(z)}, {x + 1.0f, h, z + 1.0f}},
                             {{float(x), h - 1.0f, float(z)}, {float(x), h, z + 1.0f}},
                             {{float(x), h - 1.0f, float(z)}, {x + 1.0f, h, float(z)}},
                             {{x + 0.25f, h - 2.0f, z + 0.25f}, {x + 0.75f, h + 1.5f, z + 0.75f}},
                             {{x - 1.0f, h + 0.5f, z - 1.0f}, {x + 2.0f, h + 0.5f, z + 2.0f}}}) {
                        ++asked;
                        if (!mf::gpu::land_hides(d, box)) continue;
                        ++hidden;
                        by_pixels += !mf::gpu::land_hides(tiles_only, box);
                        // Every pixel whose sight line meets the box (all within its corners'
                        // rectangle, a hidden box lying wholly before the eye) meets the ground first.
                        const auto [p0, p1] = pixel_rect(d, box);
                        for (int32_t py = p0.y; py <= p1.y; ++py)
                            for (int32_t px = p0.x; px <= p1.x; ++px) {
                                const size_t i = size_t(py) * kWidth + size_t(px);
                                const double t = enters(glm::dvec3(eye), lines[i], box);
                                if (std::isinf(t)) continue;
                                ASSERT_LT(ground_at[i], t)
                                    << "box at " << x << ", " << h << ", " << z << " pixel " << px << ", "
                                    << py << (far_first ? " far first" : " near first");
                            }
                    }
                }
        }
    }
    // A fair share of what is hidden is hidden only by the covered pixels of tiles the ground leaves
    // partly open.
    EXPECT_GT(hidden, asked / 10);
    EXPECT_GT(by_pixels, hidden / 20);
}

// The hiding test written plainly for a box of eight corners, tile by tile and pixel by pixel: each
// tile of its corners' rectangle lies nearer than its nearest corner, or its partly depth does and
// every pixel of the tile whose centre lies within a pixel of the rectangle (widened by `grow`
// pixels) is covered. `over_full` tells whether such a tile was one covered whole.
struct PlainAnswer {
    bool hidden = false, over_full = false;
};
PlainAnswer plain_pixel_rule(const LandDepth& d, const Box3& b, double grow) {
    const glm::dmat4 m(d.view_projection);
    double nearest = std::numeric_limits<double>::infinity();
    glm::dvec2 lo(nearest), hi(-nearest);  // in tiles
    for (int c = 0; c < 8; ++c) {
        const glm::dvec4 p = m * glm::dvec4(c & 1 ? b.max[0] : b.min[0], c & 2 ? b.max[1] : b.min[1],
                                            c & 4 ? b.max[2] : b.min[2], 1.0);
        if (!(p.w >= mf::gpu::near_plane)) return {};
        nearest = std::min(nearest, p.w);
        const glm::dvec2 at((p.x / p.w + 1.0) * 0.5 * kCols, (p.y / p.w + 1.0) * 0.5 * kRows);
        lo = glm::min(lo, at), hi = glm::max(hi, at);
    }
    if (hi.x < 0.0 || lo.x > kCols || hi.y < 0.0 || lo.y > kRows) return {};
    const glm::dvec2 last(kCols - 1, kRows - 1);
    const glm::ivec2 t0(glm::clamp(glm::floor(lo), glm::dvec2(0.0), last));
    const glm::ivec2 t1(glm::clamp(glm::floor(hi), glm::dvec2(0.0), last));
    const glm::dvec2 to_pixels(double(kWidth) / kCols, double(kHeight) / kRows);
    const glm::dvec2 p0 = lo * to_pixels - (1.0 + grow), p1 = hi * to_pixels + (1.0 + grow);
    PlainAnswer answer{true, false};
    for (int32_t ty = t0.y; ty <= t1.y; ++ty)
        for (int32_t tx = t0.x; tx <= t1.x; ++tx) {
            const size_t i = size_t(ty) * kCols + size_t(tx);
            if (double(d.far[i]) < nearest) continue;
            if (d.partly[i] == 0 || !(double(std::bit_cast<float>(uint32_t{d.partly[i]} << 16)) < nearest))
                return {};
            bool full = true;
            for (const uint32_t py : tile_pixels().rows[size_t(ty)])
                for (const uint32_t px : tile_pixels().columns[size_t(tx)]) {
                    if (covered_at(d, px, py)) continue;
                    full = false;
                    const glm::dvec2 centre(px + 0.5, py + 0.5);
                    if (glm::all(glm::greaterThanEqual(centre, p0)) &&
                        glm::all(glm::lessThanEqual(centre, p1)))
                        return {};
                }
            answer.over_full = answer.over_full || full;
        }
    return answer;
}

TEST(LandDepthPixels, TheFullTilesAreThoseWithEveryPixelCoveredAndHideAsTheirPixelsDo) {
    // The hilly ground from both eyes in both orders: a tile is marked full exactly when every
    // pixel whose centre it holds is covered, and the marks change no answer: boxes on and under
    // the ground (faces too) hide with them as without, and boxes of eight corners as the plain
    // rule says.
    const std::vector<Box3> ground = hilly_ground();
    size_t asked = 0, hidden = 0, over_full = 0, full_tiles = 0, open_partly = 0;
    for (const HillyEye& e : kHillyEyes)
        for (const bool far_first : {false, true}) {
            const LandDepth d = depth_of(e.at, e.target, in_order(ground, e.at, far_first));
            ASSERT_EQ(d.full.size(), size_t(kRows) * ((kCols + 63) / 64));
            std::vector<uint8_t> full(size_t(kCols) * kRows, 1);
            for (uint32_t py = 0; py < kHeight; ++py)
                for (uint32_t px = 0; px < kWidth; ++px)
                    if (!covered_at(d, px, py))
                        full[size_t(tile_at(px, py).y) * kCols + size_t(tile_at(px, py).x)] = 0;
            for (uint32_t ty = 0; ty < kRows; ++ty)
                for (uint32_t tx = 0; tx < kCols; ++tx) {
                    const bool marked = (d.full[ty * ((kCols + 63) / 64) + tx / 64] >> (tx % 64)) & 1;
                    ASSERT_EQ(marked, bool(full[size_t(ty) * kCols + tx])) << "tile " << tx << ", " << ty;
                    const bool open = std::isinf(d.far[size_t(ty) * kCols + tx]);
                    full_tiles += marked && open;
                    open_partly += !marked && open && d.partly[size_t(ty) * kCols + tx] != 0;
                }
            LandDepth unmarked = d;
            unmarked.full.clear();
            for (int32_t x = -46; x < 46; x += 2)
                for (int32_t z = -46; z < 46; z += 2) {
                    const float h = hilly_height(x, z);
                    for (const Box3& box : std::vector<Box3>{
                             {{float(x), h, float(z)}, {x + 1.0f, h, z + 1.0f}},
                             {{float(x), h - 1.0f, float(z)}, {float(x), h, z + 1.0f}},
                             {{x + 0.25f, h - 2.0f, z + 0.25f}, {x + 0.75f, h + 1.5f, z + 0.75f}},
                             {{x - 1.0f, h - 3.0f, z - 1.0f}, {x + 2.0f, h + 0.3f, z + 2.0f}},
                             {{x + 0.4f, h - 1.0f, z + 0.4f}, {x + 0.6f, h + 4.0f, z + 0.6f}}}) {
                        const bool answer = mf::gpu::land_hides(d, box);
                        ASSERT_EQ(answer, mf::gpu::land_hides(unmarked, box))
                            << "box at " << x << ", " << h << ", " << z;
                        const bool solid =
                            box.min[0] < box.max[0] && box.min[1] < box.max[1] && box.min[2] < box.max[2];
                        if (!solid) continue;
                        // A pixel whose centre lies on the edge of the margin may go either way.
                        const PlainAnswer plain = plain_pixel_rule(d, box, 1e-6);
                        if (plain.hidden != plain_pixel_rule(d, box, -1e-6).hidden) continue;
                        ASSERT_EQ(answer, plain.hidden) << "box at " << x << ", " << h << ", " << z;
                        ++asked, hidden += answer, over_full += answer && plain.over_full;
                    }
                }
        }
    // Both kinds of open tiles are common, and many hidden boxes lie over open tiles covered whole.
    EXPECT_GT(full_tiles, 300u);
    EXPECT_GT(open_partly, 300u);
    EXPECT_GT(hidden, asked / 10);
    EXPECT_LT(hidden, asked * 9 / 10);
    EXPECT_GT(over_full, hidden / 20);
}

TEST(LandDepthPixels, AnOpenPixelLeavesOnlyItsOwnTileUnmarked) {
    // Every pixel covered but the ones named: the tiles holding them are the only ones not marked
    // full. Pixels at the ends of the bit words and of the picture, and a run across two words, in a
    // picture a whole number of words wide and in one that is not.
    struct Picture {
        uint32_t width, height, columns, rows;
    };
    for (const Picture p : {Picture{320, 180, 128, 72}, Picture{300, 170, 120, 68}})
        for (const std::vector<glm::uvec2>& open :
             std::vector<std::vector<glm::uvec2>>{{{0, 0}},
                                                  {{63, 5}},
                                                  {{64, 6}},
                                                  {{255, 90}},
                                                  {{256, 91}},
                                                  {{p.width - 1, p.height - 1}},
                                                  {{191, 40}, {192, 40}},
                                                  {{127, 17}, {129, 18}}}) {
            LandDepth d = mf::gpu::empty_land_depth(glm::mat4(1.0f), glm::vec3(0.0f), p.columns, p.rows,
                                                    p.width, p.height);
            const size_t words = (p.width + 63) / 64;
            for (uint32_t py = 0; py < p.height; ++py)
                for (uint32_t px = 0; px < p.width; ++px)
                    d.covered[py * words + px / 64] |= uint64_t{1} << (px % 64);
            std::vector<uint8_t> expected(size_t(p.columns) * p.rows, 1);
            for (const glm::uvec2& at : open) {
                d.covered[at.y * words + at.x / 64] &= ~(uint64_t{1} << (at.x % 64));
                const auto tile = [](uint32_t x, uint32_t pixels, uint32_t tiles) {
                    return std::min(tiles - 1, uint32_t((x + 0.5) * (double(tiles) / pixels)));
                };
                expected[size_t(tile(at.y, p.height, p.rows)) * p.columns + tile(at.x, p.width, p.columns)] =
                    0;
            }
            mf::gpu::mark_full_tiles(d);
            const size_t tile_words = (p.columns + 63) / 64;
            ASSERT_EQ(d.full.size(), size_t(p.rows) * tile_words);
            for (uint32_t ty = 0; ty < p.rows; ++ty)
                for (uint32_t tx = 0; tx < p.columns; ++tx)
                    ASSERT_EQ((d.full[ty * tile_words + tx / 64] >> (tx % 64)) & 1,
                              uint64_t{expected[size_t(ty) * p.columns + tx]})
                        << p.width << " wide, open pixel " << open[0].x << ", " << open[0].y << ": tile "
                        << tx << ", " << ty;
        }
}

TEST(LandDepthPixels, ATilesPartlyDepthLiesNoNearerThanTheGroundAtAnyOfItsCoveredPixels) {
    // One box at a time into an empty depth: a wall square to the view, one turned away along x
    // and a floor, their far corners in the picture. Every tile holding covered pixels keeps a depth
    // no nearer than where the sight line through any of them meets the box (so not rounded down to
    // the half float it is kept in), and less than 1 % beyond the box's farthest corner; a tile with
    // no covered pixel keeps none.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const std::vector<std::pair<std::string, Box3>> boxes{
        {"wall", {{-5.0f, 4.0f, -12.0f}, {5.0f, 14.0f, -10.0f}}},
        {"turned wall", {{3.0f, 4.0f, -31.7f}, {3.3f, 13.0f, -10.3f}}},
        {"floor", {{-7.3f, 0.0f, -43.1f}, {6.1f, 8.6f, -9.4f}}},
    };
    for (const auto& [what, box] : boxes) {
        const LandDepth d = depth_of(eye, {0.0f, 10.0f, -1.0f}, {box});
        const glm::dmat4 m(d.view_projection);
        double farthest = 0.0;
        for (int c = 0; c < 8; ++c)
            farthest = std::max(
                farthest, (m * glm::dvec4(c & 1 ? box.max[0] : box.min[0], c & 2 ? box.max[1] : box.min[1],
                                          c & 4 ? box.max[2] : box.min[2], 1.0))
                              .w);
        const std::vector<glm::dvec3> lines = sight_lines(d);
        // Per tile, the farthest point where the sight line through one of its covered pixels meets
        // the box (0 for none).
        std::vector<double> met(size_t(kCols) * kRows, 0.0);
        for (uint32_t py = 0; py < kHeight; ++py)
            for (uint32_t px = 0; px < kWidth; ++px) {
                if (!covered_at(d, px, py)) continue;
                const glm::dvec3 dir = lines[size_t(py) * kWidth + px];
                const double t = enters(glm::dvec3(eye), dir, box);
                ASSERT_FALSE(std::isinf(t)) << what << " pixel " << px << ", " << py;
                const double w = (m * glm::dvec4(glm::dvec3(eye) + t * dir, 1.0)).w;
                double& tile =
                    met[size_t((py + 0.5) * kRows / kHeight) * kCols + size_t((px + 0.5) * kCols / kWidth)];
                tile = std::max(tile, w);
            }
        size_t lent = 0;
        for (size_t i = 0; i < met.size(); ++i) {
            const uint16_t code = d.partly[i];
            ASSERT_EQ(code != 0, met[i] > 0.0) << what << " tile " << i % kCols << ", " << i / kCols;
            if (code == 0) continue;
            const double kept = double(std::bit_cast<float>(uint32_t{code} << 16));
            EXPECT_GE(kept, met[i]) << what << " tile " << i % kCols << ", " << i / kCols;
            EXPECT_LT(kept, farthest * 1.01) << what;
            ++lent;
        }
        EXPECT_GT(lent, 100u) << what;
    }
}

TEST(LandDepthPixels, AnOpenPixelAtThePicturesEdgeKeepsABoxShown) {
    // Ground 5 away at every pixel but those of one edge of the picture: a wall 20 away across the
    // whole picture shows through the open pixels only, at each edge. Either no tile is covered
    // whole, or every tile but the edge's line is, so that the edge's tiles are the only open ones
    // and their pixels alone are checked.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const Box3 wall{{-100.0f, -100.0f, -30.0f}, {100.0f, 100.0f, -20.0f}};
    const size_t words = (kWidth + 63) / 64;
    const auto open_at = [&](const std::string& edge, uint32_t px, uint32_t py) {
        return (edge == "left" && px == 0) || (edge == "right" && px == kWidth - 1) ||
               (edge == "top" && py == 0) || (edge == "bottom" && py == kHeight - 1);
    };
    const auto edge_tile = [&](const std::string& edge, uint32_t tx, uint32_t ty) {
        return (edge == "left" && tx == 0) || (edge == "right" && tx == kCols - 1) ||
               (edge == "top" && ty == 0) || (edge == "bottom" && ty == kRows - 1);
    };
    // Or the tiles are marked full where all their pixels are covered, leaving the edge's open.
    for (const std::string kind : {"depths", "whole tiles", "marked tiles"})
        for (const std::string edge : {"none", "left", "right", "top", "bottom"}) {
            LandDepth d = depth_of(eye, {0.0f, 10.0f, -1.0f}, {});
            std::fill(d.partly.begin(), d.partly.end(), uint16_t(std::bit_cast<uint32_t>(5.0f) >> 16));
            for (uint32_t py = 0; py < kHeight; ++py)
                for (uint32_t px = 0; px < kWidth; ++px)
                    if (!open_at(edge, px, py)) d.covered[py * words + px / 64] |= uint64_t{1} << (px % 64);
            if (kind == "whole tiles")
                for (uint32_t ty = 0; ty < kRows; ++ty)
                    for (uint32_t tx = 0; tx < kCols; ++tx)
                        if (!edge_tile(edge, tx, ty)) d.far[ty * kCols + tx] = 5.0f;
            if (kind == "marked tiles") mf::gpu::mark_full_tiles(d);
            EXPECT_EQ(mf::gpu::land_hides(d, wall), edge == "none") << edge << ", " << kind;
        }
}

TEST(LandDepthPixels, ABoxBehindAWallHidesUpToAPixelOrTwoUnderItsEdge) {
    // The eye 10 up looking along −z; a wall 10 ahead up to `top`; a box 26–30 ahead whose top
    // rises. The sight line over the wall's edge reaches 10 + (top − 10) · 2.6 at 26 ahead. Over
    // tiles alone the box hides only up to the last tile row wholly under the edge (as high, where
    // the edge falls on a tile's border); over the covered pixels, up to a pixel or so under it, and
    // never past it.
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const double pixel = 26.0 * 2.0 * std::tan(0.6) / kHeight;  // a pixel's height 26 ahead
    int tiles_short = 0;
    for (const float top : {14.0f, 14.1f, 14.2f, 14.3f}) {
        const LandDepth d =
            depth_of(eye, {0.0f, 10.0f, -1.0f}, {{{-5.0f, 0.0f, -12.0f}, {5.0f, top, -10.0f}}});
        LandDepth tiles_only = d;
        std::fill(tiles_only.partly.begin(), tiles_only.partly.end(), uint16_t{0});
        const double edge = 10.0 + (top - 10.0) * 2.6;
        double by_pixels = 0.0, by_tiles = 0.0;
        for (double h = edge - 12.0 * pixel; h < edge + 2.0 * pixel; h += 0.05 * pixel) {
            const Box3 box{{-2.0f, 2.0f, -30.0f}, {2.0f, float(h), -26.0f}};
            if (mf::gpu::land_hides(d, box)) by_pixels = h;
            if (mf::gpu::land_hides(tiles_only, box)) by_tiles = h;
        }
        EXPECT_LT(by_pixels, edge) << top;
        EXPECT_GT(by_pixels, edge - 1.5 * pixel) << top;
        EXPECT_LE(by_tiles, by_pixels) << top;
        tiles_short += by_tiles < by_pixels - 0.5 * pixel;
    }
    EXPECT_GE(tiles_short, 2);
}

}  // namespace pixel_rule
}  // namespace
