#include "world/mesh/still_water.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/num.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/mesh/fluid_mesh.h"
#include "world/mesh/mesh.h"
#include "world/water/island_water.h"

namespace mf::world {

namespace {

constexpr std::array<std::array<int, 2>, 3> kWaterAxes = {{{2, 1}, {0, 2}, {0, 1}}};
constexpr std::array<int, 3> kWaterWinding = {-1, -1, 1};

// Neighbours through which a water side or bottom face shows: whatever does not stop movement
// and is not itself a fluid, and glass.
bool water_face_open(Block b) {
    return (!is_solid(b) && !is_fluid(b)) || b == Block::Glass;
}

std::array<int32_t, 3> water_axis(int axis, int32_t length) {
    std::array<int32_t, 3> e{0, 0, 0};
    e[static_cast<std::size_t>(axis)] = length;
    return e;
}

std::array<int32_t, 3> water_add(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

void water_quad_indices(MeshBuffers& water, uint32_t b, uint32_t f, bool with_winding) {
    if (with_winding) {
        water.indices.insert(water.indices.end(), {b, b + 1, b + (f | 2), b + f, b + 2, b + 3});
    } else {
        water.indices.insert(water.indices.end(), {b, b + (f | 2), b + 1, b + f, b + 3, b + 2});
    }
}

// Corners of the bordered columns and one beyond: (x0 .. x0 + 26) on both axes.
constexpr int32_t kCornerSide = kChunkSide + 1;

SurfaceCorner* corner_slot(StillWater& state, const Chunk& chunk, int32_t x, int32_t z) {
    const auto dx = static_cast<uint32_t>(x - chunk.x0);
    const auto dz = static_cast<uint32_t>(z - chunk.z0);
    if (dx >= kCornerSide || dz >= kCornerSide) return nullptr;
    if (state.corners.empty()) state.corners.resize(static_cast<std::size_t>(kCornerSide * kCornerSide));
    return &state.corners[dz * kCornerSide + dx];
}

// water_corner_depth of the corner (x, z) of a surface at level y, once per corner and level.
float corner_depth(StillWater& state, const Chunk& chunk, int32_t x, int32_t y, int32_t z) {
    SurfaceCorner* c = corner_slot(state, chunk, x, z);
    if (c == nullptr) return water_corner_depth(chunk, {x, y, z}, 0);
    if (!c->has_depth || c->y != y) {
        c->depth = water_corner_depth(chunk, {x, y, z}, 0);
        c->y = y;
        c->has_depth = true;
    }
    return c->depth;
}

// The wave attributes of a surface vertex: they depend on its corner only, not on its level.
void corner_waves(StillWater& state, const Chunk& chunk, MeshVertex& v) {
    SurfaceCorner* c = corner_slot(state, chunk, round_to_i32(v.x), round_to_i32(v.z));
    if (c != nullptr && c->has_waves) {
        v.u = c->openness;
        v.v = c->shore;
        return;
    }
    wave_vertex_attributes(*state.waves, std::span<MeshVertex>(&v, 1));
    if (c == nullptr) return;
    c->openness = v.u;
    c->shore = v.v;
    c->has_waves = true;
}

void surface_codes(StillWater& state, const Chunk& chunk, const BlockPos& p, std::span<MeshVertex> vertices) {
    const IslandsWaterDepth sea = islands_water_depth(state.seed, p.x, p.z);
    if (!state.waves) state.waves = wave_context(state.seed, state.cx * kChunkSize, state.cz * kChunkSize);
    for (auto& v : vertices)
        corner_waves(state, chunk, v);
    const int32_t d = std::clamp(round_to_i32(10.0f * sea.depth) + 32, 0, 63);
    const int32_t s = std::clamp(round_to_i32(10.0f * sea.shelf) + 32, 0, 63);
    for (auto& v : vertices) {
        const int32_t open = std::clamp(round_to_i32(512.0f * v.u), 0, 1023);
        const int32_t shore = std::clamp(round_to_i32(128.0f * v.v), 0, 1023);
        v.u = static_cast<float>(d * 1024 + open) / 512.0f;
        v.v = static_cast<float>(s * 1024 + shore) / 512.0f;
    }
}

void surface_face(StillWater& state, const Chunk& chunk, const BlockPos& p, MeshBuffers& water) {
    static constexpr std::array<std::array<int32_t, 2>, 4> kCorner = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const std::array<int32_t, 3> base = {p.x, p.y + 1, p.z};
    QuadSource quad;
    quad.corners = {base, water_add(base, {1, 0, 0}), water_add(base, {1, 0, 1}), water_add(base, {0, 0, 1})};
    quad.normal = {0, 1, 0};
    quad.uv = {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
    quad.tile = kWaterTile;
    for (std::size_t i = 0; i < 4; ++i)
        quad.values[i] = corner_depth(state, chunk, p.x + kCorner[i][0], p.y, p.z + kCorner[i][1]);
    const auto b = static_cast<uint32_t>(water.vertices.size());
    push_quad_vertices(water.vertices, quad);
    const uint32_t f = quad.values[0] + quad.values[2] > quad.values[1] + quad.values[3] ? 1 : 0;
    water_quad_indices(water, b, f, 1 == kWaterWinding[1]);
    surface_codes(state, chunk, p, std::span<MeshVertex>(water.vertices).subspan(b, 4));
}

void side_face(const Chunk& chunk, const BlockPos& p, int d, int s, MeshBuffers& water) {
    const int u = kWaterAxes[static_cast<std::size_t>(d)][0];
    const int v = kWaterAxes[static_cast<std::size_t>(d)][1];
    const std::array<int32_t, 3> cell = {p.x, p.y, p.z};
    const std::array<int32_t, 3> base = s > 0 ? water_add(cell, water_axis(d, 1)) : cell;
    QuadSource quad;
    quad.corners = {base, water_add(base, water_axis(u, 1)),
                    water_add(water_add(base, water_axis(u, 1)), water_axis(v, 1)),
                    water_add(base, water_axis(v, 1))};
    quad.normal = water_axis(d, s);
    quad.tile = kWaterTile;
    const float behind = water_run_length(chunk, p, water_axis(d, -s));
    const std::array<float, 2> uv = {64.0f + std::clamp(behind, 0.1f, 24.0f), 8.0f};
    quad.uv = {uv, uv, uv, uv};
    if (d != 1) {
        const float above = water_run_length(chunk, p, {0, 1, 0});
        for (std::size_t i = 0; i < 4; ++i) {
            const auto corner_y = static_cast<float>(quad.corners[i][1]);
            quad.values[i] = std::max(above + static_cast<float>(p.y) - corner_y, 0.0f);
        }
    }
    const auto b = static_cast<uint32_t>(water.vertices.size());
    push_quad_vertices(water.vertices, quad);
    water_quad_indices(water, b, 0, s == kWaterWinding[static_cast<std::size_t>(d)]);
}

}  // namespace

void still_water_faces(StillWater& state, const Chunk& chunk, const BlockPos& p, int d, int s,
                       MeshBuffers& water) {
    BlockPos n = p;
    (d == 0 ? n.x : (d == 1 ? n.y : n.z)) += s;
    const Block neighbour = chunk.block_at(n);
    if (d == 1 && s > 0) {
        if (neighbour == Block::Air) surface_face(state, chunk, p, water);
        return;
    }
    if (water_face_open(neighbour)) side_face(chunk, p, d, s, water);
}

}  // namespace mf::world
