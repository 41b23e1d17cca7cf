#include "world/lod/far_voxel_mesh.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/vertex.h"
#include "world/far/far_shade.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/gen/waters/waves.h"
#include "world/mesh/waterfall_mesh.h"
#include "world/seeds/world_kind.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

using base::floor_div;

std::atomic<uint8_t> g_shade_variant{0};

constexpr float kMeshFloatMax = 3.4028235e38f;
constexpr uint8_t kMeshLavaTile = 68;
constexpr uint8_t kMeshWaterTile = 20;
constexpr uint8_t kMeshLeavesTile = 8;
constexpr std::array<uint8_t, 3> kMeshNeutral{128, 128, 128};

std::size_t grid_at(int32_t i, int32_t j) {
    return static_cast<std::size_t>(i + kFarTileColumns * j);
}

uint8_t mesh_unit_byte(float v) {
    return static_cast<uint8_t>(std::clamp(base::saturating_cast<int32_t>(std::round(v * 255.0f)), 0, 255));
}

bool is_lava_column(const FarVoxelColumn& c) {
    return (c.flags & (kFarLava | kFarEmpty)) == kFarLava && c.height < c.water;
}

// The top a wall stands from: the lava surface of a lava column, else the ground.
float wall_top(const FarVoxelColumn& c) {
    return static_cast<float>(is_lava_column(c) ? c.water : c.height);
}

float high_byte(uint16_t word) {
    return static_cast<float>(word >> 8) / 255.0f;
}
float low_byte(uint16_t word) {
    return static_cast<float>(word & 0xFF) / 255.0f;
}

uint16_t code_shade(uint8_t code) {
    return shade_palette()[code];
}

struct MeshBuilder {
    FarVoxelMesh mesh;
    std::array<std::vector<uint32_t>, 6> faces;
    std::vector<uint32_t> water;
    std::array<std::vector<uint32_t>, 4> skirts;
    std::vector<uint32_t> seams;
    // The chunk (x, z) and side of each seam quad, and of the next one pushed.
    std::vector<std::array<int32_t, 3>> seam_keys;
    std::array<int32_t, 3> seam_key{};
    std::vector<WallPiece> walls;
    bool banded = false;
    float surface = 0.0f;
    float lod_scale = 1.0f;
    uint8_t lod = 0;
    uint32_t quads = 0;
    std::array<float, 3> lo{kMeshFloatMax, kMeshFloatMax, kMeshFloatMax};
    std::array<float, 3> hi{-kMeshFloatMax, -kMeshFloatMax, -kMeshFloatMax};
};

enum class Range : uint8_t { Face, Water, Skirt, Seam };

constexpr uint8_t kSeamRange = 4;

uint16_t in_quad(float mean, float c, float lod_scale) {
    const float q = std::round(((mean - c) / lod_scale + 64.0f) * 512.0f);
    return static_cast<uint16_t>(std::clamp(base::saturating_cast<int32_t>(q), 0, 65535));
}

uint16_t strata_depth(float surface, float y) {
    const float d = std::round((surface - y) * 8.0f + 1.0f);
    return static_cast<uint16_t>(std::clamp(base::saturating_cast<int32_t>(d), 1, 65535));
}

// One quad in the plane `axis` = `plane`; corners 0 (u_min, v_min), 1 (u_max, v_min),
// 2 (u_max, v_max), 3 (u_min, v_max) along the in-plane axes (z, y) for X faces, (x, z) for Y
// faces and (x, y) for Z faces.
void push_far_quad(MeshBuilder& b, int axis, int sign, float plane, float u_min, float u_max, float v_min,
                   float v_max, uint8_t tile, std::array<uint8_t, 3> tint, float face_shade,
                   std::array<float, 4> shades, Range range, int skirt_side) {
    const int first = axis == 0 ? 2 : 0;
    const int second = axis == 1 ? 2 : 1;
    const std::array<std::array<float, 2>, 4> uv{
        {{u_min, v_min}, {u_max, v_min}, {u_max, v_max}, {u_min, v_max}}};
    std::array<std::array<float, 3>, 4> corner{};
    for (int k = 0; k < 4; ++k) {
        corner[k][static_cast<std::size_t>(axis)] = plane;
        corner[k][static_cast<std::size_t>(first)] = uv[k][0];
        corner[k][static_cast<std::size_t>(second)] = uv[k][1];
    }
    std::array<float, 3> mean{};
    for (std::size_t c = 0; c < 3; ++c)
        mean[c] = (corner[0][c] + corner[1][c] + corner[2][c] + corner[3][c]) / 4.0f;

    const int face = 2 * axis + (sign > 0 ? 1 : 0);
    const uint8_t face_byte = mesh_unit_byte(face_shade);
    const auto base_index = static_cast<uint32_t>(b.mesh.vertices.size());
    for (int k = 0; k < 4; ++k) {
        const auto& p = corner[static_cast<std::size_t>(k)];
        FarVoxelVertex v;
        v.position = p;
        v.face_code = static_cast<uint8_t>((b.lod << 3) | face);
        v.tint_r = tint[0];
        v.tint_g = tint[1];
        v.tile = tile;
        const uint16_t depth = b.banded ? strata_depth(b.surface, p[1]) : 0;
        if (axis == 0) {
            v.plane_u = depth;
            v.plane_v = in_quad(mean[2], p[2], b.lod_scale);
        } else if (axis == 1) {
            v.plane_u = in_quad(mean[0], p[0], b.lod_scale);
            v.plane_v = in_quad(mean[2], p[2], b.lod_scale);
        } else {
            v.plane_u = in_quad(mean[0], p[0], b.lod_scale);
            v.plane_v = depth;
        }
        const uint32_t packed = 1u + uint32_t{tint[2]} * 65536u + uint32_t{face_byte} * 256u +
                                mesh_unit_byte(shades[static_cast<size_t>(k)]);
        v.packed_shade = -static_cast<float>(packed);
        b.mesh.vertices.push_back(v);
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::isnan(p[c])) continue;
            b.lo[c] = std::min(b.lo[c], p[c]);
            b.hi[c] = std::max(b.hi[c], p[c]);
        }
    }
    b.banded = false;

    if (range == Range::Seam) b.seam_keys.push_back(b.seam_key);
    std::vector<uint32_t>& list = range == Range::Face    ? b.faces[static_cast<std::size_t>(face)]
                                  : range == Range::Water ? b.water
                                  : range == Range::Seam  ? b.seams
                                                          : b.skirts[static_cast<std::size_t>(skirt_side)];
    const uint32_t flip = shades[0] + shades[2] > shades[1] + shades[3] ? 1 : 0;
    const int reference = axis == 2 ? 1 : -1;
    const uint32_t s = base_index;
    if (sign == reference)
        list.insert(list.end(), {s, s + 1, s + 2 + flip, s + flip, s + 2, s + 3});
    else
        list.insert(list.end(), {s, s + 2 + flip, s + 1, s + flip, s + 3, s + 2});
    ++b.quads;
}

// ---- Top and water cells ----

struct WaterCell {
    bool present = false;
    int16_t level = 0;
    uint8_t openness = 0;
    uint8_t shore = 0;
    uint8_t depth = 0;

    bool same(const WaterCell& o) const {
        return level == o.level && openness == o.openness && shore == o.shore && depth == o.depth;
    }
};

uint8_t mesh_clamp_byte(float v) {
    return static_cast<uint8_t>(std::clamp(base::saturating_cast<int32_t>(std::round(v)), 0, 255));
}

WaterCell far_water_cell(std::span<const FarVoxelColumn> cols, int32_t i, int32_t j, uint64_t seed,
                         const FarVoxelKey& key, bool quick, int32_t gx, int32_t gz, int32_t cell) {
    const FarVoxelColumn& c = cols[grid_at(i, j)];
    WaterCell w;
    if ((c.flags & (kFarEmpty | kFarLava)) != 0 || c.height >= c.water) return w;
    w.present = true;
    w.level = c.water;
    const float cell_f = static_cast<float>(cell);
    bool shore = false;
    for (const auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const FarVoxelColumn& n = cols[grid_at(i + di, j + dj)];
        if ((n.flags & kFarEmpty) == 0 && n.height >= w.level) shore = true;
    }
    w.shore = shore ? mesh_clamp_byte(std::min(cell_f * 0.5f, 4.0f)) : 4;
    if (key.lod != 0 || quick) {
        w.openness = (c.flags & kFarInlandWater) ? 26 : 255;
    } else {
        const float px = (static_cast<float>(gx + i * cell) + cell_f / 2.0f) / 8.0f;
        const float pz = (static_cast<float>(gz + j * cell) + cell_f / 2.0f) / 8.0f;
        const float fx = std::floor(px), fz = std::floor(pz);
        const auto ix = base::saturating_cast<int32_t>(fx), iz = base::saturating_cast<int32_t>(fz);
        const float tx = px - fx, tz = pz - fz;
        const float o00 = wave_openness(seed, ix, iz), o10 = wave_openness(seed, ix + 1, iz);
        const float o01 = wave_openness(seed, ix, iz + 1), o11 = wave_openness(seed, ix + 1, iz + 1);
        const float a = o00 + (o10 - o00) * tx;
        const float b = o01 + (o11 - o01) * tx;
        const float v = a + (b - a) * tz;
        const float k = std::round(std::round(v * 512.0f) / 512.0f * 8.0f);
        w.openness = mesh_clamp_byte(k * 0.125f * 255.0f);
    }
    w.depth = mesh_clamp_byte(std::min(static_cast<float>(c.water - c.height), 12.0f) * 20.0f);
    return w;
}

// Greedy rectangles over the 32 × 32 inner cells: `present(i, j)` and `equal(i, j, i0, j0)` say
// which cells join; `emit(i, j, w, d)` gets each rectangle in cells.
template <class Present, class Equal, class Emit>
void merge_cells(uint8_t lod, Present present, Equal equal, Emit emit) {
    const int32_t run = far_max_run_cells(lod);
    std::array<uint8_t, 1024> visited{};
    auto seen = [&](int32_t i, int32_t j) -> uint8_t& {
        return visited[static_cast<size_t>((j - 1) * 32 + i - 1)];
    };
    auto joins = [&](int32_t i, int32_t j, int32_t i0, int32_t j0) {
        return !seen(i, j) && present(i, j) && equal(i, j, i0, j0);
    };
    for (int32_t j = 1; j <= 32; ++j)
        for (int32_t i = 1; i <= 32; ++i) {
            if (seen(i, j) || !present(i, j)) continue;
            int32_t w = 1, d = 1;
            if (lod < 6 && i != 32) {
                const int32_t limit = std::min(run, 33 - i);
                while (w < limit && joins(i + w, j, i, j))
                    ++w;
            }
            if (lod < 6 && j != 32) {
                const int32_t limit = std::min(run, 33 - j);
                while (d < limit) {
                    bool row = true;
                    for (int32_t x = i; x < i + w && row; ++x)
                        row = joins(x, j + d, i, j);
                    if (!row) break;
                    ++d;
                }
            }
            for (int32_t z = j; z < j + d; ++z)
                for (int32_t x = i; x < i + w; ++x)
                    seen(x, z) = 1;
            emit(i, j, w, d);
        }
}

// ---- Walls ----

struct SideShade {
    float face = 1.0f;
    float vertex = 1.0f;
    bool from_codes = false;
};

void push_far_wall(MeshBuilder& b, uint8_t axis, int8_t sign, float plane, float u_min, float u_max,
                   float bottom, float top, float surface, const FarVoxelColumn& column,
                   const SideShade& shade, FarShadeVariant variant, float cell, uint8_t range) {
    if (bottom >= top) return;
    struct Stratum {
        float lo, hi;
        uint8_t tile;
    };
    const std::array<Stratum, 3> strata{{
        {std::max(bottom, surface - 1.0f), std::min(top, surface), column.side_tile},
        {std::max(bottom, surface - 4.0f), std::min(top, surface - 1.0f), column.under_tile},
        {bottom, std::min(top, surface - 4.0f), column.deep_tile},
    }};
    int present = 0;
    for (const auto& s : strata)
        if (s.hi > s.lo) ++present;

    const float g = std::min(1.0f, std::max(0.34f, 1.0f - 0.3f / std::max((top - bottom) / cell, 1.0f)));
    auto vertex_shades = [&](float p0, float p1, bool whole) -> std::pair<float, float> {
        if (shade.from_codes) return {shade.vertex, shade.vertex};
        if (variant == FarShadeVariant::Fitted) {
            if (whole) return {g, 1.0f};
            const float h = top - bottom;
            return {g + (1.0f - g) * std::clamp((p0 - bottom) / h, 0.0f, 1.0f),
                    g + (1.0f - g) * std::clamp((p1 - bottom) / h, 0.0f, 1.0f)};
        }
        if (whole) return {0.75f, 1.0f};
        return {p0 <= bottom + 0.01f ? 0.75f : 1.0f, 1.0f};
    };

    WallPiece piece;
    piece.plane = plane;
    piece.u_min = u_min;
    piece.u_max = u_max;
    piece.face_shade = shade.face;
    piece.axis = axis;
    piece.sign = sign;
    piece.range = range;
    const bool any_leaves = column.side_tile == kMeshLeavesTile || column.under_tile == kMeshLeavesTile ||
                            column.deep_tile == kMeshLeavesTile;
    if (!any_leaves && present >= 2) {
        piece.banded = true;
        piece.surface = surface;
        piece.bottom = bottom;
        piece.top = top;
        piece.tile = column.side_tile;
        piece.tint = {column.under_tile, column.deep_tile, 128};
        piece.stratum = 0;
        std::tie(piece.shade_bottom, piece.shade_top) = vertex_shades(bottom, top, true);
        b.walls.push_back(piece);
        return;
    }
    for (uint8_t k = 0; k < 3; ++k) {
        const Stratum& s = strata[k];
        if (!(s.hi > s.lo)) continue;
        piece.bottom = s.lo;
        piece.top = s.hi;
        piece.tile = s.tile;
        piece.tint = s.tile == kMeshLeavesTile ? column.side_tint : kMeshNeutral;
        piece.stratum = k;
        std::tie(piece.shade_bottom, piece.shade_top) = vertex_shades(s.lo, s.hi, false);
        b.walls.push_back(piece);
    }
}

SideShade side_shade(const FarVoxelColumn& c, int side, float t, float nt, float sx, float sz,
                     FarShadeVariant variant) {
    SideShade s;
    const bool x_side = side < 2;
    switch (variant) {
        case FarShadeVariant::Construction: {
            const uint8_t code = c.face_detail[static_cast<size_t>(1 + side)];
            uint16_t word = 0;
            if (code == 0) {
                word = slope_shade(sx, sz, x_side);
            } else if (code == 1) {
                const int32_t drop = std::clamp(base::saturating_cast<int32_t>(std::round(t - nt)), 1, 96);
                word = wall_height_shades()[static_cast<size_t>(drop)];
            } else {
                word = code_shade(code);
            }
            s.face = high_byte(word);
            s.vertex = low_byte(word);
            s.from_codes = true;
            break;
        }
        case FarShadeVariant::Fitted: {
            const float a = std::min(std::fabs(x_side ? sz : sx), 1.0f);
            const float f = (std::min(1.0f, std::max(0.15f, 1.0f - 0.2f * a)) - 0.15f) / 0.85f;
            s.face = f * f;
            break;
        }
        case FarShadeVariant::Legacy:
            s.face = (c.flags & kFarCanopy) ? 0.45f : 0.55f;
            break;
    }
    return s;
}

bool same_but_span(const WallPiece& a, const WallPiece& b) {
    if (a.banded != b.banded) return false;
    if (a.banded && std::bit_cast<uint32_t>(a.surface) != std::bit_cast<uint32_t>(b.surface)) return false;
    return a.plane == b.plane && a.bottom == b.bottom && a.top == b.top && a.face_shade == b.face_shade &&
           a.shade_bottom == b.shade_bottom && a.shade_top == b.shade_top && a.axis == b.axis &&
           a.sign == b.sign && a.tile == b.tile && a.tint == b.tint && a.range == b.range &&
           a.stratum == b.stratum;
}

void merge_walls(MeshBuilder& b, float cell) {
    std::stable_sort(b.walls.begin(), b.walls.end(), far_wall_less);
    const float limit = static_cast<float>(far_max_run_cells(b.lod)) * cell + 0.01f;
    std::size_t k = 0;
    while (k < b.walls.size()) {
        const WallPiece& first = b.walls[k];
        const bool seam = first.range != 255 && first.range >= kSeamRange;
        const bool skirt = first.range != 255 && !seam;
        float end = first.u_max;
        // A seam run is drawn by its chunk: it stops at the chunk's border.
        auto chunk_ends = [&](float u) {
            return seam && base::floor_mod(base::saturating_cast<int32_t>(u), kChunkSize) == 0;
        };
        std::size_t n = k + 1;
        while (n < b.walls.size() && same_but_span(b.walls[n], first) && b.walls[n].u_min == end &&
               b.walls[n].u_max - first.u_min <= limit && !chunk_ends(end)) {
            end = b.walls[n].u_max;
            ++n;
        }
        b.banded = first.banded;
        b.surface = first.surface;
        if (seam) {
            // The chunk the wall stands in: the cell behind its face, at the run's start.
            const float behind = first.plane - static_cast<float>(first.sign) * 0.5f;
            const auto along = base::floor_div(base::saturating_cast<int32_t>(first.u_min), kChunkSize);
            const auto across =
                base::floor_div(base::saturating_cast<int32_t>(std::floor(behind)), kChunkSize);
            b.seam_key = first.axis == 0 ? std::array<int32_t, 3>{across, along, first.range - kSeamRange}
                                         : std::array<int32_t, 3>{along, across, first.range - kSeamRange};
        }
        push_far_quad(b, first.axis, first.sign, first.plane, first.u_min, end, first.bottom, first.top,
                      first.tile, first.tint, first.face_shade,
                      {first.shade_bottom, first.shade_bottom, first.shade_top, first.shade_top},
                      seam    ? Range::Seam
                      : skirt ? Range::Skirt
                              : Range::Face,
                      skirt ? first.range : 0);
        if (!seam) b.mesh.quad_counts[skirt ? kFarQuadSkirts : kFarQuadWall0 + first.stratum] += 1;
        k = n;
    }
}

// Columns of lod 3 and above carry their canopy mark in their flags only once read back from a
// file; a built tile also has the canopy's face codes. Both read as the built tile.
void restore_canopy_codes(std::vector<FarVoxelColumn>& cols, uint8_t lod) {
    if (lod < 3) return;
    for (auto& c : cols)
        if ((c.flags & kFarCanopy) && c.face_detail == std::array<uint8_t, 5>{})
            c.face_detail = {1, 1, 1, 1, 1};
}

// The waterfall curtains of river and crevasse falls over the tile's square (river falls first),
// moved from the tile's own origin to the key's; one site per fall with its index range.
void add_far_waterfalls(FarVoxelMesh& m, uint64_t seed, uint8_t lod, int32_t tx, int32_t tz, int32_t ox,
                        int32_t oz) {
    if (lod >= 3 || world_kind_of_seed(seed) != WorldKind::Biomes) return;
    const float x0 = static_cast<float>(tx), z0 = static_cast<float>(tz);
    const auto size = static_cast<float>(far_tile_size(lod));
    std::vector<Waterfall> falls = waterfalls_in_rect(seed, x0, z0, x0 + size, z0 + size);
    for (const Waterfall& f : crevasse_waterfalls_in_rect(seed, x0, z0, x0 + size, z0 + size))
        falls.push_back(f);
    const float shift_x = static_cast<float>(ox - tx), shift_z = static_cast<float>(oz - tz);
    MeshBuffers curtain;
    for (const Waterfall& fall : falls) {
        curtain.vertices.clear();
        curtain.indices.clear();
        waterfall_sheet_mesh(curtain, fall);
        if (curtain.indices.empty()) continue;
        // The pool, spray and foam at the foot travel with the curtain, so a fall seen from afar
        // keeps the white water the near chunks give it.
        waterfall_section_fill(seed, curtain, fall, fall.half_width + 0.6f, fall.top_x, fall.top_z);
        const auto base = static_cast<uint32_t>(m.waterfall_vertices.size());
        const auto first = static_cast<uint32_t>(m.waterfall_indices.size());
        for (MeshVertex v : curtain.vertices) {
            v.x += shift_x;
            v.z += shift_z;
            m.waterfall_vertices.push_back(v);
        }
        for (uint32_t i : curtain.indices)
            m.waterfall_indices.push_back(base + i);
        m.waterfall_sites.push_back({fall.top_x + shift_x, static_cast<float>(fall.top_level),
                                     fall.top_z + shift_z, first,
                                     static_cast<uint32_t>(curtain.indices.size())});
    }
}

}  // namespace

FarShadeVariant far_shade_variant() {
    return static_cast<FarShadeVariant>(g_shade_variant.load(std::memory_order_relaxed));
}

void set_far_shade_variant(FarShadeVariant variant) {
    g_shade_variant.store(static_cast<uint8_t>(variant), std::memory_order_relaxed);
}

int32_t far_max_run_cells(uint8_t lod) {
    const int32_t by_size = lod >= 31 ? 0 : (64 >> lod);
    return std::max(1, std::min(by_size, lod == 0 ? 8 : 4));
}

bool far_wall_less(const WallPiece& a, const WallPiece& b) {
    // Banded with its surface: absent before present, surfaces by bit pattern.
    if (a.banded != b.banded) return !a.banded;
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    if (a.banded && bits(a.surface) != bits(b.surface)) return bits(a.surface) < bits(b.surface);
    if (a.range != b.range) return a.range < b.range;
    if (a.axis != b.axis) return a.axis < b.axis;
    if (a.sign != b.sign) return a.sign < b.sign;
    for (const auto [x, y] : {std::pair{a.plane, b.plane}, {a.bottom, b.bottom}, {a.top, b.top}})
        if (bits(x) != bits(y)) return bits(x) < bits(y);
    if (a.tile != b.tile) return a.tile < b.tile;
    if (a.tint != b.tint) return a.tint < b.tint;
    for (const auto [x, y] : {std::pair{a.face_shade, b.face_shade},
                              {a.shade_bottom, b.shade_bottom},
                              {a.shade_top, b.shade_top}})
        if (bits(x) != bits(y)) return bits(x) < bits(y);
    // IEEE total order: negatives (sign bit set) below positives, larger magnitudes lower.
    const auto total = [&](float v) {
        const uint32_t u = bits(v);
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    };
    return total(a.u_min) < total(b.u_min);
}

std::array<float, 4> lava_corner_coverage(std::span<const FarVoxelColumn> columns, int32_t i, int32_t j) {
    auto lava = [&](int32_t x, int32_t z) -> float {
        if (x < 0 || z < 0 || x >= kFarTileColumns || z >= kFarTileColumns)
            mf::panic("far column outside the grid");
        return is_lava_column(columns[grid_at(x, z)]) ? 1.0f : 0.0f;
    };
    auto corner = [&](int32_t dx, int32_t dz) {
        // The four columns sharing the corner on the (dx, dz) side of (i, j).
        return (lava(i, j) + lava(i + dx, j) + lava(i, j + dz) + lava(i + dx, j + dz)) / 4.0f;
    };
    return {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
}

std::pair<float, float> far_column_slopes(std::span<const FarVoxelColumn> columns, float cell, int32_t i,
                                          int32_t j) {
    const FarVoxelColumn& c = columns[grid_at(i, j)];
    auto h = [&](int32_t x, int32_t z) {
        const FarVoxelColumn& n = columns[grid_at(x, z)];
        return static_cast<float>((n.flags & kFarEmpty) ? c.height : n.height);
    };
    const float sx = (h(i + 1, j) - h(i - 1, j)) / (2.0f * cell);
    const float sz = (h(i, j + 1) - h(i, j - 1)) / (2.0f * cell);
    return {sx, sz};
}

FarTopCell far_top_cell(std::span<const FarVoxelColumn> columns, int32_t i, int32_t j,
                        FarShadeVariant variant, float cell) {
    if (i < 1 || j < 1 || i > 32 || j > 32) mf::panic("far top cell outside the inner grid");
    const FarVoxelColumn& c = columns[grid_at(i, j)];
    FarTopCell t;
    if (is_lava_column(c)) {
        for (const float f : lava_corner_coverage(columns, i, j))
            if (f < 1.0f) return t;
    }
    if (c.flags & kFarEmpty) return t;
    t.state = 1;
    if ((c.flags & kFarLava) && c.height < c.water) {
        t.height = c.water;
        t.tile = kMeshLavaTile;
        t.tint = kMeshNeutral;
        t.shade = 0xFFFF;
        return t;
    }
    t.height = c.height;
    t.tile = c.top_tile;
    t.tint = c.top_tint;
    const auto [s1, s2] = far_column_slopes(columns, cell, i, j);
    switch (variant) {
        case FarShadeVariant::Construction: {
            const uint8_t k = c.face_detail[0];
            t.shade = k == 0 ? slope_top_shade(s1, s2) : code_shade(k == 1 ? 249 : k);
            break;
        }
        case FarShadeVariant::Fitted: {
            const float a = std::min(std::fabs(s1), 1.0f), b = std::min(std::fabs(s2), 1.0f);
            const float q = std::round(32.0f * (a + b - a * b)) / 32.0f;
            const uint32_t vertex = mesh_unit_byte(std::max(0.34f, 1.0f - 0.2f * q));
            const float f = (std::max(0.15f, 1.0f - 0.096f * q) - 0.15f) / 0.85f;
            const uint32_t face = mesh_unit_byte(f * f);
            t.shade = static_cast<uint16_t>(vertex | (face << 8));
            break;
        }
        case FarShadeVariant::Legacy:
            t.shade = 0xFFFF;
            break;
    }
    return t;
}

FarVoxelMesh mesh_far_voxel_tile(const FarVoxelTile& tile, uint64_t seed, const FarVoxelKey& key,
                                 std::span<const BlockEdit> edits) {
    const auto start = std::chrono::steady_clock::now();
    if (tile.columns.size() != kFarColumnCount) mf::panic("far-voxel tile without its 1156 columns");
    std::vector<FarVoxelColumn> cols = tile.columns;
    restore_canopy_codes(cols, key.lod);
    const FarShadeVariant variant = far_shade_variant();

    const int32_t size = far_tile_size(key.lod);
    const int32_t cell = far_tile_cell(key.lod);
    const float cell_f = static_cast<float>(cell);
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const int32_t gx = ox - cell, gz = oz - cell;
    const auto [tx, tz] = far_voxel_tile_origin(tile.key);

    MeshBuilder b;
    b.lod = key.lod;
    b.lod_scale = std::ldexp(1.0f, key.lod);
    b.mesh.key = key;

    // Edits: a solid block above a column's top raises it and gives it the block's faces.
    for (const BlockEdit& e : edits) {
        if (!is_solid(e.block)) continue;
        const int32_t i = floor_div(e.pos.x - gx, cell), j = floor_div(e.pos.z - gz, cell);
        if (i < 0 || i > 33 || j < 0 || j > 33) continue;
        FarVoxelColumn& c = cols[grid_at(i, j)];
        if (c.flags & kFarEmpty) continue;
        if (e.pos.y + 1 <= c.height) continue;
        c.height = static_cast<int16_t>(std::clamp(e.pos.y + 1, -32768, 32767));
        c.top_tile = static_cast<uint8_t>(block_face_tile(e.block, 1, 1));
        c.side_tile = static_cast<uint8_t>(block_face_tile(e.block, 0, 1));
        c.top_tint = kMeshNeutral;
        c.water = kNoWater;
        c.face_detail = {1, 1, 1, 1, 1};
    }
    const std::span<const FarVoxelColumn> grid(cols);
    auto centre = [&](int32_t origin, int32_t index) {
        return static_cast<float>(origin + index * cell) + cell_f / 2.0f;
    };

    // Lava pools, one per 8 × 8 group of inner columns holding lava.
    for (int32_t gj = 0; gj < 4; ++gj)
        for (int32_t gi = 0; gi < 4; ++gi) {
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            uint32_t count = 0;
            int32_t i_lo = 99, i_hi = -1, j_lo = 99, j_hi = -1;
            for (int32_t j = 1 + 8 * gj; j <= 8 + 8 * gj; ++j)
                for (int32_t i = 1 + 8 * gi; i <= 8 + 8 * gi; ++i) {
                    const FarVoxelColumn& c = cols[grid_at(i, j)];
                    if (!is_lava_column(c)) continue;
                    sx += centre(gx, i);
                    sy += static_cast<float>(c.water) + 0.5f;
                    sz += centre(gz, j);
                    ++count;
                    i_lo = std::min(i_lo, i), i_hi = std::max(i_hi, i);
                    j_lo = std::min(j_lo, j), j_hi = std::max(j_hi, j);
                }
            if (count == 0) continue;
            const float n = static_cast<float>(count);
            const float w = static_cast<float>((i_hi - i_lo + 1) * cell);
            const float d = static_cast<float>((j_hi - j_lo + 1) * cell);
            b.mesh.lava_pools.push_back({sx / n, sy / n, sz / n, static_cast<uint32_t>(cell * cell) * count,
                                         0.5f * std::sqrt(w * w + d * d)});
        }

    // Lamp clusters, one per 8 × 8 group of inner columns holding placed lamps: a lamp in the
    // border columns belongs to the neighbouring tile.
    {
        struct Group {
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            uint32_t count = 0;
            int32_t x_lo = 0, x_hi = 0, z_lo = 0, z_hi = 0;
        };
        std::array<Group, 16> groups{};
        for (const BlockEdit& e : edits) {
            if (e.block != Block::Torch && e.block != Block::Lantern) continue;
            const int32_t i = floor_div(e.pos.x - gx, cell), j = floor_div(e.pos.z - gz, cell);
            if (i < 1 || i > 32 || j < 1 || j > 32) continue;
            Group& g = groups[static_cast<size_t>((j - 1) / 8 * 4 + (i - 1) / 8)];
            if (g.count == 0) g.x_lo = g.x_hi = e.pos.x, g.z_lo = g.z_hi = e.pos.z;
            g.sx += static_cast<float>(e.pos.x) + 0.5f;
            g.sy += static_cast<float>(e.pos.y) + 0.5f;
            g.sz += static_cast<float>(e.pos.z) + 0.5f;
            ++g.count;
            g.x_lo = std::min(g.x_lo, e.pos.x), g.x_hi = std::max(g.x_hi, e.pos.x);
            g.z_lo = std::min(g.z_lo, e.pos.z), g.z_hi = std::max(g.z_hi, e.pos.z);
        }
        for (const Group& g : groups) {
            if (g.count == 0) continue;
            const float n = static_cast<float>(g.count);
            const auto w = static_cast<float>(g.x_hi - g.x_lo + 1),
                       d = static_cast<float>(g.z_hi - g.z_lo + 1);
            b.mesh.lamp_clusters.push_back(
                {g.sx / n, g.sy / n, g.sz / n, g.count, 0.5f * std::sqrt(w * w + d * d)});
        }
    }

    // Top cells.
    std::array<FarTopCell, 1024> tops{};
    for (int32_t j = 1; j <= 32; ++j)
        for (int32_t i = 1; i <= 32; ++i)
            tops[static_cast<size_t>((j - 1) * 32 + i - 1)] = far_top_cell(grid, i, j, variant, cell_f);
    auto top_at = [&](int32_t i, int32_t j) -> const FarTopCell& {
        return tops[static_cast<size_t>((j - 1) * 32 + i - 1)];
    };

    // Lava edges: a lava column at the edge of its pool fades out towards the dry corners.
    for (int32_t j = 1; j <= 32; ++j)
        for (int32_t i = 1; i <= 32; ++i) {
            const FarVoxelColumn& c = cols[grid_at(i, j)];
            if (!is_lava_column(c)) continue;
            const auto cover = lava_corner_coverage(grid, i, j);
            if (std::min({cover[0], cover[1], cover[2], cover[3]}) >= 1.0f) continue;
            push_far_quad(b, 1, 1, static_cast<float>(c.water), static_cast<float>(gx + i * cell),
                          static_cast<float>(gx + (i + 1) * cell), static_cast<float>(gz + j * cell),
                          static_cast<float>(gz + (j + 1) * cell), kMeshLavaTile, kMeshNeutral, 1.0f, cover,
                          Range::Face, 0);
        }

    // Water cells.
    std::array<WaterCell, 1024> waters{};
    for (int32_t j = 1; j <= 32; ++j)
        for (int32_t i = 1; i <= 32; ++i)
            waters[static_cast<size_t>((j - 1) * 32 + i - 1)] =
                far_water_cell(grid, i, j, seed, key, tile.quick, gx, gz, cell);
    auto water_at = [&](int32_t i, int32_t j) -> const WaterCell& {
        return waters[static_cast<size_t>((j - 1) * 32 + i - 1)];
    };

    auto square = [&](int32_t i, int32_t j, int32_t w, int32_t d) {
        return std::array<float, 4>{
            static_cast<float>(gx + i * cell), static_cast<float>(gx + (i + w) * cell),
            static_cast<float>(gz + j * cell), static_cast<float>(gz + (j + d) * cell)};
    };
    merge_cells(
        key.lod, [&](int32_t i, int32_t j) { return top_at(i, j).state != 0; },
        [&](int32_t i, int32_t j, int32_t i0, int32_t j0) {
            const FarTopCell &a = top_at(i, j), &s = top_at(i0, j0);
            return a.height == s.height && a.tile == s.tile && a.tint == s.tint && a.shade == s.shade;
        },
        [&](int32_t i, int32_t j, int32_t w, int32_t d) {
            const FarTopCell& t = top_at(i, j);
            const auto [x0, x1, z0, z1] = square(i, j, w, d);
            const bool lava = t.tile == kMeshLavaTile;
            const float face = lava ? 1.0f : high_byte(t.shade);
            const float vertex = lava ? 1.0f : low_byte(t.shade);
            push_far_quad(b, 1, 1, static_cast<float>(t.height), x0, x1, z0, z1, t.tile, t.tint, face,
                          {vertex, vertex, vertex, vertex}, Range::Face, 0);
        });
    const uint32_t before_water = b.quads;
    merge_cells(
        key.lod, [&](int32_t i, int32_t j) { return water_at(i, j).present; },
        [&](int32_t i, int32_t j, int32_t i0, int32_t j0) { return water_at(i, j).same(water_at(i0, j0)); },
        [&](int32_t i, int32_t j, int32_t w, int32_t d) {
            const WaterCell& c = water_at(i, j);
            const auto [x0, x1, z0, z1] = square(i, j, w, d);
            const float depth = static_cast<float>(c.depth) / 255.0f;
            push_far_quad(b, 1, 1, static_cast<float>(c.level), x0, x1, z0, z1, kMeshWaterTile,
                          {c.openness, c.shore, 128}, 1.0f, {depth, depth, depth, depth}, Range::Water, 0);
        });
    b.mesh.quad_counts[kFarQuadTops] = before_water;
    b.mesh.quad_counts[kFarQuadWater] = b.quads - before_water;

    // Walls and skirts of every inner column that shows, and its seam walls where its cells tile
    // the chunks.
    constexpr std::array<std::array<int32_t, 2>, 4> kSides{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    const bool seams = kChunkSize % cell == 0;
    for (int32_t j = 1; j <= 32; ++j)
        for (int32_t i = 1; i <= 32; ++i) {
            const FarVoxelColumn& c = cols[grid_at(i, j)];
            if (c.flags & kFarEmpty) continue;
            const float t = wall_top(c);
            b.mesh.lowest_top = b.mesh.lowest_top == -kMeshFloatMax
                                    ? static_cast<float>(c.height)
                                    : std::min(b.mesh.lowest_top, static_cast<float>(c.height));
            const auto [sx, sz] = far_column_slopes(grid, cell_f, i, j);
            for (int side = 0; side < 4; ++side) {
                const int32_t ni = i + kSides[static_cast<size_t>(side)][0];
                const int32_t nj = j + kSides[static_cast<size_t>(side)][1];
                const FarVoxelColumn& n = cols[grid_at(ni, nj)];
                const float nt = (n.flags & kFarEmpty) ? t - 2.0f * cell_f : wall_top(n);
                const SideShade shade = side_shade(c, side, t, nt, sx, sz, variant);
                const bool x_side = side < 2;
                const auto axis = static_cast<uint8_t>(x_side ? 0 : 2);
                const auto sign = static_cast<int8_t>(side % 2 == 0 ? -1 : 1);
                float plane = 0.0f, u0 = 0.0f, u1 = 0.0f;
                const int32_t plane_at =
                    x_side ? gx + (i + (sign > 0 ? 1 : 0)) * cell : gz + (j + (sign > 0 ? 1 : 0)) * cell;
                if (x_side) {
                    plane = static_cast<float>(gx + (i + (sign > 0 ? 1 : 0)) * cell);
                    u0 = static_cast<float>(gz + j * cell), u1 = static_cast<float>(gz + (j + 1) * cell);
                } else {
                    plane = static_cast<float>(gz + (j + (sign > 0 ? 1 : 0)) * cell);
                    u0 = static_cast<float>(gx + i * cell), u1 = static_cast<float>(gx + (i + 1) * cell);
                }
                push_far_wall(b, axis, sign, plane, u0, u1, nt, t, t, c, shade, variant, cell_f, 255);
                if (ni == 0 || nj == 0 || ni == 33 || nj == 33) {
                    const float low = std::min(t, nt);
                    push_far_wall(b, axis, sign, plane, u0, u1, low - cell_f, low, t, c, shade, variant,
                                  cell_f, static_cast<uint8_t>(side));
                }
                if (seams && base::floor_mod(plane_at, kChunkSize) == 0) {
                    // Below the wall above, down a cell past the lowest ground of the two cells
                    // and their neighbours along the border: the near ground across lies within.
                    const float top = std::min(t, nt);
                    float lowest = top;
                    for (const int32_t step : {-1, 1})
                        for (const auto [ci, cj] : {std::pair{i, j}, {ni, nj}}) {
                            const FarVoxelColumn& o =
                                cols[x_side ? grid_at(ci, cj + step) : grid_at(ci + step, cj)];
                            if ((o.flags & kFarEmpty) == 0) lowest = std::min(lowest, wall_top(o));
                        }
                    push_far_wall(b, axis, sign, plane, u0, u1, lowest - cell_f, top, t, c, shade, variant,
                                  cell_f, static_cast<uint8_t>(kSeamRange + side));
                }
            }
        }
    merge_walls(b, cell_f);

    // Tree boxes whose centre lies in the tile's own square.
    const float shift_x = static_cast<float>(ox - tx), shift_z = static_cast<float>(oz - tz);
    const uint32_t before_boxes = b.quads;
    for (const FarVoxelBox& box : tile.boxes) {
        const int32_t cx = (int32_t{box.min_x} + box.max_x) / 2, cz = (int32_t{box.min_z} + box.max_z) / 2;
        if (cx < tx || cx >= tx + size || cz < tz || cz >= tz + size) continue;
        const float x0 = static_cast<float>(box.min_x) + shift_x,
                    x1 = static_cast<float>(box.max_x) + shift_x;
        const float z0 = static_cast<float>(box.min_z) + shift_z,
                    z1 = static_cast<float>(box.max_z) + shift_z;
        const float y0 = box.min_y, y1 = box.max_y;
        auto tint_of = [&](uint8_t t) { return t == kMeshLeavesTile ? box.tint : kMeshNeutral; };
        const auto top_tint = tint_of(box.top_tile), side_tint = tint_of(box.side_tile);
        push_far_quad(b, 1, 1, y1, x0, x1, z0, z1, box.top_tile, top_tint, 1.0f, {1, 1, 1, 1}, Range::Face,
                      0);
        push_far_quad(b, 1, -1, y0, x0, x1, z0, z1, box.side_tile, side_tint, 0.25f,
                      {0.75f, 0.75f, 0.75f, 0.75f}, Range::Face, 0);
        const std::array<float, 4> sides{0.88f, 0.88f, 1.0f, 1.0f};
        push_far_quad(b, 0, -1, x0, z0, z1, y0, y1, box.side_tile, side_tint, 0.6f, sides, Range::Face, 0);
        push_far_quad(b, 0, 1, x1, z0, z1, y0, y1, box.side_tile, side_tint, 0.6f, sides, Range::Face, 0);
        push_far_quad(b, 2, -1, z0, x0, x1, y0, y1, box.side_tile, side_tint, 0.6f, sides, Range::Face, 0);
        push_far_quad(b, 2, 1, z1, x0, x1, y0, y1, box.side_tile, side_tint, 0.6f, sides, Range::Face, 0);
    }
    b.mesh.quad_counts[kFarQuadBoxes] = b.quads - before_boxes;

    // Index assembly.
    FarVoxelMesh& m = b.mesh;
    std::size_t total = b.water.size();
    for (const auto& l : b.faces)
        total += l.size();
    for (const auto& l : b.skirts)
        total += l.size();
    m.indices.reserve(total + b.seams.size());
    for (std::size_t f = 0; f < 6; ++f) {
        m.face_starts[f] = static_cast<uint32_t>(m.indices.size());
        m.indices.insert(m.indices.end(), b.faces[f].begin(), b.faces[f].end());
    }
    m.face_starts[6] = static_cast<uint32_t>(m.indices.size());
    m.water_range = {m.face_starts[6], static_cast<uint32_t>(b.water.size())};
    m.indices.insert(m.indices.end(), b.water.begin(), b.water.end());
    for (std::size_t s = 0; s < 4; ++s) {
        m.skirt_ranges[s] = {static_cast<uint32_t>(m.indices.size()),
                             static_cast<uint32_t>(b.skirts[s].size())};
        m.indices.insert(m.indices.end(), b.skirts[s].begin(), b.skirts[s].end());
    }
    std::vector<uint32_t> order(b.seam_keys.size());
    for (uint32_t q = 0; q < order.size(); ++q)
        order[q] = q;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const auto &kx = b.seam_keys[x], &ky = b.seam_keys[y];
        return std::tie(kx[1], kx[0], kx[2]) < std::tie(ky[1], ky[0], ky[2]);
    });
    for (const uint32_t q : order) {
        const auto& k = b.seam_keys[q];
        const auto at = static_cast<uint32_t>(m.indices.size());
        if (m.seam_runs.empty() || m.seam_runs.back().chunk_x != k[0] || m.seam_runs.back().chunk_z != k[1] ||
            m.seam_runs.back().side != k[2])
            m.seam_runs.push_back({k[0], k[1], static_cast<uint8_t>(k[2]), {at, 0}});
        m.indices.insert(m.indices.end(), b.seams.begin() + 6 * q, b.seams.begin() + 6 * q + 6);
        m.seam_runs.back().range.count += 6;
    }

    add_far_waterfalls(m, seed, key.lod, tx, tz, ox, oz);

    if (m.vertices.empty()) {
        m.bounds_min = {static_cast<float>(ox), 0.0f, static_cast<float>(oz)};
        m.bounds_max = {static_cast<float>(ox + size), 0.0f, static_cast<float>(oz + size)};
    } else {
        m.bounds_min = b.lo;
        m.bounds_max = b.hi;
    }
    m.build_ms = tile.build_ms;
    m.from_cache = tile.from_cache;
    m.quick = tile.quick;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    m.mesh_ms = static_cast<float>(std::chrono::duration<double, std::milli>(elapsed).count());
    return std::move(b.mesh);
}

}  // namespace mf::world
