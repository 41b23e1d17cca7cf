#pragma once
// The GPU objects of an offscreen probe run, released in the reverse order of their making.
#include <cstdint>
#include <memory>
#include <optional>

#include "base/error.h"
#include "gpu/frame/renderer.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"

namespace mf::probe {

struct GpuObjects {
    std::unique_ptr<rendu::Contexte> ctx;
    std::optional<gpu::Renderer> renderer;
    std::optional<rendu::CibleRendu> target;
    std::optional<rendu::Tampon> readback;

    GpuObjects() = default;
    GpuObjects(const GpuObjects&) = delete;
    GpuObjects& operator=(const GpuObjects&) = delete;
    ~GpuObjects() {
        if (!ctx) return;
        vkDeviceWaitIdle(ctx->device);
        if (renderer) gpu::destroy_renderer(*renderer, *ctx);
        if (target) {
            vkDestroyImageView(ctx->device, target->view, nullptr);
            vkDestroyImage(ctx->device, target->image, nullptr);
            rendu::free_device_memory(*ctx, target->memory);
        }
        if (readback) rendu::destroy_buffer(*readback, *ctx);
        renderer.reset();
        ctx.reset();
    }
};

// Opens the context (lavapipe when `software`), an RGBA8 target of width × height, a readback
// buffer of two such frames and a renderer of that size, into `g`.
Result<void> open_gpu_objects(GpuObjects& g, bool software, uint32_t width, uint32_t height);

}  // namespace mf::probe
