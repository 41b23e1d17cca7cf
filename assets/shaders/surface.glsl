// Surface codes to texture layers. Model parts: a layer of the figure arrays, or of the creature
// tile image for codes 512-607 (returned as 1000 + tile layer). -1: no page.
int figure_layer(uint code) {
    int c = int(code);
    if (c >= 80 && c <= 85) return c - 80;
    if (c >= 120 && c <= 164) return 6 + (c - 120) / 4;
    if (c >= 168 && c <= 199) return 18 + (c - 168);
    if (c >= 200 && c <= 229) return 48 + (c - 200) / 2;
    if (c >= 230 && c <= 239) return 63 + (c - 230);
    if (c >= 240 && c <= 247) return 40 + (c - 240);
    if (c == 255) return 71;
    if (c >= 251 && c <= 254) return 71 + (c - 251);
    if (c >= 256 && c <= 319) return 139 + (c - 256);
    if (c >= 320 && c <= 371) return 75 + (c - 320);
    if (c >= 400 && c <= 407) return 127 + (c - 400) / 2;
    if (c >= 410 && c <= 425) return 131 + (c - 410) / 2;
    if (c >= 430 && c <= 493) return 139 + 64 + (c - 430);
    if (c >= 512 && c <= 607) return 1000 + (c - 512);
    return -1;
}

bool is_animated_code(uint code) {
    return (code >= 168u && code <= 199u) || (code >= 256u && code <= 319u) ||
           (code >= 430u && code <= 493u);
}

// Terrain codes to material pages (0..126); the normal map of page k is layer 127 + k. Later
// rules replace earlier ones. `body` is the moon body number, `up_face` a face with |n.y| > 0.5.
int material_page(uint code, bool up_face, int body, bool hell) {
    int c = int(code);
    int page = -1;
    if (c >= 1 && c <= 31) page = c;
    if (c >= 96 && c <= 119) page = c - 64;
    if (c >= 89 && c <= 95) page = c - 33;
    if (c >= 248 && c <= 250) page = c - 185;
    if (c >= 38 && c <= 40) page = c + 28;
    if (c >= 48 && c <= 59) page = c + 21;
    if ((c >= 32 && c <= 35) || c == 47) {
        int i = c == 47 ? 4 : c - 32;
        page = 81 + i;
        if (body >= 2) page = 86 + 5 * (body - 2) + i;
        if (hell) page = 116 + i;
    }
    if (c == 56 || c == 57) page = c + 65;
    if (c == 66) page = 57;
    if (c == 3 && !up_face) page = 2;
    if (c == 68) page = 78;
    if (c == 69) page = 77;
    if (c == 165) page = up_face ? 124 : 123;
    if (c == 166) page = 125;
    if (c == 167) page = 126;
    return page;
}

bool is_plant_code(uint code) {
    return (code >= 21u && code <= 25u) || (code >= 44u && code <= 46u);
}

// Texel-snapped coordinates: crisp texels up close, smooth edges between them.
vec2 snapped_uv(vec2 uv, float s) {
    vec2 t = uv * s;
    vec2 w = max(fwidth(t), vec2(0.0001));
    return (floor(t) + 0.5 + clamp((fract(t) - 0.5) / w, -0.5, 0.5)) / s;
}
