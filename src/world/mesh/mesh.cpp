#include "world/mesh/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/block.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell_map.h"
#include "world/mesh/fluid_mesh.h"
#include "world/mesh/lighting.h"
#include "world/mesh/shaped_faces.h"
#include "world/mesh/still_water.h"

namespace mf::world {

namespace {

// In-plane axes (u, v) and winding sign of each face axis.
constexpr std::array<std::array<int, 2>, 3> kFaceAxes = {{{2, 1}, {0, 2}, {0, 1}}};
constexpr std::array<int, 3> kFaceWinding = {-1, -1, 1};
constexpr std::array<std::array<int32_t, 2>, 4> kCornerSigns = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
constexpr int32_t kMaxQuadHeight = 120;

using BlockTable = std::array<bool, 256>;

constexpr BlockTable block_table(std::initializer_list<Block> blocks) {
    BlockTable t{};
    for (const Block b : blocks)
        t[block_id(b)] = true;
    return t;
}

// Cells that never give faces from their own cell in the sweep.
constexpr BlockTable kSkipped =
    block_table({Block::Air, Block::Lantern, Block::Furnace, Block::Workbench, Block::WheatSprout,
                 Block::WheatGreen, Block::WheatRipe, Block::Torch});

// Neighbours towards which a solid block's face is drawn.
constexpr BlockTable kSeeThrough = block_table(
    {Block::Air, Block::Water, Block::Lantern, Block::Ladder, Block::Shutter, Block::HangingIron, Block::Rug,
     Block::Branch, Block::BirchBranch, Block::Root, Block::Twig, Block::GoldTwig, Block::Furnace,
     Block::Workbench, Block::WheatSprout, Block::WheatGreen, Block::WheatRipe, Block::Torch, Block::Lava});

// Blocks that cast no ambient occlusion.
constexpr BlockTable kNoOcclusion =
    block_table({Block::Air,         Block::Glass,       Block::Water,     Block::Lantern, Block::Ladder,
                 Block::Shutter,     Block::HangingIron, Block::Rug,       Block::Branch,  Block::BirchBranch,
                 Block::Root,        Block::Twig,        Block::GoldTwig,  Block::Furnace, Block::Workbench,
                 Block::WheatSprout, Block::WheatGreen,  Block::WheatRipe, Block::Torch,   Block::Lava});

// Full blocks that, with auxiliary byte 0, draw a face only toward a see-through, leaf or glass
// neighbour, and hide the faces of such blocks: two of them side by side give nothing.
constexpr BlockTable kPlain = [] {
    BlockTable t{};
    for (int id = 0; id < 256; ++id) {
        const auto b = static_cast<Block>(id);
        t[static_cast<std::size_t>(id)] = is_solid(b) && !kSkipped[static_cast<std::size_t>(id)] &&
                                          !kSeeThrough[static_cast<std::size_t>(id)] && b != Block::Water &&
                                          b != Block::Lava && b != Block::Glass && b != Block::Leaves &&
                                          b != Block::GoldLeaves;
    }
    return t;
}();

// Makes room for `extra` more vertices, keeping the growth geometric.
void reserve_more(std::vector<MeshVertex>& out, std::size_t extra) {
    const std::size_t needed = out.size() + extra;
    if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
}

bool in_table(const BlockTable& t, Block b) {
    return t[block_id(b)];
}

bool is_leaves(Block b) {
    return b == Block::Leaves || b == Block::GoldLeaves;
}

BlockPos moved_along(const BlockPos& p, int axis, int32_t amount) {
    BlockPos q = p;
    (axis == 0 ? q.x : (axis == 1 ? q.y : q.z)) += amount;
    return q;
}

// The blocks and auxiliary bytes the sweep reads, copied once per build into flat arrays that
// reach one cell beyond the bordered volume on every side (Air there, as outside the chunk), so
// that a read is one index instead of a section lookup. x varies fastest, then z, then y.
struct SweepCells {
    static constexpr int32_t kSide = kChunkSide + 2;
    static constexpr std::ptrdiff_t kStride[3] = {1, kSide* kSide, kSide};
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t z0 = 0;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> aux;
    // Per row of cells, bit i for the row's i-th cell: skipped (kSkipped), plain (kPlain with
    // auxiliary byte 0), Water, and still water (Water with auxiliary byte 0). Rows along x are
    // indexed (level, z), rows along z (level, x).
    std::vector<uint32_t> skip_x;
    std::vector<uint32_t> plain_x;
    std::vector<uint32_t> water_x;
    std::vector<uint32_t> still_x;
    std::vector<uint32_t> skip_z;
    std::vector<uint32_t> plain_z;
    std::vector<uint32_t> water_z;
    std::vector<uint32_t> still_z;

    std::size_t index(const BlockPos& p) const {
        return (static_cast<std::size_t>(p.y - y0) * kSide + static_cast<std::size_t>(p.z - z0)) * kSide +
               static_cast<std::size_t>(p.x - x0);
    }
};

// Levels first..last of the chunk (outside its levels: Air).
void copy_sweep_cells(SweepCells& cells, const Chunk& chunk, int32_t first, int32_t last) {
    constexpr std::size_t side = SweepCells::kSide;
    const auto levels = static_cast<std::size_t>(last - first + 1);
    cells.x0 = chunk.x0 - 1;
    cells.y0 = first;
    cells.z0 = chunk.z0 - 1;
    cells.blocks.assign(levels * side * side, 0);
    cells.aux.assign(levels * side * side, 0);
    for (int32_t y = std::max(first, kMinY); y <= std::min(last, chunk.y0 + kChunkLevels - 1); ++y) {
        const auto level = static_cast<std::size_t>(y - chunk.y0);
        const std::size_t slot = level / kSectionLevels;
        const std::size_t within = (level % kSectionLevels) * kColumnCells;
        const std::size_t to = static_cast<std::size_t>(y - first) * side * side + side + 1;
        for (auto [bytes, into] : {std::pair{chunk.blocks.section(slot), cells.blocks.data()},
                                   std::pair{chunk.aux.section(slot), cells.aux.data()}}) {
            if (!bytes) continue;
            for (std::size_t z = 0; z < static_cast<std::size_t>(kChunkSide); ++z)
                std::memcpy(into + to + z * side, bytes + within + z * kChunkSide, kChunkSide);
        }
    }
}

// The row bit sets of the copied cells, so that a pass finds the cells that may give a face a row
// at a time instead of testing every cell.
void classify_sweep_cells(SweepCells& cells) {
    constexpr std::size_t side = SweepCells::kSide;
    static_assert(side <= 32);
    const std::size_t rows = cells.blocks.size() / side;
    const std::array<std::pair<std::vector<uint32_t>*, std::vector<uint32_t>*>, 4> sets = {{
        {&cells.skip_x, &cells.skip_z},
        {&cells.plain_x, &cells.plain_z},
        {&cells.water_x, &cells.water_z},
        {&cells.still_x, &cells.still_z},
    }};
    for (const auto& [x_rows, z_rows] : sets) {
        x_rows->assign(rows, 0);
        z_rows->assign(rows, 0);
    }
    const auto water = block_id(Block::Water);
    for (std::size_t r = 0; r < rows; ++r) {
        const uint8_t* b = cells.blocks.data() + r * side;
        const uint8_t* a = cells.aux.data() + r * side;
        uint32_t skip = 0;
        uint32_t plain = 0;
        uint32_t wet = 0;
        uint32_t still = 0;
        for (std::size_t i = 0; i < side; ++i) {
            skip |= static_cast<uint32_t>(kSkipped[b[i]]) << i;
            plain |= static_cast<uint32_t>(kPlain[b[i]] && a[i] == 0) << i;
            wet |= static_cast<uint32_t>(b[i] == water) << i;
            still |= static_cast<uint32_t>(b[i] == water && a[i] == 0) << i;
        }
        cells.skip_x[r] = skip;
        cells.plain_x[r] = plain;
        cells.water_x[r] = wet;
        cells.still_x[r] = still;
    }
    for (const auto& [x_rows, z_rows] : sets) {
        for (std::size_t level = 0; level < rows / side; ++level) {
            const uint32_t* from = x_rows->data() + level * side;
            uint32_t* to = z_rows->data() + level * side;
            for (std::size_t z = 0; z < side; ++z) {
                if (from[z] == 0) continue;
                for (std::size_t x = 0; x < side; ++x)
                    to[x] |= ((from[z] >> x) & 1u) << z;
            }
        }
    }
}

bool face_visible(const SweepCells& cells, Block block, std::size_t n, int d, int s) {
    const auto nb = static_cast<Block>(cells.blocks[n]);
    if (in_table(kSeeThrough, nb)) return true;
    if (is_leaves(nb)) return !is_leaves(block) && block != Block::Glass;
    if (nb == Block::Glass) return block != Block::Glass;
    // Any other neighbour is a block inside the chunk.
    const uint8_t aux = cells.aux[n];
    if (aux == 0) return false;
    const auto& axes = kFaceAxes[static_cast<std::size_t>(d)];
    return !shape_covers_face(aux, s > 0 ? 0 : 16, d, axes[0], axes[1]);
}

// vertex_ao over the copied cells; du and dv are the index steps of the two in-plane axes.
uint8_t corner_ao(const SweepCells& cells, std::size_t n, std::ptrdiff_t du, std::ptrdiff_t dv, int corner) {
    const auto [su, sv] = kCornerSigns[static_cast<std::size_t>(corner & 3)];
    const std::ptrdiff_t a_step = su * du;
    const std::ptrdiff_t b_step = sv * dv;
    auto occludes = [&](std::ptrdiff_t step) {
        return in_table(kNoOcclusion,
                        static_cast<Block>(
                            cells.blocks[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(n) + step)]))
                   ? 0
                   : 1;
    };
    const int a = occludes(a_step);
    const int b = occludes(b_step);
    const int c = occludes(a_step + b_step);
    if (a == 1 && b == 1) return 0;
    return static_cast<uint8_t>(3 - a - b - c);
}

struct SweepPass {
    int d = 0;
    int s = 0;
    int u = 0;
    int v = 0;
};

struct SweepState {
    const FaceSweepInput& in;
    FaceMask& mask;
    const FaceSweepOutput& out;
    const SweepCells& cells;
    std::vector<uint32_t>& rows;  // present cells of each row of the slice being merged
    StillWater still;
    uint32_t glass_tile = block_face_tile(Block::Glass, 1, 1);
};

float face_light(const SweepState& sw, const BlockPos& cell, const SweepPass& pass) {
    std::array<float, 3> centre = {static_cast<float>(cell.x) + 0.5f, static_cast<float>(cell.y) + 0.5f,
                                   static_cast<float>(cell.z) + 0.5f};
    const auto s = static_cast<float>(pass.s);
    if (sw.in.hell_tile) {
        centre[static_cast<std::size_t>(pass.d)] += 0.8f * s;
        return hell_map_cell(*sw.in.hell_tile, centre[0], centre[1], centre[2]);
    }
    centre[static_cast<std::size_t>(pass.d)] += 0.5f * s;
    std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
    normal[static_cast<std::size_t>(pass.d)] = s;
    const ChunkLight& light = *sw.in.light;
    return light.hell_tile ? sky_exposure_at(light, centre, normal)
                           : ceiling_exposure_at(light, centre, normal);
}

// `at` is the cell's index in the copied cells.
void fill_mask_cell(SweepState& sw, std::size_t at, const BlockPos& cell, const SweepPass& pass,
                    FaceMaskCell& m) {
    const Chunk& chunk = *sw.in.chunk;
    const SweepCells& cells = sw.cells;
    const auto block = static_cast<Block>(cells.blocks[at]);
    const uint8_t aux = cells.aux[at];
    const bool first_pass = pass.d == 0 && pass.s > 0;
    const bool levelled_water = block == Block::Water && aux >= 0xF1 && aux <= 0xF8;
    if (block == Block::Lava || levelled_water) {
        if (first_pass) mesh_fluid_cell(chunk, cell, block, *sw.out.water, *sw.out.solid);
        return;
    }
    if (aux != 0) {
        if (first_pass)
            draw_shaped_cell(chunk, cell, block, aux, block == Block::Glass ? *sw.out.glass : *sw.out.solid);
        return;
    }
    if (block == Block::Water) {
        still_water_faces(sw.still, chunk, cell, pass.d, pass.s, *sw.out.water);
        return;
    }
    if (!is_solid(block)) return;
    const std::size_t n =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + pass.s * SweepCells::kStride[pass.d]);
    if (!face_visible(cells, block, n, pass.d, pass.s)) return;
    m.tile = block_face_tile(block, pass.d, pass.s);
    m.light = static_cast<uint8_t>(std::clamp(round_to_i32(7.0f * face_light(sw, cell, pass)), 0, 255));
    const std::ptrdiff_t du = SweepCells::kStride[pass.u];
    const std::ptrdiff_t dv = SweepCells::kStride[pass.v];
    uint32_t ao = 0;
    for (int i = 0; i < 4; ++i)
        ao |= static_cast<uint32_t>(corner_ao(cells, n, du, dv, i)) << (8 * i);
    m.ao = ao;
    m.present = true;
}

// Whether b (present) shows the same face as a.
bool same_face(const FaceMaskCell& a, const FaceMaskCell& b) {
    return a.tile == b.tile && a.ao == b.ao && a.light == b.light;
}

void emit_quad(SweepState& sw, const BlockPos& cell, const SweepPass& pass, const FaceMaskCell& m, int32_t w,
               int32_t h) {
    std::array<int32_t, 3> base = {cell.x, cell.y, cell.z};
    if (pass.s > 0) base[static_cast<std::size_t>(pass.d)] += 1;
    auto moved = [&](int32_t du, int32_t dv) {
        std::array<int32_t, 3> c = base;
        c[static_cast<std::size_t>(pass.u)] += du;
        c[static_cast<std::size_t>(pass.v)] += dv;
        return c;
    };
    QuadSource quad;
    quad.corners = {moved(0, 0), moved(w, 0), moved(w, h), moved(0, h)};
    quad.normal = {0, 0, 0};
    quad.normal[static_cast<std::size_t>(pass.d)] = pass.s;
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    quad.uv = {{{0.0f, 0.0f}, {fw, 0.0f}, {fw, fh}, {0.0f, fh}}};
    quad.tile = m.tile;
    for (int i = 0; i < 4; ++i)
        quad.values[static_cast<std::size_t>(i)] = ao_shade((m.ao >> (8 * i)) & 0xFF);
    MeshBuffers& mesh = m.tile == sw.glass_tile ? *sw.out.glass : *sw.out.terrain;
    const auto b = static_cast<uint32_t>(mesh.vertices.size());
    push_quad_vertices(mesh.vertices, quad);
    const uint32_t f = quad.values[0] + quad.values[2] > quad.values[1] + quad.values[3] ? 1 : 0;
    if (pass.s == kFaceWinding[static_cast<std::size_t>(pass.d)]) {
        mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + (f | 2), b + f, b + 2, b + 3});
    } else {
        mesh.indices.insert(mesh.indices.end(), {b, b + (f | 2), b + 1, b + f, b + 3, b + 2});
    }
}

// Greedy merge of the slice's mask: equal faces whose four occlusion levels agree grow into
// rectangles at most 120 rows tall; any other face stays 1 x 1. rows[v] holds the present cells of
// row v (bit u); a cell's bit is cleared once a quad covers it, so the lowest bit left in a row is
// the next face of the scan.
void emit_slice(SweepState& sw, const BlockPos& slice_origin, const SweepPass& pass, int32_t eu, int32_t ev) {
    FaceMask& mask = sw.mask;
    uint32_t* rows = sw.rows.data();
    auto at = [&](int32_t u, int32_t v) -> FaceMaskCell& {
        return mask[static_cast<std::size_t>(v * eu + u)];
    };
    auto present = [&](int32_t u, int32_t v) { return ((rows[v] >> u) & 1u) != 0; };
    for (int32_t v = 0; v < ev; ++v) {
        while (rows[v] != 0) {
            const auto u = static_cast<int32_t>(std::countr_zero(rows[v]));
            const FaceMaskCell cell = at(u, v);
            const uint32_t a = cell.ao;
            const bool uniform = (a & 0xFF) == (a >> 8 & 0xFF) && (a & 0xFF) == (a >> 16 & 0xFF) &&
                                 (a & 0xFF) == (a >> 24 & 0xFF);
            int32_t w = 1;
            int32_t h = 1;
            if (uniform) {
                while (u + w < eu && present(u + w, v) && same_face(cell, at(u + w, v)))
                    ++w;
                const int32_t max_h = std::min(ev - v, kMaxQuadHeight);
                while (h < max_h) {
                    bool row = true;
                    for (int32_t k = 0; k < w && row; ++k)
                        row = present(u + k, v + h) && same_face(cell, at(u + k, v + h));
                    if (!row) break;
                    ++h;
                }
            }
            const uint32_t covered = (w >= 32 ? ~0u : ((1u << w) - 1u)) << u;
            for (int32_t dv = 0; dv < h; ++dv)
                rows[v + dv] &= ~covered;
            const BlockPos first = moved_along(moved_along(slice_origin, pass.u, u), pass.v, v);
            emit_quad(sw, first, pass, cell, w, h);
        }
    }
}

// The cells of a row that may give a face in this pass, bit u for the row's u-th cell: not skipped,
// not a plain cell facing a plain neighbour, and not still water facing water (its faces show only
// toward air and open cells). `first` is the row's cell u = 0.
uint32_t row_candidates(const SweepCells& cells, const SweepPass& pass, const BlockPos& first, int32_t eu) {
    constexpr auto side = static_cast<std::size_t>(SweepCells::kSide);
    const auto x = static_cast<std::size_t>(first.x - cells.x0);
    const auto y = static_cast<std::size_t>(first.y - cells.y0);
    const auto z = static_cast<std::size_t>(first.z - cells.z0);
    const std::ptrdiff_t s = pass.s;
    std::size_t row = 0;
    std::size_t next = 0;
    std::size_t shift = 0;
    const bool along_z = pass.d == 0;
    if (along_z) {
        // Rows along z: the neighbour is the next row over in x.
        row = y * side + x;
        next = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(row) + s);
        shift = z;
    } else {
        row = y * side + z;
        next = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(row) +
                                        (pass.d == 1 ? s * static_cast<std::ptrdiff_t>(side) : s));
        shift = x;
    }
    const uint32_t* skip = (along_z ? cells.skip_z : cells.skip_x).data();
    const uint32_t* plain = (along_z ? cells.plain_z : cells.plain_x).data();
    const uint32_t* wet = (along_z ? cells.water_z : cells.water_x).data();
    const uint32_t* still = (along_z ? cells.still_z : cells.still_x).data();
    const uint32_t may = ~skip[row] & ~(plain[row] & plain[next]) & ~(still[row] & wet[next]);
    return (may >> shift) & ((1u << eu) - 1u);
}

void run_pass(SweepState& sw, const SweepPass& pass) {
    const FaceSweepInput& in = sw.in;
    const std::array<int32_t, 3> extents = {kChunkSize, in.h, kChunkSize};
    const int32_t eu = extents[static_cast<std::size_t>(pass.u)];
    const int32_t ev = extents[static_cast<std::size_t>(pass.v)];
    const int face = 2 * pass.d + (pass.s > 0 ? 1 : 0);
    MeshBuffers& terrain = *sw.out.terrain;
    (*sw.out.face_starts)[static_cast<std::size_t>(face)] = static_cast<uint32_t>(terrain.indices.size());
    const BlockPos origin{in.cx * kChunkSize, in.start, in.cz * kChunkSize};
    if (sw.mask.size() < static_cast<std::size_t>(eu) * static_cast<std::size_t>(ev)) {
        mf::panic("the face mask is smaller than a slice");
    }
    static_assert(kChunkSize < 32);
    if (sw.rows.size() < static_cast<std::size_t>(ev)) sw.rows.resize(static_cast<std::size_t>(ev));
    for (int32_t k = 0; k < extents[static_cast<std::size_t>(pass.d)]; ++k) {
        if (pass.d == 1 && pass.s < 0 && k == 0) continue;
        const auto first = static_cast<uint32_t>(terrain.indices.size());
        const BlockPos slice_origin = moved_along(origin, pass.d, k);
        const std::size_t slice_at = sw.cells.index(slice_origin);
        const std::ptrdiff_t du = SweepCells::kStride[pass.u];
        const std::ptrdiff_t dv = SweepCells::kStride[pass.v];
        bool any = false;
        for (int32_t v = 0; v < ev; ++v) {
            const BlockPos row_first = moved_along(slice_origin, pass.v, v);
            uint32_t may = row_candidates(sw.cells, pass, row_first, eu);
            uint32_t shown = 0;
            // Most cells are Air or hidden: only the others are looked at, in scan order.
            while (may != 0) {
                const auto u = static_cast<int32_t>(std::countr_zero(may));
                may &= may - 1;
                FaceMaskCell& m = sw.mask[static_cast<std::size_t>(v * eu + u)];
                m.present = false;
                const std::size_t at =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(slice_at) + u * du + v * dv);
                fill_mask_cell(sw, at, moved_along(row_first, pass.u, u), pass, m);
                if (m.present) shown |= 1u << u;
            }
            sw.rows[static_cast<std::size_t>(v)] = shown;
            any = any || shown != 0;
        }
        if (any) emit_slice(sw, slice_origin, pass, eu, ev);
        if (terrain.indices.size() > first) {
            const int32_t coord =
                pass.d == 0 ? slice_origin.x : (pass.d == 1 ? slice_origin.y : slice_origin.z);
            (*sw.out.face_slices)[static_cast<std::size_t>(face)].push_back(
                {coord + (pass.s > 0 ? 1 : 0), first});
        }
    }
}

}  // namespace

FaceMask make_face_mask(int32_t h) {
    return FaceMask(static_cast<std::size_t>(std::max(h, kChunkSize)) * static_cast<std::size_t>(kChunkSize));
}

float ao_shade(uint32_t level) {
    static constexpr std::array<float, 4> kShade = {0.62f, 0.75f, 0.88f, 1.0f};
    if (level > 3) mf::panic("ambient occlusion level above 3");
    return kShade[level];
}

uint8_t vertex_ao(const Chunk& chunk, const BlockPos& n, int axis_u, int axis_v, int corner) {
    const auto [su, sv] = kCornerSigns[static_cast<std::size_t>(corner & 3)];
    auto occludes = [&](const BlockPos& p) {
        const auto index = chunk.cell_index(p);
        return index && !in_table(kNoOcclusion, static_cast<Block>(chunk.blocks.get(*index))) ? 1 : 0;
    };
    const int a = occludes(moved_along(n, axis_u, su));
    const int b = occludes(moved_along(n, axis_v, sv));
    const int c = occludes(moved_along(moved_along(n, axis_u, su), axis_v, sv));
    if (a == 1 && b == 1) return 0;
    return static_cast<uint8_t>(3 - a - b - c);
}

void push_quad_vertices(std::vector<MeshVertex>& out, const QuadSource& quad, int first, int last) {
    first = std::clamp(first, 0, 4);
    last = std::clamp(last, first, 4);
    reserve_more(out, static_cast<std::size_t>(last - first));
    const auto n = quad.normal;
    for (int i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const auto& c = quad.corners[k];
        out.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                       static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                       quad.uv[k][0], quad.uv[k][1], quad.tile, quad.values[k]});
    }
}

void push_triangle_vertices(std::vector<MeshVertex>& out, const TriangleSource& tri, int first, int last) {
    first = std::clamp(first, 0, 3);
    last = std::clamp(last, first, 3);
    reserve_more(out, static_cast<std::size_t>(last - first));
    for (int i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const auto& c = tri.corners[k];
        out.push_back({c[0], c[1], c[2], tri.normal[0], tri.normal[1], tri.normal[2], tri.uv[k][0],
                       tri.uv[k][1], tri.tile, tri.values[k]});
    }
}

uint32_t push_triangle(MeshBuffers& mesh, const TriangleSource& tri) {
    const auto n = static_cast<uint32_t>(mesh.vertices.size());
    push_triangle_vertices(mesh.vertices, tri);
    mesh.indices.insert(mesh.indices.end(), {n, n + 1, n + 2});
    return n + 2;
}

void sweep_block_faces(const FaceSweepInput& in, FaceMask& mask, const FaceSweepOutput& out) {
    // Kept per thread: the builds of a worker reuse one buffer instead of allocating each time.
    thread_local SweepCells cells;
    // The sweep reads two levels below the first meshed level (occlusion under a neighbour) and
    // two above the last.
    thread_local std::vector<uint32_t> rows;
    copy_sweep_cells(cells, *in.chunk, in.start - 2, in.start + in.h + 1);
    classify_sweep_cells(cells);
    SweepState sw{in, mask, out, cells, rows, StillWater{in.seed, in.cx, in.cz, std::nullopt, {}}};
    for (int d = 0; d < 3; ++d) {
        for (const int s : {-1, 1}) {
            const auto& axes = kFaceAxes[static_cast<std::size_t>(d)];
            run_pass(sw, {d, s, axes[0], axes[1]});
        }
    }
}

uint32_t packed_light(float shade, float sky, int32_t depth) {
    const auto a = static_cast<uint32_t>(std::clamp(round_to_i32(255.0f * shade), 0, 255));
    const auto e = static_cast<uint32_t>(std::clamp(round_to_i32(255.0f * sky), 0, 255));
    const auto dd = static_cast<uint32_t>(std::clamp(depth, 0, 255));
    return 1 + a + 256 * e + 65536 * dd;
}

void pack_terrain_light(MeshBuffers& terrain, const Chunk& chunk, const ChunkLight& light,
                        const HellMapTile* hell_tile) {
    for (MeshVertex& vert : terrain.vertices) {
        uint32_t packed = 0;
        if (hell_tile) {
            const float e = hell_map_cell(*hell_tile, vert.x + 0.6f * vert.nx, vert.y + 0.6f * vert.ny,
                                          vert.z + 0.6f * vert.nz);
            packed = packed_light(vert.value, e, 0);
        } else {
            const std::array<float, 3> point{vert.x, vert.y, vert.z};
            const std::array<float, 3> normal{vert.nx, vert.ny, vert.nz};
            const float s = light.hell_tile ? sky_exposure_at(light, point, normal)
                                            : ceiling_exposure_at(light, point, normal);
            int32_t depth = 0;
            if (!(s > 0.0f)) {
                const int32_t cx = base::floor_to<int32_t>(vert.x - 0.25f * vert.nx) - chunk.x0;
                const int32_t cz = base::floor_to<int32_t>(vert.z - 0.25f * vert.nz) - chunk.z0;
                if (cx >= 0 && cx < kChunkSide && cz >= 0 && cz < kChunkSide) {
                    const auto height =
                        static_cast<float>(chunk.heights[static_cast<std::size_t>(cz * kChunkSide + cx)]);
                    depth = round_to_i32(std::clamp(height - vert.y, 0.0f, 255.0f));
                }
            }
            packed = packed_light(vert.value, s, depth);
        }
        vert.value = -static_cast<float>(packed);
    }
}

}  // namespace mf::world
