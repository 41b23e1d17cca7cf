#pragma once
// The Moon's columns, blocks and arrival point. x and z wrap into [-3144, 3144) with period
// 6288; the relief fades across the seam so the wrap has no cliff.
#include <cstdint>
#include <string_view>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/relief/moon_relief.h"

namespace mf::world {

struct Chunk;

struct MoonColumn {
    int32_t x = 0;       // wrapped
    int32_t z = 0;       // wrapped
    int32_t height = 1;  // first level above the ground
    float mare = 0.0f;   // 0..1; above 0.5 the ground under the surface is mare basalt
    Block surface = Block::Regolith;
    bool ice = false;
};

// A coordinate wrapped into [-3144, 3144).
int32_t wrap_moon(int32_t v);

MoonColumn moon_column(uint64_t seed, int32_t x, int32_t z);
// The region of a Moon column: "lunar_polar_ice", "lunar_mare", "lunar_highlands",
// "lunar_crater" or "lunar_rille".
std::string_view moon_region_name(uint64_t seed, int32_t x, int32_t z);
// The Moon relief at a point, seamless across the wrap (all four values blended alike).
MoonReliefSample moon_relief_wrapped(uint64_t seed, float x, float z);
// Its height alone: what the arrival search reads.
float moon_wrapped_height(uint64_t seed, float x, float z);
// The block at y of a Moon column: the surface on top, ice or loose ground under it, basalt or
// anorthosite with 5 × 3 × 5 pockets of moon rock deeper down, moon rock below −26.
Block moon_block_at(uint64_t seed, const MoonColumn& column, int32_t x, int32_t y, int32_t z);
// Fills a Moon chunk's blocks and its 26 x 26 heights.
void fill_moon_chunk(uint64_t seed, Chunk& chunk);

// A level spot near (x, z) and its ground height: the best of 8 rings of 12 directions, 9 blocks
// apart, scored by ring and slope; the coordinates stay unwrapped.
using MoonRelief = float (*)(uint64_t seed, float x, float z);
BlockPos moon_arrival_spot(uint64_t seed, int32_t x, int32_t z, MoonRelief relief = &moon_wrapped_height);
BlockPos moon_arrival_point(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
