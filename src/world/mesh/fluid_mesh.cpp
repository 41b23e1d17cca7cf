#include "world/mesh/fluid_mesh.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/mesh/mesh.h"

namespace mf::world {

namespace {

constexpr uint8_t kFirstLevelByte = 0xF1;
constexpr uint8_t kLastLevelByte = 0xF8;

Block fluid_block(FluidKind kind) {
    return kind == FluidKind::Water ? Block::Water : Block::Lava;
}

BlockPos fluid_offset(const BlockPos& p, int32_t dx, int32_t dy, int32_t dz) {
    return {p.x + dx, p.y + dy, p.z + dz};
}

bool fluid_holds(const Chunk& chunk, const BlockPos& p, FluidKind kind) {
    return fluid_cell_state(chunk, p, kind).holds;
}

Vec3 fluid_normalized_or(const Vec3& v, const Vec3& fallback) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0f) || !std::isfinite(len)) return fallback;
    return {v[0] / len, v[1] / len, v[2] / len};
}

uint32_t lava_tile() {
    return block_face_tile(Block::Lava, 1, 1);
}

// Ring point of a stream column at height h and angle theta.
Vec3 stream_ring_point(float x, float z, float h, float theta) {
    const float cx = x + 0.5f + 0.06f * std::sin(1.3f * h + 0.71f * x);
    const float cz = z + 0.5f + 0.06f * std::cos(1.1f * h + 0.53f * z);
    const float r = 0.37f + 0.045f * std::sin(1.7f * h + 3.0f * theta + 0.37f * x + 0.71f * z);
    return {cx + r * std::cos(theta), h, cz + r * std::sin(theta)};
}

float stream_angle(int k) {
    return base::kTwoPi * static_cast<float>(k % 12) / 12.0f;
}

void append_quad_indices(MeshBuffers& mesh, uint32_t b) {
    mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void stream_cap(MeshBuffers& water, float x, float z, float h, const Vec3& reference) {
    const Vec3 centre = stream_ring_centroid(x, z, h);
    for (int k = 0; k < 12; ++k) {
        const Vec3 a = stream_ring_point(x, z, h, stream_angle(k));
        const Vec3 b = stream_ring_point(x, z, h, stream_angle(k + 1));
        push_fluid_quad(water, {centre, a, b, b}, reference,
                        {{{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}, kStreamTile,
                        {0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void stream_column(const Chunk& chunk, const BlockPos& cell, MeshBuffers& water) {
    const auto x = static_cast<float>(cell.x);
    const auto y = static_cast<float>(cell.y);
    const auto z = static_cast<float>(cell.z);
    const Vec3 low_centre = stream_ring_centroid(x, z, y);
    const Vec3 high_centre = stream_ring_centroid(x, z, y + 1.0f);
    for (int k = 0; k < 12; ++k) {
        const float t0 = stream_angle(k);
        const float t1 = stream_angle(k + 1);
        const float u0 = static_cast<float>(k) / 12.0f;
        const float u1 = static_cast<float>(k + 1) / 12.0f;
        const struct {
            Vec3 p;
            float u, v;
        } corners[4] = {{stream_ring_point(x, z, y, t0), u0, 1.0f},
                        {stream_ring_point(x, z, y + 1.0f, t0), u0, 0.0f},
                        {stream_ring_point(x, z, y + 1.0f, t1), u1, 0.0f},
                        {stream_ring_point(x, z, y, t1), u1, 1.0f}};
        const auto b = static_cast<uint32_t>(water.vertices.size());
        for (const auto& c : corners) {
            const Vec3& centre = c.p[1] == y ? low_centre : high_centre;
            const Vec3 n =
                fluid_normalized_or({c.p[0] - centre[0], 0.0f, c.p[2] - centre[2]}, {0.0f, 0.0f, 0.0f});
            water.vertices.push_back({c.p[0], c.p[1], c.p[2], n[0], n[1], n[2], c.u, c.v, kStreamTile, 0.0f});
        }
        append_quad_indices(water, b);
    }
    const BlockPos above = fluid_offset(cell, 0, 1, 0);
    if (chunk.block_at(above) != Block::Water && !hides_fluid_face(chunk, above)) {
        stream_cap(water, x, z, y + 1.0f, {0.0f, 1.0f, 0.0f});
    }
    const Block below = chunk.block_at(fluid_offset(cell, 0, -1, 0));
    if (!is_solid(below) && below != Block::Water) stream_cap(water, x, z, y, {0.0f, -1.0f, 0.0f});
}

std::array<float, 2> water_top_uv(const Chunk& chunk, const BlockPos& cell) {
    const auto flow = fluid_flow_at(cell, chunk, FluidKind::Water);
    const int32_t qx = std::clamp(round_to_i32(flow[0] * 1.2f * 10.0f) + 32, 0, 63);
    const int32_t qz = std::clamp(round_to_i32(flow[1] * 1.2f * 10.0f) + 32, 0, 63);
    return {static_cast<float>(qx * 1024) / 512.0f, static_cast<float>(qz * 1024 + 512) / 512.0f};
}

// Lava top normals follow the slope of the lava cells around each corner.
void smooth_lava_normals(const Chunk& chunk, const BlockPos& cell, MeshBuffers& solid, std::size_t first) {
    for (std::size_t i = first; i < first + 4; ++i) {
        MeshVertex& vert = solid.vertices[i];
        const int32_t cx = cell.x + round_to_i32(vert.x - static_cast<float>(cell.x));
        const int32_t cz = cell.z + round_to_i32(vert.z - static_cast<float>(cell.z));
        Vec3 sum{0.0f, 0.0f, 0.0f};
        const std::array<std::array<int32_t, 2>, 4> around = {
            {{cx - 1, cz - 1}, {cx, cz - 1}, {cx - 1, cz}, {cx, cz}}};
        for (const auto& [mx, mz] : around) {
            const BlockPos m{mx, cell.y, mz};
            if (!chunk.contains(m) || chunk.block_at(m) != Block::Lava) continue;
            if (chunk.block_at(fluid_offset(m, 0, 1, 0)) == Block::Lava) continue;
            const float a = fluid_corner_height(chunk, FluidKind::Lava, cell.y, mx, mz);
            const float b = fluid_corner_height(chunk, FluidKind::Lava, cell.y, mx + 1, mz);
            const float c = fluid_corner_height(chunk, FluidKind::Lava, cell.y, mx + 1, mz + 1);
            const float d = fluid_corner_height(chunk, FluidKind::Lava, cell.y, mx, mz + 1);
            const Vec3 v =
                fluid_normalized_or({(d - b) - (c - a), 2.0f, -(c - a) - (d - b)}, {0.0f, 0.0f, 0.0f});
            for (int k = 0; k < 3; ++k)
                sum[k] += v[k];
        }
        const Vec3 up{0.0f, 1.0f, 0.0f};
        Vec3 n = fluid_normalized_or(sum, up);
        if (!(n[1] > 0.0f)) n = up;
        vert.nx = n[0];
        vert.ny = n[1];
        vert.nz = n[2];
    }
}

struct SideFace {
    std::array<int32_t, 3> offset;
    Vec3 from;  // bottom edge start within the cell (y 0)
    Vec3 to;
    int a;  // corner-height indices: 0 h00, 1 h10, 2 h11, 3 h01
    int b;
    float (*along)(const Vec3&);  // the horizontal coordinate the face runs along
};

constexpr std::array<SideFace, 4> kSideFaces = {{
    {{1, 0, 0}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, 1, 2, coord_z},
    {{-1, 0, 0}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0, 3, coord_z},
    {{0, 0, 1}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, 3, 2, coord_x},
    {{0, 0, -1}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0, 1, coord_x},
}};

void ordinary_fluid_cell(const Chunk& chunk, const BlockPos& cell, FluidKind kind, MeshBuffers& out) {
    const bool water = kind == FluidKind::Water;
    const auto x = static_cast<float>(cell.x);
    const auto y = static_cast<float>(cell.y);
    const auto z = static_cast<float>(cell.z);
    const BlockPos above = fluid_offset(cell, 0, 1, 0);
    const bool covered = fluid_holds(chunk, above, kind);

    // h00, h10, h11, h01
    std::array<float, 4> h{1.0f, 1.0f, 1.0f, 1.0f};
    if (!covered) {
        h[0] = fluid_corner_height(chunk, kind, cell.y, cell.x, cell.z);
        h[1] = fluid_corner_height(chunk, kind, cell.y, cell.x + 1, cell.z);
        h[2] = fluid_corner_height(chunk, kind, cell.y, cell.x + 1, cell.z + 1);
        h[3] = fluid_corner_height(chunk, kind, cell.y, cell.x, cell.z + 1);
    }

    const bool all_full = h[0] >= 1.0f && h[1] >= 1.0f && h[2] >= 1.0f && h[3] >= 1.0f;
    if (!covered && !(all_full && hides_fluid_face(chunk, above))) {
        const std::array<Vec3, 4> corners = {{{x, y + h[0], z},
                                              {x + 1.0f, y + h[1], z},
                                              {x + 1.0f, y + h[2], z + 1.0f},
                                              {x, y + h[3], z + 1.0f}}};
        if (water) {
            const auto uv = water_top_uv(chunk, cell);
            push_fluid_quad(out, corners, {0.0f, 1.0f, 0.0f}, {uv, uv, uv, uv}, kWaterTile,
                            {0.25f, 0.25f, 0.25f, 0.25f});
        } else {
            const std::array<float, 4> open = {corner_openness(chunk, cell.y, cell.x, cell.z),
                                               corner_openness(chunk, cell.y, cell.x + 1, cell.z),
                                               corner_openness(chunk, cell.y, cell.x + 1, cell.z + 1),
                                               corner_openness(chunk, cell.y, cell.x, cell.z + 1)};
            const std::size_t first = out.vertices.size();
            push_fluid_quad(out, corners, {0.0f, 1.0f, 0.0f}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, lava_tile(),
                            open);
            smooth_lava_normals(chunk, cell, out, first);
        }
    }

    const std::array<float, 2> flow =
        water ? fluid_flow_at(cell, chunk, kind) : std::array<float, 2>{0.0f, 0.0f};
    for (const SideFace& face : kSideFaces) {
        const BlockPos n = fluid_offset(cell, face.offset[0], face.offset[1], face.offset[2]);
        const float ha = h[static_cast<std::size_t>(face.a)];
        const float hb = h[static_cast<std::size_t>(face.b)];
        if (fluid_holds(chunk, n, kind) || hides_fluid_face(chunk, n)) continue;
        if (ha <= 0.001f && hb <= 0.001f) continue;
        const std::array<Vec3, 4> corners = {{{x + face.from[0], y, z + face.from[2]},
                                              {x + face.to[0], y, z + face.to[2]},
                                              {x + face.to[0], y + hb, z + face.to[2]},
                                              {x + face.from[0], y + ha, z + face.from[2]}}};
        const Vec3 reference = {static_cast<float>(face.offset[0]), 0.0f, static_cast<float>(face.offset[2])};
        if (water) {
            const float depth =
                water_run_length(chunk, cell, {-face.offset[0], -face.offset[1], -face.offset[2]});
            const float t = (static_cast<float>(face.offset[2]) * flow[0] -
                             static_cast<float>(face.offset[0]) * flow[1]) *
                            1.2f;
            const std::array<float, 2> uv = {64.0f + std::clamp(depth, 0.1f, 24.0f),
                                             24.0f + std::clamp(t, -4.0f, 4.0f)};
            push_fluid_quad(out, corners, reference, {uv, uv, uv, uv}, kWaterTile, {ha, hb, 0.0f, 0.0f});
        } else {
            const float u0 = face.along(face.from);
            const float u1 = face.along(face.to);
            push_fluid_quad(out, corners, reference,
                            {{{u0, 1.0f}, {u1, 1.0f}, {u1, 1.0f - hb}, {u0, 1.0f - ha}}}, lava_tile(),
                            {1.0f, 1.0f, 1.0f, 1.0f});
        }
    }

    const BlockPos below = fluid_offset(cell, 0, -1, 0);
    if (fluid_holds(chunk, below, kind) || is_solid(chunk.block_at(below))) return;
    const std::array<Vec3, 4> corners = {
        {{x, y, z}, {x + 1.0f, y, z}, {x + 1.0f, y, z + 1.0f}, {x, y, z + 1.0f}}};
    if (water) {
        const float depth = water_run_length(chunk, cell, {0, 1, 0});
        const std::array<float, 2> uv = {64.0f + std::clamp(depth, 0.1f, 24.0f), 24.0f};
        push_fluid_quad(out, corners, {0.0f, -1.0f, 0.0f}, {uv, uv, uv, uv}, kWaterTile,
                        {0.0f, 0.0f, 0.0f, 0.0f});
    } else {
        push_fluid_quad(out, corners, {0.0f, -1.0f, 0.0f}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, lava_tile(),
                        {1.0f, 1.0f, 1.0f, 1.0f});
    }
}

}  // namespace

FluidState fluid_cell_state(const Chunk& chunk, const BlockPos& cell, FluidKind kind) {
    const auto index = chunk.cell_index(cell);
    if (!index) return {};
    if (static_cast<Block>(chunk.blocks.get(*index)) != fluid_block(kind)) return {};
    const uint8_t aux = chunk.aux.get(*index);
    const bool levelled = aux >= kFirstLevelByte && aux <= kLastLevelByte;
    return {true, levelled ? static_cast<uint8_t>(aux - 0xF0) : uint8_t{0}};
}

float fluid_level_height(uint8_t level) {
    if (level >= 1 && level <= 7) return static_cast<float>(8 - level) * 0.125f * 0.9f;
    return 1.0f;
}

std::array<float, 2> fluid_flow_at(const BlockPos& cell, const Chunk& chunk, FluidKind kind) {
    const FluidState own = fluid_cell_state(chunk, cell, kind);
    if (!own.holds) return {0.0f, 0.0f};
    const std::array<BlockPos, 4> sides = {fluid_offset(cell, 1, 0, 0), fluid_offset(cell, -1, 0, 0),
                                           fluid_offset(cell, 0, 0, 1), fluid_offset(cell, 0, 0, -1)};
    if (own.level == 0) {
        bool any = false;
        for (const auto& n : sides) {
            const FluidState s = fluid_cell_state(chunk, n, kind);
            any = any || (s.holds && s.level != 0);
        }
        if (!any) return {0.0f, 0.0f};
    }
    const float height = fluid_level_height(own.level);
    auto drop = [&](const BlockPos& n) {
        const FluidState s = fluid_cell_state(chunk, n, kind);
        if (s.holds) return height - fluid_level_height(s.level);
        if (chunk.contains(n) && is_solid(chunk.block_at(n))) return 0.0f;
        const FluidState b = fluid_cell_state(chunk, fluid_offset(n, 0, -1, 0), kind);
        return b.holds ? height - (fluid_level_height(b.level) - 1.0f) : 0.0f;
    };
    const float fx = drop(sides[0]) - drop(sides[1]);
    const float fz = drop(sides[2]) - drop(sides[3]);
    const float len = std::sqrt(fx * fx + fz * fz);
    if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f};
    return {fx / len, fz / len};
}

float water_run_length(const Chunk& chunk, const BlockPos& start, const std::array<int32_t, 3>& step) {
    int32_t count = 0;
    BlockPos p = start;
    while (count < 16) {
        if (!chunk.contains(p)) {
            count += 8;
            break;
        }
        if (chunk.block_at(p) != Block::Water) break;
        ++count;
        p = fluid_offset(p, step[0], step[1], step[2]);
    }
    return static_cast<float>(count);
}

float fluid_corner_height(const Chunk& chunk, FluidKind kind, int32_t y, int32_t x, int32_t z) {
    float sum = 0.0f;
    int32_t count = 0;
    const std::array<std::array<int32_t, 2>, 4> cells = {{{x - 1, z - 1}, {x, z - 1}, {x - 1, z}, {x, z}}};
    for (const auto& [cx, cz] : cells) {
        const BlockPos p{cx, y, cz};
        if (fluid_holds(chunk, fluid_offset(p, 0, 1, 0), kind)) return 1.0f;
        const FluidState s = fluid_cell_state(chunk, p, kind);
        if (s.holds) {
            if (s.level == 0 || s.level == 8) return 1.0f;
            sum += fluid_level_height(s.level);
            ++count;
        } else if (!is_solid(chunk.block_at(p))) {
            ++count;
        }
    }
    return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

bool hides_fluid_face(const Chunk& chunk, const BlockPos& cell) {
    const auto index = chunk.cell_index(cell);
    if (!index) return false;
    const auto block = static_cast<Block>(chunk.blocks.get(*index));
    return is_solid(block) && block != Block::Glass && chunk.aux.get(*index) == 0;
}

float corner_openness(const Chunk& chunk, int32_t y, int32_t x, int32_t z) {
    int32_t open = 0;
    const std::array<std::array<int32_t, 2>, 4> cells = {{{x - 1, z - 1}, {x, z - 1}, {x - 1, z}, {x, z}}};
    for (const auto& [cx, cz] : cells)
        open += is_solid(chunk.block_at({cx, y, cz})) ? 0 : 1;
    return static_cast<float>(open) * 0.25f;
}

void push_fluid_quad(MeshBuffers& mesh, const std::array<Vec3, 4>& corners, const Vec3& reference,
                     const std::array<std::array<float, 2>, 4>& uv, uint32_t tile,
                     const std::array<float, 4>& values) {
    std::array<Vec3, 4> p = corners;
    auto t = uv;
    auto val = values;
    const Vec3 d0 = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const Vec3 d1 = {p[3][0] - p[1][0], p[3][1] - p[1][1], p[3][2] - p[1][2]};
    Vec3 n = fluid_normalized_or(
        {d0[1] * d1[2] - d0[2] * d1[1], d0[2] * d1[0] - d0[0] * d1[2], d0[0] * d1[1] - d0[1] * d1[0]},
        reference);
    if (n[0] * reference[0] + n[1] * reference[1] + n[2] * reference[2] < 0.0f) {
        std::swap(p[1], p[3]);
        std::swap(t[1], t[3]);
        std::swap(val[1], val[3]);
        n = {-n[0], -n[1], -n[2]};
    }
    const auto b = static_cast<uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < 4; ++i) {
        mesh.vertices.push_back(
            {p[i][0], p[i][1], p[i][2], n[0], n[1], n[2], t[i][0], t[i][1], tile, val[i]});
    }
    append_quad_indices(mesh, b);
}

Vec3 stream_ring_centroid(float x, float z, float h) {
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 12; ++k) {
        const Vec3 p = stream_ring_point(x, z, h, stream_angle(k));
        for (int i = 0; i < 3; ++i)
            sum[i] += p[i];
    }
    return {sum[0] / 12.0f, sum[1] / 12.0f, sum[2] / 12.0f};
}

void mesh_fluid_cell(const Chunk& chunk, const BlockPos& cell, Block block, MeshBuffers& water,
                     MeshBuffers& solid) {
    if (block == Block::Lava) {
        ordinary_fluid_cell(chunk, cell, FluidKind::Lava, solid);
        return;
    }
    if (block != Block::Water) return;
    if (chunk.block_at(cell) == Block::Water && chunk.aux_at(cell) == kLastLevelByte) {
        const std::array<BlockPos, 4> sides = {fluid_offset(cell, 1, 0, 0), fluid_offset(cell, -1, 0, 0),
                                               fluid_offset(cell, 0, 0, 1), fluid_offset(cell, 0, 0, -1)};
        for (const auto& n : sides) {
            if (chunk.block_at(n) != Block::Water) {  // outside the chunk reads Air
                stream_column(chunk, cell, water);
                return;
            }
        }
    }
    ordinary_fluid_cell(chunk, cell, FluidKind::Water, water);
}

float water_corner_depth(const Chunk& chunk, const BlockPos& p, int corner) {
    static constexpr std::array<std::array<int32_t, 2>, 4> kCorner = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const auto [ox, oz] = kCorner[static_cast<std::size_t>(corner & 3)];
    const int32_t cx = p.x + ox;
    const int32_t cz = p.z + oz;
    const std::array<std::array<int32_t, 2>, 4> cells = {
        {{cx, cz}, {cx - 1, cz}, {cx, cz - 1}, {cx - 1, cz - 1}}};
    int32_t sum = 0;
    for (const auto& [x, z] : cells) {
        for (int32_t n = 0; n < 12 && chunk.block_at({x, p.y - n, z}) == Block::Water; ++n)
            ++sum;
    }
    return static_cast<float>(sum) / 4.0f;
}

ShoreMask wave_context(uint64_t seed, int32_t x0, int32_t z0) {
    ShoreMask mask;
    mask.seed = seed;
    mask.origin_x = x0 - kShoreMaskMargin;
    mask.origin_z = z0 - kShoreMaskMargin;
    mask.width = kShoreMaskWidth;
    mask.land.assign(static_cast<std::size_t>(kShoreMaskWidth * kShoreMaskWidth), 0);
    for (int32_t gz = 0; gz < kShoreMaskWidth; ++gz) {
        for (int32_t gx = 0; gx < kShoreMaskWidth; ++gx) {
            const Column column = sample_column_cached(seed, mask.origin_x + gx, mask.origin_z + gz);
            const bool land = column.height >= std::max<int32_t>(column.water_level, 3);
            mask.land[static_cast<std::size_t>(gz * kShoreMaskWidth + gx)] = land ? 1 : 0;
        }
    }
    return mask;
}

}  // namespace mf::world
