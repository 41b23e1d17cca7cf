#version 450
// Lit surface of terrain, models, plants and grass.
layout(early_fragment_tests) in;
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

void main() { out_color = shade_world_surface(); }
