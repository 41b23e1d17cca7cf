// The inputs the model vertices hand over, five slots instead of eight: a software rasteriser
// sets up every input slot of every triangle. The surface code, the part's sky light and the
// tree page are the part's own, so they travel flat (model.vert packs them).
layout(location = 0) in vec3 wpos;
layout(location = 1) in vec3 wnormal;
layout(location = 2) in vec4 model_uvs;  // texture coordinates, then the tree detail's two weights
layout(location = 3) in vec4 tint;
// The surface code (bit 16 set on a part that shows a block's terrain tile), then as float bits
// the sky light, the tree page and the dissolve (0 unless the part is dissolving between two
// detail levels).
layout(location = 4) flat in uvec4 model_codes;

// What the shared surface code reads besides, rebuilt by unpack_model_inputs.
#define SURFACE_INPUTS_DEFINED
#define MODEL_BLOCK_TILE_INPUT
vec2 texuv;
uint surface;
bool block_tile;
float shade;
vec3 tree_detail;
float dissolve;

void unpack_model_inputs() {
    texuv = model_uvs.xy;
    surface = model_codes.x & 65535u;
    block_tile = model_codes.x > 65535u;
    shade = uintBitsToFloat(model_codes.y);
    tree_detail = vec3(model_uvs.zw, uintBitsToFloat(model_codes.z));
    dissolve = uintBitsToFloat(model_codes.w);
}
