#include "gpu/models/model_cut.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vector_relational.hpp>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/disjoint_sets.h"
#include "gpu/frame/texture.h"
#include "models/triangle_distance.h"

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
    // The same for the edges and the volume alone, before openings inside other pieces count.
    std::vector<uint8_t> sealed;
};

// Where a point lies from a closed piece's surface: inside it when a ray from the point crosses
// the surface an odd number of times. Each of three rays must find it so (a ray through an edge
// may count a crossing twice or not at all), and the point must lie farther than the margin from
// every triangle of the piece, so that rounding the places to their packed form leaves it inside.
struct ClosedPiece {
    size_t root = 0;
    std::vector<uint32_t> triangles;  // the first index of each among the shape's
    glm::dvec3 low{0.0}, high{0.0};
};

bool inside_piece(const glm::dvec3& p, const models::OrganicShape& shape, const ClosedPiece& piece,
                  double margin) {
    static const glm::dvec3 rays[3] = {glm::normalize(glm::dvec3(1.0, 0.3719, 0.1297)),
                                       glm::normalize(glm::dvec3(-0.2113, 1.0, 0.4391)),
                                       glm::normalize(glm::dvec3(0.3079, -0.1733, 1.0))};
    auto corners = [&](uint32_t first) {
        std::array<glm::dvec3, 3> t;
        for (size_t k = 0; k < 3; ++k) {
            const std::array<float, 3>& q = shape.place(shape.indices[first + k]);
            t[k] = {q[0], q[1], q[2]};
        }
        return t;
    };
    for (const glm::dvec3& ray : rays) {
        int crossings = 0;
        for (const uint32_t first : piece.triangles) {
            const std::array<glm::dvec3, 3> t = corners(first);
            const glm::dvec3 e1 = t[1] - t[0], e2 = t[2] - t[0], s = p - t[0];
            const glm::dvec3 h = glm::cross(ray, e2);
            const double det = glm::dot(e1, h);
            if (det == 0.0) continue;
            const double u = glm::dot(s, h) / det;
            if (u < 0.0 || u > 1.0) continue;
            const glm::dvec3 q = glm::cross(s, e1);
            const double v = glm::dot(ray, q) / det;
            if (v < 0.0 || u + v > 1.0) continue;
            if (glm::dot(e2, q) / det > 0.0) ++crossings;
        }
        if (!(crossings & 1)) return false;
    }
    for (const uint32_t first : piece.triangles) {
        const std::array<glm::dvec3, 3> t = corners(first);
        if (!(models::point_triangle_distance2(p, t[0], t[1], t[2]) > margin * margin)) return false;
    }
    return true;
}

// Whether segment a–b meets triangle t, its ends and the triangle's rim included, with a slack of
// `slack` in the triangle's own measure (so a graze at a rounding's distance counts as meeting).
bool segment_meets_triangle(const glm::dvec3& a, const glm::dvec3& b, const std::array<glm::dvec3, 3>& t,
                            double slack) {
    const glm::dvec3 d = b - a, e1 = t[1] - t[0], e2 = t[2] - t[0];
    const glm::dvec3 h = glm::cross(d, e2);
    const double det = glm::dot(e1, h);
    if (det == 0.0) return false;  // parallel: the corners' distance from the surface rules it out
    const glm::dvec3 s = a - t[0];
    const double u = glm::dot(s, h) / det;
    const glm::dvec3 q = glm::cross(s, e1);
    const double v = glm::dot(d, q) / det, w = glm::dot(e2, q) / det;
    return u >= -slack && v >= -slack && u + v <= 1.0 + slack && w >= -slack && w <= 1.0 + slack;
}

// Whether triangle c crosses the surface of `piece`: an edge of either meets the other. Corners
// inside a piece that is not convex can still hold a triangle reaching out through a hollow of it.
bool crosses_piece(const models::OrganicShape& shape, const uint32_t* c, const ClosedPiece& piece) {
    auto place = [&](uint32_t vertex) {
        const std::array<float, 3>& q = shape.place(vertex);
        return glm::dvec3(q[0], q[1], q[2]);
    };
    const std::array<glm::dvec3, 3> own{place(c[0]), place(c[1]), place(c[2])};
    const glm::dvec3 low = glm::min(own[0], glm::min(own[1], own[2]));
    const glm::dvec3 high = glm::max(own[0], glm::max(own[1], own[2]));
    constexpr double kSlack = 1e-6;
    for (const uint32_t first : piece.triangles) {
        const std::array<glm::dvec3, 3> t{place(shape.indices[first]), place(shape.indices[first + 1]),
                                          place(shape.indices[first + 2])};
        const glm::dvec3 t_low = glm::min(t[0], glm::min(t[1], t[2]));
        const glm::dvec3 t_high = glm::max(t[0], glm::max(t[1], t[2]));
        if (glm::any(glm::lessThan(t_high, low)) || glm::any(glm::greaterThan(t_low, high))) continue;
        for (int k = 0; k < 3; ++k)
            if (segment_meets_triangle(own[k], own[(k + 1) % 3], t, kSlack) ||
                segment_meets_triangle(t[k], t[(k + 1) % 3], own, kSlack))
                return true;
    }
    return false;
}

// The pieces of a shape that close by their own edges, and whether a vertex lies inside each
// (worked out once for each vertex and piece).
struct ClosedPieces {
    const models::OrganicShape* shape = nullptr;
    std::vector<ClosedPiece> pieces;
    double margin = 0.0;
    const std::vector<uint32_t>* corner = nullptr;  // of each vertex: vertices at one corner share the answer
    absl::flat_hash_map<uint64_t, bool> known;      // by corner × piece count + piece
    bool inside(size_t piece, uint32_t vertex) {
        const std::array<float, 3>& q = shape->place(vertex);
        const glm::dvec3 at(q[0], q[1], q[2]);
        const ClosedPiece& b = pieces[piece];
        for (int i = 0; i < 3; ++i)
            if (!(at[i] > b.low[i] + margin && at[i] < b.high[i] - margin)) return false;
        const auto [it, added] =
            known.try_emplace(uint64_t((*corner)[vertex]) * pieces.size() + piece, false);
        if (added) it->second = inside_piece(at, *shape, b, margin);
        return it->second;
    }
};

// The closed pieces, or none when the shape has no more than one piece or none that closes.
std::optional<ClosedPieces> closed_pieces_of(const models::OrganicShape& shape, Pieces& p) {
    ClosedPieces out;
    out.shape = &shape;
    out.corner = &p.corner;
    std::vector<size_t> slot(p.sets.size(), SIZE_MAX);
    size_t roots = 0;
    for (size_t k = 0; k < p.sets.size(); ++k) {
        if (p.sets.root(k) != k) continue;
        ++roots;
        if (!p.sealed[k]) continue;
        slot[k] = out.pieces.size();
        out.pieces.push_back({.root = k});
    }
    if (out.pieces.empty() || roots < 2) return std::nullopt;
    glm::dvec3 low(std::numeric_limits<double>::infinity()), high(-low);
    for (size_t t = 0; t < shape.indices.size(); t += 3) {
        std::array<glm::dvec3, 3> c;
        for (size_t k = 0; k < 3; ++k) {
            const std::array<float, 3>& q = shape.place(shape.indices[t + k]);
            c[k] = {q[0], q[1], q[2]};
            low = glm::min(low, c[k]), high = glm::max(high, c[k]);
        }
        const size_t s = slot[p.sets.root(p.corner[shape.indices[t]])];
        if (s == SIZE_MAX) continue;
        ClosedPiece& piece = out.pieces[s];
        if (piece.triangles.empty()) piece.low = c[0], piece.high = c[0];
        for (const glm::dvec3& q : c)
            piece.low = glm::min(piece.low, q), piece.high = glm::max(piece.high, q);
        piece.triangles.push_back(uint32_t(t));
    }
    // A thousandth of the shape's size: far more than a packed place moves, far less than a pixel
    // of any part drawn at its full shape.
    out.margin = 1e-3 * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    return out;
}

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
    p.sealed = p.closes;
    // A piece left open only where it runs inside another closed piece closes as well: seen from
    // outside, its opening lies behind that piece's front faces. The pieces that close by their
    // edges alone are the ones an opening may lie in.
    std::vector<uint32_t> open_corners;  // the two corners of each edge that runs unevenly
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        int sum = 0;
        for (; j < edges.size() && edges[j].first == edges[i].first; ++j)
            sum += edges[j].second;
        if (sum != 0) open_corners.insert(open_corners.end(), {edges[i].first.first, edges[i].first.second});
        i = j;
    }
    if (open_corners.empty() || !(volume.size() > 1)) return p;
    std::vector<uint32_t> first_vertex(next + 1, 0);  // a vertex of each corner
    for (uint32_t k = 0; k < packed.size(); ++k)
        first_vertex[p.corner[k]] = k;
    std::optional<ClosedPieces> closed = closed_pieces_of(shape, p);
    if (!closed) return p;
    std::vector<uint8_t> opening_hidden(p.sets.size(), 1);
    for (size_t e = 0; e < open_corners.size(); e += 2) {
        const size_t own = p.sets.root(open_corners[e]);
        if (p.closes[own] || !opening_hidden[own]) continue;
        const uint32_t a = first_vertex[open_corners[e]], b = first_vertex[open_corners[e + 1]];
        bool hidden = false;
        for (size_t q = 0; q < closed->pieces.size() && !hidden; ++q)
            hidden = closed->pieces[q].root != own && closed->inside(q, a) && closed->inside(q, b);
        opening_hidden[own] = hidden;
    }
    for (size_t k = 0; k < p.sets.size(); ++k)
        if (p.sets.root(k) == k && !p.closes[k] && volume[k] > 0.0 && opening_hidden[k]) p.closes[k] = 1;
    return p;
}

}  // namespace

namespace {

bool all_close(Pieces& p) {
    for (size_t k = 0; k < p.sets.size(); ++k)
        if (p.sets.root(k) == k && !p.closes[k]) return false;
    return true;
}

std::vector<ClosedRun> runs_of(const models::OrganicShape& shape, Pieces& p) {
    std::vector<ClosedRun> runs;
    for (uint32_t t = 0; t < shape.indices.size(); t += 3) {
        if (!p.closes[p.sets.root(p.corner[shape.indices[t]])]) continue;
        if (!runs.empty() && runs.back().first + runs.back().count == t)
            runs.back().count += 3;
        else if (runs.size() == kMostClosedRuns)
            return {};
        else
            runs.push_back({t, 3});
    }
    return runs;
}

std::vector<uint8_t> buried_of(const models::OrganicShape& shape, Pieces& p) {
    std::optional<ClosedPieces> closed = closed_pieces_of(shape, p);
    if (!closed) return {};
    std::vector<uint8_t> buried(shape.indices.size() / 3, 0);
    for (size_t t = 0; t < buried.size(); ++t) {
        const uint32_t* c = &shape.indices[3 * t];
        const size_t own = p.sets.root(p.corner[c[0]]);
        for (size_t q = 0; q < closed->pieces.size() && !buried[t]; ++q)
            buried[t] = closed->pieces[q].root != own && closed->inside(q, c[0]) && closed->inside(q, c[1]) &&
                        closed->inside(q, c[2]) && !crosses_piece(shape, c, closed->pieces[q]);
    }
    return buried;
}

}  // namespace

bool shape_closes(const models::OrganicShape& shape, std::span<const ModelVertex> packed) {
    std::optional<Pieces> p = shape_pieces(shape, packed);
    return p && all_close(*p);
}

std::vector<ClosedRun> closed_piece_runs(const models::OrganicShape& shape,
                                         std::span<const ModelVertex> packed) {
    std::optional<Pieces> p = shape_pieces(shape, packed);
    return p ? runs_of(shape, *p) : std::vector<ClosedRun>{};
}

std::vector<uint8_t> buried_triangles(const models::OrganicShape& shape,
                                      std::span<const ModelVertex> packed) {
    std::optional<Pieces> p = shape_pieces(shape, packed);
    return p ? buried_of(shape, *p) : std::vector<uint8_t>{};
}

ShapeClosing shape_closing(const models::OrganicShape& shape, std::span<const ModelVertex> packed,
                           bool bury) {
    ShapeClosing c;
    std::optional<Pieces> p = shape_pieces(shape, packed);
    if (!p) return c;
    c.closes = all_close(*p);
    if (!c.closes) c.runs = runs_of(shape, *p);
    if (bury) c.buried = buried_of(shape, *p);
    return c;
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
