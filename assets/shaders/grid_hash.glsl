#ifndef GRID_HASH_GLSL
#define GRID_HASH_GLSL

// The cell's multipliers along x and along the second axis.
const uint GRID_HASH_X = 0x8da6b343u;
const uint GRID_HASH_Y = 0xd8163841u;

// The finishing mix of a cell's word (x * GRID_HASH_X ^ y * GRID_HASH_Y) into [0, 1).
float grid_hash_word(uint h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0 / 16777216.0);
}

// A well-mixed value in [0, 1) for an integer cell: integer arithmetic only, much cheaper than a
// sine-based hash on a software rasteriser.
float grid_hash(vec2 cell) {
    uvec2 v = uvec2(ivec2(cell));
    return grid_hash_word((v.x * GRID_HASH_X) ^ (v.y * GRID_HASH_Y));
}

#endif
