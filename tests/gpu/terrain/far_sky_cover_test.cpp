// Where the far land certainly covers the view: the bins a ground square raises and by how much,
// which rectangles of pixels lie under them, and which tiles of a far plan stand as ground.
#include "gpu/terrain/far_sky_cover.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/far_tiles.h"
#include "world/lod/far_key.h"

// Own namespace: the unity build puts this file beside others with the same short names.
namespace mf::gpu::far_sky_cover_test {
namespace {

using Eye = std::array<float, 3>;

// The bins a square raises, as (first, last, slope) runs of equal slopes, every other bin empty.
struct BinRun {
    int32_t first, last;
    float slope;
};
std::vector<BinRun> runs_of(const FarSkyCover& c) {
    std::vector<BinRun> out;
    for (int32_t k = 0; k < far_sky_bins; ++k) {
        const float s = c.slopes[size_t(k)];
        if (!(s > far_no_top)) continue;
        if (!out.empty() && out.back().last == k - 1 && out.back().slope == s)
            out.back().last = k;
        else
            out.push_back({k, k, s});
    }
    return out;
}

// A square 100..110 ahead along +x, 10 wide, spans ±atan(0.05) about bin 1024: bin numbers
// 1007.72 to 1040.28, so bins 1008..1039 lie wholly inside it. Behind the eye, along −x, the same
// span wraps round the last bin.
TEST(FarSkyCover, ASquareRaisesTheBinsItsSpanHoldsWhollyToItsLowestSlope) {
    const Eye eye{0.0f, 10.0f, 0.0f};
    const float far = std::sqrt(110.0f * 110.0f + 25.0f);
    struct Case {
        const char* what;
        std::vector<FarGroundSquare> squares;
        float curvature;
        std::vector<BinRun> want;
    };
    const FarGroundSquare low{100.0f, -5.0f, 110.0f, 5.0f, 0.0f};
    const FarGroundSquare high{100.0f, -5.0f, 110.0f, 5.0f, 30.0f};
    const std::vector<Case> cases{
        // Below the eye the slope is steepest at the nearest point: −10 / 100.
        {"below the eye", {low}, 0.0f, {{1008, 1039, -0.1f}}},
        // Above it, least steep at the farthest corner.
        {"above the eye", {high}, 0.0f, {{1008, 1039, 20.0f / far}}},
        {"bent down by the farthest corner's drop",
         {high},
         1e-4f,
         {{1008, 1039, (20.0f - 1e-4f * far * far) / far}}},
        {"the higher of two squares", {low, high}, 0.0f, {{1008, 1039, 20.0f / far}}},
        {"behind the eye, over the last bin",
         {{-110.0f, -5.0f, -100.0f, 5.0f, 0.0f}},
         0.0f,
         {{0, 15, -0.1f}, {2032, 2047, -0.1f}}},
        {"a square holding the eye", {{-5.0f, -5.0f, 5.0f, 5.0f, 0.0f}}, 0.0f, {}},
        {"a square within a block of the eye", {{0.5f, -5.0f, 10.0f, 5.0f, 0.0f}}, 0.0f, {}},
        {"a square without ground", {{100.0f, -5.0f, 110.0f, 5.0f, far_no_top}}, 0.0f, {}},
        // 0.1 wide at 100 spans 0.33 of a bin: no whole bin.
        {"a square narrower than a bin", {{100.0f, 0.0f, 100.1f, 0.1f, 0.0f}}, 0.0f, {}},
    };
    auto check = [](const FarSkyCover& cover, const char* what, const std::vector<BinRun>& want) {
        const std::vector<BinRun> got = runs_of(cover);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first) << what;
            EXPECT_EQ(got[i].last, want[i].last) << what;
            EXPECT_FLOAT_EQ(got[i].slope, want[i].slope) << what;
        }
    };
    for (const Case& c : cases) {
        FarSkyCover cover = empty_far_sky_cover(eye);
        for (const FarGroundSquare& s : c.squares)
            cover_far_sky(cover, s, c.curvature);
        check(cover, c.what, c.want);
    }
    // The same square ahead along +z (about bin 1536) from an eye elsewhere: the eye's x inside the
    // square's, its nearest point straight ahead.
    FarSkyCover ahead = empty_far_sky_cover({7.0f, 10.0f, -200.0f});
    cover_far_sky(ahead, {2.0f, -100.0f, 12.0f, -90.0f, 0.0f}, 0.0f);
    check(ahead, "along +z from (7, 10, −200)", {{1520, 1551, -0.1f}});

    // A cover without bins takes no square.
    FarSkyCover none;
    cover_far_sky(none, low, 0.0f);
    EXPECT_TRUE(none.slopes.empty());
}

// A level camera at height 10 looking along +x (+z on the right), 1 radian high over 160 × 90
// pixels: the sight line through the centre column at row y has the slope (2y / 90 − 1) / −f.
struct LevelCamera {
    static constexpr uint32_t kW = 160, kH = 90;
    Eye eye{0.0f, 10.0f, 0.0f};
    glm::mat4 view_projection = camera_projection(1.0f, kW, kH) *
                                camera_view(glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(1.0f, 10.0f, 0.0f));
    PixelRays rays = pixel_rays(view_projection, kW, kH);
    float f = 1.0f / std::tan(0.5f);
    // The row through which the centre column's sight line has slope s.
    double row_of(double s) const { return (1.0 - f * s) / 2.0 * kH; }
};

TEST(FarSkyCover, ThePixelRaysFollowTheCamera) {
    const LevelCamera cam;
    const glm::dvec3 centre = cam.rays.origin + 80.0 * cam.rays.per_x + 45.0 * cam.rays.per_y;
    EXPECT_GT(centre.x, 0.0);
    EXPECT_NEAR(centre.y / centre.x, 0.0, 1e-9);
    EXPECT_NEAR(centre.z / centre.x, 0.0, 1e-9);
    // Down the picture the line falls, to the right it turns toward +z.
    const glm::dvec3 low = cam.rays.origin + 80.0 * cam.rays.per_x + cam.row_of(-0.25) * cam.rays.per_y;
    EXPECT_NEAR(low.y / low.x, -0.25, 1e-9);
    const glm::dvec3 right = cam.rays.origin + 160.0 * cam.rays.per_x + 45.0 * cam.rays.per_y;
    EXPECT_NEAR(right.z / right.x, 16.0 / 9.0 / cam.f, 1e-6);
}

TEST(FarSkyCover, ARectangleIsCoveredWhenEveryLineThroughItLiesUnderTheBinsItReaches) {
    const LevelCamera cam;
    // Ground below the eye over the left half of the view (z ≤ 0) from 100 on: slope −0.1.
    FarSkyCover left = empty_far_sky_cover(cam.eye);
    cover_far_sky(left, {100.0f, -5000.0f, 5000.0f, 0.0f, 0.0f}, 0.0f);
    const double edge = cam.row_of(-0.1);  // 53.24
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        bool covered;
    };
    const Case cases[] = {
        {"left of the centre, under the slope", 70.0, edge + 1.0, 78.0, edge + 4.0, true},
        {"its top just under the slope, at the column next to the centre", 78.0, edge + 0.01, 79.0,
         edge + 4.0, true},
        {"its top just over the slope", 70.0, edge - 0.01, 78.0, edge + 4.0, false},
        // Off the centre a row's sight lines fall less steeply: at column 40 under −0.1 from
        // 0.92 rows below the centre's edge.
        {"further left, as low", 40.0, edge + 0.8, 44.0, edge + 4.0, false},
        {"further left, lower", 40.0, edge + 1.0, 44.0, edge + 4.0, true},
        {"reaching the right half", 76.0, edge + 1.0, 81.0, edge + 4.0, false},
        {"right of the centre", 82.0, edge + 1.0, 90.0, edge + 4.0, false},
        {"low in the picture", 0.0, 80.0, 4.0, 90.0, true},
        {"over the horizon", 60.0, 40.0, 64.0, 44.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(far_sky_covers(left, cam.rays, c.x0, c.y0, c.x1, c.y1), c.covered) << c.what;
    // Nothing covered without bins, or with empty ones.
    EXPECT_FALSE(far_sky_covers(FarSkyCover{}, cam.rays, 0.0, 80.0, 4.0, 90.0));
    EXPECT_FALSE(far_sky_covers(empty_far_sky_cover(cam.eye), cam.rays, 0.0, 80.0, 4.0, 90.0));
    // Wider than an eighth of a turn is not judged: columns 20..140 span 1.26 radians.
    FarSkyCover all = empty_far_sky_cover(cam.eye);
    all.slopes.assign(size_t(far_sky_bins), 1.0f);
    EXPECT_TRUE(far_sky_covers(all, cam.rays, 50.0, 80.0, 110.0, 90.0));
    EXPECT_FALSE(far_sky_covers(all, cam.rays, 20.0, 80.0, 140.0, 90.0));
}

// Above the eye's level a row's sight lines rise most steeply at the centre column: between
// corners under the slope the line through the middle may pass over it.
TEST(FarSkyCover, ALineRisingBetweenCornersUnderTheSlopeIsNotTakenAsCovered) {
    const LevelCamera cam;
    const float s = 0.05f;
    FarSkyCover cover = empty_far_sky_cover(cam.eye);
    cover.slopes.assign(size_t(far_sky_bins), s);
    // Columns 50..110: the corners' horizontal parts are 1.066 times the middle's.
    const double corner = 1.0 / std::hypot(1.0, 30.0 * 2.0 / 160.0 * 16.0 / 9.0 / cam.f);
    const double over = cam.row_of(s / 0.96), under = cam.row_of(s * 0.5);
    ASSERT_LT(s / 0.96 * corner, s);
    EXPECT_FALSE(far_sky_covers(cover, cam.rays, 50.0, over, 110.0, over));
    EXPECT_TRUE(far_sky_covers(cover, cam.rays, 50.0, under, 110.0, under));
    // Narrow, the same height is judged by its corners alone.
    EXPECT_FALSE(far_sky_covers(cover, cam.rays, 79.0, over, 81.0, over));
    EXPECT_TRUE(far_sky_covers(cover, cam.rays, 79.0, cam.row_of(s * 0.999), 81.0, cam.row_of(s * 0.999)));
}

// A resident tile record of key `key` with a box from height 0 to 40 over its key square.
FarTileGpu tile_over(const world::FarVoxelKey& key) {
    const float size = float(64 << key.lod);
    FarTileGpu t;
    t.bounds_min = {float(key.x) * size, 0.0f, float(key.z) * size};
    t.bounds_max = {float(key.x) * size + size, 40.0f, float(key.z) * size + size};
    return t;
}

struct PlanFixture {
    static constexpr Eye kEye{0.0f, 20.0f, 0.0f};
    // A: key (0, 2, 0), x 128..192, blocks 8 wide: block 0 (x 128..136, z 0..8, chunk 5, 0) at
    // 5, block 15 (x 184..192, z 8..16, chunk 7, 0) at 40. B: key (0, 0, 3), x 0..64, z 192..256
    // (chunks from 7 in z), no blocks, lowest top 2. C: key (0, −3, 0) with a block at 7, resident
    // but not in the plan (one that fades in or is still wanted).
    world::FarVoxelKey a{0, 2, 0}, b{0, 0, 3}, c{0, -3, 0};
    FarSwap swap;
    FarPassPlan plan;

    PlanFixture() {
        FarTileGpu ta = tile_over(a);
        ta.blocks.present = true;
        ta.blocks.ground[0] = 5.0f;
        ta.blocks.ground[15] = 40.0f;
        swap.resident.emplace(a, std::move(ta));
        FarTileGpu tb = tile_over(b);
        tb.lowest_top = 2.0f;
        swap.resident.emplace(b, std::move(tb));
        FarTileGpu tc = tile_over(c);
        tc.blocks.present = true;
        tc.blocks.ground[0] = 7.0f;
        swap.resident.emplace(c, std::move(tc));
        plan.plain = {a, b};
        swap.final = true;
        swap.wanted = {a, b};
        swap.front = {a, b};
    }

    static FarSkyCover of(const std::vector<FarGroundSquare>& squares) {
        FarSkyCover out = empty_far_sky_cover(kEye);
        for (const FarGroundSquare& s : squares)
            cover_far_sky(out, s, 0.0f);
        return out;
    }
};

// The plan's tiles drawn whole stand as their blocks' ground squares beyond the cover, or as their
// key square when they have no blocks and lie wholly beyond it, while the far land stands whole.
TEST(FarSkyCover, ThePlansTilesDrawnWholeStandAsTheirGround) {
    PlanFixture fx;
    const FarGroundSquare a0{128.0f, 0.0f, 136.0f, 8.0f, 5.0f}, a15{184.0f, 8.0f, 192.0f, 16.0f, 40.0f};
    const FarGroundSquare b{0.0f, 192.0f, 64.0f, 256.0f, 2.0f};
    struct Case {
        const char* what;
        FarCover cover;
        std::vector<FarGroundSquare> want;
    };
    const std::vector<Case> cases{
        {"no cover", {0, 0, -1}, {a0, a15, b}},
        // Radius 5 around chunk (0, 0) covers dx² + dz² ≤ 30: block 0 lies on it, block 15
        // (7² + 0²) and tile B (0² + 7²) beyond it.
        {"the near chunks' cover", {0, 0, 5}, {a15, b}},
        // Radius 8 covers dx² + dz² ≤ 72: all of them.
        {"a wider cover", {0, 0, 8}, {}},
    };
    for (const Case& c : cases) {
        const FarSkyCover got = far_sky_cover(fx.plan, fx.swap, PlanFixture::kEye, 0.0f, c.cover);
        EXPECT_EQ(got.slopes, PlanFixture::of(c.want).slopes) << c.what;
        EXPECT_EQ(got.eye, PlanFixture::kEye) << c.what;
    }
    // While the far land is not whole nothing covers: a tile fading in, in the plan or in the swap,
    // a tile wanted and not yet shown, or a batch that is not the last.
    const FarSkyCover none = PlanFixture::of({});
    struct Hole {
        const char* what;
        void (*make)(PlanFixture&);
    };
    const Hole holes[] = {
        {"a fading tile",
         [](PlanFixture& f) {
             f.plan.fading = {{f.c, 0x100u}};
         }},
        {"a tile fading in the swap",
         [](PlanFixture& f) {
             f.swap.fading[f.c] = {4, false};
         }},
        {"a wanted tile not shown", [](PlanFixture& f) { f.swap.wanted.insert(f.c); }},
        {"a batch not the last", [](PlanFixture& f) { f.swap.final = false; }},
    };
    fx.plan.walk = 7;
    for (const Hole& h : holes) {
        PlanFixture holed;
        h.make(holed);
        const FarCover no_cover{0, 0, -1};
        EXPECT_EQ(far_sky_cover(holed.plan, holed.swap, PlanFixture::kEye, 0.0f, no_cover).slopes,
                  none.slopes)
            << h.what;
        FarPlanCache cache;
        holed.plan.walk = 7;
        EXPECT_EQ(far_sky_cover_cached(cache, fx.plan, fx.swap, PlanFixture::kEye, 0.0f, no_cover, 3).slopes,
                  PlanFixture::of({a0, a15, b}).slopes)
            << h.what;
        // A cover kept from a whole view is not handed out once a hole opens.
        EXPECT_EQ(
            far_sky_cover_cached(cache, holed.plan, holed.swap, PlanFixture::kEye, 0.0f, no_cover, 3).slopes,
            none.slopes)
            << h.what;
    }
    // A tile of the plan no longer resident adds nothing.
    fx.swap.resident.erase(fx.a);
    EXPECT_EQ(far_sky_cover(fx.plan, fx.swap, PlanFixture::kEye, 0.0f, {0, 0, -1}).slopes,
              PlanFixture::of({b}).slopes);
}

// A block whose tops the plan hides, and its water too where it has some, lies under nearer
// ground and is passed over; one whose water shows still stands.
TEST(FarSkyCover, BlocksWhoseTopsAndWaterThePlanHidesArePassedOver) {
    const FarGroundSquare a0{128.0f, 0.0f, 136.0f, 8.0f, 5.0f}, a15{184.0f, 8.0f, 192.0f, 16.0f, 40.0f};
    const FarGroundSquare b{0.0f, 192.0f, 64.0f, 256.0f, 2.0f};
    constexpr FarBlockMask k0 = 1, k15 = FarBlockMask{1} << 15;
    struct Case {
        const char* what;
        FarBlockMask tops, water;  // hidden
        bool block15_water;        // block 15 holds water quads
        std::vector<FarGroundSquare> want;
    };
    const std::vector<Case> cases{
        {"nothing hidden", 0, 0, false, {a0, a15, b}},
        {"block 15's tops hidden, no water", k15, 0, false, {a0, b}},
        {"block 15's tops hidden, its water shown", k15, 0, true, {a0, a15, b}},
        {"block 15's tops and water hidden", k15, k15, true, {a0, b}},
        {"only its water hidden", 0, k15, true, {a0, a15, b}},
        {"block 0's tops hidden", k0, 0, true, {a15, b}},
    };
    for (const Case& c : cases) {
        PlanFixture fx;
        FarTileBlocks& blocks = fx.swap.resident.at(fx.a).blocks;
        if (c.block15_water)
            for (size_t k = 16; k <= far_block_count; ++k)
                blocks.starts[far_water_group][k] = 6;
        auto& hidden = fx.plan.hidden_blocks[fx.a];
        hidden[3] = c.tops;
        hidden[far_water_group] = c.water;
        EXPECT_EQ(far_sky_cover(fx.plan, fx.swap, PlanFixture::kEye, 0.0f, {0, 0, -1}).slopes,
                  PlanFixture::of(c.want).slopes)
            << c.what;
    }
}

// A tile behind a nearer one whose bins already stand higher adds nothing and is passed over; one
// with a block rising over them still adds it. D lies behind A along +x (x 256..320), its ground
// at 5 but for block 8 (x 256..264, z 8..16) at `rise`.
TEST(FarSkyCover, ATileBehindHigherBinsAddsOnlyWhatRisesOverThem) {
    for (const float rise : {5.0f, 30.0f, 100.0f}) {
        PlanFixture fx;
        const world::FarVoxelKey d{0, 4, 0};
        FarTileGpu td = tile_over(d);
        td.blocks.present = true;
        for (size_t k = 0; k < 16; ++k)
            td.blocks.ground[k] = 5.0f;
        td.blocks.ground[8] = rise;
        fx.swap.resident.emplace(d, std::move(td));
        fx.swap.front.insert(d);
        fx.plan.plain.push_back(d);
        std::vector<FarGroundSquare> want{{128.0f, 0.0f, 136.0f, 8.0f, 5.0f},
                                          {184.0f, 8.0f, 192.0f, 16.0f, 40.0f},
                                          {0.0f, 192.0f, 64.0f, 256.0f, 2.0f}};
        for (size_t k = 0; k < 16; ++k) {
            const float x = 256.0f + 8.0f * float(k % 8), z = 8.0f * float(k / 8);
            want.push_back({x, z, x + 8.0f, z + 8.0f, k == 8 ? rise : 5.0f});
        }
        EXPECT_EQ(far_sky_cover(fx.plan, fx.swap, PlanFixture::kEye, 0.0f, {0, 0, -1}).slopes,
                  PlanFixture::of(want).slopes)
            << rise;
    }
}

TEST(FarSkyCover, TheCoverIsMadeAgainOnlyForAnotherWalkLandOrCover) {
    PlanFixture fx;
    FarPlanCache cache;
    struct Step {
        const char* what;
        uint64_t walk, drawing;
        FarCover cover;
        uint64_t made;  // after the step
    };
    const Step steps[] = {
        {"first", 7, 3, {0, 0, -1}, 1},
        {"again", 7, 3, {0, 0, -1}, 1},
        {"another land", 7, 4, {0, 0, -1}, 2},
        {"another walk", 8, 4, {0, 0, -1}, 3},
        {"another cover", 8, 4, {0, 0, 5}, 4},
        {"again", 8, 4, {0, 0, 5}, 4},
        {"a hand-made plan", 0, 4, {0, 0, 5}, 5},
        {"a hand-made plan again", 0, 4, {0, 0, 5}, 6},
        {"a depth drawn outside a cache", 8, 0, {0, 0, 5}, 7},
        {"a depth drawn outside a cache again", 8, 0, {0, 0, 5}, 8},
    };
    for (const Step& s : steps) {
        fx.plan.walk = s.walk;
        const FarSkyCover& got =
            far_sky_cover_cached(cache, fx.plan, fx.swap, PlanFixture::kEye, 0.0f, s.cover, s.drawing);
        EXPECT_EQ(cache.sky_covers, s.made) << s.what;
        EXPECT_EQ(got.slopes, far_sky_cover(fx.plan, fx.swap, PlanFixture::kEye, 0.0f, s.cover).slopes)
            << s.what;
    }
}

}  // namespace
}  // namespace mf::gpu::far_sky_cover_test
