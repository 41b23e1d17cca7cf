#include "towns_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/files.h"
#include "png_write.h"
#include "world/core/block.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/structures/settlements.h"
#include "world/lod/far_voxel_mesh.h"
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

// The map colour of each material-atlas tile: that of the first block whose top face shows it.
const std::array<std::array<uint8_t, 3>, 256>& tile_colours() {
    static const auto table = [] {
        std::array<std::array<uint8_t, 3>, 256> out{};
        std::array<bool, 256> seen{};
        for (int b = 1; b < 256; ++b) {
            const auto block = static_cast<world::Block>(b);
            const uint32_t tile = world::block_face_tile(block, 1, 1);
            if (tile >= 256 || seen[tile]) continue;
            seen[tile] = true;
            const uint32_t rgb = world::block_color(block);
            out[tile] = {static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                         static_cast<uint8_t>((rgb >> 16) & 0xFF)};
        }
        return out;
    }();
    return table;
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

namespace {

// The mesh as Wavefront OBJ: one group per index range, faces as triangles.
int write_far_mesh(const world::FarVoxelMesh& mesh, const std::string& path) {
    std::string text = fmt::format("# far-voxel tile {}_{}_{}\n", mesh.key.lod, mesh.key.x, mesh.key.z);
    for (const world::FarVoxelVertex& v : mesh.vertices)
        text += fmt::format("v {} {} {}\n", v.position[0], v.position[1], v.position[2]);
    const auto group = [&](const char* name, uint32_t start, uint32_t count) {
        if (count == 0) return;
        text += fmt::format("g {}\n", name);
        for (uint32_t k = start; k + 2 < start + count; k += 3)
            text += fmt::format("f {} {} {}\n", mesh.indices[k] + 1, mesh.indices[k + 1] + 1, mesh.indices[k + 2] + 1);
    };
    constexpr std::array<const char*, 6> kFaces{"minus_x", "plus_x", "minus_y", "plus_y", "minus_z", "plus_z"};
    for (std::size_t f = 0; f < 6; ++f)
        group(kFaces[f], mesh.face_starts[f], mesh.face_starts[f + 1] - mesh.face_starts[f]);
    group("water", mesh.water_range.start, mesh.water_range.count);
    constexpr std::array<const char*, 4> kSkirts{"skirt_minus_x", "skirt_plus_x", "skirt_minus_z", "skirt_plus_z"};
    for (std::size_t s = 0; s < 4; ++s)
        group(kSkirts[s], mesh.skirt_ranges[s].start, mesh.skirt_ranges[s].count);
    auto written = base::write_file_atomic(
        path, [&text](base::json::Sink& sink) -> Result<void> { return sink.write(text); });
    if (!written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int run_far_tile(uint64_t seed, bool cities, uint8_t level, int32_t x, int32_t z, const std::string& out,
                 const std::string& mesh_path) {
    register_seed(seed, cities);
    const world::FarVoxelKey key{level, x, z};
    const world::SharedFarTile tile = world::far_voxel_tile(seed, key);
    if (!mesh_path.empty()) {
        const world::FarVoxelMesh mesh = world::mesh_far_voxel_tile(*tile, seed, key, {});
        const auto& q = mesh.quad_counts;
        std::printf(
            "mesh: %zu vertices, %zu indices; quads: tops %u, walls %u/%u/%u, skirts %u, boxes %u, water %u; "
            "%zu lava pool(s); meshed in %.2f ms\n",
            mesh.vertices.size(), mesh.indices.size(), q[0], q[1], q[2], q[3], q[4], q[5], q[6],
            mesh.lava_pools.size(), mesh.mesh_ms);
        if (const int failed = write_far_mesh(mesh, mesh_path)) return failed;
        if (out.empty()) return 0;
    }
    const std::array<std::array<uint8_t, 3>, 256>& colours = tile_colours();
    constexpr int kScale = 8;
    constexpr int kSide = world::kFarTileColumns * kScale;
    RgbImage image{2 * kSide, kSide,
                   std::vector<uint8_t>(static_cast<std::size_t>(2 * kSide * kSide * 3), 0)};
    int32_t low = INT32_MAX, high = INT32_MIN;
    std::size_t empty = 0, raised = 0, canopy = 0, wet = 0;
    for (const world::FarVoxelColumn& c : tile->columns) {
        if (c.flags & world::kFarEmpty) {
            ++empty;
            continue;
        }
        low = std::min<int32_t>(low, c.height);
        high = std::max<int32_t>(high, c.height);
        if (c.face_detail[0] == 1) ++raised;
        if (c.flags & world::kFarCanopy) ++canopy;
        if (c.height < c.water) ++wet;
    }
    const auto put = [&](int px, int pz, const std::array<uint8_t, 3>& rgb) {
        for (int dz = 0; dz < kScale; ++dz)
            for (int dx = 0; dx < kScale; ++dx) {
                uint8_t* p = &image.pixels[static_cast<std::size_t>(((pz + dz) * 2 * kSide + px + dx) * 3)];
                p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
            }
    };
    for (int j = 0; j < world::kFarTileColumns; ++j) {
        for (int i = 0; i < world::kFarTileColumns; ++i) {
            const world::FarVoxelColumn& c =
                tile->columns[static_cast<std::size_t>(i + world::kFarTileColumns * j)];
            if (c.flags & world::kFarEmpty) continue;
            // Left: heights, dark to light.
            const float t = static_cast<float>(c.height - low) / static_cast<float>(std::max(high - low, 1));
            const auto g = static_cast<uint8_t>(40.0f + 215.0f * t);
            put(i * kScale, j * kScale, {g, g, g});
            // Right: the top tile's colour under its tint, water blue, lit from the north-west.
            std::array<uint8_t, 3> rgb;
            if (c.height < c.water) {
                rgb = (c.flags & world::kFarLava) ? std::array<uint8_t, 3>{230, 90, 20}
                                                  : std::array<uint8_t, 3>{40, 90, 170};
            } else {
                const world::FarVoxelColumn& west =
                    tile->columns[static_cast<std::size_t>(std::max(i - 1, 0) + world::kFarTileColumns * j)];
                const float slope = static_cast<float>(c.height - west.height);
                const float light = std::clamp(1.0f + 0.08f * slope, 0.6f, 1.3f);
                for (int ch = 0; ch < 3; ++ch) {
                    const float tint =
                        std::exp2((static_cast<float>(c.top_tint[ch]) - 128.0f) / 32.0f / 2.2f);
                    rgb[ch] = static_cast<uint8_t>(
                        std::clamp(static_cast<float>(colours[c.top_tile][ch]) * tint * light, 0.0f, 255.0f));
                }
            }
            put(kSide + i * kScale, j * kScale, rgb);
        }
    }
    const auto [ox, oz] = world::far_voxel_tile_origin(tile->key);
    std::printf(
        "tile %u_%d_%d: origin (%d, %d), cell %d, %zu box(es), %zu empty, %zu wet, %zu raised by "
        "structures or trees (%zu canopy)",
        tile->key.lod, tile->key.x, tile->key.z, ox, oz, world::far_tile_cell(tile->key.lod),
        tile->boxes.size(), empty, wet, raised, canopy);
    if (low <= high) std::printf(", heights %d..%d", low, high);
    std::printf(", %s in %.1f ms\n", tile->from_cache ? "read from the cache" : "built", tile->build_ms);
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
