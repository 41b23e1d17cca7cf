// The three slots the world and grass vertices hand to the fragments, as world_inputs.glsl takes
// them: place and corner shade, normal and surface code, texture coordinates and the tree
// detail's two values.
layout(location = 0) out vec4 world_place;
layout(location = 1) out vec4 world_normal;
layout(location = 2) out vec4 world_uvs;
