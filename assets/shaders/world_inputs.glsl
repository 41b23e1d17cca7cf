// The inputs the world and grass vertices hand over, five slots instead of eight: a software
// rasteriser sets up every input slot of every triangle and its vertices store every output
// slot. The corner shade rides with the place, the far fade with the normal, the sky light and
// the depth (the tree detail's two values) with the texture coordinates; the surface code stays
// flat on its own.
layout(location = 0) in vec4 world_place;   // place, then the corner shade
layout(location = 1) in vec4 world_normal;  // normal, then the far fade
layout(location = 2) in vec4 world_uvs;     // texture coordinates, then the tree detail
layout(location = 3) flat in uint surface;
layout(location = 4) in vec4 tint;

// The parts by name, taken apart once at the start of the module.
vec3 wpos = world_place.xyz;
float shade = world_place.w;
vec3 wnormal = world_normal.xyz;
float far_fade = world_normal.w;
vec2 texuv = world_uvs.xy;
vec3 tree_detail = vec3(world_uvs.zw, 0.0);
