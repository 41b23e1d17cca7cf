#include "world/water/waterfall_mesh.h"

#include <cmath>

#include "world/core/vertex.h"

namespace mf::world {

namespace {

void append_fall_quad(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                      const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                      uint32_t tile) {
    const auto b = static_cast<uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < 4; ++i) {
        mesh.vertices.push_back({corners[i][0], corners[i][1], corners[i][2], normal[0], normal[1], normal[2],
                                 uv[i][0], uv[i][1], tile, 0.0f});
    }
    mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

}  // namespace

std::vector<Waterfall> waterfalls_in_rect(uint64_t /*seed*/, float /*x0*/, float /*z0*/, float /*x1*/,
                                          float /*z1*/) {
    return {};
}

void waterfall_sheet_mesh(MeshBuffers& mesh, const Waterfall& fall) {
    const float w = fall.half_width + 0.6f;
    const float kx = -fall.dir_z * w;
    const float kz = fall.dir_x * w;
    const auto top = static_cast<float>(fall.top_level);
    const auto bottom = static_cast<float>(fall.bottom_level);
    append_fall_quad(mesh,
                     {{{fall.top_x - kx, top, fall.top_z - kz},
                       {fall.top_x + kx, top, fall.top_z + kz},
                       {fall.top_x + kx, bottom, fall.top_z + kz},
                       {fall.top_x - kx, bottom, fall.top_z - kz}}},
                     {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, top - bottom}, {0.0f, top - bottom}}},
                     {fall.dir_x, 0.0f, fall.dir_z}, kStreamTile);
}

void waterfall_section_fill(uint64_t /*seed*/, MeshBuffers& /*mesh*/, const Waterfall& /*fall*/,
                            float /*half_width*/, float /*lip_x*/, float /*lip_z*/) {}

void waterfall_sheet_fill(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                          uint32_t width, float /*length*/) {
    append_fall_quad(mesh, corners, uv, normal, width);
}

}  // namespace mf::world
