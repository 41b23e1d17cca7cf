#include "probe/shared/gpu_objects.h"

#include "probe/shared/shots.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"

namespace mf::probe {

Result<void> open_gpu_objects(GpuObjects& g, bool software, uint32_t width, uint32_t height) {
    auto context = rendu::create_vulkan_context(software, {}, {});
    if (!context) return fail(gpu_error(context.error()).context("opening the probe's GPU context"));
    g.ctx = std::move(*context);
    auto target = rendu::create_render_target(*g.ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!target) return fail(gpu_error(target.error()));
    g.target = *target;
    const uint64_t bytes = uint64_t{width} * height * g.target->bytes_per_pixel;
    auto readback =
        rendu::create_buffer(*g.ctx, 2 * bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!readback) return fail(gpu_error(readback.error()));
    g.readback = *readback;
    auto renderer = gpu::create_renderer(*g.ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) return fail(gpu_error(renderer.error()));
    g.renderer.emplace(std::move(*renderer));
    return {};
}

}  // namespace mf::probe
