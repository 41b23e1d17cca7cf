// A standing tree's footing record rides in its parts' neighbour matrices (48 floats, the mark
// 4242 last). Its roots are modelled for flat ground: a vertex over lower ground sinks onto it, as
// world::footing_root_drop gives. The record is read in place from the instance's pose: a software
// rasteriser runs every lookup below for every vertex, and a copy of the record per vertex would
// cost 48 loads where these take a dozen. Its values 40-47 (origin, foot level, the mark) come as
// the instance attributes `footing_head` and `footing_tail`, which the vertex fetch reads once a
// part: a storage read is made lane by lane.
float footing_value(uint part, int i) {
    return actor_poses[part].neighbours[i / 16][(i % 16) / 4][i % 4];
}

int footing_nibble(uint part, int i, int j) {
    int k = clamp(j, 0, 12) * 13 + clamp(i, 0, 12);
    uint packed = uint(footing_value(part, k / 5));
    return int((packed >> uint(4 * (k % 5))) & 15u);
}

// The ground's height under (x, z) relative to the foot's level; a point within 0.2 of a higher
// neighbour column stands on it, the ground falling 4 a block beyond.
float footing_ground(uint part, vec2 q) {
    float a = q.x - footing_head.x, b = q.y - footing_head.y;
    float fa0 = floor(a), fb0 = floor(b);
    int i = int(clamp(fa0, -2.0, 14.0)), j = int(clamp(fb0, -2.0, 14.0));
    float fa = a - fa0, fb = b - fb0;
    float g = float(footing_nibble(part, i, j) - 8);
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            if (di == 0 && dj == 0) continue;
            float gx = di < 0 ? fa : (di > 0 ? 1.0 - fa : 0.0);
            float gz = dj < 0 ? fb : (dj > 0 ? 1.0 - fb : 0.0);
            float d = sqrt(gx * gx + gz * gz);
            g = max(g, float(footing_nibble(part, i + di, j + dj) - 8) - 4.0 * max(d - 0.2, 0.0));
        }
    return g;
}

bool holds_footing() { return footing_tail.w == 4242.0; }

// The height change of a world point: the full drop (at most 3) at and below the foot's level,
// fading out 1.2 above it.
float footing_drop(uint part, vec3 p) {
    // Most of a tree stands above the fade: those vertices skip the ground lookups.
    float t = clamp((p.y - (footing_head.z + 0.06)) / 1.2, 0.0, 1.0);
    if (t >= 1.0) return 0.0;
    float g = footing_ground(part, p.xz);
    if (!(g < 0.0)) return 0.0;
    return (1.0 - (3.0 - 2.0 * t) * t * t) * max(g, -3.0);
}
