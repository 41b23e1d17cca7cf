#include "gpu/terrain/geometry.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "base/heap_trim.h"
#include "base/num.h"
#include "rendu/contexte.h"
#include "world/core/sections.h"
#include "world/gen/decor/plant_spot.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kMergeGap = 1'152;  // 384 triangles: cheaper to draw than a second draw call
constexpr float kInf = std::numeric_limits<float>::infinity();

int8_t snorm_byte(float n) {
    const float c = std::clamp(n, -1.0f, 1.0f);
    return static_cast<int8_t>(base::saturating_cast<int32_t>(std::round(c * 127.0f)));
}

uint16_t uv_unit(float t) {
    const int64_t q = base::saturating_cast<int64_t>(std::round(t * 512.0f));
    return static_cast<uint16_t>(std::clamp<int64_t>(q, 0, 65'535));
}

// The wind moves a plant's vertices by up to 0.06 in x and z (see deform_stalk): a plant box
// reaches this much further sideways.
constexpr float kPlantSway = 0.07f;

void widen(Box3& box, const Box3& other) {
    widen(box, other.min[0], other.min[1], other.min[2]);
    widen(box, other.max[0], other.max[1], other.max[2]);
}

void widen_swaying(Box3& box, float x, float y, float z) {
    widen(box, x - kPlantSway, y, z - kPlantSway);
    widen(box, x + kPlantSway, y, z + kPlantSway);
}

uint8_t material_of(const world::MeshVertex& v) {
    return static_cast<uint8_t>(v.tile & 0xFF);
}

bool split_triangle(std::span<const world::MeshVertex> vertices, uint32_t first_index) {
    // An index past the vertex list names no material; such a triangle stays ordinary.
    return first_index < vertices.size() && material_of(vertices[first_index]) == kSplitMaterial;
}

bool has_split_triangles(const world::MeshBuffers& water) {
    const std::size_t whole = water.indices.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        if (split_triangle(water.vertices, water.indices[i])) return true;
    }
    return false;
}

// The water index list with the material-28 triangles moved to the end (a trailing incomplete
// triple dropped), and how many indices were moved.
std::pair<std::vector<uint32_t>, uint32_t> split_water_indices(const world::MeshBuffers& water) {
    const std::size_t whole = water.indices.size() / 3 * 3;
    std::vector<uint32_t> ordinary;
    std::vector<uint32_t> special;
    ordinary.reserve(whole);
    for (std::size_t i = 0; i < whole; i += 3) {
        auto& to = split_triangle(water.vertices, water.indices[i]) ? special : ordinary;
        to.insert(to.end(), water.indices.begin() + static_cast<std::ptrdiff_t>(i),
                  water.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    const auto moved = static_cast<uint32_t>(special.size());
    ordinary.insert(ordinary.end(), special.begin(), special.end());
    return {std::move(ordinary), moved};
}

// Indices the water sub-mesh packs: the split drops a trailing incomplete triple.
std::size_t packed_water_indices(const world::MeshBuffers& water) {
    return has_split_triangles(water) ? water.indices.size() / 3 * 3 : water.indices.size();
}

template <class T>
void append_pod(std::vector<uint8_t>& bytes, const T& value) {
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

void fill_grass_cells(std::span<const world::MeadowPatch> grass, PackedChunkMesh& packed) {
    for (auto& cell : packed.grass_cells) {
        cell.min = empty_box().min;
        cell.max = empty_box().max;
    }
    for (std::size_t i = 0; i < grass.size(); ++i) {
        const world::MeadowPatch& p = grass[i];
        const int32_t column = base::floor_mod(base::floor_to<int32_t>(p.x), world::kChunkSize) / 8;
        const int32_t row = base::floor_mod(base::floor_to<int32_t>(p.z), world::kChunkSize) / 8;
        GrassCell& cell = packed.grass_cells[static_cast<std::size_t>(row * 3 + column)];
        if (cell.count == 0) cell.first = static_cast<uint32_t>(i);
        ++cell.count;
        const float r = 2.02f * grass_patch_size(p) + 0.54f;
        const Box3 patch{{p.x - r, p.y, p.z - r}, {p.x + r, p.y + p.stand, p.z + r}};
        Box3 cell_box{cell.min, cell.max};
        widen(cell_box, patch);
        cell.min = cell_box.min;
        cell.max = cell_box.max;
        widen(packed.box, patch);
    }
}

float& coordinate(world::MeshVertex& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
float coordinate(const world::MeshVertex& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// One whole-block face of a direction: its plane and its in-plane rectangle.
struct CasterRect {
    int32_t plane = 0;
    int32_t u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The rectangle of the quad of indices q[0..5], or none when it is not one whole-block face
// lying in a plane across `axis`.
std::optional<CasterRect> caster_rect(const world::MeshBuffers& m, const uint32_t* q, int axis) {
    const int au = axis == 0 ? 1 : 0, av = axis == 2 ? 1 : 2;
    std::array<uint32_t, 4> corner{};
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        if (q[i] >= m.vertices.size()) return std::nullopt;
        if (std::find(corner.begin(), corner.begin() + n, q[i]) != corner.begin() + n) continue;
        if (n == 4) return std::nullopt;
        corner[std::size_t(n++)] = q[i];
    }
    if (n != 4) return std::nullopt;
    auto at = [&](uint32_t i, int a) { return coordinate(m.vertices[i], a); };
    const float plane = at(corner[0], axis);
    float u0 = kInf, v0 = kInf, u1 = -kInf, v1 = -kInf;
    for (uint32_t c : corner) {
        if (at(c, axis) != plane) return std::nullopt;
        u0 = std::min(u0, at(c, au)), u1 = std::max(u1, at(c, au));
        v0 = std::min(v0, at(c, av)), v1 = std::max(v1, at(c, av));
    }
    for (uint32_t c : corner) {
        const float u = at(c, au), v = at(c, av);
        if ((u != u0 && u != u1) || (v != v0 && v != v1)) return std::nullopt;
    }
    for (float f : {plane, u0, v0, u1, v1})
        if (f != std::floor(f) || std::abs(f) > 1.0e6f) return std::nullopt;
    if (!(u1 > u0 && v1 > v0)) return std::nullopt;
    return CasterRect{int32_t(plane), int32_t(u0), int32_t(v0), int32_t(u1), int32_t(v1)};
}

DrawRange relative_to(DrawRange range, uint64_t base) {
    range.vertex_offset -= base;
    range.index_offset -= base;
    return range;
}

// Whether the whole index list of `range` lies within a packed chunk image.
bool indices_in_image(std::span<const uint8_t> image, const DrawRange& range) {
    const size_t size = range.index_type == VK_INDEX_TYPE_UINT32 ? 4 : 2;
    return range.index_offset + uint64_t{range.index_count} * size <= image.size();
}

// The i-th index of `range` in a packed chunk image, whatever its width.
uint32_t image_index(std::span<const uint8_t> image, const DrawRange& range, uint32_t i) {
    const size_t size = range.index_type == VK_INDEX_TYPE_UINT32 ? 4 : 2;
    const uint8_t* at = image.data() + range.index_offset + size_t{i} * size;
    if (size == 4) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, at, 2);
    return uint32_t{v};
}

// The vertex an index of `range` names in a packed chunk image; none when it lies past the image.
std::optional<TerrainVertex> image_vertex(std::span<const uint8_t> image, const DrawRange& range,
                                          uint32_t index) {
    const uint64_t at = range.vertex_offset + uint64_t{index} * sizeof(TerrainVertex);
    if (at + sizeof(TerrainVertex) > image.size()) return std::nullopt;
    TerrainVertex v;
    std::memcpy(&v, image.data() + at, sizeof v);
    return v;
}

}  // namespace

Box3 empty_box() {
    return {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
}

void widen(Box3& box, float x, float y, float z) {
    box.min = {std::min(box.min[0], x), std::min(box.min[1], y), std::min(box.min[2], z)};
    box.max = {std::max(box.max[0], x), std::max(box.max[1], y), std::max(box.max[2], z)};
}

bool water_rides_waves(const world::MeshVertex& v) {
    // The shader reads the normal as its byte over 127: 64 is the least above a half.
    return material_of(v) == world::kWaterTile && snorm_byte(v.ny) >= 64;
}

TerrainVertex pack_terrain_vertex(const world::MeshVertex& v) {
    TerrainVertex t;
    t.position = {v.x, v.y, v.z};
    t.normal = {snorm_byte(v.nx), snorm_byte(v.ny), snorm_byte(v.nz), static_cast<int8_t>(material_of(v))};
    t.uv = {uv_unit(v.u), uv_unit(v.v)};
    t.ao = v.value;
    if (world::is_swaying_plant_material(v.tile) && v.value >= 2.0f) {
        // A packed sway weight: the plant pipeline reads a plain shade, darker at the foot, and
        // sways the vertices whose v lies in the upper half of a page, here the upper blade.
        const float e = std::fmod(v.value - 2.0f, 512.0f) / 511.0f;
        t.ao = 0.6f + 0.4f * e;
        t.uv[1] = uv_unit(e >= 0.8f ? 0.25f : 0.75f);
    }
    return t;
}

namespace {

// The caster merge's working buffers, kept by each thread from one chunk to the next: the workers
// pack every chunk they build, and fresh vectors cost them dozens of allocations a chunk, all on
// the process's one malloc arena.
struct CasterScratch {
    world::MeshBuffers out;
    std::vector<uint32_t> moved;
    std::vector<CasterRect> rects;
    std::vector<uint8_t> cells;
};
thread_local CasterScratch t_caster;

// merge_caster_faces into `s.out`.
void merge_caster_faces_into(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                             world::FaceStarts& caster_starts, CasterScratch& s) {
    world::MeshBuffers& out = s.out;
    out.vertices.clear();
    out.indices.clear();
    const auto total = static_cast<uint32_t>(terrain.indices.size());
    std::vector<uint32_t>& moved = s.moved;
    moved.assign(terrain.vertices.size(), UINT32_MAX);
    auto copy = [&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t v = terrain.indices[i];
            if (v >= terrain.vertices.size()) continue;
            if (moved[v] == UINT32_MAX) {
                moved[v] = static_cast<uint32_t>(out.vertices.size());
                out.vertices.push_back(terrain.vertices[v]);
            }
            out.indices.push_back(moved[v]);
        }
    };
    for (int j = 0; j < world::kFaceDirections; ++j) {
        caster_starts[std::size_t(j)] = static_cast<uint32_t>(out.indices.size());
        const uint32_t first = std::min(starts[std::size_t(j)], total);
        const uint32_t end = std::max(first, std::min(starts[std::size_t(j) + 1], total));
        const int axis = j / 2;
        std::vector<CasterRect>& rects = s.rects;
        rects.clear();
        bool whole = (end - first) % 6 == 0;
        for (uint32_t q = first; whole && q < end; q += 6) {
            const auto r = caster_rect(terrain, &terrain.indices[q], axis);
            if (r)
                rects.push_back(*r);
            else
                whole = false;
        }
        if (!whole || rects.empty()) {
            copy(first, end);
            continue;
        }
        // The first face's corners and triangles are the pattern of every merged one, so the
        // direction keeps its winding.
        const uint32_t* pattern = &terrain.indices[first];
        const int au = axis == 0 ? 1 : 0, av = axis == 2 ? 1 : 2;
        const CasterRect t = rects.front();
        std::sort(rects.begin(), rects.end(), [](const CasterRect& a, const CasterRect& b) {
            return std::tie(a.plane, a.v0, a.u0) < std::tie(b.plane, b.v0, b.u0);
        });
        std::vector<uint8_t>& cells = s.cells;
        for (std::size_t a = 0; a < rects.size();) {
            std::size_t b = a;
            int32_t u0 = rects[a].u0, v0 = rects[a].v0, u1 = rects[a].u1, v1 = rects[a].v1;
            for (; b < rects.size() && rects[b].plane == rects[a].plane; ++b) {
                u0 = std::min(u0, rects[b].u0), u1 = std::max(u1, rects[b].u1);
                v0 = std::min(v0, rects[b].v0), v1 = std::max(v1, rects[b].v1);
            }
            const int32_t w = u1 - u0, h = v1 - v0;
            cells.assign(std::size_t(w) * std::size_t(h), 0);
            for (std::size_t r = a; r < b; ++r)
                for (int32_t v = rects[r].v0; v < rects[r].v1; ++v)
                    for (int32_t u = rects[r].u0; u < rects[r].u1; ++u)
                        cells[std::size_t(v - v0) * std::size_t(w) + std::size_t(u - u0)] = 1;
            auto cell = [&](int32_t u, int32_t v) -> uint8_t& {
                return cells[std::size_t(v) * std::size_t(w) + std::size_t(u)];
            };
            for (int32_t v = 0; v < h; ++v)
                for (int32_t u = 0; u < w; ++u) {
                    if (cell(u, v) != 1) continue;
                    int32_t du = 1, dv = 1;
                    while (u + du < w && cell(u + du, v) == 1)
                        ++du;
                    for (bool grow = true; grow && v + dv < h; dv += grow ? 1 : 0)
                        for (int32_t k = 0; k < du && grow; ++k)
                            grow = cell(u + k, v + dv) == 1;
                    for (int32_t y = v; y < v + dv; ++y)
                        for (int32_t x = u; x < u + du; ++x)
                            cell(x, y) = 2;
                    const auto base = static_cast<uint32_t>(out.vertices.size());
                    std::array<uint32_t, 4> seen{};
                    int n = 0;
                    for (int i = 0; i < 6; ++i) {
                        const uint32_t src = pattern[i];
                        int at = 0;
                        while (at < n && seen[std::size_t(at)] != src)
                            ++at;
                        if (at == n) {
                            seen[std::size_t(n++)] = src;
                            world::MeshVertex c = terrain.vertices[src];
                            float& cu = coordinate(c, au);
                            float& cv = coordinate(c, av);
                            cu = float(u0 + (cu == float(t.u0) ? u : u + du));
                            cv = float(v0 + (cv == float(t.v0) ? v : v + dv));
                            coordinate(c, axis) = float(rects[a].plane);
                            out.vertices.push_back(c);
                        }
                        out.indices.push_back(base + uint32_t(at));
                    }
                }
            a = b;
        }
    }
    caster_starts[world::kFaceDirections] = static_cast<uint32_t>(out.indices.size());
    copy(std::min(starts[world::kFaceDirections], total), total);
}

}  // namespace

world::MeshBuffers merge_caster_faces(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                                      world::FaceStarts& caster_starts) {
    merge_caster_faces_into(terrain, starts, caster_starts, t_caster);
    world::MeshBuffers out;
    out.vertices.assign(t_caster.out.vertices.begin(), t_caster.out.vertices.end());
    out.indices.assign(t_caster.out.indices.begin(), t_caster.out.indices.end());
    return out;
}

uint64_t sub_mesh_image_size(std::size_t vertices, std::size_t indices) {
    const uint64_t index_bytes =
        vertices <= kMaxShortIndexVertices ? (2 * uint64_t{indices} + 3) / 4 * 4 : 4 * uint64_t{indices};
    return 24 * uint64_t{vertices} + index_bytes;
}

namespace {

// The terrain of a chunk with the corners its whole-block faces share made one vertex.
struct SharedCorners {
    // A face quad whose texture coordinates were moved onto the world grid: its first vertex, the
    // axis across its plane, the plane and the side it faces.
    struct Quad {
        uint32_t first = 0;
        int across = 0;
        float plane = 0.0f, side = 0.0f;
    };
    world::MeshBuffers out;
    std::vector<Quad> quads;
    std::vector<uint32_t> source;  // per vertex: the earlier vertex it is drawn from, or none
    std::vector<uint32_t> moved;
    std::vector<uint8_t> uses;   // per vertex: how many face indices name it (at most 255)
    std::vector<uint32_t> grid;  // per corner place in the plane: its first vertex
    std::vector<std::size_t> touched;
};
thread_local SharedCorners t_shared;

// A face quad's texture coordinates run from its first corner, so two faces meeting at a corner
// give it different ones. Moved onto a grid of the world (the corner's place modulo 8 blocks on
// each of the face's axes), they differ only by whole tiles, which the repeating tile sampler
// shows alike: equal corners of faces in a plane then carry the same bytes and are drawn once.
const world::MeshBuffers& share_face_corners(const world::MeshBuffers& terrain,
                                             const world::FaceStarts& starts) {
    SharedCorners& s = t_shared;
    world::MeshBuffers& out = s.out;
    out.vertices.assign(terrain.vertices.begin(), terrain.vertices.end());
    out.indices.assign(terrain.indices.begin(), terrain.indices.end());
    const std::size_t faces = std::min<std::size_t>(starts[world::kFaceDirections], out.indices.size());
    s.quads.clear();
    // A quad's four vertices serve its two triangles alone; a joined face cut into more triangles
    // shares its vertices between them, and its indices need not come six at a time.
    s.uses.assign(out.vertices.size(), 0);
    for (std::size_t q = 0; q < faces; ++q)
        if (out.indices[q] < s.uses.size())
            s.uses[out.indices[q]] = uint8_t(std::min(s.uses[out.indices[q]] + 1, 255));
    std::array<int32_t, 3> lo{INT32_MAX, INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN, INT32_MIN};
    for (std::size_t q = 0; q + 3 <= faces;) {
        const uint32_t* i = out.indices.data() + q;
        const uint32_t b = q + 6 <= faces ? *std::min_element(i, i + 6) : UINT32_MAX;
        bool quad = b != UINT32_MAX && uint64_t{b} + 3 < out.vertices.size();
        for (int k = 0; k < 6 && quad; ++k)
            quad = i[k] >= b && i[k] <= b + 3;
        for (uint32_t k = 0; k < 4 && quad; ++k)
            quad = s.uses[b + k] == std::count(i, i + 6, b + k);
        q += quad ? 6 : 3;
        if (!quad) continue;
        world::MeshVertex* v = out.vertices.data() + b;
        if (world::is_swaying_plant_material(v[0].tile)) continue;
        // The mesher's quad: corners 0, 1, 2, 3 at texture (0, 0), (w, 0), (w, h), (0, h), with
        // w along one axis of the face and h along another.
        int au = -1, av = -1;
        for (int a = 0; a < 3; ++a) {
            if (coordinate(v[1], a) != coordinate(v[0], a)) au = au < 0 ? a : 3;
            if (coordinate(v[3], a) != coordinate(v[0], a)) av = av < 0 ? a : 3;
        }
        if (au < 0 || av < 0 || au == 3 || av == 3 || au == av) continue;
        const float w = coordinate(v[1], au) - coordinate(v[0], au);
        const float h = coordinate(v[3], av) - coordinate(v[0], av);
        if (!(v[0].u == 0.0f && v[0].v == 0.0f && v[1].u == w && v[1].v == 0.0f && v[2].u == w &&
              v[2].v == h && v[3].u == 0.0f && v[3].v == h))
            continue;
        const float du = float(base::floor_mod(base::floor_to<int32_t>(coordinate(v[0], au)), 8));
        const float dv = float(base::floor_mod(base::floor_to<int32_t>(coordinate(v[0], av)), 8));
        // The packed coordinates hold up to 128 tiles.
        if (du + w >= 128.0f || dv + h >= 128.0f) continue;
        const int across = 3 - au - av;
        for (int k = 0; k < 4; ++k) {
            v[k].u += du;
            v[k].v += dv;
            for (int a = 0; a < 3; ++a) {
                lo[size_t(a)] = std::min(lo[size_t(a)], base::floor_to<int32_t>(coordinate(v[k], a)));
                hi[size_t(a)] = std::max(hi[size_t(a)], base::floor_to<int32_t>(coordinate(v[k], a)));
            }
        }
        const float side = across == 0 ? v[0].nx : across == 1 ? v[0].ny : v[0].nz;
        s.quads.push_back({b, across, coordinate(v[0], across), side});
    }
    if (s.quads.empty()) return out;
    // The faces of a plane come one after another: each corner place keeps its first vertex, and a
    // later vertex there with the same bytes is drawn from it.
    const std::array<std::size_t, 3> span{std::size_t(hi[0] - lo[0] + 1), std::size_t(hi[1] - lo[1] + 1),
                                          std::size_t(hi[2] - lo[2] + 1)};
    s.grid.assign(std::max({span[0] * span[1], span[0] * span[2], span[1] * span[2]}), UINT32_MAX);
    s.touched.clear();
    s.source.assign(out.vertices.size(), UINT32_MAX);
    const SharedCorners::Quad* plane = nullptr;
    for (const SharedCorners::Quad& q : s.quads) {
        if (!plane || plane->across != q.across || plane->plane != q.plane || plane->side != q.side) {
            for (const std::size_t c : s.touched)
                s.grid[c] = UINT32_MAX;
            s.touched.clear();
            plane = &q;
        }
        const int a0 = q.across == 0 ? 1 : 0, a1 = q.across == 2 ? 1 : 2;
        for (uint32_t i = q.first; i < q.first + 4; ++i) {
            const world::MeshVertex& v = out.vertices[i];
            const std::size_t c =
                std::size_t(base::floor_to<int32_t>(coordinate(v, a0)) - lo[size_t(a0)]) * span[size_t(a1)] +
                std::size_t(base::floor_to<int32_t>(coordinate(v, a1)) - lo[size_t(a1)]);
            uint32_t& first = s.grid[c];
            if (first == UINT32_MAX) {
                first = i;
                s.touched.push_back(c);
            } else if (first < i && std::memcmp(&out.vertices[first], &v, sizeof v) == 0) {
                s.source[i] = first;
            }
        }
    }
    s.moved.resize(out.vertices.size());
    uint32_t kept = 0;
    for (std::size_t k = 0; k < out.vertices.size(); ++k) {
        if (s.source[k] != UINT32_MAX) {
            s.moved[k] = s.moved[s.source[k]];
            continue;
        }
        s.moved[k] = kept;
        out.vertices[kept++] = out.vertices[k];
    }
    out.vertices.resize(kept);
    for (uint32_t& i : out.indices)
        if (i < s.moved.size()) i = s.moved[i];
    return out;
}

// A face quad as the mesher lays it: corners 0, 1, 2, 3 at (u0, v0), (u1, v0), (u1, v1), (u0, v1)
// of the plane's axes au and av, its texture coordinates counting from 0 at corner 0.
struct FaceQuad {
    int32_t u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int8_t au = 0, av = 0;
    std::array<uint32_t, 4> corner{};  // the vertex giving each corner's record
    std::array<uint8_t, 6> pattern{};  // the two triangles over the corners
    bool joined = false;
    bool gone = false;  // taken into the quad before it
};

// One entry of a slice: a face quad, or indices that are not one (kept as they are).
struct SliceItem {
    FaceQuad quad;
    bool is_quad = false;
    uint32_t first = 0, count = 0;  // the indices of a non-quad entry
};

struct JoinScratch {
    world::MeshBuffers out;
    std::vector<SliceItem> items;
    std::array<std::vector<uint32_t>, world::kFaceDirections> slice_items;  // first item of each slice
    std::vector<uint32_t> sorted;
    std::vector<uint64_t> corners;  // every corner another triangle has, as point keys
    std::vector<uint32_t> moved;
};
thread_local JoinScratch t_join;

// The packer's buffers of the calling thread, handed back whole.
void release_pack_scratch() {
    t_caster = CasterScratch{};
    t_shared = SharedCorners{};
    t_join = JoinScratch{};
}

// The face quad of indices q[0..5] of a slice across `across`; none when it is not one.
std::optional<FaceQuad> face_quad(const world::MeshBuffers& m, const uint32_t* q, int across) {
    const uint32_t b = *std::min_element(q, q + 6);
    if (uint64_t{b} + 3 >= m.vertices.size()) return std::nullopt;
    FaceQuad f;
    for (int k = 0; k < 6; ++k) {
        if (q[k] > b + 3) return std::nullopt;
        f.pattern[size_t(k)] = uint8_t(q[k] - b);
    }
    const world::MeshVertex* v = m.vertices.data() + b;
    int au = -1, av = -1;
    for (int a = 0; a < 3; ++a) {
        if (coordinate(v[1], a) != coordinate(v[0], a)) au = au < 0 ? a : 3;
        if (coordinate(v[3], a) != coordinate(v[0], a)) av = av < 0 ? a : 3;
    }
    if (au < 0 || av < 0 || au == 3 || av == 3 || au == av || au == across || av == across)
        return std::nullopt;
    const float u0 = coordinate(v[0], au), v0 = coordinate(v[0], av);
    const float w = coordinate(v[1], au) - u0, h = coordinate(v[3], av) - v0;
    if (!(w > 0.0f && h > 0.0f)) return std::nullopt;
    const float plane = coordinate(v[0], across);
    for (int k = 0; k < 4; ++k) {
        const float cu = k == 1 || k == 2 ? u0 + w : u0, cv = k >= 2 ? v0 + h : v0;
        if (coordinate(v[k], au) != cu || coordinate(v[k], av) != cv || coordinate(v[k], across) != plane)
            return std::nullopt;
        if (v[k].u != cu - u0 || v[k].v != cv - v0) return std::nullopt;
    }
    for (float c : {plane, u0, v0, u0 + w, v0 + h})
        if (c != std::floor(c) || std::abs(c) > 1.0e6f) return std::nullopt;
    f.u0 = int32_t(u0), f.v0 = int32_t(v0), f.u1 = int32_t(u0 + w), f.v1 = int32_t(v0 + h);
    f.au = int8_t(au), f.av = int8_t(av);
    for (uint32_t k = 0; k < 4; ++k)
        f.corner[k] = b + k;
    return f;
}

// Whether two vertices carry the same record but for their place and texture coordinates: what
// the fragments of a face interpolate between its corners.
bool same_record(const world::MeshVertex& a, const world::MeshVertex& b) {
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.tile == b.tile &&
           std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

// Joined quads reach this far at most: the packed texture coordinates hold 128 tiles, and the
// shared corners move them by up to 7 more.
constexpr int32_t kMostJoined = 120;

// Joins the slice's quads that meet edge to edge along u (`along_v` false) or v: the same two
// records on each side, unchanged along the join, so the larger quad draws the same values at
// every point.
void join_slice_quads(const world::MeshBuffers& m, std::span<SliceItem> items, std::vector<uint32_t>& sorted,
                      bool along_v) {
    sorted.clear();
    for (uint32_t i = 0; i < items.size(); ++i)
        if (items[i].is_quad && !items[i].quad.gone) sorted.push_back(i);
    const auto key = [&](uint32_t i) {
        const FaceQuad& q = items[i].quad;
        return along_v ? std::tuple(q.au, q.av, q.u0, q.u1, q.v0) : std::tuple(q.au, q.av, q.v0, q.v1, q.u0);
    };
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    const auto rec = [&](const FaceQuad& q, int k) -> const world::MeshVertex& {
        return m.vertices[q.corner[size_t(k)]];
    };
    // Corners (a, b) and (c, d) are the ones that meet along the join.
    const int a = 0, b = along_v ? 3 : 1, c = along_v ? 1 : 3, d = 2;
    const auto unchanged = [&](const FaceQuad& q) {
        return same_record(rec(q, a), rec(q, b)) && same_record(rec(q, c), rec(q, d));
    };
    FaceQuad* run = nullptr;
    for (const uint32_t i : sorted) {
        FaceQuad& q = items[i].quad;
        const bool meets =
            run && run->au == q.au && run->av == q.av &&
            (along_v
                 ? run->u0 == q.u0 && run->u1 == q.u1 && run->v1 == q.v0 && q.v1 - run->v0 <= kMostJoined
                 : run->v0 == q.v0 && run->v1 == q.v1 && run->u1 == q.u0 && q.u1 - run->u0 <= kMostJoined);
        if (meets && unchanged(*run) && unchanged(q) && same_record(rec(*run, a), rec(q, a)) &&
            same_record(rec(*run, c), rec(q, c))) {
            (along_v ? run->v1 : run->u1) = along_v ? q.v1 : q.u1;
            run->corner[size_t(b)] = q.corner[size_t(b)];
            run->corner[size_t(d)] = q.corner[size_t(d)];
            run->joined = true;
            q.gone = true;
            continue;
        }
        run = &q;
    }
}

// A point of the chunk's grid as a sortable key; none off the grid or out of reach.
struct PointKeys {
    std::array<int32_t, 3> origin{};
    std::optional<uint64_t> key(const std::array<float, 3>& p) const {
        uint64_t k = 0;
        for (size_t a = 0; a < 3; ++a) {
            if (p[a] != std::floor(p[a]) || std::abs(p[a]) > 1.0e6f) return std::nullopt;
            const int64_t r = int64_t(p[a]) - origin[a];
            if (r < 0 || r >= (int64_t{1} << 21)) return std::nullopt;
            k = k << 21 | uint64_t(r);
        }
        return k;
    }
};

std::array<float, 3> place_of(const world::MeshVertex& v) {
    return {v.x, v.y, v.z};
}

// Emits a joined quad. Where a corner of another triangle stands on its rim (or the rim runs
// along the chunk's border, where the next chunk's corners are not known), the quad keeps a
// vertex there and is cut into triangles that meet it: no gap opens at such a corner.
void emit_joined_quad(const world::MeshBuffers& m, const FaceQuad& q, int across, float plane,
                      const PointKeys& keys, std::span<const uint64_t> corners, world::MeshBuffers& out) {
    const auto place = [&](int32_t u, int32_t v) {
        std::array<float, 3> p{};
        p[size_t(across)] = plane;
        p[size_t(q.au)] = float(u);
        p[size_t(q.av)] = float(v);
        return p;
    };
    const auto border = [](int axis, int32_t c) {
        return axis != 1 && base::floor_mod(c, world::kChunkSize) == 0;
    };
    const bool in_border_plane = border(across, int32_t(plane));
    // The points kept inside a side running along `axis` from (u, v), n steps.
    const auto kept = [&](int32_t u, int32_t v, bool along_u, int32_t n) {
        std::vector<int32_t> at;
        const bool on_border = in_border_plane || border(along_u ? q.av : q.au, along_u ? v : u);
        for (int32_t s = 1; s < n; ++s) {
            const auto k = keys.key(along_u ? place(u + s, v) : place(u, v + s));
            if (on_border || (k && std::binary_search(corners.begin(), corners.end(), *k)))
                at.push_back(along_u ? u + s : v + s);
        }
        return at;
    };
    const int32_t w = q.u1 - q.u0, h = q.v1 - q.v0;
    const std::vector<int32_t> bottom = kept(q.u0, q.v0, true, w), top = kept(q.u0, q.v1, true, w);
    const std::vector<int32_t> left = kept(q.u0, q.v0, false, h), right = kept(q.u1, q.v0, false, h);
    const auto base_index = uint32_t(out.vertices.size());
    // A point's vertex: its corner's record (the records are unchanged along the join), its place
    // and its texture coordinates from corner 0.
    const auto vertex = [&](int32_t u, int32_t v) {
        const int k = v == q.v1 ? (u == q.u1 ? 2 : 3) : (u == q.u1 ? 1 : 0);
        world::MeshVertex c = m.vertices[q.corner[size_t(k)]];
        const std::array<float, 3> p = place(u, v);
        c.x = p[0], c.y = p[1], c.z = p[2];
        c.u = float(u - q.u0), c.v = float(v - q.v0);
        out.vertices.push_back(c);
        return uint32_t(out.vertices.size() - 1);
    };
    if (bottom.empty() && top.empty() && left.empty() && right.empty()) {
        for (const auto& [u, v] : {std::pair{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}})
            vertex(u, v);
        for (const uint8_t k : q.pattern)
            out.indices.push_back(base_index + k);
        return;
    }
    // The face's own turn in (u, v), from its first triangle, which every triangle keeps.
    const auto turn = [](std::array<int32_t, 2> a, std::array<int32_t, 2> b, std::array<int32_t, 2> c) {
        return int64_t(b[0] - a[0]) * (c[1] - a[1]) - int64_t(b[1] - a[1]) * (c[0] - a[0]);
    };
    const auto corner_at = [&](uint8_t k) {
        return std::array<int32_t, 2>{k == 1 || k == 2 ? q.u1 : q.u0, k >= 2 ? q.v1 : q.v0};
    };
    const bool positive = turn(corner_at(q.pattern[0]), corner_at(q.pattern[1]), corner_at(q.pattern[2])) > 0;
    std::vector<std::array<int32_t, 2>> points;
    const auto index_of = [&](std::array<int32_t, 2> p) {
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] == p) return base_index + uint32_t(i);
        points.push_back(p);
        return vertex(p[0], p[1]);
    };
    const auto triangle = [&](std::array<int32_t, 2> a, std::array<int32_t, 2> b, std::array<int32_t, 2> c) {
        if ((turn(a, b, c) > 0) != positive) std::swap(b, c);
        for (const auto& p : {a, b, c})
            out.indices.push_back(index_of(p));
    };
    // Two opposite sides hold every kept point: a zigzag between them.
    const auto zigzag = [&](bool along_u) {
        const auto chain = [&](const std::vector<int32_t>& inner, int32_t across_at) {
            std::vector<std::array<int32_t, 2>> c;
            const int32_t lo = along_u ? q.u0 : q.v0, hi = along_u ? q.u1 : q.v1;
            c.push_back(along_u ? std::array{lo, across_at} : std::array{across_at, lo});
            for (int32_t s : inner)
                c.push_back(along_u ? std::array{s, across_at} : std::array{across_at, s});
            c.push_back(along_u ? std::array{hi, across_at} : std::array{across_at, hi});
            return c;
        };
        const auto lo_side = along_u ? chain(bottom, q.v0) : chain(left, q.u0);
        const auto hi_side = along_u ? chain(top, q.v1) : chain(right, q.u1);
        const int along = along_u ? 0 : 1;
        size_t i = 0, j = 0;
        while (i + 1 < lo_side.size() || j + 1 < hi_side.size()) {
            if (j + 1 == hi_side.size() ||
                (i + 1 < lo_side.size() && lo_side[i + 1][size_t(along)] <= hi_side[j + 1][size_t(along)])) {
                triangle(lo_side[i], lo_side[i + 1], hi_side[j]);
                ++i;
            } else {
                triangle(lo_side[i], hi_side[j + 1], hi_side[j]);
                ++j;
            }
        }
    };
    if (left.empty() && right.empty()) return zigzag(true);
    if (bottom.empty() && top.empty()) return zigzag(false);
    // Kept points on three or four sides: a fan from a point inside to every point of the rim. Only
    // a quad whose corners all carry one record is joined both ways, so the point inside takes it.
    std::vector<std::array<int32_t, 2>> rim;
    rim.push_back({q.u0, q.v0});
    for (int32_t u : bottom)
        rim.push_back({u, q.v0});
    rim.push_back({q.u1, q.v0});
    for (int32_t v : right)
        rim.push_back({q.u1, v});
    rim.push_back({q.u1, q.v1});
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        rim.push_back({*it, q.v1});
    rim.push_back({q.u0, q.v1});
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        rim.push_back({q.u0, *it});
    const std::array<int32_t, 2> hub{q.u0 + w / 2, q.v0 + h / 2};
    for (size_t r = 0; r < rim.size(); ++r)
        triangle(hub, rim[r], rim[(r + 1) % rim.size()]);
}

// The block (FaceBlock) and then the square (FaceGroup) of the lowest corner `low` of faces of
// direction j: the order of a slice's faces.
std::array<int32_t, 4> face_square(int j, const std::array<float, 3>& low) {
    const int axis = j / 2, au = axis == 0 ? 2 : 0, av = axis == 1 ? 2 : 1;
    const int32_t u = base::saturating_cast<int32_t>(std::floor(low[size_t(au)]));
    const int32_t v = base::saturating_cast<int32_t>(std::floor(low[size_t(av)]));
    return {base::floor_div(u, kFaceBlockSide), base::floor_div(v, kFaceBlockSide),
            base::floor_div(u, kFaceGroupSide), base::floor_div(v, kFaceGroupSide)};
}

// join_terrain_faces into `s.out`.
void join_terrain_faces_into(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                             const world::FaceSlices& slices, TerrainFaces& joined, JoinScratch& s) {
    world::MeshBuffers& out = s.out;
    out.vertices.clear();
    out.indices.clear();
    s.items.clear();
    const auto total = uint32_t(terrain.indices.size());
    const auto clip = [&](uint32_t i) { return std::min(i, total); };
    // The items of each direction's slices, a slice's items from the slice's first on; the run
    // before a direction's first slice (none from the mesher) stays as it is.
    struct SliceAt {
        int direction = 0;
        size_t slice = 0;
        uint32_t first_item = 0, end_item = 0;
    };
    std::vector<SliceAt> at;
    std::array<std::pair<uint32_t, uint32_t>, world::kFaceDirections> lead{};
    for (int j = 0; j < world::kFaceDirections; ++j) {
        const uint32_t begin = clip(starts[size_t(j)]);
        const uint32_t end = std::max(begin, clip(starts[size_t(j) + 1]));
        const std::vector<world::FaceSlice>& list = slices[size_t(j)];
        const uint32_t first_slice = list.empty() ? end : std::clamp(list[0].first, begin, end);
        lead[size_t(j)] = {begin, first_slice - begin};
        for (size_t k = 0; k < list.size(); ++k) {
            const uint32_t first = std::clamp(list[k].first, begin, end);
            const uint32_t last = k + 1 < list.size() ? std::clamp(list[k + 1].first, first, end) : end;
            SliceAt sa{j, k, uint32_t(s.items.size()), 0};
            for (uint32_t i = first; i < last;) {
                SliceItem item;
                const std::optional<FaceQuad> f =
                    i + 6 <= last ? face_quad(terrain, &terrain.indices[i], j / 2) : std::nullopt;
                if (f) {
                    item.quad = *f;
                    item.is_quad = true;
                    i += 6;
                } else {
                    item.first = i;
                    item.count = std::min<uint32_t>(3, last - i);
                    i += item.count;
                }
                s.items.push_back(item);
            }
            sa.end_item = uint32_t(s.items.size());
            const std::span<SliceItem> mine(s.items.data() + sa.first_item, sa.end_item - sa.first_item);
            join_slice_quads(terrain, mine, s.sorted, false);
            join_slice_quads(terrain, mine, s.sorted, true);
            const auto square = [&](const SliceItem& item) {
                if (item.is_quad) return face_square(j, place_of(terrain.vertices[item.quad.corner[0]]));
                std::array<float, 3> low{kInf, kInf, kInf};
                for (uint32_t i = item.first; i < item.first + item.count; ++i)
                    if (terrain.indices[i] < terrain.vertices.size())
                        for (size_t a = 0; a < 3; ++a)
                            low[a] = std::min(low[a], place_of(terrain.vertices[terrain.indices[i]])[a]);
                return face_square(j, low);
            };
            std::stable_sort(mine.begin(), mine.end(),
                             [&](const SliceItem& a, const SliceItem& b) { return square(a) < square(b); });
            at.push_back(sa);
        }
    }
    if (s.items.empty()) {
        out.vertices.assign(terrain.vertices.begin(), terrain.vertices.end());
        out.indices.assign(terrain.indices.begin(), terrain.indices.end());
        joined.starts = starts;
        joined.slices = slices;
        return;
    }
    // Every corner a triangle other than a joined quad's inner ones keeps.
    PointKeys keys;
    keys.origin = {INT32_MAX, INT32_MAX, INT32_MAX};
    for (const world::MeshVertex& v : terrain.vertices)
        for (size_t a = 0; a < 3; ++a)
            keys.origin[a] =
                std::min(keys.origin[a], base::saturating_cast<int32_t>(std::floor(place_of(v)[a])));
    s.corners.clear();
    const auto add_corner = [&](uint32_t vertex) {
        if (vertex >= terrain.vertices.size()) return;
        if (const auto k = keys.key(place_of(terrain.vertices[vertex]))) s.corners.push_back(*k);
    };
    for (const SliceItem& item : s.items) {
        if (item.is_quad && item.quad.gone) continue;
        if (item.is_quad)
            for (const uint32_t c : item.quad.corner)
                add_corner(c);
        else
            for (uint32_t i = item.first; i < item.first + item.count; ++i)
                add_corner(terrain.indices[i]);
    }
    for (int j = 0; j < world::kFaceDirections; ++j)
        for (uint32_t i = lead[size_t(j)].first; i < lead[size_t(j)].first + lead[size_t(j)].second; ++i)
            add_corner(terrain.indices[i]);
    for (uint32_t i = clip(starts[world::kFaceDirections]); i < total; ++i)
        add_corner(terrain.indices[i]);
    std::sort(s.corners.begin(), s.corners.end());
    s.corners.erase(std::unique(s.corners.begin(), s.corners.end()), s.corners.end());

    s.moved.assign(terrain.vertices.size(), UINT32_MAX);
    const auto copy = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count; ++i) {
            const uint32_t v = terrain.indices[i];
            if (v >= terrain.vertices.size()) {
                out.indices.push_back(v);  // names no vertex, as before
                continue;
            }
            if (s.moved[v] == UINT32_MAX) {
                s.moved[v] = uint32_t(out.vertices.size());
                out.vertices.push_back(terrain.vertices[v]);
            }
            out.indices.push_back(s.moved[v]);
        }
    };
    size_t next = 0;
    for (int j = 0; j < world::kFaceDirections; ++j) {
        joined.starts[size_t(j)] = uint32_t(out.indices.size());
        joined.slices[size_t(j)].clear();
        copy(lead[size_t(j)].first, lead[size_t(j)].second);
        for (; next < at.size() && at[next].direction == j; ++next) {
            const SliceAt& sa = at[next];
            const world::FaceSlice& slice = slices[size_t(j)][sa.slice];
            joined.slices[size_t(j)].push_back({slice.plane, uint32_t(out.indices.size())});
            for (uint32_t i = sa.first_item; i < sa.end_item; ++i) {
                const SliceItem& item = s.items[i];
                if (!item.is_quad) {
                    copy(item.first, item.count);
                    continue;
                }
                const FaceQuad& q = item.quad;
                if (q.gone) continue;
                if (q.joined) {
                    emit_joined_quad(terrain, q, j / 2, coordinate(terrain.vertices[q.corner[0]], j / 2),
                                     keys, s.corners, out);
                    continue;
                }
                const auto b = uint32_t(out.vertices.size());
                for (const uint32_t c : q.corner)
                    out.vertices.push_back(terrain.vertices[c]);
                for (const uint8_t k : q.pattern)
                    out.indices.push_back(b + k);
            }
        }
    }
    joined.starts[world::kFaceDirections] = uint32_t(out.indices.size());
    const uint32_t solid = clip(starts[world::kFaceDirections]);
    copy(solid, total - solid);
}

// The image's bytes but the caster mesh's, `terrain` the chunk's with its corners shared.
// The water range's indices in their packed order, with the cells and the calm water.
struct PackedWater {
    std::vector<uint32_t> grouped;
    uint32_t moved = 0;
    std::array<GrassCell, 9> cells{};
    std::vector<uint32_t> calm;
    std::array<IndexSpan, 9> calm_spans{};
};

// The calm water's rims keep the corners of the packed terrain's and the glass's faces.
PackedWater pack_water(const world::BuiltChunk& m, const world::MeshBuffers& terrain) {
    const world::MeshBuffers& water = m.water;
    PackedWater w;
    auto [indices, moved] =
        has_split_triangles(water) ? split_water_indices(water) : std::pair(water.indices, uint32_t{0});
    w.moved = moved;
    w.grouped = group_water_by_cell(water, indices, moved, w.cells);
    const std::array<std::span<const world::MeshVertex>, 2> others{terrain.vertices, m.glass.vertices};
    w.calm = calm_water_indices(water, w.grouped, w.cells, w.calm_spans, others);
    return w;
}

// Each cell's triangles of `grouped` with a corner that can ride the waves first, the others
// after, both in their order; answers how many indices each cell's others take.
std::array<uint32_t, 9> order_water_cells_by_waves(const world::MeshBuffers& water,
                                                   std::vector<uint32_t>& grouped,
                                                   const std::array<GrassCell, 9>& cells) {
    std::vector<uint8_t> rides(water.vertices.size());
    for (std::size_t i = 0; i < rides.size(); ++i)
        rides[i] = water_rides_waves(water.vertices[i]) ? 1 : 0;
    std::array<uint32_t, 9> still{};
    std::vector<uint32_t> others;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        others.clear();
        uint32_t* const begin = grouped.data() + cells[c].first;
        uint32_t* out = begin;
        for (uint32_t t = 0; t + 3 <= cells[c].count; t += 3) {
            const uint32_t* tri = begin + t;
            const bool waves =
                std::any_of(tri, tri + 3, [&](uint32_t i) { return i < rides.size() && rides[i]; });
            if (waves) {
                std::copy(tri, tri + 3, out);
                out += 3;
            } else {
                others.insert(others.end(), tri, tri + 3);
            }
        }
        std::copy(others.begin(), others.end(), out);
        still[c] = static_cast<uint32_t>(others.size());
    }
    return still;
}

uint64_t image_size_without_caster(const world::BuiltChunk& m, const world::MeshBuffers& terrain) {
    return sub_mesh_image_size(terrain.vertices.size(), terrain.indices.size()) +
           sub_mesh_image_size(m.water.vertices.size(), packed_water_indices(m.water)) +
           sub_mesh_image_size(0, pack_water(m, terrain).calm.size()) +
           sub_mesh_image_size(m.glass.vertices.size(), m.glass.indices.size()) +
           sub_mesh_image_size(m.decoration.vertices.size(), m.decoration.indices.size()) +
           sub_mesh_image_size(0, plant_level_count(m.decoration)) + 16 * uint64_t{m.meadow.size()};
}

// Bytes of the caster mesh of a chunk the render thread packs itself (worker-packed chunks carry
// their image's length).
uint64_t caster_image_size(const world::BuiltChunk& m) {
    world::FaceStarts starts{};
    merge_caster_faces_into(m.terrain, m.face_starts, starts, t_caster);
    return sub_mesh_image_size(t_caster.out.vertices.size(), t_caster.out.indices.size());
}

}  // namespace

world::MeshBuffers join_terrain_faces(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                                      const world::FaceSlices& slices, TerrainFaces& joined) {
    join_terrain_faces_into(terrain, starts, slices, joined, t_join);
    return t_join.out;
}

uint64_t chunk_image_size(const QueuedChunkMesh& mesh) {
    if (const auto pre = prepacked_chunk(mesh.mesh)) return pre->image.size();
    const world::BuiltChunk& m = mesh.mesh;
    TerrainFaces faces;
    join_terrain_faces_into(m.terrain, m.face_starts, m.face_slices, faces, t_join);
    return image_size_without_caster(m, share_face_corners(t_join.out, faces.starts)) + caster_image_size(m);
}

DrawRange pack_vertex_range(std::span<const world::MeshVertex> vertices, std::span<const uint32_t> indices,
                            uint32_t split_count, std::vector<uint8_t>& bytes, Box3& box) {
    DrawRange range;
    range.vertex_offset = bytes.size();
    // Sized once, then written in place: this runs for every vertex of every chunk.
    bytes.resize(bytes.size() + sizeof(TerrainVertex) * vertices.size());
    uint8_t* out = bytes.data() + range.vertex_offset;
    for (const auto& v : vertices) {
        widen(box, v.x, v.y, v.z);
        const TerrainVertex t = pack_terrain_vertex(v);
        std::memcpy(out, &t, sizeof(t));
        out += sizeof(t);
    }
    range.index_offset = bytes.size();
    range.index_count = static_cast<uint32_t>(indices.size());
    range.split_count = split_count;
    if (vertices.size() <= kMaxShortIndexVertices) {
        range.index_type = VK_INDEX_TYPE_UINT16;
        // Whole images stay 4-byte aligned.
        bytes.resize(range.index_offset + (2 * indices.size() + 3) / 4 * 4, 0);
        uint8_t* at = bytes.data() + range.index_offset;
        for (uint32_t i : indices) {
            const auto short_index = static_cast<uint16_t>(i & 0xFFFF);
            std::memcpy(at, &short_index, sizeof(short_index));
            at += sizeof(short_index);
        }
    } else {
        range.index_type = VK_INDEX_TYPE_UINT32;
        const std::size_t at = bytes.size();
        bytes.resize(at + 4 * indices.size());
        if (!indices.empty()) std::memcpy(bytes.data() + at, indices.data(), 4 * indices.size());
    }
    return range;
}

std::vector<PlantPiece> plant_pieces(std::span<const uint8_t> image, const PackedChunkMesh& packed,
                                     std::span<const Box3> blades) {
    const DrawRange& range = packed.ranges[3];
    if (!indices_in_image(image, range)) return {};
    std::vector<PlantPiece> out;
    for (const GrassCell& cell : packed.plant_cells) {
        for (uint32_t first = cell.first; first < cell.first + cell.count;
             first += 3 * kPlantPieceTriangles) {
            PlantPiece piece;
            piece.span = {first, std::min(3 * kPlantPieceTriangles, cell.first + cell.count - first)};
            const uint32_t end = first + piece.span.count;
            if (first % kBladeIndices == 0 && end % kBladeIndices == 0 && end / kBladeIndices <= blades.size()) {
                // Whole blades: their boxes hold the same swaying corners.
                for (uint32_t b = first / kBladeIndices; b < end / kBladeIndices; ++b)
                    widen(piece.box, blades[b]);
            } else {
                for (uint32_t i = first; i < end; ++i) {
                    const std::optional<TerrainVertex> v =
                        image_vertex(image, range, image_index(image, range, i));
                    if (!v) return {};
                    widen_swaying(piece.box, v->position[0], v->position[1], v->position[2]);
                }
            }
            out.push_back(piece);
        }
    }
    return out;
}

std::vector<Box3> plant_blade_boxes(std::span<const uint8_t> image, const PackedChunkMesh& packed) {
    const DrawRange& range = packed.ranges[3];
    if (packed.plant_levels.index_count == 0 || range.index_count % kBladeIndices != 0 ||
        !indices_in_image(image, range))
        return {};
    std::vector<Box3> out(range.index_count / kBladeIndices, empty_box());
    for (uint32_t i = 0; i < range.index_count; ++i) {
        const std::optional<TerrainVertex> v = image_vertex(image, range, image_index(image, range, i));
        if (!v) return {};
        widen_swaying(out[i / kBladeIndices], v->position[0], v->position[1], v->position[2]);
    }
    return out;
}

namespace {

// Appends the pieces of `span` (indices of `range`), kWaterPieceTriangles triangles at most each;
// false when one of its vertices lies past the image.
bool add_water_pieces(std::span<const uint8_t> image, const DrawRange& range, IndexSpan span,
                      std::vector<WaterPiece>& out) {
    const uint32_t end = span.first + span.count;
    for (uint32_t first = span.first; first < end; first += 3 * kWaterPieceTriangles) {
        WaterPiece piece;
        piece.span = {first, std::min(3 * kWaterPieceTriangles, end - first)};
        for (uint32_t i = first; i < first + piece.span.count; ++i) {
            const std::optional<TerrainVertex> v = image_vertex(image, range, image_index(image, range, i));
            if (!v) return false;
            widen(piece.box, v->position[0], v->position[1], v->position[2]);
        }
        out.push_back(piece);
    }
    return true;
}

}  // namespace

WaterPieces water_pieces(std::span<const uint8_t> image, const PackedChunkMesh& packed) {
    WaterPieces out;
    const DrawRange& water = packed.ranges[1];
    const std::optional<IndexSpan> head = split_mesh_head(water);
    if (head && indices_in_image(image, water)) {
        for (size_t c = 0; c < packed.water_cells.size(); ++c) {
            const GrassCell& cell = packed.water_cells[c];
            if (cell.count == 0) continue;
            const uint32_t still = std::min(packed.water_still_counts[c], cell.count);
            const uint32_t first = head->first + cell.first;
            if (!add_water_pieces(image, water, {first, cell.count - still}, out.head) ||
                !add_water_pieces(image, water, {first + cell.count - still, still}, out.head)) {
                out.head.clear();
                break;
            }
        }
    }
    const DrawRange& calm = packed.calm_water;
    if (calm.index_count > 0 && indices_in_image(image, calm)) {
        for (const IndexSpan& span : packed.calm_spans) {
            if (!add_water_pieces(image, calm, span, out.calm)) {
                out.calm.clear();
                break;
            }
        }
    }
    return out;
}

SliceBoxes face_slice_boxes(std::span<const uint8_t> image, const DrawRange& terrain,
                            const world::FaceStarts& starts, const world::FaceSlices& slices) {
    SliceBoxes out;
    const bool indices_in = indices_in_image(image, terrain);
    for (size_t j = 0; j < slices.size(); ++j) {
        const std::vector<world::FaceSlice>& list = slices[j];
        out[j].assign(list.size(), empty_box());
        if (!indices_in) continue;
        for (size_t k = 0; k < list.size(); ++k) {
            const uint32_t first = list[k].first;
            const uint32_t end =
                std::min(k + 1 < list.size() ? list[k + 1].first : starts[j + 1], terrain.index_count);
            Box3 box = empty_box();
            bool inside = true;
            for (uint32_t i = first; i < end && inside; ++i) {
                const std::optional<TerrainVertex> v =
                    image_vertex(image, terrain, image_index(image, terrain, i));
                inside = v.has_value();
                if (!inside) break;
                widen(box, v->position[0], v->position[1], v->position[2]);
            }
            if (inside) out[j][k] = box;
        }
    }
    return out;
}

SliceGroups face_slice_groups(std::span<const uint8_t> image, const DrawRange& terrain,
                              const world::FaceStarts& starts, const world::FaceSlices& slices) {
    SliceGroups out;
    const bool indices_in = indices_in_image(image, terrain);
    for (size_t j = 0; j < slices.size(); ++j) {
        const std::vector<world::FaceSlice>& list = slices[j];
        std::vector<FaceGroup>& groups = out.groups[j];
        std::vector<FaceBlock>& blocks = out.blocks[j];
        out.slice_first[j].assign(1, 0);
        out.slice_blocks[j].assign(1, 0);
        for (size_t k = 0; k < list.size(); ++k) {
            const size_t before = groups.size(), blocks_before = blocks.size();
            const uint32_t first = list[k].first;
            const uint32_t end =
                std::min(k + 1 < list.size() ? list[k + 1].first : starts[j + 1], terrain.index_count);
            std::array<int32_t, 4> square{};
            for (uint32_t t = first; indices_in && t + 3 <= end; t += 3) {
                std::array<std::optional<TerrainVertex>, 3> v;
                std::array<float, 3> low{kInf, kInf, kInf};
                for (uint32_t c = 0; c < 3; ++c) {
                    v[c] = image_vertex(image, terrain, image_index(image, terrain, t + c));
                    if (!v[c]) break;
                    for (size_t a = 0; a < 3; ++a)
                        low[a] = std::min(low[a], v[c]->position[a]);
                }
                if (!v[0] || !v[1] || !v[2]) {
                    groups.resize(before);
                    blocks.resize(blocks_before);
                    break;
                }
                const auto at = face_square(int(j), low);
                const bool new_block =
                    blocks.size() == blocks_before || at[0] != square[0] || at[1] != square[1];
                if (new_block) blocks.push_back({uint32_t(groups.size()), empty_box()});
                if (new_block || at != square) groups.push_back({t, empty_box()});
                square = at;
                for (const auto& c : v) {
                    widen(groups.back().box, c->position[0], c->position[1], c->position[2]);
                    widen(blocks.back().box, c->position[0], c->position[1], c->position[2]);
                }
            }
            // A slice of one block is judged by its own box: the block adds nothing.
            if (blocks.size() == blocks_before + 1) blocks.pop_back();
            out.slice_first[j].push_back(uint32_t(groups.size()));
            out.slice_blocks[j].push_back(uint32_t(blocks.size()));
        }
        // Every resident chunk keeps these for as long as it shows: without the room the growth
        // left they hold about a third less, some 8 MiB over a flight across intricate ground.
        groups.shrink_to_fit();
        blocks.shrink_to_fit();
        out.slice_first[j].shrink_to_fit();
        out.slice_blocks[j].shrink_to_fit();
    }
    return out;
}

std::vector<uint32_t> group_water_by_cell(const world::MeshBuffers& water, std::span<const uint32_t> indices,
                                          uint32_t tail, std::array<GrassCell, 9>& cells) {
    const std::size_t head = indices.size() - std::min<std::size_t>(tail, indices.size());
    const std::size_t triangles = head / 3;
    std::vector<uint8_t> cell_of(triangles);
    std::array<uint32_t, 9> counts{};
    const auto named = [&](uint32_t i) { return i < water.vertices.size(); };
    for (std::size_t t = 0; t < triangles; ++t) {
        float x = 0.0f, z = 0.0f;
        bool whole = true;
        for (std::size_t c = 0; c < 3; ++c) {
            const uint32_t i = indices[3 * t + c];
            whole = whole && named(i);
            if (!named(i)) continue;
            x += water.vertices[i].x;
            z += water.vertices[i].z;
        }
        // A triangle naming a vertex past the list draws nothing: the first cell keeps it.
        const int32_t column =
            whole ? base::floor_mod(base::floor_to<int32_t>(x / 3.0f), world::kChunkSize) / 8 : 0;
        const int32_t row =
            whole ? base::floor_mod(base::floor_to<int32_t>(z / 3.0f), world::kChunkSize) / 8 : 0;
        cell_of[t] = static_cast<uint8_t>(row * 3 + column);
        ++counts[cell_of[t]];
    }
    std::array<uint32_t, 9> at{};
    uint32_t first = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = {empty_box().min, empty_box().max, first, 3 * counts[i]};
        at[i] = first;
        first += 3 * counts[i];
    }
    std::vector<uint32_t> out(indices.begin(), indices.end());
    for (std::size_t t = 0; t < triangles; ++t) {
        GrassCell& cell = cells[cell_of[t]];
        Box3 box{cell.min, cell.max};
        for (std::size_t c = 0; c < 3; ++c) {
            const uint32_t i = indices[3 * t + c];
            if (named(i)) widen(box, water.vertices[i].x, water.vertices[i].y, water.vertices[i].z);
            out[at[cell_of[t]]++] = i;
        }
        cell.min = box.min;
        cell.max = box.max;
    }
    return out;
}

namespace {

// A still-water top's vertex as a flat sea draws it: its place aside, its wave codes (u and v,
// the openness and shore the waves read; the surface's texture coordinates come from its place)
// and its depth, which may change across a joined rectangle as long as it does so evenly.
world::MeshVertex calm_record(world::MeshVertex v) {
    v.x = v.z = v.u = v.v = v.value = 0.0f;
    return v;
}

// The base vertex of a still-water top quad at indices [i, i + 6): the square's two triangles as the
// still water lays them (corners (0,0), (1,0), (1,1), (0,1) from the base, one diagonal), one
// calm record, and a depth even over the square (the two diagonals' ends sum alike), so that its
// two triangles lie in one plane of depth.
std::optional<uint32_t> calm_top_quad(const world::MeshBuffers& water, std::span<const uint32_t> idx,
                                      size_t i) {
    const uint32_t b = idx[i];
    if (b + 3 >= water.vertices.size()) return std::nullopt;
    const std::array<uint32_t, 6> laid{b, b + 2, b + 1, b, b + 3, b + 2};
    for (size_t k = 0; k < 6; ++k)
        if (idx[i + k] != laid[k]) return std::nullopt;
    const world::MeshVertex& o = water.vertices[b];
    if (o.tile != world::kWaterTile || o.nx != 0.0f || o.ny != 1.0f || o.nz != 0.0f) return std::nullopt;
    if (o.x != std::floor(o.x) || o.z != std::floor(o.z)) return std::nullopt;
    static constexpr std::array<std::array<float, 2>, 4> kCorner{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const world::MeshVertex calm = calm_record(o);
    for (uint32_t c = 0; c < 4; ++c) {
        const world::MeshVertex& v = water.vertices[b + c];
        if (v.x != o.x + kCorner[c][0] || v.z != o.z + kCorner[c][1]) return std::nullopt;
        const world::MeshVertex r = calm_record(v);
        if (std::memcmp(&r, &calm, sizeof r) != 0) return std::nullopt;
    }
    const auto depth = [&](uint32_t c) { return double(water.vertices[b + c].value); };
    if (depth(0) + depth(2) != depth(1) + depth(3)) return std::nullopt;
    return b;
}

// The depth over a joined rectangle: its value at (x, z), from the first top's base corner.
struct DepthPlane {
    double x0 = 0.0, z0 = 0.0, at = 0.0, along_x = 0.0, along_z = 0.0;
    double operator()(double x, double z) const { return at + along_x * (x - x0) + along_z * (z - z0); }
};

DepthPlane depth_plane(const world::MeshBuffers& water, uint32_t b) {
    const world::MeshVertex& o = water.vertices[b];
    return {o.x, o.z, o.value, double(water.vertices[b + 1].value) - o.value,
            double(water.vertices[b + 3].value) - o.value};
}

bool on_plane(const world::MeshBuffers& water, uint32_t b, const DepthPlane& plane) {
    for (uint32_t c = 0; c < 4; ++c) {
        const world::MeshVertex& v = water.vertices[b + c];
        if (double(v.value) != plane(v.x, v.z)) return false;
    }
    return true;
}

using Point = std::array<float, 3>;

// A rectangle of tops joined within a cell: its first square (x, z), its size and its base top.
struct CalmRect {
    int32_t x = 0, z = 0, w = 1, h = 1;
    uint32_t base = 0;
};

// The rectangle's triangles: its rim keeps the corners, every point where `fixed` holds a vertex of
// another surface, and every point of a side on the chunk's border (the next chunk's corners are not
// known here), so that no corner of a neighbour comes to stand on one of its edges. With points kept
// on at most two opposite sides, or with a corner whose two sides keep none, it is cut without a
// point inside (a fan from that corner, or a zigzag between the two sides); else a fan from a
// corner inside reaches every rim point. `corner(i, j)` is the vertex at grid point (i, j).
template <class Corner>
void emit_calm_rect(const CalmRect& r, float y, const std::vector<Point>& fixed, const Corner& corner,
                    std::vector<uint32_t>& out) {
    const auto kept = [&](int32_t i, int32_t j, bool border) {
        return border || std::binary_search(fixed.begin(), fixed.end(), Point{float(i), y, float(j)});
    };
    const auto on_border = [](int32_t v) { return base::floor_mod(v, world::kChunkSize) == 0; };
    // The rim from (x, z) along +x, +z, -x and -z; side s starts at rim point first[s].
    std::vector<std::array<int32_t, 2>> rim;
    std::array<size_t, 4> first{};
    std::array<bool, 4> clean{true, true, true, true};
    const auto side = [&](int s, int32_t i0, int32_t j0, int32_t di, int32_t dj, int32_t n, bool border) {
        first[size_t(s)] = rim.size();
        rim.push_back({i0, j0});
        for (int32_t k = 1; k < n; ++k)
            if (kept(i0 + k * di, j0 + k * dj, border)) {
                rim.push_back({i0 + k * di, j0 + k * dj});
                clean[size_t(s)] = false;
            }
    };
    side(0, r.x, r.z, 1, 0, r.w, on_border(r.z));
    side(1, r.x + r.w, r.z, 0, 1, r.h, on_border(r.x + r.w));
    side(2, r.x + r.w, r.z + r.h, -1, 0, r.w, on_border(r.z + r.h));
    side(3, r.x, r.z + r.h, 0, -1, r.h, on_border(r.x));
    const size_t n = rim.size();
    const auto at = [&](size_t k) { return corner(rim[k % n][0], rim[k % n][1]); };
    // Triangles go against the rim's order, as the still water lays its squares.
    const auto triangle = [&](size_t a, size_t b, size_t c) {
        std::array<size_t, 3> t{a % n, b % n, c % n};
        std::sort(t.begin(), t.end());
        out.insert(out.end(), {at(t[2]), at(t[1]), at(t[0])});
    };
    // Rim corner c lies between sides c - 1 and c.
    for (size_t c = 0; c < 4; ++c)
        if (clean[c] && clean[(c + 3) % 4]) {
            for (size_t k = 1; k + 1 < n; ++k)
                triangle(first[c], first[c] + k, first[c] + k + 1);
            return;
        }
    for (size_t s = 0; s < 2; ++s) {
        if (!clean[s + 1] || !clean[(s + 3) % 4]) continue;
        // A zigzag between side s (from its first point on) and the opposite side (from its last),
        // stepping on the side whose next point lies nearer the start.
        const size_t a_end = first[s + 1], b_start = first[s + 2];
        size_t a = first[s], b = s == 0 ? first[3] : n;
        const auto along = [&](size_t k) {
            const auto& p = rim[k % n];
            return s == 0 ? p[0] : p[1];
        };
        // b walks the opposite side backwards, from the corner beside side s's first point.
        while (a < a_end || b > b_start) {
            const bool step_a = b <= b_start || (a < a_end && along(a + 1) <= along(b - 1));
            if (step_a) {
                triangle(a, a + 1, b);
                ++a;
            } else {
                triangle(a, b - 1, b);
                --b;
            }
        }
        return;
    }
    const uint32_t hub = corner(r.x + r.w / 2, r.z + r.h / 2);
    for (size_t k = 0; k < n; ++k)
        out.insert(out.end(), {hub, at(k + 1), at(k)});
}

}  // namespace

std::vector<uint32_t> calm_water_indices(const world::MeshBuffers& water, std::span<const uint32_t> grouped,
                                         const std::array<GrassCell, 9>& cells,
                                         std::array<IndexSpan, 9>& spans,
                                         std::span<const std::span<const world::MeshVertex>> others) {
    spans = {};
    if (water.vertices.size() > kMaxShortIndexVertices) return {};
    // Per cell: its tops by their place in its 8 x 8 squares (a second top on a square stays apart),
    // its other triangles, and the rectangles its tops join into.
    struct Cell {
        std::array<std::optional<uint32_t>, 64> at{};
        std::vector<uint32_t> others;
        std::vector<CalmRect> rects;
        std::vector<uint32_t> lone;
    };
    std::array<Cell, 9> laid;
    bool joined = false;
    for (size_t c = 0; c < cells.size(); ++c) {
        Cell& cell = laid[c];
        const size_t end = std::min<size_t>(cells[c].first + size_t{cells[c].count}, grouped.size());
        for (size_t i = cells[c].first; i < end;) {
            const std::optional<uint32_t> b = i + 6 <= end ? calm_top_quad(water, grouped, i) : std::nullopt;
            if (b) {
                const world::MeshVertex& o = water.vertices[*b];
                const int32_t x = base::floor_mod(int32_t(o.x), world::kChunkSize) % 8;
                const int32_t z = base::floor_mod(int32_t(o.z), world::kChunkSize) % 8;
                std::optional<uint32_t>& slot = cell.at[size_t(z * 8 + x)];
                if (!slot) {
                    slot = *b;
                    i += 6;
                    continue;
                }
            }
            const size_t n = std::min<size_t>(b ? 6 : 3, end - i);
            cell.others.insert(cell.others.end(), grouped.begin() + ptrdiff_t(i),
                               grouped.begin() + ptrdiff_t(i + n));
            i += n;
        }
        // Greedy rectangles of tops of one calm record whose depths lie in one plane.
        std::array<bool, 64> used{};
        for (int32_t z = 0; z < 8; ++z)
            for (int32_t x = 0; x < 8; ++x) {
                const size_t k = size_t(z * 8 + x);
                if (!cell.at[k] || used[k]) continue;
                const uint32_t b = *cell.at[k];
                const world::MeshVertex calm = calm_record(water.vertices[b]);
                const DepthPlane plane = depth_plane(water, b);
                const auto free = [&](int32_t i, int32_t j) {
                    const size_t s = size_t(j * 8 + i);
                    if (!cell.at[s] || used[s]) return false;
                    const world::MeshVertex r = calm_record(water.vertices[*cell.at[s]]);
                    return std::memcmp(&r, &calm, sizeof r) == 0 && on_plane(water, *cell.at[s], plane);
                };
                int32_t w = 1, h = 1;
                while (x + w < 8 && free(x + w, z))
                    ++w;
                for (bool grows = true; grows && z + h < 8;) {
                    for (int32_t i = x; i < x + w && grows; ++i)
                        grows = free(i, z + h);
                    if (grows) ++h;
                }
                for (int32_t j = z; j < z + h; ++j)
                    for (int32_t i = x; i < x + w; ++i)
                        used[size_t(j * 8 + i)] = true;
                if (w == 1 && h == 1) {
                    cell.lone.push_back(b);
                    continue;
                }
                const world::MeshVertex& o = water.vertices[b];
                cell.rects.push_back({int32_t(o.x), int32_t(o.z), w, h, b});
                joined = true;
            }
    }
    if (!joined) return {};
    // The points a rectangle's rim must keep: the vertices of every other surface at the height of
    // some rectangle, the water's left apart and the rectangles' corners.
    std::vector<float> heights;
    for (const Cell& cell : laid)
        for (const CalmRect& r : cell.rects)
            heights.push_back(water.vertices[r.base].y);
    std::sort(heights.begin(), heights.end());
    std::vector<Point> fixed;
    const auto fix = [&](const world::MeshVertex& v) {
        if (std::binary_search(heights.begin(), heights.end(), v.y)) fixed.push_back({v.x, v.y, v.z});
    };
    for (const std::span<const world::MeshVertex> mesh : others)
        for (const world::MeshVertex& v : mesh)
            fix(v);
    std::vector<uint8_t> in_rect(water.vertices.size(), 0);
    for (const Cell& cell : laid) {
        for (size_t s = 0; s < 64; ++s)
            if (cell.at[s])
                for (uint32_t c = 0; c < 4; ++c)
                    in_rect[*cell.at[s] + c] = 1;
        for (const uint32_t b : cell.lone)
            for (uint32_t c = 0; c < 4; ++c)
                in_rect[b + c] = 0;
    }
    // The head's triangles outside the cells' tops (the other triangles and the tail) keep theirs.
    for (const uint32_t i : grouped)
        if (i < water.vertices.size() && !in_rect[i]) fix(water.vertices[i]);
    for (const Cell& cell : laid)
        for (const CalmRect& r : cell.rects) {
            const float y = water.vertices[r.base].y;
            for (const int32_t j : {r.z, r.z + r.h})
                for (const int32_t i : {r.x, r.x + r.w})
                    fixed.push_back({float(i), y, float(j)});
        }
    std::sort(fixed.begin(), fixed.end());
    std::vector<uint32_t> out;
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = laid[c];
        const auto first = uint32_t(out.size());
        // The lone tops and rectangles in the order of their first square.
        std::vector<std::pair<uint32_t, int32_t>> order;  // (square, rect index or -1 - lone index)
        const auto square_of = [&](uint32_t b) {
            const world::MeshVertex& o = water.vertices[b];
            return uint32_t((base::floor_mod(int32_t(o.z), world::kChunkSize) % 8) * 8 +
                            base::floor_mod(int32_t(o.x), world::kChunkSize) % 8);
        };
        for (size_t i = 0; i < cell.rects.size(); ++i)
            order.emplace_back(square_of(cell.rects[i].base), int32_t(i));
        for (size_t i = 0; i < cell.lone.size(); ++i)
            order.emplace_back(square_of(cell.lone[i]), -1 - int32_t(i));
        std::sort(order.begin(), order.end());
        for (const auto& [square, item] : order) {
            if (item < 0) {
                const uint32_t b = cell.lone[size_t(-1 - item)];
                out.insert(out.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
                continue;
            }
            const CalmRect& r = cell.rects[size_t(item)];
            const int32_t sx = base::floor_mod(r.x, world::kChunkSize) % 8;
            const int32_t sz = base::floor_mod(r.z, world::kChunkSize) % 8;
            // The vertex at grid point (i, j): of the square there or the one before.
            const auto corner = [&](int32_t i, int32_t j) {
                const int32_t si = std::min(i, r.x + r.w - 1), sj = std::min(j, r.z + r.h - 1);
                static constexpr std::array<std::array<uint32_t, 2>, 2> kOf{{{0, 3}, {1, 2}}};
                return *cell.at[size_t((sz + sj - r.z) * 8 + sx + si - r.x)] + kOf[i > si][j > sj];
            };
            emit_calm_rect(r, water.vertices[r.base].y, fixed, corner, out);
        }
        out.insert(out.end(), cell.others.begin(), cell.others.end());
        spans[c] = {first, uint32_t(out.size()) - first};
    }
    return out;
}

namespace {

// A blade's triangles over its seven vertices, from its first (world::add_plant_blade), and those of
// its two coarser levels.
constexpr std::array<uint32_t, kBladeIndices> kBladeTriangles = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6};
constexpr std::array<uint32_t, 9> kBladeLevel1 = {0, 1, 2, 1, 3, 2, 2, 3, 6};
constexpr std::array<uint32_t, 3> kBladeLevel2 = {0, 1, 6};
static_assert(kBladeLevel1.size() == kBladeLevelIndices[0] && kBladeLevel2.size() == kBladeLevelIndices[1]);

// The wind's sway (deform_stalk): 0.06 along x and along z, so at most this far, and its phase
// follows the place, so that two points d apart sway apart by at most d times kSwayGradient.
constexpr float kSwayReach = 0.0848528f;
constexpr float kSwayGradient = 0.042f;

// Whether the mesh is blades alone, each on its own seven vertices in the order they were laid.
bool all_blades(const world::MeshBuffers& plants) {
    const std::size_t blades = plants.indices.size() / kBladeIndices;
    if (plants.indices.size() != blades * kBladeIndices || plants.vertices.size() != blades * kBladeVertices)
        return false;
    for (std::size_t b = 0; b < blades; ++b)
        for (std::size_t k = 0; k < kBladeIndices; ++k)
            if (plants.indices[b * kBladeIndices + k] != b * kBladeVertices + kBladeTriangles[k])
                return false;
    return true;
}

// Whether the vertex sways in the plant pipeline (pack_terrain_vertex's upper blade).
bool sways(const world::MeshVertex& v) {
    if (!world::is_swaying_plant_material(v.tile) || v.value < 2.0f) return false;
    return std::fmod(v.value - 2.0f, 512.0f) / 511.0f >= 0.8f;
}

float distance(const world::MeshVertex& a, const world::MeshVertex& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How far vertex k stands from the point at fraction u from a to b, the coarser shape's edge, and
// how far apart the wind may move the two.
float level_error(const world::MeshVertex& k, const world::MeshVertex& a, const world::MeshVertex& b,
                  float u) {
    const float dx = k.x - (a.x + (b.x - a.x) * u), dy = k.y - (a.y + (b.y - a.y) * u),
                dz = k.z - (a.z + (b.z - a.z) * u);
    const float sa = sways(a) ? 1.0f : 0.0f, sb = sways(b) ? 1.0f : 0.0f, sk = sways(k) ? 1.0f : 0.0f;
    const float sway = std::abs(sk - (sa + (sb - sa) * u)) * kSwayReach +
                       kSwayGradient * ((1.0f - u) * sa * distance(k, a) + u * sb * distance(k, b));
    return std::sqrt(dx * dx + dy * dy + dz * dz) + sway;
}

// A blade's errors at levels 1 and 2 from its seven vertices: each left-out vertex against the
// coarser edge on its side at its height (the v of a blade's vertex is its height along it).
std::array<float, 2> blade_level_errors(std::span<const world::MeshVertex, kBladeVertices> v) {
    constexpr float kNever = std::numeric_limits<float>::infinity();
    const float foot = v[0].v, row = v[2].v, tip = v[6].v;
    if (!(tip > row && row > foot)) return {kNever, kNever};
    std::array<float, 2> e{0.0f, 0.0f};
    for (uint32_t side = 0; side < 2; ++side) {
        const world::MeshVertex& top = v[4 + side];
        e[0] = std::max(e[0], level_error(top, v[2 + side], v[6], (top.v - row) / (tip - row)));
        for (const uint32_t k : {2u, 4u}) {
            const world::MeshVertex& p = v[k + side];
            e[1] = std::max(e[1], level_error(p, v[side], v[6], (p.v - foot) / (tip - foot)));
        }
    }
    // A NaN never allows a level.
    for (float& x : e)
        if (!(x >= 0.0f)) x = kNever;
    return e;
}

}  // namespace

std::size_t plant_level_count(const world::MeshBuffers& plants) {
    if (plants.vertices.size() > kMaxShortIndexVertices || !all_blades(plants)) return 0;
    return plants.indices.size() / kBladeIndices * (kBladeLevel1.size() + kBladeLevel2.size());
}

std::vector<uint32_t> group_plants_by_cell(const world::MeshBuffers& plants,
                                           std::array<GrassCell, 9>& cells) {
    const std::vector<uint32_t>& in = plants.indices;
    const bool blades = all_blades(plants);
    // The groups that stay together: blades, or triangles.
    const std::size_t size = blades ? kBladeIndices : 3;
    const std::size_t groups = in.size() / size;
    std::vector<uint8_t> cell_of(groups);
    std::array<uint32_t, 9> counts{};
    for (std::size_t t = 0; t < groups; ++t) {
        float x = 0.0f, z = 0.0f;
        // A blade by the middle of its foot, a triangle by its middle.
        const std::size_t corners = blades ? 2 : 3;
        for (std::size_t c = 0; c < corners; ++c) {
            x += plants.vertices[in[size * t + c]].x;
            z += plants.vertices[in[size * t + c]].z;
        }
        const float n = static_cast<float>(corners);
        const int32_t column = base::floor_mod(base::floor_to<int32_t>(x / n), world::kChunkSize) / 8;
        const int32_t row = base::floor_mod(base::floor_to<int32_t>(z / n), world::kChunkSize) / 8;
        cell_of[t] = static_cast<uint8_t>(row * 3 + column);
        ++counts[cell_of[t]];
    }
    uint32_t first = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto count = static_cast<uint32_t>(size * counts[i]);
        cells[i] = {empty_box().min, empty_box().max, first, count};
        first += count;
    }
    std::vector<uint32_t> out(groups * size);
    std::array<uint32_t, 9> at{};
    for (std::size_t i = 0; i < cells.size(); ++i)
        at[i] = cells[i].first;
    for (std::size_t t = 0; t < groups; ++t) {
        GrassCell& cell = cells[cell_of[t]];
        Box3 box{cell.min, cell.max};
        for (std::size_t c = 0; c < size; ++c) {
            const uint32_t i = in[size * t + c];
            const world::MeshVertex& v = plants.vertices[i];
            widen_swaying(box, v.x, v.y, v.z);
            out[at[cell_of[t]]++] = i;
        }
        cell.min = box.min;
        cell.max = box.max;
    }
    return out;
}

std::vector<uint32_t> plant_level_indices(const world::MeshBuffers& plants, std::span<const uint32_t> grouped,
                                          const std::array<GrassCell, 9>& cells,
                                          std::array<std::array<float, 2>, 9>& errors) {
    errors = {};
    if (plant_level_count(plants) == 0 || grouped.size() != plants.indices.size()) return {};
    const std::size_t blades = grouped.size() / kBladeIndices;
    std::vector<uint32_t> out(blades * (kBladeLevel1.size() + kBladeLevel2.size()));
    const std::size_t second = blades * kBladeLevel1.size();
    for (std::size_t b = 0; b < blades; ++b) {
        const uint32_t f = grouped[b * kBladeIndices];
        for (std::size_t k = 0; k < kBladeLevel1.size(); ++k)
            out[b * kBladeLevel1.size() + k] = f + kBladeLevel1[k];
        for (std::size_t k = 0; k < kBladeLevel2.size(); ++k)
            out[second + b * kBladeLevel2.size() + k] = f + kBladeLevel2[k];
    }
    for (std::size_t c = 0; c < cells.size(); ++c)
        for (uint32_t i = cells[c].first; i < cells[c].first + cells[c].count; i += kBladeIndices) {
            const std::array<float, 2> e =
                blade_level_errors(std::span(plants.vertices).subspan(grouped[i]).first<kBladeVertices>());
            errors[c] = {std::max(errors[c][0], e[0]), std::max(errors[c][1], e[1])};
        }
    return out;
}

std::optional<IndexSpan> plant_level_span(const PackedChunkMesh& packed, IndexSpan whole, uint8_t level) {
    const uint32_t blades = packed.ranges[3].index_count / kBladeIndices;
    if (level < 1 || level > 2 || packed.plant_levels.index_count != blades * 12) return std::nullopt;
    if (whole.first % kBladeIndices != 0 || whole.count % kBladeIndices != 0 ||
        whole.first + whole.count > blades * kBladeIndices)
        return std::nullopt;
    const uint32_t per = kBladeLevelIndices[level - 1];
    const uint32_t base = level == 1 ? 0 : blades * kBladeLevelIndices[0];
    return IndexSpan{base + whole.first / kBladeIndices * per, whole.count / kBladeIndices * per};
}

PackedChunkMesh pack_chunk_mesh(const QueuedChunkMesh& mesh, std::vector<uint8_t>& bytes,
                                TerrainFaces* faces) {
    static const bool released_when_idle = (base::register_thread_scratch(&release_pack_scratch), true);
    (void)released_when_idle;
    if (const auto pre = prepacked_chunk(mesh.mesh)) {
        bytes.insert(bytes.end(), pre->image.begin(), pre->image.end());
        if (faces) *faces = {mesh.mesh.face_starts, mesh.mesh.face_slices};
        return pre->packed;
    }
    const uint64_t base = bytes.size();
    const world::BuiltChunk& m = mesh.mesh;
    // The caster mesh is merged once, into this thread's scratch, for both the size and the image.
    world::FaceStarts caster_starts{};
    merge_caster_faces_into(m.terrain, m.face_starts, caster_starts, t_caster);
    const world::MeshBuffers& caster = t_caster.out;
    TerrainFaces joined;
    join_terrain_faces_into(m.terrain, m.face_starts, m.face_slices, joined, t_join);
    const world::MeshBuffers& terrain = share_face_corners(t_join.out, joined.starts);
    bytes.reserve(bytes.size() + image_size_without_caster(m, terrain) +
                  sub_mesh_image_size(caster.vertices.size(), caster.indices.size()));
    // Zeroed whole, padding too, so records compare byte for byte.
    PackedChunkMesh packed;
    std::memset(static_cast<void*>(&packed), 0, sizeof(packed));
    packed.box = empty_box();
    packed.ranges[0] =
        relative_to(pack_vertex_range(terrain.vertices, terrain.indices, 0, bytes, packed.box), base);
    {
        PackedWater water = pack_water(m, terrain);
        packed.water_cells = water.cells;
        packed.water_still_counts = order_water_cells_by_waves(m.water, water.grouped, water.cells);
        packed.ranges[1] = relative_to(
            pack_vertex_range(m.water.vertices, water.grouped, water.moved, bytes, packed.box), base);
        if (!water.calm.empty()) {
            // Indices alone, over the water's vertices.
            const DrawRange calm = relative_to(pack_vertex_range({}, water.calm, 0, bytes, packed.box), base);
            packed.calm_water.vertex_offset = packed.ranges[1].vertex_offset;
            packed.calm_water.index_offset = calm.index_offset;
            packed.calm_water.index_count = calm.index_count;
            packed.calm_water.index_type = calm.index_type;
            packed.calm_spans = water.calm_spans;
        }
    }
    packed.ranges[2] =
        relative_to(pack_vertex_range(m.glass.vertices, m.glass.indices, 0, bytes, packed.box), base);
    const std::vector<uint32_t> plants = group_plants_by_cell(m.decoration, packed.plant_cells);
    packed.ranges[3] =
        relative_to(pack_vertex_range(m.decoration.vertices, plants, 0, bytes, packed.box), base);
    {
        const std::vector<uint32_t> levels =
            plant_level_indices(m.decoration, plants, packed.plant_cells, packed.plant_errors);
        if (!levels.empty()) {
            // Indices alone (16-bit), over the plants' vertices.
            const DrawRange l = relative_to(pack_vertex_range({}, levels, 0, bytes, packed.box), base);
            packed.plant_levels.vertex_offset = packed.ranges[3].vertex_offset;
            packed.plant_levels.index_offset = l.index_offset;
            packed.plant_levels.index_count = l.index_count;
            packed.plant_levels.index_type = l.index_type;
        }
    }
    Box3 same = packed.box;
    const DrawRange c = relative_to(pack_vertex_range(caster.vertices, caster.indices, 0, bytes, same), base);
    // Field by field, so the record's padding stays zero.
    packed.caster.vertex_offset = c.vertex_offset;
    packed.caster.index_offset = c.index_offset;
    packed.caster.index_count = c.index_count;
    packed.caster.index_type = c.index_type;
    packed.caster_starts = caster_starts;
    packed.patch_offset = bytes.size() - base;
    for (const world::MeadowPatch& p : m.meadow)
        append_pod(bytes, p);
    fill_grass_cells(m.meadow, packed);
    if (faces) *faces = std::move(joined);
    return packed;
}

void pack_built_chunk(world::BuiltChunk& chunk) {
    QueuedChunkMesh queued;
    queued.mesh = std::move(chunk);
    std::vector<uint8_t> bytes(sizeof(PackedChunkMesh));
    TerrainFaces faces;
    const PackedChunkMesh packed = pack_chunk_mesh(queued, bytes, &faces);
    std::memcpy(bytes.data(), &packed, sizeof(packed));
    chunk = std::move(queued.mesh);
    chunk.face_starts = faces.starts;
    chunk.face_slices = std::move(faces.slices);
    for (world::MeshBuffers* m : {&chunk.terrain, &chunk.water, &chunk.glass, &chunk.decoration})
        *m = {};
    chunk.packed = std::move(bytes);
}

std::optional<PrepackedChunk> prepacked_chunk(const world::BuiltChunk& chunk) {
    if (chunk.packed.size() < sizeof(PackedChunkMesh)) return std::nullopt;
    PrepackedChunk out;
    std::memcpy(&out.packed, chunk.packed.data(), sizeof(PackedChunkMesh));
    out.image = std::span<const uint8_t>(chunk.packed).subspan(sizeof(PackedChunkMesh));
    return out;
}

rendu::Result<rendu::Tampon> staging_buffer_with_bytes(const rendu::Contexte& ctx,
                                                       std::span<const uint8_t> bytes,
                                                       VkBufferUsageFlags usage,
                                                       std::source_location origin) {
    auto made = rendu::create_buffer(
        ctx, bytes.size(), usage, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
        origin);
    if (!made) return made;
    if (auto written = rendu::write_buffer_bytes(*made, ctx, bytes); !written) {
        rendu::destroy_buffer(*made, ctx);
        return rendu::fail(written.error());
    }
    return made;
}

ChunkMeshes make_chunk_meshes() {
    return ChunkMeshes{};
}

StagingChoice choose_staging(uint64_t h, uint64_t fill, bool unlimited) {
    const bool fits = fill <= kStagingBytes && h <= kStagingBytes - fill;
    if (h > kStagingBytes) return StagingChoice::Own;
    if (fits) return StagingChoice::Shared;
    return unlimited ? StagingChoice::Own : StagingChoice::Wait;
}

namespace {

uint64_t next_chunk_generation() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

rendu::Result<UploadStep> upload_chunk_meshes(const rendu::Contexte& ctx, ChunkMeshes& meshes,
                                              VkCommandBuffer cmd, const rendu::Tampon& shared_staging,
                                              std::vector<rendu::Tampon>& release) {
    const bool unlimited = std::exchange(meshes.drain_once, false);
    meshes.staged = 0;
    // The images are written where the copies read them, mapped on the first one that needs it:
    // no second image of the frame's uploads waits in ordinary memory.
    uint8_t* mapped = nullptr;
    struct Unmap {
        const rendu::Contexte& ctx;
        const rendu::Tampon& buffer;
        uint8_t*& mapped;
        ~Unmap() {
            if (mapped) vkUnmapMemory(ctx.device, buffer.memory);
        }
    } unmap{ctx, shared_staging, mapped};
    std::vector<uint8_t> scratch;  // a mesh no worker packed, packed here before its copy
    UploadStep step;
    while (!meshes.queue.empty() && (unlimited || step.uploaded < kUploadsPerFrame)) {
        const uint64_t h = chunk_image_size(meshes.queue.front());
        const StagingChoice choice = choose_staging(h, meshes.staged, unlimited);
        if (choice == StagingChoice::Wait) break;
        if (choice == StagingChoice::Shared && h > 0 && !mapped) {
            void* at = nullptr;
            if (VkResult r = vkMapMemory(ctx.device, shared_staging.memory, shared_staging.offset,
                                         shared_staging.size, 0, &at);
                r != VK_SUCCESS)
                return rendu::fail(r);
            mapped = static_cast<uint8_t*>(at);
        }
        QueuedChunkMesh mesh = std::move(meshes.queue.front());
        meshes.queue.pop_front();
        ++step.uploaded;

        ChunkGpu entry;
        entry.generation = next_chunk_generation();
        entry.face_starts = mesh.mesh.face_starts;
        entry.light = std::move(mesh.mesh.light);
        entry.opaque_tops = chunk_opaque_tops(entry.light);
        entry.ground_tops = chunk_ground_tops(entry.light);
        std::span<const uint8_t> image;
        const uint64_t staging_offset = meshes.staged;
        if (const auto pre = prepacked_chunk(mesh.mesh)) {
            // A worker-packed image is copied once, to where the GPU copy reads it.
            entry.packed = pre->packed;
            entry.face_slices = std::move(mesh.mesh.face_slices);
            image = pre->image;
        } else {
            scratch.clear();
            TerrainFaces faces;
            entry.packed = pack_chunk_mesh(mesh, scratch, &faces);
            entry.face_starts = faces.starts;
            entry.face_slices = std::move(faces.slices);
            image = scratch;
        }
        entry.patches = std::move(mesh.mesh.meadow);
        entry.plant_blades = plant_blade_boxes(image, entry.packed);
        entry.plant_pieces = plant_pieces(image, entry.packed, entry.plant_blades);
        entry.water_pieces = water_pieces(image, entry.packed);
        entry.slice_boxes =
            face_slice_boxes(image, entry.packed.ranges[0], entry.face_starts, entry.face_slices);
        entry.slice_groups =
            face_slice_groups(image, entry.packed.ranges[0], entry.face_starts, entry.face_slices);
        if (choice == StagingChoice::Shared && !image.empty()) {
            if (image.size() != h || staging_offset + h > shared_staging.size)
                return rendu::fail("chunk image of " + std::to_string(image.size()) + " bytes for " +
                                   std::to_string(h) + " at " + std::to_string(staging_offset) +
                                   " in the staging buffer");
            std::memcpy(mapped + staging_offset, image.data(), image.size());
            meshes.staged += image.size();
        }

        if (h > 0) {
            auto buffer =
                rendu::create_buffer(ctx, h,
                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                         VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
            if (!buffer) return rendu::fail(buffer.error());
            VkBufferCopy copy{};
            copy.size = h;
            VkBuffer source = shared_staging.buffer;
            if (choice == StagingChoice::Own) {
                auto own = staging_buffer_with_bytes(ctx, image, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
                if (!own) {
                    release.push_back(*buffer);
                    return rendu::fail(own.error());
                }
                release.push_back(*own);
                source = own->buffer;
                ++step.own_staging;
            } else {
                copy.srcOffset = staging_offset;
            }
            vkCmdCopyBuffer(cmd, source, buffer->buffer, 1, &copy);
            entry.buffer = *buffer;
        }

        auto [it, inserted] = meshes.chunks.try_emplace(mesh.key);
        if (!inserted && it->second.buffer) release.push_back(*it->second.buffer);
        it->second = std::move(entry);
    }
    return step;
}

void remove_chunk_mesh(ChunkMeshes& meshes, world::ChunkKey key, std::vector<rendu::Tampon>& release) {
    auto it = meshes.chunks.find(key);
    if (it == meshes.chunks.end()) return;
    if (it->second.buffer) release.push_back(*it->second.buffer);
    meshes.chunks.erase(it);
}

std::atomic<uint64_t>& frame_draw_counter() {
    static std::atomic<uint64_t> counter{0};
    return counter;
}

std::size_t face_cut_index(std::span<const world::FaceSlice> cuts, const std::array<float, 3>& camera,
                           int axis) {
    const float c = camera[static_cast<std::size_t>(axis)];
    const auto it = std::partition_point(
        cuts.begin(), cuts.end(), [c](const world::FaceSlice& s) { return static_cast<float>(s.plane) < c; });
    return static_cast<std::size_t>(it - cuts.begin());
}

FaceRanges visible_face_ranges(uint32_t index_count, const world::FaceStarts& starts,
                               const world::FaceSlices& cuts, const Box3& box,
                               const std::array<float, 3>& camera, float k, float hidden_floor) {
    FaceRanges out;
    if (index_count == 0) return out;
    const float dx = std::max(std::abs(camera[0] - box.min[0]), std::abs(camera[0] - box.max[0]));
    const float dz = std::max(std::abs(camera[2] - box.min[2]), std::abs(camera[2] - box.max[2]));
    const float e = camera[1] - std::max(k, 0.0f) * (dx * dx + dz * dz);

    auto keep = [&](uint32_t first, uint32_t end) {
        if (end <= first) return;
        if (out.count > 0) {
            IndexRange& last = out.ranges[out.count - 1];
            const uint32_t last_end = last.first + last.count;
            if (first <= last_end + kMergeGap) {
                last.count = std::max(last_end, end) - last.first;
                return;
            }
        }
        out.ranges[out.count++] = {first, end - first};
    };

    for (std::size_t j = 0; j < 6; ++j) {
        uint32_t first = std::min(starts[j], index_count);
        uint32_t end = std::min(starts[j + 1], index_count);
        const auto axis = static_cast<int>(j / 2);
        const bool positive = (j % 2) == 1;
        const std::vector<world::FaceSlice>& list = cuts[j];
        const float c = camera[static_cast<std::size_t>(axis)];
        if (list.empty()) {
            const bool seen = positive ? c >= box.min[static_cast<std::size_t>(axis)]
                                       : box.max[static_cast<std::size_t>(axis)] >= c;
            if (seen) keep(first, end);
            continue;
        }
        if (positive) {
            // Faces looking up the axis are seen from planes above them only.
            const std::size_t n = face_cut_index(list, camera, axis);
            if (n < list.size()) end = std::min(end, list[n].first);
            if (axis == 1) {
                // The floors under the nearer ground's horizon.
                const auto open = std::partition_point(
                    list.begin(), list.end(),
                    [&](const world::FaceSlice& s) { return static_cast<float>(s.plane) <= hidden_floor; });
                first = open == list.end() ? end : std::max(first, open->first);
            }
        } else {
            const float ce = axis == 1 ? e : c;
            const auto it = std::partition_point(list.begin(), list.end(), [ce](const world::FaceSlice& s) {
                return static_cast<float>(s.plane) <= ce;
            });
            if (it == list.end()) continue;
            first = std::max(first, it->first);
        }
        keep(first, end);
    }
    keep(std::min(starts[6], index_count), index_count);
    return out;
}

namespace {

// For each `Side` × `Side`-column cell of the chunk, row by row along z: the top of the whole cubes
// every column of the cell holds up from the lowest level, or `kNoOpaqueTop` where one column holds
// none. The chunk's own columns are 1..24 of the bordered 26.
template <int32_t Side>
std::array<float, size_t(world::kChunkSize / Side) * (world::kChunkSize / Side)> whole_cube_tops(
    const world::ChunkLight& light) {
    constexpr int32_t n = world::kChunkSize / Side;
    std::array<int32_t, size_t(n) * n> lowest;
    lowest.fill(std::numeric_limits<int32_t>::max());
    for (int32_t dz = 0; dz < world::kChunkSize; ++dz)
        for (int32_t dx = 0; dx < world::kChunkSize; ++dx) {
            const int32_t run = light.whole_runs[size_t((dz + 1) * world::kChunkSide + dx + 1)];
            int32_t& cell = lowest[size_t(dz / Side * n + dx / Side)];
            cell = std::min(cell, run);
        }
    std::array<float, size_t(n) * n> out;
    out.fill(kNoOpaqueTop);
    for (size_t c = 0; c < out.size(); ++c)
        if (lowest[c] > 0) out[c] = float(int64_t{light.y0} + int64_t(lowest[c]));
    return out;
}

}  // namespace

std::array<float, 9> chunk_opaque_tops(const world::ChunkLight& light) {
    return whole_cube_tops<kOpaqueCellSide>(light);
}

GroundTops chunk_ground_tops(const world::ChunkLight& light) {
    return whole_cube_tops<kGroundCellSide>(light);
}

uint32_t record_face_ranges(VkCommandBuffer cmd, VkBuffer buffer, const DrawRange& terrain,
                            const FaceRanges& ranges, PFN_vkCmdDrawMultiIndexedEXT multi) {
    if (terrain.index_count == 0) return 0;
    const VkDeviceSize vertex_offset = terrain.vertex_offset;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &vertex_offset);
    vkCmdBindIndexBuffer(cmd, buffer, terrain.index_offset, static_cast<VkIndexType>(terrain.index_type));
    uint32_t triangles = 0;
    if (multi != nullptr && ranges.count > 1) {
        // A software rasteriser pays its per-draw work once for the whole list.
        std::array<VkMultiDrawIndexedInfoEXT, kMostTerrainRanges> info{};
        for (uint32_t i = 0; i < ranges.count; ++i) {
            info[i] = {ranges.ranges[i].first, ranges.ranges[i].count, 0};
            triangles += ranges.ranges[i].count / 3;
        }
        multi(cmd, ranges.count, info.data(), 1, 0, sizeof(VkMultiDrawIndexedInfoEXT), nullptr);
        frame_draw_counter().fetch_add(1, std::memory_order_relaxed);
        return triangles;
    }
    for (uint32_t i = 0; i < ranges.count; ++i) {
        vkCmdDrawIndexed(cmd, ranges.ranges[i].count, 1, ranges.ranges[i].first, 0, 0);
        frame_draw_counter().fetch_add(1, std::memory_order_relaxed);
        triangles += ranges.ranges[i].count / 3;
    }
    return triangles;
}

std::optional<IndexSpan> split_mesh_head(const DrawRange& mesh) {
    if (mesh.index_count <= mesh.split_count) return std::nullopt;
    return IndexSpan{0, mesh.index_count - mesh.split_count};
}

std::optional<IndexSpan> split_mesh_tail(const DrawRange& mesh) {
    const uint32_t tail = std::min(mesh.split_count, mesh.index_count);
    if (tail == 0) return std::nullopt;
    return IndexSpan{mesh.index_count - tail, tail};
}

}  // namespace mf::gpu
