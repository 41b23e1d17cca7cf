#include "gpu/frame/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/gtc/packing.hpp>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/frame/texture.h"
#include "gpu/terrain/geometry.h"
#include "rendu/lavapipe.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/core/block.h"
#include "world/core/vertex.h"
#include "world/water/column.h"

namespace {

using mf::gpu::ShaderModule;

std::vector<uint32_t> words_of(std::span<const std::byte> code) {
    std::vector<uint32_t> w(code.size() / 4);
    std::memcpy(w.data(), code.data(), w.size() * 4);
    return w;
}

// The few facts of a SPIR-V module the tests look at.
struct SpirvFacts {
    uint32_t version = 0;
    std::vector<std::pair<uint32_t, std::string>> entry_points;  // execution model, name
    std::set<uint32_t> execution_modes;
    std::vector<uint32_t> local_size;
    // struct id -> member offsets
    std::map<uint32_t, std::map<uint32_t, uint32_t>> member_offsets;
};

SpirvFacts read_spirv(std::span<const std::byte> code) {
    const auto w = words_of(code);
    SpirvFacts facts;
    facts.version = w.at(1);
    std::map<uint32_t, uint32_t> constants;
    std::vector<uint32_t> local_size_ids;
    for (size_t i = 5; i < w.size();) {
        const uint32_t count = w[i] >> 16;
        const uint32_t op = w[i] & 0xffff;
        if (count == 0) break;
        if (op == 15) {  // OpEntryPoint
            const char* name = reinterpret_cast<const char*>(&w[i + 3]);
            facts.entry_points.emplace_back(w[i + 1], std::string(name));
        } else if (op == 16 || op == 331) {  // OpExecutionMode, OpExecutionModeId
            facts.execution_modes.insert(w[i + 2]);
            if (op == 16 && w[i + 2] == 17) facts.local_size = {w[i + 3], w[i + 4], w[i + 5]};
            if (op == 331 && w[i + 2] == 38) local_size_ids = {w[i + 3], w[i + 4], w[i + 5]};
        } else if (op == 43 && count == 4) {  // OpConstant of a 32-bit type
            constants[w[i + 2]] = w[i + 3];
        } else if (op == 72 && w[i + 3] == 35) {  // OpMemberDecorate Offset
            facts.member_offsets[w[i + 1]][w[i + 2]] = w[i + 4];
        }
        i += count;
    }
    for (uint32_t id : local_size_ids)
        facts.local_size.push_back(constants.at(id));
    return facts;
}

struct ModuleExpectation {
    ShaderModule module;
    uint32_t execution_model;  // 0 vertex, 4 fragment, 5 compute
    bool early_tests;
    bool reads_frame;
};

constexpr ModuleExpectation module_expectations[] = {
    {ShaderModule::WorldVertex, 0, false, true},
    {ShaderModule::ModelVertex, 0, false, true},
    {ShaderModule::GrassVertex, 0, false, true},
    {ShaderModule::FullScreenVertex, 0, false, false},
    {ShaderModule::WorldFragment, 4, true, true},
    {ShaderModule::HorizonFragment, 4, false, true},
    {ShaderModule::SkyFragment, 4, false, true},
    {ShaderModule::GlassFragment, 4, false, true},
    {ShaderModule::FrontGlassFragment, 4, false, true},
    {ShaderModule::WaterFragment, 4, true, true},
    {ShaderModule::DisplayFragment, 4, false, true},
    {ShaderModule::ExposureCompute, 5, false, true},
    {ShaderModule::FarVoxelVertex, 0, false, true},
    {ShaderModule::FarVoxelFragment, 4, false, true},
    {ShaderModule::FarVoxelOpenFragment, 4, true, true},
    {ShaderModule::HorizonOpenFragment, 4, true, true},
    {ShaderModule::ShadowVertex, 0, false, true},
    {ShaderModule::ShadowFarVoxelVertex, 0, false, true},
    {ShaderModule::ModelFragment, 4, false, true},
    {ShaderModule::ModelGlassFragment, 4, false, true},
    {ShaderModule::ModelFrontGlassFragment, 4, false, true},
    {ShaderModule::ModelOpenFragment, 4, true, true},
};
static_assert(std::size(module_expectations) == mf::gpu::shader_module_count);

TEST(ShaderModules, EmbeddedSpirvHasTheRightStageAndEntry) {
    constexpr uint32_t early_fragment_tests = 9;
    for (const auto& e : module_expectations) {
        SCOPED_TRACE(std::string(mf::gpu::shader_module_name(e.module)));
        const auto code = mf::gpu::shader_code(e.module);
        ASSERT_GE(code.size(), 20u);
        ASSERT_EQ(code.size() % 4, 0u);
        const auto facts = read_spirv(code);
        EXPECT_EQ(words_of(code)[0], 0x07230203u);
        EXPECT_EQ(facts.version, 0x00010600u);  // SPIR-V 1.6
        ASSERT_EQ(facts.entry_points.size(), 1u);
        EXPECT_EQ(facts.entry_points[0].first, e.execution_model);
        EXPECT_EQ(facts.entry_points[0].second, "main");
        EXPECT_EQ(facts.execution_modes.contains(early_fragment_tests), e.early_tests);
        if (e.execution_model == 5) {
            EXPECT_EQ(facts.local_size, (std::vector<uint32_t>{16, 8, 1}));
        }
    }
}

// The GLSL Frame block and the C++ one the renderer writes must agree member for member.
TEST(ShaderModules, FrameBlockOffsetsMatchTheCppBlock) {
    using mf::gpu::Frame;
    const std::vector<uint32_t> expected = {
        offsetof(Frame, view_projection),
        offsetof(Frame, inverse_view_projection),
        offsetof(Frame, sun_projection),
        offsetof(Frame, far_sun_projection),
        offsetof(Frame, eye_time),
        offsetof(Frame, sun),
        offsetof(Frame, scene),
        offsetof(Frame, tone),
        offsetof(Frame, camera_light),
        offsetof(Frame, sky_origin),
        offsetof(Frame, weather),
        offsetof(Frame, moon),
        offsetof(Frame, footprint),
        offsetof(Frame, solar_transmittance),
        offsetof(Frame, sky_view),
        offsetof(Frame, lanterns),
        offsetof(Frame, mining),
        offsetof(Frame, occluders),
        offsetof(Frame, waves),
        offsetof(Frame, far_map),
        offsetof(Frame, far_height),
        offsetof(Frame, space),
        offsetof(Frame, planet),
        offsetof(Frame, far_lights),
        offsetof(Frame, hulls),
        offsetof(Frame, globe),
        offsetof(Frame, body),
    };
    ASSERT_EQ(sizeof(Frame), 16384u);
    for (const auto& e : module_expectations) {
        if (!e.reads_frame) continue;
        SCOPED_TRACE(std::string(mf::gpu::shader_module_name(e.module)));
        const auto facts = read_spirv(mf::gpu::shader_code(e.module));
        int frames = 0;
        for (const auto& [id, offsets] : facts.member_offsets) {
            if (offsets.size() != expected.size()) continue;
            ++frames;
            for (uint32_t m = 0; m < expected.size(); ++m)
                EXPECT_EQ(offsets.at(m), expected[m]) << "member " << m;
        }
        EXPECT_EQ(frames, 1);
    }
    EXPECT_EQ(sizeof(mf::gpu::Draw), mf::gpu::draw_push_constant_size);
}

TEST(DescriptorLayout, SeventeenBindingsWithoutEleven) {
    const auto bindings = mf::gpu::descriptor_bindings();
    std::vector<uint32_t> order;
    for (const auto& b : bindings)
        order.push_back(b.binding);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 17, 15, 16, 12}));
    for (const auto& b : bindings) {
        const bool storage = b.binding == 8 || b.binding == 9 || b.binding == 12 || b.binding == 16;
        if (b.binding == 0) {
            EXPECT_EQ(b.type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
        } else {
            EXPECT_EQ(b.type,
                      storage ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER)
                << b.binding;
        }
        // Only the streamed poses skip the fragment stage; only 0, 3, 4 and 9 reach compute.
        EXPECT_EQ((b.stages & VK_SHADER_STAGE_FRAGMENT_BIT) != 0, b.binding != 12) << b.binding;
        const bool compute = b.binding == 0 || b.binding == 3 || b.binding == 4 || b.binding == 9;
        EXPECT_EQ((b.stages & VK_SHADER_STAGE_COMPUTE_BIT) != 0, compute) << b.binding;
    }
}

TEST(PipelineTable, DepthOnlyRowsAreTheShadowPipelines) {
    for (const auto& row : mf::gpu::graphics_pipeline_table()) {
        SCOPED_TRACE(std::string(row.name));
        const bool shadow = row.name.starts_with("shadow_");
        EXPECT_EQ(row.color_count, shadow ? 0u : 1u);
        EXPECT_EQ(row.fragment.has_value(), !shadow);
        const auto desc = mf::gpu::pipeline_desc(row, VK_FORMAT_B8G8R8A8_SRGB);
        if (!shadow) {
            EXPECT_EQ(desc.color_format, row.display_target ? VK_FORMAT_B8G8R8A8_SRGB : mf::gpu::hdr_format);
        }
    }
    EXPECT_EQ(mf::gpu::graphics_pipeline_table().size(), 19u);
}

class PipelineLavapipe : public rendu_test::LavapipeTest {};

TEST_F(PipelineLavapipe, ShaderModuleCodeIsChecked) {
    const std::vector<std::byte> ten(10, std::byte{0x03});
    auto a = mf::gpu::create_shader_module(ctx(), ten);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().context(), "input length not divisible by 4");

    const std::vector<std::byte> eight(8, std::byte{0x11});
    auto b = mf::gpu::create_shader_module(ctx(), eight);
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error().context(), "input missing SPIR-V magic number");

    auto empty = mf::gpu::create_shader_module(ctx(), {});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().context(), "input missing SPIR-V magic number");

    // A module stored with its bytes swapped is turned back and accepted.
    auto words = words_of(mf::gpu::shader_code(ShaderModule::FullScreenVertex));
    for (uint32_t& w : words)
        w = std::byteswap(w);
    auto swapped = mf::gpu::create_shader_module(ctx(), std::as_bytes(std::span(words)));
    ASSERT_TRUE(swapped.has_value()) << swapped.error().chain();
    vkDestroyShaderModule(ctx().device, *swapped, nullptr);

    // Every embedded module passes the driver and the validation layer's SPIR-V checks.
    for (const auto& e : module_expectations) {
        auto m = mf::gpu::create_shader_module(ctx(), mf::gpu::shader_code(e.module));
        ASSERT_TRUE(m.has_value()) << mf::gpu::shader_module_name(e.module) << ": " << m.error().chain();
        vkDestroyShaderModule(ctx().device, *m, nullptr);
    }
}

TEST_F(PipelineLavapipe, EveryPipelineIsCreatedAndDestroyed) {
    for (VkFormat display : {mf::gpu::offscreen_display_format, VK_FORMAT_B8G8R8A8_SRGB}) {
        auto made = mf::gpu::create_pipelines(ctx(), display);
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        auto set = *made;
        std::set<VkPipeline> distinct;
        for (const auto& row : mf::gpu::graphics_pipeline_table()) {
            EXPECT_NE(set.*row.slot, VK_NULL_HANDLE) << row.name;
            distinct.insert(set.*row.slot);
        }
        EXPECT_NE(set.exposure, VK_NULL_HANDLE);
        distinct.insert(set.exposure);
        EXPECT_EQ(distinct.size(), 20u);
        EXPECT_NE(set.set_layout, VK_NULL_HANDLE);
        EXPECT_NE(set.layout, VK_NULL_HANDLE);
        mf::gpu::destroy_pipelines(ctx(), set);
        EXPECT_EQ(set.terrain, VK_NULL_HANDLE);
        EXPECT_EQ(set.layout, VK_NULL_HANDLE);
        // A second destruction of a cleared set does nothing.
        mf::gpu::destroy_pipelines(ctx(), set);
    }
    EXPECT_TRUE(watch_->validation_errors().empty());
}

// Variants left for later are built only when a frame asks for one: until then the whole
// pipeline stands in, afterwards the slot holds its own pipeline; variants nobody asked for stay
// unbuilt, and destroying the set takes the built ones too (the validation layer reports leaks).
// The table's rows a world can go long without (glass, dissolving parts, the horizon, and the
// whole surface, sky, display and far-voxel pipelines) are left for later with them; the variants
// a daytime frame in fair weather draws are built at once and stand in for their whole pipelines
// until those are built. A family's pipeline (`family_pipeline`) asks only for what it was asked
// for.
TEST_F(PipelineLavapipe, VariantsOnDemandAreBuiltOnlyWhenAskedFor) {
    using mf::gpu::kSurfaceStandIn;
    using mf::gpu::PipelineSet;
    auto made = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format, true);
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    PipelineSet set = *made;
    size_t rows_later = 0;
    for (const auto& row : mf::gpu::graphics_pipeline_table()) {
        const bool later = mf::gpu::row_on_demand(row.slot);
        rows_later += later;
        EXPECT_EQ(set.*row.slot == VK_NULL_HANDLE, later) << row.name;
    }
    EXPECT_EQ(rows_later, 12u);
    EXPECT_TRUE(
        mf::gpu::row_on_demand(&PipelineSet::glass) && mf::gpu::row_on_demand(&PipelineSet::horizon) &&
        mf::gpu::row_on_demand(&PipelineSet::terrain) && mf::gpu::row_on_demand(&PipelineSet::display));
    EXPECT_FALSE(mf::gpu::row_on_demand(&PipelineSet::models) ||
                 mf::gpu::row_on_demand(&PipelineSet::shadow_far_voxels) ||
                 mf::gpu::row_on_demand(&PipelineSet::water));
    for (const VkPipeline p : {set.terrain_variants[kSurfaceStandIn], set.plants_variants[kSurfaceStandIn],
                               set.grass_variants[kSurfaceStandIn], set.sky_variants[mf::gpu::kSkyStandIn],
                               set.display_variants[mf::gpu::kDisplayStandIn], set.far_voxels_dry,
                               set.far_voxels_still, set.far_voxels_open_still})
        EXPECT_NE(p, VK_NULL_HANDLE) << "the stand-ins are built with the set";
    auto unbuilt = [&] {
        size_t n = set.far_voxels_open == VK_NULL_HANDLE;
        for (const auto& row : mf::gpu::graphics_pipeline_table())
            n += set.*row.slot == VK_NULL_HANDLE;
        n += set.far_voxels_dry == VK_NULL_HANDLE;
        n += set.far_voxels_open_dry == VK_NULL_HANDLE;
        for (const VkPipeline p : {set.far_voxels_quiet, set.far_voxels_still, set.far_voxels_open_quiet,
                                   set.far_voxels_open_still})
            n += p == VK_NULL_HANDLE;
        n += size_t(
            std::count(set.far_voxels_beyond_near.begin(), set.far_voxels_beyond_near.end(), VK_NULL_HANDLE));
        n += set.horizon_open == VK_NULL_HANDLE;
        n += size_t(std::count(set.sky_variants.begin() + 1, set.sky_variants.end(), VK_NULL_HANDLE));
        for (const auto* variants : {&set.terrain_variants, &set.plants_variants, &set.grass_variants})
            n += size_t(std::count(variants->begin() + 1, variants->end(), VK_NULL_HANDLE));
        n += size_t(std::count(set.display_variants.begin() + 1, set.display_variants.end(), VK_NULL_HANDLE));
        n += size_t(std::count(set.model_pages.begin() + 1, set.model_pages.end(), VK_NULL_HANDLE));
        for (const auto* pages : {&set.model_pages_still, &set.model_pages_quiet})
            n += size_t(std::count(pages->begin(), pages->end(), VK_NULL_HANDLE));
        return n;
    };
    const size_t all = unbuilt();
    EXPECT_EQ(all, 3 * (mf::gpu::kSurfaceVariants - 1) + (mf::gpu::kDisplayVariants - 1) +
                       (mf::gpu::kModelPageKinds - 1) + 2 * mf::gpu::kModelPageKinds + 8 + 8 +
                       (mf::gpu::kSkyVariants - 1) + rows_later - 8);

    // Asked for: the whole pipeline until the variant is built, then the variant.
    EXPECT_EQ(mf::gpu::variant_or(set, set.far_voxels_open, VK_NULL_HANDLE), VK_NULL_HANDLE);
    EXPECT_EQ(mf::gpu::variant_or(set, set.model_pages_still[0], set.models), set.models);
    EXPECT_EQ(mf::gpu::variant_or(set, set.glass, VK_NULL_HANDLE), VK_NULL_HANDLE);
    // A variant of a family whose whole pipeline is not built yet: the stand-in draws, and the
    // whole pipeline is not asked for.
    const VkPipeline stand_in = set.terrain_variants[kSurfaceStandIn];
    EXPECT_EQ(mf::gpu::family_pipeline(set, set.terrain, set.terrain_variants, 1, kSurfaceStandIn), stand_in);
    // The whole pipeline itself (variant 0): asked for, the stand-in meanwhile.
    EXPECT_EQ(mf::gpu::family_pipeline(set, set.plants, set.plants_variants, 0, kSurfaceStandIn),
              set.plants_variants[kSurfaceStandIn]);
    EXPECT_EQ(mf::gpu::family_pipeline(set, set.grass, set.grass_variants, kSurfaceStandIn, kSurfaceStandIn),
              set.grass_variants[kSurfaceStandIn]);
    EXPECT_EQ(mf::gpu::whole_or(set, set.far_voxels, set.far_voxels_dry), set.far_voxels_dry);
    EXPECT_EQ(mf::gpu::take_built_variants(set, true), 6u);
    ASSERT_NE(set.terrain_variants[1], VK_NULL_HANDLE);
    EXPECT_NE(set.far_voxels, VK_NULL_HANDLE);
    EXPECT_NE(set.terrain_variants[1], stand_in);
    EXPECT_EQ(set.terrain, VK_NULL_HANDLE) << "only its variant was asked for";
    EXPECT_NE(set.plants, VK_NULL_HANDLE);
    EXPECT_NE(set.far_voxels_open, VK_NULL_HANDLE);
    EXPECT_NE(set.model_pages_still[0], VK_NULL_HANDLE);
    EXPECT_NE(set.glass, VK_NULL_HANDLE);
    EXPECT_EQ(set.front_glass, VK_NULL_HANDLE);
    EXPECT_EQ(mf::gpu::family_pipeline(set, set.terrain, set.terrain_variants, 1, kSurfaceStandIn),
              set.terrain_variants[1]);
    EXPECT_EQ(mf::gpu::family_pipeline(set, set.plants, set.plants_variants, 0, kSurfaceStandIn), set.plants);
    EXPECT_EQ(unbuilt(), all - 6);
    EXPECT_EQ(set.terrain_variants[2], VK_NULL_HANDLE);
    EXPECT_EQ(mf::gpu::take_built_variants(set, true), 0u);

    // One more asked for and left building when the set goes.
    EXPECT_EQ(mf::gpu::variant_or(set, set.display_variants[1], set.display), set.display);
    mf::gpu::destroy_pipelines(ctx(), set);
    EXPECT_EQ(set.on_demand, nullptr);
    EXPECT_EQ(set.terrain_variants[1], VK_NULL_HANDLE);

    // Built with the set, every variant is there at once and nothing is left to ask for.
    auto eager = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format);
    ASSERT_TRUE(eager.has_value()) << eager.error().chain();
    EXPECT_EQ(eager->on_demand, nullptr);
    EXPECT_NE(eager->terrain_variants[1], VK_NULL_HANDLE);
    for (const auto& row : mf::gpu::graphics_pipeline_table())
        EXPECT_NE((*eager).*row.slot, VK_NULL_HANDLE) << row.name;
    EXPECT_EQ(mf::gpu::take_built_variants(*eager, true), 0u);
    mf::gpu::destroy_pipelines(ctx(), *eager);
    EXPECT_TRUE(watch_->validation_errors().empty());
}

// A variant built on demand goes once frames ask for another variant of its draw in its place:
// only when it was built the keeping time ago, left for the idle time, and no frame that drew
// with it may still be running; the variant asked for in its place waits for it to go unless it
// is too young to. Drawn with alongside its replacement, never replaced, or a surface variant
// no built pipeline of its family can draw for, it stays (the stand-in it drew for goes). Asked
// for again once gone, it is built again.
TEST_F(PipelineLavapipe, VariantsLeftBehindGoOnceNoRunningFrameHoldsThem) {
    using mf::gpu::PipelineSet;
    using Slot = VkPipeline& (*)(PipelineSet&);
    const mf::gpu::VariantRetirement rule{30.0, 2.0};
    const Slot still = [](PipelineSet& s) -> VkPipeline& { return s.model_pages_still[1]; };
    const Slot quiet = [](PipelineSet& s) -> VkPipeline& { return s.model_pages_quiet[1]; };
    struct Case {
        const char* what;
        Slot left;          // built at 0 s (frame 1), drawn with by frame 2
        Slot taken;         // asked for by frame 3 in its place (none: nothing is)
        double drawn_at;    // frame 2
        double asked_at;    // frame 3
        bool drawn_too;     // frame 3 draws with `left` as well
        double check_at;    // frame 4
        uint64_t done;      // every frame up to it has finished at frame 4
        bool goes;          // at frame 4
        bool taken_built;   // after frame 4 and the builds it let through
        size_t others = 0;  // variants that go at frame 2 (the stand-in `left` draws for)
    };
    const Case cases[] = {
        {"too young: kept, its replacement built beside it", still, quiet, 10, 11, false, 29.9, 3, false,
         true},
        {"as old as the keeping time", still, quiet, 10, 11, false, 30.0, 3, true, true},
        {"left for less than the idle time", still, quiet, 40, 40.5, false, 41.9, 3, false, false},
        {"left for the idle time", still, quiet, 40, 40.5, false, 42.0, 3, true, true},
        {"the frame that drew with it may be running", still, quiet, 40, 40.5, false, 50, 1, false, false},
        {"drawn with alongside its replacement", still, quiet, 40, 40.5, true, 50, 3, false, true},
        {"never replaced", still, nullptr, 40, 40.5, false, 100, 3, false, false},
        {"a page path of the whole model pipeline, replaced by its quiet one",
         [](PipelineSet& s) -> VkPipeline& { return s.model_pages[1]; }, still, 40, 40.5, false, 42.0, 3,
         true, true},
        {"a culling twin", [](PipelineSet& s) -> VkPipeline& { return s.model_tree_culled[1]; },
         [](PipelineSet& s) -> VkPipeline& { return s.model_tree_culled[2]; }, 40, 40.5, false, 42.0, 3, true,
         true},
        // With an open far-voxel pipeline asked for, the quiet dry one built with the set and
        // never drawn with goes at frame 2.
        {"the open far-voxel pipeline of dry frames",
         [](PipelineSet& s) -> VkPipeline& { return s.far_voxels_open_dry; },
         [](PipelineSet& s) -> VkPipeline& { return s.far_voxels_open; }, 40, 40.5, false, 42.0, 3, true,
         true, 1},
        {"the quiet open far-voxel pipeline of wet frames, replaced by the open one",
         [](PipelineSet& s) -> VkPipeline& { return s.far_voxels_open_quiet; },
         [](PipelineSet& s) -> VkPipeline& { return s.far_voxels_open; }, 40, 40.5, false, 42.0, 3, true,
         true, 1},
        {"a far-voxel twin without the near lookup, replaced by the pipeline it twins",
         [](PipelineSet& s) -> VkPipeline& {
             return s.far_voxels_beyond_near[mf::gpu::far_beyond_near_index(true, false, true)];
         },
         [](PipelineSet& s) -> VkPipeline& { return s.far_voxels_open_quiet; }, 40, 40.5, false, 42.0, 3,
         true, true, 1},
        {"a surface variant stays", [](PipelineSet& s) -> VkPipeline& { return s.terrain_variants[1]; },
         [](PipelineSet& s) -> VkPipeline& { return s.terrain_variants[2]; }, 40, 40.5, false, 100, 3, false,
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format, true);
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        PipelineSet set = *made;
        const VkPipeline whole = set.models;
        auto draw = [&](Slot slot) {
            mf::gpu::note_pipeline_drawn(set, mf::gpu::variant_or(set, slot(set), whole));
        };
        EXPECT_EQ(mf::gpu::begin_variant_frame(set, 1, 0, 0.0, rule), 0u);
        EXPECT_EQ(mf::gpu::variant_or(set, c.left(set), whole), whole);
        mf::gpu::take_built_variants(set, true);
        ASSERT_NE(c.left(set), VK_NULL_HANDLE);
        EXPECT_EQ(mf::gpu::begin_variant_frame(set, 2, 0, c.drawn_at, rule), c.others);
        draw(c.left);
        EXPECT_EQ(mf::gpu::begin_variant_frame(set, 3, 1, c.asked_at, rule), 0u);
        if (c.drawn_too) draw(c.left);
        if (c.taken) EXPECT_EQ(mf::gpu::variant_or(set, c.taken(set), whole), whole);
        EXPECT_EQ(mf::gpu::begin_variant_frame(set, 4, c.done, c.check_at, rule), c.goes ? 1u : 0u);
        EXPECT_EQ(c.left(set) == VK_NULL_HANDLE, c.goes);
        mf::gpu::take_built_variants(set, true);
        if (c.taken) EXPECT_EQ(c.taken(set) != VK_NULL_HANDLE, c.taken_built);
        if (c.goes) {
            EXPECT_EQ(mf::gpu::begin_variant_frame(set, 5, 4, c.check_at + 1.0, rule), 0u);
            EXPECT_EQ(mf::gpu::variant_or(set, c.left(set), whole), whole);
            mf::gpu::take_built_variants(set, true);
            EXPECT_NE(c.left(set), VK_NULL_HANDLE) << "asked for again, it is built again";
            // The replacement, built a second ago, is left behind in turn but stays.
            EXPECT_EQ(mf::gpu::begin_variant_frame(set, 6, 5, c.check_at + 5.0, rule), 0u);
            EXPECT_NE(c.taken(set), VK_NULL_HANDLE);
        }
        mf::gpu::destroy_pipelines(ctx(), set);
    }
    EXPECT_TRUE(watch_->validation_errors().empty());
}

// A family's pipeline for a frame's variant, when that variant is not built: a built one that
// leaves out only steps the frame's variant leaves out (the one leaving out the most, the whole
// pipeline last), so the frame's pixels are drawn; only when none is, the stand-in, or once it has
// gone, the built variant that leaves out the most. A chunk holding lava (quiet and dry, not
// glowless) is never drawn through a glowless one.
TEST_F(PipelineLavapipe, AFamilyDrawsThroughAVariantLeavingOutFewerSteps) {
    using mf::gpu::kSurfaceStandIn;
    using mf::gpu::PipelineSet;
    using mf::gpu::surface_variant;
    auto made = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format, true);
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    PipelineSet set = *made;
    // The whole pipeline; the quiet, wet one, the dry one and both (the stand-in), each glowless.
    const std::array<uint32_t, 4> numbers{0, surface_variant(true, false, true),
                                          surface_variant(false, true, true),
                                          surface_variant(true, true, true)};
    ASSERT_EQ(numbers[3], kSurfaceStandIn);
    mf::gpu::variant_or(set, set.terrain, VK_NULL_HANDLE);
    for (uint32_t k = 1; k < 3; ++k)
        mf::gpu::variant_or(set, set.terrain_variants[numbers[k]], VK_NULL_HANDLE);
    mf::gpu::take_built_variants(set, true);
    std::array<VkPipeline, 4> all{set.terrain, set.terrain_variants[numbers[1]],
                                  set.terrain_variants[numbers[2]], set.terrain_variants[numbers[3]]};
    for (const VkPipeline p : all)
        ASSERT_NE(p, VK_NULL_HANDLE);
    constexpr int kNone = -1;
    // Frames of every step, of the four above and of a chunk holding lava.
    const std::array<uint32_t, 5> frames{0, numbers[1], numbers[2], numbers[3], surface_variant(true, true)};
    struct Case {
        const char* what;
        std::array<bool, 4> built;
        std::array<int, 5> drawn_by;  // for each of `frames`
    };
    const Case cases[] = {
        {"only the stand-in", {false, false, false, true}, {3, 3, 3, 3, 3}},
        {"the quiet, wet one beside the stand-in", {false, true, false, true}, {3, 1, 3, 3, 3}},
        {"the stand-in gone, the quiet, wet one draws dry frames",
         {false, true, false, false},
         {1, 1, 1, 1, 1}},
        {"two that leave out one step each", {false, true, true, false}, {1, 1, 2, 1, 1}},
        {"the whole one and the quiet, wet one", {true, true, false, false}, {0, 1, 0, 1, 0}},
        {"the whole one alone", {true, false, false, false}, {0, 0, 0, 0, 0}},
        {"the whole one beside the stand-in", {true, false, false, true}, {0, 0, 0, 3, 0}},
        {"every one", {true, true, true, true}, {0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set.terrain = c.built[0] ? all[0] : VK_NULL_HANDLE;
        for (uint32_t k = 1; k < 4; ++k)
            set.terrain_variants[numbers[k]] = c.built[k] ? all[k] : VK_NULL_HANDLE;
        for (size_t i = 0; i < frames.size(); ++i) {
            const VkPipeline p =
                mf::gpu::family_pipeline(set, set.terrain, set.terrain_variants, frames[i], kSurfaceStandIn);
            const auto at = std::find(all.begin(), all.end(), p);
            EXPECT_EQ(at == all.end() ? kNone : int(at - all.begin()), c.drawn_by[i])
                << "frames of variant " << frames[i];
        }
    }
    set.terrain = all[0];
    for (uint32_t k = 1; k < 4; ++k)
        set.terrain_variants[numbers[k]] = all[k];
    mf::gpu::destroy_pipelines(ctx(), set);
    EXPECT_TRUE(watch_->validation_errors().empty());
}

// A family's variant left behind goes only while a built pipeline of the family leaves out fewer
// of its steps; that one then draws its frames while it is built again. The stand-ins built with
// the set go the same way once another variant draws their frames; the whole pipelines stay.
TEST_F(PipelineLavapipe, FamilyVariantsGoOnlyWhileOneDrawsTheirFrames) {
    using mf::gpu::kSurfaceStandIn;
    using mf::gpu::PipelineSet;
    const mf::gpu::VariantRetirement rule{30.0, 2.0};
    auto made = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format, true);
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    PipelineSet set = *made;
    const VkPipeline dry_stand_in = set.terrain_variants[kSurfaceStandIn];
    const uint32_t dry_ground = kSurfaceStandIn, wet_ground = mf::gpu::surface_variant(true, false, true);
    // One frame: terrain of variant `v`, the far voxels dry or wet, as the passes pick them.
    auto frame = [&](uint64_t n, uint64_t done, double now, uint32_t v, bool dry) {
        const size_t gone = mf::gpu::begin_variant_frame(set, n, done, now, rule);
        const VkPipeline terrain =
            mf::gpu::family_pipeline(set, set.terrain, set.terrain_variants, v, kSurfaceStandIn);
        EXPECT_NE(terrain, VK_NULL_HANDLE);
        mf::gpu::note_pipeline_drawn(set, terrain);
        const VkPipeline far = dry ? mf::gpu::variant_or(set, set.far_voxels_dry, set.far_voxels)
                                   : mf::gpu::whole_or(set, set.far_voxels, set.far_voxels_dry);
        EXPECT_NE(far, VK_NULL_HANDLE);
        mf::gpu::note_pipeline_drawn(set, far);
        mf::gpu::take_built_variants(set, true);
        return std::pair{gone, terrain};
    };
    EXPECT_EQ(frame(1, 0, 0.0, dry_ground, true).second, dry_stand_in);
    // Rain: the quiet, wet variant and the whole far-voxel pipeline are built.
    EXPECT_EQ(frame(2, 1, 10.0, wet_ground, false).second, dry_stand_in);
    EXPECT_EQ(frame(3, 2, 11.0, wet_ground, false).second, set.terrain_variants[wet_ground]);
    ASSERT_NE(set.far_voxels, VK_NULL_HANDLE);
    // The dry stand-ins, left for the idle time and built the keeping time ago, go, and with them
    // the quiet dry far-voxel pipeline, which no far tile of these frames takes.
    EXPECT_EQ(frame(4, 3, 29.9, wet_ground, false).first, 0u);
    EXPECT_EQ(frame(5, 4, 30.0, wet_ground, false).first, 3u);
    EXPECT_EQ(set.terrain_variants[kSurfaceStandIn], VK_NULL_HANDLE);
    EXPECT_EQ(set.far_voxels_dry, VK_NULL_HANDLE);
    EXPECT_EQ(set.far_voxels_still, VK_NULL_HANDLE);
    // Fair again: the wet ones draw the dry frames while the dry ones are built again.
    EXPECT_EQ(frame(6, 5, 40.0, dry_ground, true).second, set.terrain_variants[wet_ground]);
    EXPECT_NE(set.terrain_variants[kSurfaceStandIn], VK_NULL_HANDLE);
    EXPECT_NE(set.far_voxels_dry, VK_NULL_HANDLE);
    EXPECT_EQ(frame(7, 6, 41.0, dry_ground, true).second, set.terrain_variants[kSurfaceStandIn]);
    // Left behind, the quiet, wet variant stays: nothing built draws its frames. The whole far-voxel
    // pipeline stays too.
    EXPECT_EQ(frame(8, 7, 100.0, dry_ground, true).first, 0u);
    EXPECT_NE(set.terrain_variants[wet_ground], VK_NULL_HANDLE);
    EXPECT_NE(set.far_voxels, VK_NULL_HANDLE);
    // Night: the whole terrain pipeline is built, and the variants it leaves behind go.
    EXPECT_EQ(frame(9, 8, 101.0, 0, true).second, set.terrain_variants[kSurfaceStandIn]);
    ASSERT_NE(set.terrain, VK_NULL_HANDLE);
    const auto [gone, drawn] = frame(10, 9, 102.0, 0, true);
    EXPECT_EQ(drawn, set.terrain);
    EXPECT_EQ(gone, 1u) << "the quiet, wet variant, left behind long before";
    EXPECT_EQ(set.terrain_variants[wet_ground], VK_NULL_HANDLE);
    EXPECT_EQ(frame(11, 10, 103.0, 0, false).first, 1u) << "the dry stand-in, left for the idle time";
    EXPECT_EQ(set.terrain_variants[kSurfaceStandIn], VK_NULL_HANDLE);
    EXPECT_NE(set.far_voxels_dry, VK_NULL_HANDLE) << "drawn with until this frame";
    EXPECT_EQ(frame(12, 11, 200.0, 0, false).first, 1u);
    EXPECT_EQ(set.far_voxels_dry, VK_NULL_HANDLE);
    EXPECT_EQ(frame(13, 12, 201.0, wet_ground, true).second, set.terrain);
    mf::gpu::destroy_pipelines(ctx(), set);
    EXPECT_TRUE(watch_->validation_errors().empty());
}

// A bad fragment stage fails the build and leaves no shader module behind (the validation layer
// reports leaked objects when the device goes).
TEST_F(PipelineLavapipe, FailedBuildReturnsTheModuleError) {
    auto set = mf::gpu::create_pipelines(ctx(), mf::gpu::offscreen_display_format);
    ASSERT_TRUE(set.has_value()) << set.error().chain();
    auto desc =
        mf::gpu::pipeline_desc(mf::gpu::graphics_pipeline_table()[1], mf::gpu::offscreen_display_format);
    const std::vector<std::byte> junk(16, std::byte{0x42});
    desc.fragment_code = junk;
    auto built = mf::gpu::build_pipeline(ctx(), set->layout, desc);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().context(), "input missing SPIR-V magic number");
    mf::gpu::destroy_pipelines(ctx(), *set);
}

TEST(SurfaceCodes, ModelCodesPickTheirLayer) {
    using mf::gpu::SurfaceArray;
    using mf::gpu::SurfaceLayer;
    struct Case {
        uint32_t code;
        SurfaceLayer want;
    };
    const SurfaceLayer none{};
    auto fig = [](uint32_t l) { return SurfaceLayer{SurfaceArray::Figure, l}; };
    const Case cases[] = {
        {80, fig(0)},
        {85, fig(5)},
        {86, none},
        {120, fig(6)},
        {121, fig(6)},
        {122, fig(6)},
        {123, fig(6)},
        {124, fig(7)},
        {164, fig(17)},
        {168, fig(18)},
        {199, fig(49)},
        {200, fig(48)},
        {229, fig(62)},
        {230, fig(63)},
        {239, fig(72)},
        {240, fig(40)},
        {247, fig(47)},
        {248, none},
        {251, fig(71)},
        {254, fig(74)},
        {255, fig(71)},
        {256, fig(139)},
        {319, fig(202)},
        {320, fig(75)},
        {371, fig(126)},
        {372, none},
        {400, fig(127)},
        {401, fig(127)},
        {407, fig(130)},
        {410, fig(131)},
        {425, fig(138)},
        {430, fig(203)},
        {493, fig(266)},
        {512, {SurfaceArray::Legion, 0}},
        {527, {SurfaceArray::Legion, 15}},
        {607, {SurfaceArray::Legion, 95}},
        {608, none},
        {0, none},
    };
    for (const auto& c : cases) {
        const auto got = mf::gpu::model_surface_layer(c.code);
        EXPECT_EQ(got, c.want) << "code " << c.code << " gave array " << int(got.array) << " layer "
                               << got.layer;
    }
}

TEST(SurfaceCodes, TerrainCodesPickTheirPage) {
    struct Case {
        uint32_t code;
        bool up_face;
        int body;
        bool hell;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {1, true, 0, false, 1},
        {31, true, 0, false, 31},
        {3, true, 0, false, 3},
        {3, false, 0, false, 2},
        {100, true, 0, false, 36},
        {89, true, 0, false, 56},
        {249, true, 0, false, 64},
        {38, true, 0, false, 66},
        {48, true, 0, false, 69},
        {56, true, 0, false, 121},
        {57, true, 0, false, 122},
        {66, true, 0, false, 57},
        {47, true, 0, false, 85},
        {47, true, 1, false, 85},
        {47, true, 3, false, 95},
        {47, true, 3, true, 120},
        {32, true, 2, false, 86},
        {35, true, 0, true, 119},
        {68, true, 0, false, 78},
        {69, true, 0, false, 77},
        {165, true, 0, false, 124},
        {165, false, 0, false, 123},
        {166, false, 0, false, 125},
        {167, true, 0, false, 126},
        {0, true, 0, false, std::nullopt},
        {36, true, 0, false, std::nullopt},
        {200, true, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mf::gpu::material_page(c.code, c.up_face, c.body, c.hell), c.want)
            << "code " << c.code << " up " << c.up_face << " body " << c.body << " hell " << c.hell;
    }
}

}  // namespace

// The shaders' copy of the surface-code table is plain integer code: compiled here as C++, it is
// the very text the shader modules include.
namespace shader_copy {
using uint = uint32_t;
#include "surface_codes.glsl"
}  // namespace shader_copy

namespace {

TEST(SurfaceCodes, ShaderCopyAgreesWithTheTable) {
    using mf::gpu::SurfaceArray;
    for (uint32_t code = 0; code < 1024; ++code) {
        const auto layer = mf::gpu::model_surface_layer(code);
        const int want = layer.array == SurfaceArray::None     ? -1
                         : layer.array == SurfaceArray::Legion ? 1000 + int(layer.layer)
                                                               : int(layer.layer);
        ASSERT_EQ(shader_copy::figure_layer(code), want) << "code " << code;
        ASSERT_EQ(shader_copy::is_animated_code(code), mf::gpu::is_animated_code(code)) << "code " << code;
        for (int body = -1; body <= 9; ++body) {
            for (bool up : {false, true}) {
                for (bool hell : {false, true}) {
                    const auto page = mf::gpu::material_page(code, up, body, hell);
                    ASSERT_EQ(shader_copy::material_page(code, up, body, hell), page ? int(*page) : -1)
                        << "code " << code << " up " << up << " body " << body << " hell " << hell;
                }
            }
        }
    }
    // The plant and world codes the shaders test against.
    std::set<uint32_t> plants, stalks;
    for (const auto& r : mf::gpu::kPlantRuns) {
        for (uint32_t c = r.first; c <= r.last; ++c) {
            plants.insert(c);
            if (r.stalk) stalks.insert(c);
        }
    }
    for (uint32_t code = 0; code < 1024; ++code) {
        EXPECT_EQ(shader_copy::is_plant_code(code), plants.contains(code)) << code;
        EXPECT_EQ(shader_copy::is_stalk_code(code), stalks.contains(code)) << code;
    }
    EXPECT_EQ(shader_copy::WATER_CODE, mf::world::kWaterTile);
    EXPECT_EQ(shader_copy::STREAM_CODE, mf::world::kStreamTile);
    EXPECT_EQ(shader_copy::WATERFALL_CODE, mf::world::kWaterfallSheetTile);
    EXPECT_EQ(shader_copy::LAVA_CODE, mf::world::block_face_tile(mf::world::Block::Lava, 1, 1));
    EXPECT_EQ(shader_copy::SEA_LEVEL, float(mf::world::kSeaLevel));
}

}  // namespace

namespace {

constexpr uint32_t target_size = 16;

void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to) {
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, 0, 1, 0, 1};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &b;
    vkCmdPipelineBarrier2(cmd, &dep);
}

void memory_barrier(VkCommandBuffer cmd) {
    VkMemoryBarrier2 b{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.memoryBarrierCount = 1;
    dep.pMemoryBarriers = &b;
    vkCmdPipelineBarrier2(cmd, &dep);
}

template <class T>
std::span<const uint8_t> bytes_of(const std::vector<T>& v) {
    return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(T)};
}

// A pipeline set with one descriptor set whose seventeen bindings all point at real resources
// (the driver reads every descriptor of a bound set): a grey HDR scene, its depth, the display
// and HDR draw targets, and the blocks.
class PipelineDraw : public rendu_test::LavapipeTest {
protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        auto& c = ctx();
        auto made = mf::gpu::create_pipelines(c, mf::gpu::offscreen_display_format);
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        set_ = *made;

        auto buffer = [&](uint64_t size, VkBufferUsageFlags usage) {
            return kept_buffer(size, usage).value_or(rendu::Tampon{});
        };
        auto target = [&](VkFormat format, bool depth) {
            auto t = rendu::create_render_target(c, target_size, target_size, format, depth);
            EXPECT_TRUE(t.has_value());
            targets_.push_back(t.value_or(rendu::CibleRendu{}));
            return targets_.back();
        };
        constexpr VkBufferUsageFlags storage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        frame_ = buffer(sizeof(mf::gpu::Frame), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
        cells_ = buffer(64, storage);
        weather_ = buffer(sizeof(mf::gpu::WeatherBlock), storage);
        meter_ = buffer(16, storage);
        poses_ = buffer(sizeof(mf::gpu::ActorPose), storage | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        vertices_ = buffer(3 * 32, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        readback_ = buffer(target_size * target_size * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        scene_color_ = target(mf::gpu::hdr_format, false);
        scene_depth_ = target(VK_FORMAT_D32_SFLOAT, true);
        depth_copy_ = target(VK_FORMAT_D32_SFLOAT, true);
        display_ = target(mf::gpu::offscreen_display_format, false);
        hdr_ = target(mf::gpu::hdr_format, false);
        ASSERT_FALSE(HasFailure());

        // An identity camera and pose; a triangle that covers the screen at depth 0.5.
        mf::gpu::Frame frame{};
        frame.view_projection = glm::mat4(1.0f);
        write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
        write(weather_, std::vector<uint8_t>(sizeof(mf::gpu::WeatherBlock), 0));
        write(cells_, std::vector<uint8_t>(64, 0xff));
        write(meter_, std::vector<uint8_t>(16, 0));
        mf::gpu::ActorPose pose{};
        pose.model = glm::mat4(1.0f);
        pose.tint = glm::vec4(1.0f);
        for (auto& m : pose.neighbours)
            m = glm::mat4(1.0f);
        write(poses_, std::span(reinterpret_cast<const uint8_t*>(&pose), sizeof pose));
        // 32-byte records serve both vertex strides: positions first, the rest zero.
        std::vector<float> corners(3 * 8, 0.0f);
        const float xy[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
        for (int i = 0; i < 3; ++i) {
            corners[i * 8 + 0] = xy[i][0];
            corners[i * 8 + 1] = xy[i][1];
            corners[i * 8 + 2] = 0.5f;
        }
        write(vertices_, bytes_of(corners));
        ASSERT_FALSE(HasFailure());
        make_descriptors();
    }

    void TearDown() override {
        if (ctx_) {
            auto& c = ctx();
            if (pool_) vkDestroyDescriptorPool(c.device, pool_, nullptr);
            if (material_pages_.image) mf::gpu::destroy_sampled_array(c, material_pages_);
            if (array_view_) vkDestroyImageView(c.device, array_view_, nullptr);
            if (sampler_) vkDestroySampler(c.device, sampler_, nullptr);
            for (auto& b : buffers_)
                if (b.buffer) rendu::destroy_buffer(b, c);
            for (auto& t : targets_) {
                if (!t.image) continue;
                vkDestroyImageView(c.device, t.view, nullptr);
                vkDestroyImage(c.device, t.image, nullptr);
                rendu::free_device_memory(c, t.memory);
            }
            mf::gpu::destroy_pipelines(c, set_);
        }
        LavapipeTest::TearDown();
    }

    void write(const rendu::Tampon& t, std::span<const uint8_t> bytes) {
        auto r = rendu::write_buffer_bytes(t, ctx(), bytes);
        EXPECT_TRUE(r.has_value()) << r.error().chain();
    }
    void write(const rendu::Tampon& t, const std::vector<uint8_t>& bytes) { write(t, std::span(bytes)); }

    // A host-visible buffer the fixture frees at the end; none (and a failure) when it cannot be made.
    std::optional<rendu::Tampon> kept_buffer(uint64_t size, VkBufferUsageFlags usage) {
        auto b = rendu::create_buffer(ctx(), size, usage, 6);
        EXPECT_TRUE(b.has_value());
        if (!b) return std::nullopt;
        buffers_.push_back(*b);
        return *b;
    }
    // A kept vertex buffer holding `vertices`.
    std::optional<rendu::Tampon> vertex_buffer(const std::vector<mf::gpu::TerrainVertex>& vertices) {
        auto b = kept_buffer(vertices.size() * sizeof vertices[0], VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        if (b) write(*b, bytes_of(vertices));
        return b;
    }

    void make_descriptors() {
        auto& c = ctx();
        VkSamplerCreateInfo sampler_info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        sampler_info.magFilter = sampler_info.minFilter = VK_FILTER_NEAREST;
        sampler_info.addressModeU = sampler_info.addressModeV = sampler_info.addressModeW =
            VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        ASSERT_EQ(vkCreateSampler(c.device, &sampler_info, nullptr, &sampler_), VK_SUCCESS);
        VkImageViewCreateInfo view_info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view_info.image = scene_color_.image;
        view_info.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        view_info.format = mf::gpu::hdr_format;
        view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        ASSERT_EQ(vkCreateImageView(c.device, &view_info, nullptr, &array_view_), VK_SUCCESS);

        const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 4},
                                              {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 12}};
        VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        pool_info.maxSets = 1;
        pool_info.poolSizeCount = 3;
        pool_info.pPoolSizes = sizes;
        ASSERT_EQ(vkCreateDescriptorPool(c.device, &pool_info, nullptr, &pool_), VK_SUCCESS);
        VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        alloc.descriptorPool = pool_;
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &set_.set_layout;
        ASSERT_EQ(vkAllocateDescriptorSets(c.device, &alloc, &ds_), VK_SUCCESS);

        std::vector<VkDescriptorBufferInfo> buffer_infos;
        std::vector<VkDescriptorImageInfo> image_infos;
        buffer_infos.reserve(17);
        image_infos.reserve(17);
        std::vector<VkWriteDescriptorSet> writes;
        const auto read_only = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        for (const auto& b : mf::gpu::descriptor_bindings()) {
            VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            w.dstSet = ds_;
            w.dstBinding = b.binding;
            w.descriptorCount = 1;
            w.descriptorType = b.type;
            if (b.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER) {
                VkImageView view = array_view_;  // the page arrays
                if (b.binding == 3) view = scene_color_.view;
                if (b.binding == 2 || b.binding == 4 || b.binding == 6) view = scene_depth_.view;
                image_infos.push_back({sampler_, view, read_only});
                w.pImageInfo = &image_infos.back();
            } else {
                VkBuffer buf = b.binding == 0    ? frame_.buffer
                               : b.binding == 8  ? cells_.buffer
                               : b.binding == 9  ? meter_.buffer
                               : b.binding == 12 ? poses_.buffer
                                                 : weather_.buffer;
                buffer_infos.push_back({buf, 0, VK_WHOLE_SIZE});
                w.pBufferInfo = &buffer_infos.back();
            }
            writes.push_back(w);
        }
        vkUpdateDescriptorSets(c.device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    }

    // The painted material pages, as the renderer loads them, behind the tiles binding (the
    // other page arrays stay views of the scene image).
    void use_material_pages() {
        auto& c = ctx();
        const std::array<std::span<const uint8_t>, 2> strips{mf::gpu::embedded_material_strip(0),
                                                             mf::gpu::embedded_material_strip(1)};
        auto pages =
            mf::gpu::load_png_page_array(strips, mf::gpu::kMaterialPageEdge, mf::gpu::kMaterialPagesPerStrip);
        ASSERT_TRUE(pages.has_value()) << pages.error().chain();
        auto made =
            mf::gpu::create_sampled_array(c, mf::gpu::kMaterialPageEdge, 2 * mf::gpu::kMaterialPagesPerStrip,
                                          VK_FORMAT_R8G8B8A8_SRGB, pages->bytes, pages->regions);
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        material_pages_ = *made;
        const VkDescriptorImageInfo info{material_pages_.sampler, material_pages_.view,
                                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = ds_;
        w.dstBinding = mf::gpu::tiles_binding;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(c.device, 1, &w, 0, nullptr);
    }

    // A uniform scene colour and scene depth (0.18 grey at depth 0.5 by default), ready to be sampled.
    void record_scene(VkCommandBuffer cmd, float grey_level = 0.18f, float scene_depth = 0.5f) {
        constexpr auto color_aspect = VK_IMAGE_ASPECT_COLOR_BIT;
        constexpr auto depth_aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
        image_barrier(cmd, scene_color_.image, color_aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        const VkClearColorValue grey{{grey_level, grey_level, grey_level, 1.0f}};
        const VkImageSubresourceRange color_range{color_aspect, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, scene_color_.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &grey, 1,
                             &color_range);
        image_barrier(cmd, scene_color_.image, color_aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        image_barrier(cmd, scene_depth_.image, depth_aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        const VkClearDepthStencilValue half{scene_depth, 0};
        const VkImageSubresourceRange depth_range{depth_aspect, 0, 1, 0, 1};
        vkCmdClearDepthStencilImage(cmd, scene_depth_.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &half, 1,
                                    &depth_range);
        image_barrier(cmd, scene_depth_.image, depth_aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        image_barrier(cmd, depth_copy_.image, depth_aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
        image_barrier(cmd, display_.image, color_aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        image_barrier(cmd, hdr_.image, color_aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }

    // Ends the rendering begun into the HDR target and copies the target into `buffer`.
    void end_and_copy_hdr(VkCommandBuffer cmd, VkBuffer buffer) {
        end_and_copy(cmd, hdr_.image, target_size, buffer);
    }

    // Ends the rendering begun into `image` (`size` square) and copies the image into `buffer`.
    void end_and_copy(VkCommandBuffer cmd, VkImage image, uint32_t size, VkBuffer buffer) {
        vkCmdEndRendering(cmd);
        image_barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {size, size, 1};
        vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
        memory_barrier(cmd);
    }

    // Dynamic rendering into `color` (none for depth only) with the depth copy, cleared to `depth`.
    void begin(VkCommandBuffer cmd, const rendu::CibleRendu* color, float depth,
               VkClearColorValue clear = {}) {
        begin_on(cmd, color, depth_copy_.view, target_size, depth, clear);
    }

    // The same over any `depth_view`, the render area `size` square.
    void begin_on(VkCommandBuffer cmd, const rendu::CibleRendu* color, VkImageView depth_view, uint32_t size,
                  float depth, VkClearColorValue clear = {}) {
        VkRenderingAttachmentInfo color_att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        if (color) {
            color_att.imageView = color->view;
            color_att.clearValue.color = clear;
            color_att.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            color_att.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
            color_att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        }
        VkRenderingAttachmentInfo depth_att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        depth_att.imageView = depth_view;
        depth_att.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth_att.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        depth_att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        depth_att.clearValue.depthStencil = {depth, 0};
        VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
        rendering.renderArea = {{0, 0}, {size, size}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = color ? 1 : 0;
        rendering.pColorAttachments = color ? &color_att : nullptr;
        rendering.pDepthAttachment = &depth_att;
        vkCmdBeginRendering(cmd, &rendering);
        const VkViewport viewport{0, 0, float(size), float(size), 0, 1};
        const VkRect2D scissor{{0, 0}, {size, size}};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        vkCmdSetScissor(cmd, 0, 1, &scissor);
    }

    void copy_display_out(VkCommandBuffer cmd) {
        image_barrier(cmd, display_.image, VK_IMAGE_ASPECT_COLOR_BIT,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {target_size, target_size, 1};
        vkCmdCopyImageToBuffer(cmd, display_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback_.buffer, 1,
                               &region);
        memory_barrier(cmd);
    }

    // The whole display pipeline over the display target, copied out to the readback buffer.
    void record_display(VkCommandBuffer cmd) {
        begin(cmd, &display_, 0.0f);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.display);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0, nullptr);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        vkCmdEndRendering(cmd);
        copy_display_out(cmd);
    }

    // Draws `count` vertices through `pipeline` into `colour` over `depth` (both `size` square and
    // cleared, the depth to 0) after the grey scene, and copies the colour into `out`.
    void draw_square(VkCommandBuffer cmd, VkPipeline pipeline, const rendu::CibleRendu& colour,
                     const rendu::CibleRendu& depth, uint32_t size, VkBuffer vertices, uint32_t count,
                     VkBuffer out) {
        record_scene(cmd);
        image_barrier(cmd, colour.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        image_barrier(cmd, depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
        begin_on(cmd, &colour, depth.view, size, 0.0f);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0, nullptr);
        const mf::gpu::Draw draw{0u};
        vkCmdPushConstants(cmd, set_.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof draw, &draw);
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &vertices, &zero);
        vkCmdDraw(cmd, count, 1, 0, 0);
        end_and_copy(cmd, colour.image, size, out);
    }

    void dispatch_exposure(VkCommandBuffer cmd) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, set_.exposure);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, set_.layout, 0, 1, &ds_, 0, nullptr);
        vkCmdDispatch(cmd, 1, 1, 1);
        memory_barrier(cmd);
    }

    // Runs the exposure pass once over a uniform scene from the given meter start; answers `measured`.
    std::array<float, 4> measure(const mf::gpu::Frame& frame, std::array<float, 4> start, float grey_level,
                                 float scene_depth) {
        write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
        write(meter_, std::span(reinterpret_cast<const uint8_t*>(start.data()), sizeof start));
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            record_scene(cmd, grey_level, scene_depth);
            dispatch_exposure(cmd);
        });
        EXPECT_TRUE(ran.has_value()) << ran.error().chain();
        std::array<float, 4> out{};
        auto bytes = rendu::read_buffer_bytes(meter_, ctx(), 16);
        EXPECT_TRUE(bytes.has_value());
        if (bytes) std::memcpy(out.data(), bytes->data(), 16);
        return out;
    }

    mf::gpu::PipelineSet set_;
    std::vector<rendu::Tampon> buffers_;
    std::vector<rendu::CibleRendu> targets_;
    rendu::Tampon frame_, cells_, weather_, meter_, poses_, vertices_, readback_;
    rendu::CibleRendu scene_color_, scene_depth_, depth_copy_, display_, hdr_;
    VkSampler sampler_ = VK_NULL_HANDLE;
    VkImageView array_view_ = VK_NULL_HANDLE;
    mf::gpu::SampledArray material_pages_;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkDescriptorSet ds_ = VK_NULL_HANDLE;
};

float smooth_step(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float mix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}

// What the exposure pass measures over a scene of one grey level and one depth: every sample falls
// in one histogram bin, so the percentile window's mean is that bin's centre.
struct UniformMeasurement {
    float scene_ev;
    float goal;
    float count;
};

UniformMeasurement uniform_measurement(float grey_level, float scene_depth, const mf::gpu::Frame& frame) {
    constexpr float bins_per_stop = 7.1111f;
    const float y = grey_level * 0.2126f + grey_level * 0.7152f + grey_level * 0.0722f;
    const float bin =
        std::trunc(std::clamp((std::log2(std::max(y, 6.1e-5f)) + 14.0f) * bins_per_stop, 0.0f, 127.0f));
    float n = 0.0f;
    for (int k = 0; k < 32 * 24; ++k) {
        const float u = (float(k % 32) + 0.5f) / 32.0f;
        const float v = (float(k / 32) + 0.5f) / 24.0f;
        const float a = std::hypot((u - 0.5f) * 1.55f, (v - 0.54f) * 1.3f);
        n += scene_depth == 0.0f ? 1.0f : std::trunc(9.0f - 6.0f * smooth_step(0.03f, 0.9f, a));
    }
    const float ev = (bin + 0.5f) / bins_per_stop - 14.0f;
    const float day = smooth_step(-0.17f, 0.19f, frame.sun.y);
    const float overcast = smooth_step(0.38f, 1.0f, frame.weather.x);
    const float gray = mix(0.062f, 0.218f, day) * mix(1.0f, 0.71f, overcast * day);
    const float lower = mix(-0.4f, 0.25f, day);
    const float upper = mix(1.72f, 1.69f, day) - day * (0.31f * overcast + 0.15f * frame.weather.w);
    return {ev, std::clamp(std::log2(gray) - ev, lower, upper), n};
}

// A flat square of ground (2 half across, at height y) facing up, as triangles of terrain
// vertices with the given tile and value; `both_faces` adds the same square wound the other way.
std::vector<mf::gpu::TerrainVertex> ground_sheet(float half, float y, uint32_t tile, float value,
                                                 bool both_faces) {
    std::vector<mf::gpu::TerrainVertex> sheet;
    for (int order = 0; order < (both_faces ? 2 : 1); ++order)
        for (int corner : order == 0 ? std::array{0, 1, 2, 0, 2, 3} : std::array{0, 2, 1, 0, 3, 2}) {
            mf::world::MeshVertex v;
            v.x = corner == 1 || corner == 2 ? half : -half;
            v.y = y;
            v.z = corner >= 2 ? half : -half;
            v.ny = 1.0f;
            v.tile = tile;
            v.value = value;
            sheet.push_back(mf::gpu::pack_terrain_vertex(v));
        }
    return sheet;
}

mf::gpu::Frame exposure_frame(float sun_y, glm::vec4 weather, glm::vec4 camera_light, float tone_z) {
    mf::gpu::Frame frame{};
    frame.view_projection = glm::mat4(1.0f);
    frame.sun = glm::vec4(0.0f, sun_y, 0.0f, 0.32f);
    frame.weather = weather;
    frame.camera_light = camera_light;
    frame.tone = glm::vec4(1.0f, 0.0f, tone_z, 0.0f);
    return frame;
}

// The display's triangle leaves each pixel's scene depth in the pass's depth target bit for bit,
// whatever the depth the target held (the water and glass after it test against it): the sky's 0,
// the far plane's 1, neighbours a last bit apart and values over many octaves, on both sides of
// what the target was cleared to; with a wet lens too, the shader's other way of sampling.
TEST_F(PipelineDraw, DisplayWritesTheSceneDepthAsItIs) {
    constexpr uint32_t n = target_size * target_size;
    std::vector<float> depths(n);
    uint32_t state = 0x9e3779b9u;
    for (uint32_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float unit = 0.5f + float(state >> 8) / float(1u << 25);  // [0.5, 1), a full mantissa
        depths[i] = std::ldexp(unit, -int(i % 31));
    }
    const float cleared = 0.5f;
    const float edges[] = {0.0f,
                           1.0f,
                           cleared,
                           std::nextafter(cleared, 0.0f),
                           std::nextafter(cleared, 1.0f),
                           std::nextafter(1.0f, 0.0f),
                           std::numeric_limits<float>::min()};
    std::copy(std::begin(edges), std::end(edges), depths.begin());
    auto upload = kept_buffer(n * sizeof(float), VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    ASSERT_TRUE(upload.has_value());
    write(*upload, bytes_of(depths));

    for (const float rain : {0.0f, 1.0f}) {
        SCOPED_TRACE(rain > 0.0f ? "wet lens" : "dry lens");
        mf::gpu::WeatherBlock weather{};
        weather.rain = glm::vec4(rain, 0.0f, 0.0f, 0.0f);
        write(weather_, std::span(reinterpret_cast<const uint8_t*>(&weather), sizeof weather));
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            record_scene(cmd);
            constexpr auto depth_aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
            image_barrier(cmd, scene_depth_.image, depth_aspect, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
            VkBufferImageCopy region{};
            region.imageSubresource = {depth_aspect, 0, 0, 1};
            region.imageExtent = {target_size, target_size, 1};
            vkCmdCopyBufferToImage(cmd, upload->buffer, scene_depth_.image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
            image_barrier(cmd, scene_depth_.image, depth_aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            begin(cmd, &display_, cleared);
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.display);
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0,
                                    nullptr);
            vkCmdDraw(cmd, 3, 1, 0, 0);
            vkCmdEndRendering(cmd);
            image_barrier(cmd, depth_copy_.image, depth_aspect, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            vkCmdCopyImageToBuffer(cmd, depth_copy_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   readback_.buffer, 1, &region);
            memory_barrier(cmd);
        });
        ASSERT_TRUE(ran.has_value()) << ran.error().chain();
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), n * sizeof(float));
        ASSERT_TRUE(bytes.has_value());
        std::vector<float> written(n);
        std::memcpy(written.data(), bytes->data(), n * sizeof(float));
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(written[i]), std::bit_cast<uint32_t>(depths[i]))
                << "pixel " << i % target_size << "," << i / target_size << ": " << written[i] << " for "
                << depths[i];
    }
}

// A uniform grey scene is measured by the exposure pass and turned into an even display image.
TEST_F(PipelineDraw, ExposureAndDisplayRunOnAGreyScene) {
    auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        record_scene(cmd);
        dispatch_exposure(cmd);
        record_display(cmd);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error().chain();

    auto measured_bytes = rendu::read_buffer_bytes(meter_, ctx(), 16);
    ASSERT_TRUE(measured_bytes.has_value());
    float measured[4];
    std::memcpy(measured, measured_bytes->data(), 16);
    // The all-zero frame is at sunset (sun y = 0, day = 0.458) under a clear sky: 0.18 grey lies in the
    // bin centred at -2.539 stops, above that hour's grey, so the goal is held at its lower bound
    // mix(-0.4, 0.25, day) = -0.102. The first measurement takes the goal as it is.
    mf::gpu::Frame zero_frame{};
    const auto expected = uniform_measurement(0.18f, 0.5f, zero_frame);
    EXPECT_NEAR(expected.goal, -0.102f, 0.001f);
    EXPECT_NEAR(measured[0], std::exp2(expected.goal), 1e-3f);
    EXPECT_NEAR(measured[0], 0.9317f, 1e-3f);
    EXPECT_NEAR(measured[1], std::exp2(expected.scene_ev), 1e-4f);
    EXPECT_NEAR(measured[2], expected.goal, 1e-4f);
    // Centre-weighted ground samples count 3 to 9 times each.
    EXPECT_NEAR(measured[3], expected.count, 12.0f);
    EXPECT_GT(measured[3], 3.0f * 768.0f);
    EXPECT_LT(measured[3], 9.0f * 768.0f);

    auto pixels = rendu::read_buffer_bytes(readback_, ctx(), target_size * target_size * 4);
    ASSERT_TRUE(pixels.has_value());
    const uint8_t* p = pixels->data();
    EXPECT_GT(p[0], 40);
    EXPECT_LT(p[0], 220);
    // A grey stays grey, and the dither before quantisation spreads the level over neighbouring
    // 8-bit steps (an undithered smooth gradient shows bands): at least two levels, each on a good
    // share of the pixels, none more than one step from the others.
    std::map<int, int> levels;
    for (size_t i = 0; i < pixels->size(); i += 4) {
        ASSERT_EQ(p[i + 3], 255) << "pixel " << i / 4;
        ASSERT_EQ(p[i], p[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(p[i], p[i + 2]) << "pixel " << i / 4;
        ++levels[p[i]];
    }
    ASSERT_GE(levels.size(), 2u);
    EXPECT_LE(levels.rbegin()->first - levels.begin()->first, 2);
    int shared = 0;
    for (const auto& [level, count] : levels)
        if (count >= int(target_size * target_size) / 6) ++shared;
    EXPECT_GE(shared, 2);
}

// The display scales the scene by the measured exposure, and by 1 - 0.05 (1 - sky) with the sky
// light of the eye's light-field cell while the field is in use: each case draws as its scene already
// scaled so, with no measurement and the eye in the open, to within one 8-bit step of rounding.
TEST_F(PipelineDraw, TheDisplayTakesTheMeasuredExposureAndTheSkyLightAtTheEye) {
    // Cell words: unit bounce bytes, then the sky byte; all ones is an opaque cell (open sky).
    constexpr uint32_t opaque = 0xFFFFFFFFu, no_sky = 0x00000000u, half_sky = 0x80000000u;
    auto display = [&](float grey, float measured, uint32_t eye_cell, float field_share) {
        mf::gpu::Frame frame{};
        frame.view_projection = glm::mat4(1.0f);
        frame.eye_time = glm::vec4(0.5f, 0.5f, 0.5f, 0.0f);
        frame.globe.w = field_share;
        write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
        std::vector<uint8_t> cells(64, 0xff);
        std::memcpy(cells.data(), &eye_cell, sizeof eye_cell);
        write(cells_, cells);
        const std::array<float, 4> meter{measured, 0.0f, 0.0f, 0.0f};
        write(meter_, std::span(reinterpret_cast<const uint8_t*>(meter.data()), sizeof meter));
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            record_scene(cmd, grey);
            record_display(cmd);
        });
        EXPECT_TRUE(ran.has_value()) << ran.error().chain();
        auto pixels = rendu::read_buffer_bytes(readback_, ctx(), target_size * target_size * 4);
        EXPECT_TRUE(pixels.has_value());
        return pixels.value_or(std::vector<uint8_t>{});
    };
    // The largest step between two pictures and their mean level difference.
    auto apart = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int most = 0;
        double sum = 0.0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
            sum += double(a[i]) - double(b[i]);
        }
        return std::pair{most, sum / double(std::max<size_t>(a.size(), 1))};
    };
    struct Case {
        const char* name;
        float grey, measured;
        uint32_t eye_cell;
        float field_share;
        float as_grey;  // the scene that draws alike with no measurement and the eye in the open
    };
    const Case cases[] = {
        {"twice the exposure", 0.09f, 2.0f, opaque, 1.0f, 0.18f},
        {"a quarter of the exposure", 0.4f, 0.25f, opaque, 1.0f, 0.1f},
        {"no sky at the eye", 0.18f, 0.0f, no_sky, 1.0f, 0.18f * 0.95f},
        {"half the sky at the eye", 0.18f, 0.0f, half_sky, 1.0f, 0.18f * (1.0f - 0.05f * (127.0f / 255.0f))},
        {"no sky at the eye, field off", 0.18f, 0.0f, no_sky, 0.0f, 0.18f},
        {"the eye in the open", 0.18f, 0.0f, 0xFF000000u, 1.0f, 0.18f},
        {"both", 0.09f, 2.0f, no_sky, 1.0f, 0.18f * 0.95f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = display(c.grey, c.measured, c.eye_cell, c.field_share);
        const auto alike = display(c.as_grey, 0.0f, opaque, 1.0f);
        ASSERT_EQ(drawn.size(), size_t(target_size * target_size * 4));
        const auto [most, mean] = apart(drawn, alike);
        EXPECT_LE(most, 1);
        EXPECT_LT(std::abs(mean), 0.3);
    }
    // The eye's twentieth is several steps on a mid grey, so the comparison sees it.
    EXPECT_GT(apart(display(0.18f, 0.0f, opaque, 1.0f), display(0.18f * 0.95f, 0.0f, opaque, 1.0f)).second,
              1.5);
}

// The sky is scaled by 1 - 0.1 (1 - sky) with the sky light of the eye's light-field cell.
TEST_F(PipelineDraw, TheSkyTakesTheSkyLightAtTheEye) {
    auto sky = [&](uint32_t eye_cell) {
        mf::gpu::Frame frame{};
        frame.view_projection = glm::mat4(1.0f);
        frame.inverse_view_projection = glm::mat4(1.0f);
        frame.eye_time = glm::vec4(0.5f, 0.5f, 0.5f, 0.0f);
        frame.globe.w = 1.0f;
        for (glm::vec4& v : frame.sky_view)
            v = glm::vec4(0.5f, 0.25f, 2.0f, 0.0f);
        write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
        std::vector<uint8_t> cells(64, 0xff);
        std::memcpy(cells.data(), &eye_cell, sizeof eye_cell);
        write(cells_, cells);
        std::vector<float> out;
        auto readback = kept_buffer(target_size * target_size * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        if (!readback) return out;
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            record_scene(cmd);
            begin(cmd, &hdr_, 0.0f);
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.sky);
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0,
                                    nullptr);
            vkCmdDraw(cmd, 3, 1, 0, 0);
            end_and_copy_hdr(cmd, readback->buffer);
        });
        EXPECT_TRUE(ran.has_value()) << ran.error().chain();
        auto pixels = rendu::read_buffer_bytes(*readback, ctx(), target_size * target_size * 8);
        EXPECT_TRUE(pixels.has_value());
        if (!pixels) return out;
        for (size_t i = 0; i + 1 < pixels->size(); i += 2) {
            uint16_t h;
            std::memcpy(&h, pixels->data() + i, 2);
            out.push_back(glm::unpackHalf1x16(h));
        }
        return out;
    };
    const auto open = sky(0xFFFFFFFFu);
    ASSERT_EQ(open.size(), size_t(target_size * target_size * 4));
    for (size_t i = 0; i < open.size(); i += 4) {
        ASSERT_NEAR(open[i], 0.5f, 1e-3f) << "pixel " << i / 4;
        ASSERT_NEAR(open[i + 2], 2.0f, 2e-3f) << "pixel " << i / 4;
    }
    for (const auto& [word, factor] :
         {std::pair{0x00000000u, 0.9f}, std::pair{0x80000000u, 0.9f + 0.1f * (128.0f / 255.0f)},
          std::pair{0xFF102030u, 1.0f}}) {
        SCOPED_TRACE(word);
        const auto shaded = sky(word);
        ASSERT_EQ(shaded.size(), open.size());
        for (size_t i = 0; i < open.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(shaded[i + k], open[i + k] * factor, open[i + k] * 1e-3f) << "pixel " << i / 4;
    }
}

// The exposure pass from a given meter state: the first measurement and camera cuts jump to the goal,
// darkening and brightening close half the gap in ln 2 / 2.5 and ln 2 / 1.05 seconds in the
// normal frame (lighting control 0), and lighting control frames and the lighting diagnostics keep
// an existing measurement.
TEST_F(PipelineDraw, ExposureAdaptsTowardTheGoal) {
    const float ln2 = std::log(2.0f);
    const glm::vec4 clear{0.25f, 0.0f, 0.0f, 0.0f};
    const glm::vec4 storm{1.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        float sun_y;
        glm::vec4 weather;
        glm::vec4 camera_light;  // z: time step, w: lighting control (0 normal)
        float tone_z;
        float grey_level;
        float scene_depth;
        float start_offset;  // start exposure in stops relative to the goal
        float start_count;   // the start meter's w
        float expected_offset;
        bool held;
    };
    const Case cases[] = {
        {"first measurement", 1.0f, clear, {0, 0, 0.5f, 0}, 1.0f, 0.18f, 0.5f, 3.0f, 0.0f, 0.0f, false},
        {"camera cut", 1.0f, clear, {0, 0, 0.0f, 0}, 1.0f, 0.18f, 0.5f, 2.0f, 100.0f, 0.0f, false},
        {"darkening", 1.0f, clear, {0, 0, ln2 / 2.5f, 0}, 1.0f, 0.18f, 0.5f, 1.0f, 100.0f, 0.5f, false},
        {"brightening", 1.0f, clear, {0, 0, ln2 / 1.05f, 0}, 1.0f, 0.18f, 0.5f, -1.0f, 100.0f, -0.5f, false},
        {"dark scene in a storm", 1.0f, storm, {0, 0, 0.0f, 0}, 1.0f, 0.002f, 0.5f, 0.0f, 0.0f, 0.0f, false},
        {"night sky", -1.0f, clear, {0, 0, 0.0f, 0}, 1.0f, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"control 2 holds", 1.0f, clear, {0, 0, 0.0f, 2}, 1.0f, 0.18f, 0.5f, 1.0f, 100.0f, 1.0f, true},
        {"control 5 holds", 1.0f, clear, {0, 0, 0.5f, 5}, 1.0f, 0.18f, 0.5f, 1.0f, 100.0f, 1.0f, true},
        {"control 2, first", 1.0f, clear, {0, 0, 0.0f, 2}, 1.0f, 0.18f, 0.5f, 1.0f, 0.0f, 0.0f, false},
        {"light diag 2 holds", 1.0f, clear, {0, 0, 0.0f, 0}, 5.0f, 0.18f, 0.5f, 1.0f, 100.0f, 1.0f, true},
        {"light diag 1 measures", 1.0f, clear, {0, 0, 0.0f, 0}, 3.0f, 0.18f, 0.5f, 1.0f, 100.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = exposure_frame(c.sun_y, c.weather, c.camera_light, c.tone_z);
        const auto expected = uniform_measurement(c.grey_level, c.scene_depth, frame);
        const std::array<float, 4> start{std::exp2(expected.goal + c.start_offset), 0.5f, 7.0f,
                                         c.start_count};
        const auto m = measure(frame, start, c.grey_level, c.scene_depth);
        if (c.held) {
            EXPECT_EQ(m, start);
            continue;
        }
        EXPECT_NEAR(std::log2(m[0]), expected.goal + c.expected_offset, 1e-3f);
        EXPECT_NEAR(m[1], std::exp2(expected.scene_ev), 1e-4f * std::exp2(expected.scene_ev));
        EXPECT_NEAR(m[2], expected.goal, 1e-4f);
        EXPECT_NEAR(m[3], expected.count, 12.0f);
    }
    // The dark scenes reach the goal's ceiling: lowered by a storm at noon, 1.72 at night.
    const auto storm_goal = uniform_measurement(0.002f, 0.5f, exposure_frame(1.0f, storm, {}, 1.0f)).goal;
    EXPECT_NEAR(storm_goal, 1.69f - 0.31f - 0.15f, 1e-4f);
    const auto night = uniform_measurement(0.01f, 0.0f, exposure_frame(-1.0f, clear, {}, 1.0f));
    EXPECT_NEAR(night.goal, 1.72f, 1e-4f);
    EXPECT_EQ(night.count, 768.0f) << "every sky sample weighs 1";
}

// Terrain and model surface codes overlap: every tile code a block face uses, drawn as terrain,
// must come out lit (a code taken for a model part finds no model page and is discarded, leaving
// the clear colour, as the summits' snow and granite once did).
TEST_F(PipelineDraw, EveryTerrainTileCodeIsDrawnAsTerrain) {
    std::set<uint32_t> codes;
    for (std::size_t b = 0; b < mf::world::kBlockCount; ++b)
        for (int axis = 0; axis < 3; ++axis)
            for (int sign : {-1, 1})
                codes.insert(mf::world::block_face_tile(mf::world::Block(b), axis, sign));
    ASSERT_LE(codes.size(), std::size_t{target_size * target_size});
    ASSERT_TRUE(codes.contains(96)) << "the snow code the summits use";
    use_material_pages();
    ASSERT_FALSE(HasFatalFailure());

    // One pixel-sized quad per code, both windings, at depth 0.5 under the identity camera.
    std::vector<mf::gpu::TerrainVertex> quads;
    std::vector<uint32_t> pixel_of;
    const float step = 2.0f / float(target_size);
    for (uint32_t code : codes) {
        const uint32_t pixel = uint32_t(pixel_of.size());
        pixel_of.push_back(pixel);
        const float x0 = -1.0f + step * float(pixel % target_size);
        const float y0 = -1.0f + step * float(pixel / target_size);
        const float xs[4] = {x0, x0 + step, x0 + step, x0};
        const float ys[4] = {y0, y0, y0 + step, y0 + step};
        for (int order : {0, 1}) {
            for (int corner : order == 0 ? std::array{0, 1, 2, 0, 2, 3} : std::array{0, 2, 1, 0, 3, 2}) {
                mf::world::MeshVertex v;
                v.x = xs[corner];
                v.y = ys[corner];
                v.z = 0.5f;
                v.ny = 1.0f;
                v.u = corner == 1 || corner == 2 ? 1.0f : 0.0f;
                v.v = corner >= 2 ? 1.0f : 0.0f;
                v.tile = code;
                v.value = -float(1 + 255 + 256 * 255);  // full shade and sky, no depth
                quads.push_back(mf::gpu::pack_terrain_vertex(v));
            }
        }
    }
    auto vertices = vertex_buffer(quads);
    auto readback = kept_buffer(target_size * target_size * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    ASSERT_TRUE(vertices.has_value() && readback.has_value());

    const VkClearColorValue clear{{1.0f, 0.0f, 1.0f, 1.0f}};
    auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        record_scene(cmd);
        begin(cmd, &hdr_, 0.0f, clear);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.terrain);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0, nullptr);
        const mf::gpu::Draw draw{0u};
        vkCmdPushConstants(cmd, set_.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof draw, &draw);
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &vertices->buffer, &zero);
        vkCmdDraw(cmd, uint32_t(quads.size()), 1, 0, 0);
        end_and_copy_hdr(cmd, readback->buffer);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error().chain();
    auto pixels = rendu::read_buffer_bytes(*readback, ctx(), target_size * target_size * 8);
    ASSERT_TRUE(pixels.has_value());
    // Half floats 1, 0, 1, 1: the clear colour where nothing was drawn.
    const std::array<uint16_t, 4> cleared{0x3c00, 0x0000, 0x3c00, 0x3c00};
    auto pixel = [&](uint32_t i) {
        std::array<uint16_t, 4> h;
        std::memcpy(h.data(), pixels->data() + 8 * i, 8);
        return h;
    };
    if (codes.size() < target_size * target_size) {
        ASSERT_EQ(pixel(target_size * target_size - 1), cleared);
    }
    // Lit: no channel zero, negative, infinite or NaN (the water codes 20, 27 and 28 are also the
    // water, iron ore and slate tiles; read as water data their packed light went negative: black).
    auto lit = [](const std::array<uint16_t, 4>& h) {
        for (int k = 0; k < 3; ++k)
            if (h[k] == 0 || (h[k] & 0x8000) != 0 || (h[k] & 0x7C00) == 0x7C00) return false;
        return true;
    };
    auto code = codes.begin();
    for (uint32_t i = 0; i < codes.size(); ++i, ++code) {
        EXPECT_NE(pixel(pixel_of[i]), cleared) << "tile code " << *code << " was not drawn";
        const auto h = pixel(pixel_of[i]);
        EXPECT_TRUE(lit(h)) << "tile code " << *code << " is not lit: half floats " << std::hex << h[0] << " "
                            << h[1] << " " << h[2] << std::dec;
    }
}

// A model part cut away by its alpha writes no depth: terrain drawn behind it afterwards shows,
// not the clear colour (a discard under forced early fragment tests still wrote the depth).
TEST_F(PipelineDraw, CutModelPartsWriteNoDepth) {
    // The fixture's model vertices carry vertex colour 0, so the whole covering triangle is cut.
    std::vector<mf::gpu::TerrainVertex> behind;
    const float xy[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (int order : {0, 1}) {
        for (int corner : order == 0 ? std::array{0, 1, 2} : std::array{0, 2, 1}) {
            mf::world::MeshVertex v;
            v.x = xy[corner][0];
            v.y = xy[corner][1];
            v.z = 0.25f;  // farther than the model part under reversed depth
            v.ny = 1.0f;
            v.tile = 1;
            v.value = -float(1 + 255 + 256 * 255);
            behind.push_back(mf::gpu::pack_terrain_vertex(v));
        }
    }
    auto vertices = vertex_buffer(behind);
    auto readback = kept_buffer(target_size * target_size * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    ASSERT_TRUE(vertices.has_value() && readback.has_value());

    const VkClearColorValue clear{{1.0f, 0.0f, 1.0f, 1.0f}};
    auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        record_scene(cmd);
        begin(cmd, &hdr_, 0.0f, clear);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0, nullptr);
        const mf::gpu::Draw draw{0u};
        vkCmdPushConstants(cmd, set_.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof draw, &draw);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.models);
        const VkBuffer model_buffers[] = {vertices_.buffer, poses_.buffer};
        const VkDeviceSize offsets[] = {0, 0};
        vkCmdBindVertexBuffers(cmd, 0, 2, model_buffers, offsets);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.terrain);
        vkCmdBindVertexBuffers(cmd, 0, 1, &vertices->buffer, offsets);
        vkCmdDraw(cmd, uint32_t(behind.size()), 1, 0, 0);
        end_and_copy_hdr(cmd, readback->buffer);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error().chain();
    auto pixels = rendu::read_buffer_bytes(*readback, ctx(), target_size * target_size * 8);
    ASSERT_TRUE(pixels.has_value());
    const std::array<uint16_t, 4> cleared{0x3c00, 0x0000, 0x3c00, 0x3c00};
    int cleared_pixels = 0;
    for (uint32_t i = 0; i < target_size * target_size; ++i) {
        std::array<uint16_t, 4> h;
        std::memcpy(h.data(), pixels->data() + 8 * i, 8);
        cleared_pixels += h == cleared;
    }
    EXPECT_EQ(cleared_pixels, 0) << "the cut model part hid the terrain behind it";
}

// The cloud decks' shadow worked out on the CPU from the decks' description: slabs at 560 (108
// deep, clouds about 150 across), 700 (48, 420), 780 (120, 2600) and 950 (10, 3200) under a space
// start of 1000, two octaves of a hashed value noise each, the altocumulus open from a cover of
// 0.375 and the mantle from 0.5; a closed sky takes half the sunlight.
float cell_hash(float x, float y) {
    uint32_t h = (uint32_t(int32_t(x)) * 0x8da6b343u) ^ (uint32_t(int32_t(y)) * 0xd8163841u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

float value_noise(glm::vec2 p, float salt) {
    const glm::vec2 i = glm::floor(p), f = p - i, o{salt * 37.0f, salt * 91.0f};
    const glm::vec2 u = f * f * (3.0f - 2.0f * f);
    const glm::vec2 c = i + o;
    const float a = cell_hash(c.x, c.y), b = cell_hash(c.x + 1.0f, c.y);
    const float d = cell_hash(c.x, c.y + 1.0f), e = cell_hash(c.x + 1.0f, c.y + 1.0f);
    return mix(mix(a, b, u.x), mix(d, e, u.x), u.y);
}

float deck_share(glm::vec3 p, glm::vec3 sun, float base, float top, float size, float salt, float cover,
                 float opacity) {
    if (cover <= 0.0f) return 0.0f;
    const float a = (base - p.y) / sun.y, b = (top - p.y) / sun.y;
    const float t0 = std::max(std::min(a, b), 0.0f), t1 = std::min(std::max(a, b), 30000.0f);
    if (t1 <= t0) return 0.0f;
    const glm::vec3 mid = p + sun * (0.5f * (t0 + t1));
    const glm::vec2 q = glm::vec2(mid.x, mid.z) / size;
    const float n = 0.65f * value_noise(q, salt) + 0.35f * value_noise(q * 2.7f + 5.3f, salt + 1.0f);
    const float edge = 0.74f - 0.64f * cover;
    const float thick = 1.0f - std::exp(-(t1 - t0) / std::max(top - base, 1.0f) * 6.0f);
    const float far = 1.0f - smooth_step(12000.0f, 30000.0f, 0.5f * (t0 + t1));
    return smooth_step(edge, edge + 0.08f, n) * thick * far * opacity;
}

float cloud_sunlight(glm::vec3 p, glm::vec3 sun, float cover) {
    const float c = deck_share(p, sun, 560.0f, 668.0f, 150.0f, 24.0f, cover, 1.0f);
    const float a =
        deck_share(p, sun, 700.0f, 748.0f, 420.0f, 3.0f, std::clamp(cover * 1.6f - 0.6f, 0.0f, 1.0f), 0.85f);
    const float m =
        deck_share(p, sun, 780.0f, 900.0f, 2600.0f, 6.0f, std::clamp(cover * 2.0f - 1.0f, 0.0f, 1.0f), 1.0f);
    const float r = deck_share(p, sun, 950.0f, 960.0f, 3200.0f, 9.0f, cover, 0.35f);
    return 1.0f - 0.5f * (1.0f - (1.0f - c) * (1.0f - a) * (1.0f - m) * (1.0f - r));
}

// Three kilometres of flat ground seen from straight above at noon under the decks: the sunlit
// share of each pixel (its colour over the colour under a clear sky) follows the decks the cover
// opens, the cumulus and the cirrus from any cover, the altocumulus and the mantle as it grows.
TEST_F(PipelineDraw, CloudShadowOnTheGroundFollowsTheOpenDecks) {
    constexpr uint32_t size = 64;
    constexpr float half = 1500.0f, ground = 62.0f;
    auto& c = ctx();
    auto colour = rendu::create_render_target(c, size, size, mf::gpu::hdr_format, false);
    auto depth = rendu::create_render_target(c, size, size, VK_FORMAT_D32_SFLOAT, true);
    ASSERT_TRUE(colour.has_value() && depth.has_value());
    targets_.push_back(*colour);
    targets_.push_back(*depth);
    const std::vector<mf::gpu::TerrainVertex> sheet =
        ground_sheet(half, ground, 1, -float(1 + 255 + 256 * 255), true);
    auto vertices = vertex_buffer(sheet);
    auto readback = kept_buffer(size * size * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    ASSERT_TRUE(vertices.has_value() && readback.has_value());

    const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, 0.9f, 0.2f));
    // The red channel of every pixel under `cover`.
    auto draw_under = [&](float cover) {
        mf::gpu::Frame frame{};
        frame.view_projection = glm::mat4(0.0f);
        frame.view_projection[0][0] = 1.0f / half;
        frame.view_projection[2][1] = 1.0f / half;
        frame.view_projection[3][2] = 0.5f;
        frame.view_projection[3][3] = 1.0f;
        // Both shadow maps look elsewhere: every point is outside them, lit.
        for (glm::mat4* m : {&frame.sun_projection, &frame.far_sun_projection}) {
            *m = glm::mat4(0.0f);
            (*m)[3] = glm::vec4(5.0f, 5.0f, 0.0f, 1.0f);
        }
        frame.eye_time = glm::vec4(0.0f, 3000.0f, 0.0f, 0.0f);
        frame.sun = glm::vec4(sun, 0.32f);
        frame.solar_transmittance = glm::vec4(1.0f);
        frame.weather.x = cover;
        frame.camera_light.w = 4.0f;  // no close relief: the sheet's normal stays up
        write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
        auto ran = rendu::run_one_time_commands(c, [&](VkCommandBuffer cmd) {
            draw_square(cmd, set_.terrain, *colour, *depth, size, vertices->buffer, uint32_t(sheet.size()),
                        readback->buffer);
        });
        EXPECT_TRUE(ran.has_value()) << ran.error().chain();
        std::vector<float> red(size * size, 0.0f);
        auto pixels = rendu::read_buffer_bytes(*readback, c, size * size * 8);
        EXPECT_TRUE(pixels.has_value());
        if (!pixels) return red;
        for (uint32_t i = 0; i < size * size; ++i) {
            uint16_t h;
            std::memcpy(&h, pixels->data() + 8 * i, 2);
            red[i] = glm::unpackHalf1x16(h);
        }
        return red;
    };
    const std::vector<float> clear = draw_under(0.0f);
    ASSERT_GT(clear[0], 0.0f);
    for (const float cover : {0.3f, 0.45f, 0.8f}) {
        const std::vector<float> seen = draw_under(cover);
        float worst = 0.0f, shaded = 0.0f;
        for (uint32_t j = 0; j < size; ++j)
            for (uint32_t i = 0; i < size; ++i) {
                const glm::vec3 p{((float(i) + 0.5f) / float(size) * 2.0f - 1.0f) * half, ground,
                                  ((float(j) + 0.5f) / float(size) * 2.0f - 1.0f) * half};
                const float expected = cloud_sunlight(p, sun, cover);
                // The ground's own glow (a fiftieth of its colour) takes no sunlight: the share
                // reads up to 1.5 % high in full shade.
                worst = std::max(worst, std::abs(seen[j * size + i] / clear[j * size + i] - expected));
                shaded += 1.0f - expected;
            }
        EXPECT_LT(worst, 0.03f) << "cover " << cover;
        EXPECT_GT(shaded / float(size * size), 0.02f) << "cover " << cover << ": hardly any cloud";
    }
}

// Whitecaps on a flat sheet of water seen from above: the foam (the alpha the water pass writes)
// must not repeat on a lattice, as a thresholded product of two axis-aligned waves did.
TEST_F(PipelineDraw, WhitecapsDoNotRepeatOnALattice) {
    constexpr uint32_t size = 64;
    auto& c = ctx();
    auto colour = rendu::create_render_target(c, size, size, mf::gpu::offscreen_display_format, false);
    auto depth = rendu::create_render_target(c, size, size, VK_FORMAT_D32_SFLOAT, true);
    ASSERT_TRUE(colour.has_value() && depth.has_value());
    targets_.push_back(*colour);
    targets_.push_back(*depth);

    // A 16-block square of still water at y 62, the camera looking straight down on it.
    constexpr float half = 8.0f;
    mf::gpu::Frame frame{};
    frame.view_projection = glm::mat4(0.0f);
    frame.view_projection[0][0] = 1.0f / half;
    frame.view_projection[2][1] = 1.0f / half;
    frame.view_projection[3][2] = 0.5f;
    frame.view_projection[3][3] = 1.0f;
    frame.eye_time = glm::vec4(0.0f, 100.0f, 0.0f, 0.0f);
    frame.weather.x = 1.0f;
    frame.camera_light.y = 2.0f;  // no vertex waves
    write(frame_, std::span(reinterpret_cast<const uint8_t*>(&frame), sizeof frame));
    // Deep enough (value 2) for no shore foam.
    const std::vector<mf::gpu::TerrainVertex> sheet =
        ground_sheet(half, 62.0f, mf::world::kWaterTile, 2.0f, false);
    auto vertices = vertex_buffer(sheet);
    auto readback = kept_buffer(size * size * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    ASSERT_TRUE(vertices.has_value() && readback.has_value());

    auto ran = rendu::run_one_time_commands(c, [&](VkCommandBuffer cmd) {
        draw_square(cmd, set_.water, *colour, *depth, size, vertices->buffer, uint32_t(sheet.size()),
                    readback->buffer);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error().chain();
    auto pixels = rendu::read_buffer_bytes(*readback, c, size * size * 4);
    ASSERT_TRUE(pixels.has_value());

    // Alpha is 0.85 on open water and rises to 1 with foam.
    std::vector<bool> foam(size * size);
    int foam_count = 0;
    for (uint32_t i = 0; i < size * size; ++i) {
        const uint8_t alpha = (*pixels)[4 * i + 3];
        ASSERT_GE(alpha, 216) << "pixel " << i << " is not water";
        foam[i] = alpha >= 221;
        foam_count += foam[i];
    }
    ASSERT_GE(foam_count, int(size * size) / 100) << "too little foam to judge";
    ASSERT_LE(foam_count, int(size * size) / 2);
    // On a lattice some shift longer than a foam patch carries nearly every foam pixel onto foam
    // (give or take a pixel, as the period is no whole number of pixels).
    std::vector<bool> near_foam(size * size);
    for (int y = 0; y < int(size); ++y)
        for (int x = 0; x < int(size); ++x)
            for (int ny = std::max(0, y - 1); ny <= std::min(int(size) - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(int(size) - 1, x + 1); ++nx)
                    if (foam[ny * size + nx]) near_foam[y * size + x] = true;
    double worst = 0.0;
    for (int dy = -24; dy <= 24; ++dy) {
        for (int dx = -24; dx <= 24; ++dx) {
            if (dx * dx + dy * dy < 36) continue;
            int both = 0, seen = 0;
            for (int y = std::max(0, -dy); y < int(size) - std::max(0, dy); ++y)
                for (int x = std::max(0, -dx); x < int(size) - std::max(0, dx); ++x) {
                    if (!foam[y * size + x]) continue;
                    ++seen;
                    both += near_foam[(y + dy) * size + (x + dx)];
                }
            if (seen >= 20) worst = std::max(worst, double(both) / seen);
        }
    }
    EXPECT_LT(worst, 0.85) << "foam pixels " << foam_count;
}

// Every graphics pipeline draws one covering triangle into targets of its formats: attachment
// formats, vertex inputs and descriptor kinds are checked by the validation layer at each draw.
TEST_F(PipelineDraw, EveryGraphicsPipelineDraws) {
    auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
        record_scene(cmd);
        dispatch_exposure(cmd);
        for (const auto& row : mf::gpu::graphics_pipeline_table()) {
            const rendu::CibleRendu* color = row.color_count == 0 ? nullptr
                                             : row.display_target ? &display_
                                                                  : &hdr_;
            // Camera passes clear to 0 (reversed depth), shadow maps to 1.
            begin(cmd, color, row.color_count == 0 ? 1.0f : 0.0f);
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.*row.slot);
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, set_.layout, 0, 1, &ds_, 0,
                                    nullptr);
            const mf::gpu::Draw draw{row.color_count == 0 ? 1u : 0u};
            vkCmdPushConstants(cmd, set_.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof draw, &draw);
            const VkDeviceSize zero = 0;
            switch (row.vertex_kind) {
                case mf::gpu::VertexKind::None:
                    vkCmdDraw(cmd, 3, 1, 0, 0);
                    break;
                case mf::gpu::VertexKind::Patch:
                    vkCmdBindVertexBuffers(cmd, 0, 1, &vertices_.buffer, &zero);
                    vkCmdDraw(cmd, 48, 1, 0, 0);
                    break;
                case mf::gpu::VertexKind::Terrain:
                case mf::gpu::VertexKind::FarVoxel:
                case mf::gpu::VertexKind::Model: {
                    // The 32-byte records read as 24-byte terrain vertices put corners 2 and 3
                    // off the screen; the point is the draw, not the picture.
                    const VkBuffer bufs[] = {vertices_.buffer, poses_.buffer};
                    const VkDeviceSize offsets[] = {0, 0};
                    const uint32_t n = row.vertex_kind == mf::gpu::VertexKind::Model ? 2 : 1;
                    vkCmdBindVertexBuffers(cmd, 0, n, bufs, offsets);
                    vkCmdDraw(cmd, 3, 1, 0, 0);
                    break;
                }
            }
            vkCmdEndRendering(cmd);
            memory_barrier(cmd);
        }
        copy_display_out(cmd);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error().chain();
    // The display pipeline drew last: an opaque picture of the grey scene.
    auto pixels = rendu::read_buffer_bytes(readback_, ctx(), 4);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ((*pixels)[3], 255);
}

}  // namespace

// The display conversion stops at linear values exactly for targets that encode sRGB on write
// (the preferred swapchain formats); unorm targets (offscreen frames) get encoded bytes.
TEST(PipelineTable, DisplayConversionKnowsWhichTargetsEncodeSrgb) {
    const std::pair<VkFormat, bool> cases[] = {
        {VK_FORMAT_B8G8R8A8_SRGB, true},   {VK_FORMAT_R8G8B8A8_SRGB, true},
        {VK_FORMAT_B8G8R8A8_UNORM, false}, {VK_FORMAT_R8G8B8A8_UNORM, false},
        {mf::gpu::hdr_format, false},      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, false},
    };
    for (const auto& [format, encodes] : cases) {
        EXPECT_EQ(mf::gpu::format_encodes_srgb(format), encodes) << format;
    }
}
