#pragma once
// Per-column water services of the island layer of Biomes worlds: the current along island
// rivers, the colour, turbidity and kind of the water body, which water blocks freeze into sea
// ice, the floor under island forests, and the biome of the nearest island site.
#include <array>
#include <cstdint>
#include <utility>

#include "world/climate/biome.h"
#include "world/core/block.h"
#include "world/water/sea.h"

namespace mf::world {

struct WaterBody {
    std::array<float, 3> body_rgb{1.0f, 1.0f, 1.0f};  // linear; 1 is the neutral tint
    float turbidity = 0.2f;
    WaterKind kind = WaterKind::Temperate;
};

// The horizontal current of the water at block column (x, z): along the river of the island
// under it, else from the river network; (0, 0) off Biomes worlds.
std::pair<float, float> island_river_current(uint64_t seed, int32_t x, int32_t z);

WaterBody water_body_blend(uint64_t seed, int32_t x, int32_t z, Biome biome);

// Whether the water block at y of a column (surface height h, water level) freezes.
bool is_sea_ice_block(uint64_t seed, int32_t x, int32_t z, int32_t height, int32_t water_level, int32_t y);

// The block under dense island forest in place of a Grass surface; `variation` is 0..1.
Block forest_floor_block(uint64_t seed, int32_t x, int32_t z, Biome biome, Block surface, float variation);

// The biome of the island site nearest to the column; Classic off Biomes worlds.
Biome island_biome_at(uint64_t seed, int32_t x, int32_t z);

// The five island biomes around a viewer: at its column and 24 blocks away on each axis, in
// the order (x, z), (x + 24, z), (x − 24, z), (x, z + 24), (x, z − 24). Cached per thread for
// the last block position.
std::array<Biome, 5> island_biomes_around(uint64_t seed, float x, float y, float z);

// The two numbers the water surfaces and the ship drift read at a column: the island current.
struct IslandsWaterDepth {
    float depth = 0.0f;
    float shelf = 0.0f;
};
IslandsWaterDepth islands_water_depth(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
