// Reading the far map array (binding 13, declared by the includer): per level a colour layer
// 2L and a relief layer 2L + 1, ring-addressed so world x maps to (x − 48) / (cell · grid) with
// repeat. frame.far_map = (near distance, 0, 1 / grid, levels); frame.far_height = (height scale,
// height offset, build centre x, z).

vec2 far_level_uv(vec2 xz, int level) {
    return (xz - vec2(48.0)) * frame.far_map.z / float(2 << level);
}

// The finest level whose window (cell · grid blocks, centred on the build centre) holds the
// point with a margin.
int far_level_at(vec2 xz) {
    float d = max(abs(xz.x - frame.far_height.z), abs(xz.y - frame.far_height.w));
    int n = max(int(frame.far_map.w), 1);
    for (int l = 0; l < n - 1; ++l) {
        if (d < 0.45 * float(2 << l) / frame.far_map.z) return l;
    }
    return n - 1;
}

// The colour texel of the far map at a world point: the surface colour (display-encoded) and the
// ground code, 0 on open sea, 0.36 to 0.46 on lakes and rivers, 0.5 and up on land. Both are
// filtered between cells, so a shore runs where the far map's cells change from sea to land.
vec4 far_map_texel(vec2 xz) {
    int l = far_level_at(xz);
    return texture(far_map, vec3(far_level_uv(xz, l), float(2 * l)));
}

// Linear surface colour of the far map at a world point.
vec3 far_map_colour(vec2 xz) { return pow(far_map_texel(xz).rgb, vec3(2.2)); }

// Baked height of one level at a world point.
float far_map_height(vec2 xz, int level) {
    int l = clamp(level, 0, max(int(frame.far_map.w) - 1, 0));
    return textureLod(far_map, vec3(far_level_uv(xz, l), float(2 * l + 1)), 0.0).a * frame.far_height.x +
           frame.far_height.y;
}
