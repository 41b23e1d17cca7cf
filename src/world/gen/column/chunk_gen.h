#pragma once
// Chunk generation: the bordered chunk column of one key, made from nothing but the world seed
// and the world's forest generator. Deterministic on every thread, so the chunk cache may store
// it and the pre-generation pool may make it ahead of need.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

struct Chunk;
struct Column;
enum class ForestGenerator : uint8_t;

// The chunk of key (cx, cz): x from cx·24 − 1 to cx·24 + 24, z likewise, y from −60 to 1023.
Chunk generate_chunk(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz);

// Whether Grass under this block stays Grass after generation (Air, light-passing and thin
// kinds); under any other block it becomes Dirt.
bool grass_stays_under(Block above);

// The generated overworld block at (x, y, z): the terrain block of `column` with caves carved.
Block world_block_at(uint64_t seed, const Column& column, int32_t x, int32_t y, int32_t z);

}  // namespace mf::world
