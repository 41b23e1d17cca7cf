#include "gpu/terrain/far_tiles.h"

#include <absl/hash/hash.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/log.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/geometry.h"
#include "gpu/terrain/land_depth.h"
#include "rendu/contexte.h"
#include "world/lod/far_voxel_tiles.h"

namespace mf::gpu {

Box3 far_dropped_box(Box3 box, const std::array<float, 3>& eye, float curvature) {
    if (curvature > 0.0f) {
        const float dx = std::max(std::fabs(eye[0] - box.min[0]), std::fabs(eye[0] - box.max[0]));
        const float dz = std::max(std::fabs(eye[2] - box.min[2]), std::fabs(eye[2] - box.max[2]));
        box.min[1] -= curvature * (dx * dx + dz * dz);
    }
    return box;
}

namespace {

// Whether a chunk `dx`, `dz` chunks from the focus lies in the near chunks' cover of radius
// `cover_radius`: the disc the streaming keeps, dx² + dz² ≤ r(r + 1).
bool in_cover(int64_t dx, int64_t dz, int32_t cover_radius) {
    return dx * dx + dz * dz <= int64_t(cover_radius) * (cover_radius + 1);
}

uint64_t next_far_tile_serial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

template <class T>
void append_far_bytes(std::vector<uint8_t>& out, const T* data, size_t count) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + count * sizeof(T));
}

// Whether a tile's box, its floor lowered by the curvature drop of its farthest corner, meets the
// frustum.
bool far_box_in_view(const Box3& box, const std::array<float, 3>& eye, float curvature,
                     const std::array<glm::vec4, 6>& frustum) {
    return frustum_has_box(frustum, far_dropped_box(box, eye, curvature));
}

bool far_tile_in_view(const FarTileGpu& t, const std::array<float, 3>& eye, float curvature,
                      const std::array<glm::vec4, 6>& frustum) {
    return far_box_in_view(Box3{t.bounds_min, t.bounds_max}, eye, curvature, frustum);
}

// Whether face group g (−X, +X, −Y, +Y, −Z, +Z, water facing up) of a box can face the eye.
bool far_group_faces(size_t g, const Box3& box, const std::array<float, 3>& e) {
    switch (g) {
        case 0:
            return e[0] <= box.max[0];
        case 1:
            return e[0] >= box.min[0];
        case 2:
            return e[1] <= box.max[1];
        case 4:
            return e[2] <= box.max[2];
        case 5:
            return e[2] >= box.min[2];
        default:
            return e[1] >= box.min[1];
    }
}

uint16_t far_uv_unit(float c) {
    const double r = std::round(static_cast<double>(c) * 512.0);
    return static_cast<uint16_t>(std::clamp(r, 0.0, 65535.0));
}

}  // namespace

PackedWaterfallVertex pack_waterfall_vertex(const world::WaterfallVertex& w) {
    PackedWaterfallVertex p;
    p.position = {w.x, w.y, w.z};
    const std::array<float, 3> n{w.nx, w.ny, w.nz};
    for (int i = 0; i < 3; ++i)
        p.normal[i] = static_cast<int8_t>(std::round(std::clamp(n[i], -1.0f, 1.0f) * 127.0f));
    p.kind = static_cast<uint8_t>(w.tile & 255u);
    p.u = far_uv_unit(w.u);
    p.v = far_uv_unit(w.v);
    p.flow = w.value;
    return p;
}

FarTileBytes lay_out_far_tile(world::FarVoxelMesh& mesh) {
    FarTileBytes out;
    auto& b = out.bytes;
    FarTileGpu& t = out.tile;
    b.reserve(far_upload_size(mesh));
    append_far_bytes(b, mesh.vertices.data(), mesh.vertices.size());
    t.blocks = sort_far_quads_by_block(mesh, mesh.indices);
    t.index_offset = b.size();
    if (mesh.vertices.size() > 65'536) {
        t.index_type = VK_INDEX_TYPE_UINT32;
        append_far_bytes(b, mesh.indices.data(), mesh.indices.size());
    } else {
        t.index_type = VK_INDEX_TYPE_UINT16;
        for (uint32_t i : mesh.indices) {
            const auto low = static_cast<uint16_t>(i);
            append_far_bytes(b, &low, 1);
        }
        while (b.size() % 4 != 0)
            b.push_back(0);
    }
    t.bounds_min = mesh.bounds_min;
    t.bounds_max = mesh.bounds_max;
    t.waterfall_vertex_offset = b.size();
    for (const world::WaterfallVertex& w : mesh.waterfall_vertices) {
        const PackedWaterfallVertex p = pack_waterfall_vertex(w);
        append_far_bytes(b, &p, 1);
        const std::array<float, 3> at{w.x, w.y, w.z};
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(at[i])) continue;
            t.bounds_min[i] = std::min(t.bounds_min[i], at[i]);
            t.bounds_max[i] = std::max(t.bounds_max[i], at[i]);
        }
    }
    t.waterfall_index_offset = b.size();
    append_far_bytes(b, mesh.waterfall_indices.data(), mesh.waterfall_indices.size());
    if (b.empty()) b.resize(4, 0);
    t.water_range = mesh.water_range;
    t.skirt_ranges = mesh.skirt_ranges;
    for (size_t side = 0; side < 4; ++side) {
        const world::IndexRange& r = mesh.skirt_ranges[side];
        Box3 box = empty_box();
        for (uint32_t i = r.start; i < r.start + r.count && i < mesh.indices.size(); ++i)
            if (mesh.indices[i] < mesh.vertices.size()) {
                const auto& p = mesh.vertices[mesh.indices[i]].position;
                widen(box, p[0], p[1], p[2]);
            }
        t.skirt_boxes[side] = box;
    }
    t.seam_runs = std::move(mesh.seam_runs);
    t.face_starts = mesh.face_starts;
    t.lowest_top = mesh.lowest_top;
    t.waterfall_sites = std::move(mesh.waterfall_sites);
    t.lava_pools = std::move(mesh.lava_pools);
    t.lamp_clusters = std::move(mesh.lamp_clusters);
    mesh.vertices = {};
    mesh.indices = {};
    mesh.waterfall_vertices = {};
    mesh.waterfall_indices = {};
    return out;
}

rendu::Result<void> upload_far_tiles(const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                     std::vector<world::FarVoxelMesh> meshes, FarSwap& swap,
                                     std::vector<rendu::Tampon>& release) {
    struct Upload {
        FarTileGpu tile;
        uint64_t offset = 0;
        world::FarVoxelKey key;
        uint64_t size = 0;
    };
    if (meshes.empty()) return {};
    // Each tile is laid out straight into the mapped staging buffer, sized from the bound of every
    // tile, so the batch is held once on the host (besides its device buffers) instead of also in
    // a list of its own bytes.
    uint64_t bound = 0;
    for (const world::FarVoxelMesh& mesh : meshes)
        bound += far_upload_size(mesh);
    auto stage =
        rendu::create_buffer(ctx, bound, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!stage) return rendu::fail(stage.error());
    void* mapped = nullptr;
    if (VkResult r = vkMapMemory(ctx.device, stage->memory, stage->offset, stage->size, 0, &mapped);
        r != VK_SUCCESS) {
        rendu::destroy_buffer(*stage, ctx);
        return rendu::fail(rendu::Error::vulkan(r));
    }
    auto* into = static_cast<uint8_t*>(mapped);
    std::vector<Upload> uploads;
    auto drop = [&] {
        vkUnmapMemory(ctx.device, stage->memory);
        rendu::destroy_buffer(*stage, ctx);
        for (Upload& u : uploads)
            rendu::destroy_buffer(u.tile.buffer, ctx);
    };
    uint64_t used = 0;
    for (world::FarVoxelMesh& mesh : meshes) {
        FarTileBytes laid = lay_out_far_tile(mesh);
        if (laid.bytes.size() > bound - used) {
            drop();
            return rendu::fail(std::string("a far tile's bytes outgrow their upload bound"));
        }
        std::memcpy(into + used, laid.bytes.data(), laid.bytes.size());
        auto buffer =
            rendu::create_buffer(ctx, laid.bytes.size(),
                                 VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (!buffer) {
            drop();
            return rendu::fail(buffer.error());
        }
        laid.tile.buffer = *buffer;
        laid.tile.serial = next_far_tile_serial();
        uploads.push_back({std::move(laid.tile), used, mesh.key, laid.bytes.size()});
        used += laid.bytes.size();
    }
    vkUnmapMemory(ctx.device, stage->memory);
    for (Upload& u : uploads) {
        const VkBufferCopy region{u.offset, 0, u.size};
        vkCmdCopyBuffer(cmd, stage->buffer, u.tile.buffer.buffer, 1, &region);
        for (FarTileGpu& old : insert_far_resident(swap, u.key, std::move(u.tile)))
            release.push_back(old.buffer);
    }
    release.push_back(*stage);
    memory_barrier(cmd, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                   VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT,
                   VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT);
    return {};
}

rendu::Result<void> swap_far_buffers(FarSwap& swap, const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                     std::vector<rendu::Tampon>& release, float cx, float /*cy*/, float cz) {
    std::vector<FarTileGpu> released;
    rendu::Result<void> uploaded;
    const bool was_covered = swap.covered_seen;
    far_swap_frame(swap, world::take_far_handoff(), cx, cz, far_memory_cap, released,
                   [&](std::vector<world::FarVoxelMesh> meshes) {
                       uploaded = upload_far_tiles(ctx, cmd, std::move(meshes), swap, release);
                       return uploaded.has_value();
                   });
    for (FarTileGpu& t : released)
        release.push_back(t.buffer);
    if (!uploaded) return uploaded;
    if (swap.covered_seen && !was_covered)
        base::log("[gpu] far-voxel tiles cover the view: {} shown, {} resident, {:.1f} MiB",
                  swap.front.size(), swap.resident.size(), double(swap.stats.bytes) / 1048576.0);
    return {};
}

namespace {

// The tile's corner, which its quarters' boxes count from: where its mesh's places start.
std::array<double, 3> quarter_origin(const world::FarVoxelKey& key) {
    const auto [x, z] = world::far_voxel_tile_origin(key);
    return {double(x), 0.0, double(z)};
}

}  // namespace

FarTileBlocks sort_far_quads_by_block(const world::FarVoxelMesh& mesh, std::vector<uint32_t>& indices) {
    FarTileBlocks out;
    std::array<world::IndexRange, 7> groups;
    for (size_t g = 0; g < 6; ++g)
        groups[g] = {mesh.face_starts[g], mesh.face_starts[g + 1] - mesh.face_starts[g]};
    groups[far_water_group] = mesh.water_range;
    if (mesh.face_starts[6] != mesh.water_range.start && mesh.water_range.count > 0) return out;
    for (const world::IndexRange& r : groups)
        if (r.count % 6 != 0 || uint64_t(r.start) + r.count > indices.size() || r.start < mesh.face_starts[0])
            return out;
    for (uint32_t i : indices)
        if (i >= mesh.vertices.size()) return out;
    const float size = float(int64_t{64} << mesh.key.lod);
    const float x0 = float(mesh.key.x) * size, z0 = float(mesh.key.z) * size;
    const float side = size / float(far_block_side);
    // The quarter row or column of the tile square holding v: the block's is half of it (the
    // halved side is exact, so both agree).
    constexpr size_t quarter_rows = far_block_side * far_ground_split;
    const float quarter_side = side / float(far_ground_split);
    auto quarter = [&](float v, float origin) {
        const float c = std::floor((v - origin) / quarter_side);
        return size_t(std::clamp(c, 0.0f, float(quarter_rows - 1)));
    };
    struct Quad {
        // block · far_block_parts + part (a quarter, or the trees)
        uint32_t part;
        Box3 box;
        std::array<uint32_t, 6> index;
    };
    // The ground of each cell of the 32 × 32 grid over the tile square: the lowest column top or
    // open water whose quad holds the cell's centre. The tops are the first quads of the +Y
    // range, the tree boxes' tops follow them.
    constexpr size_t cells = 32, cells_a_block = cells / far_block_side;
    std::array<float, cells * cells> cell_ground;
    cell_ground.fill(std::numeric_limits<float>::infinity());
    const float cell_side = size / float(cells);
    auto lay_ground = [&](uint32_t first, uint32_t count) {
        for (uint32_t q = first; q < first + count; q += 6) {
            Box3 box = empty_box();
            for (uint32_t k = 0; k < 6; ++k) {
                const auto& p = mesh.vertices[indices[q + k]].position;
                widen(box, p[0], p[1], p[2]);
            }
            // The cells whose centre the quad holds.
            auto span = [&](float lo, float hi, float origin) {
                const float a = std::ceil((lo - origin) / cell_side - 0.5f);
                const float b = std::floor((hi - origin) / cell_side - 0.5f);
                return std::pair{int64_t(std::max(a, 0.0f)), int64_t(std::min(b, float(cells - 1)))};
            };
            const auto [i0, i1] = span(box.min[0], box.max[0], x0);
            const auto [j0, j1] = span(box.min[2], box.max[2], z0);
            for (int64_t j = j0; j <= j1; ++j)
                for (int64_t i = i0; i <= i1; ++i) {
                    float& at = cell_ground[size_t(j) * cells + size_t(i)];
                    at = std::min(at, box.min[1]);
                }
        }
    };
    const uint32_t tops = std::min(mesh.quad_counts[world::kFarQuadTops], groups[3].count / 6);
    lay_ground(groups[3].start, tops * 6);
    lay_ground(groups[far_water_group].start, groups[far_water_group].count);
    // One cell without ground (still infinite) leaves the square holding it without.
    auto lowest_over = [&](size_t i0, size_t j0, size_t side_cells) {
        float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
        for (size_t j = j0; j < j0 + side_cells; ++j)
            for (size_t i = i0; i < i0 + side_cells; ++i) {
                lowest = std::min(lowest, cell_ground[j * cells + i]);
                highest = std::max(highest, cell_ground[j * cells + i]);
            }
        return std::isfinite(highest) ? lowest : far_no_top;
    };
    constexpr size_t cells_a_part = cells_a_block / far_ground_split;
    static_assert(cells_a_part * far_ground_split == cells_a_block);
    for (size_t block = 0; block < far_block_count; ++block) {
        const size_t bi = block % far_block_side, bj = block / far_block_side;
        out.ground[block] = lowest_over(bi * cells_a_block, bj * cells_a_block, cells_a_block);
        for (size_t p = 0; p < far_ground_split * far_ground_split; ++p)
            out.part_ground[block][p] =
                lowest_over(bi * cells_a_block + (p % far_ground_split) * cells_a_part,
                            bj * cells_a_block + (p / far_ground_split) * cells_a_part, cells_a_part);
    }
    // The tree boxes' six faces close each face range, one quad of each box in each (a mesh with
    // fewer quads in some range keeps its trees among the quarters).
    uint32_t trees = mesh.quad_counts[world::kFarQuadBoxes] / 6;
    for (size_t g = 0; g < 6; ++g)
        if (groups[g].count / 6 < trees) trees = 0;
    std::vector<Quad> quads;
    bool parts = true;
    out.quarters.resize(7 * far_block_count);
    // Each tree box from its six faces.
    std::vector<Box3> tree_boxes(trees, empty_box());
    for (size_t g = 0; g < groups.size(); ++g) {
        const world::IndexRange r = groups[g];
        const uint32_t first_tree = g < 6 ? r.start + r.count - trees * 6 : r.start + r.count;
        quads.clear();
        quads.reserve(r.count / 6);
        for (uint32_t q = r.start; q < r.start + r.count; q += 6) {
            Quad quad{0, empty_box(), {}};
            for (uint32_t k = 0; k < 6; ++k) {
                quad.index[k] = indices[q + k];
                const auto& p = mesh.vertices[quad.index[k]].position;
                for (size_t c = 0; c < 3; ++c) {
                    quad.box.min[c] = std::min(quad.box.min[c], p[c]);
                    quad.box.max[c] = std::max(quad.box.max[c], p[c]);
                }
            }
            const float cx = (quad.box.min[0] + quad.box.max[0]) / 2.0f;
            const float cz = (quad.box.min[2] + quad.box.max[2]) / 2.0f;
            const size_t qx = quarter(cx, x0), qz = quarter(cz, z0);
            const size_t block = (qz / far_ground_split) * far_block_side + qx / far_ground_split;
            const size_t part = q >= first_tree
                                    ? far_tree_part
                                    : (qz % far_ground_split) * far_ground_split + qx % far_ground_split;
            if (q >= first_tree) {
                Box3& tree = tree_boxes[(q - first_tree) / 6];
                for (size_t c = 0; c < 3; ++c) {
                    tree.min[c] = std::min(tree.min[c], quad.box.min[c]);
                    tree.max[c] = std::max(tree.max[c], quad.box.max[c]);
                }
            }
            quad.part = uint32_t(block * far_block_parts + part);
            quads.push_back(quad);
        }
        // Within a quarter of the land, lowest top first. The trees' boxes and the water keep
        // their order: their faces may meet at one depth, where the first drawn shows.
        const bool by_top = g < 6;
        std::stable_sort(quads.begin(), quads.end(), [by_top](const Quad& a, const Quad& b) {
            if (a.part != b.part) return a.part < b.part;
            return by_top && a.part % far_block_parts != far_tree_part && a.box.max[1] < b.box.max[1];
        });
        auto& starts = out.starts[g];
        auto& boxes = out.boxes[g];
        boxes.fill(empty_box());
        uint32_t at = r.start;
        size_t next = 0;
        for (uint32_t block = 0; block < far_block_count; ++block) {
            starts[block] = at;
            for (uint32_t p = 0; p < far_block_parts; ++p) {
                if (p > 0) {
                    const uint32_t offset = at - starts[block];
                    if (offset > std::numeric_limits<uint16_t>::max()) parts = false;
                    far_quarters(out, g, block).starts[p - 1] = uint16_t(offset);
                }
                Box3 part = empty_box();
                const size_t part_first = next;
                for (; next < quads.size() && quads[next].part == block * far_block_parts + p; ++next) {
                    const Quad& quad = quads[next];
                    std::copy(quad.index.begin(), quad.index.end(), indices.begin() + at);
                    at += 6;
                    for (size_t c = 0; c < 3; ++c) {
                        part.min[c] = std::min(part.min[c], quad.box.min[c]);
                        part.max[c] = std::max(part.max[c], quad.box.max[c]);
                    }
                }
                for (size_t c = 0; c < 3; ++c) {
                    boxes[block].min[c] = std::min(boxes[block].min[c], part.min[c]);
                    boxes[block].max[c] = std::max(boxes[block].max[c], part.max[c]);
                }
                if (part.min[0] <= part.max[0]) {
                    const std::array<double, 3> origin = quarter_origin(mesh.key);
                    FarPartBox& kept = far_quarters(out, g, block).boxes[p];
                    for (size_t c = 0; c < 3; ++c) {
                        const double lo = std::floor(double(part.min[c]) - origin[c]);
                        const double hi = std::ceil(double(part.max[c]) - origin[c]);
                        // Not a number or beyond the integers: the tile keeps no quarters.
                        if (!(lo >= -32768.0 && hi <= 32767.0)) parts = false;
                        kept.min[c] = int16_t(std::clamp(lo, -32768.0, 32767.0));
                        kept.max[c] = int16_t(std::clamp(hi, -32768.0, 32767.0));
                    }
                    // The lower half's top: the highest of its quads, the last of them.
                    const size_t half = (next - part_first) / 2;
                    if (half > 0 && by_top && p != far_tree_part) {
                        const double top =
                            std::ceil(double(quads[part_first + half - 1].box.max[1]) - origin[1]);
                        const double over = top - double(kept.min[1]);
                        if (over >= 0.0 && over < double(far_no_low_top)) {
                            FarBlockQuarters& q = far_quarters(out, g, block);
                            q.low_tops[p] = uint8_t(over);
                            // The quarter's and three quarters' tops, as steps rounded up.
                            const size_t n = next - part_first;
                            const auto steps = [&](size_t cut, double floor, double room) -> uint32_t {
                                if (n * cut / far_part_cuts == n * (cut - 1) / far_part_cuts)
                                    return far_no_step;
                                if (n * cut / far_part_cuts == n * (cut + 1) / far_part_cuts)
                                    return far_no_step;
                                const double cut_top = std::ceil(
                                    double(quads[part_first + n * cut / far_part_cuts - 1].box.max[1]) -
                                    origin[1]);
                                const double step = std::max(1.0, std::ceil(room / double(far_no_step)));
                                const double v = std::ceil(std::max(0.0, cut_top - floor) / step);
                                return v >= double(far_no_step) || v * step >= room ? far_no_step
                                                                                    : uint32_t(v);
                            };
                            const double half_top = double(kept.min[1]) + over;
                            const uint32_t low = steps(1, double(kept.min[1]), over);
                            const uint32_t high = steps(3, half_top, double(kept.max[1]) - half_top);
                            q.step_tops[p] = uint8_t(low | high << 4);
                        }
                    }
                }
            }
        }
        starts[far_block_count] = at;
    }
    out.present = true;
    if (!parts) {
        out.quarters = {};
        return out;
    }
    // The solid boxes: each tree box, and after one that stands on the box before it (their
    // footprints overlapping, its bottom within the other's height) the column of the footprints'
    // overlap from the lower bottom to the upper top, which the two fill between them. A box of
    // the column's that the column holds (a trunk as wide as its crown's column) adds nothing.
    std::vector<std::pair<size_t, Box3>> solids;
    auto add_solid = [&](const Box3& b) {
        if (!(b.min[0] < b.max[0] && b.min[1] < b.max[1] && b.min[2] < b.max[2])) return;
        const size_t bx = quarter((b.min[0] + b.max[0]) / 2.0f, x0) / far_ground_split;
        const size_t bz = quarter((b.min[2] + b.max[2]) / 2.0f, z0) / far_ground_split;
        solids.emplace_back(bz * far_block_side + bx, b);
    };
    const auto holds = [](const Box3& outer, const Box3& inner) {
        for (size_t c = 0; c < 3; ++c)
            if (inner.min[c] < outer.min[c] || inner.max[c] > outer.max[c]) return false;
        return true;
    };
    Box3 column = empty_box();
    size_t column_first = 0;  // the first solid of the column's boxes
    for (size_t t = 0; t < tree_boxes.size(); ++t) {
        const Box3& b = tree_boxes[t];
        const Box3 below = t > 0 ? column : empty_box();
        Box3 joined{{std::max(below.min[0], b.min[0]), below.min[1], std::max(below.min[2], b.min[2])},
                    {std::min(below.max[0], b.max[0]), b.max[1], std::min(below.max[2], b.max[2])}};
        const bool stands = t > 0 && b.min[1] >= below.min[1] && b.min[1] <= below.max[1] &&
                            b.max[1] > below.max[1] && joined.min[0] < joined.max[0] &&
                            joined.min[2] < joined.max[2];
        if (!stands) column_first = solids.size();
        add_solid(b);
        if (stands) {
            solids.erase(std::remove_if(solids.begin() + ptrdiff_t(column_first), solids.end(),
                                        [&](const auto& s) { return holds(joined, s.second); }),
                         solids.end());
            add_solid(joined);
        }
        column = stands ? joined : b;
    }
    std::stable_sort(solids.begin(), solids.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (solids.size() > std::numeric_limits<uint16_t>::max()) return out;
    const std::array<double, 3> origin = quarter_origin(mesh.key);
    out.solids.reserve(solids.size());
    size_t next = 0;
    for (size_t k = 0; k < far_block_count; ++k) {
        out.solid_starts[k] = uint16_t(out.solids.size());
        for (; next < solids.size() && solids[next].first == k; ++next) {
            const Box3& b = solids[next].second;
            FarPartBox kept;
            bool fits = true;
            for (size_t c = 0; c < 3; ++c) {
                // Inward: the box kept lies inside the solid.
                const double lo = std::ceil(double(b.min[c]) - origin[c]);
                const double hi = std::floor(double(b.max[c]) - origin[c]);
                fits = fits && lo >= -32768.0 && hi <= 32767.0 && lo < hi;
                kept.min[c] = int16_t(std::clamp(lo, -32768.0, 32767.0));
                kept.max[c] = int16_t(std::clamp(hi, -32768.0, 32767.0));
            }
            if (fits) out.solids.push_back(kept);
        }
    }
    out.solid_starts[far_block_count] = uint16_t(out.solids.size());
    return out;
}

FarSolidBox far_solid_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t i) {
    const std::array<double, 3> origin = quarter_origin(key);
    const FarPartBox& b = blocks.solids[i];
    FarSolidBox out;
    // Rounded inward where the world's floats cannot hold the bound.
    for (size_t c = 0; c < 3; ++c) {
        const double lo = origin[c] + b.min[c], hi = origin[c] + b.max[c];
        out.min[c] = float(lo);
        out.max[c] = float(hi);
        if (double(out.min[c]) < lo) out.min[c] = std::nextafter(out.min[c], INFINITY);
        if (double(out.max[c]) > hi) out.max[c] = std::nextafter(out.max[c], -INFINITY);
    }
    return out;
}

std::pair<uint32_t, uint32_t> far_part_range(const FarTileBlocks& blocks, size_t group, size_t block,
                                             size_t part) {
    const uint32_t first = blocks.starts[group][block];
    const auto& offsets = far_quarters(blocks, group, block).starts;
    return {part == 0 ? first : first + offsets[part - 1],
            part + 1 == far_block_parts ? blocks.starts[group][block + 1] : first + offsets[part]};
}

size_t far_filled_parts(const FarTileBlocks& blocks, size_t group, size_t block) {
    size_t n = 0;
    for (size_t p = 0; p < far_block_parts; ++p) {
        const auto [first, end] = far_part_range(blocks, group, block, p);
        n += first != end ? 1 : 0;
    }
    return n;
}

Box3 far_part_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group, size_t block,
                  size_t part) {
    const std::array<double, 3> origin = quarter_origin(key);
    const FarPartBox& p = far_quarters(blocks, group, block).boxes[part];
    // Rounded outward where the world's floats cannot hold the bound.
    Box3 out;
    for (size_t c = 0; c < 3; ++c) {
        const double lo = origin[c] + p.min[c], hi = origin[c] + p.max[c];
        out.min[c] = float(lo);
        out.max[c] = float(hi);
        if (double(out.min[c]) > lo) out.min[c] = std::nextafter(out.min[c], -INFINITY);
        if (double(out.max[c]) < hi) out.max[c] = std::nextafter(out.max[c], INFINITY);
    }
    return out;
}

std::optional<Box3> far_part_low_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group,
                                     size_t block, size_t part) {
    const FarBlockQuarters& q = far_quarters(blocks, group, block);
    if (part >= far_block_quarters || q.low_tops[part] == far_no_low_top) return std::nullopt;
    Box3 out = far_part_box(blocks, key, group, block, part);
    const FarPartBox& p = q.boxes[part];
    const double hi =
        quarter_origin(key)[1] + double(std::min(int32_t{p.min[1]} + q.low_tops[part], int32_t{p.max[1]}));
    // Rounded up where the world's floats cannot hold the top.
    out.max[1] = float(hi);
    if (double(out.max[1]) < hi) out.max[1] = std::nextafter(out.max[1], INFINITY);
    return out;
}

std::optional<Box3> far_part_cut_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group,
                                     size_t block, size_t part, size_t cut) {
    if (cut == 2) return far_part_low_box(blocks, key, group, block, part);
    const FarBlockQuarters& q = far_quarters(blocks, group, block);
    if ((cut != 1 && cut != 3) || part >= far_block_quarters || q.low_tops[part] == far_no_low_top)
        return std::nullopt;
    const uint32_t v = cut == 1 ? q.step_tops[part] & 0xfu : uint32_t(q.step_tops[part]) >> 4;
    if (v == far_no_step) return std::nullopt;
    const FarPartBox& p = q.boxes[part];
    const int32_t floor = cut == 1 ? int32_t{p.min[1]} : int32_t{p.min[1]} + q.low_tops[part];
    const int32_t room = cut == 1 ? int32_t{q.low_tops[part]} : int32_t{p.max[1]} - floor;
    const int32_t step = std::max<int32_t>(1, (room + far_no_step - 1) / far_no_step);
    Box3 out = far_part_box(blocks, key, group, block, part);
    const double hi = quarter_origin(key)[1] + double(std::min(floor + int32_t(v) * step, int32_t{p.max[1]}));
    out.max[1] = float(hi);
    if (double(out.max[1]) < hi) out.max[1] = std::nextafter(out.max[1], INFINITY);
    return out;
}

bool far_box_under_cover(const Box3& box, int32_t focus_cx, int32_t focus_cz, int32_t cover_radius) {
    if (cover_radius < 0 || box.min[0] > box.max[0]) return false;
    // Walls are judged a quarter block behind their face; a little more keeps interpolated
    // positions on the box edge inside.
    constexpr float margin = 0.3f;
    auto farthest = [](float lo, float hi, int32_t focus) {
        const auto a = int64_t(std::floor((lo - margin) / 24.0f)) - focus;
        const auto b = int64_t(std::floor((hi + margin) / 24.0f)) - focus;
        return std::max(std::abs(a), std::abs(b));
    };
    const int64_t dx = farthest(box.min[0], box.max[0], focus_cx);
    const int64_t dz = farthest(box.min[2], box.max[2], focus_cz);
    return in_cover(dx, dz, cover_radius);
}

bool far_group_under_cover(const Box3& box, size_t group, int32_t focus_cx, int32_t focus_cz,
                           int32_t cover_radius) {
    if (cover_radius < 0 || box.min[0] > box.max[0]) return false;
    // The judged point moves against the face's normal; a hundredth of a block inside the box
    // keeps its edges on a border with the chunk they bound.
    constexpr std::array<std::array<float, 2>, 7> behind{{{0.25f, 0.0f},
                                                          {-0.25f, 0.0f},
                                                          {0.0f, 0.0f},
                                                          {0.0f, 0.0f},
                                                          {0.0f, 0.25f},
                                                          {0.0f, -0.25f},
                                                          {0.0f, 0.0f}}};
    const auto& shift = behind[std::min(group, behind.size() - 1)];
    auto chunks = [](float lo, float hi, float by) {
        const float a = lo + by + 0.01f, b = hi + by - 0.01f;
        const float mid = (lo + hi) / 2.0f + by;
        return a <= b ? std::pair{int64_t(std::floor(a / 24.0f)), int64_t(std::floor(b / 24.0f))}
                      : std::pair{int64_t(std::floor(mid / 24.0f)), int64_t(std::floor(mid / 24.0f))};
    };
    const auto [x0, x1] = chunks(box.min[0], box.max[0], shift[0]);
    const auto [z0, z1] = chunks(box.min[2], box.max[2], shift[1]);
    const int64_t dx = std::max(std::abs(x0 - focus_cx), std::abs(x1 - focus_cx));
    const int64_t dz = std::max(std::abs(z0 - focus_cz), std::abs(z1 - focus_cz));
    return in_cover(dx, dz, cover_radius);
}

bool far_block_shows(const FarTileBlocks& blocks, size_t group, size_t block, const std::array<float, 3>& eye,
                     const FarBlockView& view) {
    if (blocks.starts[group][block + 1] == blocks.starts[group][block]) return false;
    const Box3& box = blocks.boxes[group][block];
    // Bending lowers the far vertices: a top above the eye may come to face it.
    const Box3 dropped = far_dropped_box(box, eye, view.curvature);
    if (view.hidden && (((*view.hidden)[group] >> block) & 1u) != 0) return false;
    return far_group_faces(group, dropped, eye) && frustum_has_box(view.frustum, dropped) &&
           !far_group_under_cover(box, group, view.focus_cx, view.focus_cz, view.cover_radius);
}

std::array<FarBlockMask, 7> far_hidden_blocks(const FarTileBlocks& blocks, const FarHorizonView& horizon,
                                              const FarBlockView* shown,
                                              std::array<FarBlockMask, 7>* judged) {
    std::array<FarBlockMask, 7> out{};
    if (judged) *judged = {};
    if (!blocks.present) return out;
    FarBlockView open;
    if (shown) {
        open = *shown;
        open.hidden = nullptr;
        open.cover_radius = -1;
    }
    for (size_t g = 0; g < 7; ++g)
        for (size_t k = 0; k < far_block_count; ++k) {
            const Box3& box = blocks.boxes[g][k];
            if (blocks.starts[g][k + 1] == blocks.starts[g][k] || !(box.min[0] <= box.max[0])) continue;
            if (shown && !far_block_shows(blocks, g, k, horizon.eye, open)) continue;
            if (judged) (*judged)[g] |= FarBlockMask{1} << k;
            if (horizon.hides(box.min, box.max)) out[g] |= FarBlockMask{1} << k;
        }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> far_block_draws(
    const FarTileBlocks& blocks, size_t first_group, size_t last_group,
    const std::array<std::array<bool, far_block_count>, 7>& shows,
    const std::array<FarPartMask, 7>* hidden_parts) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto add = [&](uint32_t first, uint32_t end) {
        if (end == first) return;
        if (!out.empty() && out.back().first + out.back().second == first)
            out.back().second += end - first;
        else
            out.emplace_back(first, end - first);
    };
    const bool by_parts = hidden_parts && far_has_quarters(blocks);
    for (size_t g = first_group; g <= last_group; ++g)
        for (size_t k = 0; k < far_block_count; ++k) {
            if (!shows[g][k]) continue;
            // The block's four bits of the mask.
            const uint64_t hidden = by_parts ? far_block_part_bits((*hidden_parts)[g], k) : 0;
            const uint64_t lows = by_parts ? far_block_low_bits((*hidden_parts)[g], k) |
                                                 far_block_step_bits((*hidden_parts)[g], k)
                                           : 0;
            if (hidden == 0 && lows == 0) {
                add(blocks.starts[g][k], blocks.starts[g][k + 1]);
                continue;
            }
            for (size_t p = 0; p < far_block_parts; ++p)
                if (((hidden >> p) & 1u) == 0) {
                    const auto [first, end] = far_part_range(blocks, g, k, p);
                    add(far_part_cut_start(first, end, far_part_cut((*hidden_parts)[g], k, p)), end);
                }
        }
    return out;
}

std::vector<FarLightCluster> far_light_clusters(const FarSwap& swap) {
    std::vector<world::FarVoxelKey> keys(swap.front.begin(), swap.front.end());
    std::sort(keys.begin(), keys.end());
    std::vector<FarLightCluster> out;
    for (const world::FarVoxelKey& key : keys) {
        const auto it = swap.resident.find(key);
        if (it == swap.resident.end()) continue;
        for (const world::FarVoxelLavaPool& pool : it->second.lava_pools)
            out.push_back(
                {{pool.x, pool.y, pool.z}, pool.radius, std::max<uint32_t>(1, (pool.area + 63) / 64)});
        for (const world::FarVoxelLampCluster& lamps : it->second.lamp_clusters)
            out.push_back({{lamps.x, lamps.y, lamps.z}, lamps.radius, lamps.count});
    }
    return out;
}

std::array<bool, 6> far_faces_visible(const FarTileGpu& t, const std::array<float, 3>& e) {
    return {e[0] <= t.bounds_max[0], e[0] >= t.bounds_min[0], e[1] <= t.bounds_max[1],
            e[1] >= t.bounds_min[1], e[2] <= t.bounds_max[2], e[2] >= t.bounds_min[2]};
}

std::vector<std::pair<uint32_t, uint32_t>> far_face_draws(const std::array<uint32_t, 7>& face_starts,
                                                          const std::array<bool, 6>& visible) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t k = 0; k < 6;) {
        if (!visible[k]) {
            ++k;
            continue;
        }
        size_t m = k;
        while (m + 1 < 6 && visible[m + 1])
            ++m;
        const uint32_t count = face_starts[m + 1] - face_starts[k];
        if (count > 0) out.emplace_back(face_starts[k], count);
        k = m + 1;
    }
    return out;
}

namespace {

// The showing blocks of every group of a tile.
std::array<std::array<bool, far_block_count>, 7> far_showing_blocks(const FarTileBlocks& blocks,
                                                                    const std::array<float, 3>& eye,
                                                                    const FarBlockView& view) {
    std::array<std::array<bool, far_block_count>, 7> shows{};
    for (size_t g = 0; g < 7; ++g)
        for (size_t k = 0; k < far_block_count; ++k)
            shows[g][k] = far_block_shows(blocks, g, k, eye, view);
    return shows;
}

}  // namespace

void record_far_runs(VkCommandBuffer cmd, std::span<const std::pair<uint32_t, uint32_t>> runs,
                     PFN_vkCmdDrawMultiIndexedEXT multi) {
    if (multi != nullptr && runs.size() > 1) {
        // Every device with the extension takes 1,024 draws in one call; longer lists (the horizon
        // mesh's blocks, never a far tile's) go in several.
        constexpr size_t kMultiDrawCount = 1024;
        std::vector<VkMultiDrawIndexedInfoEXT> info;
        info.reserve(std::min(runs.size(), kMultiDrawCount));
        for (size_t i = 0; i < runs.size(); i += kMultiDrawCount) {
            info.clear();
            for (size_t k = i; k < std::min(runs.size(), i + kMultiDrawCount); ++k)
                info.push_back({runs[k].first, runs[k].second, 0});
            multi(cmd, uint32_t(info.size()), info.data(), 1, 0, sizeof(VkMultiDrawIndexedInfoEXT), nullptr);
        }
        return;
    }
    for (const auto& [first, count] : runs)
        vkCmdDrawIndexed(cmd, count, 1, first, 0, 0);
}

std::vector<std::pair<uint32_t, uint32_t>> far_seam_draws(std::span<const world::FarSeamRun> runs,
                                                          const std::array<bool, 6>& visible,
                                                          int32_t focus_cx, int32_t focus_cz,
                                                          int32_t cover_radius) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    if (cover_radius < 0) return out;
    auto covered = [&](int32_t cx, int32_t cz) {
        return in_cover(int64_t(cx) - focus_cx, int64_t(cz) - focus_cz, cover_radius);
    };
    constexpr std::array<std::array<int32_t, 2>, 4> offsets{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    constexpr std::array<size_t, 4> face_of_side{0, 1, 4, 5};
    for (const world::FarSeamRun& run : runs) {
        if (run.side > 3 || run.range.count == 0 || !visible[face_of_side[run.side]]) continue;
        if (covered(run.chunk_x, run.chunk_z) ||
            !covered(run.chunk_x + offsets[run.side][0], run.chunk_z + offsets[run.side][1]))
            continue;
        if (!out.empty() && out.back().first + out.back().second == run.range.start)
            out.back().second += run.range.count;
        else
            out.emplace_back(run.range.start, run.range.count);
    }
    return out;
}

namespace {

uint64_t triangles_of(std::span<const std::pair<uint32_t, uint32_t>> runs) {
    uint64_t triangles = 0;
    for (const auto& run : runs)
        triangles += run.second / 3;
    return triangles;
}

}  // namespace

FarTileDrawn draw_far_voxel_tile(VkCommandBuffer cmd, const FarSwap& swap, const world::FarVoxelKey& key,
                                 const std::array<float, 3>& eye, const FarBlockView* view,
                                 PFN_vkCmdDrawMultiIndexedEXT multi) {
    auto it = swap.resident.find(key);
    if (it == swap.resident.end()) return {};
    const FarTileGpu& t = it->second;
    const auto visible = far_faces_visible(t, eye);
    const VkBuffer buffer = t.buffer.buffer;
    const VkDeviceSize zero = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &zero);
    vkCmdBindIndexBuffer(cmd, buffer, t.index_offset, static_cast<VkIndexType>(t.index_type));
    FarTileDrawn drawn;
    const bool by_blocks = view && t.blocks.present;
    const auto shows = by_blocks ? far_showing_blocks(t.blocks, eye, *view)
                                 : std::array<std::array<bool, far_block_count>, 7>{};
    auto draws = by_blocks ? far_block_draws(t.blocks, 0, 5, shows, view->hidden_parts)
                           : far_face_draws(t.face_starts, visible);
    drawn.main = triangles_of(draws);
    constexpr std::array<std::array<int32_t, 2>, 4> offsets{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    constexpr std::array<size_t, 4> face_of_side{0, 1, 4, 5};
    for (size_t side = 0; side < 4; ++side) {
        const world::IndexRange& r = t.skirt_ranges[side];
        if (r.count == 0 || !visible[face_of_side[side]]) continue;
        if (view && ((view->hidden_skirts >> side) & 1u) != 0) continue;
        const world::FarVoxelKey next{key.lod, key.x + offsets[side][0], key.z + offsets[side][1]};
        if (!swap.front.empty() && swap.front.contains(next)) continue;
        draws.emplace_back(r.start, r.count);
        drawn.skirts += r.count / 3;
    }
    if (view) {
        const auto seams =
            far_seam_draws(t.seam_runs, visible, view->focus_cx, view->focus_cz, view->cover_radius);
        drawn.seams = triangles_of(seams);
        draws.insert(draws.end(), seams.begin(), seams.end());
    }
    // The water follows in the same list: same pipeline, same buffer, the same order as a draw of
    // its own, and the per-draw work is paid once.
    std::vector<std::pair<uint32_t, uint32_t>> water;
    if (by_blocks)
        water = far_block_draws(t.blocks, far_water_group, far_water_group, shows, view->hidden_parts);
    else if (t.water_range.count > 0)
        water.emplace_back(t.water_range.start, t.water_range.count);
    drawn.water = triangles_of(water);
    draws.insert(draws.end(), water.begin(), water.end());
    record_far_runs(cmd, draws, multi);
    return drawn;
}

uint32_t far_fade_bits(uint16_t frames_left, bool fade_out) {
    const float gone =
        float(far_fade_frames - std::min(frames_left, far_fade_frames)) / float(far_fade_frames);
    const auto level = static_cast<uint32_t>(std::round(std::clamp(1.0f - gone, 0.0f, 1.0f) * 254.0f));
    return (level + 1) << 8 | (fade_out ? 1u << 16 : 0u);
}

bool far_box_beyond_cover(const Box3& box, int32_t focus_cx, int32_t focus_cz, int32_t cover_radius) {
    if (cover_radius < 0) return true;
    // A margin of a hundredth of a block keeps interpolated positions on a box edge inside.
    const float x0 = box.min[0] - 0.01f, x1 = box.max[0] + 0.01f;
    const float z0 = box.min[2] - 0.01f, z1 = box.max[2] + 0.01f;
    // The chunk of the box nearest the focus chunk, as the fragments find their chunk.
    auto nearest = [](float lo, float hi, int32_t focus) {
        const auto a = int64_t(std::floor(lo / 24.0f)), b = int64_t(std::floor(hi / 24.0f));
        return std::clamp<int64_t>(focus, a, b) - focus;
    };
    const int64_t dx = nearest(x0, x1, focus_cx), dz = nearest(z0, z1, focus_cz);
    return !in_cover(dx, dz, cover_radius);
}

bool far_tile_beyond_cover(const FarTileGpu& tile, const world::FarVoxelKey& key, int32_t focus_cx,
                           int32_t focus_cz, int32_t cover_radius) {
    const float size = float(64 << key.lod);
    Box3 box{tile.bounds_min, tile.bounds_max};
    box.min[0] = std::min(box.min[0], float(key.x) * size);
    box.max[0] = std::max(box.max[0], float(key.x) * size + size);
    box.min[2] = std::min(box.min[2], float(key.z) * size);
    box.max[2] = std::max(box.max[2], float(key.z) * size + size);
    return far_box_beyond_cover(box, focus_cx, focus_cz, cover_radius);
}

std::array<bool, 6> far_faces_toward_light(const std::array<float, 3>& light) {
    std::array<bool, 6> out{};
    for (size_t axis = 0; axis < 3; ++axis) {
        out[2 * axis] = light[axis] <= 0.0f;
        out[2 * axis + 1] = light[axis] >= 0.0f;
    }
    return out;
}

std::pair<uint64_t, uint64_t> draw_far_voxel_shadows(VkCommandBuffer cmd, const FarSwap& swap,
                                                     const std::array<float, 3>& eye,
                                                     const std::array<float, 3>& light,
                                                     const FarBlockView& view,
                                                     PFN_vkCmdDrawMultiIndexedEXT multi) {
    uint64_t triangles = 0, draws = 0;
    const std::array<bool, 6> lit = far_faces_toward_light(light);
    for (const world::FarVoxelKey& key : swap.front) {
        if (swap.occluded.contains(key)) continue;
        auto it = swap.resident.find(key);
        if (it == swap.resident.end()) continue;
        const FarTileGpu& t = it->second;
        if (t.face_starts[6] == t.face_starts[0] || !far_tile_in_view(t, eye, view.curvature, view.frustum))
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        if (t.blocks.present) {
            std::array<std::array<bool, far_block_count>, 7> shows{};
            for (size_t g = 0; g < 6; ++g)
                for (size_t k = 0; k < far_block_count; ++k) {
                    const Box3& box = t.blocks.boxes[g][k];
                    shows[g][k] = lit[g] && t.blocks.starts[g][k + 1] != t.blocks.starts[g][k] &&
                                  frustum_has_box(view.frustum, far_dropped_box(box, eye, view.curvature)) &&
                                  !far_box_under_cover(box, view.focus_cx, view.focus_cz, view.cover_radius);
                }
            ranges = far_block_draws(t.blocks, 0, 5, shows);
        } else {
            ranges = far_face_draws(t.face_starts, lit);
        }
        if (ranges.empty()) continue;
        const VkBuffer buffer = t.buffer.buffer;
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &zero);
        vkCmdBindIndexBuffer(cmd, buffer, t.index_offset, static_cast<VkIndexType>(t.index_type));
        for (const auto& run : ranges) {
            triangles += run.second / 3;
            ++draws;
        }
        record_far_runs(cmd, ranges, multi);
    }
    return {triangles, draws};
}

uint64_t far_casters_near(const FarSwap& swap, float x, float z, float reach) {
    // Order-free: a sum of the keys' hashes.
    uint64_t sum = 0;
    for (const world::FarVoxelKey& key : swap.front) {
        if (!swap.resident.contains(key)) continue;
        const auto sq = far_key_square(key);
        const float dx = std::max({float(sq[0]) - x, 0.0f, x - float(sq[2])});
        const float dz = std::max({float(sq[1]) - z, 0.0f, z - float(sq[3])});
        // The buffer tells a tile rebuilt under the same key.
        const auto buffer = reinterpret_cast<uintptr_t>(swap.resident.at(key).buffer.buffer);
        if (dx * dx + dz * dz <= reach * reach) sum += absl::HashOf(key, buffer) | 1u;
    }
    return sum;
}

std::vector<FarGroundSquare> near_ground_squares(const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                                 int32_t focus_cx, int32_t focus_cz, int32_t cover_radius) {
    std::vector<FarGroundSquare> out;
    if (cover_radius < 0) return out;
    for (const auto& [key, chunk] : chunks) {
        if (!in_cover(int64_t(key.cx) - focus_cx, int64_t(key.cz) - focus_cz, cover_radius)) continue;
        for (size_t c = 0; c < chunk.opaque_tops.size(); ++c) {
            if (!(chunk.opaque_tops[c] > kNoOpaqueTop)) continue;
            const float x0 = float(int64_t(key.cx) * world::kChunkSize + int64_t(c % 3) * kOpaqueCellSide);
            const float z0 = float(int64_t(key.cz) * world::kChunkSize + int64_t(c / 3) * kOpaqueCellSide);
            out.push_back(
                {x0, z0, x0 + float(kOpaqueCellSide), z0 + float(kOpaqueCellSide), chunk.opaque_tops[c]});
        }
    }
    return out;
}

void block_ground_squares(const FarTileBlocks& blocks, const world::FarVoxelKey& key,
                          const std::array<float, 3>& eye, float curvature,
                          const std::array<glm::vec4, 6>& frustum, const FarCover& cover,
                          std::vector<FarGroundSquare>& out) {
    if (!blocks.present) return;
    const float size = float(int64_t{64} << key.lod), side = size / float(far_block_side);
    const float x0 = float(key.x) * size, z0 = float(key.z) * size;
    auto add = [&](float sx, float sz, float s, float top) {
        const Box3 square{{sx, top, sz}, {sx + s, top, sz + s}};
        // Under the cover the near chunks draw the ground instead, not always as high.
        if (!far_box_beyond_cover(square, cover.focus_cx, cover.focus_cz, cover.radius) ||
            !frustum_has_box(frustum, far_dropped_box(square, eye, curvature)))
            return;
        out.push_back({sx, sz, sx + s, sz + s, top});
    };
    const float part_side = side / float(far_ground_split);
    for (size_t k = 0; k < far_block_count; ++k) {
        const float top = blocks.ground[k];
        const float bx = x0 + float(k % far_block_side) * side, bz = z0 + float(k / far_block_side) * side;
        if (top > far_no_top) add(bx, bz, side, top);
        // Each part that rises above the block's lowest hides up to its own height; the block's
        // square still hides the whole bins its parts each cover only in part.
        const auto& parts = blocks.part_ground[k];
        for (size_t p = 0; p < parts.size(); ++p)
            if (parts[p] > top)
                add(bx + float(p % far_ground_split) * part_side,
                    bz + float(p / far_ground_split) * part_side, part_side, parts[p]);
    }
}

void hide_blocks_behind_blocks(
    FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye, float curvature,
    const std::array<glm::vec4, 6>& frustum, std::span<const FarGroundSquare> ground, const FarCover& cover,
    const absl::flat_hash_map<world::FarVoxelKey, std::array<FarBlockMask, 7>>* judged) {
    // The near ground's occluders are those the plan's first walk made; the blocks' squares are
    // made for this walk alone.
    std::vector<FarGroundSquare> squares;
    // A fading tile shows only some of its pixels: it hides nothing.
    for (const world::FarVoxelKey& key : plan.plain) {
        const auto it = swap.resident.find(key);
        if (it != swap.resident.end())
            block_ground_squares(it->second.blocks, key, eye, curvature, frustum, cover, squares);
    }
    FarBlockView shown;
    shown.frustum = frustum;
    shown.curvature = curvature;
    shown.focus_cx = cover.focus_cx;
    shown.focus_cz = cover.focus_cz;
    shown.cover_radius = cover.radius;
    constexpr uint32_t no_plain = std::numeric_limits<uint32_t>::max();
    // A block of a group, or with group 7 the skirt of side `block`.
    struct Part {
        world::FarVoxelKey key;
        uint8_t group;
        uint8_t block;
        // The tile's blocks, and the highest of its water (what lies under it shows only through
        // the cracks between the surface's quads, which the ground squares take as whole).
        const FarTileBlocks* blocks = nullptr;
        float water = far_no_top;
        // The tile's place among those drawn whole, whose solid boxes hide what lies behind
        // them; none for a fading tile.
        uint32_t plain = no_plain;
    };
    constexpr uint8_t skirt_part = 7;
    std::vector<Part> parts;
    // By plain tile, the blocks whose solid boxes the walk has taken.
    std::vector<FarBlockMask> solids_taken(plan.plain.size(), 0);
    std::vector<FarTileCandidate> candidates;
    auto judge = [&](const world::FarVoxelKey& key, uint32_t plain) {
        const auto it = swap.resident.find(key);
        if (it == swap.resident.end()) return;
        for (size_t side = 0; side < 4; ++side) {
            const Box3& box = it->second.skirt_boxes[side];
            if (it->second.skirt_ranges[side].count == 0 || !(box.min[0] <= box.max[0]) ||
                far_box_under_cover(box, cover.focus_cx, cover.focus_cz, cover.radius))
                continue;
            candidates.push_back({{0, int32_t(parts.size()), 0}, box.min, box.max, far_no_top});
            parts.push_back({key, skirt_part, uint8_t(side)});
        }
        if (!it->second.blocks.present) return;
        const FarTileBlocks& blocks = it->second.blocks;
        float water = far_no_top;
        for (size_t k = 0; k < far_block_count; ++k)
            if (blocks.starts[far_water_group][k + 1] != blocks.starts[far_water_group][k])
                water = std::max(water, blocks.boxes[far_water_group][k].max[1]);
        const auto known = plan.hidden_blocks.find(key);
        shown.hidden = known == plan.hidden_blocks.end() ? nullptr : &known->second;
        const std::array<FarBlockMask, 7>* seen = nullptr;
        if (judged)
            if (const auto it = judged->find(key); it != judged->end()) seen = &it->second;
        if (seen) {
            for (size_t g = 0; g < 7; ++g)
                for (FarBlockMask left = (*seen)[g] & ~(shown.hidden ? (*shown.hidden)[g] : 0); left;
                     left &= left - 1) {
                    const auto k = size_t(std::countr_zero(left));
                    const Box3& box = blocks.boxes[g][k];
                    if (far_box_under_cover(box, cover.focus_cx, cover.focus_cz, cover.radius)) continue;
                    candidates.push_back({{0, int32_t(parts.size()), 0}, box.min, box.max, far_no_top});
                    parts.push_back({key, uint8_t(g), uint8_t(k), &blocks, water, plain});
                }
            return;
        }
        for (size_t g = 0; g < 7; ++g)
            for (size_t k = 0; k < far_block_count; ++k) {
                if (!far_block_shows(blocks, g, k, eye, shown)) continue;
                const Box3& box = blocks.boxes[g][k];
                candidates.push_back({{0, int32_t(parts.size()), 0}, box.min, box.max, far_no_top});
                parts.push_back({key, uint8_t(g), uint8_t(k), &blocks, water, plain});
            }
    };
    for (size_t i = 0; i < plan.plain.size(); ++i)
        judge(plan.plain[i], uint32_t(i));
    for (const auto& fading : plan.fading)
        judge(fading.first, no_plain);
    // One walk: a block shown at its turn has its quarters judged by the horizon of that turn
    // (what lies nearer than the block hides them; the quarters' own distances would let a little
    // more in).
    std::vector<uint8_t> behind(parts.size(), 1);
    // The trees of a block drawn whole hide what lies behind them once their faces show (a box
    // hidden already hides nothing more). Under the cover their fragments are cut.
    const auto take_solids = [&](const Part& p, const FarHorizonView& horizon) {
        if (p.plain == no_plain || !horizon.solids) return;
        FarBlockMask& taken = solids_taken[p.plain];
        if (((taken >> p.block) & 1u) != 0) return;
        taken |= FarBlockMask{1} << p.block;
        for (size_t s = p.blocks->solid_starts[p.block]; s < p.blocks->solid_starts[p.block + 1]; ++s) {
            const FarSolidBox box = far_solid_box(*p.blocks, p.key, s);
            if (far_box_beyond_cover({box.min, box.max}, cover.focus_cx, cover.focus_cz, cover.radius))
                horizon.solids->push_back(box);
        }
    };
    const auto judge_quarters = [&](const FarTileCandidate& c, const FarHorizonView& horizon) {
        const size_t i = size_t(c.key.x);
        behind[i] = 0;
        const Part& p = parts[i];
        if (p.group == skirt_part || !far_has_quarters(*p.blocks)) return;
        // Of a block with one part the block's own test judged the part.
        const bool whole = far_filled_parts(*p.blocks, p.group, p.block) < 2;
        // Quarters no higher than the tile's water are left to their block's own test.
        const float water = p.group == far_water_group ? far_no_top : p.water;
        uint64_t hidden = 0;
        std::array<uint8_t, far_block_parts> cuts{};
        bool any_cut = false;
        size_t left = 0;
        for (size_t q = 0; q < far_block_parts; ++q) {
            const auto [first, end] = far_part_range(*p.blocks, p.group, p.block, q);
            if (first == end) continue;
            if (!whole) {
                const Box3 box = far_part_box(*p.blocks, p.key, p.group, p.block, q);
                if (box.max[1] > water && horizon.hides(box.min, box.max)) {
                    hidden |= uint64_t{1} << q;
                    continue;
                }
            }
            ++left;
            // Of a part that shows, its lower quads may not.
            cuts[q] = uint8_t(far_highest_hidden_cut(0, [&](size_t cut) {
                const auto low = far_part_cut_box(*p.blocks, p.key, p.group, p.block, q, cut);
                return low && low->max[1] > water && horizon.hides(low->min, low->max);
            }));
            any_cut = any_cut || cuts[q] != 0;
        }
        // A block whose every quarter with quads is hidden is left out as a block.
        if (left == 0) {
            behind[i] = 1;
        } else if (hidden != 0 || any_cut) {
            FarPartMask& mask = plan.hidden_parts[p.key][p.group];
            far_add_block_parts(mask, p.block, hidden);
            for (size_t q = 0; q < far_block_parts; ++q)
                if (cuts[q] != 0) far_add_part_cut(mask, p.block, q, cuts[q]);
        }
        if (((hidden >> far_tree_part) & 1u) == 0) take_solids(p, horizon);
    };
    if (!candidates.empty())
        cull_far_tiles_by_horizon(std::move(candidates), eye, curvature,
                                  std::numeric_limits<float>::infinity(), ground, judge_quarters, squares);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!behind[i]) continue;
        const Part& p = parts[i];
        if (p.group == skirt_part)
            plan.hidden_skirts[p.key] |= uint8_t(1u << p.block);
        else
            plan.hidden_blocks[p.key][p.group] |= FarBlockMask{1} << p.block;
    }
}

FarPassPlan plan_far_voxel_pass(FarSwap& swap, const std::array<float, 3>& eye, float curvature,
                                float near_radius, const std::array<glm::vec4, 6>& frustum,
                                std::span<const FarGroundSquare> ground,
                                const std::optional<FarCover>& cover) {
    FarPassPlan plan;
    swap.occluded.clear();
    const float covered = 0.9f * near_radius;
    auto farthest = [&](const FarTileGpu& t) {
        const float dx = std::max(std::fabs(eye[0] - t.bounds_min[0]), std::fabs(eye[0] - t.bounds_max[0]));
        const float dz = std::max(std::fabs(eye[2] - t.bounds_min[2]), std::fabs(eye[2] - t.bounds_max[2]));
        return std::sqrt(dx * dx + dz * dz);
    };
    auto in_view = [&](const FarTileGpu& t) { return far_tile_in_view(t, eye, curvature, frustum); };
    auto drawable = [](const FarTileGpu& t) { return t.face_starts[6] > 0 || t.water_range.count > 0; };
    std::vector<FarTileCandidate> candidates;
    for (const world::FarVoxelKey& key : swap.front) {
        auto it = swap.resident.find(key);
        if (it == swap.resident.end() || !drawable(it->second)) continue;
        const FarTileGpu& t = it->second;
        if (farthest(t) < covered) {
            swap.occluded.insert(key);
            continue;
        }
        if (!in_view(t)) continue;
        candidates.push_back({key, t.bounds_min, t.bounds_max, t.lowest_top});
    }
    // The tiles the near chunks' ground hides are not drawn, but they still cast their shadows:
    // only the tiles hidden behind other tiles join `occluded`, which the shadow pass skips. The
    // walk with the ground also names the hidden blocks of the tiles it keeps.
    absl::flat_hash_set<world::FarVoxelKey> behind_ground;
    FarBlockView shown;
    shown.frustum = frustum;
    shown.curvature = curvature;
    absl::flat_hash_map<world::FarVoxelKey, std::array<FarBlockMask, 7>> judged;
    const auto keep_blocks = [&](const FarTileCandidate& tile, const FarHorizonView& horizon) {
        const FarTileBlocks& blocks = swap.resident.at(tile.key).blocks;
        if (blocks.present)
            plan.hidden_blocks[tile.key] =
                far_hidden_blocks(blocks, horizon, &shown, cover ? &judged[tile.key] : nullptr);
    };
    for (const FarTileVisibility& v :
         cull_far_tiles_by_horizon(candidates, eye, curvature, near_radius, ground, keep_blocks))
        if (v.occluded) behind_ground.insert(v.tile.key);
    for (const FarTileVisibility& v :
         cull_far_tiles_by_horizon(std::move(candidates), eye, curvature, near_radius)) {
        if (v.occluded) {
            swap.occluded.insert(v.tile.key);
            continue;
        }
        if (behind_ground.contains(v.tile.key)) continue;
        auto fade = swap.fading.find(v.tile.key);
        if (fade != swap.fading.end() && !fade->second.fade_out)
            plan.fading.emplace_back(v.tile.key, far_fade_bits(fade->second.frames_left, false));
        else
            plan.plain.push_back(v.tile.key);
    }
    std::vector<std::pair<world::FarVoxelKey, uint32_t>> leaving;
    for (const auto& [key, fade] : swap.fading) {
        if (!fade.fade_out || swap.front.contains(key)) continue;
        auto it = swap.resident.find(key);
        if (it == swap.resident.end() || !drawable(it->second)) continue;
        if (farthest(it->second) < covered || !in_view(it->second)) continue;
        leaving.emplace_back(key, far_fade_bits(fade.frames_left, true));
    }
    // The fading map's order is the hash's: draw the leaving tiles in key order.
    std::sort(leaving.begin(), leaving.end());
    plan.fading.insert(plan.fading.end(), leaving.begin(), leaving.end());
    // The near ground has judged the blocks at their tile's turn already; in the blocks' walk it
    // joins the bands of the crowns and the blocks' ground beyond it.
    if (cover) hide_blocks_behind_blocks(plan, swap, eye, curvature, frustum, ground, *cover, &judged);
    swap.stats.occluded = swap.occluded.size();
    static std::atomic<uint64_t> walks{0};
    plan.walk = walks.fetch_add(1, std::memory_order_relaxed) + 1;
    return plan;
}

bool far_block_behind_land(const FarTileBlocks& blocks, size_t group, size_t block,
                           const std::array<float, 3>& eye, float curvature, const LandDepth& land) {
    Box3 box = far_dropped_box(blocks.boxes[group][block], eye, curvature);
    if (group == far_water_group) box.max[1] += 1.0f;
    return land_hides(land, box);
}

void hide_far_behind_land(FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye,
                          const FarBlockView& view, const LandDepth& land) {
    if (land.far.empty()) return;
    const auto tile_hidden = [&](const world::FarVoxelKey& key) {
        const auto it = swap.resident.find(key);
        if (it == swap.resident.end()) return false;
        Box3 box{it->second.bounds_min, it->second.bounds_max};
        box.max[1] += 1.0f;
        return land_hides(land, box);
    };
    std::erase_if(plan.plain, tile_hidden);
    std::erase_if(plan.fading, [&](const auto& tile) { return tile_hidden(tile.first); });
    // A block seen across fewer than four of the depth's tiles has its quarters on about the tiles
    // that left the block in sight: only larger ones have theirs judged (the depth's test is the dear
    // one). The picture's x scale of the view gives the tiles a block's size spans at its distance.
    const glm::mat4& m = land.view_projection;
    const float tiles_a_unit =
        std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]) * float(land.columns) / 2.0f;
    const auto spans_tiles = [&](const Box3& box) {
        float near = 0.0f, size = 0.0f;
        for (size_t c = 0; c < 3; ++c) {
            const float d = std::max({box.min[c] - eye[c], 0.0f, eye[c] - box.max[c]});
            near += d * d;
            size += (box.max[c] - box.min[c]) * (box.max[c] - box.min[c]);
        }
        return size * tiles_a_unit * tiles_a_unit >= 16.0f * near;
    };
    // Only the blocks that would be drawn are judged: the depth's test is the dear one.
    const auto cut_blocks = [&](const world::FarVoxelKey& key) {
        const auto it = swap.resident.find(key);
        if (it == swap.resident.end() || !it->second.blocks.present) return;
        const FarTileBlocks& blocks = it->second.blocks;
        FarBlockView shown = view;
        const auto known = plan.hidden_blocks.find(key);
        shown.hidden = known == plan.hidden_blocks.end() ? nullptr : &known->second;
        const auto known_parts = plan.hidden_parts.find(key);
        const std::array<FarPartMask, 7>* parts_hidden =
            known_parts == plan.hidden_parts.end() ? nullptr : &known_parts->second;
        std::array<FarBlockMask, 7> behind{};
        std::array<FarPartMask, 7> parts_behind{};
        bool any = false, any_part = false;
        for (size_t g = 0; g < 7; ++g)
            for (size_t k = 0; k < far_block_count; ++k) {
                if (!far_block_shows(blocks, g, k, eye, shown)) continue;
                if (far_block_behind_land(blocks, g, k, eye, view.curvature, land)) {
                    behind[g] |= FarBlockMask{1} << k;
                    any = true;
                    continue;
                }
                if (!far_has_quarters(blocks) || !spans_tiles(blocks.boxes[g][k])) continue;
                // The block shows: its quarters, each as its block would be judged (of a block with
                // one, the block's own test judged it), and of those that show their lower halves.
                const bool whole = far_filled_parts(blocks, g, k) < 2;
                size_t left = 0;
                uint64_t block_parts = 0;
                bool block_cuts = false;
                const auto land_hides_box = [&](const Box3& part) {
                    Box3 box = far_dropped_box(part, eye, view.curvature);
                    if (g == far_water_group) box.max[1] += 1.0f;
                    return land_hides(land, box);
                };
                for (size_t p = 0; p < far_block_parts; ++p) {
                    const auto [first, end] = far_part_range(blocks, g, k, p);
                    if (first == end || (parts_hidden && far_part_bit((*parts_hidden)[g], k, p))) continue;
                    if (!whole && land_hides_box(far_part_box(blocks, key, g, k, p))) {
                        block_parts |= uint64_t{1} << p;
                        continue;
                    }
                    ++left;
                    const size_t known = parts_hidden ? far_part_cut((*parts_hidden)[g], k, p) : 0;
                    const size_t cut = far_highest_hidden_cut(known, [&](size_t c) {
                        const auto low = far_part_cut_box(blocks, key, g, k, p, c);
                        return low && land_hides_box(*low);
                    });
                    if (cut != known) {
                        far_add_part_cut(parts_behind[g], k, p, cut);
                        block_cuts = true;
                    }
                }
                // Every quarter with quads hidden (now or before): the block is.
                if (left == 0) {
                    behind[g] |= FarBlockMask{1} << k;
                    any = true;
                    continue;
                }
                far_add_block_parts(parts_behind[g], k, block_parts);
                any_part = any_part || block_parts != 0 || block_cuts;
            }
        if (any) {
            auto& hidden = plan.hidden_blocks[key];
            for (size_t g = 0; g < 7; ++g)
                hidden[g] |= behind[g];
        }
        if (any_part) {
            auto& hidden = plan.hidden_parts[key];
            for (size_t g = 0; g < 7; ++g)
                far_merge_part_masks(hidden[g], parts_behind[g]);
        }
    };
    for (const world::FarVoxelKey& key : plan.plain)
        cut_blocks(key);
    for (const auto& tile : plan.fading)
        cut_blocks(tile.first);
}

namespace {

template <class T>
bool same_bits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

bool FarPlanInputs::operator==(const FarPlanInputs& o) const {
    // Bit for bit: a value that merely compares equal (−0 and 0) may still plan otherwise.
    return same_bits(eye, o.eye) && same_bits(curvature, o.curvature) &&
           same_bits(near_radius, o.near_radius) && same_bits(frustum, o.frustum) &&
           same_bits(ground, o.ground) && tiles == o.tiles && cover == o.cover;
}

FarPlanInputs far_plan_inputs(const FarSwap& swap, const std::array<float, 3>& eye, float curvature,
                              float near_radius, const std::array<glm::vec4, 6>& frustum,
                              std::span<const FarGroundSquare> ground, const std::optional<FarCover>& cover) {
    FarPlanInputs in{eye, curvature, near_radius, frustum, {ground.begin(), ground.end()}, {}, cover};
    auto serial = [&](const world::FarVoxelKey& key) {
        const auto it = swap.resident.find(key);
        return it == swap.resident.end() ? uint64_t{0} : it->second.serial;
    };
    in.tiles.reserve(swap.front.size() + swap.fading.size());
    for (const world::FarVoxelKey& key : swap.front)
        if (!swap.fading.contains(key)) in.tiles.emplace_back(key, serial(key), 0u, false);
    for (const auto& [key, fade] : swap.fading)
        in.tiles.emplace_back(key, serial(key), 1u + fade.frames_left, fade.fade_out);
    std::sort(in.tiles.begin(), in.tiles.end());
    return in;
}

FarPassPlan plan_far_voxel_pass_cached(FarPlanCache& cache, FarSwap& swap, const std::array<float, 3>& eye,
                                       float curvature, float near_radius,
                                       const std::array<glm::vec4, 6>& frustum,
                                       std::span<const FarGroundSquare> ground,
                                       const std::optional<FarCover>& cover) {
    FarPlanInputs in = far_plan_inputs(swap, eye, curvature, near_radius, frustum, ground, cover);
    auto& kept = cache.kept;
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.inputs && *k.inputs == in; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        ++cache.reuses;
        swap.occluded = kept.front().occluded;
        swap.stats.occluded = swap.occluded.size();
        return kept.front().plan;
    }
    // The plan handed back longest ago makes room.
    std::rotate(kept.begin(), kept.end() - 1, kept.end());
    FarPlanCache::Kept& k = kept.front();
    ++cache.walks;
    k.plan = plan_far_voxel_pass(swap, eye, curvature, near_radius, frustum, ground, cover);
    k.occluded = swap.occluded;
    k.inputs = std::move(in);
    return k.plan;
}

namespace {

// A sight line passes under a square's top only through the far land's surface, or through a hole
// where a tile is missing or dissolving: while the far land is incomplete or a tile fades, nothing
// is known to cover.
// The blocks of group g that hold quads.
FarBlockMask blocks_with(const FarTileBlocks& blocks, size_t g) {
    FarBlockMask out = 0;
    for (size_t k = 0; k < far_block_count; ++k)
        if (blocks.starts[g][k + 1] != blocks.starts[g][k]) out |= FarBlockMask{1} << k;
    return out;
}

bool far_land_whole(const FarPassPlan& plan, const FarSwap& swap) {
    return swap.final && swap.fading.empty() && plan.fading.empty() &&
           std::all_of(swap.wanted.begin(), swap.wanted.end(),
                       [&](const world::FarVoxelKey& k) { return swap.front.contains(k); });
}

}  // namespace

FarSkyCover far_sky_cover(const FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye,
                          float curvature, const FarCover& cover) {
    FarSkyCover out = empty_far_sky_cover(eye);
    out.walk = plan.walk;
    if (!far_land_whole(plan, swap)) return out;
    for (const world::FarVoxelKey& key : plan.plain) {
        const auto found = swap.resident.find(key);
        if (found == swap.resident.end()) continue;
        const FarTileGpu& tile = found->second;
        const float size = float(int64_t{64} << key.lod), side = size / float(far_block_side);
        const float x0 = float(key.x) * size, z0 = float(key.z) * size, x1 = x0 + size, z1 = z0 + size;
        const bool beyond = far_tile_beyond_cover(tile, key, cover.focus_cx, cover.focus_cz, cover.radius);
        if (!tile.blocks.present) {
            if (tile.lowest_top > far_no_top && beyond)
                cover_far_sky(out, {x0, z0, x1, z1, tile.lowest_top}, curvature);
            continue;
        }
        // The steepest slope any block of the tile can give, from its highest ground: a tile the
        // bins its span reaches already stand above adds nothing (the plan walks nearer tiles
        // first).
        float highest = far_no_top;
        for (const float g : tile.blocks.ground)
            highest = std::max(highest, g);
        if (!(highest > far_no_top)) continue;
        const float ndx = std::max({x0 - eye[0], 0.0f, eye[0] - x1}),
                    ndz = std::max({z0 - eye[2], 0.0f, eye[2] - z1});
        const float fdx = std::max(std::fabs(eye[0] - x0), std::fabs(eye[0] - x1));
        const float fdz = std::max(std::fabs(eye[2] - z0), std::fabs(eye[2] - z1));
        const float rise = highest - eye[1];
        const float steepest =
            rise > 0.0f ? rise / std::sqrt(ndx * ndx + ndz * ndz) : rise / std::sqrt(fdx * fdx + fdz * fdz);
        if (steepest <= far_sky_lowest(out, x0, z0, x1, z1)) continue;
        // A block whose tops and water the plan hides lies under nearer ground, whose squares
        // stand higher where it matters: passing over it leaves at most a little less covered.
        const auto hidden = plan.hidden_blocks.find(key);
        const FarBlockMask under = hidden == plan.hidden_blocks.end()
                                       ? FarBlockMask{0}
                                       : hidden->second[3] & (hidden->second[far_water_group] |
                                                              ~blocks_with(tile.blocks, far_water_group));
        for (size_t k = 0; k < far_block_count; ++k) {
            const float top = tile.blocks.ground[k];
            if (!(top > far_no_top) || ((under >> k) & 1u) != 0) continue;
            const float bx = x0 + float(k % far_block_side) * side,
                        bz = z0 + float(k / far_block_side) * side;
            // Under the cover the near chunks draw the ground instead, not always as high.
            if (!beyond && !far_box_beyond_cover({{bx, top, bz}, {bx + side, top, bz + side}}, cover.focus_cx,
                                                 cover.focus_cz, cover.radius))
                continue;
            cover_far_sky(out, {bx, bz, bx + side, bz + side, top}, curvature);
        }
    }
    return out;
}

const FarSkyCover& far_sky_cover_cached(FarPlanCache& cache, const FarPassPlan& plan, const FarSwap& swap,
                                        const std::array<float, 3>& eye, float curvature,
                                        const FarCover& cover, uint64_t drawing) {
    FarSkyCover& kept = cache.sky;
    // The far land's wholeness is not among the walk's inputs: judged every time.
    if (!far_land_whole(plan, swap)) {
        kept = empty_far_sky_cover(eye);
        return kept;
    }
    if (plan.walk != 0 && drawing != 0 && kept.walk == plan.walk && kept.drawing == drawing &&
        cache.sky_cut == cover && !kept.slopes.empty())
        return kept;
    kept = far_sky_cover(plan, swap, eye, curvature, cover);
    kept.drawing = drawing;
    cache.sky_cut = cover;
    ++cache.sky_covers;
    return kept;
}

namespace {

// Whether two block views judge alike, bit for bit, their hidden blocks and skirts aside.
bool same_block_view(const FarBlockView& a, const FarBlockView& b) {
    return same_bits(a.frustum, b.frustum) && same_bits(a.curvature, b.curvature) &&
           a.focus_cx == b.focus_cx && a.focus_cz == b.focus_cz && a.cover_radius == b.cover_radius;
}

}  // namespace

void hide_far_behind_land_cached(FarLandCuts& cuts, FarPassPlan& plan, const FarSwap& swap,
                                 const std::array<float, 3>& eye, const FarBlockView& view,
                                 const LandDepth& land) {
    if (land.far.empty()) return;
    if (plan.walk == 0 || land.drawing == 0) {
        ++cuts.cuts;
        hide_far_behind_land(plan, swap, eye, view, land);
        return;
    }
    auto& kept = cuts.kept;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const FarLandCuts::Kept& k) {
        return k.walk == plan.walk && k.drawing == land.drawing && same_bits(k.eye, eye) &&
               same_block_view(k.view, view);
    });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        plan = kept.front().plan;
        return;
    }
    std::rotate(kept.begin(), kept.end() - 1, kept.end());
    FarLandCuts::Kept& k = kept.front();
    ++cuts.cuts;
    hide_far_behind_land(plan, swap, eye, view, land);
    k.walk = plan.walk;
    k.drawing = land.drawing;
    k.eye = eye;
    k.view = view;
    k.view.hidden = nullptr;
    k.view.hidden_skirts = 0;
    k.plan = plan;
}

std::vector<FarWaterfallDraw> far_waterfall_draws(const FarSwap& swap, const std::array<float, 3>& eye,
                                                  float curvature, float min_radius,
                                                  const std::array<glm::vec4, 6>& frustum) {
    std::vector<world::FarVoxelKey> keys(swap.front.begin(), swap.front.end());
    std::sort(keys.begin(), keys.end());
    std::vector<FarWaterfallDraw> out;
    for (const world::FarVoxelKey& key : keys) {
        const auto it = swap.resident.find(key);
        if (it == swap.resident.end() || it->second.waterfall_sites.empty()) continue;
        if (!far_tile_in_view(it->second, eye, curvature, frustum)) continue;
        for (const world::FarVoxelWaterfallSite& site : it->second.waterfall_sites) {
            const float dx = site.x - eye[0], dz = site.z - eye[2];
            if (site.index_count == 0 || std::sqrt(dx * dx + dz * dz) < min_radius) continue;
            out.push_back({key, site.first_index, site.index_count});
        }
    }
    return out;
}

uint64_t draw_far_voxel_waterfalls(VkCommandBuffer cmd, const FarSwap& swap, const std::array<float, 3>& eye,
                                   float curvature, float min_radius,
                                   const std::array<glm::vec4, 6>& frustum) {
    uint64_t triangles = 0;
    std::optional<world::FarVoxelKey> bound;
    for (const FarWaterfallDraw& d : far_waterfall_draws(swap, eye, curvature, min_radius, frustum)) {
        const FarTileGpu& t = swap.resident.at(d.key);
        if (bound != d.key) {
            const VkBuffer buffer = t.buffer.buffer;
            const VkDeviceSize offset = t.waterfall_vertex_offset;
            vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &offset);
            vkCmdBindIndexBuffer(cmd, buffer, t.waterfall_index_offset, VK_INDEX_TYPE_UINT32);
            bound = d.key;
        }
        vkCmdDrawIndexed(cmd, d.count, 1, d.first, 0, 0);
        frame_draw_counter().fetch_add(1, std::memory_order_relaxed);
        triangles += d.count / 3;
    }
    return triangles;
}

void release_far_map_buffers(FarSwap& swap, const rendu::Contexte& ctx) {
    swap.queue.clear();
    swap.front.clear();
    swap.fading.clear();
    for (auto& [key, t] : swap.resident)
        rendu::destroy_buffer(t.buffer, ctx);
    swap.resident.clear();
}

}  // namespace mf::gpu
