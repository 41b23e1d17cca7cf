// Model parts on figure pages, drawn offscreen on lavapipe with the painted pages (a CPU device
// paints a layer as a frame first reads it, the colour sheet at the detail sheet's edge): a part
// must show its page's colours, never be cut away as if its page were empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../rendu/lavapipe.h"
#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/models/legion_tiles.h"
#include "gpu/models/model_geometry.h"
#include "models/animated.h"
#include "models/held/tool_models.h"
#include "models/posing.h"
#include "models/shape_levels.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/gen/trees/tree_footing.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kFigW = 160, kFigH = 120;

// The largest gap between two pictures' colour channels at `pixel`.
int channel_gap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pixel) {
    int gap = 0;
    for (size_t c = 0; c < 3; ++c)
        gap = std::max(gap, std::abs(int(a[pixel * 4 + c]) - int(b[pixel * 4 + c])));
    return gap;
}

class FigurePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kFigW, kFigH, RendererOptions{});
    }

    // A daylight picture looking along `look` (level toward -z unless given) from `eye` ((0.5, 80,
    // 0.5) unless given), with `parts` (and the avatar's foot at `foot`, when given).
    // At `day_clock` 700 it is midnight; `instances` are shapes that may carry a light.
    std::vector<uint8_t> draw(std::vector<models::PosedPart> parts, std::optional<glm::vec3> foot = {},
                              std::vector<world::ShapeInstance> instances = {}, float day_clock = 300.0f,
                              glm::vec3 look = {0.0f, 0.0f, -1.0f}, glm::vec3 eye = kEye) {
        SceneInput scene;
        scene.foot = foot;
        scene.eye = eye;
        scene.target = eye + look;
        scene.day_clock = day_clock;
        scene.parts = std::move(parts);
        scene.instances = std::move(instances);
        return picture(std::move(scene), kBytes);
    }

    // The same picture looking along `look` at `day_clock`, from `eye`.
    std::vector<uint8_t> draw_looking(std::vector<models::PosedPart> parts, glm::vec3 look, float day_clock,
                                      glm::vec3 eye = kEye) {
        return draw(std::move(parts), {}, {}, day_clock, look, eye);
    }

    // The picture of `scene` with `parts`, its models drawn culling the back faces they may cull or
    // all of them two-sided, and the models' fragments a pixel.
    std::pair<std::vector<uint8_t>, float> models_shot(SceneInput scene, std::vector<models::PosedPart> parts,
                                                       bool culling) {
        const size_t models_pass =
            size_t(std::find(pass_names().begin(), pass_names().end(), "models") - pass_names().begin());
        r_->hide_turned_away = culling;
        scene.parts = std::move(parts);
        auto started = start_pass_statistics(*r_, ctx());
        EXPECT_TRUE(started.has_value() && *started);
        StreamingUpdate none;
        std::optional<float> fragments;
        for (int frame = 0; frame < 2; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (stats && stats->pass_overdraw) fragments = (*stats->pass_overdraw)[models_pass];
        }
        stop_pass_statistics(*r_, ctx());
        r_->hide_turned_away = true;
        auto read = rendu::read_buffer_bytes(readback_, ctx(), kBytes);
        EXPECT_TRUE(read.has_value());
        return {read ? std::vector<uint8_t>(read->begin(), read->end()) : std::vector<uint8_t>{},
                fragments.value_or(0.0f)};
    }

    // `part` in `scene` drawn culling its back faces shows what it shows drawn two-sided (at most
    // 1 % of the pixels it shows more than 16 levels apart), at fewer fragments: below `share` of
    // the two-sided count.
    void expect_culled_shows_as_two_sided(const SceneInput& scene, const models::PosedPart& part,
                                          float share = 0.8f) {
        const auto [sky, none] = models_shot(scene, {}, true);
        const auto [culled, culled_fragments] = models_shot(scene, {part}, true);
        const auto [two_sided, two_sided_fragments] = models_shot(scene, {part}, false);
        ASSERT_EQ(culled.size(), kBytes);
        ASSERT_EQ(two_sided.size(), kBytes);
        size_t shown = 0, changed = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k) {
            shown += channel_gap(two_sided, sky, k) > 16;
            changed += channel_gap(culled, two_sided, k) > 16;
        }
        EXPECT_GT(shown, 200u);
        EXPECT_LE(changed * 100, shown) << changed << " of " << shown << " pixels";
        EXPECT_LT(culled_fragments, share * two_sided_fragments);
    }

    // The first tree-page shape of the atlas whose vertices weigh every optional step (brush bend,
    // leaf push, drape); 0 when there is none.
    static uint16_t first_leafy_tree_shape(const ModelGeometry& geometry) {
        constexpr uint8_t all = shape_weighs_brush | shape_weighs_leaves | shape_weighs_drape;
        for (size_t n = 1; n < geometry.weights.size(); ++n)
            if ((geometry.weights[n] & all) == all && geometry.marks[n] == ShapeMarks::TreePage)
                return uint16_t(n);
        return 0;
    }

    // A part of the given shape and material tinted brown, placed at `at` from the eye.
    static models::PosedPart placed(uint16_t shape, uint32_t material, glm::vec3 at) {
        models::PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), kEye + at);
        p.shape = shape;
        p.packed_material = material;
        p.tint = {0.8f, 0.6f, 0.4f, 1.0f};
        return p;
    }

    // A leafy part hung from a neighbour (the drape) and a swaying cube (the sway), of the model
    // step pictures.
    static void add_hung_and_swaying(std::vector<models::PosedPart>& parts, uint16_t leafy) {
        models::PosedPart hung = placed(leafy, 80, {0.7f, -0.6f, -3.5f});
        hung.neighbours[0] = glm::translate(hung.model, glm::vec3(0.0f, 0.6f, 0.0f));
        parts.push_back(hung);
        models::PosedPart swaying = placed(0, 200, {1.0f, -0.3f, -2.5f});
        swaying.sway = 6.0f;
        parts.push_back(swaying);
    }

    static constexpr glm::vec3 kEye{0.5f, 80.0f, 0.5f};
    static constexpr uint64_t kBytes = uint64_t(kFigW) * kFigH * 4;
};

// A dark unit cube 2 blocks ahead on the first page of each run of figure layers covers the middle
// of the picture (a cut page leaves the sky).
TEST_F(FigurePicture, EveryRunOfFigurePagesShowsItsColours) {
    const std::vector<uint8_t> sky = draw({});
    ASSERT_FALSE(sky.empty());
    const size_t middle = size_t(kFigH / 2) * kFigW + kFigW / 2;
    // Base pages, props, the first animated page (the player's figure), cave, underwater and
    // flora pages, and the animated pages past the energy.
    for (const uint32_t material : {80u, 120u, 168u, 199u, 200u, 230u, 240u, 320u, 400u, 410u, 256u, 430u}) {
        models::PosedPart cube;
        cube.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, -2.0f));
        cube.packed_material = material;
        cube.tint = {0.3f, 0.3f, 0.3f, 1.0f};
        const std::vector<uint8_t> px = draw({cube});
        ASSERT_FALSE(px.empty());
        EXPECT_GT(channel_gap(px, sky, middle), 40) << "material " << material;
    }
}

// The player's figure ("ranger", material 168) standing 3.2 blocks ahead, feet 1 block below the
// eye, facing the eye: its body covers a column of the picture.
TEST_F(FigurePicture, ThePlayersFigureIsDrawn) {
    const std::vector<uint8_t> sky = draw({});
    const models::PlayerRig& rig = models::player_rig();
    ASSERT_EQ(rig.model->material, 168u);
    const glm::mat4 root = glm::rotate(glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, -1.0f, -3.2f)),
                                       base::kPi, glm::vec3(0.0f, 1.0f, 0.0f));
    const auto world = models::pose_world_matrices(*rig.model, models::rest_pose(*rig.model), root);
    std::vector<models::PosedPart> parts;
    models::emit_model_instances(*rig.model, world, glm::vec4(1.0f), parts);
    const std::vector<uint8_t> px = draw(parts);
    ASSERT_EQ(px.size(), sky.size());
    size_t figure = 0, off_centre = 0;
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k) {
        if (channel_gap(px, sky, k) <= 40) continue;
        ++figure;
        off_centre += std::abs(int(k % kFigW) - int(kFigW / 2)) > 40;
    }
    // About 50 x 14 pixels; nothing far to the side of the figure.
    EXPECT_GT(figure, 350u);
    EXPECT_EQ(off_centre, 0u);
}

// The largest change between neighbouring pixels of a row over the row's whole range, the
// largest of the three channels: near 1 where the row changes in steps, small where it ramps.
double sharpness(const std::vector<uint8_t>& px, uint32_t row) {
    int step = 0, range = 0;
    for (size_t c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (uint32_t x = 20; x + 20 < kFigW; ++x) {
            const size_t at = (size_t(row) * kFigW + x) * 4 + c;
            lo = std::min(lo, int(px[at]));
            hi = std::max(hi, int(px[at]));
            if (x + 21 < kFigW) step = std::max(step, std::abs(int(px[at + 4]) - int(px[at])));
        }
        range = std::max(range, hi - lo);
    }
    return range > 0 ? double(step) / range : 0.0;
}

// A face filling the picture, magnified so that a page texel spans about two dozen pixels: the
// pages of the props and figures (code 136 and above) show each texel flat with a sharp edge,
// the base pages below blend smoothly between texels. The middle of the face is a texel corner.
TEST_F(FigurePicture, FigurePagesAreTexelSnappedFromCode136) {
    for (const auto& [material, snapped] :
         {std::pair{120u, false}, std::pair{135u, false}, std::pair{136u, true}, std::pair{200u, true},
          std::pair{240u, true}}) {
        models::PosedPart wall;
        wall.model = glm::scale(glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, 0.0f, -130.0f)),
                                glm::vec3(256.0f));
        wall.packed_material = material;
        wall.tint = {1.0f, 1.0f, 1.0f, 1.0f};
        const std::vector<uint8_t> px = draw({wall});
        ASSERT_FALSE(px.empty());
        for (const uint32_t row : {30u, 90u}) {
            const double sharp = sharpness(px, row);
            if (snapped)
                EXPECT_GT(sharp, 0.35) << "material " << material << " row " << row;
            else
                EXPECT_LT(sharp, 0.2) << "material " << material << " row " << row;
        }
    }
}

// Parts on each page path of the model surface (figure pages on a plain and an animated code, the
// plain outline, a flame, creature tiles, tree pages, and the shapes with level marks or mixed
// marks when the atlas has them) come out the same through their path's own pipeline as through
// the pipeline holding every path.
TEST_F(FigurePicture, EachPagePathsPipelineDrawsWhatTheWholeSurfaceDraws) {
    // The creature material below samples tile slot 0 with no tile uploaded. A CPU device leaves
    // the tile layers uncleared until their tiles arrive, so the image is remade cleared grey, as
    // a GPU device makes it, for the material to show.
    destroy_legion_tile_image(r_->legion_tiles, ctx());
    auto tiles = create_legion_tile_image(ctx(), false, legion_dropped_levels(true), true);
    ASSERT_TRUE(tiles);
    r_->legion_tiles = *tiles;
    const std::array<VkDescriptorSet, kFrameSlots> sets{r_->frames[0].descriptor_set,
                                                        r_->frames[1].descriptor_set};
    bind_legion_tiles(r_->legion_tiles, ctx(), sets);
    const std::vector<uint8_t> sky = draw({});
    ASSERT_FALSE(sky.empty());
    struct Case {
        uint32_t material;
        uint16_t shape;
    };
    std::vector<Case> cases = {{80, 0}, {200, 0}, {176, 0}, {41, 0}, {37, 0}, {512, 0}};
    const std::vector<ShapeMarks>& marks = r_->model_geometry.marks;
    for (const ShapeMarks wanted : {ShapeMarks::TreePage, ShapeMarks::LevelMark, ShapeMarks::Mixed}) {
        const auto it = std::find(marks.begin(), marks.end(), wanted);
        if (it != marks.end()) cases.push_back({176, uint16_t(it - marks.begin())});
    }
    ASSERT_GE(cases.size(), 7u) << "the atlas has no shape on tree pages";
    const auto variants = r_->pipelines.model_pages;
    // The quiet, dry pipelines stand aside: each path's own pipeline is compared with the whole.
    const auto still = std::exchange(r_->pipelines.model_pages_still, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "material " << c.material << " shape " << c.shape);
        models::PosedPart part;
        part.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.0f, -0.5f, -2.5f));
        part.packed_material = c.material;
        part.shape = c.shape;
        part.tint = {0.8f, 0.6f, 0.4f, 1.0f};
        const std::vector<uint8_t> own = draw({part});
        r_->pipelines.model_pages.fill(VK_NULL_HANDLE);
        const std::vector<uint8_t> whole = draw({part});
        r_->pipelines.model_pages = variants;
        ASSERT_EQ(own.size(), sky.size());
        ASSERT_EQ(whole.size(), sky.size());
        size_t drawn = 0;
        int gap = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k) {
            drawn += channel_gap(whole, sky, k) > 8;
            gap = std::max(gap, channel_gap(own, whole, k));
        }
        EXPECT_GT(drawn, 50u);
        EXPECT_EQ(gap, 0);
    }
    r_->pipelines.model_pages_still = still;
}

// In a quiet, dry frame the model parts draw through the pipelines without the lantern, crack,
// far-map and wetness steps and come out as through the whole surface; in the rain they keep
// their wetness (the quiet pipelines would not darken them).
TEST_F(FigurePicture, QuietDryModelPartsDrawWhatTheWholeSurfaceDraws) {
    // Both draw every face: a closed part drawn culling its back faces loses the pixels on its
    // outline that only a back face's edge covers, which the whole pipeline (drawing every face)
    // keeps.
    r_->hide_turned_away = false;
    std::vector<models::PosedPart> parts;
    for (const auto& [material, x] : {std::pair{80u, -0.7f}, std::pair{200u, 0.0f}, std::pair{176u, 0.7f}}) {
        models::PosedPart part;
        part.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(x, -0.6f, -2.5f));
        part.packed_material = material;
        part.tint = {0.8f, 0.6f, 0.4f, 1.0f};
        parts.push_back(part);
    }
    const auto still = r_->pipelines.model_pages_still;
    ASSERT_NE(still[0], VK_NULL_HANDLE);
    auto through = [&](bool with_still) {
        r_->pipelines.model_pages_still = with_still ? still : decltype(still){};
        std::vector<uint8_t> px = draw(parts);
        r_->pipelines.model_pages_still = still;
        return px;
    };
    auto gap_of = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int gap = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            gap = std::max(gap, channel_gap(a, b, k));
        return gap;
    };
    const std::vector<uint8_t> quiet = through(true);
    const std::vector<uint8_t> whole = through(false);
    ASSERT_FALSE(quiet.empty());
    ASSERT_EQ(quiet.size(), whole.size());
    EXPECT_EQ(gap_of(quiet, whole), 0);
    // Every draw through the quiet pipelines shows what they leave out: rain darkens the whole.
    auto wet = std::make_unique<WeatherBlock>();
    wet->rain.x = 1.0f;
    set_renderer_block(*r_, std::as_bytes(std::span(wet.get(), 1)));
    const std::vector<uint8_t> rainy = through(true);
    const std::vector<uint8_t> rainy_whole = through(false);
    // The quiet, dry pipelines, made to draw in the rain in place of the quiet ones that keep the
    // wetness (swapped back after, so each is destroyed once).
    std::swap(r_->pipelines.model_pages_quiet, r_->pipelines.model_pages_still);
    const std::vector<uint8_t> rainy_quiet = draw(parts);
    std::swap(r_->pipelines.model_pages_quiet, r_->pipelines.model_pages_still);
    set_renderer_block(*r_, {});
    EXPECT_EQ(gap_of(rainy, rainy_whole), 0);
    size_t darker = 0;
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
        darker += channel_gap(rainy, rainy_quiet, k) > 4;
    EXPECT_GT(darker, 100u);
    r_->hide_turned_away = true;
}

// At night with a flame beside one part, the parts the flame's lantern box cannot reach draw
// through the quiet, dry pipelines and the lit one through its path's own: the picture is the
// whole surface's. With glass standing in for the quiet pipelines, only the far part turns glass.
TEST_F(FigurePicture, PartsNoLanternReachesDrawQuietAndTheLitOneWhole) {
    // Both draw every face: a closed part drawn culling its back faces loses the pixels on its
    // outline that only a back face's edge covers, which the whole pipeline (drawing every face)
    // keeps.
    r_->hide_turned_away = false;
    auto part_at = [](glm::vec3 at, float scale) {
        models::PosedPart part;
        part.model = glm::scale(glm::translate(glm::mat4(1.0f), kEye + at), glm::vec3(scale));
        part.packed_material = 200;
        part.tint = {0.8f, 0.6f, 0.4f, 1.0f};
        return part;
    };
    const models::PosedPart lit = part_at({-0.6f, -0.6f, -2.5f}, 1.0f);
    const models::PosedPart far = part_at({8.0f, 0.0f, -40.0f}, 8.0f);
    world::ShapeInstance flame;
    flame.kind = world::kFlameInstance;
    flame.params = {0.3f, 0.3f, 0.3f, 0.5f};
    flame.transform[3] = glm::vec4(kEye + glm::vec3(-0.6f, -1.3f, -1.5f), 1.0f);
    auto night = [&](std::vector<models::PosedPart> parts) {
        return draw(std::move(parts), {}, {flame}, 700.0f);
    };
    auto gap_count = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int over) {
        size_t n = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            n += channel_gap(a, b, k) > over;
        return n;
    };
    const auto still = r_->pipelines.model_pages_still;
    ASSERT_NE(still[0], VK_NULL_HANDLE);
    const std::vector<uint8_t> quiet = night({lit, far});
    r_->pipelines.model_pages_still = {};
    const std::vector<uint8_t> whole = night({lit, far});
    r_->pipelines.model_pages_still = still;
    ASSERT_EQ(quiet.size(), kBytes);
    ASSERT_EQ(whole.size(), kBytes);
    EXPECT_EQ(gap_count(quiet, whole, 0), 0u);
    // The flame lights the near part: without it the part is darker.
    EXPECT_GT(gap_count(whole, draw({lit, far}, {}, {}, 700.0f), 8), 100u);
    // Glass in place of the quiet pipelines: the far part changes, the lit one does not.
    r_->pipelines.model_pages_still.fill(r_->pipelines.glass_models);
    const std::vector<uint8_t> glass_far = night({lit, far});
    const std::vector<uint8_t> glass_near = night({lit});
    r_->pipelines.model_pages_still = still;
    EXPECT_GT(gap_count(glass_far, whole, 8), 50u);
    EXPECT_EQ(gap_count(glass_near, night({lit}), 0), 0u);
    r_->hide_turned_away = true;
}

// A calm daylight view without lanterns or far lights comes out the same through every display
// variant as through the whole display conversion.
TEST_F(FigurePicture, TheCalmDisplayDrawsWhatTheWholeDisplayDraws) {
    models::PosedPart cube;
    cube.model = glm::translate(glm::mat4(1.0f), kEye + glm::vec3(0.3f, -0.4f, -2.0f));
    cube.packed_material = 200;
    cube.tint = {0.9f, 0.7f, 0.5f, 1.0f};
    // The view is calm and bare, so the renderer takes the last variant; each other variant, and
    // the whole conversion, is swapped into its place (and back, so each is destroyed once).
    const uint32_t taken = display_variant(true, true);
    VkPipeline& into = r_->pipelines.display_variants[taken];
    ASSERT_NE(into, VK_NULL_HANDLE);
    auto through = [&](uint32_t v) {
        VkPipeline& other = v == 0 ? r_->pipelines.display : r_->pipelines.display_variants[v];
        if (v != taken) std::swap(into, other);
        std::vector<uint8_t> px = draw({cube});
        if (v != taken) std::swap(into, other);
        return px;
    };
    const std::vector<uint8_t> whole = through(0);
    ASSERT_FALSE(whole.empty());
    for (uint32_t v = 1; v < kDisplayVariants; ++v) {
        const std::vector<uint8_t> part = through(v);
        ASSERT_EQ(part.size(), whole.size());
        int gap = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            gap = std::max(gap, channel_gap(part, whole, k));
        EXPECT_EQ(gap, 0) << "variant " << v;
    }
}

// A view with a flame keeps its halo: the renderer's display draws what the whole conversion draws,
// where the display without flame halos would lose the glow around the flame.
TEST_F(FigurePicture, AViewWithAFlameDrawsItsHalo) {
    world::ShapeInstance flame;
    flame.kind = world::kFlameInstance;
    flame.params = {0.3f, 0.3f, 0.3f, 0.5f};
    flame.transform[3] = glm::vec4(kEye + glm::vec3(0.4f, -0.5f, -3.0f), 1.0f);
    PipelineSet& set = r_->pipelines;
    const VkPipeline whole = set.display;
    const auto variants = set.display_variants;
    // Every display draw of the frame through `only` (the handles go back after it).
    auto through = [&](VkPipeline only) {
        set.display = only;
        set.display_variants.fill(only);
        std::vector<uint8_t> px = draw({}, {}, {flame}, 700.0f);
        set.display = whole;
        set.display_variants = variants;
        return px;
    };
    const VkPipeline flameless = variants[display_variant(true, false, true)];
    ASSERT_NE(flameless, VK_NULL_HANDLE);
    const std::vector<uint8_t> drawn = draw({}, {}, {flame}, 700.0f);
    const std::vector<uint8_t> all = through(whole);
    const std::vector<uint8_t> dark = through(flameless);
    ASSERT_EQ(drawn.size(), kBytes);
    ASSERT_EQ(all.size(), kBytes);
    ASSERT_EQ(dark.size(), kBytes);
    size_t changed = 0, glow = 0;
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k) {
        changed += channel_gap(drawn, all, k) > 0;
        glow += channel_gap(dark, all, k) > 2;
    }
    EXPECT_EQ(changed, 0u);
    EXPECT_GT(glow, 20u);
}

// Far lanterns glow on the night sky where they stand, each at its own place on the screen: one
// on the left half, one on the right; the one behind the eye nowhere.
TEST_F(FigurePicture, FarLightHalosGlowWhereTheirPoolsStand) {
    r_->known_lanterns.all = {{-15, 84, -60, 2, 0}, {15, 86, -60, 2, 0}, {0, 80, 60, 2, 0}};
    PipelineSet& set = r_->pipelines;
    const VkPipeline whole = set.display;
    const auto variants = set.display_variants;
    const std::vector<uint8_t> lit = draw({}, {}, {}, 700.0f);
    // The same frame through the display without halos.
    const VkPipeline bare = variants[display_variant(true, true, true)];
    ASSERT_NE(bare, VK_NULL_HANDLE);
    set.display = bare;
    set.display_variants.fill(bare);
    const std::vector<uint8_t> dark = draw({}, {}, {}, 700.0f);
    set.display = whole;
    set.display_variants = variants;
    r_->known_lanterns.all.clear();
    ASSERT_EQ(lit.size(), kBytes);
    ASSERT_EQ(dark.size(), kBytes);
    std::array<size_t, 2> glow{};
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
        if (channel_gap(lit, dark, k) > 8) ++glow[(k % kFigW) < kFigW / 2 ? 0 : 1];
    EXPECT_GT(glow[0], 4u);
    EXPECT_GT(glow[1], 4u);
    // Each glow is a small disc, not a wash over the whole sky.
    EXPECT_LT(glow[0] + glow[1], size_t(kFigW) * kFigH / 20);
}

// A plain view's sky (home world, daylight, the Moon off the screen) under a fair sky from the
// ground comes out the same through every sky variant as through the whole sky. A night view and a
// view of the Moon draw through the whole sky, where the plain one would lose the stars and the
// Moon's disc; an overcast view keeps its mantle, which the fair-sky variant would lose; a view from
// high up keeps the planet below, which the grounded variant would lose.
TEST_F(FigurePicture, TheSkyVariantsDrawWhatTheWholeSkyDrawsWhereTheViewAllowsThem) {
    PipelineSet& set = r_->pipelines;
    const VkPipeline whole = set.sky;
    const auto variants = set.sky_variants;
    // Every sky draw of the frame through `only` (the handles go back after it).
    auto through = [&](VkPipeline only, const glm::vec3& look, float clock, const glm::vec3& eye) {
        set.sky = only;
        set.sky_variants.fill(only);
        std::vector<uint8_t> px = draw_looking({}, look, clock, eye);
        set.sky = whole;
        set.sky_variants = variants;
        return px;
    };
    auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int over) {
        size_t n = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            n += channel_gap(a, b, k) > over;
        return n;
    };
    struct View {
        const char* what;
        glm::vec3 look;
        float clock, cover;
        bool plain, fair, grounded;
        glm::vec3 eye = kEye;
    };
    const float noon = 300.0f, midnight = 700.0f;
    const View views[] = {
        {"daylight", {0.0f, 0.0f, -1.0f}, noon, 0.25f, true, true, true},
        {"daylight up", {0.3f, 0.8f, -0.5f}, noon, 0.25f, true, true, true},
        {"the Moon by day", moon_direction(raw_sun_direction(noon)), noon, 0.25f, false, true, true},
        {"night", {0.0f, 0.5f, -1.0f}, midnight, 0.25f, false, true, true},
        {"overcast", {0.3f, 0.8f, -0.5f}, noon, 0.9f, true, false, true},
        {"high up", {0.3f, -0.6f, -0.7f}, noon, 0.25f, true, true, false, {0.5f, 3000.0f, 0.5f}},
    };
    for (const View& v : views) {
        set_sky_override(*r_, v.clock, {v.cover, 0.0f, 0.0f, 0.0f});
        const std::vector<uint8_t> drawn = draw_looking({}, v.look, v.clock, v.eye);
        const std::vector<uint8_t> all = through(whole, v.look, v.clock, v.eye);
        ASSERT_EQ(drawn.size(), kBytes);
        ASSERT_EQ(all.size(), kBytes);
        EXPECT_EQ(changed(drawn, all, 0), 0u) << v.what;
        for (uint32_t k = 1; k < kSkyVariants; ++k) {
            ASSERT_NE(variants[k], VK_NULL_HANDLE);
            const bool allowed = (!(k & sky_variant(true, false)) || v.plain) &&
                                 (!(k & sky_variant(false, true)) || v.fair) &&
                                 (!(k & sky_variant(false, false, true)) || v.grounded);
            const std::vector<uint8_t> part = through(variants[k], v.look, v.clock, v.eye);
            ASSERT_EQ(part.size(), kBytes);
            if (allowed)
                EXPECT_EQ(changed(part, all, 0), 0u) << v.what << ", variant " << k;
            else
                EXPECT_GT(changed(part, all, 2), 10u) << v.what << ", variant " << k;
        }
    }
    clear_sky_override(*r_);
}

// A model draw takes only the vertex steps some part of it needs. Parts that need each step (a
// leafy part by the avatar's foot, a part hung from a neighbour, a swaying cube and a still one
// in the same draw) come out the same as when every draw takes every step, and each step moves pixels:
// a draw that left it out would show.
TEST_F(FigurePicture, ModelDrawsTakeOnlyTheVertexStepsTheirPartsNeed) {
    const uint16_t leafy = first_leafy_tree_shape(r_->model_geometry);
    ASSERT_NE(leafy, 0) << "the atlas has no foliage shape";
    std::vector<models::PosedPart> parts;
    parts.push_back(placed(leafy, 176, {-0.6f, -0.8f, -3.0f}));
    add_hung_and_swaying(parts, leafy);
    // A still cube nearer the eye starts the swaying cube's draw: the draw takes the sway all the same.
    parts.push_back(placed(0, 200, {-1.0f, 0.4f, -2.2f}));
    const std::optional<glm::vec3> foot = kEye + glm::vec3(-0.6f, -1.5f, -3.0f);

    const std::vector<uint8_t> own = draw(parts, foot);
    r_->model_steps = draw_model_steps;
    const std::vector<uint8_t> every = draw(parts, foot);
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(own.size(), every.size());
    int gap = 0;
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
        gap = std::max(gap, channel_gap(own, every, k));
    EXPECT_EQ(gap, 0);
    for (const uint32_t step : {draw_model_leaves, draw_model_sway, draw_model_brush, draw_model_drape}) {
        r_->model_steps = draw_model_steps & ~step;
        const std::vector<uint8_t> without = draw(parts, foot);
        ASSERT_EQ(without.size(), own.size());
        size_t moved = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            moved += channel_gap(without, own, k) > 0;
        EXPECT_GT(moved, 10u) << "step " << std::hex << step;
    }
    r_->model_steps.reset();
}

// The pipelines of each page path keep only the vertex steps parts on that path can need. A part
// of each kind drawn through its path's pipeline comes out as the whole pipeline, doing every step,
// draws it: a leafy tree part with a footing record (tree path: leaf push and footing), a swaying
// cube and a hung part (figure path: sway and drape). Each of these steps moves pixels (the leaf
// push, a few centimetres, only a few).
TEST_F(FigurePicture, EachPagePathsPipelineMovesItsPartsAsTheWholePipelineDoes) {
    const uint16_t leafy = first_leafy_tree_shape(r_->model_geometry);
    ASSERT_NE(leafy, 0) << "the atlas has no foliage shape";
    std::vector<models::PosedPart> parts;
    // The tree part's ground lies 2 blocks below a foot level just above its origin.
    models::PosedPart tree = placed(leafy, 176, {-0.6f, -0.8f, -3.0f});
    {
        namespace ff = world::footing_field;
        world::FootingData f{};
        for (int i = 0; i < ff::kHeightValues; ++i) {
            uint32_t packed = 0;
            for (int n = 0; n < 5; ++n)
                packed |= uint32_t(8 - 2) << (4 * n);
            f[size_t(i)] = float(packed);
        }
        f[ff::kOriginX] = kEye.x - 0.6f - 6.5f;
        f[ff::kOriginZ] = kEye.z - 3.0f - 6.5f;
        f[ff::kBaseY] = kEye.y - 0.8f + 0.3f;
        f[ff::kMark] = world::kFootingMark;
        std::memcpy(&tree.neighbours[0][0][0], f.data(), sizeof(f));
    }
    parts.push_back(tree);
    add_hung_and_swaying(parts, leafy);

    const std::vector<uint8_t> own = draw(parts);
    r_->model_steps = draw_model_steps;
    const std::vector<uint8_t> whole = draw(parts);
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(own.size(), whole.size());
    int gap = 0;
    for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
        gap = std::max(gap, channel_gap(own, whole, k));
    EXPECT_EQ(gap, 0);
    // Each step and the fewest pixels it moves (5247, 1694 and 9161 when written; the leaf push 6).
    const std::pair<uint32_t, size_t> steps[] = {
        {draw_model_leaves, 1}, {draw_model_footing, 1000}, {draw_model_sway, 500}, {draw_model_drape, 1000}};
    for (const auto& [step, least] : steps) {
        r_->model_steps = draw_model_steps & ~step;
        const std::vector<uint8_t> without = draw(parts);
        ASSERT_EQ(without.size(), own.size());
        size_t moved = 0;
        for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k)
            moved += channel_gap(without, own, k) > 0;
        EXPECT_GE(moved, least) << "step " << std::hex << step;
    }
    r_->model_steps.reset();
}

// The sword closes its volume, so its parts draw culling their back faces: lying on the ground seen
// from above, held aslant a step away, and seen close (a narrow view) from the blade's side over
// the guard and from below at the blade's base, where an open end would show its inside. Culled,
// it shows what it shows drawn two-sided (but for a few pixels of its outline that only a back
// face's edge reaches), at fewer fragments.
TEST_F(FigurePicture, TheSwordDrawnCullingItsBackFacesShowsWhatItShowsTwoSided) {
    const models::PosedPart sword = models::model_mesh_part("sword", glm::mat4(1.0f), "the sword has a mesh");
    ASSERT_LT(sword.shape, r_->model_geometry.closes.size());
    EXPECT_EQ(r_->model_geometry.closes[sword.shape], 1);
    // The near-plane test reads the atlas's shape boxes (not the looser reach boxes).
    EXPECT_EQ(r_->model_geometry.bounds.data(), models::shape_bounds().data());
    EXPECT_EQ(r_->model_geometry.bounds.size(), r_->model_geometry.ranges.size());
    // Lying down: its length along +x, a flat up.
    glm::mat4 lying(1.0f);
    lying[0] = {0, 0, 1, 0};
    lying[1] = {1, 0, 0, 0};
    lying[2] = {0, 1, 0, 0};
    const glm::mat4 aslant = glm::rotate(glm::rotate(glm::mat4(1.0f), 0.6f, {0, 1, 0}), -0.35f, {0, 0, 1});
    struct View {
        const char* name;
        glm::vec3 at;  // the sword's origin, from the eye
        glm::mat4 turn;
        glm::vec3 focus;  // what the eye looks at, in the sword's frame
        float fov;
    };
    const View views[] = {
        {"lying, from above", {-0.45f, -1.3f, -1.0f}, lying, {0.0f, 0.3f, 0.0f}, 0.5f},
        {"held aslant", {0.2f, -0.8f, -2.0f}, aslant, {0.0f, 0.4f, 0.0f}, 0.45f},
        {"over the guard", {0.0f, -1.75f, -0.15f}, glm::mat4(1.0f), {0.0f, 0.01f, 0.0f}, 0.06f},
        {"under the blade's base", {-0.4f, 0.25f, -0.6f}, glm::mat4(1.0f), {0.0f, 0.03f, 0.0f}, 0.1f},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        models::PosedPart part = sword;
        part.model = glm::translate(glm::mat4(1.0f), kEye + v.at) * v.turn;
        SceneInput scene;
        scene.eye = kEye;
        scene.target = glm::vec3(part.model * glm::vec4(v.focus, 1.0f));
        scene.fov_y = v.fov;
        scene.day_clock = 300.0f;
        expect_culled_shows_as_two_sided(scene, part);
    }
}

// The coarser levels of a creature's round parts close as the parts do (all but a coarsest one
// that flattens), so they too draw culling their back faces: seen nearer than any view chooses
// them, from the side, from above and from behind, culled they show what they show drawn
// two-sided, at fewer fragments.
TEST_F(FigurePicture, ACreaturePartsCoarserLevelsDrawnCullingTheirBackFacesShowWhatTheyShowTwoSided) {
    const models::ShapeLevelTable& levels = models::shape_levels();
    struct Part {
        const char* model;
        const char* bone;
    };
    const Part parts[] = {{"sheep", "body"}, {"sheep", "head"}, {"fox", "body"}, {"thornhound", "body"}};
    struct View {
        const char* name;
        glm::vec3 at;  // the part's box centre, from the eye, in units of its size
    };
    const View views[] = {
        {"side", {0.0f, 0.0f, -2.5f}}, {"above", {0.0f, -1.6f, -1.8f}}, {"behind", {1.7f, -0.4f, -1.7f}}};
    size_t drawn = 0;
    for (const Part& p : parts) {
        const models::Model& model = models::animated_model(p.model);
        const std::optional<size_t> bone = models::find_bone_index(model, p.bone);
        ASSERT_TRUE(bone.has_value()) << p.model << "/" << p.bone;
        const std::optional<uint16_t> base = models::bone_shape_id(model, *bone);
        ASSERT_TRUE(base.has_value());
        const models::ShapeLevelSet* set = levels.find(*base);
        if (!set) {
            ADD_FAILURE() << p.model << "/" << p.bone << " has no coarser level";
            continue;
        }
        for (uint8_t l = 0; l < set->count; ++l) {
            const uint16_t shape = set->shapes[l];
            SCOPED_TRACE(std::string(p.model) + "/" + p.bone + " level " + std::to_string(l + 1));
            ASSERT_LT(shape, r_->model_geometry.closes.size());
            // The coarsest may flatten (a shape whose width no pixel shows at its distance).
            if (!r_->model_geometry.closes[shape]) continue;
            const models::ShapeBox& box = models::shape_bounds()[shape];
            const glm::vec3 centre(box.centre[0], box.centre[1], box.centre[2]);
            const float size = 2.0f * std::max({box.half[0], box.half[1], box.half[2]});
            for (const View& v : views) {
                SCOPED_TRACE(v.name);
                models::PosedPart part;
                part.packed_material = model.material;
                part.shape = shape;
                part.model = glm::translate(glm::mat4(1.0f), kEye + size * v.at - centre);
                SceneInput scene;
                scene.eye = kEye;
                scene.target = kEye + size * v.at;
                scene.fov_y = 0.6f;
                scene.day_clock = 300.0f;
                expect_culled_shows_as_two_sided(scene, part);
                ++drawn;
            }
        }
    }
    EXPECT_GE(drawn, 3 * std::size(parts));
}

// A creature part only some of whose pieces close draws those culling their back faces and the
// rest two-sided: from the side, from above and from behind it shows what it shows drawn two-sided,
// at fewer fragments.
TEST_F(FigurePicture, APartWithSomePiecesClosedShowsWhatItShowsTwoSided) {
    struct Found {
        const models::Model* model = nullptr;
        uint16_t shape = 0;
        uint32_t indices = 0;
    };
    // The two such parts with the most triangles.
    std::vector<Found> found;
    for (const models::Model& model : models::animated_models())
        for (size_t b = 0; b < model.bones.size(); ++b) {
            const std::optional<uint16_t> shape = models::bone_shape_id(model, b);
            if (!shape || !closed_runs_of(r_->model_geometry, *shape)) continue;
            found.push_back({&model, *shape, r_->model_geometry.ranges[*shape].index_count});
        }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.indices > b.indices; });
    ASSERT_GE(found.size(), 2u) << "no creature part closes only in some pieces";
    found.resize(2);
    struct View {
        const char* name;
        glm::vec3 at;  // the part's box centre, from the eye, in units of its size
    };
    const View views[] = {
        {"side", {0.0f, 0.0f, -2.5f}}, {"above", {0.0f, -1.6f, -1.8f}}, {"behind", {1.7f, -0.4f, -1.7f}}};
    for (const Found& f : found)
        for (const float yaw : {0.0f, 3.1415927f}) {
            SCOPED_TRACE(f.model->id + " turned " + std::to_string(yaw));
            const models::ShapeBox& box = models::shape_bounds()[f.shape];
            const glm::vec3 centre(box.centre[0], box.centre[1], box.centre[2]);
            const float size = 2.0f * std::max({box.half[0], box.half[1], box.half[2]});
            for (const View& v : views) {
                SCOPED_TRACE(v.name);
                models::PosedPart part;
                part.packed_material = f.model->material;
                part.shape = f.shape;
                part.model = glm::rotate(glm::translate(glm::mat4(1.0f), kEye + size * v.at), yaw,
                                         glm::vec3(0.0f, 1.0f, 0.0f)) *
                             glm::translate(glm::mat4(1.0f), -centre);
                SceneInput scene;
                scene.eye = kEye;
                scene.target = kEye + size * v.at;
                scene.fov_y = 0.6f;
                scene.day_clock = 300.0f;
                expect_culled_shows_as_two_sided(scene, part, 1.0f);
            }
        }
}

// Figure shapes whose pieces overlap, handed to the renderer three times over: whole (its buried
// triangles kept last as it is packed), without its buried triangles, and those triangles alone.
class BuriedPicture : public FigurePicture {
protected:
    struct Affected {
        std::string name;
        uint32_t material = 0;
        uint16_t whole = 0, rest = 0, buried = 0;  // shape ids among those handed in
        models::ShapeBox box;
    };

    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        const models::ShapeAtlas& atlas = models::shape_atlas();
        const models::PosedPart sword =
            models::model_mesh_part("sword", glm::mat4(1.0f), "the sword has a mesh");
        const models::Model& ranger = models::animated_model("ranger");
        const std::optional<size_t> forearm = models::find_bone_index(ranger, "right_forearm");
        ASSERT_TRUE(forearm.has_value());
        const std::optional<uint16_t> arm = models::bone_shape_id(ranger, *forearm);
        ASSERT_TRUE(arm.has_value());
        // The bush and a patch of wildflowers among the ground props, at their first coarser level
        // too, the sword and the ranger's forearm (the first-person arm).
        const uint32_t props = atlas.first.first_ground_prop_shape;
        const models::ShapeLevelSet* bush_levels = atlas.levels.find(uint16_t(props + 9));
        const models::ShapeLevelSet* flower_levels = atlas.levels.find(uint16_t(props + 11));
        ASSERT_TRUE(bush_levels && flower_levels);
        const std::pair<std::string, uint32_t> picked[] = {
            {"bush", props + 9},
            {"bush level 1", bush_levels->shapes[0]},
            {"wildflowers level 1", flower_levels->shapes[0]},
            {"sword", sword.shape},
            {"ranger's forearm", *arm},
        };
        for (const auto& [name, id] : picked) {
            const models::OrganicShape& s = atlas.shapes[id - 1];
            std::vector<ModelVertex> packed;
            for (const models::ShapeVertex& v : s.vertices)
                packed.push_back(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
            const std::vector<uint8_t> buried = buried_triangles(s, packed);
            models::OrganicShape rest = s, alone = s;
            rest.indices.clear();
            alone.indices.clear();
            for (size_t t = 0; t < buried.size(); ++t)
                (buried[t] ? alone : rest)
                    .indices.insert((buried[t] ? alone : rest).indices.end(),
                                    s.indices.begin() + ptrdiff_t(3 * t),
                                    s.indices.begin() + ptrdiff_t(3 * t + 3));
            ASSERT_GT(alone.indices.size(), 0u) << name << " buries no triangle";
            Affected a;
            a.name = name;
            a.material = id == *arm ? ranger.material : sword.packed_material;
            a.whole = uint16_t(shapes_.size() + 1);
            a.rest = uint16_t(a.whole + 1);
            a.buried = uint16_t(a.whole + 2);
            a.box = models::shape_bounds()[id];
            affected_.push_back(a);
            shapes_.push_back(s);
            shapes_.push_back(std::move(rest));
            shapes_.push_back(std::move(alone));
        }
        RendererOptions options;
        options.model_shapes = std::span<const models::OrganicShape>(shapes_);
        make_offscreen(kFigW, kFigH, options);
    }

    std::vector<models::OrganicShape> shapes_;
    std::vector<Affected> affected_;
};

// What a figure shape leaves out lies inside its other pieces: the shape drawn as packed (culling
// its back faces) shows what all its triangles show drawn two-sided, from the side, from above,
// from behind and from below; drawn two-sided it costs the buried triangles' fragments less.
TEST_F(BuriedPicture, AShapeWithoutItsBuriedTrianglesShowsWhatItShowsWithThem) {
    struct View {
        const char* name;
        glm::vec3 at;  // the shape's box centre, from the eye, in units of its size
    };
    const View views[] = {{"side", {0.0f, 0.0f, -1.6f}},
                          {"above", {0.0f, -1.3f, -1.1f}},
                          {"behind", {1.2f, -0.3f, 1.2f}},
                          {"below", {0.3f, 1.2f, -1.0f}}};
    size_t from_outside = 0;  // views in which the part was judged from outside
    for (const Affected& a : affected_) {
        SCOPED_TRACE(a.name);
        ASSERT_LT(a.buried, r_->model_geometry.ranges.size());
        // Packed, the whole shape draws culled what the shape without its buried triangles keeps,
        // and two-sided all of it.
        EXPECT_EQ(r_->model_geometry.ranges[a.whole].culled_count(),
                  r_->model_geometry.ranges[a.rest].index_count);
        EXPECT_EQ(r_->model_geometry.ranges[a.whole].buried_count,
                  r_->model_geometry.ranges[a.buried].index_count);
        const glm::vec3 centre(a.box.centre[0], a.box.centre[1], a.box.centre[2]);
        const float size = 2.0f * std::max({a.box.half[0], a.box.half[1], a.box.half[2]});
        for (const View& v : views) {
            SCOPED_TRACE(v.name);
            auto part = [&](uint16_t shape) {
                models::PosedPart p;
                p.packed_material = a.material;
                p.shape = shape;
                p.model = glm::translate(glm::mat4(1.0f), kEye + size * v.at - centre);
                return p;
            };
            SceneInput scene;
            scene.eye = kEye;
            scene.target = kEye + size * v.at;
            scene.fov_y = 0.8f;
            scene.day_clock = 300.0f;
            const auto [sky, none] = models_shot(scene, {}, true);
            const auto [packed, packed_fragments] = models_shot(scene, {part(a.whole)}, true);
            const auto [all, all_fragments] = models_shot(scene, {part(a.rest), part(a.buried)}, false);
            const auto [buried, buried_fragments] = models_shot(scene, {part(a.buried)}, false);
            // Two-sided (as a part opened by the near plane or cut away a share of pixels at a
            // time is drawn), the packed shape draws every triangle, its buried ones too.
            const float kept_fragments = models_shot(scene, {part(a.whole)}, false).second;
            EXPECT_EQ(kept_fragments, all_fragments);
            ASSERT_EQ(packed.size(), kBytes);
            ASSERT_EQ(all.size(), kBytes);
            size_t shown = 0, changed = 0, buried_shown = 0;
            for (size_t k = 0; k < size_t(kFigW) * kFigH; ++k) {
                shown += channel_gap(all, sky, k) > 16;
                changed += channel_gap(packed, all, k) > 16;
                buried_shown += channel_gap(buried, sky, k) > 16;
            }
            EXPECT_GT(shown, 100u);
            EXPECT_LE(changed * 100, shown) << changed << " of " << shown << " pixels";
            // The buried triangles alone would cover pixels of their own.
            EXPECT_GT(buried_shown, 0u);
            // Culled and seen from outside, it draws no more than the shape without them draws
            // two-sided; where the near plane may cut into its reach, all of it two-sided.
            const float rest_fragments = models_shot(scene, {part(a.rest)}, false).second;
            if (packed_fragments <= rest_fragments)
                ++from_outside;
            else
                EXPECT_EQ(packed_fragments, kept_fragments);
            EXPECT_LT(rest_fragments, all_fragments - 0.5f * buried_fragments);
        }
    }
    EXPECT_GE(from_outside, 15u);
}

}  // namespace
}  // namespace mf::gpu
