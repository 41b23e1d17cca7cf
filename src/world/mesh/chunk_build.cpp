#include "world/mesh/chunk_build.h"

#include <algorithm>
#include <array>
#include <memory>

#include "world/hell/hell_map.h"
#include "world/mesh/lighting.h"
#include "world/mesh/mesh.h"
#include "world/mesh/waterfalls.h"
#include "world/seeds/world_kind.h"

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
// each doubling, and new pages every time). A build that is packed lends its buffers to the
// packer instead; if the packer keeps or frees them, the next build reserves what they held.
struct BuildScratch {
    MeshBuffers terrain;
    MeshBuffers water;
    MeshBuffers glass;
    MeshBuffers solid;
    FaceMask mask;
    std::vector<uint8_t> sealed;
    std::array<std::size_t, 3> vertex_room{};
    std::array<std::size_t, 3> index_room{};

    std::array<MeshBuffers*, 3> lent() { return {&terrain, &water, &glass}; }

    void clear() {
        for (MeshBuffers* m : {&terrain, &water, &glass, &solid}) {
            m->vertices.clear();
            m->indices.clear();
        }
        const auto meshes = lent();
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            meshes[i]->vertices.reserve(vertex_room[i]);
            meshes[i]->indices.reserve(index_room[i]);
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

namespace {

// Everything but the terrain, water and glass meshes, which are left in the scratch buffers.
BuiltChunk build_into_scratch(BuildScratch& scratch, uint64_t seed, int32_t cx, int32_t cz,
                              const Chunk& chunk) {
    BuiltChunk out;
    out.cx = cx;
    out.cz = cz;
    // Every table the sweep and the light read is laid out from the chunk's own corner: a key
    // that differs from the chunk's names the result only, and the meshes are the chunk's.
    const ChunkKey own = chunk.key();
    cx = own.cx;
    cz = own.cz;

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
    out.extra = 0;
    return out;
}

thread_local BuildScratch t_scratch;

}  // namespace

BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk) {
    BuiltChunk out = build_into_scratch(t_scratch, seed, cx, cz, chunk);
    out.terrain = exact_copy(t_scratch.terrain);
    out.water = exact_copy(t_scratch.water);
    out.glass = exact_copy(t_scratch.glass);
    return out;
}

BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk, const ChunkPacker& pack) {
    BuildScratch& scratch = t_scratch;
    BuiltChunk out = build_into_scratch(scratch, seed, cx, cz, chunk);
    const auto meshes = scratch.lent();
    const std::array<MeshBuffers*, 3> built = {&out.terrain, &out.water, &out.glass};
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        scratch.vertex_room[i] = std::max(scratch.vertex_room[i], meshes[i]->vertices.capacity());
        scratch.index_room[i] = std::max(scratch.index_room[i], meshes[i]->indices.capacity());
        std::swap(*built[i], *meshes[i]);
    }
    if (pack) pack(out);
    // What the packer kept goes out as exact copies; the buffers come back for the next build.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (built[i]->vertices.empty() && built[i]->indices.empty()) continue;
        std::swap(*built[i], *meshes[i]);
        *built[i] = exact_copy(*meshes[i]);
    }
    return out;
}

}  // namespace mf::world
