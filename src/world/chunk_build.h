#pragma once
// The chunk build: one loaded chunk column turned into everything the main thread, the
// renderer and the game keep for it (light record, terrain, water, glass and decoration
// meshes). Pure with respect to the World; runs on worker threads, many at once.
#include <cstdint>
#include <utility>
#include <vector>

#include "world/sections.h"

namespace mf::world {

// The chunk of key (cx, cz) built. `chunk` must be that key's chunk.
BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk);

// The lowest level the build meshes: one below the first level (from -60 up to top_y) that holds
// a cell light or sight passes through, or a shaped cell, or that has no section; -60 at least.
int32_t lowest_meshed_level(const Chunk& chunk);

// The surface decoration of a chunk: a mesh and the list of items placed, nothing at the
// chunk's no_decoration positions. `origin` is (cx * 24, lowest meshed level, cz * 24).
std::pair<MeshBuffers, std::vector<DecorationItem>> decorate_surface_section(uint64_t seed,
                                                                             const BlockPos& origin,
                                                                             const Chunk& chunk);

}  // namespace mf::world
