#include "gpu/ui_texture_filter.h"

#include "rendu/contexte.h"

namespace mf::gpu {

rendu::Result<void> use_nearest_filter(UiPainter& p, const rendu::Contexte& ctx, uint32_t handle) {
    if (handle == 0 || handle > p.textures.size() || !p.textures[handle - 1])
        return rendu::fail("texture d'interface inconnue");
    if (!p.nearest_sampler) {
        VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        s.magFilter = VK_FILTER_NEAREST;
        s.minFilter = VK_FILTER_NEAREST;
        s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        s.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        s.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        s.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        s.maxLod = 0.0f;
        if (VkResult r = vkCreateSampler(ctx.device, &s, nullptr, &p.nearest_sampler); r != VK_SUCCESS)
            return rendu::fail(r);
    }
    const UiTexture& t = *p.textures[handle - 1];
    const VkDescriptorImageInfo image_info{p.nearest_sampler, t.view,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = t.set;
    w.dstBinding = 0;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &image_info;
    vkUpdateDescriptorSets(ctx.device, 1, &w, 0, nullptr);
    return {};
}

}  // namespace mf::gpu
