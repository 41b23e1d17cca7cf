// The lit surface of terrain, models, plants and grass, shared by the world and world fading
// fragment modules.
#include "surface.glsl"
#include "far_map.glsl"

// Set on the terrain, plant and model pipelines the renderer takes for a dry frame: no rain, no
// wet column in the weather map, and a fair sky (`sky_view_is_fair`). The wetness then is 0 and
// its steps drop out, as do the altocumulus and the mantle from the cloud shadow: the cover
// leaves them open.
layout(constant_id = 5) const bool dry_surface = false;
#define DECKS_FAIR dry_surface
#include "cloud_decks.glsl"

// A module whose vertices pack these values more tightly defines them itself.
#ifndef SURFACE_INPUTS_DEFINED
#include "world_inputs.glsl"
#endif
// True for the pipelines that draw model vertices, which are all model parts; false for terrain,
// plants, grass and far voxels. The other side's branches then drop out: a software rasteriser
// runs every branch of a shader for every fragment, sampling images for nothing.
// Terrain and model surface codes overlap by design, so the pipeline says which table a code
// belongs to.
layout(constant_id = 1) const bool model_vertices = true;

bool is_model_part() { return model_vertices; }

// Whether this model part shows a block's terrain tile (the held block, a loose block): its
// surface code then names a material page, as on terrain, not a model page.
#ifdef MODEL_BLOCK_TILE_INPUT
bool on_block_tile() { return is_model_part() && block_tile; }
#else
bool on_block_tile() { return false; }
#endif

// Only model vertices carry a tint, and only terrain, plant and grass vertices a corner shade (a
// model's shade is its sky light, read with the light field): the other side's value is a
// constant, and reading it there would make the rasteriser set up and interpolate it for every
// triangle and pixel.
vec4 vertex_tint() { return is_model_part() ? tint : vec4(1.0); }
float vertex_shade() { return is_model_part() ? 1.0 : shade; }

layout(location = 0) out vec4 out_color;

// Set on the plant and grass pipelines, whose meshes hold plant codes alone (tufts, stems, petals,
// meadow blades), each drawn flat in its colour: the page lookup and its two taps drop out (a
// software rasteriser would take them for every plant fragment and throw them away).
layout(constant_id = 10) const bool plant_surfaces = false;

// Colour (rgb, alpha) and detail of a terrain tile's material page.
void tile_surface(vec3 n, out vec4 color, out vec4 detail) {
    detail = vec4(0.5, 0.5, 0.85, 0.0);
    int body = int(round(frame.space.w));
    int page = material_page(surface, abs(n.y) > 0.5, body, in_hell());
    if (is_plant_code(surface) || page < 0) {
        color = vec4(plant_colour(surface), 1.0);  // flat: grass green, or a flower's petals
        return;
    }
    color = texture(tiles, vec3(texuv, float(page)));
    vec4 normal_page = texture(tiles, vec3(texuv, float(127 + page)));
    detail = vec4(normal_page.rg, 0.85, 1.0 - color.a);
    color.a = 1.0;
}

// Colour (rgb, alpha) and detail of a terrain surface.
void terrain_surface(vec3 n, out vec4 color, out vec4 detail) {
    if (plant_surfaces) {
        detail = vec4(0.5, 0.5, 0.85, 0.0);
        color = vec4(plant_colour(surface), 1.0);
        return;
    }
    tile_surface(n, color, detail);
}

// Model pipelines built for one page path of the model surface keep that path alone; 0 keeps
// them all. The renderer picks the path of each instance from its code and its shape's tree
// marks (gpu::ModelPages).
layout(constant_id = 2) const int model_pages = 0;
const int PAGES_ANY = 0;
const int PAGES_FIGURE = 1;
const int PAGES_TREE_PAGE = 2;
const int PAGES_LEVEL_MARK = 3;
const int PAGES_LEGION = 4;
const int PAGES_PLAIN = 5;
const int PAGES_FLAME = 6;
const int PAGES_ANIMATED = 7;
const int PAGES_BLOCK_TILE = 8;

// Whether this model part takes the block tile path.
bool block_tile_path() {
    return model_pages == PAGES_BLOCK_TILE || (model_pages == PAGES_ANY && on_block_tile());
}

// Whether this pipeline may draw flame tongues.
bool may_be_flame() {
    return is_model_part() && (model_pages == PAGES_FLAME || (model_pages == PAGES_ANY && !on_block_tile()));
}

// Whether this pipeline may draw lava, shine or light surfaces, which glow steady against the
// exposure. Plant and grass meshes hold plant codes alone, and a model path with pages (or the
// flame path) holds only codes of its own, so those pipelines never read the exposure: a software
// rasteriser reads a storage buffer in a fragment module lane by lane, in a loop, for every
// fragment.
bool may_glow() {
    if (!is_model_part()) return !plant_surfaces;
    return model_pages == PAGES_PLAIN || (model_pages == PAGES_ANY && !on_block_tile());
}

// Colour (rgb, alpha) and detail of a model part.
void model_surface(vec3 n, out vec4 color, out vec4 detail) {
    if (block_tile_path()) {
        tile_surface(n, color, detail);
        return;
    }
    detail = vec4(0.5, 0.5, 0.85, 0.0);
    // The tree marks count on animated pages only.
    bool tree_marks = (model_pages == PAGES_ANY || model_pages == PAGES_ANIMATED) && is_animated_code(surface);
    if (model_pages == PAGES_LEVEL_MARK || (tree_marks && tree_detail.z > 126.5)) {
        color = vec4(1.0, 1.0, 1.0, texuv.x);
        detail = vec4(0.5, 0.5, tree_detail.x, 0.0);
        return;
    }
    if (model_pages == PAGES_TREE_PAGE || (tree_marks && tree_detail.z > 0.5 && tree_detail.z <= 119.5)) {
        vec2 t = tree_detail.xy * 0.5;
        color = textureGrad(tree_tiles, vec3(snapped_uv(t, 256.0), tree_detail.z - 1.0), dFdx(t), dFdy(t));
        return;
    }
    // A model code without a page (flames, the block outline) takes its colour from the tint.
    int layer = figure_layer(surface);
    if (model_pages == PAGES_PLAIN || model_pages == PAGES_FLAME || (model_pages == PAGES_ANY && layer < 0)) {
        color = vec4(1.0);
        return;
    }
    if (model_pages == PAGES_LEGION || (model_pages == PAGES_ANY && layer >= 1000)) {
        float s = float(textureSize(legion_color, 0).x);
        color = textureGrad(legion_color, vec3(snapped_uv(texuv, s), float(layer - 1000)), dFdx(texuv),
                            dFdy(texuv));
        detail = vec4(0.502, 0.502, 0.85, 0.0);
        return;
    }
    // The figure pages: texel-snapped above code 135, sampled with the gradients of the unsnapped
    // coordinates either way (one tap per image).
    vec2 fuv = surface < 136u ? texuv : snapped_uv(texuv, float(textureSize(figure_color, 0).x));
    color = textureGrad(figure_color, vec3(fuv, float(layer)), dFdx(texuv), dFdy(texuv));
    detail = textureGrad(figure_detail, vec3(fuv, float(layer)), dFdx(texuv), dFdy(texuv));
}

// Colour (rgb, alpha) and detail of a surface.
void block_surface(vec3 n, out vec4 color, out vec4 detail) {
    if (is_model_part())
        model_surface(n, color, detail);
    else
        terrain_surface(n, color, detail);
}

// GGX specular term with a Schlick Fresnel.
float tripo_ggx(vec3 n, vec3 v, vec3 l, float roughness) {
    vec3 h = normalize(v + l);
    float a = roughness * roughness;
    float nh = max(dot(n, h), 0.0);
    float k = nh * nh * (a * a - 1.0) + 1.0;
    float d = a * a / (3.14159265 * (k * k) + 1e-6);
    // dot(h, v) rounds above 1 when the sun stands behind the eye: the base stays at least 0.
    float m = clamp(1.0 - dot(h, v), 0.0, 1.0);
    float m2 = m * m;
    float f = 0.04 + 0.96 * (m2 * m2 * m);
    return d * f * max(dot(n, l), 0.0) * 0.25;
}

vec3 block_specular(vec3 n, vec3 v, float gloss) {
    return frame.solar_transmittance.rgb * tripo_ggx(n, v, frame.sun.xyz, mix(0.9, 0.25, gloss));
}

float lamp_flicker(float kind, vec3 p) {
    float t = frame.eye_time.w;
    return kind > 0.5 ? 0.9 + 0.1 * sin(t * 11.0 + p.x * 3.1 + p.z * 1.7) : 1.0;
}

// Lanterns cast no shadow map; light is cut where the surface faces away.
float lamp_shadow(vec3 n, vec3 to_light) { return smoothstep(-0.1, 0.2, dot(n, to_light)); }

// Lantern colours carry their strength (a torch about 22): this brings a torch a block away to
// about the sunlight's level.
const float LAMP_SCALE = 0.12;

// The frame's lanterns: three vectors each (position and fade, box minimum and reach, box maximum
// and kind), their count in tone.w. A lantern lights nothing beyond the walls its box stops at.
vec3 lamp_direct(vec3 p, vec3 n) {
    vec3 sum = vec3(0.0);
    int count = min(int(frame.tone.w), 16);
    for (int i = 0; i < count; ++i) {
        vec4 source = frame.lanterns[3 * i];
        vec4 lo = frame.lanterns[3 * i + 1];
        vec4 hi = frame.lanterns[3 * i + 2];
        // Only points inside the lantern's box take its light. (A software rasteriser runs the
        // body for every pixel all the same, masked; the loop itself ends after `count` lanterns.)
        if (!(any(lessThan(p, lo.xyz - 0.01)) || any(greaterThan(p, hi.xyz + 0.01)))) {
            vec3 d = source.xyz - p;
            float dist2 = max(dot(d, d), 0.25);
            vec3 l = d * inversesqrt(dist2);
            float reach = max(lo.w, 1.0);
            float fall = clamp(1.0 - dist2 / (reach * reach), 0.0, 1.0);
            sum += lantern_colour(int(hi.w)) * (LAMP_SCALE * source.w) * fall * fall * lamp_shadow(n, l) *
                   lamp_flicker(hi.w, p) * max(dot(n, l), 0.0);
        }
    }
    return sum;
}

// The far light pools light the ground as lanterns do, beyond the reach of the frame's own
// lanterns (a lamp nearer is one of them, or fades into one), without the walls a lantern's box
// stops at: a pool of lamps under cover has no radius. Lamp-light mode 2 and lighting controls 2
// and 3 leave them dark with the lanterns. The list ends at the first colourless slot; both
// exits are loop conditions, as in the display's halos. POOL_GROUND_NEAR and _FULL are
// gpu/light_kinds.h's.
vec3 pool_direct(vec3 p, vec3 n) {
    vec3 sum = vec3(0.0);
    bool lamps_on = (int(frame.moon.w + 0.5) & 6) != 2 && (lighting_control() & 6) != 2;
    for (int i = 0; i < 32 && lamps_on && frame.far_lights[2 * i + 1].rgb != vec3(0.0); ++i) {
        vec4 pool = frame.far_lights[2 * i];
        vec4 colour = frame.far_lights[2 * i + 1];
        vec3 d = pool.xyz - p;
        float dist2 = max(dot(d, d), 0.25);
        float reach2 = pool.w * pool.w;
        if (!(dist2 < reach2)) continue;
        float away = smoothstep(POOL_GROUND_NEAR, POOL_GROUND_FULL, distance(pool.xyz, frame.eye_time.xyz));
        vec3 l = d * inversesqrt(dist2);
        float fall = 1.0 - dist2 / reach2;
        sum += colour.rgb * (LAMP_SCALE * colour.w * away) * fall * fall * lamp_shadow(n, l) * max(dot(n, l), 0.0);
    }
    return sum;
}

// Set on the terrain, plant and grass pipelines the renderer takes for a chunk without lava in a
// frame whose light field holds no lamp light (`chunk_surface_is_glowless`): the lava glow and the
// lamp bounce then add exactly 0, and the exposure and lamp-byte reads drop out.
layout(constant_id = 13) const bool glowless_surface = false;

// Lava surfaces glow by themselves, steady against the exposure (`meter`).
vec3 lava_layer(vec3 color, float meter) {
    if (!may_glow() || glowless_surface || surface != LAVA_CODE) return vec3(0.0);
    return color * 4.0 / max(meter, 0.05);
}

float rain_ripples(vec2 xz) {
    float t = frame.eye_time.w;
    vec2 cell = floor(xz * 2.0);
    float phase = fract(t * 0.8 + grid_hash(cell));
    float r = length(fract(xz * 2.0) - 0.5);
    return smoothstep(0.05, 0.0, abs(r - phase * 0.5)) * (1.0 - phase);
}

// How well the column's ground holds a puddle (the word's top four bits), on faces turned up.
float wx_puddle(uint word, vec3 n) {
    return float(word >> 28) / 15.0 * smoothstep(0.7, 0.95, n.y);
}

// Wetness from the weather and the map column at this point: the falling rain and the soaked
// ground (rain x and z) darken what the sky reaches, not what a roof keeps dry; standing water
// (the puddle level w where the surface the rain lands on holds it) darkens it further, and the
// falling rain ripples it.
vec3 wet_surface(vec3 color, vec3 p, vec3 n) {
    if (dry_surface) return color;
    uint word = wx_column(p);
    if (wx_sheltered(word, p)) return color;
    float wet = clamp(max(wx.rain.x, wx.rain.z), 0.0, 1.0);
    float puddle = clamp(wx.rain.w * wx_puddle(word, n), 0.0, 1.0);
    float ripples = rain_ripples(p.xz) * clamp(wx.rain.x, 0.0, 1.0) * max(wet, puddle);
    return color * mix(1.0, 0.6, max(wet, puddle)) * mix(1.0, 0.55, puddle) + vec3(ripples * 0.05);
}

// Cloud shadow on the ground: the sky's cloud decks between the point and the sun.
float cloud_layers(vec3 p) { return deck_sunlight(p, frame.sun.xyz, frame.weather.x); }

// Flames, embers and smoke are unit cubes standing upright (turned about the vertical at most,
// equal across): they show a tongue, a solid of revolution about the cube's vertical axis, widest
// low down and pointed at the tip, yellow along its middle and red at its edges. Each eye ray is
// judged on the upright face it enters by how near it passes to the axis, so the tongue looks the
// same from every side. Drawn whole, the cube would read as a glowing box, and a flame's tint
// (about 4) alone tone-maps to cream.
vec4 flame_tongue(vec4 color, vec3 n) {
    // Embers, coals and sparks (a tint alpha of 2 and a phase) glow whole.
    if (color.a >= 2.0 && color.a < 3.0) return vec4(color.rgb, 1.0);
    // The face's width in the world, taken before any branch (derivatives need the whole quad).
    float face = length(fwidth(wpos)) / max(length(fwidth(texuv)), 1e-6);
    vec2 view = wpos.xz - frame.eye_time.xz;
    if (abs(n.y) > 0.5 || dot(n.xz, view) >= 0.0) return vec4(color.rgb, 0.0);
    vec2 outward = normalize(n.xz);
    vec2 along = vec2(outward.y, -outward.x);  // the face's texture x direction
    vec2 p = 0.5 * outward + (texuv.x - 0.5) * along;
    vec2 d = normalize(view);
    float off_axis = abs(p.x * d.y - p.y * d.x);
    float h = 1.0 - texuv.y;  // 0 at the foot, 1 at the tip
    float half_width = 0.46 * pow(1.0 - h, 0.75) * sqrt(clamp(3.0 * h + 0.1, 0.0, 1.0));
    // Smoke (grey) keeps its colour; fire (red far above blue) burns yellow to red.
    bool fire = color.r > 3.0 * color.b;
    if (fire) {
        // The tongue licks: its edge ripples upward, faster toward the tip, each flame in its own
        // phase (the fraction of the emission code).
        float t = frame.eye_time.w;
        float phase = 6.2831853 * fract(color.a);
        half_width *=
            1.0 + h * (0.16 * sin(11.0 * h - 9.0 * t + phase) + 0.1 * sin(23.0 * h - 14.0 * t + 2.0 * phase));
        // Fire is light, not a solid: a flame that fills much of the view (its face as wide as 0.7
        // of its distance and more) burns as a slimmer tongue, down to a third of its width, so a
        // fire one walks up to leaves the view clear between its tongues, while a small flame near
        // the eye (a torch) stays whole.
        float near = smoothstep(0.7, 2.0, face / max(distance(wpos, frame.eye_time.xyz), 1e-3));
        half_width *= 1.0 - 0.67 * near;
    }
    float across = off_axis / max(half_width, 1e-3);
    if (across > 1.0) return vec4(color.rgb, 0.0);
    if (!fire) return color;
    // The tone curve turns a dim orange brown: the edges stay bright and red (little green), and
    // the green that makes yellow comes in only near the middle.
    float core = 1.0 - across * across;
    vec3 heat = mix(vec3(0.3, 0.05, 0.0), vec3(0.65, 0.95, 0.6), core * core * core) * mix(1.0, 0.7, h);
    return vec4(color.rgb * heat, color.a);
}

// A block face's normal bent by its page's normal map (x = 2r - 1, y = 2g - 1 across the face):
// the bevels and cracks of the close relief. The flat value (0.5, 0.5) leaves it unchanged.
vec3 close_relief(vec3 n, vec2 rg) {
    vec2 m = rg * 2.0 - 1.0;
    float z = sqrt(max(0.15, 1.0 - dot(m, m)));
    vec3 t = abs(n.y) > 0.5 ? vec3(1.0, 0.0, 0.0) : normalize(vec3(-n.z, 0.0, n.x));
    vec3 b = abs(n.y) > 0.5 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, -1.0, 0.0);
    return normalize(t * m.x + b * m.y + n * z);
}

// The surface's colour and detail; false where it is cut away (alpha-cut model parts, leaves).
// Terrain, plants and grass are opaque everywhere.
bool world_surface(out vec3 n, out vec4 color, out vec4 detail) {
    n = normalize(gl_FrontFacing ? wnormal : -wnormal);
    block_surface(n, color, detail);
    if (!is_model_part() && lighting_control() != 4) n = close_relief(n, detail.rg);
    color *= vertex_tint();
    if (may_be_flame() && surface == FLAME_CODE) color = flame_tongue(color, wnormal);
    return color.a >= 0.5;
}

// Set on the terrain and plant pipelines the renderer takes for a quiet frame: no lantern, no block
// being mined, and every chunk drawn nearer than where the far map's colour begins. The lantern,
// crack and far-map steps then add nothing, and drop out.
layout(constant_id = 4) const bool quiet_surface = false;

// Cave props and sea life come in pairs of codes on one page, the odd one glowing: its page's
// colour shines by itself, as bright as full daylight would light it.
bool glowing_page_code(uint c) { return ((c >= 200u && c <= 229u) || (c >= 400u && c <= 407u)) && (c & 1u) == 1u; }
const float PAGE_GLOW = 1.5;
bool may_glow_page() {
    return is_model_part() && (model_pages == PAGES_FIGURE || (model_pages == PAGES_ANY && !on_block_tile()));
}

vec4 light_world_surface(vec3 n, vec4 color, vec4 detail) {
    // The exposure, read once for the steps below that glow against it (each read of it in a
    // branch of its own would be a read of its own).
    float meter = (may_glow() && !glowless_surface) || may_be_flame() ? exposure() : 1.0;
    // Flames, embers and smoke shine by themselves, steady against the exposure.
    if (may_be_flame() && surface == FLAME_CODE) return vec4(color.rgb / max(meter, 0.05), 1.0);
    if (is_model_part() && may_glow() && (surface == SHINE_CODE || surface == LIGHT_CODE))
        return vec4(color.rgb / max(meter, 0.05), 1.0);
    vec3 v = normalize(frame.eye_time.xyz - wpos);
    // The light field's cell in front of the face: its sky, bounced sunlight and lamp glow.
    int field_cell = light_field_at(wpos + n * 0.5);
    vec4 cell = light_cell_at(field_cell);
    int control = lighting_control();
    // Control 3 leaves the light field out: no daylight reaches covered places. Control 6 shades
    // model parts as the far trees beyond the light field are shaded, by their baked shade alone.
    float field = control == 3 || (control == 6 && is_model_part()) ? 0.0 : frame.globe.w;
    // A face turned from the sun takes no sunlight: its shadow, cloud and gloss terms are left out
    // (they would only be multiplied by 0).
    float facing = max(dot(n, frame.sun.xyz), 0.0);
    float sun_light = 0.0;
    if (facing > 0.0) sun_light = facing * sun_shadow(wpos, n) * cloud_layers(wpos);
    // Terrain carries its own sky exposure in tree_detail.x, models theirs in shade; the light
    // field takes over as it fills.
    float sky = mix(is_model_part() ? shade : tree_detail.x, cell.a, field);
    // Controls 2 and 3 leave the lamps' bounce out with their light.
    float lamp = (control & 6) == 2 || glowless_surface ? 0.0 : lamp_cell_at(field_cell) * field;
    float shade = vertex_shade();
    vec3 light = frame.solar_transmittance.rgb * (sun_light + 0.35 * field * cell.rgb) +
                 sky_diffuse() * sky * shade + (quiet_surface ? vec3(0.0) : lamp_direct(wpos, n) + pool_direct(wpos, n)) + vec3(1.0, 0.62, 0.3) * (0.6 * lamp * lamp) +
                 vec3(0.02) * shade;
    vec3 base = wet_surface(color.rgb, wpos, n);
    vec3 gloss = vec3(0.0);
    if (sun_light > 0.0) gloss = block_specular(n, v, detail.b) * sun_light;
    vec3 lit = base * light + gloss + lava_layer(base, meter);
    if (may_glow_page() && glowing_page_code(surface)) lit += color.rgb * PAGE_GLOW;
    if (!quiet_surface) lit = mix(lit, vec3(0.05), mining_crack(wpos, texuv));

    // Distant far-terrain pixels take the far map's colour.
    float d = distance(wpos.xz, frame.eye_time.xz);
    float far_t = clamp((d - frame.camera_light.x * 0.8) / max(frame.camera_light.x * 0.2, 1.0), 0.0, 1.0);
    if (!quiet_surface && far_t > 0.0 && frame.far_map.z > 0.0) {
        lit = mix(lit, far_map_colour(wpos.xz) * light, far_t);
    }
    return vec4(lit, 1.0);
}
