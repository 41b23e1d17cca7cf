#version 450
// Instanced models (creatures, props, figures); also the model shadow pass.
#include "frame.glsl"
#include "vertex_common.glsl"
#include "surface_codes.glsl"

// The part record's tags: its packed material, shape, the sway's float bits and a tree part's
// footing tag (16 and the field's last nibble; 0 without a footing).
layout(location = 10) in uvec4 part_tags;
uint packed_material = part_tags.x;
uint sway_bits = part_tags.z;
// The part record's first 24 words, as instance attributes rather than from the record's storage
// (read lane by lane there): the first neighbour matrix's bits or a tree part's packed footing
// (tree_footing.glsl). The vertex fetch reads every attribute the module reads for every vertex,
// so the footing takes as few as it fits in.
layout(location = 14) in uvec4 record_0;
layout(location = 15) in uvec4 record_1;
layout(location = 16) in uvec4 record_2;
layout(location = 17) in uvec4 record_3;
layout(location = 18) in uvec4 record_4;
layout(location = 19) in uvec4 record_5;
#include "tree_footing.glsl"

// The 24-byte shape vertex (ModelVertex) as two attributes of four and two words, unpacked here:
// its place (three 16-bit numbers, then the power of two they scale by and the texture
// coordinates' form), normal bytes and texture coordinates, then its colour bytes and two detail
// weights. The vertex fetch reads every attribute for every vertex of every instance; two cost
// less than five.
layout(location = 0) in uvec4 vertex_head;
layout(location = 1) in uvec2 vertex_tail;
// 2^e from its bits (e within -126..127), exact as the packing's own.
float place_unit = uintBitsToFloat(uint((int(vertex_head.y << 8u) >> 24) + 127) << 23u);
vec3 position = vec3(float(int(vertex_head.x << 16u) >> 16), float(int(vertex_head.x) >> 16),
                     float(int(vertex_head.y << 16u) >> 16)) * place_unit;
vec4 normal = unpackSnorm4x8(vertex_head.z);
vec2 uv = (vertex_head.y >> 24u) == 1u ? unpackUnorm2x16(vertex_head.w) : unpackHalf2x16(vertex_head.w);
vec4 vertex_color = unpackUnorm4x8(vertex_tail.x);
vec2 detail_in = unpackUnorm2x16(vertex_tail.y);
layout(location = 5) in mat4 model;
layout(location = 9) in vec4 color;

// Five slots to the fragments (model_inputs.glsl): the part's own codes travel flat.
layout(location = 0) out vec3 wpos;
layout(location = 1) out vec3 wnormal;
layout(location = 2) out vec4 model_uvs;
layout(location = 3) out vec4 tint;
layout(location = 4) flat out uvec4 model_codes;

// The avatar's foot, read at the top of the module (see eye_time).
vec4 avatar_foot = frame.footprint[0];

// Low bushes bend away from the avatar's foot.
vec3 brush_bend(vec3 p, float weight) {
    if (avatar_foot.w <= 0.0) return p;
    vec2 d = p.xz - avatar_foot.xz;
    float len = length(d);
    float push = weight * clamp(1.0 - len / 1.2, 0.0, 1.0) * 0.3;
    if (len <= 1e-4) return p;
    vec2 moved = p.xz + d / len * push;
    return vec3(moved.x, p.y, moved.y);
}

// Parts that hang between neighbours follow the neighbouring poses by the vertex weight.
vec3 drape(vec3 local, vec3 world, float weight) {
    if (weight <= 0.0) return world;
    mat4 neighbour = mat4(uintBitsToFloat(record_0), uintBitsToFloat(record_1), uintBitsToFloat(record_2),
                          uintBitsToFloat(record_3));
    // Identity neighbours mean the part has none; a tree's carry its footing instead.
    if (neighbour == mat4(1.0) || holds_footing()) return world;
    vec3 hung = (neighbour * vec4(local, 1.0)).xyz;
    return mix(world, hung, clamp(weight, 0.0, 1.0));
}

vec3 leaf_push(vec3 p, float weight) {
    float t = eye_time.w;
    return p + vec3(sin(t * 1.9 + p.x), 0.0, cos(t * 1.5 + p.z)) * 0.04 * weight;
}

// Plants and sea life bend with the wind or the current, more the higher the vertex stands above
// the part's base; neighbouring parts move out of step.
vec3 sway_bend(vec3 p, float local_height, float amount) {
    float t = eye_time.w;
    vec3 base = model[3].xyz;
    float phase = base.x * 0.37 + base.z * 0.23;
    float h = max(local_height, 0.0);
    return p + vec3(sin(t * 1.3 + phase), 0.0, cos(t * 1.1 + phase * 1.7)) * (0.06 * amount * h);
}

vec2 leaf_tile(vec2 t) { return t; }

bool is_leafy(uint code) { return code >= 168u && code <= 199u; }

// The optional steps this pipeline's module keeps at all (draw_model_* bits): a software
// rasteriser runs every branch for every vertex whatever the draw word says, so the pipelines of
// a page path leave out the steps no part on that path takes.
layout(constant_id = 3) const uint model_steps_kept = 0xFFFFFFFFu;

// Bits 20-24 of the draw word name the steps some instance of the draw needs; a step left out
// would not have moved any of its vertices.
bool draw_takes(uint step) { return (model_steps_kept & step) != 0u && (draw.shadow & step) != 0u; }
const uint LEAF_STEP = 1u << 20;
const uint SWAY_STEP = 1u << 21;
const uint BRUSH_STEP = 1u << 22;
const uint DRAPE_STEP = 1u << 23;
const uint FOOTING_STEP = 1u << 24;

void main() {
    vec4 world = model * vec4(position, 1.0);
    uint code = packed_material & 65535u;
    vec3 p = world.xyz;
    if (draw_takes(LEAF_STEP) && is_leafy(code)) {
        p = leaf_push(p, detail_in.y);
    }
    if (draw_takes(SWAY_STEP)) {
        float sway = uintBitsToFloat(sway_bits);
        if (sway > 0.0) p = sway_bend(p, position.y, sway);
    }
    if (draw_takes(BRUSH_STEP)) p = brush_bend(p, detail_in.x);
    if (draw_takes(DRAPE_STEP)) p = drape(position, p, 1.0 - vertex_color.a);
    if (draw_takes(FOOTING_STEP) && holds_footing())
        p.y += footing_drop(p);
    p = planet_bend(p);
    // A shadow map keeps depth alone: the other outputs would be worked out for no fragment.
    if (shadow_views) {
        gl_Position = draw_clip(p);
        return;
    }

    wpos = p;
    wnormal = normalize(mat3(model) * normal.xyz + vec3(0.0, 1e-6, 0.0));
    // The frame stamps the sky light at the part's box centre into bits 16-23.
    float shade = float((packed_material >> 16u) & 255u) / 255.0;
    // Flora vertices carry their place in the plant's box, not a colour: lighter toward the top.
    vec4 own = vertex_color;
    // A level-mesh vertex (mark 127) carries its linear colour square-rooted: square it back.
    if (normal.w > 126.5 / 127.0) own.rgb *= own.rgb;
    if (code >= 320u && code <= 371u) own = vec4(vec3(0.6 + 0.4 * vertex_color.y), vertex_color.a);
    // A tree part dissolving between two detail levels carries ±(2 + its share) in its tint's
    // alpha (+ on the level coming in, − on the one going out). That travels flat to the fading
    // fragments, and its tint keeps alpha 1 so that the page alone cuts it, as a settled part.
    float dissolve = abs(color.a) > 1.5 && is_animated_code(code) ? color.a : 0.0;
    // A tree vertex's alpha is its baked occlusion shade (1 on every other vertex): it darkens the
    // colour, and only the page's own alpha cuts.
    tint = vec4(color.rgb * own.rgb * own.a, dissolve != 0.0 ? 1.0 : color.a);
    // A tree vertex carries its tree page (1..126) or the level-mesh mark (127) in the normal's
    // fourth byte.
    model_uvs = vec4(leaf_tile(uv), detail_in);
    // A part showing a block's terrain tile hands its code over with bit 16 set.
    uint codes = (packed_material & BLOCK_TILE_MATERIAL) != 0u ? code | 65536u : code;
    model_codes = uvec4(codes, floatBitsToUint(shade), floatBitsToUint(round(normal.w * 127.0)),
                        floatBitsToUint(dissolve));
    gl_Position = draw_clip(p);
}
