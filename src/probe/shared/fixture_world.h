#pragma once
// What the scenes that build small worlds of their own share: a context that draws such a world
// with the run's GPU objects, and the run world's chunks set aside on the renderer meanwhile.
#include <deque>
#include <map>

#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// The run's seed as a Biomes world with model trees, `view_radius` chunks round, streamed by the
// run's worker count.
world::World fixture_world(const ProbeContext& ctx, int32_t view_radius = 1);

// The run's GPU objects with `world` as the world drawn, its spawn left unset.
ProbeContext drawing_context(const ProbeContext& ctx, world::World& world);
// The same with the world's spawn point.
ProbeContext fixture_context(const ProbeContext& ctx, world::World& world);

// An update that drops every chunk the renderer holds, for the first frame of another world; the
// lanterns noted from them are forgotten at once, so they do not light the next world.
gpu::StreamingUpdate drop_all_chunks(gpu::Renderer& renderer);

// Takes the renderer's chunks (and the lanterns noted from them) while it lives and gives them
// back when it goes, after releasing whatever chunks the fixture worlds left, so the scenes after
// the fixtures draw the run's world again without building it anew.
class ChunksSetAside {
public:
    explicit ChunksSetAside(gpu::Renderer& renderer);
    ChunksSetAside(const ChunksSetAside&) = delete;
    ChunksSetAside& operator=(const ChunksSetAside&) = delete;
    ~ChunksSetAside();

private:
    gpu::Renderer& renderer_;
    std::map<world::ChunkKey, gpu::ChunkGpu> chunks_;
    std::deque<gpu::QueuedChunkMesh> queue_;
    gpu::KnownLanterns lanterns_;
};

}  // namespace mf::probe
