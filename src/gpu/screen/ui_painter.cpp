#include "gpu/screen/ui_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/texture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace mf::gpu {
namespace {

// The SPIR-V words, compiled from assets/shaders at build time.
constexpr uint32_t ui_vert[] =
#include "shaders/ui.vert.inc"
    ;
constexpr uint32_t ui_frag[] =
#include "shaders/ui.frag.inc"
    ;

constexpr VkMemoryPropertyFlags kUiHostVisible =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

struct UiPush {
    float scale[2];
    float translate[2];
    uint32_t srgb_target;
};

template <size_t N>
rendu::Result<VkShaderModule> shader_module(const rendu::Contexte& ctx, const uint32_t (&code)[N]) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = sizeof(code);
    info.pCode = code;
    VkShaderModule module = VK_NULL_HANDLE;
    if (VkResult r = vkCreateShaderModule(ctx.device, &info, nullptr, &module); r != VK_SUCCESS)
        return rendu::fail(r);
    return module;
}

rendu::Result<VkPipeline> create_pipeline(const rendu::Contexte& ctx, VkPipelineLayout layout,
                                          VkFormat format) {
    auto vert = shader_module(ctx, ui_vert);
    if (!vert) return rendu::fail(vert.error());
    auto frag = shader_module(ctx, ui_frag);
    if (!frag) {
        vkDestroyShaderModule(ctx.device, *vert, nullptr);
        return rendu::fail(frag.error());
    }
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = *vert;
    stages[0].pName = "main";
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = *frag;
    stages[1].pName = "main";

    const VkVertexInputBindingDescription binding{0, sizeof(UiVertex), VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attributes[] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(UiVertex, x)},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(UiVertex, u)},
        {2, 0, VK_FORMAT_R8G8B8A8_UNORM, offsetof(UiVertex, rgba)},
    };
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    input.vertexBindingDescriptionCount = 1;
    input.pVertexBindingDescriptions = &binding;
    input.vertexAttributeDescriptionCount = 3;
    input.pVertexAttributeDescriptions = attributes;
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blending.attachmentCount = 1;
    blending.pAttachments = &blend;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &format;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blending;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult r =
        vkCreateGraphicsPipelines(ctx.device, ctx.pipeline_store.cache, 1, &info, nullptr, &pipeline);
    vkDestroyShaderModule(ctx.device, *vert, nullptr);
    vkDestroyShaderModule(ctx.device, *frag, nullptr);
    if (r != VK_SUCCESS) return rendu::fail(rendu::Error::vulkan("creating the interface pipeline", r));
    return pipeline;
}

void destroy_texture(const rendu::Contexte& ctx, UiTexture& t) {
    if (t.view) vkDestroyImageView(ctx.device, t.view, nullptr);
    if (t.image) vkDestroyImage(ctx.device, t.image, nullptr);
    if (t.memory) rendu::free_device_memory(ctx, t.memory);
    t = {};
}

// Grows the slot's buffer to the next power of two that holds `bytes`; the old one is released
// after the GPU is done with the slot, which the frame fence already guarantees here.
rendu::Result<void> fit_buffer(const rendu::Contexte& ctx, std::optional<rendu::Tampon>& buffer,
                               uint64_t bytes, VkBufferUsageFlags usage) {
    if (buffer && buffer->size >= bytes) return {};
    const uint64_t size = std::bit_ceil(std::max<uint64_t>(bytes, 64 * 1024));
    auto made = rendu::create_buffer(ctx, size, usage, kUiHostVisible);
    if (!made) return rendu::fail(made.error());
    if (buffer) rendu::destroy_buffer(*buffer, ctx);
    buffer = *made;
    return {};
}

}  // namespace

rendu::Result<UiPainter> create_ui_painter(const rendu::Contexte& ctx, VkFormat target_format) {
    UiPainter p;
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo set_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    set_info.bindingCount = 1;
    set_info.pBindings = &binding;
    if (VkResult r = vkCreateDescriptorSetLayout(ctx.device, &set_info, nullptr, &p.set_layout);
        r != VK_SUCCESS)
        return rendu::fail(r);
    const VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                   sizeof(UiPush)};
    VkPipelineLayoutCreateInfo layout_info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout_info.setLayoutCount = 1;
    layout_info.pSetLayouts = &p.set_layout;
    layout_info.pushConstantRangeCount = 1;
    layout_info.pPushConstantRanges = &push;
    if (VkResult r = vkCreatePipelineLayout(ctx.device, &layout_info, nullptr, &p.layout); r != VK_SUCCESS) {
        destroy_ui_painter(p, ctx);
        return rendu::fail(r);
    }
    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kUiTextureLimit};
    VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    pool.maxSets = kUiTextureLimit;
    pool.poolSizeCount = 1;
    pool.pPoolSizes = &size;
    if (VkResult r = vkCreateDescriptorPool(ctx.device, &pool, nullptr, &p.pool); r != VK_SUCCESS) {
        destroy_ui_painter(p, ctx);
        return rendu::fail(r);
    }
    auto sampler = create_clamp_sampler(ctx, VK_FILTER_LINEAR, false);
    if (!sampler) {
        destroy_ui_painter(p, ctx);
        return rendu::fail(sampler.error());
    }
    p.sampler = *sampler;
    if (auto ok = set_ui_target_format(p, ctx, target_format); !ok) {
        destroy_ui_painter(p, ctx);
        return rendu::fail(ok.error());
    }
    return p;
}

rendu::Result<void> set_ui_target_format(UiPainter& p, const rendu::Contexte& ctx, VkFormat format) {
    if (p.pipeline && p.format == format) return {};
    auto made = create_pipeline(ctx, p.layout, format);
    if (!made) return rendu::fail(made.error());
    if (p.pipeline) vkDestroyPipeline(ctx.device, p.pipeline, nullptr);
    p.pipeline = *made;
    p.format = format;
    return {};
}

void destroy_ui_painter(UiPainter& p, const rendu::Contexte& ctx) {
    for (auto& t : p.textures)
        if (t) destroy_texture(ctx, *t);
    p.textures.clear();
    for (UiFrameBuffers& f : p.frames) {
        if (f.vertices) rendu::destroy_buffer(*f.vertices, ctx);
        if (f.indices) rendu::destroy_buffer(*f.indices, ctx);
        f = {};
    }
    if (p.pipeline) vkDestroyPipeline(ctx.device, p.pipeline, nullptr);
    if (p.sampler) vkDestroySampler(ctx.device, p.sampler, nullptr);
    if (p.nearest_sampler) vkDestroySampler(ctx.device, p.nearest_sampler, nullptr);
    if (p.pool) vkDestroyDescriptorPool(ctx.device, p.pool, nullptr);
    if (p.layout) vkDestroyPipelineLayout(ctx.device, p.layout, nullptr);
    if (p.set_layout) vkDestroyDescriptorSetLayout(ctx.device, p.set_layout, nullptr);
    p = {};
}

rendu::Result<uint32_t> upload_ui_texture(UiPainter& p, const rendu::Contexte& ctx, uint32_t width,
                                          uint32_t height, std::span<const uint8_t> rgba) {
    const uint32_t limit = ctx.properties.limits.maxImageDimension2D;
    if (width == 0 || height == 0 || width > limit || height > limit)
        return rendu::fail("image d'interface hors limites : " + std::to_string(width) + "×" +
                           std::to_string(height));
    if (rgba.size() != uint64_t(width) * height * 4)
        return rendu::fail("taille d'image d'interface incohérente");
    auto slot_it = std::find_if(p.textures.begin(), p.textures.end(), [](const auto& t) { return !t; });
    if (slot_it == p.textures.end() && p.textures.size() >= kUiTextureLimit)
        return rendu::fail("trop de textures d'interface");

    auto made = make_sampled_image(ctx, width, height, 1, 1, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_VIEW_TYPE_2D,
                                   0, "Morrowfen interface picture");
    if (!made) return rendu::fail(made.error());
    UiTexture t;
    t.width = width;
    t.height = height;
    t.image = made->image;
    t.view = made->view;
    t.memory = made->memory;

    auto staging = rendu::create_buffer(ctx, rgba.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kUiHostVisible);
    if (!staging) {
        destroy_texture(ctx, t);
        return rendu::fail(staging.error());
    }
    auto written = rendu::write_buffer_bytes(*staging, ctx, rgba);
    auto ran =
        written ? rendu::run_one_time_commands(
                      ctx,
                      [&](VkCommandBuffer cmd) {
                          image_barrier(cmd, t.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE,
                                        VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
                                        VK_ACCESS_2_TRANSFER_WRITE_BIT);
                          VkBufferImageCopy region{};
                          region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
                          region.imageExtent = {width, height, 1};
                          vkCmdCopyBufferToImage(cmd, staging->buffer, t.image,
                                                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
                          image_barrier(
                              cmd, t.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                              VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                              VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
                      })
                : rendu::Result<void>(std::unexpected(written.error()));
    rendu::destroy_buffer(*staging, ctx);
    if (!ran) {
        destroy_texture(ctx, t);
        return rendu::fail(ran.error());
    }

    VkDescriptorSetAllocateInfo set_alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    set_alloc.descriptorPool = p.pool;
    set_alloc.descriptorSetCount = 1;
    set_alloc.pSetLayouts = &p.set_layout;
    if (VkResult r = vkAllocateDescriptorSets(ctx.device, &set_alloc, &t.set); r != VK_SUCCESS) {
        destroy_texture(ctx, t);
        return rendu::fail(r);
    }
    bind_ui_texture_set(ctx, t, p.sampler);

    if (slot_it == p.textures.end()) {
        p.textures.emplace_back(t);
        return uint32_t(p.textures.size());
    }
    *slot_it = t;
    return uint32_t(slot_it - p.textures.begin()) + 1;
}

void bind_ui_texture_set(const rendu::Contexte& ctx, const UiTexture& t, VkSampler sampler) {
    const VkDescriptorImageInfo image_info{sampler, t.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = t.set;
    w.dstBinding = 0;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &image_info;
    vkUpdateDescriptorSets(ctx.device, 1, &w, 0, nullptr);
}

void release_ui_texture(UiPainter& p, const rendu::Contexte& ctx, uint32_t handle) {
    if (handle == 0 || handle > p.textures.size() || !p.textures[handle - 1]) return;
    vkQueueWaitIdle(ctx.queue);
    UiTexture& t = *p.textures[handle - 1];
    if (t.set) vkFreeDescriptorSets(ctx.device, p.pool, 1, &t.set);
    destroy_texture(ctx, t);
    p.textures[handle - 1].reset();
}

rendu::Result<void> record_ui(UiPainter& p, const rendu::Contexte& ctx, uint32_t slot, VkCommandBuffer cmd,
                              VkImage target, VkImageView target_view, uint32_t width, uint32_t height,
                              const UiDrawList& list, bool clear, std::array<float, 4> clear_rgba) {
    UiFrameBuffers& f = p.frames[slot % p.frames.size()];
    const bool draws = !list.indices.empty() && !list.commands.empty();
    if (draws) {
        const uint64_t vbytes = list.vertices.size() * sizeof(UiVertex);
        const uint64_t ibytes = list.indices.size() * sizeof(uint32_t);
        if (auto ok = fit_buffer(ctx, f.vertices, vbytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT); !ok) return ok;
        if (auto ok = fit_buffer(ctx, f.indices, ibytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT); !ok) return ok;
        if (auto w = rendu::write_buffer_bytes(
                *f.vertices, ctx, {reinterpret_cast<const uint8_t*>(list.vertices.data()), size_t(vbytes)});
            !w)
            return w;
        if (auto w = rendu::write_buffer_bytes(
                *f.indices, ctx, {reinterpret_cast<const uint8_t*>(list.indices.data()), size_t(ibytes)});
            !w)
            return w;
    }
    if (clear) {
        image_barrier(cmd, target, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_NONE,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    } else {
        memory_barrier(cmd, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    }
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = target_view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.clearValue.color = {{clear_rgba[0], clear_rgba[1], clear_rgba[2], clear_rgba[3]}};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    vkCmdBeginRendering(cmd, &info);
    if (draws) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
        const VkViewport viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &f.vertices->buffer, &zero);
        vkCmdBindIndexBuffer(cmd, f.indices->buffer, 0, VK_INDEX_TYPE_UINT32);
        const UiPush push{{2.0f / float(width), 2.0f / float(height)},
                          {-1.0f, -1.0f},
                          format_encodes_srgb(p.format) ? 1u : 0u};
        vkCmdPushConstants(cmd, p.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                           sizeof(push), &push);
        VkDescriptorSet bound = VK_NULL_HANDLE;
        for (const UiDrawCommand& c : list.commands) {
            if (c.index_count == 0 || c.texture == 0 || c.texture > p.textures.size() ||
                !p.textures[c.texture - 1])
                continue;
            const float x0 = std::clamp(c.clip[0], 0.0f, float(width));
            const float y0 = std::clamp(c.clip[1], 0.0f, float(height));
            const float x1 = std::clamp(c.clip[2], 0.0f, float(width));
            const float y1 = std::clamp(c.clip[3], 0.0f, float(height));
            if (x1 <= x0 || y1 <= y0) continue;
            const VkRect2D scissor{
                {int32_t(std::floor(x0)), int32_t(std::floor(y0))},
                {uint32_t(std::ceil(x1) - std::floor(x0)), uint32_t(std::ceil(y1) - std::floor(y0))}};
            vkCmdSetScissor(cmd, 0, 1, &scissor);
            const VkDescriptorSet set = p.textures[c.texture - 1]->set;
            if (set != bound) {
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p.layout, 0, 1, &set, 0,
                                        nullptr);
                bound = set;
            }
            vkCmdDrawIndexed(cmd, c.index_count, 1, c.first_index, 0, 0);
        }
    }
    vkCmdEndRendering(cmd);
    return {};
}

}  // namespace mf::gpu
