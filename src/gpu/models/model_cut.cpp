#include "gpu/models/model_cut.h"

#include <algorithm>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "base/disjoint_sets.h"
#include "gpu/frame/texture.h"

namespace mf::gpu {

namespace {

glm::vec3 to_vec3(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

void ShapeCut::add(const ModelVertex& v) {
    // A level face's alpha is its first texture coordinate, packed as a unit value.
    if (vertex_marks(v.normal[3]) == ShapeMarks::LevelMark && (v.uv_form != 1 || v.uv[0] < 32768))
        faint_level = true;
    if (vertex_marks(v.normal[3]) != ShapeMarks::TreePage) return;
    const auto page = uint32_t(v.normal[3]);
    pages[page / 64] |= uint64_t{1} << (page % 64);
}

ShapeSides shape_sides(const models::OrganicShape& shape, std::span<const ModelVertex> packed) {
    ShapeSides sides;
    using Corner = std::array<float, 3>;
    using Corners = std::array<Corner, 3>;
    // A triangle's corners turned so that the least comes first: equal keys, equal triangles
    // with the same turn.
    auto key = [](Corners c) {
        const size_t least = size_t(std::min_element(c.begin(), c.end()) - c.begin());
        std::rotate(c.begin(), c.begin() + std::ptrdiff_t(least), c.end());
        return c;
    };
    const size_t triangles = shape.indices.size() / 3;
    std::vector<Corners> turned;
    turned.reserve(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        Corners c;
        for (size_t k = 0; k < 3; ++k)
            c[k] = shape.vertices[shape.indices[3 * t + k]].position;
        turned.push_back(key(c));
    }
    std::vector<Corners> sorted = turned;
    std::sort(sorted.begin(), sorted.end());
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t* i = &shape.indices[3 * t];
        const glm::vec3 a = to_vec3(shape.vertices[i[0]].position),
                        b = to_vec3(shape.vertices[i[1]].position),
                        c = to_vec3(shape.vertices[i[2]].position);
        const glm::vec3 face = glm::cross(b - a, c - a);
        if (!(glm::dot(face, face) > 0.0f)) continue;
        for (size_t k = 0; k < 3; ++k)
            if (!(glm::dot(face, to_vec3(shape.vertices[i[k]].normal)) > 0.0f)) sides.outward = false;
        const Corners& own = turned[t];
        if (!std::binary_search(sorted.begin(), sorted.end(), key({own[0], own[2], own[1]})))
            for (size_t k = 0; k < 3; ++k)
                sides.lone.add(packed[i[k]]);
    }
    return sides;
}

namespace {

// The pieces of a shape's surface that its edges join, between corners numbered by what the
// vertex module reads to place them (the packed place and the weights of the brush bend, the leaf
// push and the drape: equal keys, one number), and whether each closes.
struct Pieces {
    std::vector<uint32_t> corner;  // entry k: the corner of packed vertex k
    base::DisjointSets sets{0};
    // Entry r, for the piece rooted at corner r: every edge of it runs as often one way as the
    // other, and it encloses a volume above zero on the side its triangles turn their backs to.
    std::vector<uint8_t> closes;
};

std::optional<Pieces> shape_pieces(const models::OrganicShape& shape, std::span<const ModelVertex> packed) {
    if (shape.indices.empty() || shape.indices.size() % 3 != 0) return std::nullopt;
    for (const uint32_t k : shape.indices)
        if (k >= packed.size()) return std::nullopt;
    std::vector<std::pair<std::array<uint8_t, 16>, uint32_t>> keyed;
    keyed.reserve(packed.size());
    for (uint32_t k = 0; k < packed.size(); ++k) {
        std::array<uint8_t, 16> key{};
        std::memcpy(key.data(), packed[k].place.data(), 7);
        std::memcpy(key.data() + 8, packed[k].detail_in.data(), 4);
        key[12] = packed[k].vertex_color[3];
        keyed.push_back({key, k});
    }
    std::sort(keyed.begin(), keyed.end());
    Pieces p;
    p.corner.resize(packed.size());
    uint32_t next = 0;
    for (size_t k = 0; k < keyed.size(); ++k) {
        if (k > 0 && keyed[k].first != keyed[k - 1].first) ++next;
        p.corner[keyed[k].second] = next;
    }
    p.sets = base::DisjointSets(next + 1);
    // Each edge once, from its lower corner, counted +1 the one way and −1 the other: a sum
    // other than 0 leaves its piece open. (An edge from a corner to itself runs both ways.)
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>> edges;
    edges.reserve(shape.indices.size());
    for (size_t t = 0; t < shape.indices.size(); t += 3)
        for (size_t e = 0; e < 3; ++e) {
            const uint32_t a = p.corner[shape.indices[t + e]], b = p.corner[shape.indices[t + (e + 1) % 3]];
            p.sets.join(a, b);
            if (a != b) edges.push_back({{std::min(a, b), std::max(a, b)}, a < b ? 1 : -1});
        }
    p.closes.assign(p.sets.size(), 1);
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        int sum = 0;
        for (; j < edges.size() && edges[j].first == edges[i].first; ++j)
            sum += edges[j].second;
        if (sum != 0) p.closes[p.sets.root(edges[i].first.first)] = 0;
        i = j;
    }
    std::vector<double> volume(p.sets.size(), 0.0);
    for (size_t t = 0; t < shape.indices.size(); t += 3) {
        const glm::dvec3 a(to_vec3(shape.place(shape.indices[t]))),
            b(to_vec3(shape.place(shape.indices[t + 1]))), c(to_vec3(shape.place(shape.indices[t + 2])));
        volume[p.sets.root(p.corner[shape.indices[t]])] += glm::dot(a, glm::cross(b, c));
    }
    for (size_t k = 0; k < p.sets.size(); ++k)
        if (p.sets.root(k) == k && !(volume[k] > 0.0)) p.closes[k] = 0;
    return p;
}

}  // namespace

bool shape_closes(const models::OrganicShape& shape, std::span<const ModelVertex> packed) {
    std::optional<Pieces> p = shape_pieces(shape, packed);
    if (!p) return false;
    for (size_t k = 0; k < p->sets.size(); ++k)
        if (p->sets.root(k) == k && !p->closes[k]) return false;
    return true;
}

std::vector<ClosedRun> closed_piece_runs(const models::OrganicShape& shape,
                                         std::span<const ModelVertex> packed) {
    std::optional<Pieces> p = shape_pieces(shape, packed);
    std::vector<ClosedRun> runs;
    if (!p) return runs;
    for (uint32_t t = 0; t < shape.indices.size(); t += 3) {
        if (!p->closes[p->sets.root(p->corner[shape.indices[t]])]) continue;
        if (!runs.empty() && runs.back().first + runs.back().count == t)
            runs.back().count += 3;
        else if (runs.size() == kMostClosedRuns)
            return {};
        else
            runs.push_back({t, 3});
    }
    return runs;
}

std::vector<bool> opaque_layers(const PageArray& pages) {
    uint32_t layers = 0;
    for (const VkBufferImageCopy& r : pages.regions)
        layers = std::max(layers, r.imageSubresource.baseArrayLayer + r.imageSubresource.layerCount);
    std::vector<bool> opaque(layers, true);
    for (const VkBufferImageCopy& r : pages.regions) {
        const uint64_t texels = uint64_t(r.imageExtent.width) * r.imageExtent.height * r.imageExtent.depth *
                                r.imageSubresource.layerCount;
        const uint64_t end = r.bufferOffset + texels * 4;
        bool full = end <= pages.bytes.size();
        for (uint64_t at = r.bufferOffset + 3; full && at < end; at += 4)
            full = pages.bytes[at] == 255;
        for (uint32_t k = 0; k < r.imageSubresource.layerCount; ++k)
            if (!full) opaque[r.imageSubresource.baseArrayLayer + k] = false;
    }
    return opaque;
}

std::vector<uint8_t> uncut_shapes(std::span<const ShapeMarks> marks, std::span<const ShapeCut> cuts,
                                  const std::vector<bool>& opaque) {
    std::vector<uint8_t> uncut(std::min(marks.size(), cuts.size()), 0);
    for (size_t n = 0; n < uncut.size(); ++n) {
        if (marks[n] != ShapeMarks::TreePage) continue;
        bool all = true;
        for (uint32_t page = 1; page < 128 && all; ++page)
            if ((cuts[n].pages[page / 64] >> (page % 64)) & 1u)
                all = page <= opaque.size() && opaque[page - 1];
        uncut[n] = all;
    }
    return uncut;
}

std::vector<uint8_t> closed_shapes(std::span<const uint8_t> built_closed, std::span<const ShapeMarks> marks,
                                   std::span<const ShapeSides> sides, const std::vector<bool>& opaque) {
    // The lone triangles are judged as a shape on the tree pages alone: a tree level's level faces
    // name no page, and their own alpha is checked on its own.
    std::vector<ShapeCut> lone(sides.size());
    std::vector<ShapeMarks> tree(marks.begin(), marks.end());
    for (size_t n = 0; n < sides.size(); ++n) {
        lone[n] = sides[n].lone;
        if (n < tree.size() && tree[n] == ShapeMarks::Mixed) tree[n] = ShapeMarks::TreePage;
    }
    std::vector<uint8_t> closed = uncut_shapes(tree, lone, opaque);
    closed.resize(std::min({closed.size(), built_closed.size(), sides.size()}));
    for (size_t n = 0; n < closed.size(); ++n)
        closed[n] = closed[n] && built_closed[n] && sides[n].outward && !sides[n].lone.faint_level;
    return closed;
}

}  // namespace mf::gpu
