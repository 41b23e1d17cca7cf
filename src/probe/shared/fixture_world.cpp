#include "probe/shared/fixture_world.h"

#include <utility>

#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::probe {

world::World fixture_world(const ProbeContext& ctx, int32_t view_radius) {
    return world::World::create(ctx.seed, world::ForestGenerator::Models, world::WorldKind::Biomes,
                                view_radius, ctx.options.worker_count);
}

ProbeContext drawing_context(const ProbeContext& ctx, world::World& world) {
    ProbeContext fx;
    fx.out_dir = ctx.out_dir;
    fx.gpu = ctx.gpu;
    fx.renderer = ctx.renderer;
    fx.target = ctx.target;
    fx.readback = ctx.readback;
    fx.world = &world;
    fx.options = ctx.options;
    fx.seed = world.seed();
    fx.width = ctx.width;
    fx.height = ctx.height;
    fx.last_view = ctx.last_view;
    return fx;
}

ProbeContext fixture_context(const ProbeContext& ctx, world::World& world) {
    ProbeContext fx = drawing_context(ctx, world);
    fx.spawn = world.spawn_point();
    return fx;
}

gpu::StreamingUpdate drop_all_chunks(gpu::Renderer& r) {
    gpu::StreamingUpdate drop;
    for (const auto& [key, chunk] : r.meshes.chunks)
        drop.evicted.push_back(key);
    r.known_lanterns = {};
    return drop;
}

ChunksSetAside::ChunksSetAside(gpu::Renderer& renderer)
    : renderer_(renderer),
      chunks_(std::exchange(renderer.meshes.chunks, {})),
      queue_(std::exchange(renderer.meshes.queue, {})),
      lanterns_(std::exchange(renderer.known_lanterns, {})) {}

ChunksSetAside::~ChunksSetAside() {
    // Offscreen frames wait for the GPU, so the fixtures' buffers can join the slot's release
    // list, freed when the slot next records.
    gpu::StreamingUpdate drop = drop_all_chunks(renderer_);
    gpu::apply_view_update(renderer_, renderer_.frames[0], drop);
    renderer_.meshes.queue = std::move(queue_);
    renderer_.meshes.chunks = std::move(chunks_);
    renderer_.known_lanterns = std::move(lanterns_);
}

}  // namespace mf::probe
