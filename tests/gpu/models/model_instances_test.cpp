#include "gpu/models/model_instances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/models/model_geometry.h"
#include "models/shapes.h"
#include "world/gen/trees/tree_footing.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"

namespace mf::gpu {
namespace {

PosedPart part_at(uint16_t shape, glm::vec3 at, uint32_t material = 120, float tint_w = 1.0f) {
    PosedPart p;
    p.model = glm::translate(glm::mat4(1.0f), at);
    p.shape = shape;
    p.packed_material = material;
    p.tint = {0.5f, 0.25f, 0.125f, tint_w};
    p.neighbours[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 7.0f, 0.0f));
    return p;
}

glm::vec3 position(const ActorPose& p) {
    return glm::vec3(p.model[3]);
}

// Unit boxes for the shape ids the tests use.
const std::vector<models::ShapeBox>& unit_bounds() {
    static const std::vector<models::ShapeBox> bounds(16, models::ShapeBox{{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
    return bounds;
}

TEST(ModelInstances, PartRecordsKeepTheirFieldsAndSortByShapeStably) {
    const std::vector<PosedPart> parts{part_at(7, {1, 0, 0}), part_at(2, {2, 0, 0}), part_at(7, {3, 0, 0}),
                                       part_at(2, {4, 0, 0}, 251)};
    std::vector<ActorPose> out(3);  // cleared first
    EXPECT_EQ(build_part_instances(parts, std::nullopt, out), 4u);
    ASSERT_EQ(out.size(), 4u);
    const float xs[] = {2, 4, 1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(position(out[i]).x, xs[i]) << i;
    EXPECT_EQ(out[1].tags, glm::uvec4(251, 2, 0, 0));
    EXPECT_EQ(out[0].tint, glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(out[0].neighbours[1], parts[1].neighbours[1]);
}

TEST(ModelInstances, SelectionOutlineEndsTheList) {
    const std::vector<PosedPart> parts{part_at(9, {0, 0, 0}), part_at(3, {0, 0, 0})};
    std::vector<ActorPose> out;
    EXPECT_EQ(build_part_instances(parts, glm::ivec3(10, 20, -5), out), 14u);
    EXPECT_EQ(out[0].tags.y, 3u);
    EXPECT_EQ(out[1].tags.y, 9u);
    glm::vec3 sum(0.0f);
    for (size_t i = 2; i < 14; ++i) {
        const ActorPose& e = out[i];
        EXPECT_EQ(e.tags, glm::uvec4(41, 0, 0, 0));
        EXPECT_EQ(e.tint, glm::vec4(0.29f, 0.76f, 0.89f, 1.0f));
        EXPECT_EQ(e.neighbours[2], glm::mat4(1.0f));
        const glm::vec3 c = position(e) - glm::vec3(10.5f, 20.5f, -4.5f);
        // Each edge box is long on one axis and sits 0.505 off the centre on the other two.
        const int axis = (i - 2) / 4;
        EXPECT_FLOAT_EQ(e.model[axis][axis], 1.025f);
        EXPECT_FLOAT_EQ(e.model[(axis + 1) % 3][(axis + 1) % 3], 0.015f);
        EXPECT_FLOAT_EQ(c[axis], 0.0f);
        EXPECT_NEAR(std::abs(c[(axis + 1) % 3]), 0.505f, 1e-5f);
        EXPECT_NEAR(std::abs(c[(axis + 2) % 3]), 0.505f, 1e-5f);
        sum += c;
    }
    EXPECT_NEAR(glm::length(sum), 0.0f, 1e-4f);
}

TEST(ModelInstances, FrameOrderIsNearestShapeFirstThenNearToFar) {
    std::vector<ActorPose> list{actor_pose_of(part_at(5, {10, 0, 0})), actor_pose_of(part_at(3, {5, 0, 0})),
                                actor_pose_of(part_at(5, {2, 0, 0}))};
    order_model_instances(list, glm::vec3(0.0f));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].tags.y, 5u);
    EXPECT_EQ(position(list[0]).x, 2.0f);
    EXPECT_EQ(list[1].tags.y, 5u);
    EXPECT_EQ(position(list[1]).x, 10.0f);
    EXPECT_EQ(list[2].tags.y, 3u);
}

TEST(ModelInstances, BothOrdersAreThoseOfAPlainStableSortOfTheRecordsThemselves) {
    // Few shapes, places on a coarse grid round the camera: many equal distances, within a shape
    // and between the nearest parts of different shapes, so every tie rule decides somewhere. The
    // tint tells apart records that sort alike.
    std::vector<PosedPart> parts;
    for (int i = 0; i < 300; ++i) {
        PosedPart p =
            part_at(uint16_t((i * 7) % 5), {float(i % 7 - 3), float(i % 3), float((i / 7) % 5 - 2)});
        p.tint.x = float(i);
        parts.push_back(p);
    }
    std::vector<ActorPose> plain;
    for (const PosedPart& p : parts)
        plain.push_back(actor_pose_of(p));
    std::stable_sort(plain.begin(), plain.end(),
                     [](const ActorPose& a, const ActorPose& b) { return a.tags.y < b.tags.y; });
    std::vector<ActorPose> built;
    build_part_instances(parts, std::nullopt, built);
    ASSERT_EQ(built.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(built[i].tint.x, plain[i].tint.x) << "built record " << i;

    const glm::vec3 camera(0.0f, 1.0f, 0.0f);
    const auto d2 = [&](const ActorPose& p) {
        const glm::vec3 d = glm::vec3(p.model[3]) - camera;
        return glm::dot(d, d);
    };
    std::map<uint32_t, float> nearest;
    for (const ActorPose& p : plain)
        if (!nearest.contains(p.tags.y) || d2(p) < nearest[p.tags.y]) nearest[p.tags.y] = d2(p);
    std::stable_sort(plain.begin(), plain.end(), [&](const ActorPose& a, const ActorPose& b) {
        const float na = nearest.at(a.tags.y), nb = nearest.at(b.tags.y);
        if (na != nb) return na < nb;
        if (a.tags.y != b.tags.y) return a.tags.y < b.tags.y;
        return d2(a) < d2(b);
    });
    order_model_instances(built, camera);
    ASSERT_EQ(built.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(built[i].tint.x, plain[i].tint.x) << "ordered record " << i;
}

TEST(ModelInstances, RangesPutFadingAnimatedPartsThenGlassLastFarFirst) {
    const std::vector<PosedPart> parts{
        part_at(4, {3, 0, 0}, 14),         // glass, near
        part_at(1, {1, 0, 0}),             // plain
        part_at(6, {2, 0, 0}, 170, 2.0f),  // animated page, fading
        part_at(4, {9, 0, 0}, 500),        // glass, far
        part_at(6, {4, 0, 0}, 170, 1.0f),  // animated page, drawn plainly
        part_at(2, {5, 0, 0}, 63),         // static: not a moving actor
    };
    const ModelInstances m =
        prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), std::nullopt, unit_bounds());
    EXPECT_EQ(m.moving_actors, 5u);
    ASSERT_EQ(m.list.size(), 6u);
    EXPECT_EQ(m.a, 3u);
    EXPECT_EQ(m.b, 4u);
    EXPECT_EQ(m.c, 6u);
    EXPECT_EQ(m.d, 6u);
    EXPECT_EQ(m.e, 6u);
    EXPECT_EQ(position(m.list[0]).x, 1.0f);
    EXPECT_EQ(position(m.list[1]).x, 4.0f);
    EXPECT_EQ(position(m.list[2]).x, 5.0f);
    EXPECT_EQ(position(m.list[3]).x, 2.0f);  // the fading one, after the plain parts
    EXPECT_EQ(position(m.list[4]).x, 9.0f);  // glass: the farther first
    EXPECT_EQ(position(m.list[5]).x, 3.0f);
}

TEST(ModelInstances, ShadowCastersAreThePartsInsideTheSunVolume) {
    const std::vector<PosedPart> parts{
        part_at(1, {0, 0, 0}),              // caster
        part_at(1, {50, 0, 0}),             // outside the volume
        part_at(1, {1, 0, 0}, 41),          // flames and outlines cast nothing
        part_at(1, {2, 0, 0}, 500),         // nor glass
        part_at(6, {3, 0, 0}, 170, -2.0f),  // hidden animated part
        part_at(6, {4, 0, 0}, 170, 2.0f),   // fading animated part casts as opaque
    };
    const glm::mat4 sun = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f);
    const ModelInstances m =
        prepare_model_instances(parts, glm::ivec3(0, 0, 0), glm::vec3(0.0f), sun, unit_bounds());
    ASSERT_EQ(m.e - m.d, 2u);
    EXPECT_EQ(m.c, 18u);  // six parts and the twelve outline boxes
    EXPECT_EQ(position(m.list[m.d]).x, 0.0f);
    EXPECT_EQ(position(m.list[m.d + 1]).x, 4.0f);
    EXPECT_EQ(m.list[m.d + 1].tint.w, 1.0f);
    const ModelInstances none =
        prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), std::nullopt, unit_bounds());
    EXPECT_EQ(none.d, none.e);
}

// A footing record reaches the model vertices packed: its 169 height nibbles eight to a word in
// words 0-20, the last in word 44; the field's origin and foot level in words 21-23 and the mark
// in word 47, bit for bit; every other word empty. Each column here holds its own nibble.
TEST(ModelInstances, AFootingRecordPacksEachColumnsNibbleWhereTheVerticesReadIt) {
    namespace ff = world::footing_field;
    const auto nibble_of = [](int k) { return uint32_t(k * 7 + 3) & 15u; };
    std::array<float, 48> record{};
    for (int v = 0; v < ff::kHeightValues; ++v) {
        uint32_t value = 0;
        for (int i = 0; i < 5 && v * 5 + i < 169; ++i)
            value |= nibble_of(v * 5 + i) << (4 * i);
        record[size_t(v)] = float(value);
    }
    record[ff::kOriginX] = -123.5f;
    record[ff::kOriginZ] = 77.25f;
    record[ff::kBaseY] = 64.0f;
    record[ff::kTrunkX] = 5.0f;  // read from the record alone, never packed
    record[ff::kMark] = world::kFootingMark;
    std::array<uint32_t, 48> want{};
    for (int k = 0; k < 169; ++k)
        want[k / 8 < 21 ? size_t(k / 8) : kFootingLastWord] |= nibble_of(k) << (4 * (k % 8));
    want[21] = std::bit_cast<uint32_t>(-123.5f);
    want[22] = std::bit_cast<uint32_t>(77.25f);
    want[23] = std::bit_cast<uint32_t>(64.0f);
    want[47] = std::bit_cast<uint32_t>(world::kFootingMark);
    using Words = std::array<uint32_t, 48>;
    EXPECT_EQ(std::bit_cast<Words>(pack_footing_record(record)), want);
}

// The animated model pages: surfaces 168-199, 256-319 and 430-493, whatever light rides above
// them.
TEST(ModelInstances, TheAnimatedPagesAreTheirThreeRuns) {
    for (const uint32_t lit : {0u, 200u << 16}) {
        for (const uint32_t s : {168u, 199u, 256u, 319u, 430u, 493u})
            EXPECT_TRUE(on_animated_pages(s | lit)) << s;
        for (const uint32_t s : {0u, 167u, 200u, 255u, 320u, 429u, 494u})
            EXPECT_FALSE(on_animated_pages(s | lit)) << s;
    }
}

// The surfaces that never cast into the near shadow, whatever light the record's material carries
// above them, beside their neighbours that do.
TEST(ModelInstances, OnlyCastingSurfacesCastIntoTheNearShadow) {
    const Frustum planes = frustum_planes(glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f));
    const uint32_t none[] = {14, 37, 38, 41, 63, 500};
    const uint32_t casting[] = {13, 15, 36, 39, 40, 42, 62, 64, 120, 499, 501};
    for (const uint32_t lit : {0u, 200u << 16}) {
        for (const uint32_t s : none)
            EXPECT_FALSE(
                casts_near_shadow(actor_pose_of(part_at(1, {0, 0, 0}, s | lit)), planes, unit_bounds()))
                << s;
        for (const uint32_t s : casting)
            EXPECT_TRUE(
                casts_near_shadow(actor_pose_of(part_at(1, {0, 0, 0}, s | lit)), planes, unit_bounds()))
                << s;
    }
}

// From the camera only the part records that can show are drawn: a box in the frustum, widened by
// what the sway and the drape can move a vertex, and lowered on a curved world; the outline and the
// shadow casters stay whatever the camera sees.
// A part wholly behind the near chunks' ground, below the horizon it raises, is not drawn from the
// camera; one that rises above the ridge, one nearer than the ridge's far side and the near
// shadow's casters are. The farthest reach still counts every part in view.
TEST(ModelInstances, CameraLeavesOutPartsBehindTheNearGround) {
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 300.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // A ridge 10 blocks high across z −28..−20.
    const std::vector<FarGroundSquare> ridge{{-40.0f, -28.0f, 40.0f, -20.0f, 10.0f}};
    struct Case {
        glm::vec3 at;
        bool drawn;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -80.0f}, false},  // low behind the ridge
        {{0.0f, 60.0f, -80.0f}, true},  // above its line
        {{0.0f, 0.0f, -10.0f}, true},   // before it
        {{0.0f, 0.0f, -30.0f}, true},   // nearer than its far corner
    };
    const glm::mat4 sun = glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f);
    for (const Case& c : cases) {
        const std::vector<PosedPart> parts{part_at(1, c.at)};
        const ModelInstances m = prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), sun,
                                                         unit_bounds(), 0, view, 0.0f, ridge);
        EXPECT_EQ(m.c, c.drawn ? 1u : 0u) << c.at.y << " " << c.at.z;
        EXPECT_EQ(m.e - m.d, 1u);
    }
    const std::vector<PosedPart> hidden{part_at(1, {0.0f, 0.0f, -80.0f})};
    EXPECT_GT(prepare_model_instances(hidden, std::nullopt, glm::vec3(0.0f), std::nullopt, unit_bounds(), 0,
                                      view, 0.0f, ridge)
                  .farthest,
              79.0f);
}

// With the depth of the land, a part whose every point on the picture lies behind the ground is not
// drawn from the camera, though nearer than the ridge's far side; one over the ridge's line or
// before it is, and every part still casts into the near shadow.
TEST(ModelInstances, CameraLeavesOutPartsTheLandsDepthHides) {
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 300.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // A ridge 10 blocks high across z −28..−20, as solid ground: its face rises half a block a block.
    LandDepth land = empty_land_depth(view, glm::vec3(0.0f), 64, 64);
    draw_land_box(land, {{-40.0f, -50.0f, -28.0f}, {40.0f, 10.0f, -20.0f}});
    struct Case {
        glm::vec3 at;
        bool drawn;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -80.0f}, false},  // low behind the ridge
        {{0.0f, 0.0f, -30.0f}, false},  // nearer than its far corner, still behind its face
        {{0.0f, 60.0f, -80.0f}, true},  // above its line
        {{0.0f, 0.0f, -10.0f}, true},   // before it
    };
    const glm::mat4 sun = glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f);
    for (const Case& c : cases) {
        const std::vector<PosedPart> parts{part_at(1, c.at)};
        const ModelInstances m = prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), sun,
                                                         unit_bounds(), 0, view, 0.0f, {}, nullptr, &land);
        EXPECT_EQ(m.c, c.drawn ? 1u : 0u) << c.at.y << " " << c.at.z;
        EXPECT_EQ(m.e - m.d, 1u);
    }
}

// A far tree's level holds its upper tree and its root as blocks. When the near ground hides the
// blocks, or the view leaves them out, while the crown shows, the part draws the upper-tree shape
// (the same picture without the unseen blocks); when the blocks show it keeps its level, and a
// tree hidden whole is left out.
TEST(ModelInstances, AFarTreeLevelWhoseRootBlocksCannotShowDrawsItsUpperTree) {
    const world::TreeModel& oak = world::tree_model(0);
    const auto level = uint16_t(oak.detail_base + 1);
    const world::TreeLevelRoot* root = world::tree_level_root(level);
    ASSERT_NE(root, nullptr);
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    const float blocks_top = root->blocks.centre[1] + root->blocks.half[1];
    const float crown_top = bounds[level].centre[1] + bounds[level].half[1];
    ASSERT_GT(crown_top - blocks_top, 3.0f);
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 300.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // A ridge across z −28..−20 whose top lies 1 below the eye hides, 80 ahead, what stays below
    // 80 × 1/20 = 4 under the eye (and a little more toward the box's far side).
    const std::vector<FarGroundSquare> ridge{{-40.0f, -28.0f, 40.0f, -20.0f, -1.0f}};
    const std::vector<FarGroundSquare> wall{{-40.0f, -28.0f, 40.0f, -20.0f, 60.0f}};
    const std::vector<FarGroundSquare> open{};
    // The foot: blocks well under the ridge's line, crown over it.
    const float hidden_foot = -5.0f - blocks_top - 1.5f;
    // The view's floor 80 ahead is 80 under the eye: blocks below it, crown above.
    const float low_foot = -80.0f - root->blocks.half[2] - blocks_top - 1.5f;
    struct Case {
        const char* what;
        float foot;
        const std::vector<FarGroundSquare>* ground;
        int drawn;  // 0 none, 1 the level, 2 the upper tree
    };
    const Case cases[] = {
        {"blocks in view", hidden_foot, &open, 1},
        {"blocks behind the ridge", hidden_foot, &ridge, 2},
        {"whole tree behind the wall", hidden_foot, &wall, 0},
        {"blocks under the view", low_foot, &open, 2},
        {"blocks in view over the ridge", 0.0f, &ridge, 1},
    };
    for (const Case& c : cases) {
        PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, c.foot, -80.0f));
        p.shape = level;
        p.packed_material = oak.model->material;
        p.tint = {1.0f, 1.0f, 1.0f, 1.0f};
        const std::vector<PosedPart> parts{p};
        const ModelInstances m = prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), std::nullopt,
                                                         bounds, 0, view, 0.0f, *c.ground);
        ASSERT_EQ(m.c, c.drawn ? 1u : 0u) << c.what;
        if (c.drawn) EXPECT_EQ(m.list[0].tags.y, c.drawn == 1 ? level : root->upper) << c.what;
    }
}

TEST(ModelInstances, CameraDrawsOnlyPartsThatCanShow) {
    // Looking down -z from the origin, 90° across: at 5 m ahead the view ends 5 m to each side.
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    struct Case {
        glm::vec3 at;
        float sway;
        std::optional<glm::vec3> hung_at;
        float k;
        bool drawn;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -5.0f}, 0.0f, {}, 0.0f, true},
        {{0.0f, 0.0f, 5.0f}, 0.0f, {}, 0.0f, false},     // behind the eye
        {{7.0f, 0.0f, -5.0f}, 0.0f, {}, 0.0f, false},    // right of the view
        {{6.4f, 0.0f, -5.0f}, 0.0f, {}, 0.0f, true},     // its edge within the brush bend's reach
        {{8.5f, 0.0f, -5.0f}, 40.0f, {}, 0.0f, true},    // swaying 1.2 m toward the view
        {{8.5f, 0.0f, -5.0f}, -40.0f, {}, 0.0f, false},  // no sway below zero
        {{0.0f, 9.0f, -5.0f}, 0.0f, {}, 0.0f, false},    // above the view
        {{0.0f, 9.0f, -5.0f}, 0.0f, {}, 0.15f, true},    // bent down into it on a round world
        // Lowered by its farthest corner, 0.85 across and 5.85 ahead: 3.49 m at k 0.1 brings the
        // box's corner inside the view's top, 1.75 m at k 0.05 does not.
        {{0.0f, 9.0f, -5.0f}, 0.0f, {}, 0.1f, true},
        {{0.0f, 9.0f, -5.0f}, 0.0f, {}, 0.05f, false},
        {{0.0f, 0.0f, 5.0f}, 0.0f, glm::vec3(0.0f, 0.0f, -5.0f), 0.0f, true},  // hung in view
        {{0.0f, 0.0f, -5.0f}, 0.0f, glm::vec3(0.0f, 0.0f, 5.0f), 0.0f, true},
    };
    for (const Case& c : cases) {
        PosedPart p = part_at(1, c.at);
        p.sway = c.sway;
        p.neighbours[1] = glm::mat4(1.0f);
        if (c.hung_at) p.neighbours[0] = glm::translate(glm::mat4(1.0f), *c.hung_at);
        const std::vector<PosedPart> parts{p};
        const glm::mat4 sun = glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, -20.0f, 20.0f);
        const ModelInstances m = prepare_model_instances(parts, glm::ivec3(0, 0, 0), glm::vec3(0.0f), sun,
                                                         unit_bounds(), 0, view, c.k);
        EXPECT_EQ(m.c, (c.drawn ? 1u : 0u) + 12u)
            << c.at.x << " " << c.at.y << " " << c.at.z << " sway " << c.sway;
        EXPECT_EQ(m.e - m.d, 1u);
        EXPECT_EQ(m.moving_actors, 1u);
    }
    // The farthest a drawn vertex can reach across the ground: the widened box's far corner, or
    // the outline's when no part is drawn; unknown without the camera's view.
    const std::vector<PosedPart> ahead{part_at(1, {0.0f, 0.0f, -5.0f})},
        behind{part_at(1, {0.0f, 0.0f, 5.0f})};
    const auto farthest = [&](const std::vector<PosedPart>& parts, std::optional<glm::mat4> camera) {
        return prepare_model_instances(parts, glm::ivec3(0, 0, 0), glm::vec3(0.0f), std::nullopt,
                                       unit_bounds(), 0, camera)
            .farthest;
    };
    EXPECT_NEAR(farthest(ahead, view), std::hypot(0.85f, 5.85f), 1e-3f);
    EXPECT_NEAR(farthest(behind, view), std::sqrt(2.0f) + 0.1f, 1e-3f);
    EXPECT_EQ(farthest(ahead, std::nullopt), std::numeric_limits<float>::infinity());
}

// A part's box widens by the leaf push (0.04) and the brush bend (0.3) only where its shape's
// weights let them move it, the leaf push on a leafy code alone; always by 0.01. Without its
// shape's weights, by both. Looking down -z from the origin, 90° across, a unit box at (x, 0, -5)
// meets the view (0.25 of margin) while x ≤ 6.25 + twice that.
TEST(ModelInstances, APartsBoxWidensOnlyByTheStepsItsShapeTakes) {
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    struct Case {
        const char* name;
        float x;
        uint32_t code;
        uint8_t weights;
        bool table;
        float widened;  // on each side, when drawn
    };
    const Case cases[] = {
        {"no weights, clear of the view", 6.29f, 120, 0, true, 0.0f},
        {"no weights, at its edge", 6.26f, 120, 0, true, 0.01f},
        {"leaf weights, a leafy code", 6.34f, 170, shape_weighs_leaves, true, 0.05f},
        {"leaf weights, a leafy code, clear", 6.36f, 170, shape_weighs_leaves, true, 0.0f},
        {"leaf weights, another code", 6.34f, 120, shape_weighs_leaves, true, 0.0f},
        {"brush weights", 6.86f, 120, shape_weighs_brush, true, 0.31f},
        {"brush weights, clear", 6.88f, 120, shape_weighs_brush, true, 0.0f},
        {"drape weights, hung where it stands", 6.29f, 120, shape_weighs_drape, true, 0.0f},
        {"no table", 6.94f, 120, 0, false, 0.35f},
        {"no table, clear", 6.96f, 120, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        PosedPart p = part_at(1, {c.x, 0.0f, -5.0f}, c.code);
        p.neighbours[1] = glm::mat4(1.0f);
        const std::vector<PosedPart> parts{p};
        const std::vector<uint8_t> weights{0, c.weights};
        const ModelInstances m = prepare_model_instances(
            parts, std::nullopt, glm::vec3(0.0f), std::nullopt, unit_bounds(), 0, view, 0.0f, {}, nullptr,
            nullptr, {}, c.table ? std::span(weights) : std::span<const uint8_t>{});
        ASSERT_EQ(m.c, c.widened > 0.0f ? 1u : 0u) << c.name;
        if (m.c == 0) continue;
        ASSERT_EQ(m.reach.size(), 1u);
        EXPECT_NEAR(m.reach[0].max[0] - m.reach[0].min[0], 1.0f + 2.0f * c.widened, 1e-4f) << c.name;
        EXPECT_NEAR(m.reach[0].max[2], -4.5f + c.widened, 1e-4f) << c.name;
    }
}

TEST(ModelInstances, TreeCastersTakeLighterShapesForCoarseShadowTexels) {
    const world::TreeModel& oak = world::tree_model(0);
    PosedPart p = part_at(oak.shape_base, {0, 0, 0}, oak.model->material);
    const std::vector<PosedPart> parts{p};
    const glm::mat4 sun = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f);
    struct Case {
        uint32_t shadow_height;  // texel = 200 m / height
        bool swapped;
    };
    for (const Case& c : {Case{4, true}, Case{100000, false}, Case{0, false}}) {
        const ModelInstances m = prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), sun,
                                                         models::shape_bounds(), c.shadow_height);
        ASSERT_EQ(m.e - m.d, 1u) << c.shadow_height;
        const uint32_t shape = m.list[m.d].tags.y;
        EXPECT_EQ(shape != oak.shape_base, c.swapped) << c.shadow_height;
        if (c.swapped) {
            EXPECT_GE(shape, oak.detail_base);
            EXPECT_LT(shape, oak.detail_base + 4u);
        }
        // The drawn part itself keeps its shape.
        EXPECT_EQ(m.list[0].tags.y, oak.shape_base);
    }
}

// The view filter: dropped materials and parts out of view go, a tree part fading out goes, one
// fading in is drawn at full weight with the stand-in its pixel size allows; anything else is
// copied unchanged.
TEST(ModelInstances, VisibleShapesDropHiddenPartsAndGiveTreesTheirPixelsStandIn) {
    const world::TreeModel& oak = world::tree_model(0);
    const uint16_t tree = oak.shape_base;
    const uint32_t bark = oak.model->material;
    // A 200 m view over 4 pixels: 50 m a pixel, past every level's error.
    const float view_scale = 100.0f;
    const uint32_t height = 4;
    const uint16_t coarse = *world::tree_lod_shape(tree, 2.0f * view_scale / float(height), 2.0f);
    ASSERT_NE(coarse, tree);
    struct Case {
        const char* what;
        PosedPart part;
        bool kept;
        uint16_t shape;
        float fade;
    };
    PosedPart big_tree = part_at(tree, {0, 0, 0}, bark, 2.3f);
    big_tree.model = glm::scale(big_tree.model, glm::vec3(2.0f, 1.5f, 2.0f));
    const Case cases[] = {
        {"glass (500)", part_at(1, {1, 0, 0}, 500), false, 1, 1.0f},
        {"material 64", part_at(1, {2, 0, 0}, 64), true, 1, 1.0f},
        {"out of view", part_at(1, {500, 0, 0}, 64), false, 1, 1.0f},
        {"a tree fading out", part_at(tree, {3, 0, 0}, bark, -2.5f), false, tree, -2.5f},
        {"a tree fading in", big_tree, true, coarse, 1.0f},
        {"a plain part keeps its fade", part_at(2, {4, 0, 0}, 120, 2.3f), true, 2, 2.3f},
    };
    std::vector<ActorPose> in;
    for (const Case& c : cases)
        in.push_back(actor_pose_of(c.part));
    const glm::mat4 view = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f);
    std::vector<ActorPose> out;
    collect_visible_shapes(in, frustum_planes(view), view_scale, height, models::shape_bounds(), out);
    size_t k = 0;
    for (const Case& c : cases) {
        if (!c.kept) continue;
        ASSERT_LT(k, out.size()) << c.what;
        EXPECT_EQ(out[k].tags.y, c.shape) << c.what;
        EXPECT_EQ(out[k].tint.w, c.fade) << c.what;
        EXPECT_EQ(out[k].model[3], in[size_t(&c - cases)].model[3]) << c.what;
        ++k;
    }
    EXPECT_EQ(out.size(), k);
    // The pixel is twice the view scale over the height: a pixel size where half of it would
    // choose another stand-in tells the two apart.
    std::optional<float> split;
    for (float px = 0.001f; px < 100.0f && !split; px *= 1.25f)
        if (world::tree_lod_shape(tree, px, 1.0f) != world::tree_lod_shape(tree, 0.5f * px, 1.0f)) split = px;
    ASSERT_TRUE(split);
    const PosedPart unit_tree = part_at(tree, {0, 0, 0}, bark);
    const std::vector<ActorPose> one{actor_pose_of(unit_tree)};
    out.clear();
    collect_visible_shapes(one, frustum_planes(view), 0.5f * *split * 1000.0f, 1000, models::shape_bounds(),
                           out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].tags.y, *world::tree_lod_shape(tree, *split, 1.0f));
    // Without a viewport height no stand-in is chosen.
    out.clear();
    collect_visible_shapes(std::span(in).subspan(4, 1), frustum_planes(view), view_scale, 0,
                           models::shape_bounds(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].tags.y, tree);
}

// A chunk's light record whose columns are all roofed at `ceiling`.
ChunkGpu roofed_chunk(world::ChunkKey key, int16_t ceiling) {
    ChunkGpu c;
    c.light.x0 = key.cx * 24 - 1;
    c.light.z0 = key.cz * 24 - 1;
    c.light.ceilings.fill(ceiling);
    return c;
}

TEST(ModelInstances, DrawnPartsCarryTheSkyLightOfTheirChunk) {
    const glm::mat4 view =
        glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f) *
        glm::lookAt(glm::vec3(0.0f, 4.0f, 20.0f), glm::vec3(0.0f, 4.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    std::map<world::ChunkKey, ChunkGpu> chunks;
    chunks.emplace(world::ChunkKey{0, 0}, roofed_chunk({0, 0}, 10));
    chunks.emplace(world::ChunkKey{-1, 0}, roofed_chunk({-1, 0}, 0));
    // In chunk (0, 0) the columns from x = 6 on lie open to the sky.
    ChunkGpu& half = chunks.at({0, 0});
    for (int z = 0; z < 26; ++z)
        for (int x = 7; x < 26; ++x)
            half.light.ceilings[size_t(z * 26 + x)] = 0;
    struct Case {
        glm::vec3 centre;  // of the part's unit box
        uint32_t light;
        const char* what;
    } cases[] = {
        {{2.5f, 3.0f, 5.5f}, 0, "under the roof"},
        {{2.5f, 12.0f, 5.5f}, 255, "above the roof"},
        {{8.5f, 3.0f, 5.5f}, 255, "in the open columns"},
        {{5.75f, 3.0f, 5.5f}, 64, "a quarter of the way into the open columns"},
        {{-0.5f, 3.0f, 5.5f}, 255, "west of x = 0 the chunk is (-1, 0), open"},
        {{26.0f, 3.0f, -10.0f}, 255, "no light record held"},
    };
    for (const Case& c : cases) {
        const PosedPart part = part_at(1, c.centre, 170 | (9u << 16));
        const std::vector<PosedPart> parts{part};
        const ModelInstances m =
            prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f, 4.0f, 20.0f), std::nullopt,
                                    unit_bounds(), 0, view, 0.0f, {}, &chunks);
        ASSERT_EQ(m.c, 1u) << c.what;
        EXPECT_EQ(m.list[0].tags.x, 170u | (c.light << 16)) << c.what;
        // Without the camera's view every part is kept and stamped all the same.
        const ModelInstances all = prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), std::nullopt,
                                                           unit_bounds(), 0, std::nullopt, 0.0f, {}, &chunks);
        EXPECT_EQ(all.list[0].tags.x, 170u | (c.light << 16)) << c.what;
    }
    // The test itself keeps or drops, lowering the box on a round world before it looks.
    const Frustum planes = frustum_planes(view);
    ActorPose high = actor_pose_of(part_at(1, {0.0f, 40.0f, 0.0f}, 120));
    EXPECT_FALSE(keep_visible_lit(high, planes, glm::vec3(0.0f, 4.0f, 20.0f), 0.0f, unit_bounds(), &chunks));
    EXPECT_EQ(high.tags.x, 120u);
    EXPECT_TRUE(keep_visible_lit(high, planes, glm::vec3(0.0f, 4.0f, 20.0f), 0.2f, unit_bounds(), &chunks));
    EXPECT_EQ(high.tags.x, 120u | (255u << 16));
    // The selection outline glows in full light.
    const ModelInstances outline =
        prepare_model_instances({}, glm::ivec3(2, 3, 5), glm::vec3(0.0f, 4.0f, 20.0f), std::nullopt,
                                unit_bounds(), 0, view, 0.0f, {}, &chunks);
    ASSERT_EQ(outline.c, 12u);
    EXPECT_EQ(outline.list[0].tags.x, 41u | (255u << 16));
}

// A creature or prop part takes the trees' rule: first seen, the coarsest level whose error (at
// the part's scale) is below a pixel; held, coarser only below 0.901 px and finer only past 1.110
// px. A part that moves to another 2 m cell is seen afresh.
TEST(ModelInstances, PartLevelsFollowThePixelRuleWithItsBand) {
    world::set_tree_pixel_angle(world::kDefaultTreePixelAngle);
    models::ShapeLevelSet set;
    set.count = 3;
    set.errors = {0.01f, 0.02f, 0.04f};
    constexpr float scale = 2.0f;
    // The distance at which the first level's error spans `ratio` pixels.
    const auto at_ratio = [&](float ratio) {
        return set.errors[0] * scale / ratio / world::kDefaultTreePixelAngle;
    };
    const glm::vec3 place{10.3f, 64.5f, -7.2f};
    world::TreeLodState state;
    struct Step {
        float ratio;
        uint8_t level;
    };
    const Step steps[] = {
        {0.99f, 1}, {1.10f, 1}, {1.12f, 0}, {0.91f, 0}, {0.89f, 1},
        {0.40f, 2}, {0.22f, 3}, {0.27f, 3}, {0.60f, 1},
    };
    for (const Step& s : steps) {
        auto lock = world::lock_tree_lod_state(state);
        EXPECT_EQ(choose_part_level(state, set, 7, place, scale, at_ratio(s.ratio)), s.level) << s.ratio;
    }
    auto lock = world::lock_tree_lod_state(state);
    // Held at 1.05 px the part stays coarse, also moved within its 2 m cell; seen afresh (another
    // cell, another shape) it is full.
    EXPECT_EQ(choose_part_level(state, set, 7, place, scale, at_ratio(0.89f)), 1);
    lock.unlock();
    lock = world::lock_tree_lod_state(state);
    EXPECT_EQ(choose_part_level(state, set, 7, place, scale, at_ratio(1.05f)), 1);
    // Within its cell (x 10..12) the part keeps its entry.
    EXPECT_EQ(choose_part_level(state, set, 7, place + glm::vec3(1.6f, 0.0f, 0.0f), scale, at_ratio(1.05f)),
              1);
    EXPECT_EQ(choose_part_level(state, set, 7, place + glm::vec3(2.0f, 0.0f, 0.0f), scale, at_ratio(1.05f)),
              0);
    EXPECT_EQ(choose_part_level(state, set, 8, place, scale, at_ratio(1.05f)), 0);
    // A set of one level never goes past it.
    models::ShapeLevelSet one;
    one.count = 1;
    one.errors = {0.01f};
    EXPECT_EQ(choose_part_level(state, one, 9, place, 1.0f, 1.0e6f), 1);
}

// From the camera a leveled part draws the level its distance allows (measured to the nearest
// point of its reach box, 0.85 m nearer than its centre for a unit box); in the near shadow map
// the coarsest whose error at the part's scale stays below a texel. Without a table every part
// keeps its shape.
TEST(ModelInstances, LeveledPartsDrawTheirLevelFromTheCameraAndInTheShadow) {
    world::set_tree_pixel_angle(world::kDefaultTreePixelAngle);
    models::ShapeLevelTable table;
    table.slots.assign(16, 0);
    table.sets.push_back({{10, 11, 12}, {0.05f, 0.1f, 0.2f}, 3});
    table.slots[3] = 1;
    const glm::mat4 view =
        glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 400.0f) *
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // 400 m over 4,000 texels: 0.1 m a texel.
    const glm::mat4 sun = glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f);
    // A pixel per metre of distance: the first level is allowed past 0.05 / p + 0.85 m.
    const float p = world::kDefaultTreePixelAngle;
    struct Case {
        float distance, scale;
        uint16_t camera, shadow;
        float side = 0.0f;  // x of the part
    };
    const Case cases[] = {
        {20.0f, 1.0f, 3, 10},
        {40.0f, 1.0f, 3, 10},
        {40.0f, 1.0f, 10, 10, 22.0f},  // off to the side its box lies 44.5 m away
        {0.05f / p + 0.84f, 1.0f, 3, 10},
        {0.05f / p + 0.9f, 1.0f, 10, 10},
        {0.1f / p + 0.9f, 1.0f, 11, 10},
        {0.2f / p + 0.9f, 1.0f, 12, 10},
        {0.2f / p + 0.9f, 0.4f, 12, 12},  // a small part casts its coarsest level
        {0.05f / p + 0.9f, 2.2f, 3, 3},   // a large one its full shape
    };
    for (const Case& c : cases) {
        PosedPart part = part_at(3, {c.side, 0.0f, -c.distance});
        part.model = glm::scale(part.model, glm::vec3(c.scale));
        const std::vector<PosedPart> parts{part, part_at(4, {c.side, 0.0f, -c.distance})};
        world::TreeLodState state;
        const ModelInstances m =
            prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), sun, unit_bounds(), 4000, view,
                                    0.0f, {}, nullptr, nullptr, {&table, &state});
        ASSERT_EQ(m.c, 2u);
        ASSERT_EQ(m.e - m.d, 2u);
        std::vector<uint32_t> camera, shadow;
        for (uint32_t i = 0; i < m.c; ++i)
            camera.push_back(m.list[i].tags.y);
        for (uint32_t i = m.d; i < m.e; ++i)
            shadow.push_back(m.list[i].tags.y);
        std::sort(camera.begin(), camera.end());
        std::sort(shadow.begin(), shadow.end());
        // The shape without levels keeps its own.
        EXPECT_EQ(camera,
                  (std::vector<uint32_t>{std::min<uint32_t>(c.camera, 4), std::max<uint32_t>(c.camera, 4)}))
            << c.distance << " " << c.scale;
        EXPECT_EQ(shadow,
                  (std::vector<uint32_t>{std::min<uint32_t>(c.shadow, 4), std::max<uint32_t>(c.shadow, 4)}))
            << c.distance << " " << c.scale;
        const ModelInstances plain =
            prepare_model_instances(parts, std::nullopt, glm::vec3(0.0f), sun, unit_bounds(), 4000, view);
        for (const ActorPose& a : plain.list)
            EXPECT_TRUE(a.tags.y == 3 || a.tags.y == 4);
    }
}

}  // namespace
}  // namespace mf::gpu

namespace mf::gpu {
// A model draw takes a vertex step only when one of its instances can be moved by it: each case
// is one instance (surface, sway, first neighbour) on a shape with the given weights.
TEST(ModelInstances, VertexStepsAreTheOnesThatCanMoveAVertex) {
    const glm::mat4 hung = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f, 0.0f));
    glm::mat4 negative_zero(1.0f);
    negative_zero[3][0] = -0.0f;
    // Stretched along x alone: only its first column differs from the identity.
    const glm::mat4 stretched = glm::scale(glm::mat4(1.0f), glm::vec3(1.5f, 1.0f, 1.0f));
    constexpr uint8_t all = shape_weighs_brush | shape_weighs_leaves | shape_weighs_drape;
    struct Case {
        uint32_t material;
        float sway;
        glm::mat4 neighbour;
        uint8_t weights;
        bool foot_down;
        uint32_t steps;
    };
    const Case cases[] = {
        {120, 0.0f, glm::mat4(1.0f), all, false, 0},
        {168, 0.0f, glm::mat4(1.0f), shape_weighs_leaves, false, draw_model_leaves},
        {199 | (3u << 16), 0.0f, glm::mat4(1.0f), shape_weighs_leaves, false, draw_model_leaves},
        {167, 0.0f, glm::mat4(1.0f), all, false, 0},
        {200, 0.0f, glm::mat4(1.0f), all, false, 0},
        {176, 0.0f, glm::mat4(1.0f), shape_weighs_brush | shape_weighs_drape, false, 0},
        {120, 0.25f, glm::mat4(1.0f), 0, false, draw_model_sway},
        {120, -1.0f, glm::mat4(1.0f), all, false, 0},
        {120, 0.0f, glm::mat4(1.0f), shape_weighs_brush, true, draw_model_brush},
        {120, 0.0f, glm::mat4(1.0f), shape_weighs_leaves | shape_weighs_drape, true, 0},
        {120, 0.0f, hung, shape_weighs_drape, false, draw_model_drape},
        {120, 0.0f, stretched, shape_weighs_drape, false, draw_model_drape},
        {120, 0.0f, hung, shape_weighs_brush | shape_weighs_leaves, false, 0},
        {120, 0.0f, negative_zero, all, false, 0},
        {180, 2.0f, hung, all, true, draw_model_steps & ~draw_model_footing},
    };
    for (const Case& c : cases) {
        PosedPart part = part_at(1, {0.0f, 0.0f, 0.0f}, c.material);
        part.sway = c.sway;
        part.neighbours[0] = c.neighbour;
        EXPECT_EQ(model_vertex_steps(actor_pose_of(part), c.weights, c.foot_down), c.steps)
            << "material " << c.material << " sway " << c.sway << " weights " << int(c.weights);
    }
    // A standing tree's part carries its footing record instead of neighbours: it takes the
    // footing step and never the drape, whatever its first matrix holds.
    PosedPart tree_part = part_at(1, {0.0f, 0.0f, 0.0f}, 170);
    tree_part.neighbours[0] = hung;
    tree_part.neighbours[2][3][3] = 4242.0f;
    EXPECT_EQ(model_vertex_steps(actor_pose_of(tree_part), all, false),
              draw_model_footing | draw_model_leaves);
    tree_part.neighbours[2][3][3] = 4241.0f;
    EXPECT_EQ(model_vertex_steps(actor_pose_of(tree_part), all, false), draw_model_drape | draw_model_leaves);
    // A shape's weights are the steps its vertices can take.
    ModelVertex v;
    v.vertex_color = {10, 20, 30, 255};
    EXPECT_EQ(vertex_weights(v), 0);
    v.detail_in = {1, 0};
    EXPECT_EQ(vertex_weights(v), shape_weighs_brush);
    v.detail_in = {0, 65535};
    v.vertex_color[3] = 254;
    EXPECT_EQ(vertex_weights(v), shape_weighs_leaves | shape_weighs_drape);
}

namespace {

struct LateProbe {
    float sort_weight;
    uint16_t draw_group;
    int id;
};

TEST(LateInstances, WeightAndGroupBothDecide) {
    struct Case {
        float weight;
        uint16_t group;
        bool late;
    };
    const Case cases[] = {
        {1.5f, 300, false}, {-2.0f, 300, true}, {2.0f, 200, false}, {2.0f, 168, true},  {2.0f, 199, true},
        {2.0f, 167, false}, {2.0f, 256, true},  {2.0f, 319, true},  {2.0f, 320, false}, {2.0f, 430, true},
        {2.0f, 493, true},  {2.0f, 494, false}, {1.51f, 430, true}, {0.0f, 180, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_late_instance(c.weight, c.group), c.late) << c.weight << " group " << c.group;

    std::vector<LateProbe> list{
        {2.0f, 300, 0}, {0.0f, 300, 1}, {-3.0f, 180, 2}, {2.0f, 10, 3}, {1.6f, 440, 4}};
    put_late_instances_last(list);
    std::vector<int> ids;
    for (const LateProbe& p : list)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 0, 2, 4}));
}

// In a dry frame with a lantern or a block being mined, a part is drawn as quiet ground when no
// lantern box and no mined block meets the box its vertices can reach: a unit part reaches 0.36
// beyond its box (more with sway), the quiet test adds a tenth, the lantern's box 0.01. Only the
// opaque parts drawn whole are ever quiet.
TEST(ModelInstances, APartNoLanternOrMinedBlockReachesIsQuiet) {
    const glm::vec3 camera(0.0f, 4.0f, 20.0f);
    const glm::mat4 view = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f) *
                           glm::lookAt(camera, glm::vec3(0.0f, 4.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    struct Case {
        const char* what;
        glm::vec3 at;
        float sway;
        uint32_t material;
        float tint_w;
        bool lantern;  // a lantern lighting x, y and z from -4 to 4
        glm::vec4 mining;
        uint8_t quiet;
    };
    const glm::vec4 none(0.0f);
    const Case cases[] = {
        {"inside the lantern's box", {0.0f, 4.0f, 0.0f}, 0.0f, 120, 1.0f, true, none, 0},
        {"clear of the box by its reach", {5.0f, 4.0f, 0.0f}, 0.0f, 120, 1.0f, true, none, 1},
        {"its box clear, its reach not", {4.9f, 4.0f, 0.0f}, 0.0f, 120, 1.0f, true, none, 0},
        {"swaying into the box", {5.0f, 4.0f, 0.0f}, 4.0f, 120, 1.0f, true, none, 0},
        {"far beyond the box", {-12.0f, 4.0f, -6.0f}, 0.0f, 120, 1.0f, true, none, 1},
        {"fading on an animated page", {-12.0f, 4.0f, -6.0f}, 0.0f, 170, 2.0f, true, none, 0},
        {"glass", {-12.0f, 4.0f, -6.0f}, 0.0f, 14, 1.0f, true, none, 0},
        {"at the block being mined", {-12.0f, 4.0f, -6.0f}, 0.0f, 120, 1.0f, false, {-12, 4, -6, 0.5f}, 0},
        {"beside the block being mined", {-12.0f, 4.0f, -6.0f}, 0.0f, 120, 1.0f, false, {-9, 4, -6, 0.5f}, 1},
    };
    for (const Case& c : cases) {
        PosedPart part = part_at(1, c.at, c.material, c.tint_w);
        part.sway = c.sway;
        const std::vector<PosedPart> parts{part};
        const ModelInstances m =
            prepare_model_instances(parts, std::nullopt, camera, std::nullopt, unit_bounds(), 0, view);
        ASSERT_EQ(m.c, 1u) << c.what;
        auto block = std::make_unique<Frame>();
        block->eye_time = glm::vec4(camera, 0.0f);
        block->mining = c.mining;
        if (c.lantern) {
            block->tone.w = 1.0f;
            block->lanterns[0] = glm::vec4(0.0f, 4.0f, 0.0f, 1.0f);
            block->lanterns[1] = glm::vec4(-4.0f, -4.0f, -4.0f, 8.0f);
            block->lanterns[2] = glm::vec4(4.0f, 4.0f, 4.0f, 1.0f);
        }
        const std::vector<uint8_t> quiet = quiet_model_parts(*block, m);
        ASSERT_EQ(quiet.size(), 1u) << c.what;
        EXPECT_EQ(quiet[0], c.quiet) << c.what;
    }
    // A list not culled against the camera holds no reach boxes: no part is quiet.
    const std::vector<PosedPart> parts{part_at(1, {-12.0f, 4.0f, -6.0f})};
    const ModelInstances uncut =
        prepare_model_instances(parts, std::nullopt, camera, std::nullopt, unit_bounds());
    EXPECT_TRUE(quiet_model_parts(*std::make_unique<Frame>(), uncut).empty());
}
}  // namespace
}  // namespace mf::gpu
