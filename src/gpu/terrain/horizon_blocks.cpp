#include "gpu/terrain/horizon_blocks.h"

#include <algorithm>
#include <cmath>

#include "gpu/frame/frame.h"
#include "world/far/horizon.h"

namespace mf::gpu {
namespace {

// A card's four vertices stand on one ground point; the vertex stage turns the card across the
// line of sight, its corners up to 0.3 of its height (kept in the value) to either side.
constexpr float kCardHalfWidth = 0.3f;

// Where a triangle goes: its kind of block (the order of its first triangle) and the block's row
// and column.
struct HorizonTriangleKey {
    uint32_t kind = 0;
    int64_t row = 0;
    int64_t column = 0;
    uint32_t triangle = 0;
};

void widen_box(Box3& box, const world::MeshVertex& v) {
    const float side = v.tile == world::kHorizonCardKind ? kCardHalfWidth * std::fabs(v.value) : 0.0f;
    widen(box, v.x - side, v.y, v.z - side);
    widen(box, v.x + side, v.y, v.z + side);
}

}  // namespace

std::vector<uint32_t> horizon_block_order(const world::HorizonMesh& mesh, std::vector<HorizonBlock>& blocks) {
    blocks.clear();
    const auto& v = mesh.vertices;
    const auto& idx = mesh.indices;
    const size_t triangles = idx.size() / 3;
    // Kinds of block: a card block, or the ring quads of one grid step (the triangle's extent,
    // rounded up to a power of two), numbered in the order their first triangle comes.
    std::vector<int32_t> kinds;
    auto kind_of = [&](int32_t kind) {
        const auto it = std::find(kinds.begin(), kinds.end(), kind);
        if (it != kinds.end()) return uint32_t(it - kinds.begin());
        kinds.push_back(kind);
        return uint32_t(kinds.size() - 1);
    };
    constexpr int32_t kCardKind = -1;
    std::vector<HorizonTriangleKey> keys;
    keys.reserve(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t a = idx[3 * t], b = idx[3 * t + 1], c = idx[3 * t + 2];
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        const world::MeshVertex* corner[3] = {&v[a], &v[b], &v[c]};
        HorizonTriangleKey key;
        key.triangle = uint32_t(t);
        if (corner[0]->tile == world::kHorizonCardKind) {
            key.kind = kind_of(kCardKind);
            key.column = int64_t(std::floor(corner[0]->x / horizon_card_block));
            key.row = int64_t(std::floor(corner[0]->z / horizon_card_block));
        } else {
            float x0 = corner[0]->x, z0 = corner[0]->z, extent = 0.0f;
            for (const world::MeshVertex* p : corner) {
                x0 = std::min(x0, p->x);
                z0 = std::min(z0, p->z);
            }
            for (const world::MeshVertex* p : corner)
                extent = std::max({extent, p->x - x0, p->z - z0});
            const int32_t step_log = std::clamp(int32_t(std::ceil(std::log2(std::max(extent, 1.0f)))), 0, 24);
            key.kind = kind_of(step_log);
            const float size = float(horizon_block_quads) * std::ldexp(1.0f, step_log);
            key.column = int64_t(std::floor(x0 / size));
            key.row = int64_t(std::floor(z0 / size));
        }
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const HorizonTriangleKey& p, const HorizonTriangleKey& q) {
        return std::tie(p.kind, p.row, p.column) < std::tie(q.kind, q.row, q.column);
    });
    std::vector<uint32_t> out;
    out.reserve(keys.size() * 3);
    for (size_t k = 0; k < keys.size(); ++k) {
        const HorizonTriangleKey& key = keys[k];
        if (k == 0 || key.kind != keys[k - 1].kind || key.row != keys[k - 1].row ||
            key.column != keys[k - 1].column) {
            HorizonBlock block;
            block.first = uint32_t(out.size());
            block.cards = kinds[key.kind] == kCardKind;
            blocks.push_back(block);
        }
        HorizonBlock& block = blocks.back();
        for (size_t i = 0; i < 3; ++i) {
            const uint32_t index = idx[3 * size_t(key.triangle) + i];
            out.push_back(index);
            widen_box(block.box, v[index]);
        }
        block.count += 3;
    }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> horizon_block_runs(
    const std::vector<HorizonBlock>& blocks, const std::array<float, 3>& eye, const FarBlockView& view,
    std::vector<std::pair<uint32_t, uint32_t>>* open) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    auto add = [](std::vector<std::pair<uint32_t, uint32_t>>& to, const HorizonBlock& b) {
        if (!to.empty() && to.back().first + to.back().second == b.first)
            to.back().second += b.count;
        else
            to.emplace_back(b.first, b.count);
    };
    for (const HorizonBlock& b : blocks) {
        if (b.count == 0 || !frustum_has_box(view.frustum, far_dropped_box(b.box, eye, view.curvature)) ||
            far_box_under_cover(b.box, view.focus_cx, view.focus_cz, view.cover_radius))
            continue;
        const bool beyond =
            open && !b.cards && far_box_beyond_cover(b.box, view.focus_cx, view.focus_cz, view.cover_radius);
        add(beyond ? *open : runs, b);
    }
    return runs;
}

uint64_t draw_horizon_runs(VkCommandBuffer cmd, VkBuffer buffer, const DrawRange& range,
                           std::span<const std::pair<uint32_t, uint32_t>> runs,
                           PFN_vkCmdDrawMultiIndexedEXT multi) {
    if (runs.empty()) return 0;
    const VkDeviceSize vo = range.vertex_offset;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &vo);
    vkCmdBindIndexBuffer(cmd, buffer, range.index_offset, static_cast<VkIndexType>(range.index_type));
    record_far_runs(cmd, runs, multi);
    uint64_t triangles = 0;
    for (const auto& run : runs)
        triangles += run.second / 3;
    return triangles;
}

}  // namespace mf::gpu
