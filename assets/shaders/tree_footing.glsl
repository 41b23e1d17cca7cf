// A standing tree's footing record rides in its parts' neighbour matrices, packed for the vertex
// fetch (pack_footing_record): the 13 x 13 height nibbles eight to a word in words 0-20, the
// field's origin x and z and the foot level as float bits in words 21-23; the field's last
// nibble and the tag that the part holds a footing ride in the part's tags (part_tags.w). Its roots are modelled for flat ground: a vertex over lower ground sinks onto
// it, as world::footing_root_drop gives. A software rasteriser reads a storage buffer lane by lane
// and an attribute at a varying index the same way: a word is picked by selects among the fixed
// attributes.
uint footing_word(int i) {
    int c = i >> 2;
    uvec4 v = record_5;
    v = c == 4 ? record_4 : v;
    v = c == 3 ? record_3 : v;
    v = c == 2 ? record_2 : v;
    v = c == 1 ? record_1 : v;
    v = c == 0 ? record_0 : v;
    int e = i & 3;
    uint w = e == 0 ? v.x : (e == 1 ? v.y : (e == 2 ? v.z : v.w));
    return i == 21 ? part_tags.w & 15u : w;
}

vec2 footing_origin() { return uintBitsToFloat(record_5.yz); }
float footing_base() { return uintBitsToFloat(record_5.w); }

// Columns i - 1, i and i + 1 of row j, each clamped into the 13 x 13 field: three nibbles that
// lie in one word or two neighbouring ones (eight a word), so a row takes two picks.
ivec3 footing_row(int i, int j) {
    int row = clamp(j, 0, 12) * 13;
    ivec3 k = ivec3(row) + clamp(ivec3(i - 1, i, i + 1), ivec3(0), ivec3(12));
    int first = k.x >> 3;
    uint low = footing_word(first), high = footing_word(first + 1);
    uvec3 packed = uvec3((k.x >> 3) == first ? low : high, (k.y >> 3) == first ? low : high,
                         (k.z >> 3) == first ? low : high);
    return ivec3((packed >> uvec3(4 * (k & 7))) & 15u);
}

// The ground's height under (x, z) relative to the foot's level; a point within 0.2 of a higher
// neighbour column stands on it, the ground falling 4 a block beyond.
float footing_ground(vec2 q) {
    vec2 origin = footing_origin();
    float a = q.x - origin.x, b = q.y - origin.y;
    float fa0 = floor(a), fb0 = floor(b);
    int i = int(clamp(fa0, -2.0, 14.0)), j = int(clamp(fb0, -2.0, 14.0));
    float fa = a - fa0, fb = b - fb0;
    ivec3 rows[3] = ivec3[3](footing_row(i, j - 1), footing_row(i, j), footing_row(i, j + 1));
    float g = float(rows[1].y - 8);
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            if (di == 0 && dj == 0) continue;
            float gx = di < 0 ? fa : (di > 0 ? 1.0 - fa : 0.0);
            float gz = dj < 0 ? fb : (dj > 0 ? 1.0 - fb : 0.0);
            float d = sqrt(gx * gx + gz * gz);
            g = max(g, float(rows[dj + 1][di + 1] - 8) - 4.0 * max(d - 0.2, 0.0));
        }
    return g;
}

bool holds_footing() { return (part_tags.w & 16u) != 0u; }

// The height change of a world point: the full drop (at most 3) at and below the foot's level,
// fading out 1.2 above it.
float footing_drop(vec3 p) {
    // Most of a tree stands above the fade: those vertices skip the ground lookups.
    float t = clamp((p.y - (footing_base() + 0.06)) / 1.2, 0.0, 1.0);
    if (t >= 1.0) return 0.0;
    float g = footing_ground(p.xz);
    if (!(g < 0.0)) return 0.0;
    return (1.0 - (3.0 - 2.0 * t) * t * t) * max(g, -3.0);
}
