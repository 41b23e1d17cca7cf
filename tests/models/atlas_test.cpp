#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "helpers.h"
#include "models/instances.h"
#include "models/shape_levels.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

using test::Bytes;
using test::panic_message;

// An "MFO2" archive of `n` shapes, each one triangle.
Bytes triangle_archive(uint32_t n) {
    Bytes a;
    a.text("MFO2");
    a.u32(n);
    for (uint32_t s = 0; s < n; ++s) {
        a.u32(3);
        a.u32(3);
        for (int v = 0; v < 3; ++v)
            for (int f = 0; f < 11; ++f)
                a.f32(float(v == f ? 1 : 0) + float(s));
        for (uint32_t i : {0u, 1u, 2u})
            a.u32(i);
    }
    return a;
}

// An archive of `n` shapes with no vertices and no indices.
Bytes empty_shapes_archive(uint32_t n) {
    Bytes a;
    a.text("MFO2");
    a.u32(n);
    for (uint32_t s = 0; s < n; ++s) {
        a.u32(0);
        a.u32(0);
    }
    return a;
}

Bytes empty_quad_table() {
    Bytes q;
    for (size_t e = 0; e < quad_table_entries; ++e)
        q.u32(0);
    return q;
}

struct Sources {
    std::vector<Bytes> archives;
    Bytes quads = empty_quad_table();
    AtlasSources view() const {
        AtlasSources s;
        for (int i = 0; i < 11; ++i)
            s.archives[size_t(i)] = archives[size_t(i)].b;
        s.quad_table = quads.b;
        return s;
    }
};

TEST(ShapeAtlas, EmbeddedGroupsHaveTheirSizesAndFirstIds) {
    const ShapeAtlas& atlas = shape_atlas();
    const FirstShapeIds& f = atlas.first;
    // The 1,122 baked tree shapes (ids 3429..4550) come between archives 5 and 6.
    EXPECT_EQ(f.first_tree_shape, 3429u);
    EXPECT_EQ(f.first_cave_prop_shape, 3429u + 1122);
    EXPECT_EQ(f.first_fixture_shape, 4551u + 117);
    EXPECT_EQ(f.first_sea_decor_shape, 4668u + 7);
    EXPECT_EQ(f.first_flora_prop_shape, 4675u + 39);
    EXPECT_EQ(f.first_sea_life_shape, 4714u + 2211);
    EXPECT_EQ(f.first_creature_shape, 6925u + 20);
    EXPECT_EQ(f.first_energy_shape, 6945u + 21711);
    EXPECT_EQ(f.first_ground_prop_shape, 3346u);
    // The creature and prop levels follow the last archive.
    EXPECT_EQ(f.first_level_shape, 28767u);
    size_t levels = 0;
    for (const ShapeLevelSet& set : atlas.levels.sets)
        levels += set.count;
    EXPECT_EQ(atlas.shapes.size(), 28766u + levels);
    // The embedded shapes are drawable: triangles with indices below the vertex count.
    for (size_t k = 0; k < atlas.shapes.size(); ++k) {
        const OrganicShape& s = atlas.shapes[k];
        ASSERT_FALSE(s.vertices.empty()) << "shape id " << k + 1;
        ASSERT_TRUE(!s.indices.empty() && s.indices.size() % 3 == 0) << "shape id " << k + 1;
        for (uint32_t i : s.indices)
            ASSERT_LT(i, s.vertices.size()) << "shape id " << k + 1;
        for (size_t v = 0; v < s.vertices.size(); ++v)
            for (float c : s.vertices[v].position)
                ASSERT_TRUE(std::isfinite(c)) << "shape id " << k + 1 << ", vertex " << v;
    }
    // Flora entries come three to a record: the full plant of 6 to 520 quads, then every second
    // and every fourth of its quads.
    for (uint32_t id = f.first_flora_prop_shape; id < f.first_sea_life_shape; id += 3) {
        const size_t quads = atlas.shapes[id - 1].vertices.size() / 4;
        ASSERT_TRUE(quads >= 6 && quads <= 520) << id;
        EXPECT_EQ(atlas.shapes[id].vertices.size() / 4, (quads + 1) / 2) << id + 1;
        EXPECT_EQ(atlas.shapes[id + 1].vertices.size() / 4, (quads + 3) / 4) << id + 2;
    }
    const auto& bounds = shape_bounds();
    ASSERT_EQ(bounds.size(), atlas.shapes.size() + 1);
    EXPECT_EQ(bounds[0].half, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
}

TEST(ShapeAtlas, TreeShapesShiftTheLaterGroups) {
    Sources src;
    const uint32_t sizes[11] = {3, 4, 1, 2, 2, 5, 7, 1, 2, 3, 1};
    for (uint32_t n : sizes)
        src.archives.push_back(triangle_archive(n));
    size_t meshes_saw = 0, shapes_saw = 0;
    TreeBakes trees;
    trees.bake_tree_meshes = [&](std::span<const OrganicShape> s) { meshes_saw = s.size(); };
    trees.bake_tree_shapes = [&](std::span<const OrganicShape> s) {
        shapes_saw = s.size();
        return std::vector<OrganicShape>(6, s[0]);
    };
    const ShapeAtlas atlas = assemble_shape_atlas(src.view(), trees);
    EXPECT_EQ(meshes_saw, 7u);   // archives 1 and 2
    EXPECT_EQ(shapes_saw, 12u);  // archives 1 to 5
    const FirstShapeIds& f = atlas.first;
    EXPECT_EQ(f.first_tree_shape, 12u + 1);
    EXPECT_EQ(f.first_cave_prop_shape, 12u + 6 + 1);
    EXPECT_EQ(f.first_fixture_shape, 19u + 5);
    EXPECT_EQ(f.first_sea_decor_shape, 24u + 7);
    EXPECT_EQ(f.first_flora_prop_shape, 31u + 1);
    EXPECT_EQ(f.first_sea_life_shape, 32u + 2211);
    EXPECT_EQ(f.first_creature_shape, 2243u + 2);
    EXPECT_EQ(f.first_energy_shape, 2245u + 3);
    EXPECT_EQ(atlas.shapes.size(), 2248u);
    // Archive 10's second shape sits at first_creature_shape + 1 (its vertices carry s = 1).
    EXPECT_EQ(atlas.shapes[f.first_creature_shape].vertices[0].position[1], 1.0f);
}

// Letting go of the packed lists empties the baked tree shapes, the creature shapes (archive 10) and
// the shape levels, each keeping its index count; every other shape keeps its index list and only its places,
// so the readers of places (boxes, extents, picking) see what they saw before.
TEST(ShapeAtlas, ReleasingPackedListsKeepsOnlyThePlacesAndIndicesOfTheKeptShapes) {
    Sources src;
    for (int i = 0; i < 11; ++i)
        src.archives.push_back(triangle_archive(2));
    TreeBakes trees;
    trees.bake_tree_shapes = [](std::span<const OrganicShape> s) {
        return std::vector<OrganicShape>(4, s[0]);
    };
    ShapeAtlas atlas = assemble_shape_atlas(src.view(), trees);
    // Two level shapes after the last archive, as the process-wide atlas appends them.
    atlas.first.first_level_shape = uint32_t(atlas.shapes.size() + 1);
    atlas.shapes.push_back(atlas.shapes[0]);
    atlas.shapes.push_back(atlas.shapes[1]);
    const ShapeAtlas before = atlas;
    // 4 tree, 2 creature and 2 level triangles lose everything; the 20 other archive triangles keep
    // 12 of each vertex's 44 bytes.
    constexpr size_t place = 3 * sizeof(float);
    EXPECT_EQ(release_packed_shape_meshes(atlas),
              (4u + 2 + 2) * 3 * (sizeof(ShapeVertex) + sizeof(uint32_t)) +
                  20u * 3 * (sizeof(ShapeVertex) - place));
    const FirstShapeIds& f = atlas.first;
    std::vector<ShapeBox> boxes_before, boxes_after;
    bbox_of_shape_vertices(before.shapes, boxes_before);
    bbox_of_shape_vertices(atlas.shapes, boxes_after);
    for (size_t id = 1; id <= atlas.shapes.size(); ++id) {
        const bool tree = (id >= f.first_tree_shape && id < f.first_cave_prop_shape) ||
                          (id >= f.first_creature_shape && id < f.first_energy_shape) ||
                          id >= f.first_level_shape;
        const OrganicShape& now = atlas.shapes[id - 1];
        const OrganicShape& was = before.shapes[id - 1];
        EXPECT_TRUE(now.vertices.empty()) << id;
        EXPECT_EQ(now.indices.size(), tree ? 0u : was.indices.size()) << id;
        if (!tree) EXPECT_EQ(now.indices, was.indices) << id;
        EXPECT_EQ(now.index_count(), was.indices.size()) << id;
        EXPECT_EQ(now.vertex_count(), tree ? 0u : was.vertices.size()) << id;
        for (size_t i = 0; !tree && i < was.vertices.size(); ++i)
            EXPECT_EQ(now.place(i), was.vertices[i].position) << id << " vertex " << i;
        if (!tree && !was.vertices.empty()) {
            EXPECT_EQ(boxes_after[id - 1].centre, boxes_before[id - 1].centre) << id;
            EXPECT_EQ(boxes_after[id - 1].half, boxes_before[id - 1].half) << id;
        }
    }
    // A second release frees nothing and keeps the counts and places.
    EXPECT_EQ(release_packed_shape_meshes(atlas), 0u);
    EXPECT_EQ(atlas.shapes[f.first_tree_shape - 1].index_count(), 3u);
    EXPECT_EQ(atlas.shapes[f.first_creature_shape - 1].index_count(), 3u);
    EXPECT_EQ(atlas.shapes[f.first_energy_shape].vertex_count(), 3u);
    EXPECT_EQ(atlas.shapes[f.first_energy_shape].place(2)[2], 2.0f);
}

TEST(ShapeAtlas, AnEmptyArchiveGivesEqualFirstIds) {
    Sources src;
    for (int i = 0; i < 11; ++i)
        src.archives.push_back(triangle_archive(i == 5 ? 0 : 1));
    const ShapeAtlas atlas = assemble_shape_atlas(src.view(), {});
    EXPECT_EQ(atlas.first.first_cave_prop_shape, atlas.first.first_fixture_shape);
}

TEST(ShapeAtlas, SixtyFiveThousandFiveHundredThirtyFourShapesFitOneMoreDoesNot) {
    for (uint32_t extra : {0u, 1u}) {
        Sources src;
        src.archives.push_back(empty_shapes_archive(uint32_t(max_atlas_shapes - quad_table_entries) + extra));
        for (int i = 1; i < 11; ++i)
            src.archives.push_back(empty_shapes_archive(0));
        const std::string message = panic_message([&] { (void)assemble_shape_atlas(src.view(), {}); });
        EXPECT_EQ(message, extra ? "the shape atlas overflows 16-bit shape ids" : "") << extra;
    }
}

// A shape reaches as far as its farthest vertex on each side, whichever list holds its places; a
// shape id of 0, past the atlas or of an empty shape reaches everywhere.
TEST(ShapeAtlas, ShapeReachIsTheFarthestVertexOrEverywhere) {
    ShapeAtlas atlas;
    OrganicShape held;
    for (const std::array<float, 3>& p :
         {std::array{0.5f, -2.0f, -0.25f}, std::array{-1.5f, 0.75f, 0.125f}, std::array{0.25f, -0.5f, 1.0f}})
        held.vertices.push_back(ShapeVertex{p});
    OrganicShape released;
    released.places = {{-0.125f, -3.0f, 0.0f}, {0.0f, -1.0f, -0.5f}};
    atlas.shapes = {held, released, OrganicShape{}};
    const auto reach = [&](uint16_t id) {
        std::array<float, 3> r{};
        shape_reach(atlas, id, r[0], r[1], r[2]);
        return r;
    };
    constexpr float kMax = std::numeric_limits<float>::max();
    EXPECT_EQ(reach(1), (std::array{1.5f, 1.0f, 0.75f}));
    EXPECT_EQ(reach(2), (std::array{0.125f, 0.5f, -1.0f}));
    for (uint16_t id : {0, 3, 4})
        EXPECT_EQ(reach(id), (std::array{kMax, kMax, -kMax})) << id;
}

TEST(ShapeArchive, BrokenArchivesStopTheBuild) {
    EXPECT_EQ(read_shape_archive(triangle_archive(2).b).size(), 2u);
    Bytes trailing = triangle_archive(2);
    trailing.b.push_back(std::byte{0});
    EXPECT_EQ(panic_message([&] { read_shape_archive(trailing.b); }), "assertion failed: input.is_empty()");

    Bytes magic = triangle_archive(1);
    magic.b[3] = std::byte{'3'};
    EXPECT_NE(panic_message([&] { read_shape_archive(magic.b); }).find("invalid Morrowfen shape archive"),
              std::string::npos);

    // Every cut of a valid archive is a short read, never a read past the end.
    const Bytes whole = triangle_archive(2);
    for (size_t cut = 0; cut < whole.b.size(); cut += 7) {
        const std::span<const std::byte> part(whole.b.data(), cut);
        EXPECT_NE(panic_message([&] { read_shape_archive(part); }), "") << cut;
    }
    // Counts far beyond the bytes present are refused before anything is reserved.
    Bytes huge;
    huge.text("MFO2");
    huge.u32(0xFFFFFFFFu);
    EXPECT_NE(panic_message([&] { read_shape_archive(huge.b); }), "");
    Bytes huge_vertices;
    huge_vertices.text("MFO2");
    huge_vertices.u32(1);
    huge_vertices.u32(0x7FFFFFFFu);
    huge_vertices.u32(3);
    EXPECT_NE(panic_message([&] { read_shape_archive(huge_vertices.b); }), "");
    // A shape without vertices or indices is read without complaint.
    EXPECT_EQ(read_shape_archive(empty_shapes_archive(3).b).size(), 3u);
}

TEST(ShapeArchive, TrailingBytesAfterTheQuadTableStopTheBuild) {
    Sources src;
    for (int i = 0; i < 11; ++i)
        src.archives.push_back(triangle_archive(1));
    src.quads.b.push_back(std::byte{0});
    EXPECT_EQ(panic_message([&] { (void)assemble_shape_atlas(src.view(), {}); }),
              "assertion failed: input.is_empty()");
}

TEST(QuadTable, EntriesBecomeTrianglePairsShadedByTheirPlaceInTheBox) {
    Bytes e;
    e.u32(2);
    const int16_t corners[2][4][3] = {{{0, 0, 0}, {2048, 0, 0}, {2048, 4096, 0}, {0, 4096, 0}},
                                      {{0, 0, 1024}, {1024, 0, 1024}, {1024, 2048, 1024}, {0, 2048, 1024}}};
    for (int q = 0; q < 2; ++q) {
        e.i8(0);
        e.i8(0);
        e.i8(127);
        e.i8(0);
        for (auto& c : corners[q])
            for (int16_t v : c)
                e.i16(v);
        for (int k = 0; k < 8; ++k)
            e.u16(k % 2 ? 65535 : 0);
    }
    size_t used = 0;
    const OrganicShape s = quad_entry_shape(e.b, used);
    EXPECT_EQ(used, 4u + 88u);
    ASSERT_EQ(s.vertices.size(), 8u);
    EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 3, 2, 0, 2, 1, 4, 7, 6, 4, 6, 5}));
    EXPECT_EQ(s.vertices[2].position, (std::array<float, 3>{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(s.vertices[0].normal, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.vertices[1].uv, (std::array<float, 2>{0.0f, 1.0f}));
    // Box x 0..1, y 0..2, z 0..0.5: shade is the place within it.
    EXPECT_EQ(s.vertices[2].shade, (std::array<float, 3>{1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(s.vertices[6].shade, (std::array<float, 3>{0.5f, 0.5f, 1.0f}));

    // All corners in one plane: that axis gets the tiny extent and shade 0.
    Bytes flat;
    flat.u32(1);
    for (int k = 0; k < 4; ++k)
        flat.i8(0);
    for (int k = 0; k < 4; ++k) {
        flat.i16(int16_t(k * 100));
        flat.i16(int16_t(k * 50));
        flat.i16(300);
    }
    for (int k = 0; k < 8; ++k)
        flat.u16(0);
    const OrganicShape f = quad_entry_shape(flat.b, used);
    for (const auto& v : f.vertices)
        EXPECT_EQ(v.shade[2], 0.0f);

    Bytes none;
    none.u32(0);
    const OrganicShape z = quad_entry_shape(none.b, used);
    EXPECT_TRUE(z.vertices.empty() && z.indices.empty());
    EXPECT_EQ(used, 4u);

    Bytes short_entry;
    short_entry.u32(3);
    EXPECT_NE(panic_message([&] { quad_entry_shape(short_entry.b, used); }), "");
}

}  // namespace
}  // namespace mf::models
