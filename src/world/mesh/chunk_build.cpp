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

// Blocks that light or sight pass through, and the furnace and workbench models: a level holding
// one of them is not sealed rock.
constexpr std::array<bool, 256> kOpenBlocks = [] {
    std::array<bool, 256> t{};
    for (int id = 0; id < 256; ++id)
        t[id] = !is_opaque(static_cast<Block>(id));
    t[block_id(Block::Furnace)] = true;
    t[block_id(Block::Workbench)] = true;
    return t;
}();

bool level_is_sealed(const Chunk& chunk, int32_t y) {
    const auto level = static_cast<std::size_t>(y - kMinY);
    const std::size_t slot = level / kSectionLevels;
    const uint8_t* blocks = chunk.blocks.section(slot);
    if (!blocks) return false;
    const uint8_t* aux = chunk.aux.section(slot);
    const std::size_t first = (level % kSectionLevels) * kColumnCells;
    for (std::size_t i = first; i < first + kColumnCells; ++i) {
        if (kOpenBlocks[blocks[i]] || (aux && aux[i] != 0)) return false;
    }
    return true;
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
    const int32_t top = std::min(chunk.top_y, kMaxY);
    if (top < kMinY) return kMinY;
    int32_t y = kMinY;
    while (y < top && level_is_sealed(chunk, y))
        ++y;
    return std::max(y - 1, kMinY);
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

    const int32_t start = lowest_meshed_level(chunk);
    const int32_t h = std::max(chunk.top_y - start + 1, 1);
    out.light = light_chunk(chunk);
    thread_local BuildScratch scratch;
    scratch.clear();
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
