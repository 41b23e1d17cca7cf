#include "gpu/models/model_geometry.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/num.h"
#include "base/pages.h"
#include "base/parallel.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/renderer.h"
#include "rendu/contexte.h"
#include "world/core/switches.h"

namespace mf::gpu {
namespace {

uint8_t unorm_byte(float s) {
    return static_cast<uint8_t>(
        base::saturating_cast<int32_t>(std::round(std::clamp(s, 0.0f, 1.0f) * 255.0f)));
}

uint16_t unorm_short(float s) {
    const int64_t q = base::saturating_cast<int64_t>(std::round(s * 65535.0f));
    return static_cast<uint16_t>(std::clamp<int64_t>(q, 0, 65'535));
}

// The nearest half float, ties to even; past the largest half an infinity.
uint16_t half_of(float f) {
    uint32_t x = 0;
    std::memcpy(&x, &f, sizeof x);
    const auto sign = static_cast<uint16_t>((x >> 16) & 0x8000u);
    const uint32_t a = x & 0x7FFF'FFFFu;
    if (a > 0x7F80'0000u) return sign | 0x7E00u;   // NaN
    if (a >= 0x477F'F000u) return sign | 0x7C00u;  // 65,520 and more round past 65,504
    if (a < 0x3880'0000u)                          // under 2^-14: a multiple of 2^-24
        return sign | static_cast<uint16_t>(std::nearbyint(std::fabs(f) * 16777216.0f));
    // Rebias the exponent (127 to 15) and round the 23 fraction bits to 10.
    return sign | static_cast<uint16_t>((a - 0x3800'0000u + 0x0FFFu + ((a >> 13) & 1u)) >> 13);
}

void pack_place(ModelVertex& v, const std::array<float, 3>& p) {
    float largest = 0.0f;
    for (float c : p)
        if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
    // 2^e times a number under 32,768 for the largest coordinate; a zero place keeps e = 0.
    int e = 0;
    if (largest > 0.0f) {
        int k = 0;
        (void)std::frexp(largest, &k);
        e = std::clamp(k - 15, -126, 127);
        if (std::round(std::ldexp(largest, -e)) > 32767.0f && e < 127) ++e;
    }
    v.place_exponent = static_cast<int8_t>(e);
    for (int i = 0; i < 3; ++i) {
        const float q = std::round(std::ldexp(std::isfinite(p[i]) ? p[i] : 0.0f, -e));
        v.place[i] = static_cast<int16_t>(std::clamp(base::saturating_cast<int32_t>(q), -32767, 32767));
    }
}

void pack_uv(ModelVertex& v, const std::array<float, 2>& uv) {
    const bool unit = uv[0] >= 0.0f && uv[0] <= 1.0f && uv[1] >= 0.0f && uv[1] <= 1.0f;
    v.uv_form = unit ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        v.uv[i] = unit ? unorm_short(uv[i]) : half_of(uv[i]);
}

float float_of_half(uint16_t h) {
    const float sign = (h & 0x8000u) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 31;
    const int fraction = h & 1023;
    if (exponent == 31)
        return fraction ? std::numeric_limits<float>::quiet_NaN()
                        : sign * std::numeric_limits<float>::infinity();
    if (exponent == 0) return sign * std::ldexp(float(fraction), -24);
    return sign * std::ldexp(float(1024 + fraction), exponent - 25);
}

}  // namespace

ModelVertex pack_shape_vertex(const std::array<float, 3>& p, const std::array<float, 3>& n,
                              const std::array<float, 2>& uv, const std::array<float, 3>& s) {
    return pack_shape_vertex(p, n, uv, s, world::tree_detail_enabled());
}

ModelVertex pack_shape_vertex(const std::array<float, 3>& p, const std::array<float, 3>& n,
                              const std::array<float, 2>& uv, const std::array<float, 3>& s,
                              bool tree_detail) {
    ModelVertex v;
    pack_place(v, p);
    // A zero-length or non-finite normal leaves the three bytes at 0.
    const float inverse = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (inverse > 0.0f && std::isfinite(inverse)) {
        for (int i = 0; i < 3; ++i) {
            const float q = std::round(n[i] * inverse * 127.0f);
            v.normal[i] = static_cast<int8_t>(std::clamp(base::saturating_cast<int32_t>(q), -128, 127));
        }
    }
    if (uv[0] < -1.5f) {
        // Emissive form: the first coordinate carries the emission, the second a whole value and
        // the alpha fraction; the colour is stored square-rooted.
        pack_uv(v, {std::clamp(-2.0f - uv[0], 0.0f, 1.0f), 0.0f});
        v.normal[3] = 127;
        for (int i = 0; i < 3; ++i)
            v.vertex_color[i] = s[i] > 1.0f ? uint8_t{255} : unorm_byte(std::sqrt(std::max(s[i], 0.0f)));
        const float whole = std::floor(uv[1]);
        v.vertex_color[3] = unorm_byte(uv[1] - std::trunc(uv[1]));
        v.detail_in = {whole / 255.0f > 1.0f ? uint16_t{65535} : unorm_short(whole / 255.0f), 0};
    } else if (s[0] < -0.5f) {
        // Foliage detail: a texture level with two tile coordinates carried in 0..64.
        const float a = -s[0];
        const float level = std::max(std::round(a), 1.0f);
        const float rest = std::max(a - level, 0.0f);
        pack_uv(v, uv);
        v.vertex_color = {255, 255, 255, unorm_byte(1.0f - std::min(0.66f, rest / 0.45f / 0.99f * 0.66f))};
        v.detail_in = {unorm_short(s[1] / 64.0f), unorm_short(s[2] / 64.0f)};
        v.normal[3] = tree_detail ? static_cast<int8_t>(std::min(base::saturating_cast<int32_t>(level), 126))
                                  : int8_t{0};
    } else {
        pack_uv(v, uv);
        if (s[0] > 1.0001f && s[1] == 1.0f && s[2] == 1.0f) {
            // Glowing white: the excess over 1 fades the alpha.
            v.vertex_color = {255, 255, 255, unorm_byte(1.0f - std::min(s[0] - 1.0f, 0.66f))};
        } else {
            v.vertex_color = {unorm_byte(s[0]), unorm_byte(s[1]), unorm_byte(s[2]), 255};
        }
    }
    return v;
}

std::array<float, 3> model_vertex_place(const ModelVertex& v) {
    std::array<float, 3> p{};
    for (int i = 0; i < 3; ++i)
        p[i] = std::ldexp(float(v.place[i]), v.place_exponent);
    return p;
}

std::array<float, 2> model_vertex_uv(const ModelVertex& v) {
    if (v.uv_form == 1) return {float(v.uv[0]) / 65535.0f, float(v.uv[1]) / 65535.0f};
    return {float_of_half(v.uv[0]), float_of_half(v.uv[1])};
}

models::OrganicShape unit_cube_shape() {
    struct Face {
        std::array<float, 3> n, u, v;
    };
    static constexpr Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    static constexpr std::array<std::array<float, 2>, 4> corners = {
        {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
    models::OrganicShape cube;
    for (const Face& f : faces) {
        const auto k = static_cast<uint32_t>(cube.vertices.size());
        for (const auto& [a, b] : corners) {
            models::ShapeVertex v;
            for (int i = 0; i < 3; ++i)
                v.position[i] = 0.5f * f.n[i] + a * f.u[i] + b * f.v[i];
            v.normal = f.n;
            v.uv = {a + 0.5f, 0.5f - b};
            v.shade = {1.0f, 1.0f, 1.0f};
            cube.vertices.push_back(v);
        }
        cube.indices.insert(cube.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
    return cube;
}

Box3 packed_place_box(const models::ShapeBox& raw) {
    float largest = 0.0f;
    for (size_t a = 0; a < 3; ++a)
        largest = std::max(largest, std::fabs(raw.centre[a]) + raw.half[a]);
    // The least normal float stands for the step of places whose exponent is held at its least.
    const float margin = std::ldexp(largest, -13) + std::numeric_limits<float>::min();
    Box3 box;
    for (size_t a = 0; a < 3; ++a) {
        box.min[a] = raw.centre[a] - raw.half[a] - margin;
        box.max[a] = raw.centre[a] + raw.half[a] + margin;
    }
    return box;
}

uint8_t vertex_weights(const ModelVertex& v) {
    return uint8_t((v.detail_in[0] != 0 ? shape_weighs_brush : 0) |
                   (v.detail_in[1] != 0 ? shape_weighs_leaves : 0) |
                   (v.vertex_color[3] != 255 ? shape_weighs_drape : 0));
}

namespace {

// Where each vertex of a shape goes once equal packed vertices share one slot: entry k is the
// slot of vertex k, slots numbered in the order their first vertex appears. The draw reuses a
// shaded vertex only when the index repeats, so a shape that lists a corner once per face it
// bounds is shaded once per listing.
struct Welded {
    std::vector<uint32_t> slot;
    uint32_t count = 0;
};

uint64_t vertex_hash(const ModelVertex& v) {
    // All of the vertex's bytes and nothing past them: a word of stack bytes would hash equal
    // vertices apart now and then, keeping some twice.
    std::array<uint64_t, sizeof(ModelVertex) / sizeof(uint64_t)> words;
    static_assert(sizeof words == sizeof(ModelVertex));
    std::memcpy(words.data(), &v, sizeof v);
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const uint64_t w : words)
        h = (h ^ w) * 0xff51afd7ed558ccdull, h ^= h >> 32;
    return h;
}

Welded weld_vertices(std::span<const ModelVertex> vertices) {
    Welded w;
    w.slot.resize(vertices.size());
    size_t size = 16;
    while (size < 2 * vertices.size())
        size *= 2;
    std::vector<uint32_t> table(size, UINT32_MAX);  // vertex index of each slot's first vertex
    for (size_t k = 0; k < vertices.size(); ++k) {
        for (size_t at = vertex_hash(vertices[k]) & (size - 1);; at = (at + 1) & (size - 1)) {
            const uint32_t first = table[at];
            if (first == UINT32_MAX) {
                table[at] = static_cast<uint32_t>(k);
                w.slot[k] = w.count++;
                break;
            }
            if (std::memcmp(&vertices[first], &vertices[k], sizeof(ModelVertex)) == 0) {
                w.slot[k] = w.slot[first];
                break;
            }
        }
    }
    return w;
}

// What two shapes may share in the buffer. Shapes kept in their own order draw their welded indices
// as they are, so equal index lists are one block whatever their vertices. A shape sorted by face
// direction orders its triangles and vertices by its places, so it shares only with a shape equal in
// both.
struct ShapeKeys {
    uint64_t indices = 0;  // of the welded index list
    uint64_t whole = 0;    // of the kept vertices, the welded index list and the sorting
};

uint64_t mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

// The kept vertices of a welded shape in slot order.
std::vector<ModelVertex> kept_vertices(const models::OrganicShape& s, const Welded& w) {
    std::vector<ModelVertex> kept(w.count);
    uint32_t written = 0;
    for (size_t k = 0; k < s.vertices.size(); ++k) {
        if (w.slot[k] != written) continue;  // a later copy of a vertex already written
        const models::ShapeVertex& v = s.vertices[k];
        kept[written++] = pack_shape_vertex(v.position, v.normal, v.uv, v.shade);
    }
    return kept;
}

bool same_indices(std::span<const uint32_t> a, const Welded& wa, std::span<const uint32_t> b,
                  const Welded& wb) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (wa.slot[a[k]] != wb.slot[b[k]]) return false;
    return true;
}

// A shape's indices with the triangles numbered in `left_out` (in order) moved after all the others,
// each part in its order: its own when there are none, else written into `out`.
std::span<const uint32_t> drawn_indices(const models::OrganicShape& s, std::span<const uint32_t> left_out,
                                        std::vector<uint32_t>& out) {
    if (left_out.empty()) return s.indices;
    out.clear();
    out.reserve(s.indices.size());
    size_t next = 0;
    for (uint32_t t = 0; 3 * t < s.indices.size(); ++t) {
        if (next < left_out.size() && left_out[next] == t) {
            ++next;
            continue;
        }
        out.insert(out.end(), s.indices.begin() + 3 * t, s.indices.begin() + 3 * t + 3);
    }
    for (const uint32_t t : left_out)
        out.insert(out.end(), s.indices.begin() + 3 * t, s.indices.begin() + 3 * t + 3);
    return out;
}

// The runs of `runs` (among a shape's indices) among the indices kept when the triangles marked in
// `left_out` go: the kept triangles of a run stay together, in order.
std::vector<ClosedRun> kept_runs(std::span<const ClosedRun> runs, std::span<const uint8_t> left_out) {
    std::vector<uint32_t> before(left_out.size() + 1, 0);  // entry t: indices kept before triangle t
    for (size_t t = 0; t < left_out.size(); ++t)
        before[t + 1] = before[t] + (left_out[t] ? 0 : 3);
    std::vector<ClosedRun> kept;
    for (const ClosedRun& r : runs) {
        const uint32_t first = before[r.first / 3], end = before[(r.first + r.count) / 3];
        if (end > first) kept.push_back({first, end - first});
    }
    return kept;
}

bool same_vertices(const models::OrganicShape& a, const Welded& wa, const models::OrganicShape& b,
                   const Welded& wb) {
    if (wa.count != wb.count) return false;
    const std::vector<ModelVertex> ka = kept_vertices(a, wa), kb = kept_vertices(b, wb);
    return std::memcmp(ka.data(), kb.data(), ka.size() * sizeof(ModelVertex)) == 0;
}

// The first shape before `n` whose key is `key` and that `same` finds equal to it, else `n`.
template <class Same>
size_t first_equal(absl::flat_hash_map<uint64_t, std::vector<uint32_t>>& seen, uint64_t key, size_t n,
                   Same same) {
    std::vector<uint32_t>& earlier = seen[key];
    for (const uint32_t e : earlier)
        if (same(e)) return e;
    earlier.push_back(uint32_t(n));
    return n;
}

}  // namespace

rendu::Result<ModelGeometryImage> pack_model_geometry(std::span<const models::OrganicShape> shapes) {
    const models::OrganicShape cube = unit_cube_shape();
    auto shape_at = [&](size_t n) -> const models::OrganicShape& { return n == 0 ? cube : shapes[n - 1]; };
    // Each shape is checked first, in order, so the first bad shape is named.
    for (size_t n = 1; n <= shapes.size(); ++n) {
        const models::OrganicShape& s = shape_at(n);
        const bool whole = !s.indices.empty() && s.indices.size() % 3 == 0 &&
                           std::all_of(s.indices.begin(), s.indices.end(),
                                       [&](uint32_t k) { return k < s.vertices.size(); });
        if (!whole) return rendu::fail("Invalid actor triangle list for shape " + std::to_string(n));
    }
    ModelGeometryImage image;
    image.marks.assign(shapes.size() + 1, ShapeMarks::Figure);
    image.weights.assign(shapes.size() + 1, 0);
    image.cuts.assign(shapes.size() + 1, {});
    image.sides.assign(shapes.size() + 1, ShapeSides{.outward = false});
    image.closes.assign(shapes.size() + 1, 0);
    image.closed_runs.assign(shapes.size() + 1, {});
    // Packing and welding first, since a shape's place depends on how many distinct vertices
    // the shapes before it keep. Each shape writes only its own entries, so batches run side by side.
    // The second pass packs the kept vertices again rather than holding a second copy of the
    // atlas's vertices between the passes. The batches are small: the tree shapes, whose sides are
    // worked out too, lie together and would otherwise hold up the last batch.
    constexpr size_t kShapesPerTask = 128;
    const size_t tasks = (shapes.size() + 1 + kShapesPerTask - 1) / kShapesPerTask;
    std::vector<Welded> welded(shapes.size() + 1);
    std::vector<ShapeKeys> keys(shapes.size() + 1);
    std::vector<uint8_t> sorted(shapes.size() + 1, 0);
    // The buried triangles each shape leaves out, in order, by shape (most shapes have none): each
    // batch writes its own list, read once all are done.
    std::vector<std::vector<std::pair<uint32_t, std::vector<uint32_t>>>> buried_by_task(tasks);
    absl::flat_hash_map<uint32_t, std::vector<uint32_t>> buried_of;
    auto left_out = [&](size_t n) -> std::span<const uint32_t> {
        const auto found = buried_of.find(uint32_t(n));
        return found == buried_of.end() ? std::span<const uint32_t>{} : found->second;
    };
    base::parallel_for("model-weld", tasks, [&](size_t task) {
        std::vector<ModelVertex> packed;
        std::vector<uint32_t> drawn;
        const size_t last = std::min(shapes.size() + 1, (task + 1) * kShapesPerTask);
        for (size_t n = task * kShapesPerTask; n < last; ++n) {
            const models::OrganicShape& s = shape_at(n);
            packed.clear();
            std::optional<ShapeMarks> marks;
            bool tree_only = true;  // every vertex on a tree page or a level face
            uint8_t weights = 0;
            for (const models::ShapeVertex& v : s.vertices) {
                packed.push_back(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
                const ShapeMarks m = vertex_marks(packed.back().normal[3]);
                marks = !marks || *marks == m ? m : ShapeMarks::Mixed;
                tree_only = tree_only && (m == ShapeMarks::TreePage || m == ShapeMarks::LevelMark);
                weights |= vertex_weights(packed.back());
                image.cuts[n].add(packed.back());
            }
            image.marks[n] = marks.value_or(ShapeMarks::Figure);
            image.weights[n] = weights;
            // Parts on the tree pages alone, or on tree pages and level faces (a tree level), may be
            // drawn without their back faces when their sides face outward.
            if (tree_only && (image.marks[n] == ShapeMarks::TreePage || image.marks[n] == ShapeMarks::Mixed))
                image.sides[n] = shape_sides(s, packed);
            // The figure pages are opaque: a closed shape on them alone hides its back faces, else
            // its closed pieces may hide theirs on their own. A triangle inside another closed
            // piece of the shape is hidden from every side that piece is seen from outside, and the
            // pieces close as they did with it: it goes after the others, where a draw culling back
            // faces ends. Not where a vertex step moves corners by weights of their own, which could
            // carry it out of the piece.
            if (marks == ShapeMarks::Figure) {
                ShapeClosing closing = shape_closing(s, packed, weights == 0);
                image.closes[n] = closing.closes;
                const size_t buried =
                    size_t(std::count(closing.buried.begin(), closing.buried.end(), uint8_t{1}));
                if (buried > 0 && buried < closing.buried.size()) {
                    std::vector<uint32_t> gone;
                    gone.reserve(buried);
                    for (uint32_t t = 0; t < closing.buried.size(); ++t)
                        if (closing.buried[t]) gone.push_back(t);
                    closing.runs = kept_runs(closing.runs, closing.buried);
                    buried_by_task[task].emplace_back(uint32_t(n), std::move(gone));
                }
                image.closed_runs[n] = std::move(closing.runs);
            }
            welded[n] = weld_vertices(packed);
            // A shape that may be drawn culling its back faces (an upper tree, or a tree level with
            // its root blocks) is sorted by face direction, so that a draw can leave out the
            // directions turned away from the eye.
            sorted[n] = image.sides[n].outward;
            const Welded& w = welded[n];
            const std::span<const uint32_t> kept =
                drawn_indices(s,
                              buried_by_task[task].empty() || buried_by_task[task].back().first != n
                                  ? std::span<const uint32_t>{}
                                  : std::span<const uint32_t>(buried_by_task[task].back().second),
                              drawn);
            uint64_t h = mix(0x9e3779b97f4a7c15ull, kept.size());
            for (const uint32_t k : kept)
                h = mix(h, w.slot[k]);
            keys[n].indices = h;
            h = mix(h, sorted[n]);
            uint32_t next = 0;
            for (size_t k = 0; k < packed.size(); ++k)
                if (w.slot[k] == next) ++next, h = mix(h, vertex_hash(packed[k]));
            keys[n].whole = mix(h, w.count);
        }
    });
    for (auto& batch : buried_by_task)
        for (auto& [n, gone] : batch)
            buried_of.emplace(n, std::move(gone));
    buried_by_task = {};
    // Equal shapes keep one copy, and shapes in their own order with equal index lists one index
    // block (the creatures' parts share a few meshes' layouts): entry n is the shape whose vertices,
    // and the shape whose indices, shape n draws.
    std::vector<uint32_t> vertices_of(shapes.size() + 1), indices_of(shapes.size() + 1);
    {
        absl::flat_hash_map<uint64_t, std::vector<uint32_t>> wholes, index_lists;
        std::vector<uint32_t> drawn_e, drawn_n;
        for (size_t n = 0; n <= shapes.size(); ++n) {
            const models::OrganicShape& s = shape_at(n);
            auto equal_to = [&](bool whole) {
                return [&, whole](uint32_t e) {
                    const models::OrganicShape& o = shape_at(e);
                    if (sorted[e] != sorted[n]) return false;
                    return same_indices(drawn_indices(o, left_out(e), drawn_e), welded[e],
                                        drawn_indices(s, left_out(n), drawn_n), welded[n]) &&
                           (!whole || same_vertices(o, welded[e], s, welded[n]));
                };
            };
            const size_t whole = first_equal(wholes, keys[n].whole, n, equal_to(true));
            vertices_of[n] = uint32_t(whole);
            indices_of[n] = whole != n ? indices_of[whole]
                            : sorted[n]
                                ? uint32_t(n)
                                : uint32_t(first_equal(index_lists, keys[n].indices, n, equal_to(false)));
        }
    }
    image.ranges.reserve(shapes.size() + 1);
    // 16-bit indices halve their share of the buffer; every game shape keeps far fewer vertices.
    const bool narrow =
        std::all_of(welded.begin(), welded.end(), [](const Welded& w) { return w.count <= 65'536; });
    image.index_bytes = narrow ? 2 : 4;
    size_t vertex_total = 0, index_total = 0;
    for (size_t n = 0; n <= shapes.size(); ++n) {
        const models::OrganicShape& s = shape_at(n);
        if (vertex_total > size_t(std::numeric_limits<int32_t>::max()) ||
            index_total > size_t(std::numeric_limits<uint32_t>::max()) ||
            s.indices.size() > size_t(std::numeric_limits<uint32_t>::max()))
            return rendu::fail("model geometry out of range at shape " + std::to_string(n));
        const bool own_vertices = vertices_of[n] == n, own_indices = indices_of[n] == n;
        image.ranges.push_back(
            {own_vertices ? static_cast<int32_t>(vertex_total) : image.ranges[vertices_of[n]].vertex_offset,
             own_indices ? static_cast<uint32_t>(index_total) : image.ranges[indices_of[n]].first_index,
             static_cast<uint32_t>(s.indices.size()), static_cast<uint32_t>(3 * left_out(n).size())});
        if (own_vertices) vertex_total += welded[n].count;
        if (own_indices) index_total += s.indices.size();
    }
    image.index_offset = uint64_t(vertex_total) * sizeof(ModelVertex);
    image.bytes.resize(image.index_offset + index_total * image.index_bytes);
    uint8_t* const out = image.bytes.data();
    std::vector<std::unique_ptr<ShapeFaces>> faces(shapes.size() + 1);
    base::parallel_for("model-pack", tasks, [&](size_t task) {
        const size_t last = std::min(shapes.size() + 1, (task + 1) * kShapesPerTask);
        std::vector<ModelVertex> kept;
        std::vector<uint32_t> indices, drawn;
        for (size_t n = task * kShapesPerTask; n < last; ++n) {
            const models::OrganicShape& s = shape_at(n);
            const ShapeRange& range = image.ranges[n];
            Welded& w = welded[n];
            kept = kept_vertices(s, w);
            const std::span<const uint32_t> own = drawn_indices(s, left_out(n), drawn);
            indices.resize(own.size());
            for (size_t k = 0; k < own.size(); ++k)
                indices[k] = w.slot[own[k]];
            w = {};
            if (sorted[n]) faces[n] = std::make_unique<ShapeFaces>(sort_faces(kept, indices));
            const std::vector<uint32_t> place =
                order_for_vertex_fetch(indices, faces[n] ? *faces[n] : ShapeFaces{}, kept.size());
            if (vertices_of[n] == n) {
                uint8_t* const vertex_at = out + size_t(range.vertex_offset) * sizeof(ModelVertex);
                for (size_t k = 0; k < kept.size(); ++k)
                    std::memcpy(vertex_at + size_t(place[k]) * sizeof(ModelVertex), &kept[k],
                                sizeof(ModelVertex));
            }
            if (indices_of[n] != n) continue;
            uint8_t* index_at = out + image.index_offset + size_t(range.first_index) * image.index_bytes;
            for (const uint32_t k : indices) {
                if (narrow) {
                    const auto slot = static_cast<uint16_t>(k);
                    std::memcpy(index_at, &slot, sizeof slot);
                } else {
                    std::memcpy(index_at, &k, sizeof(uint32_t));
                }
                index_at += image.index_bytes;
            }
        }
    });
    image.face_slots.assign(shapes.size() + 1, kUnsorted);
    for (size_t n = 0; n < faces.size(); ++n)
        if (faces[n]) {
            image.face_slots[n] = uint32_t(image.faces.size());
            image.faces.push_back(*faces[n]);
        }
    return image;
}

rendu::Result<ModelGeometry> build_model_geometry(const rendu::Contexte& ctx) {
    return build_model_geometry(ctx, models::shape_atlas().shapes);
}

rendu::Result<ModelGeometry> build_model_geometry(const rendu::Contexte& ctx,
                                                  std::span<const models::OrganicShape> shapes) {
    auto image = pack_model_geometry(shapes);
    if (!image) return rendu::fail(image.error());
    return upload_model_geometry(ctx, std::move(*image));
}

namespace {

// A host-visible buffer holding the image's bytes, copied a slice at a time with each slice's
// pages handed back once copied: the image and its copy never both sit whole in memory (the image
// is well over a hundred megabytes). The image's bytes are spent afterwards.
rendu::Result<rendu::Tampon> host_buffer_spending(const rendu::Contexte& ctx, std::vector<uint8_t>& bytes,
                                                  VkBufferUsageFlags usage) {
    auto made = rendu::create_buffer(
        ctx, bytes.size(), usage, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!made) return made;
    void* mapped = nullptr;
    if (VkResult r = vkMapMemory(ctx.device, made->memory, made->offset, made->size, 0, &mapped);
        r != VK_SUCCESS) {
        rendu::destroy_buffer(*made, ctx);
        return rendu::fail(r);
    }
    constexpr size_t kSlice = size_t(8) << 20;
    auto* out = static_cast<uint8_t*>(mapped);
    for (size_t at = 0; at < bytes.size(); at += kSlice) {
        const size_t n = std::min(kSlice, bytes.size() - at);
        std::memcpy(out + at, bytes.data() + at, n);
        base::release_spent_pages({reinterpret_cast<std::byte*>(bytes.data() + at), n});
    }
    vkUnmapMemory(ctx.device, made->memory);
    return made;
}

}  // namespace

rendu::Result<ModelGeometry> upload_model_geometry(const rendu::Contexte& ctx, ModelGeometryImage packed) {
    constexpr VkBufferUsageFlags kDrawn =
        VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    const uint64_t size = packed.bytes.size();
    const auto geometry_in = [&packed](const rendu::Tampon& drawn) {
        return ModelGeometry{drawn,
                             std::move(packed.ranges),
                             packed.index_offset,
                             packed.index_bytes,
                             std::move(packed.marks),
                             std::move(packed.weights),
                             std::move(packed.cuts),
                             std::move(packed.sides),
                             {},
                             {},
                             std::move(packed.faces),
                             std::move(packed.face_slots),
                             std::move(packed.closes),
                             std::move(packed.closed_runs),
                             {}};
    };
    // A CPU device draws from host memory anyway: the bytes go straight into the drawn buffer,
    // sparing a second copy of tens of megabytes.
    if (ctx.logiciel) {
        auto buffer = host_buffer_spending(ctx, packed.bytes, kDrawn);
        if (!buffer) return rendu::fail(buffer.error());
        return geometry_in(*buffer);
    }
    auto staging = host_buffer_spending(ctx, packed.bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!staging) return rendu::fail(staging.error());
    auto buffer = rendu::create_buffer(ctx, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT | kDrawn,
                                       VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!buffer) {
        rendu::destroy_buffer(*staging, ctx);
        return rendu::fail(buffer.error());
    }
    auto ran = rendu::run_one_time_commands(ctx, [&](VkCommandBuffer cmd) {
        const VkBufferCopy copy{0, 0, size};
        vkCmdCopyBuffer(cmd, staging->buffer, buffer->buffer, 1, &copy);
        memory_barrier(cmd, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT,
                       VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT);
    });
    rendu::destroy_buffer(*staging, ctx);
    if (!ran) {
        rendu::destroy_buffer(*buffer, ctx);
        return rendu::fail(ran.error());
    }
    return geometry_in(*buffer);
}

void destroy_model_geometry(ModelGeometry& geometry, const rendu::Contexte& ctx) {
    if (geometry.buffer.buffer) rendu::destroy_buffer(geometry.buffer, ctx);
    geometry = {};
}

}  // namespace mf::gpu
