#include "towns_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "base/files.h"
#include "png_write.h"
#include "world/core/block.h"
#include "world/gen/block_sinks.h"
#include "world/gen/settlements.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/mesh/mesh.h"
#include "world/seeds/world_kind.h"
#include "world/towns/block_shape.h"
#include "world/towns/templates.h"

namespace mf::tools {
namespace {

// A Biomes world of the seed, with towns when asked.
void register_seed(uint64_t seed, bool cities) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    world::GeneratorOptions options;
    options.cities = cities;
    world::register_world_settings(seed, options);
}

// The six faces of a box, two triangles each, wound outward.
void push_box(world::MeshBuffers& mesh, const world::ShapeBox& b) {
    const std::array<float, 3> lo{b.x0 / 16.0f, b.y0 / 16.0f, b.z0 / 16.0f};
    const std::array<float, 3> hi{b.x1 / 16.0f, b.y1 / 16.0f, b.z1 / 16.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const int side : {0, 1}) {
            std::array<std::array<float, 3>, 4> c{};
            for (int k = 0; k < 4; ++k) {
                c[k][axis] = side ? hi[axis] : lo[axis];
                c[k][u] = (k == 1 || k == 2) ? hi[u] : lo[u];
                c[k][v] = (k >= 2) ? hi[v] : lo[v];
            }
            // (u, v) turns counter-clockwise seen from +axis: reverse it on the low side.
            if (!side) std::swap(c[1], c[3]);
            world::TriangleSource tri;
            tri.normal[axis] = side ? 1.0f : -1.0f;
            tri.corners = {c[0], c[1], c[2]};
            world::push_triangle(mesh, tri);
            tri.corners = {c[0], c[2], c[3]};
            world::push_triangle(mesh, tri);
        }
    }
}

}  // namespace

int run_towns(uint64_t seed, bool cities, int32_t radius) {
    register_seed(seed, cities);
    const world::SharedPlan plan = world::settlement_plan_of_seed(seed);
    if (!plan) {
        std::printf("seed %llu: no town (settlements are off; run with --cities)\n",
                    static_cast<unsigned long long>(seed));
        return 0;
    }
    const world::Template& town = world::town_templates().at(plan->town);
    std::printf("town %llu \"%s\": %d x %d at (%d, %d), %zu road(s), %zu door(s)\n",
                static_cast<unsigned long long>(plan->town), town.name.c_str(), town.width, town.depth,
                plan->origin_x, plan->origin_z, plan->roads.size(), town.doors.size());
    for (const world::Road& road : plan->roads) {
        std::printf("road from (%d, %d) heading (%d, %d), %zu steps\n", road.start_x, road.start_z,
                    road.dir_x, road.dir_z, road.profile.size());
    }
    const auto sites = world::settlement_sites_in_rect(seed, -radius, -radius, radius, radius);
    std::printf("%zu structure site(s) within %d blocks:\n", sites.size(), radius);
    for (const world::SiteSummary& site : sites)
        std::printf("  (%d, %d) category %u %s\n", site.x, site.z, site.category, site.name.c_str());
    return 0;
}

int run_far_tile(uint64_t seed, bool cities, uint8_t level, int32_t x, int32_t z, const std::string& out) {
    register_seed(seed, cities);
    const world::FarVoxelKey key{level, x, z};
    const world::LodTileTarget tile = world::far_voxel_structure_tops(seed, key);
    RgbImage image{34, 34, std::vector<uint8_t>(34 * 34 * 3, 0)};
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (const auto& [cell, column] : tile.columns) {
        low = std::min(low, column.top);
        high = std::max(high, column.top);
    }
    std::size_t drawn = 0;
    for (const auto& [cell, column] : tile.columns) {
        const auto [cx, cz] = cell;
        if (cx < 0 || cx > 33 || cz < 0 || cz > 33) continue;
        const uint32_t rgb = world::block_color(column.block);
        const float shade = 0.55f + 0.45f * static_cast<float>(column.top - low) / std::max(high - low, 1);
        uint8_t* p = &image.pixels[static_cast<std::size_t>((cz * 34 + cx) * 3)];
        p[0] = static_cast<uint8_t>(static_cast<float>((rgb >> 16) & 0xFF) * shade);
        p[1] = static_cast<uint8_t>(static_cast<float>((rgb >> 8) & 0xFF) * shade);
        p[2] = static_cast<uint8_t>(static_cast<float>(rgb & 0xFF) * shade);
        ++drawn;
    }
    const auto [ox, oz] = world::far_voxel_tile_origin(key);
    std::printf(
        "tile (%d, %d) level %u: origin (%d, %d), cell %d, %zu structure column(s) of %zu in the grid", x, z,
        level, ox, oz, tile.cell, tile.columns.size(), drawn);
    if (!tile.columns.empty()) std::printf(", tops %d..%d", low, high);
    std::printf("\n");
    if (auto written = write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    return 0;
}

int run_shape(uint8_t code, const std::string& out) {
    const world::BlockShape shape = world::block_shape(code);
    world::MeshBuffers mesh;
    for (std::size_t i = 0; i < shape.count; ++i)
        push_box(mesh, shape.boxes[i]);
    std::string text = fmt::format("# block shape {}: {} box(es)\n", code, shape.count);
    for (const world::MeshVertex& v : mesh.vertices)
        text += fmt::format("v {} {} {}\n", v.x, v.y, v.z);
    for (const world::MeshVertex& v : mesh.vertices)
        text += fmt::format("vn {} {} {}\n", v.nx, v.ny, v.nz);
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a = mesh.indices[i] + 1, b = mesh.indices[i + 1] + 1, c = mesh.indices[i + 2] + 1;
        text += fmt::format("f {}//{} {}//{} {}//{}\n", a, a, b, b, c, c);
    }
    auto written = base::write_file_atomic(
        out, [&text](base::json::Sink& sink) -> Result<void> { return sink.write(text); });
    if (!written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    const auto [bottom, top] = world::shape_centre_span(code);
    std::printf("%s: shape %u, %zu box(es), %zu triangle(s), centre span %.4g..%.4g\n", out.c_str(), code,
                shape.count, mesh.indices.size() / 3, bottom, top);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const world::ShapeBox& b = shape.boxes[i];
        std::printf("  (%d,%d,%d)-(%d,%d,%d)\n", b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
    }
    return 0;
}

}  // namespace mf::tools
