// Tree parts dissolving between two detail levels, drawn offscreen on lavapipe with quads of the
// test's own: the level coming in shows on its share of the pixels, the level going out on the
// others, and each is cut by its page as a settled part is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "models/posing.h"
#include "models/shapes.h"
#include "offscreen_picture.h"
#include "rendu/memoire.h"
#include "tree_page_quad.h"
#include "world/trees/tree_lod.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kDissolveW = 128, kDissolveH = 96;
constexpr size_t kDissolvePixels = size_t(kDissolveW) * kDissolveH;
// A tree material (animated pages): its vertices' tree pages count.
constexpr uint32_t kTreeMaterial = 176;
// Tree pages 1 … kPagesTried, one quad each (shape n on page n); page 1 is bark, opaque.
constexpr int kPagesTried = 24;

// A quad every vertex of which lies on tree page `page`.
models::OrganicShape page_quad(int page) {
    return testing::tree_page_quad(float(page));
}

using Picture = std::vector<uint8_t>;

int colour_gap(const Picture& a, const Picture& b, size_t pixel) {
    int gap = 0;
    for (size_t c = 0; c < 3; ++c)
        gap = std::max(gap, std::abs(int(a[pixel * 4 + c]) - int(b[pixel * 4 + c])));
    return gap;
}

class TreeDissolvePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        // Each frame stores its pixel size for the tree stage; the tree cases after these expect
        // the size they found.
        pixel_scale_ = world::tree_pixel_angle();
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        for (int page = 1; page <= kPagesTried; ++page)
            shapes_.push_back(page_quad(page));
        RendererOptions options;
        options.model_shapes = std::span<const models::OrganicShape>(shapes_);
        make_offscreen(kDissolveW, kDissolveH, options);
        if (HasFatalFailure()) return;
        draw({level(1, kIn, 1.0f)});
        // The exposure held from here on: the pictures compare pixel by pixel.
        r_->lamp_light_mode = 1;
        sky_ = draw({});
        ASSERT_EQ(sky_.size(), kDissolvePixels * 4);
    }

    void TearDown() override {
        testing::OffscreenPicture::TearDown();
        world::set_tree_pixel_angle(pixel_scale_ > 0.0f ? pixel_scale_ : world::kDefaultTreePixelAngle);
    }

    // A daylight picture looking toward -z from (0.5, 80, 0.5) with `parts`.
    Picture draw(std::vector<models::PosedPart> parts) {
        SceneInput scene;
        scene.eye = kEye;
        scene.target = kEye + glm::vec3(0.0f, 0.0f, -1.0f);
        scene.day_clock = 300.0f;
        scene.parts = std::move(parts);
        StreamingUpdate none;
        for (int frame = 0; frame < 2; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kDissolvePixels * 4);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? Picture(bytes->begin(), bytes->end()) : Picture{};
    }

    // The quad on tree page `page` 2 blocks ahead of the eye, tinted `tint` with dissolve value
    // (or 1 when settled) `fade`.
    static models::PosedPart level(int page, glm::vec3 tint, float fade) {
        models::PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, -2.0f));
        p.shape = uint16_t(page);
        p.packed_material = kTreeMaterial;
        p.tint = {tint, fade};
        return p;
    }

    // The pixels where `picture` shows something in front of the sky.
    std::vector<bool> shown(const Picture& picture) const {
        std::vector<bool> out(kDissolvePixels);
        for (size_t k = 0; k < kDissolvePixels; ++k)
            out[k] = colour_gap(picture, sky_, k) > 8;
        return out;
    }

    static size_t count(const std::vector<bool>& set) {
        return size_t(std::count(set.begin(), set.end(), true));
    }

    std::vector<models::OrganicShape> shapes_;
    Picture sky_;
    float pixel_scale_ = 0.0f;
    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    // The two levels' tints, told apart in the picture.
    static constexpr glm::vec3 kIn{0.9f, 0.25f, 0.2f};
    static constexpr glm::vec3 kOut{0.2f, 0.3f, 0.9f};
};

// Over a dissolve of the opaque bark page the level coming in (+(2 + f)) takes the share f of the
// quad's pixels and the level going out (−(2 + f)) the rest: no pixel shows both, none neither, and
// drawn together each pixel is the one level's or the other's. At f = 0 the old level alone shows.
TEST_F(TreeDissolvePicture, TheTwoLevelsShareTheTreesPixelsByTheFraction) {
    const std::vector<bool> settled = shown(draw({level(1, kIn, 1.0f)}));
    const size_t covered = count(settled);
    ASSERT_GT(covered, kDissolvePixels / 8);
    for (const float f : {0.0f, 0.25f, 0.5f, 0.75f, 0.999f}) {
        SCOPED_TRACE(::testing::Message() << "fraction " << f);
        const Picture in = draw({level(1, kIn, 2.0f + f)});
        const Picture out = draw({level(1, kOut, -(2.0f + f))});
        const Picture both = draw({level(1, kIn, 2.0f + f), level(1, kOut, -(2.0f + f))});
        const std::vector<bool> in_set = shown(in), out_set = shown(out), both_set = shown(both);
        size_t doubled = 0, holes = 0, stray = 0, mixed = 0;
        for (size_t k = 0; k < kDissolvePixels; ++k) {
            doubled += in_set[k] && out_set[k];
            if (!settled[k]) {
                stray += in_set[k] || out_set[k] || both_set[k];
                continue;
            }
            holes += !in_set[k] && !out_set[k];
            const int gap = in_set[k] ? colour_gap(both, in, k) : colour_gap(both, out, k);
            mixed += gap > 1;
        }
        EXPECT_EQ(doubled, 0u);
        EXPECT_EQ(holes, 0u);
        EXPECT_EQ(stray, 0u);
        EXPECT_EQ(mixed, 0u);
        const double share = double(count(in_set)) / double(covered);
        EXPECT_NEAR(share, f, 0.05);
        if (f == 0.0f) EXPECT_EQ(count(in_set), 0u);
    }
}

// A dissolving level is cut by its page as the settled level is (its tint's alpha carries the
// dissolve, not a cover): on a page with holes the old level at the start of a dissolve shows
// exactly the settled level's pixels, the new level near its end almost all of them and no other.
TEST_F(TreeDissolvePicture, ADissolvingLevelIsCutByItsPageAsTheSettledLevel) {
    int page = 0;
    std::vector<bool> settled;
    size_t whole = 0;
    for (int p = 1; p <= kPagesTried && page == 0; ++p) {
        settled = shown(draw({level(p, kIn, 1.0f)}));
        if (p == 1) whole = count(settled);
        const size_t n = count(settled);
        if (n > whole / 5 && n < whole * 4 / 5) page = p;
    }
    ASSERT_GT(whole, kDissolvePixels / 8);
    ASSERT_NE(page, 0) << "no tree page with holes among the first " << kPagesTried;
    SCOPED_TRACE(::testing::Message() << "tree page " << page);
    const std::vector<bool> old_level = shown(draw({level(page, kOut, -2.0f)}));
    const std::vector<bool> new_level = shown(draw({level(page, kIn, 2.999f)}));
    size_t old_differs = 0, new_outside = 0, new_inside = 0;
    for (size_t k = 0; k < kDissolvePixels; ++k) {
        old_differs += old_level[k] != settled[k];
        new_outside += new_level[k] && !settled[k];
        new_inside += new_level[k] && settled[k];
    }
    EXPECT_EQ(old_differs, 0u);
    EXPECT_EQ(new_outside, 0u);
    EXPECT_GT(new_inside, count(settled) * 98 / 100);
}

}  // namespace
}  // namespace mf::gpu
