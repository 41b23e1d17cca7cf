#include "world/mesh/chunk_build.h"

#include <algorithm>
#include <array>
#include <memory>

#include "world/caves/hell_map.h"
#include "world/gen/world_kind.h"
#include "world/mesh/lighting.h"
#include "world/mesh/mesh.h"
#include "world/mesh/waterfalls.h"

namespace mf::world {
namespace {

// The first level from -60 up to top_y that is not sealed rock (flags as light_chunk gives them),
// less one; -60 at least.
int32_t lowest_unsealed_level(const Chunk& chunk, const std::vector<uint8_t>& sealed) {
    const int32_t top = std::min(chunk.top_y, kMaxY);
    if (top < kMinY) return kMinY;
    int32_t y = kMinY;
    while (y < top && sealed[static_cast<std::size_t>(y - chunk.y0)] != 0)
        ++y;
    return std::max(y - 1, kMinY);
}

void append_mesh(MeshBuffers& to, const MeshBuffers& from) {
    const auto base = static_cast<uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    to.indices.reserve(to.indices.size() + from.indices.size());
    for (const uint32_t i : from.indices)
        to.indices.push_back(i + base);
}

// The meshes of a build grow in buffers kept per thread, which keep their capacity from one build
// to the next; the built chunk then gets exact copies. Growing fresh vectors cost more (copies at
// each doubling, and new pages every time).
struct BuildScratch {
    MeshBuffers terrain;
    MeshBuffers water;
    MeshBuffers glass;
    MeshBuffers solid;
    FaceMask mask;
    std::vector<uint8_t> sealed;

    void clear() {
        for (MeshBuffers* m : {&terrain, &water, &glass, &solid}) {
            m->vertices.clear();
            m->indices.clear();
        }
    }
};

MeshBuffers exact_copy(const MeshBuffers& from) {
    MeshBuffers to;
    to.vertices.assign(from.vertices.begin(), from.vertices.end());
    to.indices.assign(from.indices.begin(), from.indices.end());
    return to;
}

}  // namespace

int32_t lowest_meshed_level(const Chunk& chunk) {
    std::vector<uint8_t> sealed;
    light_chunk(chunk, &sealed);
    return lowest_unsealed_level(chunk, sealed);
}

std::pair<MeshBuffers, std::vector<DecorationItem>> decorate_surface_section(uint64_t, const BlockPos&,
                                                                             const Chunk&) {
    // Stand-in until the surface decoration lands: no plants or props yet.
    return {};
}

BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk) {
    BuiltChunk out;
    out.cx = cx;
    out.cz = cz;

    thread_local BuildScratch scratch;
    scratch.clear();
    out.light = light_chunk(chunk, &scratch.sealed);
    const int32_t start = lowest_unsealed_level(chunk, scratch.sealed);
    const int32_t h = std::max(chunk.top_y - start + 1, 1);
    // As make_face_mask(h) would make it; a larger mask from an earlier build serves as well.
    const std::size_t mask_cells =
        static_cast<std::size_t>(std::max(h, kChunkSize)) * static_cast<std::size_t>(kChunkSize);
    if (scratch.mask.size() < mask_cells) scratch.mask.resize(mask_cells);

    const WorldKind kind = world_kind_of_seed(seed);
    std::unique_ptr<HellMapTile> hell_tile;
    if (kind == WorldKind::Hell) {
        hell_tile = std::make_unique<HellMapTile>(hell_map_tile(seed, cx, cz));
        out.light.lava_glow.clear();
    }

    FaceSweepInput in;
    in.seed = seed;
    in.cx = cx;
    in.cz = cz;
    in.chunk = &chunk;
    in.start = start;
    in.h = h;
    in.light = &out.light;
    in.hell_tile = hell_tile.get();
    FaceSweepOutput sweep;
    sweep.terrain = &scratch.terrain;
    sweep.water = &scratch.water;
    sweep.glass = &scratch.glass;
    sweep.solid = &scratch.solid;
    sweep.face_slices = &out.face_slices;
    sweep.face_starts = &out.face_starts;
    sweep_block_faces(in, scratch.mask, sweep);

    out.face_starts[kFaceDirections] = static_cast<uint32_t>(scratch.terrain.indices.size());
    append_mesh(scratch.terrain, scratch.solid);
    pack_terrain_light(scratch.terrain, chunk, out.light, hell_tile.get());

    auto [decoration, items] =
        decorate_surface_section(seed, {cx * kChunkSize, start, cz * kChunkSize}, chunk);
    out.decoration = std::move(decoration);
    out.decoration_items = std::move(items);

    // Falling water and landmark pieces keep the values their makers give them: they come after
    // the light pass.
    if (kind == WorldKind::Biomes) add_chunk_waterfalls(seed, cx, cz, scratch.water);
    add_map_edge_waterfalls(seed, cx, cz, scratch.water);
    add_relief_waterfalls(seed, cx, cz, scratch.water);
    add_abyss_floor(seed, cx, cz, scratch.terrain);
    out.terrain = exact_copy(scratch.terrain);
    out.water = exact_copy(scratch.water);
    out.glass = exact_copy(scratch.glass);

    out.extra = 0;
    return out;
}

}  // namespace mf::world
