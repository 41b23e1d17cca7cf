#include "gpu/frame/pipeline.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "base/thread.h"
#include "gpu/models/model_instances.h"
#include "rendu/cache_pipelines.h"
#include "rendu/contexte.h"

namespace mf::gpu {
namespace {

// The SPIR-V words, compiled from assets/shaders at build time.
constexpr uint32_t world_vert_spv[] =
#include "shaders/world.vert.inc"
    ;
constexpr uint32_t model_vert_spv[] =
#include "shaders/model.vert.inc"
    ;
constexpr uint32_t grass_vert_spv[] =
#include "shaders/grass.vert.inc"
    ;
constexpr uint32_t fullscreen_vert_spv[] =
#include "shaders/fullscreen.vert.inc"
    ;
constexpr uint32_t world_frag_spv[] =
#include "shaders/world.frag.inc"
    ;
constexpr uint32_t horizon_frag_spv[] =
#include "shaders/horizon.frag.inc"
    ;
constexpr uint32_t sky_frag_spv[] =
#include "shaders/sky.frag.inc"
    ;
constexpr uint32_t glass_frag_spv[] =
#include "shaders/glass.frag.inc"
    ;
constexpr uint32_t front_glass_frag_spv[] =
#include "shaders/front_glass.frag.inc"
    ;
constexpr uint32_t water_frag_spv[] =
#include "shaders/water.frag.inc"
    ;
constexpr uint32_t display_frag_spv[] =
#include "shaders/display.frag.inc"
    ;
constexpr uint32_t exposure_comp_spv[] =
#include "shaders/exposure.comp.inc"
    ;
constexpr uint32_t far_voxel_vert_spv[] =
#include "shaders/far_voxel.vert.inc"
    ;
constexpr uint32_t far_voxel_frag_spv[] =
#include "shaders/far_voxel.frag.inc"
    ;
constexpr uint32_t far_voxel_open_frag_spv[] =
#include "shaders/far_voxel_open.frag.inc"
    ;
constexpr uint32_t horizon_open_frag_spv[] =
#include "shaders/horizon_open.frag.inc"
    ;
constexpr uint32_t shadow_vert_spv[] =
#include "shaders/shadow.vert.inc"
    ;
constexpr uint32_t shadow_far_voxel_vert_spv[] =
#include "shaders/shadow_far_voxel.vert.inc"
    ;
constexpr uint32_t model_frag_spv[] =
#include "shaders/model.frag.inc"
    ;
constexpr uint32_t model_open_frag_spv[] =
#include "shaders/model_open.frag.inc"
    ;
constexpr uint32_t model_glass_frag_spv[] =
#include "shaders/model_glass.frag.inc"
    ;
constexpr uint32_t model_front_glass_frag_spv[] =
#include "shaders/model_front_glass.frag.inc"
    ;

struct EmbeddedModule {
    std::string_view name;
    std::span<const uint32_t> words;
};

constexpr std::array<EmbeddedModule, shader_module_count> embedded_modules{{
    {"world.vert", world_vert_spv},
    {"model.vert", model_vert_spv},
    {"grass.vert", grass_vert_spv},
    {"fullscreen.vert", fullscreen_vert_spv},
    {"world.frag", world_frag_spv},
    {"horizon.frag", horizon_frag_spv},
    {"sky.frag", sky_frag_spv},
    {"glass.frag", glass_frag_spv},
    {"front_glass.frag", front_glass_frag_spv},
    {"water.frag", water_frag_spv},
    {"display.frag", display_frag_spv},
    {"exposure.comp", exposure_comp_spv},
    {"far_voxel.vert", far_voxel_vert_spv},
    {"far_voxel.frag", far_voxel_frag_spv},
    {"far_voxel_open.frag", far_voxel_open_frag_spv},
    {"horizon_open.frag", horizon_open_frag_spv},
    {"shadow.vert", shadow_vert_spv},
    {"shadow_far_voxel.vert", shadow_far_voxel_vert_spv},
    {"model.frag", model_frag_spv},
    {"model_glass.frag", model_glass_frag_spv},
    {"model_front_glass.frag", model_front_glass_frag_spv},
    {"model_open.frag", model_open_frag_spv},
}};

constexpr uint32_t spirv_magic = 0x07230203;

constexpr VkShaderStageFlags vf = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr VkShaderStageFlags fc = VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
constexpr VkShaderStageFlags frag = VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr VkDescriptorType sampled = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
constexpr VkDescriptorType storage = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;

constexpr std::array<BindingDesc, 17> bindings{{
    {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, vf | VK_SHADER_STAGE_COMPUTE_BIT},
    {1, sampled, frag},
    {2, sampled, frag},
    {3, sampled, fc},
    {4, sampled, fc},
    {5, sampled, frag},
    {6, sampled, frag},
    {7, sampled, frag},
    {8, storage, vf},
    {9, storage, vf | VK_SHADER_STAGE_COMPUTE_BIT},
    {10, sampled, frag},
    {13, sampled, vf},
    {14, sampled, frag},
    {17, sampled, frag},
    {15, sampled, frag},
    {16, storage, frag},
    {12, storage, VK_SHADER_STAGE_VERTEX_BIT},
}};

constexpr VkVertexInputBindingDescription patch_bindings[] = {{0, 16, VK_VERTEX_INPUT_RATE_INSTANCE}};
constexpr VkVertexInputAttributeDescription patch_attributes[] = {
    {0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 0},
};

constexpr VkVertexInputBindingDescription terrain_bindings[] = {{0, 24, VK_VERTEX_INPUT_RATE_VERTEX}};
// The world vertex as four words (place bits, normal bytes) and two (texture words, attribute
// bits), which the vertex modules unpack.
constexpr VkVertexInputAttributeDescription terrain_attributes[] = {
    {0, 0, VK_FORMAT_R32G32B32A32_UINT, 0},
    {1, 0, VK_FORMAT_R32G32_UINT, 16},
};

// The far-voxel vertex as four words (position bits, face code / tint / tile bytes) and two
// (in-plane words, packed shade bits), which the vertex modules unpack.
constexpr VkVertexInputAttributeDescription far_voxel_attributes[] = {
    {0, 0, VK_FORMAT_R32G32B32A32_UINT, 0},
    {1, 0, VK_FORMAT_R32G32_UINT, 16},
};

constexpr VkVertexInputBindingDescription model_bindings[] = {
    {0, 24, VK_VERTEX_INPUT_RATE_VERTEX},
    {1, 288, VK_VERTEX_INPUT_RATE_INSTANCE},
};
constexpr VkVertexInputAttributeDescription model_attributes[] = {
    // The shape vertex as four words and two, which the vertex module unpacks.
    {0, 0, VK_FORMAT_R32G32B32A32_UINT, 0},
    {1, 0, VK_FORMAT_R32G32_UINT, 16},
    {5, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 0},
    {6, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 16},
    {7, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 32},
    {8, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 48},
    {9, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 64},
    // The tags (packed material, shape, sway bits, footing tag), then words 0-23 of the part
    // record's neighbour area: a footing's packed field or the first neighbour matrix (the bits
    // of its floats).
    {10, 1, VK_FORMAT_R32G32B32A32_UINT, 80},
    {14, 1, VK_FORMAT_R32G32B32A32_UINT, 96},
    {15, 1, VK_FORMAT_R32G32B32A32_UINT, 112},
    {16, 1, VK_FORMAT_R32G32B32A32_UINT, 128},
    {17, 1, VK_FORMAT_R32G32B32A32_UINT, 144},
    {18, 1, VK_FORMAT_R32G32B32A32_UINT, 160},
    {19, 1, VK_FORMAT_R32G32B32A32_UINT, 176},
};

using SM = ShaderModule;
using enum DepthMode;
using enum VertexKind;

// name, slot, vertex, fragment, display target, colour count, two-sided, blend, depth, vertex kind
const std::array<GraphicsPipelineRow, 19> graphics_rows{{
    {"horizon", &PipelineSet::horizon, SM::WorldVertex, SM::HorizonFragment, false, 1, true, false, TestWrite,
     Terrain},
    {"terrain", &PipelineSet::terrain, SM::WorldVertex, SM::WorldFragment, false, 1, false, false, TestWrite,
     Terrain},
    // Model parts cut their alpha: the module without forced early tests.
    {"models", &PipelineSet::models, SM::ModelVertex, SM::ModelFragment, false, 1, true, false, TestWrite,
     Model},
    {"models_fading", &PipelineSet::models_fading, SM::ModelVertex, SM::ModelFragment, false, 1, true, false,
     TestWrite, Model},
    {"glass", &PipelineSet::glass, SM::WorldVertex, SM::GlassFragment, false, 1, false, true, Test, Terrain},
    {"front_glass", &PipelineSet::front_glass, SM::WorldVertex, SM::FrontGlassFragment, true, 1, false, true,
     Test, Terrain},
    {"glass_models", &PipelineSet::glass_models, SM::ModelVertex, SM::ModelGlassFragment, false, 1, false,
     true, Test, Model},
    {"front_glass_models", &PipelineSet::front_glass_models, SM::ModelVertex, SM::ModelFrontGlassFragment,
     true, 1, false, true, Test, Model},
    {"plants", &PipelineSet::plants, SM::WorldVertex, SM::WorldFragment, false, 1, true, false, TestWrite,
     Terrain},
    {"grass", &PipelineSet::grass, SM::GrassVertex, SM::WorldFragment, false, 1, true, false, TestWrite,
     Patch},
    {"shadow_terrain", &PipelineSet::shadow_terrain, SM::ShadowVertex, std::nullopt, false, 0, false, false,
     TestWrite, Terrain},
    {"shadow_models", &PipelineSet::shadow_models, SM::ModelVertex, std::nullopt, false, 0, true, false,
     TestWrite, Model},
    {"sky", &PipelineSet::sky, SM::FullScreenVertex, SM::SkyFragment, false, 1, true, false, Test, None},
    {"water", &PipelineSet::water, SM::WorldVertex, SM::WaterFragment, true, 1, true, false, TestWrite,
     Terrain},
    {"water_still", &PipelineSet::water_still, SM::WorldVertex, SM::WaterFragment, true, 1, true, false,
     TestWrite, Terrain},
    {"water_blended", &PipelineSet::water_blended, SM::WorldVertex, SM::WaterFragment, true, 1, true, true,
     Test, Terrain},
    {"display", &PipelineSet::display, SM::FullScreenVertex, SM::DisplayFragment, true, 1, true, false, Write,
     None},
    {"far_voxels", &PipelineSet::far_voxels, SM::FarVoxelVertex, SM::FarVoxelFragment, false, 1, true, false,
     TestWrite, FarVoxel},
    {"shadow_far_voxels", &PipelineSet::shadow_far_voxels, SM::ShadowFarVoxelVertex, std::nullopt, false, 0,
     false, false, TestWrite, FarVoxel},
}};

// Owns a shader module for the length of one pipeline creation.
struct ModuleGuard {
    const rendu::Contexte& contexte;
    VkShaderModule module = VK_NULL_HANDLE;
    ~ModuleGuard() {
        if (module != VK_NULL_HANDLE) vkDestroyShaderModule(contexte.device, module, nullptr);
    }
};

VkPipelineShaderStageCreateInfo stage_info(VkShaderStageFlagBits stage, VkShaderModule module) {
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = module;
    info.pName = "main";
    return info;
}

void destroy_partial(const rendu::Contexte& contexte, const rendu::PipelineBatchFailure& failure) {
    for (VkPipeline p : failure.partial) {
        if (p != VK_NULL_HANDLE) vkDestroyPipeline(contexte.device, p, nullptr);
    }
}

rendu::Result<VkDescriptorSetLayout> create_set_layout(const rendu::Contexte& contexte) {
    std::array<VkDescriptorSetLayoutBinding, bindings.size()> vk_bindings{};
    for (size_t i = 0; i < bindings.size(); ++i) {
        vk_bindings[i].binding = bindings[i].binding;
        vk_bindings[i].descriptorType = bindings[i].type;
        vk_bindings[i].descriptorCount = 1;
        vk_bindings[i].stageFlags = bindings[i].stages;
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<uint32_t>(vk_bindings.size());
    info.pBindings = vk_bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    VkResult r = vkCreateDescriptorSetLayout(contexte.device, &info, nullptr, &layout);
    if (r != VK_SUCCESS) return rendu::fail(r);
    return layout;
}

rendu::Result<VkPipelineLayout> create_pipeline_layout(const rendu::Contexte& contexte,
                                                       VkDescriptorSetLayout set_layout) {
    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, draw_push_constant_size};
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    info.pSetLayouts = &set_layout;
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &push;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkResult r = vkCreatePipelineLayout(contexte.device, &info, nullptr, &layout);
    if (r != VK_SUCCESS) return rendu::fail(r);
    return layout;
}

rendu::Result<VkPipeline> build_exposure(const rendu::Contexte& contexte, VkPipelineLayout layout) {
    auto module = create_shader_module(contexte, shader_code(ShaderModule::ExposureCompute));
    if (!module) return rendu::fail(module.error());
    ModuleGuard guard{contexte, *module};
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = stage_info(VK_SHADER_STAGE_COMPUTE_BIT, *module);
    info.layout = layout;
    info.basePipelineIndex = -1;
    auto made = rendu::create_compute_pipelines_cached(contexte.pipeline_store, std::span(&info, 1));
    if (!made) {
        destroy_partial(contexte, made.error());
        return rendu::fail(made.error().result);
    }
    return made->front();
}

}  // namespace

std::span<const BindingDesc> descriptor_bindings() {
    return bindings;
}

VertexInput vertex_input(VertexKind kind) {
    switch (kind) {
        case VertexKind::Patch:
            return {patch_bindings, patch_attributes};
        case VertexKind::Terrain:
            return {terrain_bindings, terrain_attributes};
        case VertexKind::Model:
            return {model_bindings, model_attributes};
        case VertexKind::FarVoxel:
            return {terrain_bindings, far_voxel_attributes};
        case VertexKind::None:
            break;
    }
    return {};
}

std::span<const std::byte> shader_code(ShaderModule module) {
    return std::as_bytes(embedded_modules[static_cast<size_t>(module)].words);
}

std::string_view shader_module_name(ShaderModule module) {
    return embedded_modules[static_cast<size_t>(module)].name;
}

bool row_on_demand(VkPipeline PipelineSet::*slot) {
    return slot == &PipelineSet::glass || slot == &PipelineSet::front_glass ||
           slot == &PipelineSet::glass_models || slot == &PipelineSet::front_glass_models ||
           slot == &PipelineSet::models_fading || slot == &PipelineSet::horizon ||
           slot == &PipelineSet::terrain || slot == &PipelineSet::plants || slot == &PipelineSet::grass ||
           slot == &PipelineSet::sky || slot == &PipelineSet::display || slot == &PipelineSet::far_voxels;
}

std::span<const GraphicsPipelineRow> graphics_pipeline_table() {
    return graphics_rows;
}

bool format_encodes_srgb(VkFormat format) {
    switch (format) {
        case VK_FORMAT_B8G8R8A8_SRGB:
        case VK_FORMAT_R8G8B8A8_SRGB:
        case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
            return true;
        default:
            return false;
    }
}

PipelineDesc pipeline_desc(const GraphicsPipelineRow& row, VkFormat display_format) {
    PipelineDesc desc;
    desc.color_count = row.color_count;
    desc.color_format = row.color_count == 0 ? VK_FORMAT_UNDEFINED
                        : row.display_target ? display_format
                                             : hdr_format;
    desc.vertex_code = shader_code(row.vertex);
    if (row.fragment) desc.fragment_code = shader_code(*row.fragment);
    desc.two_sided = row.two_sided;
    desc.blend = row.blend;
    desc.depth = row.depth;
    desc.vertex_kind = row.vertex_kind;
    // The water fragment module draws exactly the water sub-meshes.
    desc.water_mesh = row.fragment == ShaderModule::WaterFragment;
    desc.still_water = row.slot == &PipelineSet::water_still;
    // No draw through these rows is far geometry: far-voxel tiles have a vertex module of their
    // own, and the horizon mesh's draws never carry the far bit, so its vertices skip the far
    // map's height read too.
    desc.far_geometry = false;
    // Tree cards come in the horizon's draws alone, stalks in the plant sub-meshes alone.
    desc.horizon_cards = row.slot == &PipelineSet::horizon;
    desc.stalk_sway = row.slot == &PipelineSet::plants;
    // The plant sub-meshes hold tufts and flowers, the grass pipeline meadow blades: plant codes.
    desc.plant_surfaces = row.slot == &PipelineSet::plants || row.slot == &PipelineSet::grass;
    // The model parts of the fading range are the tree parts dissolving between two levels.
    desc.dissolving_parts = row.slot == &PipelineSet::models_fading;
    return desc;
}

rendu::Result<VkShaderModule> create_shader_module(const rendu::Contexte& contexte,
                                                   std::span<const std::byte> code) {
    if (code.size() % 4 != 0) return rendu::fail("input length not divisible by 4");
    std::vector<uint32_t> words(code.size() / 4);
    if (!code.empty()) std::memcpy(words.data(), code.data(), code.size());
    if (!words.empty() && words[0] == std::byteswap(spirv_magic)) {
        for (uint32_t& w : words)
            w = std::byteswap(w);
    }
    if (words.empty() || words[0] != spirv_magic) return rendu::fail("input missing SPIR-V magic number");
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    VkResult r = vkCreateShaderModule(contexte.device, &info, nullptr, &module);
    if (r != VK_SUCCESS) return rendu::fail(r);
    return module;
}

rendu::Result<VkPipeline> build_pipeline(const rendu::Contexte& contexte, VkPipelineLayout layout,
                                         const PipelineDesc& desc) {
    auto vertex = create_shader_module(contexte, desc.vertex_code);
    if (!vertex) return rendu::fail(vertex.error());
    ModuleGuard vertex_guard{contexte, *vertex};
    ModuleGuard fragment_guard{contexte};
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{stage_info(VK_SHADER_STAGE_VERTEX_BIT, *vertex)};
    uint32_t stage_count = 1;
    if (desc.fragment_code) {
        auto fragment = create_shader_module(contexte, *desc.fragment_code);
        if (!fragment) return rendu::fail(fragment.error());
        fragment_guard.module = *fragment;
        stages[stage_count++] = stage_info(VK_SHADER_STAGE_FRAGMENT_BIT, *fragment);
    }
    // Constant 0 of the display conversion: an sRGB target encodes on write, so the shader must
    // hand it linear values (modules without the constant ignore it).
    // Constant 1 of the world surface: only model vertices carry model parts, so the other
    // pipelines drop the model branches (a software rasteriser runs every branch of a shader for
    // every fragment, sampling the figure arrays for nothing).
    // Constant 2 of the world surface: the model page path kept (0: all). Constant 3 of the
    // display conversion: a calm view. Constants 4 and 5 of the world surface: a quiet frame, a
    // dry frame. Constant 6 of the display conversion: a view without halos. Constant 7 of the
    // sky: a plain view. Constant 8 of the display conversion: a view without lanterns. Constant 9
    // of the sky: a fair sky. Constant 10 of the world surface: plants alone. Constant 11 of the
    // model surface: parts dissolving between two tree detail levels. Constant 12 of the sky: an
    // eye too low to see the planet below it. Constant 13 of the world surface: a chunk without lava
    // in a frame without lamp light. Constant 14: surface wholly beyond the near shadow map.
    const std::array<uint32_t, 15> fragment_constants{
        format_encodes_srgb(desc.color_format) ? VK_TRUE : VK_FALSE,
        desc.vertex_kind == VertexKind::Model ? VK_TRUE : VK_FALSE,
        desc.model_pages,
        desc.calm_view ? VK_TRUE : VK_FALSE,
        desc.quiet_surface ? VK_TRUE : VK_FALSE,
        desc.dry_surface ? VK_TRUE : VK_FALSE,
        desc.bare_view ? VK_TRUE : VK_FALSE,
        desc.plain_sky ? VK_TRUE : VK_FALSE,
        desc.flameless_view ? VK_TRUE : VK_FALSE,
        desc.fair_sky ? VK_TRUE : VK_FALSE,
        desc.plant_surfaces ? VK_TRUE : VK_FALSE,
        desc.dissolving_parts ? VK_TRUE : VK_FALSE,
        desc.grounded_sky ? VK_TRUE : VK_FALSE,
        desc.glowless_surface ? VK_TRUE : VK_FALSE,
        desc.beyond_near_shadow ? VK_TRUE : VK_FALSE};
    // Constant i is the i-th word.
    std::array<VkSpecializationMapEntry, fragment_constants.size()> fragment_entries{};
    for (uint32_t k = 0; k < fragment_entries.size(); ++k)
        fragment_entries[k] = {k, 4 * k, 4};
    const VkSpecializationInfo specialization{uint32_t(fragment_entries.size()), fragment_entries.data(),
                                              sizeof(fragment_constants), fragment_constants.data()};
    if (desc.fragment_code) stages[stage_count - 1].pSpecializationInfo = &specialization;
    // Constant 1 of the world vertices: the water sub-mesh. Constant 2: far geometry. Constant 3
    // of the model vertices: the steps kept. Constants 4 and 5 of the world vertices: horizon tree
    // cards, swaying stalks. Constant 6: the shadow views (a depth-only pipeline draws nothing else).
    // Constant 7: water without the wave model.
    const std::array<uint32_t, 7> vertex_constants{desc.water_mesh ? VK_TRUE : VK_FALSE,
                                                   desc.far_geometry ? VK_TRUE : VK_FALSE,
                                                   desc.model_steps_kept,
                                                   desc.horizon_cards ? VK_TRUE : VK_FALSE,
                                                   desc.stalk_sway ? VK_TRUE : VK_FALSE,
                                                   desc.color_count == 0 ? VK_TRUE : VK_FALSE,
                                                   desc.still_water ? VK_TRUE : VK_FALSE};
    // Constant i + 1 is the i-th word.
    std::array<VkSpecializationMapEntry, vertex_constants.size()> vertex_entries{};
    for (uint32_t k = 0; k < vertex_entries.size(); ++k)
        vertex_entries[k] = {k + 1, 4 * k, 4};
    const VkSpecializationInfo vertex_specialization{uint32_t(vertex_entries.size()), vertex_entries.data(),
                                                     sizeof(vertex_constants), vertex_constants.data()};
    stages[0].pSpecializationInfo = &vertex_specialization;

    const VertexInput input = vertex_input(desc.vertex_kind);
    VkPipelineVertexInputStateCreateInfo vertex_state{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex_state.vertexBindingDescriptionCount = static_cast<uint32_t>(input.bindings.size());
    vertex_state.pVertexBindingDescriptions = input.bindings.data();
    vertex_state.vertexAttributeDescriptionCount = static_cast<uint32_t>(input.attributes.size());
    vertex_state.pVertexAttributeDescriptions = input.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = desc.two_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    // The scene passes use reversed depth, the shadow maps (no colour) forward depth.
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = desc.depth != DepthMode::Off;
    depth.depthWriteEnable = desc.depth == DepthMode::TestWrite || desc.depth == DepthMode::Write;
    depth.depthCompareOp = desc.depth == DepthMode::Write ? VK_COMPARE_OP_ALWAYS
                           : desc.color_count == 1        ? VK_COMPARE_OP_GREATER_OR_EQUAL
                                                          : VK_COMPARE_OP_LESS_OR_EQUAL;

    // Alpha blending of the colour; the destination alpha is kept.
    VkPipelineColorBlendAttachmentState attachment{};
    attachment.blendEnable = desc.blend;
    attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    attachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = desc.color_count;
    blend.pAttachments = &attachment;

    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = desc.color_count;
    rendering.pColorAttachmentFormats = &desc.color_format;
    rendering.depthAttachmentFormat = depth_format;
    rendering.stencilAttachmentFormat = VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stage_count;
    info.pStages = stages.data();
    info.pVertexInputState = &vertex_state;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.basePipelineIndex = -1;

    auto made = rendu::create_graphics_pipelines_cached(contexte.pipeline_store, std::span(&info, 1));
    if (!made) {
        destroy_partial(contexte, made.error());
        return rendu::fail(made.error().result);
    }
    return made->front();
}

// The variant pipelines of a set left to be built when first wanted, and the one thread that
// builds them, in the order they are asked for.
struct PipelineVariantBuilds {
    struct Job {
        PipelineDesc desc;
        size_t offset = 0;  // where the slot lies in the set
        bool wanted = false;
        // Asked for, but left unbuilt while another variant of its draw is about to go.
        bool held = false;
        bool done = false;
        bool taken = false;
        VkPipeline built = VK_NULL_HANDLE;
    };
    // What the frames did with a job's variant; read and written by the recording thread only.
    struct Use {
        // The variants of the same draw that may go (their indices in `jobs`); none for a variant
        // that stays once built.
        std::vector<size_t> alternates;
        bool retires = false;
        // For a variant of a family (terrain, plants, grass, sky, display, far voxels): the places in
        // the set of the family's pipelines that leave out fewer steps. It goes only while one of them
        // is built, which then draws its frames' pixels until it is built again.
        std::vector<size_t> fallbacks;
        uint64_t drawn = 0;   // the latest frame that drew with it
        uint64_t wanted = 0;  // the latest frame that asked for it or drew with it
        double wanted_at = 0.0;
        double built_at = 0.0;
    };
    const rendu::Contexte* contexte = nullptr;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::vector<Job> jobs;
    std::vector<Use> uses;
    // Each pipeline slot's job by the slot's place in the set (slot_offset / sizeof(VkPipeline)),
    // -1 where no job builds it.
    std::vector<int32_t> job_of_slot;
    // The jobs whose variants may go.
    std::vector<size_t> retiring;
    // The frame being recorded, its start, and the rule it goes by (begin_variant_frame).
    uint64_t frame = 0;
    double now = 0.0;
    VariantRetirement rule;
    JoinHandle<void> thread;

    std::optional<size_t> job_of(size_t offset) const {
        const size_t k = offset / sizeof(VkPipeline);
        if (k >= job_of_slot.size() || job_of_slot[k] < 0) return std::nullopt;
        return size_t(job_of_slot[k]);
    }
    // A frame asks for variant `i` or draws with it.
    void note_wanted(size_t i) {
        Use& u = uses[i];
        u.wanted = frame;
        u.wanted_at = now;
    }

    // A set dropped without destroy_pipelines still stops its thread (its pipelines are lost).
    ~PipelineVariantBuilds() { stop_thread(); }

    void stop_thread() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) (void)thread.join();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            auto next = std::find_if(jobs.begin(), jobs.end(),
                                     [](const Job& j) { return j.wanted && !j.held && !j.done; });
            if (stop) return;
            if (next == jobs.end()) {
                wake.wait(lock);
                continue;
            }
            const PipelineDesc desc = next->desc;
            const size_t at = size_t(next - jobs.begin());
            lock.unlock();
            auto made = build_pipeline(*contexte, layout, desc);
            lock.lock();
            // A variant that does not build leaves the whole pipeline drawing in its place.
            jobs[at].built = made ? *made : VK_NULL_HANDLE;
            jobs[at].done = true;
            wake.notify_all();
        }
    }
};

namespace {

// The pipelines of the tree-page, animated-page and figure paths, in the order of their culled
// twins.
std::array<const VkPipeline*, kCulledTreeTwins> tree_page_slots(const PipelineSet& set) {
    const size_t tree = size_t(ModelPages::TreePage);
    const size_t animated = size_t(ModelPages::Animated);
    const size_t figure = size_t(ModelPages::Figure);
    return {&set.model_pages[tree],     &set.model_pages_still[tree],     &set.model_pages_quiet[tree],
            &set.model_tree_open,       &set.model_tree_open_still,       &set.model_tree_open_quiet,
            &set.model_pages[animated], &set.model_pages_still[animated], &set.model_pages_quiet[animated],
            &set.model_pages[figure],   &set.model_pages_still[figure],   &set.model_pages_quiet[figure]};
}

size_t slot_offset(const PipelineSet& set, const VkPipeline& slot) {
    return size_t(reinterpret_cast<const char*>(&slot) - reinterpret_cast<const char*>(&set));
}

VkPipeline& slot_at(PipelineSet& set, size_t offset) {
    return *reinterpret_cast<VkPipeline*>(reinterpret_cast<char*>(&set) + offset);
}

// The slots whose variants may go again (VariantRetirement): their draws have a pipeline built
// with the set that draws the same pixels.
std::vector<const VkPipeline*> retiring_slots(const PipelineSet& set) {
    std::vector<const VkPipeline*> out;
    for (const auto* pages : {&set.model_pages, &set.model_pages_still, &set.model_pages_quiet})
        for (const VkPipeline& p : *pages)
            out.push_back(&p);
    for (const VkPipeline* p :
         {&set.model_tree_open, &set.model_tree_open_still, &set.model_tree_open_quiet, &set.far_voxels_open,
          &set.far_voxels_open_dry, &set.far_voxels_quiet, &set.far_voxels_still, &set.far_voxels_open_quiet,
          &set.far_voxels_open_still})
        out.push_back(p);
    for (const VkPipeline& p : set.far_voxels_beyond_near)
        out.push_back(&p);
    for (const VkPipeline& p : set.model_tree_culled)
        out.push_back(&p);
    return out;
}

// Whether variant `i` of `builds` has a pipeline built to draw its frames once it has gone.
bool fallback_built(PipelineSet& set, const PipelineVariantBuilds& builds, size_t i) {
    const std::vector<size_t>& fallbacks = builds.uses[i].fallbacks;
    return fallbacks.empty() || std::any_of(fallbacks.begin(), fallbacks.end(), [&](size_t offset) {
               return slot_at(set, offset) != VK_NULL_HANDLE;
           });
}

// A pipeline of a family and the steps it leaves out (its variant number; 0 for the whole one).
struct FamilyMember {
    const VkPipeline* slot;
    uint32_t left_out;
};

// The families whose whole pipeline is left for later, each with its variants.
std::vector<std::vector<FamilyMember>> pipeline_families(const PipelineSet& set) {
    std::vector<std::vector<FamilyMember>> out;
    auto add = [&](const VkPipeline& whole, std::span<const VkPipeline> variants) {
        std::vector<FamilyMember>& family = out.emplace_back();
        family.push_back({&whole, 0});
        for (uint32_t v = 1; v < variants.size(); ++v)
            family.push_back({&variants[v], v});
    };
    add(set.terrain, set.terrain_variants);
    add(set.plants, set.plants_variants);
    add(set.grass, set.grass_variants);
    add(set.sky, set.sky_variants);
    add(set.display, set.display_variants);
    out.push_back({{&set.far_voxels, 0}, {&set.far_voxels_dry, 1}});
    return out;
}

// Whether a variant leaving out `fewer` steps draws a frame that variant `v` was made for: it leaves
// out no step that `v` keeps (the steps `v` leaves out add nothing to that frame).
constexpr bool draws_for(uint32_t fewer, uint32_t v) {
    return (fewer & ~v) == 0;
}

// Of a family's built variants in `variants` that leave out steps only among those of `v` (and not
// `v` itself), the one that leaves out the most; null when none is built.
VkPipeline built_within(std::span<const VkPipeline> variants, uint32_t v) {
    VkPipeline best = VK_NULL_HANDLE;
    int most = -1;
    for (uint32_t u = 1; u < variants.size(); ++u)
        if (u != v && draws_for(u, v) && variants[u] != VK_NULL_HANDLE && std::popcount(u) > most) {
            best = variants[u];
            most = std::popcount(u);
        }
    return best;
}

// Whether two pipelines draw the same geometry the same way but for the steps a frame's weather
// and lights let them leave out.
bool same_draw(const PipelineDesc& a, const PipelineDesc& b) {
    const auto code = [](const std::optional<std::span<const std::byte>>& c) {
        return c ? c->data() : nullptr;
    };
    return a.color_count == b.color_count && a.color_format == b.color_format &&
           a.vertex_code.data() == b.vertex_code.data() && code(a.fragment_code) == code(b.fragment_code) &&
           a.two_sided == b.two_sided && a.blend == b.blend && a.depth == b.depth &&
           a.vertex_kind == b.vertex_kind && a.water_mesh == b.water_mesh && a.still_water == b.still_water &&
           a.far_geometry == b.far_geometry && a.horizon_cards == b.horizon_cards &&
           a.stalk_sway == b.stalk_sway && a.model_pages == b.model_pages &&
           a.model_steps_kept == b.model_steps_kept && a.plant_surfaces == b.plant_surfaces &&
           a.dissolving_parts == b.dissolving_parts;
}

}  // namespace

const VkPipeline* culled_tree_twin(const PipelineSet& set, const VkPipeline& slot) {
    const std::array<const VkPipeline*, kCulledTreeTwins> sources = tree_page_slots(set);
    for (size_t k = 0; k < sources.size(); ++k)
        if (sources[k] == &slot) return &set.model_tree_culled[k];
    return nullptr;
}

const VkPipeline& far_quiet_slot(const PipelineSet& set, bool open, bool dry) {
    if (open) return dry ? set.far_voxels_open_still : set.far_voxels_open_quiet;
    return dry ? set.far_voxels_still : set.far_voxels_quiet;
}

VkPipeline variant_or(PipelineSet& set, const VkPipeline& slot, VkPipeline whole) {
    PipelineVariantBuilds* builds = set.on_demand.get();
    if (!builds) return slot != VK_NULL_HANDLE ? slot : whole;
    const std::optional<size_t> at = builds->job_of(slot_offset(set, slot));
    if (at) builds->note_wanted(*at);
    if (slot != VK_NULL_HANDLE) return slot;
    if (!at) return whole;
    std::lock_guard lock(builds->mutex);
    PipelineVariantBuilds::Job* job = &builds->jobs[*at];
    if (job->wanted) return whole;
    job->wanted = true;
    // Built only once a variant of its draw that is old enough to go has gone (begin_variant_frame
    // lets it go when none is about to).
    const PipelineVariantBuilds::Use& use = builds->uses[*at];
    job->held = std::any_of(use.alternates.begin(), use.alternates.end(), [&](size_t k) {
        return builds->uses[k].retires && slot_at(set, builds->jobs[k].offset) != VK_NULL_HANDLE &&
               builds->now - builds->uses[k].built_at >= builds->rule.keep_seconds &&
               fallback_built(set, *builds, k);
    });
    if (!builds->thread.joinable()) {
        auto started = spawn_named(
            "pipeline-variants", [builds] { builds->run(); }, SpawnOptions{.below_normal_priority = true});
        if (!started) {
            job->done = true;  // no thread: the whole pipeline keeps drawing
            return whole;
        }
        builds->thread = std::move(*started);
    }
    builds->wake.notify_all();
    return whole;
}

VkPipeline whole_or(PipelineSet& set, const VkPipeline& whole, VkPipeline stand_in) {
    const VkPipeline p = variant_or(set, whole, VK_NULL_HANDLE);
    return p != VK_NULL_HANDLE ? p : stand_in;
}

VkPipeline family_pipeline(PipelineSet& set, const VkPipeline& whole, std::span<const VkPipeline> variants,
                           uint32_t v, uint32_t stand_in) {
    if (const VkPipeline p = variant_or(set, v != 0 ? variants[v] : whole, VK_NULL_HANDLE)) return p;
    // A built variant that leaves out fewer steps draws the same pixels; the whole one last, as it
    // runs every step.
    if (v != 0) {
        if (const VkPipeline p = built_within(variants, v)) return p;
        if (whole != VK_NULL_HANDLE) return whole;
    }
    // None is: the stand-in, or once it has gone, the built variant that drew its frames in its place.
    if (variants[stand_in] != VK_NULL_HANDLE) return variants[stand_in];
    if (const VkPipeline p = built_within(variants, stand_in)) return p;
    return whole;
}

size_t take_built_variants(PipelineSet& set, bool wait) {
    PipelineVariantBuilds* builds = set.on_demand.get();
    if (!builds) return 0;
    std::unique_lock lock(builds->mutex);
    if (wait)
        builds->wake.wait(lock, [&] {
            return std::none_of(
                builds->jobs.begin(), builds->jobs.end(),
                [](const PipelineVariantBuilds::Job& j) { return j.wanted && !j.held && !j.done; });
        });
    size_t taken = 0;
    for (size_t i = 0; i < builds->jobs.size(); ++i) {
        PipelineVariantBuilds::Job& j = builds->jobs[i];
        if (!j.done || j.taken) continue;
        j.taken = true;
        if (j.built == VK_NULL_HANDLE) continue;
        slot_at(set, j.offset) = std::exchange(j.built, VK_NULL_HANDLE);
        builds->uses[i].built_at = builds->now;
        ++taken;
    }
    return taken;
}

size_t begin_variant_frame(PipelineSet& set, uint64_t frame, uint64_t done, double now,
                           const VariantRetirement& rule) {
    PipelineVariantBuilds* builds = set.on_demand.get();
    if (!builds) return 0;
    // The variants built with the set count as built at the first frame.
    if (builds->frame == 0)
        for (size_t i = 0; i < builds->jobs.size(); ++i)
            if (slot_at(set, builds->jobs[i].offset) != VK_NULL_HANDLE) builds->uses[i].built_at = now;
    builds->frame = frame;
    builds->now = now;
    builds->rule = rule;
    take_built_variants(set);
    std::vector<PipelineVariantBuilds::Job>& jobs = builds->jobs;
    std::vector<PipelineVariantBuilds::Use>& uses = builds->uses;
    // The variants that go as soon as they have been left long enough and no running frame holds
    // them: those asked for in their place wait for them.
    std::vector<bool> leaving(jobs.size(), false);
    size_t destroyed = 0;
    std::lock_guard lock(builds->mutex);
    for (const size_t i : builds->retiring) {
        PipelineVariantBuilds::Use& u = uses[i];
        VkPipeline& slot = slot_at(set, jobs[i].offset);
        if (slot == VK_NULL_HANDLE) continue;
        const bool replaced = std::any_of(u.alternates.begin(), u.alternates.end(),
                                          [&](size_t k) { return uses[k].wanted > u.wanted; });
        if (!replaced || now - u.built_at < rule.keep_seconds) continue;
        if (!fallback_built(set, *builds, i)) continue;
        if (now - u.wanted_at < rule.idle_seconds || u.drawn > done) {
            leaving[i] = true;
            continue;
        }
        vkDestroyPipeline(builds->contexte->device, slot, nullptr);
        slot = VK_NULL_HANDLE;
        // Asked for again, it is built again.
        PipelineVariantBuilds::Job& j = jobs[i];
        j.wanted = j.held = j.done = j.taken = false;
        u.drawn = u.wanted = 0;
        u.wanted_at = u.built_at = 0.0;
        ++destroyed;
    }
    bool released = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
        PipelineVariantBuilds::Job& j = jobs[i];
        if (!j.held) continue;
        const std::vector<size_t>& alternates = uses[i].alternates;
        if (std::none_of(alternates.begin(), alternates.end(), [&](size_t k) { return leaving[k]; })) {
            j.held = false;
            released = true;
        }
    }
    if (released) builds->wake.notify_all();
    return destroyed;
}

void note_pipeline_drawn(PipelineSet& set, VkPipeline pipeline) {
    PipelineVariantBuilds* builds = set.on_demand.get();
    if (!builds || pipeline == VK_NULL_HANDLE) return;
    for (size_t i = 0; i < builds->jobs.size(); ++i)
        if (slot_at(set, builds->jobs[i].offset) == pipeline) {
            builds->uses[i].drawn = builds->frame;
            builds->note_wanted(i);
            return;
        }
}

rendu::Result<PipelineSet> create_pipelines(const rendu::Contexte& contexte, VkFormat display_format,
                                            bool variants_on_demand) {
    PipelineSet set;
    // Whatever was made before a failure goes again, so a failed rebuild leaks nothing.
    auto failed = [&](rendu::Error error) {
        destroy_pipelines(contexte, set);
        return rendu::fail(std::move(error));
    };
    auto set_layout = create_set_layout(contexte);
    if (!set_layout) return failed(set_layout.error());
    set.set_layout = *set_layout;
    auto layout = create_pipeline_layout(contexte, set.set_layout);
    if (!layout) return failed(layout.error());
    set.layout = *layout;

    // The driver compiles each pipeline on the thread that asks (a software device compiles its
    // shaders to machine code there), so the pipelines are built side by side: the table's rows,
    // then the model pipeline's page variants, the open far-voxel pipeline, the display variants,
    // the sky variants and the terrain and plant variants.
    struct Job {
        PipelineDesc desc;
        VkPipeline* slot;
    };
    std::vector<Job> jobs;
    for (const GraphicsPipelineRow& row : graphics_rows)
        jobs.push_back({pipeline_desc(row, display_format), &(set.*row.slot)});
    auto desc_of = [&](VkPipeline PipelineSet::*slot) {
        return pipeline_desc(*std::find_if(graphics_rows.begin(), graphics_rows.end(),
                                           [&](const GraphicsPipelineRow& row) { return row.slot == slot; }),
                             display_format);
    };
    for (uint32_t pages = 1; pages < kModelPageKinds; ++pages) {
        jobs.push_back({desc_of(&PipelineSet::models), &set.model_pages[pages]});
        jobs.back().desc.model_pages = pages;
        jobs.back().desc.model_steps_kept = model_page_steps(ModelPages(pages));
    }
    // The quiet model pipelines: quiet and dry (still), quiet but wet.
    for (const bool dry : {true, false})
        for (uint32_t pages = 0; pages < kModelPageKinds; ++pages) {
            jobs.push_back({desc_of(&PipelineSet::models),
                            dry ? &set.model_pages_still[pages] : &set.model_pages_quiet[pages]});
            jobs.back().desc.model_pages = pages;
            jobs.back().desc.model_steps_kept = model_page_steps(ModelPages(pages));
            jobs.back().desc.quiet_surface = true;
            jobs.back().desc.dry_surface = dry;
        }
    struct OpenTree {
        VkPipeline* slot;
        bool quiet, dry;
    };
    for (const OpenTree& open :
         {OpenTree{&set.model_tree_open, false, false}, OpenTree{&set.model_tree_open_still, true, true},
          OpenTree{&set.model_tree_open_quiet, true, false}}) {
        jobs.push_back({desc_of(&PipelineSet::models), open.slot});
        jobs.back().desc.fragment_code = shader_code(ShaderModule::ModelOpenFragment);
        jobs.back().desc.model_pages = uint32_t(ModelPages::TreePage);
        jobs.back().desc.model_steps_kept = model_page_steps(ModelPages::TreePage);
        jobs.back().desc.quiet_surface = open.quiet;
        jobs.back().desc.dry_surface = open.dry;
    }
    for (size_t k = 0; k < set.model_tree_culled.size(); ++k) {
        const VkPipeline* source = tree_page_slots(set)[k];
        PipelineDesc desc =
            std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.slot == source; })->desc;
        desc.two_sided = false;
        jobs.push_back({desc, &set.model_tree_culled[k]});
    }
    for (const bool dry : {false, true}) {
        jobs.push_back(
            {desc_of(&PipelineSet::far_voxels), dry ? &set.far_voxels_open_dry : &set.far_voxels_open});
        jobs.back().desc.fragment_code = shader_code(ShaderModule::FarVoxelOpenFragment);
        jobs.back().desc.dry_surface = dry;
    }
    jobs.push_back({desc_of(&PipelineSet::far_voxels), &set.far_voxels_dry});
    jobs.back().desc.dry_surface = true;
    struct QuietFar {
        VkPipeline* slot;
        bool open, dry;
    };
    for (const QuietFar& quiet :
         {QuietFar{&set.far_voxels_quiet, false, false}, QuietFar{&set.far_voxels_still, false, true},
          QuietFar{&set.far_voxels_open_quiet, true, false},
          QuietFar{&set.far_voxels_open_still, true, true}}) {
        jobs.push_back({desc_of(&PipelineSet::far_voxels), quiet.slot});
        if (quiet.open) jobs.back().desc.fragment_code = shader_code(ShaderModule::FarVoxelOpenFragment);
        jobs.back().desc.quiet_surface = true;
        jobs.back().desc.dry_surface = quiet.dry;
    }
    for (const bool open : {false, true})
        for (const bool dry : {false, true})
            for (const bool quiet : {false, true}) {
                jobs.push_back({desc_of(&PipelineSet::far_voxels),
                                &set.far_voxels_beyond_near[far_beyond_near_index(open, dry, quiet)]});
                if (open) jobs.back().desc.fragment_code = shader_code(ShaderModule::FarVoxelOpenFragment);
                jobs.back().desc.dry_surface = dry;
                jobs.back().desc.quiet_surface = quiet;
                jobs.back().desc.beyond_near_shadow = true;
            }
    jobs.push_back({desc_of(&PipelineSet::horizon), &set.horizon_open});
    jobs.back().desc.fragment_code = shader_code(ShaderModule::HorizonOpenFragment);
    // The open runs are ring blocks: no card among them.
    jobs.back().desc.horizon_cards = false;
    for (uint32_t v = 1; v < kDisplayVariants; ++v) {
        jobs.push_back({desc_of(&PipelineSet::display), &set.display_variants[v]});
        jobs.back().desc.calm_view = (v & display_variant(true, false)) != 0;
        jobs.back().desc.bare_view = (v & display_variant(false, true)) != 0;
        jobs.back().desc.flameless_view = (v & display_variant(false, false, true)) != 0;
    }
    for (uint32_t v = 1; v < kSkyVariants; ++v) {
        jobs.push_back({desc_of(&PipelineSet::sky), &set.sky_variants[v]});
        jobs.back().desc.plain_sky = (v & sky_variant(true, false)) != 0;
        jobs.back().desc.fair_sky = (v & sky_variant(false, true)) != 0;
        jobs.back().desc.grounded_sky = (v & sky_variant(false, false, true)) != 0;
    }
    for (auto [slot, variants] : {std::pair{&PipelineSet::terrain, &PipelineSet::terrain_variants},
                                  std::pair{&PipelineSet::plants, &PipelineSet::plants_variants},
                                  std::pair{&PipelineSet::grass, &PipelineSet::grass_variants}})
        for (uint32_t v = 1; v < kSurfaceVariants; ++v) {
            jobs.push_back({desc_of(slot), &(set.*variants)[v]});
            jobs.back().desc.quiet_surface = (v & surface_variant(true, false)) != 0;
            jobs.back().desc.dry_surface = (v & surface_variant(false, true)) != 0;
            jobs.back().desc.glowless_surface = (v & surface_variant(false, false, true)) != 0;
        }
    if (variants_on_demand) {
        auto builds = std::make_shared<PipelineVariantBuilds>();
        builds->contexte = &contexte;
        builds->layout = set.layout;
        // The stand-ins of the whole pipelines left for later are built now, and so are the quiet
        // dry far-voxel pipelines a daytime frame draws its nearer far tiles with: built while
        // the world loads, the driver's compiling would raise the peak of the memory in use.
        const std::array<const VkPipeline*, 8> stand_ins{&set.terrain_variants[kSurfaceStandIn],
                                                         &set.plants_variants[kSurfaceStandIn],
                                                         &set.grass_variants[kSurfaceStandIn],
                                                         &set.sky_variants[kSkyStandIn],
                                                         &set.display_variants[kDisplayStandIn],
                                                         &set.far_voxels_dry,
                                                         &set.far_voxels_still,
                                                         &set.far_voxels_open_still};
        std::vector<Job> now;
        for (size_t i = 0; i < jobs.size(); ++i) {
            const bool stand_in =
                std::find(stand_ins.begin(), stand_ins.end(), jobs[i].slot) != stand_ins.end();
            const bool row = i < graphics_rows.size();
            if (row ? !row_on_demand(graphics_rows[i].slot) : stand_in) now.push_back(jobs[i]);
            if (row && !row_on_demand(graphics_rows[i].slot)) continue;
            // A stand-in is built now, and may go again once its family has another pipeline that
            // draws its frames.
            PipelineVariantBuilds::Job job{jobs[i].desc, slot_offset(set, *jobs[i].slot)};
            job.wanted = job.done = job.taken = stand_in;
            builds->jobs.push_back(job);
        }
        jobs = std::move(now);
        builds->uses.resize(builds->jobs.size());
        builds->job_of_slot.assign(sizeof(PipelineSet) / sizeof(VkPipeline) + 1, -1);
        for (size_t i = 0; i < builds->jobs.size(); ++i)
            builds->job_of_slot[builds->jobs[i].offset / sizeof(VkPipeline)] = int32_t(i);
        for (const VkPipeline* slot : retiring_slots(set))
            if (const std::optional<size_t> at = builds->job_of(slot_offset(set, *slot))) {
                builds->uses[*at].retires = true;
                builds->retiring.push_back(*at);
            }
        // A family's variants go like the others, while a pipeline of the family that leaves out
        // fewer steps is built. Its whole pipeline stays once built: nothing else draws all its steps.
        std::vector<size_t> wholes;
        for (const std::vector<FamilyMember>& family : pipeline_families(set))
            for (const FamilyMember& m : family) {
                const std::optional<size_t> at = builds->job_of(slot_offset(set, *m.slot));
                if (!at) continue;
                if (m.left_out == 0) {
                    wholes.push_back(*at);
                    continue;
                }
                PipelineVariantBuilds::Use& use = builds->uses[*at];
                use.retires = true;
                builds->retiring.push_back(*at);
                for (const FamilyMember& fewer : family)
                    if (fewer.left_out != m.left_out && draws_for(fewer.left_out, m.left_out))
                        use.fallbacks.push_back(slot_offset(set, *fewer.slot));
            }
        for (const size_t i : builds->retiring) {
            for (const size_t k : builds->retiring)
                if (k != i && same_draw(builds->jobs[i].desc, builds->jobs[k].desc))
                    builds->uses[i].alternates.push_back(k);
            // Frames drawing a family's whole pipeline leave its variants behind too.
            for (const size_t k : wholes)
                if (same_draw(builds->jobs[i].desc, builds->jobs[k].desc))
                    builds->uses[i].alternates.push_back(k);
        }
        set.on_demand = std::move(builds);
    }
    std::vector<std::optional<rendu::Error>> errors(jobs.size());
    base::parallel_for("pipelines", jobs.size(), [&](size_t i) {
        auto pipeline = build_pipeline(contexte, set.layout, jobs[i].desc);
        if (pipeline)
            *jobs[i].slot = *pipeline;
        else
            errors[i] = pipeline.error();
    });
    for (auto& error : errors)
        if (error) return failed(std::move(*error));
    auto exposure = build_exposure(contexte, set.layout);
    if (!exposure) return failed(exposure.error());
    set.exposure = *exposure;
    return set;
}

void destroy_pipelines(const rendu::Contexte& contexte, PipelineSet& set) {
    auto destroy = [&](VkPipeline& p) {
        if (p != VK_NULL_HANDLE) vkDestroyPipeline(contexte.device, p, nullptr);
        p = VK_NULL_HANDLE;
    };
    if (PipelineVariantBuilds* builds = set.on_demand.get()) {
        builds->stop_thread();
        for (PipelineVariantBuilds::Job& j : builds->jobs)
            destroy(j.built);
        set.on_demand.reset();
    }
    for (const GraphicsPipelineRow& row : graphics_rows)
        destroy(set.*row.slot);
    for (auto* pages : {&set.model_pages, &set.model_pages_still, &set.model_pages_quiet})
        for (VkPipeline& p : *pages)
            destroy(p);
    destroy(set.far_voxels_open);
    destroy(set.far_voxels_dry);
    destroy(set.far_voxels_open_dry);
    destroy(set.far_voxels_quiet);
    destroy(set.far_voxels_still);
    destroy(set.far_voxels_open_quiet);
    destroy(set.far_voxels_open_still);
    for (VkPipeline& p : set.far_voxels_beyond_near)
        destroy(p);
    destroy(set.model_tree_open);
    destroy(set.model_tree_open_still);
    destroy(set.model_tree_open_quiet);
    for (VkPipeline& p : set.model_tree_culled)
        destroy(p);
    destroy(set.horizon_open);
    for (VkPipeline& p : set.display_variants)
        destroy(p);
    for (VkPipeline& p : set.sky_variants)
        destroy(p);
    for (auto* variants : {&set.terrain_variants, &set.plants_variants, &set.grass_variants})
        for (VkPipeline& p : *variants)
            destroy(p);
    destroy(set.exposure);
    if (set.layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(contexte.device, set.layout, nullptr);
    if (set.set_layout != VK_NULL_HANDLE)
        vkDestroyDescriptorSetLayout(contexte.device, set.set_layout, nullptr);
    set.layout = VK_NULL_HANDLE;
    set.set_layout = VK_NULL_HANDLE;
}

}  // namespace mf::gpu
