#include "models/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/panic.h"
#include "base/parallel.h"
#include "models/animated.h"
#include "models/embedded_data.h"
#include "models/shape_levels.h"
#include "models/trees/tree_bake.h"

namespace mf::models {

namespace {

// Little-endian reads that stop the thread on a short read, as a truncated archive is a broken
// invariant of the program's own data.
struct ByteReader {
    std::span<const std::byte> bytes;
    size_t pos = 0;

    void need(size_t n) const {
        if (n > bytes.size() - pos) {
            panic("failed to fill whole buffer: " + std::to_string(n) + " bytes wanted at offset " +
                  std::to_string(pos) + " of " + std::to_string(bytes.size()));
        }
    }
    template <class T>
    T read() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, bytes.data() + pos, sizeof(T));
        pos += sizeof(T);
        return v;
    }
    bool is_empty() const { return pos == bytes.size(); }
};

ShapeVertex read_vertex(ByteReader& r) {
    ShapeVertex v;
    r.need(44);
    float f[11];
    std::memcpy(f, r.bytes.data() + r.pos, 44);
    r.pos += 44;
    v.position = {f[0], f[1], f[2]};
    v.normal = {f[3], f[4], f[5]};
    v.uv = {f[6], f[7]};
    v.shade = {f[8], f[9], f[10]};
    return v;
}

void append(std::vector<OrganicShape>& atlas, std::vector<OrganicShape> more) {
    for (auto& s : more)
        atlas.push_back(std::move(s));
}

uint32_t next_id(const std::vector<OrganicShape>& atlas) {
    return static_cast<uint32_t>(atlas.size()) + 1;
}

}  // namespace

std::vector<OrganicShape> read_shape_archive(std::span<const std::byte> bytes) {
    ByteReader r{bytes};
    r.need(4);
    if (std::memcmp(bytes.data(), "MFO2", 4) != 0) {
        panic("invalid Morrowfen shape archive: assertion `left == right` failed: left: " +
              std::string(reinterpret_cast<const char*>(bytes.data()), 4) + " right: MFO2");
    }
    r.pos = 4;
    const uint32_t n = r.read<uint32_t>();
    // Each shape needs at least its two counts, so a count beyond that is a short read.
    r.need(static_cast<size_t>(n) * 8);
    std::vector<OrganicShape> shapes;
    shapes.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        OrganicShape s;
        const uint32_t v = r.read<uint32_t>();
        const uint32_t k = r.read<uint32_t>();
        r.need(static_cast<size_t>(v) * 44);
        s.vertices.reserve(v);
        for (uint32_t j = 0; j < v; ++j)
            s.vertices.push_back(read_vertex(r));
        r.need(static_cast<size_t>(k) * 4);
        s.indices.resize(k);
        if (k > 0) std::memcpy(s.indices.data(), bytes.data() + r.pos, static_cast<size_t>(k) * 4);
        r.pos += static_cast<size_t>(k) * 4;
        shapes.push_back(std::move(s));
    }
    if (!r.is_empty()) panic("assertion failed: input.is_empty()");
    return shapes;
}

OrganicShape quad_entry_shape(std::span<const std::byte> bytes, size_t& used) {
    ByteReader r{bytes};
    const uint32_t q = r.read<uint32_t>();
    r.need(static_cast<size_t>(q) * 44);
    OrganicShape s;
    s.vertices.reserve(static_cast<size_t>(q) * 4);
    s.indices.reserve(static_cast<size_t>(q) * 6);
    for (uint32_t i = 0; i < q; ++i) {
        const std::byte* p = bytes.data() + r.pos;
        int8_t n[3];
        std::memcpy(n, p, 3);
        int16_t c[12];
        std::memcpy(c, p + 4, 24);
        uint16_t t[8];
        std::memcpy(t, p + 28, 16);
        r.pos += 44;
        const std::array<float, 3> normal{n[0] / 127.0f, n[1] / 127.0f, n[2] / 127.0f};
        for (int k = 0; k < 4; ++k) {
            ShapeVertex v;
            v.position = {c[k * 3] * 0.00048828125f, c[k * 3 + 1] * 0.00048828125f,
                          c[k * 3 + 2] * 0.00048828125f};
            v.normal = normal;
            v.uv = {t[k * 2] / 65535.0f, t[k * 2 + 1] / 65535.0f};
            v.shade = {0.0f, 0.0f, 0.0f};
            s.vertices.push_back(v);
        }
        const uint32_t b = 4 * i;
        for (uint32_t idx : {b, b + 3, b + 2, b, b + 2, b + 1})
            s.indices.push_back(idx);
    }
    if (!s.vertices.empty()) {
        std::array<float, 3> lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        std::array<float, 3> hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
        for (const auto& v : s.vertices) {
            for (int a = 0; a < 3; ++a) {
                // Comparisons that skip NaN.
                if (v.position[a] < lo[a]) lo[a] = v.position[a];
                if (v.position[a] > hi[a]) hi[a] = v.position[a];
            }
        }
        std::array<float, 3> extent{};
        for (int a = 0; a < 3; ++a)
            extent[a] = std::max(hi[a] - lo[a], 0.00001f);
        for (auto& v : s.vertices) {
            for (int a = 0; a < 3; ++a)
                v.shade[a] = (v.position[a] - lo[a]) / extent[a];
        }
    }
    used = r.pos;
    return s;
}

ShapeAtlas assemble_shape_atlas(const AtlasSources& sources, const TreeBakes& trees) {
    // The archives are read side by side, then joined in their fixed order.
    std::array<std::vector<OrganicShape>, 11> read;
    base::parallel_for("shape-archives", read.size(),
                       [&](size_t i) { read[i] = read_shape_archive(sources.archives[i]); });
    ShapeAtlas atlas;
    auto& shapes = atlas.shapes;
    auto archive = [&](int number) { append(shapes, std::move(read[size_t(number - 1)])); };
    archive(1);
    archive(2);
    if (trees.bake_tree_meshes) trees.bake_tree_meshes(shapes);
    archive(3);
    atlas.first.first_ground_prop_shape = next_id(shapes);
    archive(4);
    archive(5);
    atlas.first.first_tree_shape = next_id(shapes);
    if (trees.bake_tree_shapes) append(shapes, trees.bake_tree_shapes(shapes));
    atlas.first.first_cave_prop_shape = next_id(shapes);
    archive(6);
    atlas.first.first_fixture_shape = next_id(shapes);
    archive(7);
    atlas.first.first_sea_decor_shape = next_id(shapes);
    archive(8);
    atlas.first.first_flora_prop_shape = next_id(shapes);
    {
        std::span<const std::byte> rest = sources.quad_table;
        for (size_t e = 0; e < quad_table_entries; ++e) {
            size_t used = 0;
            shapes.push_back(quad_entry_shape(rest, used));
            rest = rest.subspan(used);
        }
        if (!rest.empty()) panic("assertion failed: input.is_empty()");
    }
    atlas.first.first_sea_life_shape = next_id(shapes);
    archive(9);
    atlas.first.first_creature_shape = next_id(shapes);
    archive(10);
    atlas.first.first_energy_shape = next_id(shapes);
    archive(11);
    if (shapes.size() > max_atlas_shapes) panic("the shape atlas overflows 16-bit shape ids");
    return atlas;
}

AtlasSources embedded_atlas_sources() {
    AtlasSources s;
    base::parallel_for("shape-inflate", s.archives.size(), [&](size_t i) {
        s.owned[i] = embedded_shape_archive(int(i) + 1);
        s.archives[i] = s.owned[i];
    });
    s.owned[11] = embedded_quad_table();
    s.quad_table = s.owned[11];
    return s;
}

namespace {

ShapeAtlas& process_atlas() {
    // The tree bakes take seconds of processor time, so the build makes them once (tools/bake_trees)
    // and the atlas replays them; only that tool, which has none embedded, bakes here.
    static ShapeAtlas atlas = [] {
        const auto packed = embedded_tree_bakes();
        ShapeAtlas a = packed
                           ? assemble_shape_atlas(embedded_atlas_sources(), tree_bakes_from_packed(*packed))
                           : assemble_shape_atlas(embedded_atlas_sources(), tree_bakes());
        // The creatures' and ground props' coarser levels come after every archive, so no id moves.
        a.first.first_level_shape = next_id(a.shapes);
        a.levels = append_shape_levels(a.shapes, leveled_shape_ids(animated_models(), a.first));
        return a;
    }();
    return atlas;
}

}  // namespace

void shape_reach(const ShapeAtlas& atlas, uint16_t shape, float& half_x, float& half_z, float& top) {
    constexpr float kMax = std::numeric_limits<float>::max();
    const std::size_t at = shape >= 1 ? shape - 1u : atlas.shapes.size();
    if (at >= atlas.shapes.size() || atlas.shapes[at].vertex_count() == 0) {
        half_x = half_z = kMax;
        top = -kMax;
        return;
    }
    half_x = half_z = 0.0f;
    top = -kMax;
    for (size_t vi = 0; vi < atlas.shapes[at].vertex_count(); ++vi) {
        const std::array<float, 3>& pos = atlas.shapes[at].place(vi);
        half_x = std::max(half_x, std::fabs(pos[0]));
        half_z = std::max(half_z, std::fabs(pos[2]));
        top = std::max(top, pos[1]);
    }
}

const ShapeAtlas& shape_atlas() {
    return process_atlas();
}

size_t release_packed_shape_meshes(ShapeAtlas& atlas) {
    const FirstShapeIds& f = atlas.first;
    size_t freed = 0;
    const size_t n = atlas.shapes.size();
    auto in = [&](size_t id, size_t first, size_t end) { return id >= first && id < end; };
    for (size_t id = 1; id <= n; ++id) {
        OrganicShape& s = atlas.shapes[id - 1];
        const bool whole = in(id, f.first_tree_shape, f.first_cave_prop_shape) ||
                           in(id, f.first_creature_shape, f.first_energy_shape) ||
                           (f.first_level_shape != 0 && id >= f.first_level_shape);
        if (whole) {
            if (!s.indices.empty()) s.released_index_count = static_cast<uint32_t>(s.indices.size());
            freed += s.indices.capacity() * sizeof(uint32_t) + s.places.capacity() * sizeof(s.places[0]);
            std::vector<uint32_t>().swap(s.indices);
            std::vector<std::array<float, 3>>().swap(s.places);
        } else if (!s.vertices.empty()) {
            std::vector<std::array<float, 3>> places(s.vertices.size());
            for (size_t i = 0; i < places.size(); ++i)
                places[i] = s.vertices[i].position;
            freed += s.vertices.capacity() * sizeof(ShapeVertex) - places.size() * sizeof(places[0]);
            s.places = std::move(places);
            std::vector<ShapeVertex>().swap(s.vertices);
            continue;
        }
        freed += s.vertices.capacity() * sizeof(ShapeVertex);
        std::vector<ShapeVertex>().swap(s.vertices);
    }
    return freed;
}

size_t release_packed_shape_meshes() {
    (void)shape_bounds();
    return release_packed_shape_meshes(process_atlas());
}

const FirstShapeIds& first_shape_ids() {
    return shape_atlas().first;
}

void bbox_of_shape_vertices(std::span<const OrganicShape> shapes, std::vector<ShapeBox>& bounds) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    bounds.reserve(bounds.size() + shapes.size());
    for (const auto& s : shapes) {
        std::array<float, 3> lo{inf, inf, inf};
        std::array<float, 3> hi{-inf, -inf, -inf};
        for (size_t i = 0; i < s.vertex_count(); ++i) {
            const std::array<float, 3>& p = s.place(i);
            for (int a = 0; a < 3; ++a) {
                if (p[a] < lo[a]) lo[a] = p[a];
                if (p[a] > hi[a]) hi[a] = p[a];
            }
        }
        ShapeBox b;
        for (int a = 0; a < 3; ++a) {
            b.centre[a] = (lo[a] + hi[a]) * 0.5f;
            b.half[a] = (hi[a] - lo[a]) * 0.5f;
        }
        bounds.push_back(b);
    }
}

const std::vector<ShapeBox>& shape_bounds() {
    static const std::vector<ShapeBox> table = [] {
        std::vector<ShapeBox> t;
        t.push_back(ShapeBox{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}});
        bbox_of_shape_vertices(shape_atlas().shapes, t);
        return t;
    }();
    return table;
}

}  // namespace mf::models
