#ifndef GRID_HASH_GLSL
#define GRID_HASH_GLSL

// A well-mixed value in [0, 1) for an integer cell: integer arithmetic only, much cheaper than a
// sine-based hash on a software rasteriser.
float grid_hash(vec2 cell) {
    uvec2 v = uvec2(ivec2(cell));
    uint h = (v.x * 0x8da6b343u) ^ (v.y * 0xd8163841u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0 / 16777216.0);
}

#endif
