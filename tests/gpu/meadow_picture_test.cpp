// Meadow grass on screen: a flat Grass chunk whose build carries a patch to every 2 x 2 blocks,
// seen from a close-up just over the grass, rendered offscreen on lavapipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "world/gen/decor/plant_spot.h"
#include "world/mesh/chunk_build.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kMeadowW = 320, kMeadowH = 200;
constexpr uint64_t kMeadowBytes = uint64_t(kMeadowW) * kMeadowH * 4;
constexpr glm::vec3 kMeadowRoot{12.3f, 11.0f, 12.3f};

// Dirt up to 9 and Grass at 10 over the bordered chunk (0, 0).
world::Chunk flat_grass_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 10; ++y)
                chunk.set_block({x, y, z}, y == 10 ? world::Block::Grass : world::Block::Dirt);
    return chunk;
}

// A patch to every 2 x 2 blocks, listed cell by cell, with stands of 0.5 to 0.7 m.
std::vector<world::MeadowPatch> patch_field() {
    std::vector<world::MeadowPatch> out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int z = 0; z < 8; z += 2)
                for (int x = 0; x < 8; x += 2)
                    out.push_back({float(8 * column + x) + 1.0f, 11.0f, float(8 * row + z) + 1.0f,
                                   0.5f + 0.05f * float((x + z) % 5)});
    return out;
}

struct MeadowFrame {
    RenderStats stats;
    std::vector<uint8_t> colour;
    std::vector<uint8_t> depth;
};

class MeadowPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kMeadowW, kMeadowH, RendererOptions{.stand_in_figures = true});
    }

    // Uploads the chunk (with `patches` as its meadow and `plants` as its decoration), waits for the queue to
    // empty and lets the exposure settle (the first frames after an upload measure the picture before it).
    void upload(std::vector<world::MeadowPatch> patches, world::MeshBuffers plants = {}) {
        world::BuiltChunk built = world::build_chunk(5, 0, 0, flat_grass_chunk());
        built.decoration = std::move(plants);
        built.meadow = std::move(patches);
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        for (int frame = 0; frame < 4; ++frame) {
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, close_up());
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            if (stats->upload.queued == 0) break;
        }
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(render_offscreen(*r_, ctx(), target_, &readback_, none, close_up()).has_value());
    }

    // The meadow close-up of the root: 1.5 back, 0.74 up, looking at the grass 0.24 over it.
    static SceneInput close_up() {
        SceneInput scene;
        scene.eye = kMeadowRoot + glm::vec3(-1.5f, 0.74f, 1.62f);
        scene.target = kMeadowRoot + glm::vec3(0.0f, 0.24f, 0.0f);
        scene.fov_y = 0.97738439f;
        scene.day_clock = 158.0f;
        scene.now = 4.0;
        return scene;
    }

    MeadowFrame draw(const SceneInput& scene) {
        MeadowFrame out;
        StreamingUpdate none;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
        EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        if (!stats) return out;
        out.stats = *stats;
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), 2 * kMeadowBytes);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes) return out;
        out.colour.assign(bytes->begin(), bytes->begin() + kMeadowBytes);
        out.depth.assign(bytes->begin() + kMeadowBytes, bytes->end());
        return out;
    }

    // The frame drawn through the whole surface: without variants the renderer takes the whole
    // pipelines. The variants are put back after.
    MeadowFrame draw_whole_surface(const SceneInput& scene) {
        auto& p = r_->pipelines;
        const auto grass = p.grass_variants, terrain = p.terrain_variants, plants = p.plants_variants;
        p.grass_variants.fill(VK_NULL_HANDLE);
        p.terrain_variants.fill(VK_NULL_HANDLE);
        p.plants_variants.fill(VK_NULL_HANDLE);
        MeadowFrame whole = draw(scene);
        p.grass_variants = grass;
        p.terrain_variants = terrain;
        p.plants_variants = plants;
        return whole;
    }
};

using testing::samples_off;

// The patches show as grass over the bare ground; thinned, the same camera draws fewer blades and
// leaves more of the ground uncovered.
TEST_F(MeadowPicture, DenseGrassCoversMoreThanThinnedGrass) {
    upload({});
    const MeadowFrame bare = draw(close_up());
    EXPECT_EQ(bare.stats.meadow_patches, 0u);
    EXPECT_EQ(bare.stats.meadow_blades, 0u);

    upload(patch_field());
    r_->reduced_grass = true;
    const MeadowFrame thin = draw(close_up());
    r_->reduced_grass = false;
    const MeadowFrame dense = draw(close_up());
    ASSERT_EQ(dense.depth.size(), kMeadowBytes);
    EXPECT_GT(dense.stats.meadow_patches, 0u);
    EXPECT_EQ(thin.stats.meadow_patches, dense.stats.meadow_patches);
    EXPECT_GT(dense.stats.meadow_blades, thin.stats.meadow_blades);
    // The nearest cells take 176 blades a patch, 92 thinned.
    EXPECT_GE(dense.stats.meadow_blades, 176u * 16);
    EXPECT_GT(samples_off(bare.colour, dense.colour), kMeadowW * kMeadowH / 4) << "grass in view";
    EXPECT_GT(samples_off(thin.depth, dense.depth), kMeadowBytes / 1200);
}

// Feet in the grass push the blades about them aside and press them down.
TEST_F(MeadowPicture, FeetPushTheGrassAside) {
    upload(patch_field());
    const MeadowFrame dense = draw(close_up());
    SceneInput pushed = close_up();
    pushed.foot = kMeadowRoot;
    const MeadowFrame passage = draw(pushed);
    ASSERT_EQ(passage.colour.size(), kMeadowBytes);
    EXPECT_GT(samples_off(dense.colour, passage.colour), kMeadowW / 4 * 20);
    // The same frame again without the feet: the grass stands back up.
    EXPECT_EQ(samples_off(dense.colour, draw(close_up()).colour), 0u);
}

// The marks of the last steps push the grass too while they fade: where each of them lies shows
// in the picture, and a mark older than its fade pushes nothing.
TEST_F(MeadowPicture, TheLastStepsMarksPushTheGrassTillTheyFade) {
    upload(patch_field());
    SceneInput here = close_up();
    here.foot = kMeadowRoot + glm::vec3(-0.4f, 0.0f, 0.0f);
    // The steps, oldest first, each with its age when the foot comes down here.
    struct Step {
        glm::vec3 at;
        double age;
    };
    const auto after = [&](std::initializer_list<Step> steps) {
        draw(close_up());  // no foot: the marks are forgotten
        for (const Step& step : steps) {
            SceneInput there = close_up();
            there.foot = kMeadowRoot + step.at;
            there.now = here.now - step.age;
            draw(there);
        }
        return draw(here).colour;
    };
    draw(close_up());
    const std::vector<uint8_t> fresh = draw(here).colour;
    ASSERT_EQ(fresh.size(), kMeadowBytes);
    // Two steps behind the foot, each a mark of its own.
    const glm::vec3 first{0.5f, 0.0f, 0.3f}, second{0.3f, 0.0f, -0.4f}, aside{-0.2f, 0.0f, 0.6f};
    const std::vector<uint8_t> walked = after({{first, 0.5}, {second, 0.25}});
    EXPECT_GT(samples_off(fresh, walked), kMeadowW / 4);
    EXPECT_GT(samples_off(walked, after({{aside, 0.5}, {second, 0.25}})), kMeadowW / 8) << "oldest mark";
    EXPECT_GT(samples_off(walked, after({{first, 0.5}, {aside, 0.25}})), kMeadowW / 8) << "newer mark";
    EXPECT_EQ(samples_off(fresh, after({{first, 1.1}})), 0u) << "a faded mark";
}

// The close-up is quiet, dry and glowless (no lantern, nothing mined, no rain or puddle, no lamp
// light): the grass comes out the same through every grass variant as through the whole world
// surface.
TEST_F(MeadowPicture, QuietGrassDrawsWhatTheWholeSurfaceDraws) {
    upload(patch_field());
    const uint32_t taken = surface_variant(true, true, true);
    auto& variants = r_->pipelines.grass_variants;
    ASSERT_NE(variants[taken], VK_NULL_HANDLE);
    // Each variant in turn takes the place the renderer draws the frame's grass from; swapped
    // back after, so the teardown destroys each pipeline once.
    auto through = [&](uint32_t v) {
        VkPipeline& other = v == 0 ? r_->pipelines.grass : variants[v];
        if (v != taken) std::swap(variants[taken], other);
        MeadowFrame frame = draw(close_up());
        if (v != taken) std::swap(variants[taken], other);
        return frame;
    };
    const MeadowFrame whole = through(0);
    ASSERT_EQ(whole.colour.size(), kMeadowBytes);
    EXPECT_GT(whole.stats.meadow_blades, 0u);
    for (uint32_t v = 1; v < kSurfaceVariants; ++v)
        EXPECT_EQ(samples_off(through(v).colour, whole.colour), 0u) << "variant " << v;
}

// Each grass cell draws only its patches whose blades can reach into the view; the picture is
// the one the whole cells draw (the chunk's patches forgotten), whichever way the camera turns
// and wherever the feet push the blades at the edges of the view.
TEST_F(MeadowPicture, PatchesOutOfViewLeaveThePictureAsItIs) {
    upload(patch_field());
    ChunkGpu& chunk = r_->meshes.chunks.at({0, 0});
    const std::vector<world::MeadowPatch> patches = chunk.patches;
    ASSERT_EQ(patches.size(), patch_field().size());
    struct View {
        float turn;      // radians about the vertical, from the close-up's heading
        float drop;      // how far below the close-up's target the camera looks
        glm::vec3 foot;  // from the root; none when zero
        const char* what;
    };
    const View views[] = {
        {0.0f, 0.0f, {}, "the close-up"},
        {0.9f, 0.0f, {}, "turned left"},
        {-0.9f, 0.0f, {}, "turned right"},
        {2.4f, 0.3f, {}, "turned about, looking down"},
        {0.9f, 0.0f, {-4.0f, 0.0f, 4.0f}, "turned left, a foot by the edge"},
        {-0.9f, 0.0f, {2.5f, 0.0f, 3.0f}, "turned right, a foot by the edge"},
        {0.0f, 0.0f, {-3.5f, 0.0f, 0.0f}, "the close-up, a foot by its left edge"},
    };
    uint64_t dropped = 0;
    for (const View& v : views) {
        SceneInput scene = close_up();
        const glm::vec3 ahead = scene.target - scene.eye;
        const float c = std::cos(v.turn), s = std::sin(v.turn);
        scene.target =
            scene.eye + glm::vec3(c * ahead.x + s * ahead.z, ahead.y - v.drop, -s * ahead.x + c * ahead.z);
        if (v.foot != glm::vec3(0.0f)) scene.foot = kMeadowRoot + v.foot;
        chunk.patches = patches;
        const MeadowFrame culled = draw(scene);
        chunk.patches.clear();
        const MeadowFrame whole = draw(scene);
        ASSERT_EQ(culled.colour.size(), kMeadowBytes) << v.what;
        ASSERT_EQ(whole.colour.size(), kMeadowBytes) << v.what;
        EXPECT_GT(whole.stats.meadow_patches, 0u) << v.what;
        EXPECT_LE(culled.stats.meadow_patches, whole.stats.meadow_patches) << v.what;
        dropped += whole.stats.meadow_patches - culled.stats.meadow_patches;
        EXPECT_EQ(samples_off(culled.colour, whole.colour), 0u) << v.what;
        EXPECT_EQ(samples_off(culled.depth, whole.depth), 0u) << v.what;
    }
    chunk.patches = patches;
    EXPECT_GT(dropped, 0u) << "some patches lie out of view";
}

// Each plant cell draws only its pieces that meet the view; the picture is the one the whole
// cells draw (the chunk's pieces forgotten), whichever way the camera turns.
TEST_F(MeadowPicture, PlantPiecesOutOfViewLeaveThePictureAsItIs) {
    world::MeshBuffers field;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            world::add_plant_blade(field, {0.75f + 1.5f * float(x), 11.0f, 0.75f + 1.5f * float(z)},
                                   {1.0f, 0.0f, 0.0f}, 0.5f, 0.1f, 0.1f, 22);
    upload({}, std::move(field));
    // Every blade whole: without pieces a chunk's plants take no coarser levels.
    r_->coarse_plants = false;
    ChunkGpu& chunk = r_->meshes.chunks.at({0, 0});
    const std::vector<PlantPiece> pieces = chunk.plant_pieces;
    ASSERT_GT(pieces.size(), 9u);
    uint64_t dropped = 0;
    for (const float turn : {0.0f, 0.9f, -0.9f, 2.4f}) {
        SceneInput scene = close_up();
        const glm::vec3 ahead = scene.target - scene.eye;
        const float c = std::cos(turn), s = std::sin(turn);
        scene.target = scene.eye + glm::vec3(c * ahead.x + s * ahead.z, ahead.y, -s * ahead.x + c * ahead.z);
        chunk.plant_pieces = pieces;
        const MeadowFrame culled = draw(scene);
        chunk.plant_pieces.clear();
        const MeadowFrame whole = draw(scene);
        ASSERT_EQ(culled.colour.size(), kMeadowBytes) << turn;
        ASSERT_EQ(whole.colour.size(), kMeadowBytes) << turn;
        EXPECT_LE(culled.stats.triangles, whole.stats.triangles) << turn;
        dropped += whole.stats.triangles - culled.stats.triangles;
        EXPECT_EQ(samples_off(culled.colour, whole.colour), 0u) << turn;
        EXPECT_EQ(samples_off(culled.depth, whole.depth), 0u) << turn;
    }
    chunk.plant_pieces = pieces;
    EXPECT_GT(dropped, 0u) << "some pieces lie out of view";
}

// After rain the puddles under the meadow darken its blades as they darken the ground, so the
// renderer draws a chunk's grass through the wet surface when a puddle lies under it and through
// the dry one when the puddles lie beyond the chunk: either way the picture is the whole surface's.
TEST_F(MeadowPicture, GrassOverAPuddleDrawsWet) {
    upload(patch_field());
    const MeadowFrame dry = draw(close_up());
    ASSERT_EQ(dry.colour.size(), kMeadowBytes);
    struct Case {
        const char* what;
        int32_t x0, x1;  // world columns holding puddles, z 8 to 16 (the map's origin is -64, -64)
        bool under;
    };
    const Case cases[] = {{"puddles under the grass", 9, 16, true},
                          {"puddles beside the chunk", -40, -30, false}};
    for (const Case& c : cases) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {0.0f, 0.0f, 0.0f, 1.0f};
        block->map = {-64.0f, 128.0f, -64.0f, 0.0f};
        for (int32_t z = 8; z <= 16; ++z)
            for (int32_t x = c.x0; x <= c.x1; ++x)
                block->cols[size_t((z + 64) * 128 + x + 64)] = 0xF0000000u;
        set_renderer_block(*r_, std::as_bytes(std::span(block.get(), 1)));
        const MeadowFrame seen = draw(close_up());
        const MeadowFrame whole = draw_whole_surface(close_up());
        EXPECT_EQ(samples_off(seen.colour, whole.colour), 0u) << c.what;
        if (c.under)
            EXPECT_GT(samples_off(seen.colour, dry.colour), kMeadowW * kMeadowH / 20) << c.what;
        else
            EXPECT_EQ(samples_off(seen.colour, dry.colour), 0u) << c.what;
    }
}

// Under a cover beyond fair the mantle shades the meadow too, so with no puddle anywhere its grass
// still draws through the surface that keeps every open deck: the picture is the whole surface's,
// and the dry grass variant's (which leaves the upper decks out with the wetness) is not.
TEST_F(MeadowPicture, CloudyGrassKeepsTheShadowOfEveryOpenDeck) {
    upload(patch_field());
    set_sky_override(*r_, 158.0f, {0.8f, 0.0f, 0.0f, 0.0f});
    const MeadowFrame seen = draw(close_up());
    ASSERT_EQ(seen.colour.size(), kMeadowBytes);
    EXPECT_GT(seen.stats.meadow_blades, 0u);
    EXPECT_EQ(samples_off(seen.colour, draw_whole_surface(close_up()).colour), 0u);
    auto& p = r_->pipelines;
    // The dry grass variant in the place of the quiet one the frame takes; swapped back after.
    const uint32_t taken = surface_variant(true, false, true), dry = surface_variant(true, true, true);
    std::swap(p.grass_variants[taken], p.grass_variants[dry]);
    const MeadowFrame dried = draw(close_up());
    std::swap(p.grass_variants[taken], p.grass_variants[dry]);
    EXPECT_GT(samples_off(seen.colour, dried.colour), kMeadowW * kMeadowH / 50);
    clear_sky_override(*r_);
}

// The plant and grass pipelines draw plants alone, flat in their colours: the meadow and a tuft
// and a poppy blade come out the same as through pipelines that take each code's page first.
TEST_F(MeadowPicture, PlantsDrawWhatTheWholeTerrainSurfaceDraws) {
    upload({});
    const MeadowFrame bare = draw(close_up());
    world::MeshBuffers plants;
    for (const auto& [dx, material] :
         {std::pair{-0.9f, 22u}, std::pair{-0.3f, world::kFlowerSpecies[2].material}})
        world::add_plant_blade(plants, {kMeadowRoot.x + dx, 11.0f, kMeadowRoot.z + 1.0f}, {1.0f, 0.0f, 0.0f},
                               0.5f, 0.3f, 0.1f, material);
    upload(patch_field(), std::move(plants));
    const MeadowFrame flat = draw(close_up());
    ASSERT_EQ(flat.colour.size(), kMeadowBytes);
    EXPECT_GT(flat.stats.meadow_blades, 0u);
    EXPECT_GT(samples_off(bare.colour, flat.colour), kMeadowW * kMeadowH / 4) << "plants in view";

    // The close-up is quiet, dry and glowless: the frame draws through that variant of each pipeline.
    const uint32_t taken = surface_variant(true, true, true);
    std::vector<std::pair<VkPipeline*, VkPipeline>> swapped;
    for (auto [slot, variants] : {std::pair{&PipelineSet::plants, &r_->pipelines.plants_variants},
                                  std::pair{&PipelineSet::grass, &r_->pipelines.grass_variants}}) {
        const auto rows = graphics_pipeline_table();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [slot](const GraphicsPipelineRow& g) { return g.slot == slot; });
        ASSERT_NE(row, rows.end());
        PipelineDesc desc = pipeline_desc(*row, offscreen_display_format);
        EXPECT_TRUE(desc.plant_surfaces) << row->name;
        desc.plant_surfaces = false;
        desc.quiet_surface = true;
        desc.dry_surface = true;
        desc.glowless_surface = true;
        auto built = build_pipeline(ctx(), r_->pipelines.layout, desc);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        swapped.emplace_back(&(*variants)[taken], std::exchange((*variants)[taken], *built));
    }
    const MeadowFrame paged = draw(close_up());
    // Put back, so the renderer destroys its own pipelines; the ones built here are destroyed here.
    for (auto [at, own] : swapped)
        vkDestroyPipeline(ctx().device, std::exchange(*at, own), nullptr);
    ASSERT_EQ(paged.colour.size(), kMeadowBytes);
    EXPECT_EQ(samples_off(paged.colour, flat.colour), 0u);
    EXPECT_EQ(samples_off(paged.depth, flat.depth), 0u);
}

// At midnight a flame just over the bare ground lights the ground about it: far more pixels
// brighten than the flame and its glow on the screen cover.
TEST_F(MeadowPicture, AFlameLightsTheGroundAboutItAtNight) {
    upload({});
    SceneInput night = close_up();
    night.day_clock = 700.0f;
    const MeadowFrame dark = draw(night);
    world::ShapeInstance flame;
    flame.kind = world::kFlameInstance;
    flame.params = {0.3f, 0.3f, 0.3f, 0.5f};
    flame.transform[3] = glm::vec4(kMeadowRoot + glm::vec3(0.0f, 0.4f, 0.0f), 1.0f);
    night.instances.push_back(flame);
    const MeadowFrame lit = draw(night);
    ASSERT_EQ(lit.colour.size(), kMeadowBytes);
    EXPECT_GT(lit.stats.active_lanterns, 0u);
    uint64_t brighter = 0;
    for (size_t i = 0; i + 4 <= kMeadowBytes; i += 4) {
        const int a = dark.colour[i] + dark.colour[i + 1] + dark.colour[i + 2];
        const int b = lit.colour[i] + lit.colour[i + 1] + lit.colour[i + 2];
        brighter += b > a + 30;
    }
    EXPECT_GT(brighter, kMeadowW * kMeadowH / 8) << "the ground about the flame is lit";
}

// A flower's petals are drawn in its species' colour, a tuft's blades green: the same broad blade
// just before the close-up's eye, in each material.
TEST_F(MeadowPicture, PetalsTakeTheirSpeciesColour) {
    upload({});
    const MeadowFrame bare = draw(close_up());
    struct Case {
        const char* what;
        uint32_t material;
        int strongest;  // the channel that leads the mean colour
    };
    const Case cases[] = {
        {"corn poppy", world::kFlowerSpecies[2].material, 0},
        {"cornflower", world::kFlowerSpecies[4].material, 2},
        {"a tuft", 22, 1},
    };
    for (const Case& c : cases) {
        world::MeshBuffers blade;
        world::add_plant_blade(blade, {kMeadowRoot.x - 0.9f, 11.0f, kMeadowRoot.z + 1.0f}, {1.0f, 0.0f, 0.0f},
                               0.5f, 0.5f, 0.1f, c.material);
        upload({}, std::move(blade));
        const MeadowFrame shown = draw(close_up());
        ASSERT_EQ(shown.colour.size(), kMeadowBytes);
        double sum[3] = {0, 0, 0};
        uint64_t pixels = 0;
        for (size_t i = 0; i < kMeadowBytes; i += 4) {
            if (std::memcmp(&shown.colour[i], &bare.colour[i], 3) == 0) continue;
            for (int k = 0; k < 3; ++k)
                sum[k] += shown.colour[i + size_t(k)];
            ++pixels;
        }
        ASSERT_GT(pixels, 400u) << c.what << ": the blade is in view";
        for (int k = 0; k < 3; ++k)
            if (k != c.strongest) {
                EXPECT_GT(sum[c.strongest], 1.3 * sum[k]) << c.what << " channel " << k;
            }
    }
}

// Swaying plants bend their upper half with the wind as the day goes on while the foot stays put; a
// stiff stem does not move at all. Each blade is found as the pixels it changes over the bare
// ground drawn at the same moment.
TEST_F(MeadowPicture, SwayingPlantsBendTheirTopsWithTimeAndKeepTheirFoot) {
    upload({});
    SceneInput later = close_up();
    later.day_clock += 0.9f;  // the wind runs on the day clock
    const std::vector<uint8_t> bare[2] = {draw(close_up()).colour, draw(later).colour};
    struct Case {
        const char* what;
        uint32_t material;
        bool sways;
    };
    const Case cases[] = {
        {"a tuft", 22, true},
        {"poppy petals", world::kFlowerSpecies[2].material, true},
        {"a flower's stem", 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::MeshBuffers blade;
        world::add_plant_blade(blade, {kMeadowRoot.x, 11.0f, kMeadowRoot.z}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.5f,
                               0.1f, c.material);
        upload({}, std::move(blade));
        const std::vector<uint8_t> shown[2] = {draw(close_up()).colour, draw(later).colour};
        ASSERT_EQ(shown[1].size(), kMeadowBytes);
        // Per pixel: which of the two moments the blade covers; and the blade's rows on screen.
        uint64_t covered = 0, moved = 0, moved_low = 0;
        uint32_t top = kMeadowH, foot = 0;
        std::vector<uint8_t> mask(kMeadowW * kMeadowH);
        for (uint32_t i = 0; i < kMeadowW * kMeadowH; ++i) {
            for (int t = 0; t < 2; ++t)
                if (std::memcmp(&shown[t][4 * i], &bare[t][4 * i], 4) != 0) mask[i] |= uint8_t(1 << t);
            if (mask[i] == 0) continue;
            ++covered;
            top = std::min(top, i / kMeadowW);
            foot = std::max(foot, i / kMeadowW);
        }
        ASSERT_GT(covered, 400u) << "the blade is in view";
        // The lower part of the blade holds its place: only the rows of its upper half sway.
        const uint32_t low = foot - (foot - top) / 3;
        for (uint32_t i = 0; i < kMeadowW * kMeadowH; ++i) {
            if (mask[i] != 1 && mask[i] != 2) continue;
            ++moved;
            if (i / kMeadowW >= low) ++moved_low;
        }
        EXPECT_EQ(moved_low, 0u) << "the foot stays";
        if (c.sways) {
            // A bend of a few centimetres: the top shifts by some pixels, the blade does not fly off.
            EXPECT_GT(moved, covered / 60) << "of " << covered;
            EXPECT_LT(moved, covered / 8) << "of " << covered;
        } else {
            EXPECT_EQ(moved, 0u);
        }
    }
}

}  // namespace
}  // namespace mf::gpu
