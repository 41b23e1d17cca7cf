#pragma once
// Waterfalls of the water code as chunk meshes use them: the waterfall record, the river
// waterfalls of a rectangle, and the builders that turn a fall into water-mesh geometry.
//
// Stand-in until the water code lands: no river has waterfalls yet; a fall's sheet is one
// vertical quad from its lip down to its bottom, a flat sheet is one quad, and a fall's water
// body adds nothing.
#include <array>
#include <cstdint>
#include <vector>

namespace mf::world {

struct MeshBuffers;

enum class WaterfallInto : uint8_t { River = 0, Lake = 1, Sea = 2 };

struct Waterfall {
    float top_x = 0.0f;  // middle of the lip
    float top_z = 0.0f;
    float dir_x = 0.0f;  // horizontal direction the water falls away in
    float dir_z = 0.0f;
    float foot_x = 0.0f;  // far end of the fall
    float foot_z = 0.0f;
    float half_width = 0.0f;  // half the lip's width, less the 0.6 the builders add
    int32_t top_level = 0;
    int32_t bottom_level = 0;
    float pool_radius = 0.0f;
    WaterfallInto into = WaterfallInto::River;
};

// River waterfalls of the river tile at the rectangle's centre whose lips lie in
// [x0, x1) x [z0, z1).
std::vector<Waterfall> waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

// The falling sheet of a fall (tile 27).
void waterfall_sheet_mesh(MeshBuffers& mesh, const Waterfall& fall);

// The water body of a fall.
void waterfall_section_fill(uint64_t seed, MeshBuffers& mesh, const Waterfall& fall, float half_width,
                            float lip_x, float lip_z);

// A flat water sheet through four corners.
void waterfall_sheet_fill(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                          uint32_t width, float length);

}  // namespace mf::world
