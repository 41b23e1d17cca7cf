#include "world/lod/far_light.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>

#include "base/panic.h"
#include "base/report_numbers.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/lod/face_light.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/lod/material_tiles.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::finite_or_null;
using base::json::Value;

constexpr std::array<std::array<float, 3>, 6> kFarLightNormals{{{-1.0f, 0.0f, 0.0f},
                                                                {1.0f, 0.0f, 0.0f},
                                                                {0.0f, -1.0f, 0.0f},
                                                                {0.0f, 1.0f, 0.0f},
                                                                {0.0f, 0.0f, -1.0f},
                                                                {0.0f, 0.0f, 1.0f}}};

enum : std::size_t { kLightTops = 0, kLightWalls = 1, kLightUndersides = 2 };

struct LightSquare {
    float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    bool holds(float mx, float mz) const { return mx >= x0 && mx < x1 && mz >= z0 && mz < z1; }
};

LightSquare light_square(int32_t cx, int32_t cz, int32_t r) {
    return {static_cast<float>((cx - r) * 24), static_cast<float>((cx + r) * 24),
            static_cast<float>((cz - r) * 24), static_cast<float>((cz + r) * 24)};
}

// The packed word of a shade float, or none when the float carries none.
std::optional<uint32_t> light_packed(float value) {
    if (!(value < 0.0f)) return std::nullopt;
    return static_cast<uint32_t>(-value) - 1u;
}

struct TriangleShade {
    float ambient = 0.0f;
    float vao = 0.0f;
    float sky = 0.0f;
};

TriangleShade shade_triangle(const std::array<uint32_t, 3>& packed) {
    std::array<float, 3> v{}, f{};
    for (std::size_t i = 0; i < 3; ++i) {
        v[i] = static_cast<float>(packed[i] & 255u) / 255.0f;
        f[i] = static_cast<float>((packed[i] >> 8) & 255u) / 255.0f;
    }
    const FarAmbient t = far_ambient_shade(v, f);
    return {t.shade, t.occlusion, std::sqrt(std::clamp(t.sky, 0.0f, 1.0f)) * 0.85f + 0.15f};
}

float triangle_area(const std::array<std::array<float, 3>, 3>& p) {
    const std::array<float, 3> a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const std::array<float, 3> b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const float cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2],
                cz = a[0] * b[1] - a[1] * b[0];
    return std::sqrt(cx * cx + cy * cy + cz * cz) * 0.5f;
}

float luminance(const std::array<float, 3>& c) {
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

// Adds one counted triangle to the statistics.
void count_triangle(LightStats& out, uint64_t seed, std::size_t cls, uint32_t tile, float area,
                    const TriangleShade& s, const std::array<float, 3>& tint, float mean_x, float mean_z,
                    const std::array<float, 3>& normal) {
    const float tint_lum = luminance(tint);
    FaceClassStats& c = out.classes[cls];
    c.area += area;
    c.ambient += static_cast<double>(s.ambient * area);
    c.tint_lum += static_cast<double>(tint_lum * area);
    c.ambient_x_tint += static_cast<double>(s.ambient * tint_lum * area);
    c.vao += static_cast<double>(s.vao * area);
    c.sky += static_cast<double>(s.sky * area);
    if (cls == kLightWalls) {
        WallMaterial& m = out.wall_materials[tile];
        m.area += area;
        m.ambient += static_cast<double>(area * s.ambient);
    }
    const std::array<float, 3> albedo = tile_albedo(tile, cls == kLightWalls);
    std::array<float, 3> colour{};
    for (std::size_t k = 0; k < 3; ++k)
        colour[k] = tint[k] * albedo[k] * s.ambient;
    const Column ground =
        sample_column_cached(seed, static_cast<int32_t>(std::floor(mean_x - 0.5f * normal[0])),
                             static_cast<int32_t>(std::floor(mean_z - 0.5f * normal[2])));
    ColourStats& b = out.biome_colours[ground.biome];
    b.area += area;
    b.red_sum += static_cast<double>(colour[0] * area);
    b.green_sum += static_cast<double>(colour[1] * area);
    b.blue_sum += static_cast<double>(colour[2] * area);
    b.histogram[static_cast<std::size_t>(16 * far_light_bin(colour[0]) + 4 * far_light_bin(colour[1]) +
                                         far_light_bin(colour[2]))] += area;
}

float vertex_tint(uint8_t byte) {
    return std::exp2((static_cast<float>(byte) - 128.0f) / 32.0f);
}

void far_tile_light(LightStats& out, uint64_t seed, const FarVoxelKey& key, const LightSquare& sq) {
    const SharedFarTile tile = far_voxel_tile(seed, key, false);
    const FarVoxelMesh mesh = mesh_far_voxel_tile(*tile, seed, key, {});
    const uint32_t end = mesh.face_starts[6];
    if (end > mesh.indices.size()) panic("far light: the face ranges end past the index list");
    for (uint32_t t = 0; t + 2 < end; t += 3) {
        const std::array<uint32_t, 3> ids{mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        for (uint32_t id : ids)
            if (id >= mesh.vertices.size()) panic("far light: an index past the vertex list");
        const FarVoxelVertex& v0 = mesh.vertices[ids[0]];
        if (v0.tile >= 6 && v0.tile <= 8) continue;
        const std::size_t d = std::min<std::size_t>(v0.face_code & 7u, 5);
        std::array<std::array<float, 3>, 3> p{};
        for (std::size_t i = 0; i < 3; ++i)
            p[i] = mesh.vertices[ids[i]].position;
        const float mx = (p[0][0] + p[1][0] + p[2][0]) / 3.0f;
        const float my = (p[0][1] + p[1][1] + p[2][1]) / 3.0f;
        const float mz = (p[0][2] + p[1][2] + p[2][2]) / 3.0f;
        if (!sq.holds(mx, mz)) continue;
        const std::array<float, 3>& n = kFarLightNormals[d];
        const auto wx = static_cast<int32_t>(std::floor(mx - 0.01f * n[0]));
        const auto wz = static_cast<int32_t>(std::floor(mz - 0.01f * n[2]));
        if (const auto ij = far_grid_column(key, wx, wz)) {
            const FarVoxelColumn& col = tile->columns[static_cast<std::size_t>(ij->first + 34 * ij->second)];
            if (col.flags & kFarCanopy) continue;
            const float top = static_cast<float>(std::max(col.height, col.water));
            if (my - 0.01f * n[1] > top + 0.05f) continue;
        }
        std::array<uint32_t, 3> packed{};
        for (std::size_t i = 0; i < 3; ++i)
            packed[i] = light_packed(mesh.vertices[ids[i]].packed_shade).value_or(0);
        const TriangleShade s = shade_triangle(packed);
        const bool wall = d != 2 && d != 3;
        std::array<float, 3> tint{};
        for (std::size_t i = 0; i < 3; ++i) {
            const FarVoxelVertex& v = mesh.vertices[ids[i]];
            const uint16_t strata = d <= 1 ? v.plane_u : v.plane_v;
            if (wall && strata != 0) {
                for (float& c : tint)
                    c += 1.0f;
                continue;
            }
            tint[0] += vertex_tint(v.tint_r);
            tint[1] += vertex_tint(v.tint_g);
            tint[2] += vertex_tint(static_cast<uint8_t>((packed[i] >> 16) & 255u));
        }
        for (float& c : tint)
            c /= 3.0f;
        uint32_t material = v0.tile;
        if (wall) {
            const uint16_t s0 = d <= 1 ? v0.plane_u : v0.plane_v;
            if (s0 != 0) {
                const float depth = v0.position[1] + (static_cast<float>(s0) - 1.0f) * 0.125f - my;
                if (depth > 4.0f)
                    material = v0.tint_g;
                else if (depth > 1.0f)
                    material = v0.tint_r;
            }
        }
        const std::size_t cls = d == 3 ? kLightTops : d == 2 ? kLightUndersides : kLightWalls;
        count_triangle(out, seed, cls, material, triangle_area(p), s, tint, mx, mz, n);
    }
}

double rounded3(double x) {
    return std::round(x * 1000.0) / 1000.0;
}

Value light_integer(double x) {
    const double r = std::round(x);
    return std::isfinite(r) ? Value(static_cast<int64_t>(r)) : Value(nullptr);
}

double per_area(double sum, double area) {
    return area > 0.0 ? sum / area : 0.0;
}

Value::Array srgb_bytes(double r, double g, double b) {
    Value::Array out;
    for (double c : {r, g, b})
        out.push_back(light_integer(std::pow(std::max(c, 0.0), 1.0 / 2.2) * 255.0));
    return out;
}

}  // namespace

int32_t far_light_bin(float c) {
    const float g = std::pow(std::clamp(c, 0.0f, 1.0f), 0.45454544f);
    return std::min(3, static_cast<int32_t>(std::floor(4.0f * g)));
}

std::array<float, 3> tile_albedo(uint32_t tile, bool is_wall) {
    return tile_albedo(tile, is_wall, material_tiles());
}

std::array<float, 3> tile_albedo(uint32_t tile, bool is_wall, std::span<const TileColour> atlas) {
    std::optional<uint32_t> entry;
    if (tile == 3 && is_wall)
        entry = 2;
    else if (tile >= 1 && tile <= 31)
        entry = tile;
    else if (tile >= 38 && tile <= 40)
        entry = tile + 28;
    else if (tile >= 48 && tile <= 59)
        entry = tile + 21;
    else if (tile == 66)
        entry = 57;
    else if (tile == 68)
        entry = 78;
    else if (tile == 69)
        entry = 77;
    else if (tile >= 89 && tile <= 95)
        entry = tile - 33;
    else if (tile >= 96 && tile <= 119)
        entry = tile - 64;
    else if (tile >= 248 && tile <= 250)
        entry = tile - 185;
    if (entry && *entry < atlas.size()) {
        const TileColour& c = atlas[*entry];
        return {c.red, c.green, c.blue};
    }
    uint32_t rgb = 128u | (128u << 8) | (128u << 16);
    for (Block b : kReferenceBlocks) {
        if (block_face_tile(b, 1, 1) == tile) {
            rgb = block_color(b);
            break;
        }
    }
    std::array<float, 3> out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = std::pow(static_cast<float>((rgb >> (8 * k)) & 255u) / 255.0f, 2.2f);
    return out;
}

std::vector<LightStats> far_light_tile_stats(uint64_t seed, int32_t cx, int32_t cz, int32_t r,
                                             std::span<const uint8_t> levels) {
    const LightSquare sq = light_square(cx, cz, r);
    std::vector<LightStats> out;
    for (uint8_t lod : levels) {
        if (lod > 30) panic("far light: level " + std::to_string(lod) + " is past 30");
        LightStats stats;
        const auto size = static_cast<float>(far_tile_size(lod));
        const auto tz0 = static_cast<int32_t>(std::floor(sq.z0 / size));
        const auto tz1 = static_cast<int32_t>(std::floor((sq.z1 - 0.01f) / size));
        const auto tx0 = static_cast<int32_t>(std::floor(sq.x0 / size));
        const auto tx1 = static_cast<int32_t>(std::floor((sq.x1 - 0.01f) / size));
        for (int32_t tz = tz0; tz <= tz1; ++tz)
            for (int32_t tx = tx0; tx <= tx1; ++tx)
                far_tile_light(stats, seed, FarVoxelKey{lod, tx, tz}, sq);
        out.push_back(std::move(stats));
    }
    return out;
}

LightStats near_light_stats(uint64_t seed, int32_t cx, int32_t cz, int32_t r) {
    const LightSquare sq = light_square(cx, cz, r);
    LightStats out;
    for (int32_t z = cz - r; z < cz + r; ++z) {
        for (int32_t x = cx - r; x < cx + r; ++x) {
            const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, x, z);
            const BuiltChunk built = build_chunk(seed, x, z, chunk);
            const MeshBuffers& mesh = built.terrain;
            const uint32_t end = built.face_starts[kFaceDirections];
            if (end > mesh.indices.size())
                panic("far light: the chunk's face ranges end past its index list");
            for (uint32_t t = 0; t + 2 < end; t += 3) {
                const std::array<uint32_t, 3> ids{mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
                for (uint32_t id : ids)
                    if (id >= mesh.vertices.size()) panic("far light: a chunk index past its vertex list");
                const MeshVertex& v0 = mesh.vertices[ids[0]];
                if (v0.tile == 0 || (v0.tile >= 6 && v0.tile <= 8)) continue;
                if (!light_packed(v0.value)) continue;
                std::array<uint32_t, 3> packed{};
                std::array<std::array<float, 3>, 3> p{};
                for (std::size_t i = 0; i < 3; ++i) {
                    const MeshVertex& v = mesh.vertices[ids[i]];
                    packed[i] = light_packed(v.value).value_or(0);
                    p[i] = {v.x, v.y, v.z};
                }
                const float face = (static_cast<float>((packed[0] >> 8) & 255u) / 255.0f +
                                    static_cast<float>((packed[1] >> 8) & 255u) / 255.0f +
                                    static_cast<float>((packed[2] >> 8) & 255u) / 255.0f) /
                                   3.0f;
                if (face < 0.05f) continue;
                const float mx = (p[0][0] + p[1][0] + p[2][0]) / 3.0f;
                const float mz = (p[0][2] + p[1][2] + p[2][2]) / 3.0f;
                if (!sq.holds(mx, mz)) continue;
                const std::size_t cls = v0.ny > 0.5f    ? kLightTops
                                        : v0.ny < -0.5f ? kLightUndersides
                                                        : kLightWalls;
                count_triangle(out, seed, cls, v0.tile, triangle_area(p), shade_triangle(packed),
                               {1.0f, 1.0f, 1.0f}, mx, mz, {v0.nx, v0.ny, v0.nz});
            }
        }
    }
    return out;
}

void far_light_tile_rows(std::span<const SurveyTile> entries, size_t limit, Value::Array& out) {
    for (const SurveyTile& e : entries.first(std::min(entries.size(), limit))) {
        std::string name = "m" + std::to_string(e.tile);
        for (Block b : kReferenceBlocks) {
            if (block_face_tile(b, 1, 1) == e.tile) {
                name = std::string(block_name(b));
                break;
            }
        }
        out.push_back(Value::Array{Value(name), light_integer(e.count),
                                   finite_or_null(rounded3(e.sum / std::max(e.count, 1e-9)))});
    }
}

Value wall_material_top(const std::map<uint32_t, WallMaterial>& wall_materials) {
    std::vector<SurveyTile> entries;
    for (const auto& [tile, m] : wall_materials)
        entries.push_back({tile, m.area, m.ambient});
    std::stable_sort(entries.begin(), entries.end(), [](const SurveyTile& a, const SurveyTile& b) {
        return std::strong_order(a.count, b.count) > 0;
    });
    Value::Array out;
    far_light_tile_rows(entries, 8, out);
    return out;
}

Value far_light_face_stats(int32_t cx, int32_t cz, int32_t r, const LightStats& near,
                           std::span<const LightStats> far) {
    static constexpr std::array<const char*, 3> kNames{"tops", "walls", "undersides"};
    double worst = 0.0;
    Value::Object classes;
    for (std::size_t c = 0; c < 3; ++c) {
        const FaceClassStats& n = near.classes[c];
        const double h = n.area;
        const double l = per_area(n.ambient_x_tint, h);
        Value::Object obj{{"near_area_m2", light_integer(h)},
                          {"near_ambient", finite_or_null(rounded3(per_area(n.ambient, h)))},
                          {"near_vao", finite_or_null(rounded3(per_area(n.vao, h)))},
                          {"near_sky", finite_or_null(rounded3(per_area(n.sky, h)))}};
        for (std::size_t k = 0; k < far.size(); ++k) {
            const FaceClassStats& f = far[k].classes[c];
            const double pa = f.area;
            const double ratio = per_area(f.ambient_x_tint, pa);
            const double q = l > 0.0 ? ratio / l : 0.0;
            obj["far" + std::to_string(k)] =
                Value::Object{{"area", light_integer(pa)},
                              {"ambient", finite_or_null(rounded3(per_area(f.ambient, pa)))},
                              {"vao", finite_or_null(rounded3(per_area(f.vao, pa)))},
                              {"sky", finite_or_null(rounded3(per_area(f.sky, pa)))},
                              {"tint_lum", finite_or_null(rounded3(per_area(f.tint_lum, pa)))},
                              {"ambient_x_tint", finite_or_null(rounded3(ratio))},
                              {"far_over_near", finite_or_null(rounded3(q))}};
            if (k < 3 && h > 50.0 && pa > 50.0 && !std::isnan(q)) worst = std::max(worst, std::abs(q - 1.0));
        }
        classes[kNames[c]] = std::move(obj);
    }
    const int32_t chunks = (2 * r) * (2 * r);
    return Value::Object{
        {"centre_chunk", Value::Array{Value(cx), Value(cz)}},
        {"chunks", Value(chunks)},
        {"classes", std::move(classes)},
        {"worst_ratio_error_levels_0_2", finite_or_null(rounded3(worst))},
        {"wall_materials",
         Value::Object{
             {"near", wall_material_top(near.wall_materials)},
             {"far0", far.empty() ? Value(nullptr) : wall_material_top(far.front().wall_materials)}}}};
}

Value far_light_colour_report(const ColourStats& near, const ColourStats& far) {
    const double a = std::max(near.area, 1e-9), b = std::max(far.area, 1e-9);
    const std::array<double, 3> n{near.red_sum / a, near.green_sum / a, near.blue_sum / a};
    const std::array<double, 3> f{far.red_sum / b, far.green_sum / b, far.blue_sum / b};
    const auto lum = [](const std::array<double, 3>& c) {
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    double worst = 0.0;
    for (std::size_t k = 0; k < 3; ++k)
        if (n[k] > 1e-6) worst = std::max(worst, std::abs(f[k] / n[k] - 1.0));
    double overlap = 0.0;
    for (std::size_t i = 0; i < 64; ++i)
        overlap += std::min(near.histogram[i] / a, far.histogram[i] / b);
    return Value::Object{
        {"near_area_m2", light_integer(near.area)},
        {"far_area_m2", light_integer(far.area)},
        {"near_srgb", srgb_bytes(n[0], n[1], n[2])},
        {"far_srgb", srgb_bytes(f[0], f[1], f[2])},
        {"luminance_far_over_near", finite_or_null(rounded3(lum(f) / std::max(lum(n), 1e-9)))},
        {"worst_channel_error", finite_or_null(rounded3(worst))},
        {"histogram_intersection", finite_or_null(rounded3(overlap))}};
}

}  // namespace mf::world
