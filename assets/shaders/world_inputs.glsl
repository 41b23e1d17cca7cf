// The inputs the world and grass vertices hand over, three slots: a software rasteriser sets up
// every input slot of every triangle and its vertices store every output slot. The corner shade
// rides with the place, the surface code with the normal (whole and the same at every corner of
// a triangle, so it comes back exactly by rounding), the sky light and the depth (the tree
// detail's two values) with the texture coordinates. Their tint is white.
layout(location = 0) in vec4 world_place;   // place, then the corner shade
layout(location = 1) in vec4 world_normal;  // normal, then the surface code
layout(location = 2) in vec4 world_uvs;     // texture coordinates, then the tree detail

// The parts by name, taken apart once at the start of the module.
vec3 wpos = world_place.xyz;
float shade = world_place.w;
vec3 wnormal = world_normal.xyz;
uint surface = uint(round(world_normal.w));
vec2 texuv = world_uvs.xy;
vec3 tree_detail = vec3(world_uvs.zw, 0.0);
const vec4 tint = vec4(1.0);
