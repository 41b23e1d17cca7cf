#pragma once
// The chunk build: one loaded chunk column turned into everything the main thread, the
// renderer and the game keep for it (light record, terrain, water, glass and decoration
// meshes). Pure with respect to the World; runs on worker threads, many at once.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "world/core/sections.h"
#include "world/mesh/lighting.h"
#include "world/mesh/mesh.h"

namespace mf::world {

// One surface decoration item of a chunk (a plant or prop the game can pick), 16 bytes.
struct DecorationItem {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint32_t kind = 0;  // a tuft's variant 0..7, or kFlowerDecoration + a flower's species row
};
static_assert(sizeof(DecorationItem) == 16);
inline constexpr uint32_t kFlowerDecoration = 8;

// One patch of meadow grass: where its blades root (on top of its ground block) and the height of
// its stand in metres. The renderer draws a tuft of blades about each patch; the tallest reaches
// the stand height.
struct MeadowPatch {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float stand = 0.0f;
};
static_assert(sizeof(MeadowPatch) == 16);

// What a world or remesh worker hands back for one chunk.
struct BuiltChunk {
    ChunkLight light;
    // Directed faces of full blocks, grouped by direction and slice, then the solid mesh (shaped
    // blocks other than Glass, lava, landmark floors) from face_starts[6] on.
    MeshBuffers terrain;
    FaceSlices face_slices;
    MeshBuffers water;
    MeshBuffers glass;
    MeshBuffers decoration;
    std::vector<DecorationItem> decoration_items;
    // Grouped by the chunk's 8 x 8-block cells (row by row along z, then x), kept when the
    // meshes are packed.
    std::vector<MeadowPatch> meadow;
    int32_t cx = 0;
    int32_t cz = 0;
    // Left to the receiver; the build writes zero.
    uint64_t extra = 0;
    FaceStarts face_starts{};
    // The meshes as the renderer uploads them, written by the worker's packer when the World has
    // one (opaque here); empty otherwise.
    std::vector<uint8_t> packed;
};

// Run by the world and remesh workers right after the build, so that the render thread only
// uploads: fills `packed` (and may drop what the image replaces).
using ChunkPacker = std::function<void(BuiltChunk&)>;

// The chunk of key (cx, cz) built. The meshes are always `chunk`'s own, at its own place; a
// different key only names the result.
BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk);
// The same build handed to `pack` straight from the build's own buffers, which the packer reads
// in place of the exact copies the plain build makes.
BuiltChunk build_chunk(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk, const ChunkPacker& pack);

// The lowest level the build meshes: one below the first level (from -60 up to top_y) that holds
// a cell light or sight passes through, or a shaped cell, or that has no section; -60 at least.
int32_t lowest_meshed_level(const Chunk& chunk);

// The surface decoration of a chunk: a mesh and the list of items placed, nothing at the
// chunk's no_decoration positions. `origin` is (cx * 24, lowest meshed level, cz * 24).
std::pair<MeshBuffers, std::vector<DecorationItem>> decorate_surface_section(uint64_t seed,
                                                                             const BlockPos& origin,
                                                                             const Chunk& chunk);

// The meadow grass of a chunk: at most one patch to each 2 x 2 blocks of open Grass plant spots
// in the long-grass patches and their fringes, none in a group with a block's surface cell among
// the chunk's no_decoration positions (a cut plant);
// grouped by 8 x 8-block cell as MeadowPatch lists are. `origin` as for the decoration.
std::vector<MeadowPatch> meadow_patches(uint64_t seed, const BlockPos& origin, const Chunk& chunk);

}  // namespace mf::world
