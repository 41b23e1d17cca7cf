#version 450
#extension GL_EXT_control_flow_attributes : require
// Grass blades built from one patch record per instance and the vertex index: five corners, three
// triangles through nine indices, a blade. The record is the patch's root and its stand height,
// the tallest blade.
#include "frame.glsl"
#include "vertex_common.glsl"
#include "surface_codes.glsl"

layout(location = 0) in vec4 patch_root;

#include "world_outputs.glsl"

// Height along the blade (0 foot, 0.55 the joint, 1 tip) and side (-1, 1; 0 at the tip) of each
// of the five corners (gpu::grass_blade_indices makes two triangles from the foot to the joint,
// one to the tip).
const vec2 CORNERS[5] = vec2[5](vec2(0.0, -1.0), vec2(0.0, 1.0), vec2(0.55, 1.0), vec2(0.55, -1.0),
                                vec2(1.0, 0.0));

float hash(float n) { return fract(sin(n) * 43758.5453); }

// Bits 4-7 of the draw word: the footprints, from the first, within reach of some blade of the
// draw. The loop runs the draw's count and is kept a loop: unrolled, a software rasteriser would
// run all eight steps for every vertex, masked or not.
int trampling_feet() { return min(int((draw.shadow >> 4) & 15u), 8); }

// The footprints, read at the top of the module. Read in the loop at the loop's count, each would
// be read lane by lane; picked from these by selects, each is read once.
vec4 feet[8] = frame.footprint;
vec4 footprint_at(int i) {
    vec4 m = feet[7];
    m = i == 6 ? feet[6] : m;
    m = i == 5 ? feet[5] : m;
    m = i == 4 ? feet[4] : m;
    m = i == 3 ? feet[3] : m;
    m = i == 2 ? feet[2] : m;
    m = i == 1 ? feet[1] : m;
    return i == 0 ? feet[0] : m;
}

// Blades give way to the feet: the current foot and the fading marks of the last steps push the
// upper blade outward and press it down, the more the nearer the foot.
vec3 trample(vec3 root, vec3 p, float along, float height) {
    vec2 push = vec2(0.0);
    float press = 0.0;
    [[dont_unroll]] for (int i = 0; i < trampling_feet(); ++i) {
        vec4 m = footprint_at(i);
        if (m.w <= 0.0) continue;
        vec2 d = root.xz - m.xz;
        float len = length(d);
        float near = clamp(1.0 - len / 1.3, 0.0, 1.0) * m.w;
        if (near <= 0.0) continue;
        vec2 away = len > 1e-4 ? d / len : vec2(1.0, 0.0);
        push += away * near;
        press = max(press, near);
    }
    float bend = along * along;
    p.xz += push * height * 0.85 * bend;
    p.y -= (p.y - root.y) * 0.65 * press * along;
    return p;
}

void main() {
    int blade = gl_VertexIndex / 5;
    vec2 corner = CORNERS[gl_VertexIndex % 5];
    float seed = patch_root.x * 12.9898 + patch_root.z * 78.233 + float(blade) * 3.17;
    float stand = patch_root.w;
    float size = stand / 1.36;
    // Blades stay within the patch's block group, well inside its cell box.
    float spread = min(2.02 * size + 0.54, 1.05) * sqrt(hash(seed));
    float a = 6.2831853 * hash(seed + 1.0);
    vec3 root = patch_root.xyz + vec3(cos(a) * spread, -0.02, sin(a) * spread);
    float turn = 6.2831853 * hash(seed + 2.0);
    vec2 face = vec2(cos(turn), sin(turn));
    float height = stand * (0.55 + 0.45 * hash(seed + 3.0));
    float width = 0.035 + 0.03 * hash(seed + 4.0);
    float lean_turn = 6.2831853 * hash(seed + 5.0);
    vec2 lean = vec2(cos(lean_turn), sin(lean_turn)) * height * (0.12 + 0.26 * hash(seed + 6.0));

    float along = corner.x;
    float half_width = width * (1.0 - along * 0.75) * 0.5;
    vec3 p = root + vec3(face.x * corner.y * half_width, height * along, face.y * corner.y * half_width);
    p.xz += lean * along * along;
    p = trample(root, p, along, height);
    p = deform_stalk(p, along);
    p = planet_bend(p);

    world_place = vec4(p, mix(0.55, 1.0, along) * (0.85 + 0.3 * hash(seed + 7.0)));
    world_normal = vec4(0.0, 1.0, 0.0, float(GRASS_CODE));
    world_uvs = vec4(corner.y > 0.0 ? 1.0 : 0.0, along, 0.0, 0.0);
    gl_Position = draw_clip(p);
}
