#include "gpu/models/model_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <initializer_list>
#include <limits>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "rendu/contexte.h"
#include "rendu/lavapipe.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "support/joined_shapes.h"

namespace mf::gpu {
namespace {

std::vector<ModelVertex> vertices_of(const ModelGeometryImage& image) {
    std::vector<ModelVertex> v(image.index_offset / sizeof(ModelVertex));
    std::memcpy(v.data(), image.bytes.data(), image.index_offset);
    return v;
}

std::vector<uint32_t> indices_of(const ModelGeometryImage& image) {
    std::vector<uint32_t> i((image.bytes.size() - image.index_offset) / image.index_bytes);
    for (size_t k = 0; k < i.size(); ++k) {
        const uint8_t* at = image.bytes.data() + image.index_offset + k * image.index_bytes;
        if (image.index_bytes == 2) {
            uint16_t narrow = 0;
            std::memcpy(&narrow, at, 2);
            i[k] = narrow;
        } else {
            std::memcpy(&i[k], at, 4);
        }
    }
    return i;
}

models::OrganicShape triangle(float shade = 0.5f) {
    models::OrganicShape s;
    for (int k = 0; k < 3; ++k) {
        models::ShapeVertex v;
        v.position = {float(k), 0.0f, 0.0f};
        v.normal = {0.0f, 2.0f, 0.0f};
        v.uv = {0.25f, 0.75f};
        v.shade = {shade, shade, shade};
        s.vertices.push_back(v);
    }
    s.indices = {0, 1, 2};
    return s;
}

TEST(PackShapeVertex, PlainGlowFoliageAndEmissiveForms) {
    struct Case {
        const char* what;
        std::array<float, 3> normal;
        std::array<float, 2> uv;
        std::array<float, 3> shade;
        std::array<int8_t, 4> n;
        std::array<float, 2> uv_out;
        std::array<uint8_t, 4> colour;
        std::array<uint16_t, 2> detail;
    };
    const Case cases[] = {
        {"plain colour, clamped",
         {0, 3, 0},
         {0.5f, 0.25f},
         {0.5f, -1.0f, 2.0f},
         {0, 127, 0, 0},
         {0.5f, 0.25f},
         {128, 0, 255, 255},
         {0, 0}},
        {"plain white over 1 fades",
         {1, 0, 0},
         {0, 0},
         {1.5f, 1.0f, 1.0f},
         {127, 0, 0, 0},
         {0, 0},
         {255, 255, 255, 128},
         {0, 0}},
        {"coded tile 3 with coordinates",
         {0, 0, -1},
         {0.1f, 0.2f},
         {-3.0f, 32.0f, 64.0f},
         {0, 0, -127, 3},
         {0.1f, 0.2f},
         {255, 255, 255, 255},
         {32768, 65535}},
        {"coded tile past 126",
         {0, 1, 0},
         {0, 0},
         {-200.0f, 0.0f, 0.0f},
         {0, 127, 0, 126},
         {0, 0},
         {255, 255, 255, 255},
         {0, 0}},
        {"detail form",
         {0, 1, 0},
         {-2.25f, 51.5f},
         {0.25f, -1.0f, 4.0f},
         {0, 127, 0, 127},
         {0.25f, 0.0f},
         {128, 0, 255, 128},
         {13107, 0}},
        {"detail value past 255",
         {0, 1, 0},
         {-3.0f, 300.0f},
         {1, 1, 1},
         {0, 127, 0, 127},
         {1.0f, 0.0f},
         {255, 255, 255, 0},
         {65535, 0}},
        {"no normal", {0, 0, 0}, {0, 0}, {1, 1, 1}, {0, 0, 0, 0}, {0, 0}, {255, 255, 255, 255}, {0, 0}},
        {"non-finite normal",
         {NAN, 0, 0},
         {0.5f, 0.5f},
         {1, 1, 1},
         {0, 0, 0, 0},
         {0.5f, 0.5f},
         {255, 255, 255, 255},
         {0, 0}},
        {"normal of length 2",
         {0, 0, 2},
         {0, 0},
         {1, 1, 1},
         {0, 0, 127, 0},
         {0, 0},
         {255, 255, 255, 255},
         {0, 0}},
        {"foliage level 2 with a fade",
         {0, 1, 0},
         {0.5f, 0.5f},
         {-2.3f, 32.0f, 64.0f},
         {0, 127, 0, 2},
         {0.5f, 0.5f},
         {255, 255, 255, 142},
         {32768, 65535}},
        {"foliage rounded up has no fade",
         {0, 1, 0},
         {0, 0},
         {-2.7f, 0.0f, 0.0f},
         {0, 127, 0, 3},
         {0, 0},
         {255, 255, 255, 255},
         {0, 0}},
        {"glow fades at most 0.66",
         {0, 1, 0},
         {0, 0},
         {3.0f, 1, 1},
         {0, 127, 0, 0},
         {0, 0},
         {255, 255, 255, 87},
         {0, 0}},
        {"emissive with a fraction",
         {0, 1, 0},
         {-2.5f, 3.25f},
         {0.25f, 4.0f, -1.0f},
         {0, 127, 0, 127},
         {0.5f, 0.0f},
         {128, 255, 0, 64},
         {771, 0}},
        {"emissive below zero: the fraction is taken toward zero",
         {0, 1, 0},
         {-2.0f, -0.25f},
         {1, 1, 1},
         {0, 127, 0, 127},
         {0.0f, 0.0f},
         {255, 255, 255, 0},
         {0, 0}},
        {"u of -1.5 is not emissive",
         {0, 1, 0},
         {-1.5f, 3.25f},
         {1, 1, 1},
         {0, 127, 0, 0},
         {-1.5f, 3.25f},
         {255, 255, 255, 255},
         {0, 0}},
    };
    for (const Case& c : cases) {
        const ModelVertex v = pack_shape_vertex({1.0f, 2.0f, 3.0f}, c.normal, c.uv, c.shade, true);
        EXPECT_EQ(model_vertex_place(v), (std::array<float, 3>{1.0f, 2.0f, 3.0f})) << c.what;
        EXPECT_EQ(v.normal, c.n) << c.what;
        // Coordinates within 0..1 keep 16 bits; these others are half floats exactly.
        EXPECT_NEAR(model_vertex_uv(v)[0], c.uv_out[0], 0.5f / 65535.0f) << c.what;
        EXPECT_NEAR(model_vertex_uv(v)[1], c.uv_out[1], 0.5f / 65535.0f) << c.what;
        EXPECT_EQ(v.vertex_color, c.colour) << c.what;
        EXPECT_EQ(v.detail_in, c.detail) << c.what;
    }
}

TEST(PackShapeVertex, FoliageDetailSwitchOffClearsOnlyTheDetailByte) {
    const ModelVertex on = pack_shape_vertex({0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}, {-2.3f, 32.0f, 64.0f}, true);
    const ModelVertex off =
        pack_shape_vertex({0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}, {-2.3f, 32.0f, 64.0f}, false);
    EXPECT_EQ(on.normal[3], 2);
    EXPECT_EQ(off.normal[3], 0);
    EXPECT_EQ(off.vertex_color, on.vertex_color);
    EXPECT_EQ(off.detail_in, on.detail_in);
    EXPECT_EQ(off.uv, on.uv);
}

// A place keeps 15 bits of its largest coordinate: whole numbers and halves within that are exact,
// and no coordinate moves by more than half a step (at most the largest / 32,768) either way.
TEST(PackShapeVertex, PlacesKeepFifteenBitsOfTheirLargestCoordinate) {
    struct Case {
        std::array<float, 3> place;
        std::array<float, 3> back;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, -2.0f, 3.0f}, {1.0f, -2.0f, 3.0f}},
        {{-0.5f, 0.25f, 1299.0f}, {-0.5f, 0.25f, 1299.0f}},
        {{32767.0f, -32767.0f, 1.0f}, {32767.0f, -32767.0f, 1.0f}},
        // 20,000.5 keeps steps of 1 (ties away from zero); 32,767.75 takes steps of 2.
        {{20000.5f, 0.25f, -3.0f}, {20001.0f, 0.0f, -3.0f}},
        {{32767.75f, 1.0f, 0.0f}, {32768.0f, 2.0f, 0.0f}},
        {{std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        const ModelVertex v = pack_shape_vertex(c.place, {0, 1, 0}, {0, 0}, {1, 1, 1}, true);
        EXPECT_EQ(model_vertex_place(v), c.back) << c.place[0] << " " << c.place[1] << " " << c.place[2];
    }
    for (float largest = 1.0e-3f; largest < 1.0e5f; largest *= 1.37f) {
        const std::array<float, 3> p{largest, -0.3183099f * largest, 0.7071068f * largest};
        const std::array<float, 3> back =
            model_vertex_place(pack_shape_vertex(p, {0, 1, 0}, {0, 0}, {1, 1, 1}, true));
        for (int a = 0; a < 3; ++a)
            ASSERT_LE(std::fabs(back[a] - p[a]), largest / 32768.0f) << largest << " axis " << a;
    }
}

// Texture coordinates within 0..1 keep 16 bits; any other pair is two half floats, rounded to the
// nearest (ties to even), past 65,504 infinite.
TEST(PackShapeVertex, TextureCoordinatesOutsideTheUnitSquareAreHalfFloats) {
    struct Case {
        std::array<float, 2> uv;
        std::array<float, 2> back;
    };
    const Case cases[] = {
        {{-1.5f, 3.25f}, {-1.5f, 3.25f}},
        {{1.0f, 1.0009766f}, {1.0f, 1.0009766f}},  // 1 + 2^-10, the step above 1
        {{2049.0f, 2051.0f}, {2048.0f, 2052.0f}},  // ties to the even neighbour
        {{-0.1f, 65504.0f}, {-0.099975586f, 65504.0f}},
        {{6.0e-8f, 65520.0f}, {5.9604645e-8f, std::numeric_limits<float>::infinity()}},
    };
    for (const Case& c : cases) {
        const ModelVertex v = pack_shape_vertex({0, 0, 0}, {0, 1, 0}, c.uv, {1, 1, 1}, true);
        EXPECT_EQ(v.uv_form, 0) << c.uv[0];
        EXPECT_EQ(model_vertex_uv(v), c.back) << c.uv[0] << " " << c.uv[1];
    }
    for (const float u : {0.0f, 1.0f / 3.0f, 0.5f, 0.999f, 1.0f}) {
        const ModelVertex v = pack_shape_vertex({0, 0, 0}, {0, 1, 0}, {u, 1.0f - u}, {1, 1, 1}, true);
        EXPECT_EQ(v.uv_form, 1) << u;
        EXPECT_NEAR(model_vertex_uv(v)[0], u, 0.5f / 65535.0f) << u;
        EXPECT_NEAR(model_vertex_uv(v)[1], 1.0f - u, 0.5f / 65535.0f) << u;
    }
}

TEST(ModelGeometry, EmptyAtlasHoldsTheUnitCube) {
    auto image = pack_model_geometry({});
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    EXPECT_EQ(image->index_bytes, 2u);
    EXPECT_EQ(image->bytes.size(), 24u * 24u + 36u * 2u);
    EXPECT_EQ(image->index_offset, 24u * 24u);
    ASSERT_EQ(image->ranges.size(), 1u);
    EXPECT_EQ(image->ranges[0], (ShapeRange{0, 0, 36}));

    const auto v = vertices_of(*image);
    const std::array<std::array<float, 3>, 4> face1 = {
        {{0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}};
    const std::array<std::array<float, 2>, 4> uv1 = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(model_vertex_place(v[k]), face1[k]) << k;
        EXPECT_EQ(model_vertex_uv(v[k]), uv1[k]) << k;
        EXPECT_EQ(v[k].normal, (std::array<int8_t, 4>{127, 0, 0, 0}));
        EXPECT_EQ(v[k].vertex_color, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    }
    // Every face points out of the cube: its centre lies along its normal.
    for (int f = 0; f < 6; ++f) {
        std::array<float, 3> c{};
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                c[a] += model_vertex_place(v[4 * f + k])[a] / 4.0f;
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(c[a], 0.5f * float(v[4 * f].normal[a]) / 127.0f) << "face " << f;
    }
    const auto i = indices_of(*image);
    EXPECT_EQ((std::vector<uint32_t>(i.begin(), i.begin() + 6)), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ((std::vector<uint32_t>(i.end() - 6, i.end())), (std::vector<uint32_t>{20, 21, 22, 20, 22, 23}));
}

TEST(ModelGeometry, AtlasShapesFollowTheCubeWithTheirOwnIndices) {
    models::OrganicShape quad;
    quad.vertices = triangle().vertices;
    quad.vertices.push_back(quad.vertices[0]);
    quad.vertices.back().position[2] = 1.0f;
    quad.indices = {0, 1, 2, 0, 2, 3};
    const std::vector<models::OrganicShape> shapes{triangle(), quad};
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->ranges, (std::vector<ShapeRange>{{0, 0, 36}, {24, 36, 3}, {27, 39, 6}}));
    EXPECT_EQ(image->index_offset, 31u * 24u);
    const auto i = indices_of(*image);
    EXPECT_EQ((std::vector<uint32_t>(i.begin() + 36, i.end())),
              (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 2, 3}));
    const auto v = vertices_of(*image);
    EXPECT_EQ(v[24].vertex_color, (std::array<uint8_t, 4>{128, 128, 128, 255}));
    EXPECT_EQ(v[24].normal, (std::array<int8_t, 4>{0, 127, 0, 0}));
}

// The box of a shape's places as the vertex module reads them, from the box of its raw vertices:
// a place keeps 15 bits of its largest coordinate, so a far corner's small coordinates round to a
// step of that size, and a coordinate just short of a power of two rounds up a step twice as
// long. The widened box holds every packed place, and is wider than the raw box by about 2^-13 of
// its largest coordinate (and the least float) on a side.
TEST(ModelGeometry, TheRawBoxWidenedHoldsEveryPackedPlace) {
    models::OrganicShape far = triangle();
    far.vertices[0].position = {1000.0f, 0.3f, -0.3f};
    far.vertices[2].position = {-0.3f, 0.3f, 2.0f};
    models::OrganicShape short_of_two = triangle();
    short_of_two.vertices[0].position = {1.9999999f, -0.49999997f, 0.0f};
    short_of_two.vertices[1].position = {-0.12345f, 0.0f, -1.9999999f};
    models::OrganicShape negative = triangle();
    for (models::ShapeVertex& v : negative.vertices)
        for (float& c : v.position)
            c = -37.0f - 3.1f * c;
    models::OrganicShape tiny = triangle();
    for (models::ShapeVertex& v : tiny.vertices)
        for (float& c : v.position)
            c *= 1e-37f;
    const struct {
        const char* name;
        models::OrganicShape shape;
    } cases[] = {
        {"the unit cube", unit_cube_shape()},      {"a triangle", triangle()},     {"a far corner", far},
        {"short of a power of two", short_of_two}, {"below the origin", negative}, {"tiny", tiny}};
    size_t rounded_out = 0;
    for (const auto& c : cases) {
        std::vector<models::ShapeBox> raw;
        models::bbox_of_shape_vertices(std::span(&c.shape, 1), raw);
        ASSERT_EQ(raw.size(), 1u);
        const Box3 box = packed_place_box(raw[0]);
        float largest = 0.0f;
        for (const models::ShapeVertex& v : c.shape.vertices) {
            const std::array<float, 3> at =
                model_vertex_place(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
            for (size_t a = 0; a < 3; ++a) {
                EXPECT_GE(at[a], box.min[a]) << c.name << " axis " << a;
                EXPECT_LE(at[a], box.max[a]) << c.name << " axis " << a;
                rounded_out +=
                    at[a] < raw[0].centre[a] - raw[0].half[a] || at[a] > raw[0].centre[a] + raw[0].half[a];
                largest = std::max(largest, std::fabs(v.position[a]));
            }
        }
        // Twice the widening, for the rounding of the box's own sums.
        const float most = std::ldexp(largest, -12) + 2.0f * std::numeric_limits<float>::min();
        for (size_t a = 0; a < 3; ++a) {
            EXPECT_LE(raw[0].centre[a] - raw[0].half[a] - box.min[a], most) << c.name << " axis " << a;
            EXPECT_LE(box.max[a] - (raw[0].centre[a] + raw[0].half[a]), most) << c.name << " axis " << a;
        }
    }
    // Some packed places lie outside their raw box: the widening is needed.
    EXPECT_GT(rounded_out, 0u);
}

// Every packed place of every shape of the atlas lies in its widened box of the process-wide
// table, the one the renderer keeps for the atlas's shapes, but for the corners with a coordinate
// that is not a number (of a few energy shapes): they pack at 0, which the box, skipping them,
// need not hold, and no piece with such a corner closes (so none is drawn culling its back faces
// by the box's word).
TEST(ModelGeometry, EveryAtlasShapesPackedPlacesLieInItsWidenedBox) {
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    ASSERT_EQ(bounds.size(), shapes.size() + 1);
    size_t outside = 0, places = 0, not_numbers = 0;
    for (size_t n = 1; n <= shapes.size(); ++n) {
        const Box3 box = packed_place_box(bounds[n]);
        for (const models::ShapeVertex& v : shapes[n - 1].vertices) {
            if (std::any_of(v.position.begin(), v.position.end(), [](float c) { return std::isnan(c); })) {
                ++not_numbers;
                continue;
            }
            const std::array<float, 3> at =
                model_vertex_place(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
            ++places;
            for (size_t a = 0; a < 3; ++a)
                outside += !(at[a] >= box.min[a] && at[a] <= box.max[a]);
        }
    }
    EXPECT_GT(places, 1'000'000u);
    EXPECT_LT(not_numbers, 1000u);
    EXPECT_EQ(outside, 0u);
}

// Shapes are packed in batches on several threads: every shape's vertices still land at its own
// offsets, across batch edges, and its indices in the block of the first shape with its index list
// (here two lists, a triangle's and a quad's), written by whichever batch holds that shape.
TEST(ModelGeometry, ManyShapesLandAtTheirOwnOffsets) {
    std::vector<models::OrganicShape> shapes;
    for (int n = 0; n < 1300; ++n) {
        models::OrganicShape s = triangle(float(n % 200) / 255.0f);
        for (auto& v : s.vertices)
            v.position[1] = float(n);
        if (n % 3 == 0) {
            s.vertices.push_back(s.vertices[0]);
            s.vertices.back().position[2] = 1.0f;
            s.indices = {0, 1, 2, 0, 2, 3};
        }
        shapes.push_back(std::move(s));
    }
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->ranges.size(), shapes.size() + 1);
    const auto v = vertices_of(*image);
    const auto i = indices_of(*image);
    size_t vertex_at = 24;
    // The quad (shape 1) lists its indices first, the triangle (shape 2) right behind.
    const uint32_t quad_at = 36, triangle_at = 42;
    for (size_t n = 0; n < shapes.size(); ++n) {
        const ShapeRange& r = image->ranges[n + 1];
        const uint32_t index_at = n % 3 == 0 ? quad_at : triangle_at;
        ASSERT_EQ(r, (ShapeRange{int32_t(vertex_at), index_at, uint32_t(shapes[n].indices.size())})) << n;
        for (size_t k = 0; k < shapes[n].vertices.size(); ++k)
            ASSERT_EQ(model_vertex_place(v[vertex_at + k])[1], float(n)) << n;
        ASSERT_EQ(v[vertex_at].vertex_color[0], uint8_t(n % 200)) << n;
        for (size_t k = 0; k < shapes[n].indices.size(); ++k)
            ASSERT_EQ(i[index_at + k], shapes[n].indices[k]) << n;
        vertex_at += shapes[n].vertices.size();
    }
    EXPECT_EQ(image->index_offset, vertex_at * sizeof(ModelVertex));
    EXPECT_EQ(i.size(), 36u + 6u + 3u);
}

// A shape listing a corner once per face it bounds keeps it once: equal packed vertices share the
// first one's slot, the slots keep the order of first appearance, and the shapes after it start
// right behind the vertices kept. Vertices that differ only where packing keeps the difference stay
// apart; ones that differ only where packing drops it (the normal's length) are one.
TEST(ModelGeometry, EqualPackedVerticesAreKeptOnce) {
    const models::ShapeVertex a = triangle().vertices[0], b = triangle().vertices[1],
                              c = triangle().vertices[2];
    models::ShapeVertex a_long = a, b_moved = b, c_paler = c, a_turned = a;
    a_long.normal = {0.0f, 5.0f, 0.0f};
    b_moved.position[0] = b.position[0] + 1.0f / 8192.0f;  // two steps of a place near 1
    c_paler.shade = {0.5f, 0.5f, 0.51f};
    a_turned.uv[1] = 0.5f;
    // Five triangles over the corners a, b, c and others, each listing its corners anew; the last
    // repeats a corner first listed after a repeat, so its slot is not its first listing's place.
    models::OrganicShape faces;
    faces.vertices = {a, b, c, b_moved, c, b, a_long, c_paler, a_turned, c_paler};
    faces.indices = {0, 1, 2, 3, 4, 5, 6, 5, 4, 6, 7, 8, 3, 9, 8};
    const std::vector<models::OrganicShape> shapes{faces, triangle()};
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->ranges, (std::vector<ShapeRange>{{0, 0, 36}, {24, 36, 15}, {30, 51, 3}}));
    const auto i = indices_of(*image);
    EXPECT_EQ((std::vector<uint32_t>(i.begin() + 36, i.begin() + 51)),
              (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 0, 1, 2, 0, 4, 5, 3, 4, 5}));
    const auto v = vertices_of(*image);
    ASSERT_EQ(v.size(), 33u);
    const std::array<models::ShapeVertex, 6> kept{a, b, c, b_moved, c_paler, a_turned};
    for (size_t k = 0; k < kept.size(); ++k) {
        const ModelVertex want =
            pack_shape_vertex(kept[k].position, kept[k].normal, kept[k].uv, kept[k].shade);
        EXPECT_EQ(std::memcmp(&v[24 + k], &want, sizeof want), 0) << k;
    }
    EXPECT_EQ(model_vertex_place(v[30]), a.position);
}

// A shape equal to an earlier one (packed vertices and welded indices) draws the earlier one's
// copy, and a shape in its own order whose welded index list an earlier one lists draws that
// list; the kept bytes shrink by what is shared. A shape sorted by face direction orders its
// triangles by its own places, so it shares indices only with a shape equal in all.
TEST(ModelGeometry, EqualShapesAndIndexListsAreKeptOnce) {
    const auto tree = [](float x) {
        models::OrganicShape s = triangle();
        for (auto& v : s.vertices)
            v.shade = {-1.0f, 0.0f, 0.0f}, v.position[0] += x;  // the tree pages' foliage form
        return s;
    };
    models::OrganicShape moved = triangle(), listed_twice = triangle(), turned = triangle();
    for (auto& v : moved.vertices)
        v.position[1] = 1.0f;
    // Two listings of one corner weld to the same index list as the triangle's.
    listed_twice.vertices.push_back(listed_twice.vertices[2]);
    listed_twice.indices = {0, 1, 3};
    listed_twice.vertices[1].position[2] = 2.0f;
    turned.indices = {0, 2, 1};
    struct Case {
        const char* name;
        std::vector<models::OrganicShape> shapes;
        // Per shape after the cube: the shape (1 for the first) whose vertices, and whose indices,
        // it draws.
        std::vector<std::pair<uint32_t, uint32_t>> drawn;
    };
    const std::vector<Case> cases = {
        {"equal", {triangle(), triangle()}, {{1, 1}, {1, 1}}},
        {"moved", {triangle(), moved}, {{1, 1}, {2, 1}}},
        {"welded to one list", {triangle(), listed_twice}, {{1, 1}, {2, 1}}},
        {"turned", {triangle(), turned}, {{1, 1}, {2, 2}}},
        {"equal after another", {triangle(), moved, moved}, {{1, 1}, {2, 1}, {2, 1}}},
        {"other shade", {triangle(0.5f), triangle(0.25f)}, {{1, 1}, {2, 1}}},
        {"sorted equal", {tree(0.0f), tree(0.0f)}, {{1, 1}, {1, 1}}},
        {"sorted moved", {tree(0.0f), tree(1.0f)}, {{1, 1}, {2, 2}}},
        {"sorted beside unsorted", {triangle(), tree(0.0f)}, {{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = pack_model_geometry(c.shapes);
        ASSERT_TRUE(image.has_value()) << image.error().chain();
        ASSERT_EQ(image->ranges.size(), c.shapes.size() + 1);
        const auto v = vertices_of(*image);
        const auto i = indices_of(*image);
        size_t vertices = 24, indices = 36;
        for (size_t n = 1; n <= c.shapes.size(); ++n) {
            SCOPED_TRACE(n);
            const auto [vertices_from, indices_from] = c.drawn[n - 1];
            const ShapeRange& r = image->ranges[n];
            EXPECT_EQ(r.vertex_offset, image->ranges[vertices_from].vertex_offset);
            EXPECT_EQ(r.first_index, image->ranges[indices_from].first_index);
            EXPECT_EQ(r.index_count, c.shapes[n - 1].indices.size());
            if (vertices_from == n) vertices += 3;
            if (indices_from == n) indices += 3;
            // Whatever it shares, each shape draws its own triangle.
            for (size_t k = 0; k < 3; ++k) {
                const ModelVertex& drawn = v.at(size_t(r.vertex_offset) + i.at(r.first_index + k));
                const models::ShapeVertex& own = c.shapes[n - 1].vertices[c.shapes[n - 1].indices[k]];
                const ModelVertex want = pack_shape_vertex(own.position, own.normal, own.uv, own.shade);
                EXPECT_EQ(std::memcmp(&drawn, &want, sizeof want), 0) << k;
            }
        }
        EXPECT_EQ(v.size(), vertices);
        EXPECT_EQ(i.size(), indices);
        // The sorted shapes keep their face ranges, shared or not.
        for (size_t n = 1; n <= c.shapes.size(); ++n)
            EXPECT_EQ(faces_of(*image, uint32_t(n)) != nullptr, c.shapes[n - 1].vertices[0].shade[0] < 0.0f)
                << n;
    }
}

// Over the game's own atlas, where most sharing happens (the creatures' parts, the tree shapes
// baked twice alike), every shape still draws the triangles its own list names, each from the same
// corner with the same turn, whichever shape's blocks it reads.
// A cube of half `half` about `centre`, with the shade `shade` on every vertex.
models::OrganicShape box_at(glm::vec3 centre, float half, std::array<float, 3> shade = {0.5f, 0.5f, 0.5f}) {
    models::OrganicShape s = unit_cube_shape();
    for (models::ShapeVertex& v : s.vertices) {
        for (size_t a = 0; a < 3; ++a)
            v.position[a] = centre[int(a)] + 2.0f * half * v.position[a];
        v.shade = shade;
    }
    return s;
}

using test::joined_shapes;

// A figure shape keeps the triangles buried inside another of its closed pieces after its others:
// its range draws the others in their order and then those, counting them as buried; it still
// closes, and the runs of its closed pieces lie among the others. A shape on tree pages, or one that
// a vertex step bends corner by corner (here the drape of a glowing white), buries none.
TEST(ModelGeometry, AShapeKeepsTheTrianglesBuriedInItsClosedPiecesLast) {
    const models::OrganicShape outer = box_at({0, 0, 0}, 1.0f), inner = box_at({0.2f, 0, 0}, 0.3f);
    models::OrganicShape card;
    card.vertices = {outer.vertices[0], outer.vertices[1], outer.vertices[2]};
    for (models::ShapeVertex& v : card.vertices)
        v.position[0] += 5.0f;
    card.indices = {0, 1, 2};
    const models::OrganicShape nested = joined_shapes({outer, inner});
    const models::OrganicShape with_card = joined_shapes({card, inner, outer, box_at({9, 0, 0}, 1.0f)});
    models::OrganicShape draped = nested;
    draped.vertices[0].shade = {1.3f, 1.0f, 1.0f};
    models::OrganicShape tree = nested;
    for (models::ShapeVertex& v : tree.vertices)
        v.shade = {-2.0f, 0.5f, 0.5f};
    const std::vector<models::OrganicShape> shapes = {nested, with_card, draped, tree};
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    const auto v = vertices_of(*image);
    const auto i = indices_of(*image);
    // The places of shape n's drawn triangles, in order.
    auto drawn = [&](size_t n) {
        std::vector<std::array<float, 3>> places;
        const ShapeRange& r = image->ranges[n];
        for (uint32_t k = 0; k < r.index_count; ++k)
            places.push_back(model_vertex_place(v.at(size_t(r.vertex_offset) + i.at(r.first_index + k))));
        return places;
    };
    auto places_of = [](const models::OrganicShape& s, size_t from, size_t count) {
        std::vector<std::array<float, 3>> places;
        for (size_t k = from; k < from + count; ++k)
            places.push_back(model_vertex_place(
                pack_shape_vertex(s.vertices[s.indices[k]].position, {0, 1, 0}, {0, 0}, {0.5f, 0.5f, 0.5f})));
        return places;
    };
    EXPECT_EQ(drawn(1), places_of(nested, 0, 72));
    EXPECT_EQ(image->ranges[1].buried_count, 36u);
    EXPECT_EQ(image->closes[1], 1);
    std::vector<std::array<float, 3>> kept = places_of(with_card, 0, 3);
    for (const auto& p : places_of(with_card, 39, 72))
        kept.push_back(p);
    for (const auto& p : places_of(with_card, 3, 36))
        kept.push_back(p);
    EXPECT_EQ(drawn(2), kept);
    EXPECT_EQ(image->ranges[2].buried_count, 36u);
    EXPECT_EQ(image->closes[2], 0);
    EXPECT_EQ(image->closed_runs[2], (std::vector<ClosedRun>{{3, 72}}));
    for (size_t n : {3, 4}) {
        EXPECT_EQ(image->ranges[n].index_count, 72u) << n;
        EXPECT_EQ(image->ranges[n].buried_count, 0u) << n;
    }
}

TEST(ModelGeometry, EveryAtlasShapeDrawsItsOwnTriangles) {
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    const auto v = vertices_of(*image);
    const auto i = indices_of(*image);
    using Triangle = std::array<std::array<uint8_t, sizeof(ModelVertex)>, 3>;
    std::vector<Triangle> drawn, own;
    size_t shared = 0, left_out = 0;
    auto packed_vertices = [](const models::OrganicShape& s) {
        std::vector<ModelVertex> packed;
        for (const models::ShapeVertex& o : s.vertices)
            packed.push_back(pack_shape_vertex(o.position, o.normal, o.uv, o.shade));
        return packed;
    };
    auto figure_unbent = [](const std::vector<ModelVertex>& packed) {
        return std::all_of(packed.begin(), packed.end(), [](const ModelVertex& p) {
            return vertex_marks(p.normal[3]) == ShapeMarks::Figure && vertex_weights(p) == 0;
        });
    };
    for (size_t n = 1; n <= shapes.size(); ++n) {
        const ShapeRange& r = image->ranges[n];
        const models::OrganicShape& s = shapes[n - 1];
        // A figure shape keeps the triangles buried inside its closed pieces after the others.
        std::vector<uint32_t> own_indices, buried_indices;
        const std::vector<ModelVertex> packed = packed_vertices(s);
        const std::vector<uint8_t> buried =
            figure_unbent(packed) ? buried_triangles(s, packed) : std::vector<uint8_t>{};
        const bool all_buried = std::count(buried.begin(), buried.end(), uint8_t{1}) == ptrdiff_t(buried.size());
        for (size_t t = 0; t < s.indices.size() / 3; ++t)
            (buried.empty() || !buried[t] || all_buried ? own_indices : buried_indices)
                .insert((buried.empty() || !buried[t] || all_buried ? own_indices : buried_indices).end(),
                        s.indices.begin() + ptrdiff_t(3 * t), s.indices.begin() + ptrdiff_t(3 * t + 3));
        left_out += buried_indices.size();
        ASSERT_EQ(r.index_count, s.indices.size()) << n;
        ASSERT_EQ(r.buried_count, buried_indices.size()) << n;
        // The others first, then the buried ones: each part holds its own triangles.
        for (const auto& [from, list] : {std::pair<uint32_t, const std::vector<uint32_t>*>{0, &own_indices},
                                         {r.culled_count(), &buried_indices}}) {
            drawn.assign(list->size() / 3, {});
            own.assign(list->size() / 3, {});
            for (size_t k = 0; k < list->size(); ++k) {
                const ModelVertex& d = v.at(size_t(r.vertex_offset) + i.at(r.first_index + from + k));
                const models::ShapeVertex& o = s.vertices[(*list)[k]];
                const ModelVertex want = pack_shape_vertex(o.position, o.normal, o.uv, o.shade);
                std::memcpy(drawn[k / 3][k % 3].data(), &d, sizeof d);
                std::memcpy(own[k / 3][k % 3].data(), &want, sizeof want);
            }
            // A sorted shape draws its triangles in another order.
            std::sort(drawn.begin(), drawn.end());
            std::sort(own.begin(), own.end());
            ASSERT_TRUE(drawn == own) << "shape " << n << " from index " << from;
        }
        shared += r.first_index < image->ranges[n - 1].first_index + image->ranges[n - 1].index_count;
    }
    EXPECT_GT(shared, 0u);
    EXPECT_GT(left_out, 0u);
}

// Indices are 16-bit while every shape keeps at most 65,536 vertices (each counts from its own
// first vertex), else all 32-bit; either way every index reads back as packed.
TEST(ModelGeometry, IndicesAreNarrowWhileEveryShapeFitsSixteenBits) {
    struct Case {
        uint32_t vertices;
        uint32_t index_bytes;
    };
    for (const Case c : {Case{65'535, 2}, Case{65'536, 2}, Case{65'537, 4}}) {
        SCOPED_TRACE(c.vertices);
        models::OrganicShape wide;
        for (uint32_t k = 0; k < c.vertices; ++k) {
            models::ShapeVertex v;
            v.position = {float(k % 256), float(k / 256), 0.0f};  // places the packing keeps apart
            v.normal = {0.0f, 1.0f, 0.0f};
            v.shade = {1.0f, 1.0f, 1.0f};
            wide.vertices.push_back(v);
        }
        // The last vertex first, so the highest slot is written where a cut-off would show.
        for (uint32_t k = 0; k + 2 < c.vertices; k += 3)
            wide.indices.insert(wide.indices.end(), {c.vertices - 1 - k, k + 1, k});
        // The last shape's own index list, so that it keeps its own block at the end.
        models::OrganicShape last = triangle(0.25f);
        last.indices = {2, 1, 0};
        const std::vector<models::OrganicShape> shapes{triangle(), wide, last};
        auto image = pack_model_geometry(shapes);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->index_bytes, c.index_bytes);
        EXPECT_EQ(image->bytes.size() - image->index_offset,
                  (36u + 3u + wide.indices.size() + 3u) * c.index_bytes);
        const auto i = indices_of(*image);
        const ShapeRange& r = image->ranges[2];
        ASSERT_EQ(r.index_count, wide.indices.size());
        EXPECT_EQ(
            (std::vector<uint32_t>(i.begin() + r.first_index, i.begin() + r.first_index + r.index_count)),
            wide.indices);
        EXPECT_EQ((std::vector<uint32_t>(i.end() - 3, i.end())), (std::vector<uint32_t>{2, 1, 0}));
    }
}

TEST(ModelGeometry, BrokenTriangleListsNameTheShape) {
    models::OrganicShape none = triangle();
    none.indices.clear();
    models::OrganicShape four = triangle();
    four.indices = {0, 1, 2, 0};
    models::OrganicShape past = triangle();
    past.indices = {0, 1, 3};
    for (const models::OrganicShape& bad : {none, four, past}) {
        auto first = pack_model_geometry(std::vector<models::OrganicShape>{bad});
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error().chain(), "Invalid actor triangle list for shape 1");
        auto second = pack_model_geometry(std::vector<models::OrganicShape>{triangle(), bad});
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().chain(), "Invalid actor triangle list for shape 2");
    }
}

class ModelGeometryGpuTest : public rendu_test::LavapipeTest {};

// The device buffer holds exactly the packed image.
TEST_F(ModelGeometryGpuTest, UploadedBufferHoldsThePackedImage) {
    const std::vector<models::OrganicShape> shapes{triangle(0.25f), triangle(0.75f)};
    auto expected = pack_model_geometry(shapes);
    ASSERT_TRUE(expected.has_value());
    auto built = build_model_geometry(ctx(), shapes);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    EXPECT_EQ(built->ranges, expected->ranges);
    EXPECT_EQ(built->index_offset, expected->index_offset);
    // Lavapipe's only memory type is host-visible too, so the device-local buffer reads back.
    auto bytes = rendu::read_buffer_bytes(built->buffer, ctx(), expected->bytes.size());
    ASSERT_TRUE(bytes.has_value()) << bytes.error().chain();
    EXPECT_EQ(*bytes, expected->bytes);
    destroy_model_geometry(*built, ctx());

    // An image of several upload slices (the game's is over a hundred megabytes) arrives whole,
    // each slice at its own place.
    models::OrganicShape large;
    for (uint32_t i = 0; i < 450'000; ++i) {
        models::ShapeVertex v;
        v.position = {float(i), float(i % 977) * 0.5f, -float(i / 3)};
        v.normal = {0.0f, 1.0f, 0.0f};
        v.uv = {float(i % 13) / 13.0f, 0.5f};
        v.shade = {1.0f, 1.0f, 1.0f};
        large.vertices.push_back(v);
        large.indices.push_back(450'000 - 1 - i);
    }
    const std::vector<models::OrganicShape> large_shapes{triangle(0.25f), large};
    auto large_image = pack_model_geometry(large_shapes);
    ASSERT_TRUE(large_image.has_value());
    ASSERT_GT(large_image->bytes.size(), size_t(10) << 20);
    EXPECT_EQ(large_image->index_bytes, 4u) << "one shape of 450,000 vertices";
    auto large_built = upload_model_geometry(ctx(), *large_image);
    ASSERT_TRUE(large_built.has_value()) << large_built.error().chain();
    auto large_bytes = rendu::read_buffer_bytes(large_built->buffer, ctx(), large_image->bytes.size());
    ASSERT_TRUE(large_bytes.has_value()) << large_bytes.error().chain();
    EXPECT_TRUE(*large_bytes == large_image->bytes);
    destroy_model_geometry(*large_built, ctx());

    models::OrganicShape broken = triangle();
    broken.indices.pop_back();
    auto failed = build_model_geometry(ctx(), std::vector<models::OrganicShape>{broken});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().chain(), "Invalid actor triangle list for shape 1");
}

// Unit cubes posed in front of an empty world reach the picture: nearer than the sky where they
// stand, the sky elsewhere; a long part list grows the slot's pose buffer.
TEST_F(ModelGeometryGpuTest, PosedCubesAreDrawnInstanced) {
    constexpr uint32_t kW = 96, kH = 64;
    auto made = create_renderer(
        ctx(), kW, kH, offscreen_display_format,
        RendererOptions{.stand_in_figures = true, .model_shapes = std::span<const models::OrganicShape>{}});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    EXPECT_EQ(r.model_geometry.ranges.size(), 1u);
    auto target = rendu::create_render_target(ctx(), kW, kH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    const uint64_t color_bytes = uint64_t(kW) * kH * 4;
    auto readback =
        rendu::create_buffer(ctx(), color_bytes * 2, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_TRUE(readback.has_value());

    SceneInput scene;
    scene.eye = {0.0f, 100.0f, 0.0f};
    scene.target = {0.0f, 100.0f, -1.0f};
    scene.day_clock = 158.0f;
    // A 2000-cube wall far behind (more records than the first pose buffer holds), one big cube
    // straight ahead.
    for (int i = 0; i < 2000; ++i) {
        PosedPart p;
        p.model =
            glm::translate(glm::mat4(1.0f), glm::vec3(float(i % 50) - 25.0f, 80.0f + float(i / 50), -400.0f));
        p.packed_material = 41;
        scene.parts.push_back(p);
    }
    PosedPart front;
    front.model =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 100.0f, -6.0f)), glm::vec3(2.0f));
    front.packed_material = 80;  // the first base figure page
    front.tint = {1.0f, 0.3f, 0.1f, 1.0f};
    scene.parts.push_back(front);

    StreamingUpdate none;
    auto stats = render_offscreen(r, ctx(), *target, &*readback, none, scene);
    ASSERT_TRUE(stats.has_value()) << stats.error().chain();
    EXPECT_EQ(stats->actor_instances, 2001u);
    // One shape on two page paths (the wall's plain outline material, the cube's figure page):
    // one instanced draw for each in the scene, one for the cube that casts a shadow (the outline
    // material of the wall casts none).
    EXPECT_EQ(stats->shadow_actor_instances, 1u);
    EXPECT_EQ(stats->actor_batches, 3u);
    EXPECT_EQ(stats->actor_triangles, 2002u * 12u);
    EXPECT_EQ(r.frames[0].pose_bytes, 1'048'576u);

    auto bytes = rendu::read_buffer_bytes(*readback, ctx(), color_bytes * 2);
    ASSERT_TRUE(bytes.has_value());
    std::vector<float> depth(size_t(kW) * kH);
    std::memcpy(depth.data(), bytes->data() + color_bytes, depth.size() * 4);
    const auto at = [&](uint32_t x, uint32_t y) { return depth[size_t(y) * kW + x]; };
    EXPECT_GT(at(kW / 2, kH / 2), 0.0f) << "the cube ahead was not drawn";
    EXPECT_EQ(at(1, 1), 0.0f);
    const uint8_t* centre = bytes->data() + (size_t(kH / 2) * kW + kW / 2) * 4;
    const uint8_t* corner = bytes->data() + (size_t(1) * kW + 1) * 4;
    EXPECT_GT(std::abs(int(centre[0]) - int(corner[0])) + std::abs(int(centre[2]) - int(corner[2])), 30)
        << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
    // Orange tint over the plain grey stand-in page.
    EXPECT_GT(int(centre[0]), int(centre[2]) + 40);

    rendu::destroy_buffer(*readback, ctx());
    vkDestroyImageView(ctx().device, target->view, nullptr);
    vkDestroyImage(ctx().device, target->image, nullptr);
    rendu::free_device_memory(ctx(), target->memory);
    vkDeviceWaitIdle(ctx().device);
    destroy_renderer(r, ctx());
}

}  // namespace
}  // namespace mf::gpu
