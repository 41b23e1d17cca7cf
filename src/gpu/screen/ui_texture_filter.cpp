#include "gpu/screen/ui_texture_filter.h"

#include "gpu/frame/texture.h"
#include "rendu/contexte.h"

namespace mf::gpu {

rendu::Result<void> use_nearest_filter(UiPainter& p, const rendu::Contexte& ctx, uint32_t handle) {
    if (handle == 0 || handle > p.textures.size() || !p.textures[handle - 1])
        return rendu::fail("texture d'interface inconnue");
    if (!p.nearest_sampler) {
        auto sampler = create_clamp_sampler(ctx, VK_FILTER_NEAREST, false);
        if (!sampler) return rendu::fail(sampler.error());
        p.nearest_sampler = *sampler;
    }
    bind_ui_texture_set(ctx, *p.textures[handle - 1], p.nearest_sampler);
    return {};
}

}  // namespace mf::gpu
