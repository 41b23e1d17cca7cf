// The baked occlusion shade of tree vertices, drawn offscreen on lavapipe with shapes of the test's
// own: the shade darkens a face, it never cuts it away.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <span>
#include <vector>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/models/model_geometry.h"
#include "models/posing.h"
#include "models/shapes.h"
#include "offscreen_picture.h"
#include "rendu/memoire.h"
#include "tree_page_quad.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kShadeW = 96, kShadeH = 72;
// A tree material (animated pages): its vertices' tree pages count.
constexpr uint32_t kBarkMaterial = 176;
// The first tree page: bark, opaque in every texel.
constexpr float kBarkPage = 1.0f;

// A quad on the bark page with the given shade code (the fraction of the coded colour).
models::OrganicShape bark_quad(float shade_fraction) {
    return testing::tree_page_quad(kBarkPage + shade_fraction);
}

// The darkest shade code and two lighter ones; shapes 1, 2 and 3, and shape 4 unshaded.
constexpr std::array<float, 3> kShadeFractions{0.4455f, 0.3f, 0.1f};

// A quad of a far tree level's block mesh: the level mark, unshaded, in the linear colour `c`.
models::OrganicShape level_quad(std::array<float, 3> c) {
    models::OrganicShape quad = testing::tree_page_quad(kBarkPage);
    for (models::ShapeVertex& v : quad.vertices) {
        v.uv = {-3.0f, 217.999f};
        v.shade = c;
    }
    return quad;
}

// A dark bark-like linear colour for the level quads.
constexpr std::array<float, 3> kLevelColour{0.25f, 0.16f, 0.09f};

std::vector<models::OrganicShape> shade_shapes() {
    std::vector<models::OrganicShape> shapes;
    for (float f : kShadeFractions)
        shapes.push_back(bark_quad(f));
    shapes.push_back(bark_quad(0.0f));
    // Shapes 5 and 6: a level quad in the colour, and a white one for the part's tint to colour.
    shapes.push_back(level_quad(kLevelColour));
    shapes.push_back(level_quad({1.0f, 1.0f, 1.0f}));
    return shapes;
}

class ModelShadePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        shapes_ = shade_shapes();
        RendererOptions options;
        options.model_shapes = std::span<const models::OrganicShape>(shapes_);
        make_offscreen(kShadeW, kShadeH, options);
    }

    // A daylight picture looking toward -z from (0.5, 80, 0.5) with `parts`.
    std::vector<uint8_t> draw(std::vector<models::PosedPart> parts) {
        SceneInput scene;
        scene.eye = kEye;
        scene.target = kEye + glm::vec3(0.0f, 0.0f, -1.0f);
        scene.day_clock = 300.0f;
        scene.parts = std::move(parts);
        return picture(std::move(scene), kBytes);
    }

    // Shape `shape` 3 blocks ahead of the eye, tinted `tint`.
    static models::PosedPart ahead(uint16_t shape, glm::vec3 tint) {
        models::PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, -3.0f));
        p.shape = shape;
        p.packed_material = kBarkMaterial;
        p.tint = {tint, 1.0f};
        return p;
    }

    std::vector<models::OrganicShape> shapes_;
    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    static constexpr uint64_t kBytes = uint64_t(kShadeW) * kShadeH * 4;
};

int pixel_gap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pixel) {
    int gap = 0;
    for (size_t c = 0; c < 3; ++c)
        gap = std::max(gap, std::abs(int(a[pixel * 4 + c]) - int(b[pixel * 4 + c])));
    return gap;
}

int brightness(const std::vector<uint8_t>& a, size_t pixel) {
    return int(a[pixel * 4]) + a[pixel * 4 + 1] + a[pixel * 4 + 2];
}

// A shaded bark face draws as its unshaded twin tinted by the shade (1 − min(0.66, fraction /
// 0.45 / 0.99 × 0.66), as the packed byte holds it): the darkest (0.34) is drawn, not cut away.
TEST_F(ModelShadePicture, TheBakedShadeDarkensBarkAndNeverCutsIt) {
    const glm::vec3 tint{0.8f, 0.6f, 0.4f};
    draw({ahead(4, tint)});
    // The exposure held from here on: a darker face would otherwise raise it.
    r_->lamp_light_mode = 1;
    const std::vector<uint8_t> sky = draw({});
    ASSERT_EQ(sky.size(), kBytes);
    const std::vector<uint8_t> unshaded = draw({ahead(4, tint)});
    for (size_t i = 0; i < kShadeFractions.size(); ++i) {
        const float fraction = kShadeFractions[i];
        SCOPED_TRACE(::testing::Message() << "shade fraction " << fraction);
        const float shade = 1.0f - std::min(0.66f, fraction / 0.45f / 0.99f * 0.66f);
        const float packed = std::round(shade * 255.0f) / 255.0f;
        const std::vector<uint8_t> shaded = draw({ahead(uint16_t(i + 1), tint)});
        const std::vector<uint8_t> twin = draw({ahead(4, tint * packed)});
        ASSERT_EQ(shaded.size(), kBytes);
        ASSERT_EQ(twin.size(), kBytes);
        size_t covered = 0, drawn = 0, darker = 0;
        int gap = 0;
        for (size_t k = 0; k < size_t(kShadeW) * kShadeH; ++k) {
            if (pixel_gap(unshaded, sky, k) <= 8) continue;
            ++covered;
            drawn += pixel_gap(shaded, sky, k) > 8;
            darker += brightness(shaded, k) < brightness(unshaded, k);
            gap = std::max(gap, pixel_gap(shaded, twin, k));
        }
        ASSERT_GT(covered, size_t(kShadeW) * kShadeH / 10);
        EXPECT_GT(drawn, covered * 19 / 20) << "the face is cut away";
        EXPECT_GT(darker, covered * 9 / 10) << "the shade does not darken";
        EXPECT_LE(gap, 1);
    }
}

// Cave props and sea life take two codes a page: the odd one glows, brighter than its plain twin
// in the same light on almost every pixel it covers; the codes of other pages do not glow.
TEST_F(ModelShadePicture, TheOddCodeOfACavePropOrSeaLifePageGlows) {
    const glm::vec3 tint{0.3f, 0.3f, 0.3f};
    auto part = [&](uint32_t code) {
        models::PosedPart p = ahead(4, tint);
        p.packed_material = code;
        return p;
    };
    draw({part(210)});
    r_->lamp_light_mode = 1;  // the exposure held
    const std::vector<uint8_t> sky = draw({});
    struct Case {
        uint32_t plain, other;
        bool glows;
    } cases[] = {{210, 211, true}, {228, 229, true},  {400, 401, true},
                 {406, 407, true}, {120, 121, false}, {162, 163, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "codes " << c.plain << " and " << c.other);
        const std::vector<uint8_t> plain = draw({part(c.plain)});
        const std::vector<uint8_t> other = draw({part(c.other)});
        ASSERT_EQ(plain.size(), kBytes);
        ASSERT_EQ(other.size(), kBytes);
        size_t covered = 0, brighter = 0;
        for (size_t k = 0; k < size_t(kShadeW) * kShadeH; ++k) {
            if (pixel_gap(plain, sky, k) <= 8) continue;
            ++covered;
            brighter += brightness(other, k) > brightness(plain, k) + 6;
        }
        ASSERT_GT(covered, size_t(kShadeW) * kShadeH / 10);
        if (c.glows)
            EXPECT_GT(brighter, covered * 9 / 10);
        else
            EXPECT_EQ(brighter, 0u);
    }
}

// A level mesh's colour is linear colour: a level quad in a colour draws as a white level quad
// tinted by that colour (the vertex holds it square-rooted, within one byte's rounding).
TEST_F(ModelShadePicture, ALevelMeshDrawsItsColourAsATintOfTheSameColourWould) {
    const glm::vec3 colour{kLevelColour[0], kLevelColour[1], kLevelColour[2]};
    draw({ahead(6, colour)});
    r_->lamp_light_mode = 1;
    const std::vector<uint8_t> sky = draw({});
    const std::vector<uint8_t> coloured = draw({ahead(5, glm::vec3(1.0f))});
    const std::vector<uint8_t> tinted = draw({ahead(6, colour)});
    ASSERT_EQ(coloured.size(), kBytes);
    ASSERT_EQ(tinted.size(), kBytes);
    size_t covered = 0;
    int gap = 0;
    for (size_t k = 0; k < size_t(kShadeW) * kShadeH; ++k) {
        if (pixel_gap(tinted, sky, k) <= 8) continue;
        ++covered;
        gap = std::max(gap, pixel_gap(coloured, tinted, k));
    }
    ASSERT_GT(covered, size_t(kShadeW) * kShadeH / 10);
    EXPECT_LE(gap, 3);
}

// A part in the open takes its sky light from the frame's stamp (255 where no chunk covers it) until
// the light field fills, and from the field's open-sky cells after: in an empty world the two give
// the same picture, the sunlit faces and the faces turned from the sun alike.
TEST_F(ModelShadePicture, APartInTheOpenTakesTheWholeSkyLightBeforeAndAfterTheLightFieldFills) {
    r_->lamp_light_mode = 1;
    for (const float yaw : {0.0f, base::kPi}) {
        SCOPED_TRACE(::testing::Message() << "turned " << yaw);
        models::PosedPart part = ahead(4, {0.8f, 0.6f, 0.4f});
        part.model = glm::rotate(part.model, yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        r_->light_field.blend_override = 0.0f;
        const std::vector<uint8_t> stamped = draw({part});
        r_->light_field.blend_override = 1.0f;
        const std::vector<uint8_t> field = draw({part});
        r_->light_field.blend_override = 0.0f;
        const std::vector<uint8_t> sky = draw({});
        ASSERT_EQ(stamped.size(), kBytes);
        ASSERT_EQ(field.size(), kBytes);
        ASSERT_EQ(sky.size(), kBytes);
        size_t covered = 0;
        int gap = 0;
        for (size_t k = 0; k < size_t(kShadeW) * kShadeH; ++k) {
            covered += pixel_gap(stamped, sky, k) > 8;
            gap = std::max(gap, pixel_gap(stamped, field, k));
        }
        EXPECT_GT(covered, size_t(kShadeW) * kShadeH / 10);
        EXPECT_EQ(gap, 0);
    }
}

// The atlas's own tree shapes, drawn offscreen at 160 × 120 with every pipeline variant built.
class TreeCutPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kCutW, kCutH, RendererOptions{});
    }

    // A daylight picture from (0.5, 80, 0.5) looking toward -z and a little down, with `parts`.
    std::vector<uint8_t> draw(std::vector<models::PosedPart> parts) {
        SceneInput scene;
        scene.eye = kEye;
        scene.target = kEye + glm::vec3(0.0f, -0.35f, -1.0f);
        scene.day_clock = 300.0f;
        scene.parts = std::move(parts);
        return picture(std::move(scene), kBytes);
    }

    // The shape with these marks that can (or cannot) be cut with the most triangles; 0 when there
    // is none.
    uint16_t largest_shape(ShapeMarks marks, bool uncut) const {
        const ModelGeometry& g = r_->model_geometry;
        size_t best = 0;
        for (size_t n = 1; n < g.marks.size() && n < g.uncut.size(); ++n)
            if (g.marks[n] == marks && (g.uncut[n] != 0) == uncut &&
                (best == 0 || g.ranges[n].index_count > g.ranges[best].index_count))
                best = n;
        return uint16_t(best);
    }

    // The closed shape (`ModelGeometry::closed`) that can (or cannot) be cut with the most
    // triangles; 0 when there is none.
    uint16_t largest_closed(bool uncut) const {
        const ModelGeometry& g = r_->model_geometry;
        size_t best = 0;
        for (size_t n = 1; n < g.closed.size() && n < g.uncut.size(); ++n)
            if (g.closed[n] != 0 && (g.uncut[n] != 0) == uncut &&
                (best == 0 || g.ranges[n].index_count > g.ranges[best].index_count))
                best = n;
        return uint16_t(best);
    }

    // How many pixels of two pictures are more than `over` apart.
    static size_t pixels_apart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int over) {
        size_t n = 0;
        for (size_t k = 0; k < size_t(kCutW) * kCutH; ++k)
            n += pixel_gap(a, b, k) > over;
        return n;
    }

    // Shape `shape` of a tree material standing at `at` from the eye, turned by `yaw`.
    static models::PosedPart standing(uint16_t shape, glm::vec3 at, float yaw = 0.0f) {
        models::PosedPart p;
        p.model = glm::rotate(glm::translate(glm::mat4(1.0f), kEye + at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        p.shape = shape;
        p.packed_material = kBarkMaterial;
        p.tint = {1.0f, 1.0f, 1.0f, 1.0f};
        return p;
    }

    static constexpr uint32_t kCutW = 160, kCutH = 120;
    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    static constexpr uint64_t kBytes = uint64_t(kCutW) * kCutH * 4;
};

// Tree parts that can never be cut draw through the open pipelines (depth tested before shading)
// and give the picture of the pipelines that test it after: bark alone, in front of and behind
// leaves and level meshes (which are cut), and crossing bark.
TEST_F(TreeCutPicture, PartsThatCannotBeCutDrawAsThroughTheLatePipelines) {
    const uint16_t bark = largest_shape(ShapeMarks::TreePage, true);
    const uint16_t leaves = largest_shape(ShapeMarks::TreePage, false);
    const uint16_t level = largest_shape(ShapeMarks::Mixed, false);
    ASSERT_NE(bark, 0) << "no tree shape on opaque pages";
    ASSERT_NE(leaves, 0) << "no tree shape on cut pages";
    ASSERT_NE(level, 0) << "no level mesh";
    const std::vector<uint8_t> sky = draw({});
    ASSERT_EQ(sky.size(), kBytes);
    struct Case {
        const char* name;
        std::vector<models::PosedPart> parts;
    };
    const std::vector<Case> cases = {
        {"bark", {standing(bark, {0.0f, -6.0f, -9.0f})}},
        {"leaves before bark",
         {standing(leaves, {0.0f, -6.0f, -7.0f}), standing(bark, {0.5f, -6.0f, -10.0f})}},
        {"bark before leaves",
         {standing(bark, {0.0f, -6.0f, -7.0f}), standing(leaves, {-0.5f, -6.0f, -10.0f})}},
        {"crossing bark", {standing(bark, {0.0f, -6.0f, -9.0f}), standing(bark, {0.3f, -6.0f, -9.2f}, 1.3f)}},
        {"bark behind a level mesh",
         {standing(level, {0.0f, -6.0f, -8.0f}), standing(bark, {0.0f, -6.0f, -11.0f})}},
    };
    const VkPipeline open = r_->pipelines.model_tree_open;
    const VkPipeline open_still = r_->pipelines.model_tree_open_still;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> early = draw(c.parts);
        r_->pipelines.model_tree_open = VK_NULL_HANDLE;
        r_->pipelines.model_tree_open_still = VK_NULL_HANDLE;
        const std::vector<uint8_t> late = draw(c.parts);
        r_->pipelines.model_tree_open = open;
        r_->pipelines.model_tree_open_still = open_still;
        ASSERT_EQ(early.size(), kBytes);
        ASSERT_EQ(late.size(), kBytes);
        EXPECT_GT(pixels_apart(late, sky, 8), size_t(kCutW) * kCutH / 20);
        EXPECT_EQ(pixels_apart(early, late, 0), 0u);
    }
}

// In the rain, tree parts no lantern reaches draw through the quiet pipelines that keep the
// wetness (bark through the open one): the picture is the whole surface's, and it is theirs, as
// glass in their place shows. A dry frame draws through the quiet, dry ones instead.
TEST_F(TreeCutPicture, QuietPartsInTheRainDrawWhatTheWholeSurfaceDraws) {
    const uint16_t bark = largest_shape(ShapeMarks::TreePage, true);
    const uint16_t leaves = largest_shape(ShapeMarks::TreePage, false);
    ASSERT_NE(bark, 0) << "no tree shape on opaque pages";
    ASSERT_NE(leaves, 0) << "no tree shape on cut pages";
    const std::vector<models::PosedPart> parts = {standing(leaves, {0.0f, -6.0f, -7.0f}),
                                                  standing(bark, {0.5f, -6.0f, -10.0f})};
    PipelineSet& set = r_->pipelines;
    const auto quiet = set.model_pages_quiet;
    const VkPipeline open_quiet = set.model_tree_open_quiet;
    ASSERT_NE(open_quiet, VK_NULL_HANDLE);
    // The culling twins stand aside (their picture has a test of its own): the parts draw both
    // sides of their cards, as the whole pipeline does.
    const auto twins = set.model_tree_culled;
    set.model_tree_culled = {};
    // Through the quiet, wet pipelines; without them (each path's own, whole); glass in their place.
    auto pictures = [&] {
        std::array<std::vector<uint8_t>, 3> px;
        px[0] = draw(parts);
        set.model_pages_quiet = {};
        set.model_tree_open_quiet = VK_NULL_HANDLE;
        px[1] = draw(parts);
        set.model_pages_quiet.fill(set.glass_models);
        set.model_tree_open_quiet = set.glass_models;
        px[2] = draw(parts);
        set.model_pages_quiet = quiet;
        set.model_tree_open_quiet = open_quiet;
        return px;
    };
    auto wet = std::make_unique<WeatherBlock>();
    wet->rain.x = 1.0f;
    set_renderer_block(*r_, std::as_bytes(std::span(wet.get(), 1)));
    const auto rainy = pictures();
    set_renderer_block(*r_, {});
    const auto dry = pictures();
    for (const auto& px : {rainy, dry})
        for (const auto& p : px)
            ASSERT_EQ(p.size(), kBytes);
    EXPECT_EQ(pixels_apart(rainy[0], rainy[1], 0), 0u);
    EXPECT_GT(pixels_apart(rainy[2], rainy[0], 8), size_t(kCutW) * kCutH / 20);
    EXPECT_EQ(pixels_apart(dry[2], dry[0], 0), 0u);
    // The rain darkens the parts: the wetness is kept.
    EXPECT_GT(pixels_apart(rainy[0], dry[0], 4), size_t(kCutW) * kCutH / 20);
    set.model_tree_culled = twins;
}

// Parts of closed tree shapes (boxes and two-sided cards) draw through the culling twins of their
// pipelines: glass in the twins' place shows, and a part mirrored by its matrix (its front faces
// turned away) keeps the two-sided pipelines. The picture is the two-sided one's but where a card's
// two sides, drawn at one depth, showed the far side's shade.
TEST_F(TreeCutPicture, ClosedPartsDrawWithoutTheirBackFacesAndKeepTheirPicture) {
    const uint16_t bark = largest_closed(true);
    const uint16_t leafy = largest_closed(false);
    ASSERT_NE(bark, 0) << "no closed tree shape on opaque pages";
    ASSERT_NE(leafy, 0) << "no closed tree shape with cards";
    PipelineSet& set = r_->pipelines;
    const auto twins = set.model_tree_culled;
    for (const VkPipeline p : twins)
        ASSERT_NE(p, VK_NULL_HANDLE);
    const std::vector<uint8_t> sky = draw({});
    struct Case {
        const char* name;
        std::vector<models::PosedPart> parts;
    };
    models::PosedPart mirrored = standing(leafy, {0.0f, -6.0f, -9.0f});
    mirrored.model = glm::scale(mirrored.model, glm::vec3(-1.0f, 1.0f, 1.0f));
    const std::vector<Case> cases = {
        {"bark", {standing(bark, {0.0f, -6.0f, -9.0f})}},
        {"cards", {standing(leafy, {0.0f, -6.0f, -9.0f})}},
        {"cards before bark",
         {standing(leafy, {0.0f, -6.0f, -7.0f}), standing(bark, {0.5f, -6.0f, -10.0f}, 2.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> culled = draw(c.parts);
        set.model_tree_culled = {};
        const std::vector<uint8_t> both = draw(c.parts);
        set.model_tree_culled.fill(set.glass_models);
        const std::vector<uint8_t> glass = draw(c.parts);
        set.model_tree_culled = twins;
        const size_t drawn = pixels_apart(both, sky, 8);
        EXPECT_GT(drawn, size_t(kCutW) * kCutH / 20);
        EXPECT_LE(pixels_apart(culled, both, 8), drawn / 50);
        EXPECT_GT(pixels_apart(glass, culled, 8), drawn / 2);
    }
    // The mirrored part: glass in the twins' place changes nothing.
    set.model_tree_culled.fill(set.glass_models);
    const std::vector<uint8_t> glass = draw({mirrored});
    set.model_tree_culled = twins;
    const std::vector<uint8_t> own = draw({mirrored});
    EXPECT_GT(pixels_apart(own, sky, 8), size_t(kCutW) * kCutH / 20);
    EXPECT_EQ(pixels_apart(glass, own, 0), 0u);
}

}  // namespace
}  // namespace mf::gpu
