#include "gpu/models/model_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gpu/frame/texture.h"
#include "gpu/models/model_geometry.h"
#include "models/animated.h"
#include "models/held/tool_models.h"
#include "models/shape_levels.h"
#include "models/trees/tree_bake.h"
#include "support/joined_shapes.h"
#include "world/trees/tree_models.h"

namespace mf::gpu {
namespace {

using test::joined_shapes;

// Three layers of 2 × 2 texels with a 1 × 1 level each, every alpha full but where a case says.
PageArray three_layers() {
    PageArray pages;
    for (uint32_t layer = 0; layer < 3; ++layer)
        for (uint32_t level = 0; level < 2; ++level) {
            VkBufferImageCopy r{};
            r.bufferOffset = pages.bytes.size();
            r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
            r.imageExtent = {2u >> level, 2u >> level, 1};
            pages.regions.push_back(r);
            pages.bytes.resize(pages.bytes.size() + (level == 0 ? 16 : 4), 255);
        }
    return pages;
}

TEST(ModelCut, ALayerIsOpaqueOnlyWhenEveryTexelOfEveryLevelIs) {
    PageArray pages = three_layers();
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, true, true}));
    // Layer 1: the last texel of its first level a step below full; layer 2: its 1 × 1 level clear.
    pages.bytes[pages.regions[2].bufferOffset + 15] = 254;
    pages.bytes[pages.regions[5].bufferOffset + 3] = 0;
    // A colour byte never counts.
    pages.bytes[pages.regions[0].bufferOffset + 2] = 0;
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, false, false}));
    // A level whose bytes run past the end of the array is not known to be opaque.
    pages = three_layers();
    pages.bytes.resize(pages.bytes.size() - 1);
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, true, false}));
}

ModelVertex marked(int8_t mark) {
    ModelVertex v;
    v.normal[3] = mark;
    return v;
}

TEST(ModelCut, AShapeIsUncutOnlyOnOpaqueTreePagesAlone) {
    // Tree page k is layer k − 1: pages 1, 3 and 66 opaque, page 2 not, pages past 70 unknown.
    std::vector<bool> opaque(70, true);
    opaque[1] = false;
    struct Case {
        ShapeMarks marks;
        std::vector<int8_t> pages;
        uint8_t uncut;
    };
    const std::vector<Case> cases = {
        {ShapeMarks::TreePage, {1}, 1},         {ShapeMarks::TreePage, {1, 3, 1}, 1},
        {ShapeMarks::TreePage, {1, 2}, 0},      {ShapeMarks::TreePage, {66}, 1},
        {ShapeMarks::TreePage, {3, 71}, 0},     {ShapeMarks::TreePage, {119}, 0},
        {ShapeMarks::Figure, {0}, 0},           {ShapeMarks::Mixed, {1, 127}, 0},
        {ShapeMarks::LevelMark, {127, 127}, 0},
    };
    std::vector<ShapeMarks> marks;
    std::vector<ShapeCut> cuts;
    for (const Case& c : cases) {
        marks.push_back(c.marks);
        ShapeCut cut;
        for (int8_t page : c.pages)
            cut.add(marked(page));
        cuts.push_back(cut);
    }
    const std::vector<uint8_t> uncut = uncut_shapes(marks, cuts, opaque);
    ASSERT_EQ(uncut.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(uncut[i], cases[i].uncut) << "case " << i;
}

// A level-face vertex (mark 127) whose alpha, its first texture coordinate, is `alpha` (unit
// form) or a half value (`unit` clear).
ModelVertex level_face(uint16_t alpha, bool unit = true) {
    ModelVertex v = marked(127);
    v.uv_form = unit ? 1 : 0;
    v.uv[0] = alpha;
    return v;
}

TEST(ModelCut, OnlyTreePageVerticesNameAPage) {
    ShapeCut cut;
    for (int8_t mark : {int8_t{0}, int8_t{-3}, int8_t{120}})
        cut.add(marked(mark));
    cut.add(level_face(65535));
    EXPECT_EQ(cut.pages, (std::array<uint64_t, 2>{0, 0}));
    cut.add(marked(5));
    cut.add(marked(64));
    EXPECT_EQ(cut.pages, (std::array<uint64_t, 2>{uint64_t{1} << 5, 1}));
}

// The surface cuts a fragment below one half: a level face at 32768 / 65535 shows, one a step
// lower never does; a level alpha not in unit form is not known to show. Other marks never count.
TEST(ModelCut, ALevelFaceBelowHalfAlphaIsFaint) {
    struct Case {
        ModelVertex vertex;
        bool faint;
    };
    ModelVertex figure = marked(0);
    figure.uv_form = 1;
    figure.uv[0] = 0;
    ModelVertex page = marked(5);
    page.uv_form = 1;
    page.uv[0] = 0;
    const Case cases[] = {
        {level_face(65535), false},
        {level_face(32768), false},
        {level_face(32767), true},
        {level_face(0), true},
        {level_face(65535, false), true},
        {figure, false},
        {page, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ShapeCut cut;
        cut.add(cases[i].vertex);
        EXPECT_EQ(cut.faint_level, cases[i].faint) << "case " << i;
    }
}

// One quad of a shape: corners p0..p3 turned counter-clockwise about `normal` when `front`, the
// other way round otherwise, each vertex with `normal` and on tree page `page`.
void add_quad(models::OrganicShape& shape, std::vector<ModelVertex>& packed, std::array<glm::vec3, 4> p,
              glm::vec3 normal, int8_t page, bool front = true) {
    const auto b = uint32_t(shape.vertices.size());
    for (const glm::vec3& c : p) {
        shape.vertices.push_back({{c.x, c.y, c.z}, {normal.x, normal.y, normal.z}, {}, {}});
        packed.push_back(marked(page));
    }
    const std::array<uint32_t, 6> turn =
        front ? std::array<uint32_t, 6>{0, 1, 2, 0, 2, 3} : std::array<uint32_t, 6>{0, 2, 1, 0, 3, 2};
    for (uint32_t k : turn)
        shape.indices.push_back(b + k);
}

// A card in the plane z = `z`, facing +z, and its other side (the same corners turned the other
// way, facing −z) when `two_sided`.
void add_card(models::OrganicShape& shape, std::vector<ModelVertex>& packed, int8_t page, bool two_sided,
              float z) {
    const std::array<glm::vec3, 4> p{glm::vec3{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    add_quad(shape, packed, p, {0, 0, 1}, page);
    if (two_sided) add_quad(shape, packed, p, {0, 0, -1}, page, false);
}

// A shape's sides: a two-sided card has no lone triangle; a card with one side lies on its page
// alone; a triangle turned against its normals faces inward, and one without area faces nowhere.
TEST(ModelCut, SidesFindTheTwinOfEachTriangleAndItsTurn) {
    struct Case {
        const char* name;
        std::vector<std::pair<int8_t, bool>> cards;  // page, two-sided
        bool turned_in;
        bool outward;
        std::array<uint64_t, 2> lone;
    };
    const std::vector<Case> cases = {
        {"two-sided card", {{5, true}}, false, true, {0, 0}},
        {"one side only", {{5, false}}, false, true, {uint64_t{1} << 5, 0}},
        {"a two-sided card and a lone one", {{5, true}, {66, false}}, false, true, {0, uint64_t{1} << 2}},
        {"turned against its normals", {{5, true}}, true, false, {uint64_t{1} << 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::OrganicShape shape;
        std::vector<ModelVertex> packed;
        for (size_t k = 0; k < c.cards.size(); ++k)
            add_card(shape, packed, c.cards[k].first, c.cards[k].second, float(k));
        if (c.turned_in)
            add_quad(shape, packed, {glm::vec3{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {0, 0, -1}, 5);
        // A triangle without area turns no way and has no twin: it changes nothing.
        const auto b = uint32_t(shape.vertices.size());
        for (int k = 0; k < 3; ++k) {
            shape.vertices.push_back({{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {}, {}});
            packed.push_back(marked(9));
        }
        shape.indices.insert(shape.indices.end(), {b, b + 1, b + 2});
        const ShapeSides sides = shape_sides(shape, packed);
        EXPECT_EQ(sides.outward, c.outward);
        EXPECT_EQ(sides.lone.pages, c.lone);
    }
}

// A shape may drop its back faces only when built closed, on tree pages alone or on tree pages and
// level faces (a tree level), facing outward, with its lone triangles on opaque pages or level
// faces that show.
TEST(ModelCut, AShapeIsClosedOnlyWhenNoBackFaceCanShow) {
    std::vector<bool> opaque(70, true);
    opaque[1] = false;  // tree page 2 is cut
    auto lone = [](std::initializer_list<int8_t> pages, std::optional<uint16_t> level = std::nullopt) {
        ShapeCut cut;
        for (int8_t p : pages)
            cut.add(marked(p));
        if (level) cut.add(level_face(*level));
        return cut;
    };
    struct Case {
        uint8_t built;
        ShapeMarks marks;
        ShapeSides sides;
        uint8_t closed;
    };
    const std::vector<Case> cases = {
        {1, ShapeMarks::TreePage, {true, {}}, 1},
        {1, ShapeMarks::TreePage, {true, lone({1, 3})}, 1},
        {1, ShapeMarks::TreePage, {true, lone({1, 2})}, 0},
        {1, ShapeMarks::TreePage, {false, {}}, 0},
        {0, ShapeMarks::TreePage, {true, {}}, 0},
        {1, ShapeMarks::Mixed, {true, lone({1}, 65535)}, 1},
        {1, ShapeMarks::Mixed, {true, lone({1}, 32767)}, 0},
        {1, ShapeMarks::Mixed, {true, lone({1, 2}, 65535)}, 0},
        {1, ShapeMarks::Mixed, {false, lone({1}, 65535)}, 0},
        {0, ShapeMarks::Mixed, {true, lone({1}, 65535)}, 0},
        {1, ShapeMarks::TreePage, {true, lone({1}, 32767)}, 0},
        {1, ShapeMarks::LevelMark, {true, lone({}, 65535)}, 0},
        {1, ShapeMarks::Figure, {true, {}}, 0},
    };
    std::vector<uint8_t> built;
    std::vector<ShapeMarks> marks;
    std::vector<ShapeSides> sides;
    for (const Case& c : cases) {
        built.push_back(c.built);
        marks.push_back(c.marks);
        sides.push_back(c.sides);
    }
    const std::vector<uint8_t> closed = closed_shapes(built, marks, sides, opaque);
    ASSERT_EQ(closed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(closed[i], cases[i].closed) << "case " << i;
}

// The cube's vertices packed, one for each vertex, as the geometry pack makes them.
std::vector<ModelVertex> packed_of(const models::OrganicShape& s) {
    std::vector<ModelVertex> packed;
    for (const models::ShapeVertex& v : s.vertices)
        packed.push_back(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
    return packed;
}

// A shape closes when every edge between two corners runs once each way and each piece it is
// made of encloses its volume facing outward; corners are told apart by their place and by the
// weights of the steps that move them, never by their texture coordinates or normals.
TEST(ModelCut, AShapeClosesOnlyWhenEveryEdgeRunsBothWaysRoundAnOutwardVolume) {
    const models::OrganicShape cube = unit_cube_shape();
    auto moved = [](models::OrganicShape s, float dx) {
        for (models::ShapeVertex& v : s.vertices)
            v.position[0] += dx;
        return s;
    };
    auto inside_out = [](models::OrganicShape s) {
        for (size_t t = 0; t < s.indices.size(); t += 3)
            std::swap(s.indices[t + 1], s.indices[t + 2]);
        return s;
    };
    // The cube's corners each stand in three faces with their own texture coordinates and
    // normals: the corners of the +x face get other ones (past 1, packed in the other form), and
    // the faces still meet.
    models::OrganicShape seams = cube;
    for (size_t k = 0; k < 4; ++k) {
        seams.vertices[k].uv = {1.5f, -0.25f};
        seams.vertices[k].normal = {0.0f, 1.0f, 0.0f};
    }
    models::OrganicShape open = cube;
    open.indices.resize(open.indices.size() - 3);
    // One copy of a corner drapes (a glowing white, whose colour alpha falls below 1) where the
    // others do not: the drape would pull that face away from its neighbours.
    models::OrganicShape torn = cube;
    torn.vertices[0].shade = {1.3f, 1.0f, 1.0f};
    models::OrganicShape card;
    card.vertices = {cube.vertices[0], cube.vertices[1], cube.vertices[2], cube.vertices[3]};
    card.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    // The top corners' heights not numbers: they pack at 0, a closed box of half the height, but
    // the shape's box (which skips them) would not hold them.
    models::OrganicShape not_numbers = cube;
    for (models::ShapeVertex& v : not_numbers.vertices)
        if (v.position[1] > 0.0f) v.position[1] = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        models::OrganicShape shape;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"the cube", cube, true},
        {"seams of texture coordinates and normals", seams, true},
        {"two cubes apart", joined_shapes({cube, moved(cube, 3.0f)}), true},
        {"one cube within another", joined_shapes({cube, moved(cube, 0.25f)}), true},
        {"a triangle short", open, false},
        {"inside out", inside_out(cube), false},
        {"beside a cube inside out", joined_shapes({cube, inside_out(moved(cube, 3.0f))}), false},
        {"a corner draped alone", torn, false},
        {"a two-sided card", card, false},
        {"corners not numbers", not_numbers, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape_closes(c.shape, packed_of(c.shape)), c.closes) << c.name;
    // A corner named past the packed vertices closes nothing.
    models::OrganicShape stray = cube;
    stray.indices[0] = uint32_t(stray.vertices.size());
    EXPECT_FALSE(shape_closes(stray, packed_of(cube)));
}

// The nearest hit of the line from `from` along `dir` on each side of the triangles of `shape`: the
// smallest distance to a triangle turned toward `from` (counter-clockwise seen from there) and to
// one turned away.
struct Hits {
    double front = 1e30;
    double back = 1e30;
};
Hits nearest_hits(const models::OrganicShape& shape, const glm::dvec3& from, const glm::dvec3& dir) {
    Hits h;
    auto at = [&](uint32_t k) {
        const auto& p = shape.vertices[k].position;
        return glm::dvec3(p[0], p[1], p[2]);
    };
    for (size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        const glm::dvec3 a = at(shape.indices[t]), b = at(shape.indices[t + 1]), c = at(shape.indices[t + 2]);
        const glm::dvec3 e1 = b - a, e2 = c - a;
        const glm::dvec3 p = glm::cross(dir, e2);
        const double det = glm::dot(e1, p);
        if (std::abs(det) < 1e-14) continue;
        const glm::dvec3 s = from - a;
        const double u = glm::dot(s, p) / det;
        if (u < 0.0 || u > 1.0) continue;
        const glm::dvec3 q = glm::cross(s, e1);
        const double v = glm::dot(dir, q) / det;
        if (v < 0.0 || u + v > 1.0) continue;
        const double d = glm::dot(e2, q) / det;
        if (d <= 0.0) continue;
        // det > 0: the line meets the triangle's front side (its corners turn counter-clockwise).
        double& side = det > 0.0 ? h.front : h.back;
        side = std::min(side, d);
    }
    return h;
}

// Lines through a shape from outside along six directions slightly off the axes (so that they
// run through faces rather than along their edges), a grid of `side` × `side` of them over its
// extent for each: how many meet it, and how many of those meet a face turned away first.
struct LineHits {
    size_t hit = 0, back_first = 0;
};
LineHits lines_through(const models::OrganicShape& s, int side_lines) {
    const std::array<glm::dvec3, 6> directions{glm::dvec3{1, 0.137, 0.071}, {-1, 0.093, -0.121},
                                               {0.113, 1, 0.067},           {-0.079, -1, 0.131},
                                               {0.061, -0.127, 1},          {0.141, 0.089, -1}};
    glm::dvec3 lo(1e30), hi(-1e30);
    for (const models::ShapeVertex& v : s.vertices)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], double(v.position[size_t(a)]));
            hi[a] = std::max(hi[a], double(v.position[size_t(a)]));
        }
    const glm::dvec3 centre = 0.5 * (lo + hi);
    const double reach = glm::length(hi - lo);
    LineHits out;
    for (const glm::dvec3& d : directions) {
        const glm::dvec3 dir = glm::normalize(d);
        const glm::dvec3 side = glm::normalize(
            glm::cross(dir, std::abs(dir.y) < 0.9 ? glm::dvec3(0, 1, 0) : glm::dvec3(1, 0, 0)));
        const glm::dvec3 up = glm::cross(side, dir);
        for (int i = 0; i < side_lines; ++i)
            for (int j = 0; j < side_lines; ++j) {
                const double x = ((i + 0.5) / side_lines - 0.5) * reach,
                             y = ((j + 0.5) / side_lines - 0.5) * reach;
                const glm::dvec3 from = centre - dir * reach + side * x + up * y;
                const Hits h = nearest_hits(s, from, dir);
                if (h.front >= 1e30 && h.back >= 1e30) continue;
                ++out.hit;
                if (h.back < h.front - 1e-6 * reach) ++out.back_first;
            }
    }
    return out;
}

// The tree levels (the upper tree with its root as blocks) are drawn culling their back faces: on
// tree pages and level faces alone, facing outward, no level face cut away, and seen from outside
// along any line the first face met turns its front to the eye. (Where the root blocks run into
// the trunk, or a branch into the next, faces end inside the other volume rather than meeting
// edge to edge, and merged level quads meet smaller ones part way along an edge; so the lines are
// what is checked, as the eye sees them.)
TEST(ModelCut, TreeLevelsShowOnlyTheirFrontFacesFromOutside) {
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    const std::vector<uint8_t> built =
        models::tree_built_shapes(models::animated_models(), models::first_shape_ids(), image->ranges.size());
    const std::vector<uint8_t> closed =
        closed_shapes(built, image->marks, image->sides, std::vector<bool>(128, true));
    size_t levels = 0;
    for (size_t n = 1; n <= shapes.size(); ++n) {
        if (!world::tree_level_root(uint16_t(n))) continue;
        ++levels;
        SCOPED_TRACE("shape " + std::to_string(n));
        const models::OrganicShape& s = shapes[n - 1];
        EXPECT_EQ(image->marks[n], ShapeMarks::Mixed);
        EXPECT_TRUE(image->sides[n].outward);
        EXPECT_FALSE(image->sides[n].lone.faint_level);
        EXPECT_EQ(closed[n], 1);
        const LineHits lines = lines_through(s, 14);
        EXPECT_GT(lines.hit, 0u);
        EXPECT_EQ(lines.back_first, 0u) << "of " << lines.hit << " lines";
    }
    EXPECT_GT(levels, 0u);
}

// The atlas's shapes on the figure pages that close (every one of the first archive's, the held
// sword, whose grip and blade are capped tubes, and one in 40 of the others): seen from outside
// along any line the first face met turns its front to the eye. No shape off the figure pages
// closes.
TEST(ModelCut, FigureShapesThatCloseShowOnlyTheirFrontFacesFromOutside) {
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    ASSERT_EQ(image->closes.size(), shapes.size() + 1);
    const uint16_t sword = models::model_mesh_shape(models::animated_model("sword"), "the sword has a mesh");
    ASSERT_LT(sword, image->closes.size());
    EXPECT_EQ(image->closes[sword], 1);
    size_t closing = 0, checked = 0, hits = 0;
    for (size_t n = 1; n <= shapes.size(); ++n) {
        if (image->marks[n] != ShapeMarks::Figure) {
            EXPECT_EQ(image->closes[n], 0) << "shape " << n;
            continue;
        }
        if (!image->closes[n]) continue;
        if (closing++ % 40 != 0 && n >= models::first_shape_ids().first_ground_prop_shape && n != sword)
            continue;
        ++checked;
        SCOPED_TRACE("shape " + std::to_string(n));
        // The grid's lines may all miss a thin shape; the sword, long and thin, takes a finer one.
        const LineHits lines = lines_through(shapes[n - 1], n == sword ? 40 : 6);
        hits += lines.hit;
        EXPECT_EQ(lines.back_first, 0u) << "of " << lines.hit << " lines";
    }
    EXPECT_GT(checked, 100u) << closing << " figure shapes close";
    EXPECT_GT(hits, 10 * checked);
}

// The pieces of a shape that close on their own, whatever its other pieces, as index runs in the
// shape's order: at most four runs, else none.
TEST(ModelCut, ThePiecesThatCloseOnTheirOwnAreRunsOfTheShapesOrder) {
    const models::OrganicShape cube = unit_cube_shape();
    auto moved = [](models::OrganicShape s, float dx) {
        for (models::ShapeVertex& v : s.vertices)
            v.position[0] += dx;
        return s;
    };
    // A card drawn on one side (two triangles) and an open box, the cube short of its last face.
    models::OrganicShape card;
    card.vertices = {cube.vertices[0], cube.vertices[1], cube.vertices[2], cube.vertices[3]};
    card.indices = {0, 1, 2, 0, 2, 3};
    models::OrganicShape open = cube;
    open.indices.resize(open.indices.size() - 6);
    models::OrganicShape inside_out = cube;
    for (size_t t = 0; t < inside_out.indices.size(); t += 3)
        std::swap(inside_out.indices[t + 1], inside_out.indices[t + 2]);
    // A box whose top corners' heights are not numbers: no piece of it closes.
    models::OrganicShape not_numbers = cube;
    for (models::ShapeVertex& v : not_numbers.vertices)
        if (v.position[1] > 0.0f) v.position[1] = std::numeric_limits<float>::quiet_NaN();
    const float far = 3.0f;
    struct Case {
        const char* name;
        models::OrganicShape shape;
        std::vector<ClosedRun> runs;
    };
    const std::vector<Case> cases = {
        {"a card alone", card, {}},
        {"a cube then a card", joined_shapes({cube, moved(card, far)}), {{0, 36}}},
        {"a card then a cube", joined_shapes({moved(card, far), cube}), {{6, 36}}},
        {"a card on the cube's face", joined_shapes({cube, card}), {}},
        {"cube, card, cube", joined_shapes({cube, moved(card, far), moved(cube, 2 * far)}), {{0, 36}, {42, 36}}},
        {"two cubes together", joined_shapes({cube, moved(cube, far), moved(card, 2 * far)}), {{0, 72}}},
        {"an open box and a cube", joined_shapes({open, moved(cube, far)}), {{30, 36}}},
        {"a cube inside out", joined_shapes({inside_out, moved(card, far)}), {}},
        {"a box with corners not numbers and a cube", joined_shapes({not_numbers, moved(cube, far)}), {{36, 36}}},
        {"four runs",
         joined_shapes({cube, moved(card, far), moved(cube, 2 * far), moved(card, 3 * far), moved(cube, 4 * far),
                 moved(card, 5 * far), moved(cube, 6 * far)}),
         {{0, 36}, {42, 36}, {84, 36}, {126, 36}}},
        {"five runs",
         joined_shapes({cube, moved(card, far), moved(cube, 2 * far), moved(card, 3 * far), moved(cube, 4 * far),
                 moved(card, 5 * far), moved(cube, 6 * far), moved(card, 7 * far), moved(cube, 8 * far)}),
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closed_piece_runs(c.shape, packed_of(c.shape)), c.runs) << c.name;
    // A corner named past the packed vertices closes nothing.
    models::OrganicShape stray = joined_shapes({cube, moved(card, far)});
    stray.indices.back() = uint32_t(stray.vertices.size());
    EXPECT_TRUE(closed_piece_runs(stray, packed_of(stray)).empty());
}

// Fixtures built of the unit cube: moved, scaled about the origin, joined into one shape.
models::OrganicShape cube_at(glm::vec3 centre, float half) {
    models::OrganicShape s = unit_cube_shape();
    for (models::ShapeVertex& v : s.vertices)
        for (size_t a = 0; a < 3; ++a)
            v.position[a] = centre[int(a)] + 2.0f * half * v.position[a];
    return s;
}

// The shape without the triangles whose corners all lie on the side of `axis` where
// `sign` × coordinate exceeds `at`: a face of a box cut away, leaving an opening.
models::OrganicShape without_face(models::OrganicShape s, int axis, float sign, float at) {
    std::vector<uint32_t> kept;
    for (size_t t = 0; t < s.indices.size(); t += 3) {
        bool beyond = true;
        for (size_t k = 0; k < 3; ++k)
            beyond = beyond && sign * s.vertices[s.indices[t + k]].position[size_t(axis)] > at;
        if (!beyond)
            kept.insert(kept.end(), s.indices.begin() + ptrdiff_t(t), s.indices.begin() + ptrdiff_t(t + 3));
    }
    s.indices = kept;
    return s;
}

models::OrganicShape turned_inside_out(models::OrganicShape s) {
    for (size_t t = 0; t < s.indices.size(); t += 3)
        std::swap(s.indices[t + 1], s.indices[t + 2]);
    return s;
}

// A triangle is buried when its three corners lie inside one other piece that closes by its own
// edges, by more than a thousandth of the shape's size: such a piece, opaque, hides it from every
// side. A piece that does not close (open, inside out, a card) hides nothing.
// A closed prism over the L of the squares [0, 2] × [0, 1] and [0, 1] × [0, 2] (x, y), z from 0 to 1:
// one piece, not convex, 20 triangles facing outward.
models::OrganicShape l_prism() {
    const glm::vec2 l[6] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    models::OrganicShape s;
    for (float z : {0.0f, 1.0f})
        for (const glm::vec2& p : l) {
            models::ShapeVertex v;
            v.position = {p.x, p.y, z};
            s.vertices.push_back(v);
        }
    for (uint32_t k = 1; k + 1 < 6; ++k) {
        s.indices.insert(s.indices.end(), {0u, k + 1, k});           // below, facing −z
        s.indices.insert(s.indices.end(), {6u, 6 + k, 6 + k + 1});  // above, facing +z
    }
    for (uint32_t k = 0; k < 6; ++k) {
        const uint32_t n = (k + 1) % 6;
        s.indices.insert(s.indices.end(), {k, n, 6 + n, k, 6 + n, 6 + k});
    }
    return s;
}

models::OrganicShape triangle_of(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    models::OrganicShape s;
    for (const glm::vec3& p : {a, b, c}) {
        models::ShapeVertex v;
        v.position = {p.x, p.y, p.z};
        s.vertices.push_back(v);
    }
    s.indices = {0, 1, 2};
    return s;
}

TEST(ModelCut, ATriangleIsBuriedOnlyWhenItsCornersLieDeepInsideAnotherClosedPiece) {
    const models::OrganicShape big = cube_at({0, 0, 0}, 1.0f);
    models::OrganicShape card;
    const models::OrganicShape small_cube = cube_at({0, 0, 0}, 0.25f);
    card.vertices = {small_cube.vertices[0], small_cube.vertices[1], small_cube.vertices[2],
                     small_cube.vertices[3]};
    card.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    // The shape's size is 2, so its margin 0.002: a face 0.001 inside the big cube's is too near.
    struct Case {
        const char* name;
        models::OrganicShape shape;
        size_t buried;      // how many
        size_t first = 12;  // the buried ones are this many triangles from the first
    };
    const std::vector<Case> cases = {
        {"a cube inside a cube", joined_shapes({big, cube_at({0.3f, -0.2f, 0.1f}, 0.25f)}), 12},
        {"the inner cube first", joined_shapes({cube_at({0.3f, -0.2f, 0.1f}, 0.25f), big}), 12, 0},
        {"a cube through a face", joined_shapes({big, cube_at({0.85f, 0.0f, 0.0f}, 0.25f)}), 2},
        {"a face 0.001 within", joined_shapes({big, cube_at({0.749f, 0.0f, 0.0f}, 0.25f)}), 2},
        {"a face 0.003 within", joined_shapes({big, cube_at({0.747f, 0.0f, 0.0f}, 0.25f)}), 12},
        {"a two-sided card inside a cube", joined_shapes({big, card}), 4},
        {"inside an open box", joined_shapes({without_face(big, 0, 1.0f, 0.5f), small_cube}), 0},
        {"inside a cube inside out", joined_shapes({turned_inside_out(big), small_cube}), 0},
        {"two cubes apart", joined_shapes({big, cube_at({3.0f, 0.0f, 0.0f}, 1.0f)}), 0},
        // Corners inside a piece that is not convex: the triangle between them may leave it.
        {"a triangle in the corner of an L",
         joined_shapes({l_prism(), triangle_of({0.3f, 0.3f, 0.5f}, {0.7f, 0.3f, 0.5f}, {0.3f, 0.7f, 0.5f})}), 1,
         20},
        {"a triangle across the hollow of an L",
         joined_shapes({l_prism(), triangle_of({1.8f, 0.5f, 0.5f}, {0.5f, 1.8f, 0.5f}, {0.5f, 0.5f, 0.5f})}), 0,
         20},
        {"a triangle whose edge grazes out of the L and back",
         joined_shapes({l_prism(), triangle_of({1.5f, 0.9f, 0.5f}, {0.9f, 1.5f, 0.5f}, {0.5f, 0.5f, 0.5f})}), 0,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> buried = buried_triangles(c.shape, packed_of(c.shape));
        size_t count = 0;
        for (size_t t = 0; t < buried.size(); ++t)
            if (buried[t]) {
                ++count;
                EXPECT_GE(t, c.first);
                EXPECT_LT(t, c.first + 12);
            }
        EXPECT_EQ(count, c.buried);
        if (!buried.empty()) EXPECT_EQ(buried.size(), c.shape.indices.size() / 3);
    }
    // One piece buries nothing, whatever its shape.
    EXPECT_TRUE(buried_triangles(big, packed_of(big)).empty());
    EXPECT_TRUE(buried_triangles(card, packed_of(card)).empty());
}

// A box left open at one face closes when its opening lies inside another piece that closes: both
// corners of every edge of the opening inside the same one. Seen from outside, that piece's front
// faces stand before the opening.
TEST(ModelCut, APieceOpenOnlyInsideAnotherClosedPieceCloses) {
    // The box of half 0.5 about the origin, open at x = 0.5.
    const models::OrganicShape open = without_face(cube_at({0, 0, 0}, 0.5f), 0, 1.0f, 0.4f);
    ASSERT_EQ(open.indices.size(), 30u);
    models::OrganicShape card;
    const models::OrganicShape far_cube = cube_at({6, 0, 0}, 0.5f);
    card.vertices = {far_cube.vertices[0], far_cube.vertices[1], far_cube.vertices[2], far_cube.vertices[3]};
    card.indices = {0, 1, 2, 0, 2, 3};
    struct Case {
        const char* name;
        models::OrganicShape shape;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"the opening inside a cube", joined_shapes({open, cube_at({1.2f, 0, 0}, 1.0f)}), true},
        {"the cube first", joined_shapes({cube_at({1.2f, 0, 0}, 1.0f), open}), true},
        {"the opening half out", joined_shapes({open, cube_at({1.2f, 0.9f, 0}, 1.0f)}), false},
        {"the opening's edges in two cubes",
         joined_shapes({open, cube_at({1.0f, 0.55f, 0}, 0.6f), cube_at({1.0f, -0.55f, 0}, 0.6f)}), false},
        {"the opening inside an open box",
         joined_shapes({open, without_face(cube_at({1.2f, 0, 0}, 1.0f), 1, 1.0f, 0.5f)}), false},
        {"the opening inside a cube inside out",
         joined_shapes({open, turned_inside_out(cube_at({1.2f, 0, 0}, 1.0f))}), false},
        {"an open box inside out in a cube",
         joined_shapes({turned_inside_out(open), cube_at({1.2f, 0, 0}, 1.0f)}), false},
        {"the opening alone", open, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape_closes(c.shape, packed_of(c.shape)), c.closes) << c.name;
    // Beside a card, the open box and the cube its opening lies in are the pieces that close.
    const models::OrganicShape with_card = joined_shapes({card, open, cube_at({1.2f, 0, 0}, 1.0f)});
    EXPECT_EQ(closed_piece_runs(with_card, packed_of(with_card)), (std::vector<ClosedRun>{{6, 66}}));
}

// A figure shape's indices as packing keeps them: without its buried triangles, unless a vertex
// step bends it corner by corner.
std::vector<uint32_t> drawn_indices(const models::OrganicShape& s) {
    const std::vector<ModelVertex> packed = packed_of(s);
    uint8_t weights = 0;
    for (const ModelVertex& v : packed)
        weights |= vertex_weights(v);
    const std::vector<uint8_t> buried = weights == 0 ? buried_triangles(s, packed) : std::vector<uint8_t>{};
    if (std::find(buried.begin(), buried.end(), uint8_t{0}) == buried.end()) return s.indices;
    std::vector<uint32_t> kept;
    for (size_t t = 0; t < buried.size(); ++t)
        if (!buried[t])
            kept.insert(kept.end(), s.indices.begin() + ptrdiff_t(3 * t),
                        s.indices.begin() + ptrdiff_t(3 * t + 3));
    return kept;
}

// The volume a shape's triangles enclose (signed: above zero for faces turned outward).
double enclosed_volume(const models::OrganicShape& s) {
    double six = 0.0;
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        glm::dvec3 p[3];
        for (size_t k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                p[k][a] = s.vertices[s.indices[t + k]].position[size_t(a)];
        six += glm::dot(p[0], glm::cross(p[1], p[2]));
    }
    return six / 6.0;
}

// A creature part drawn culling its back faces is drawn so at its coarser levels too, wherever a
// level keeps a volume (a part too thin to show may flatten): the level closes, or its pieces that
// keep one do. The simplifier keeps a seam shut only where its two sides meet at one place, as
// round parts' seams and poles are made.
TEST(ModelCut, TheCoarserLevelsOfACreaturePartThatClosesCloseToo) {
    const models::ShapeAtlas& atlas = models::shape_atlas();
    auto image = pack_model_geometry(atlas.shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    const models::FirstShapeIds& first = models::first_shape_ids();
    size_t checked = 0, flat = 0;
    for (const uint16_t id : models::leveled_shape_ids(models::animated_models(), first)) {
        if (id >= first.first_ground_prop_shape || !image->closes[id]) continue;
        const models::ShapeLevelSet* set = atlas.levels.find(id);
        if (!set) continue;
        const double volume = enclosed_volume(atlas.shapes[id - 1u]);
        for (uint8_t l = 0; l < set->count; ++l) {
            const uint16_t level = set->shapes[l];
            if (!(enclosed_volume(atlas.shapes[level - 1u]) > 0.01 * volume)) {
                ++flat;
                continue;
            }
            ++checked;
            EXPECT_TRUE(image->closes[level] || !image->closed_runs[level].empty())
                << "level " << int(l) + 1 << " of shape " << id << " (shape " << level << ")";
        }
    }
    EXPECT_GT(checked, 500u) << flat << " levels flatten";
}

// The figure shapes only some of whose pieces close: seen from outside, those pieces show only
// their front faces.
TEST(ModelCut, FigurePiecesThatCloseShowOnlyTheirFrontFacesFromOutside) {
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    ASSERT_EQ(image->closed_runs.size(), shapes.size() + 1);
    size_t split = 0, checked = 0, hits = 0;
    for (size_t n = 1; n <= shapes.size(); ++n) {
        const std::vector<ClosedRun>& runs = image->closed_runs[n];
        if (runs.empty()) continue;
        EXPECT_EQ(image->marks[n], ShapeMarks::Figure) << "shape " << n;
        EXPECT_EQ(image->closes[n], 0) << "shape " << n;
        if (split++ % 10 != 0) continue;
        ++checked;
        SCOPED_TRACE("shape " + std::to_string(n));
        // The runs count the triangles the shape keeps, its buried ones left out.
        const std::vector<uint32_t> drawn = drawn_indices(shapes[n - 1]);
        models::OrganicShape pieces = shapes[n - 1];
        pieces.indices.clear();
        for (const ClosedRun& r : runs)
            pieces.indices.insert(pieces.indices.end(), drawn.begin() + r.first,
                                  drawn.begin() + r.first + r.count);
        const LineHits lines = lines_through(pieces, 6);
        hits += lines.hit;
        EXPECT_EQ(lines.back_first, 0u) << "of " << lines.hit << " lines";
    }
    EXPECT_GT(checked, 10u) << split << " figure shapes close in part";
    EXPECT_GT(hits, 10 * checked);
}

}  // namespace
}  // namespace mf::gpu
