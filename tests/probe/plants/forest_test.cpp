#include "probe/plants/forest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "world/gen/trees/tree_layout.h"

namespace mf::probe {
namespace {

world::PlacedTree tree_at(float x, float y, float z, uint32_t uneven = 0) {
    world::PlacedTree t;
    t.x = x;
    t.y = y;
    t.z = z;
    t.footing_value = uneven;
    return t;
}

// The fake gap of a tree: its y, and twice that without drape; a tree at y = 7 has no root.
RootGaps gap_by_height(const world::PlacedTree& t) {
    if (t.y == 7.0f) return {std::nanf(""), std::nanf("")};
    return {t.y * 0.001f, t.y * 0.002f};
}

TEST(ForestScene, TheRootSurveyTakesTheTreesWithinEightyMetres) {
    const std::vector<world::PlacedTree> trees = {tree_at(80.0f, 10.0f, 0.0f, 3),
                                                  tree_at(0.0f, 20.0f, 80.01f), tree_at(-3.0f, 5.0f, 4.0f),
                                                  tree_at(1.0f, 7.0f, 1.0f, 1)};
    const RootSurvey s = survey_roots(trees, {0.0f, 10.0f, 0.0f}, &gap_by_height);
    EXPECT_EQ(s.trees, 3u) << "80 m is in, 80.01 m is out";
    EXPECT_EQ(s.on_uneven_ground, 2u);
    EXPECT_FLOAT_EQ(s.max_gap, 0.010f) << "a root that cannot be measured is ignored";
    EXPECT_FLOAT_EQ(s.max_gap_without_drape, 0.020f);
    const RootSurvey none = survey_roots({}, {0.0f, 0.0f, 0.0f}, &gap_by_height);
    EXPECT_EQ(none.trees, 0u);
    EXPECT_EQ(none.max_gap, -3.4028235e38f);
    EXPECT_EQ(none.sum_gap, 0.0f);
}

TEST(ForestScene, ARootHangingThreeCentimetresFails) {
    struct Case {
        float gap;
        const char* error;
    };
    const Case cases[] = {
        {0.0299f, nullptr},
        {0.03f, "A tree root hangs 0.03 m above the ground near the woodland probe"},
        {0.034f, "A tree root hangs 0.03 m above the ground near the woodland probe"},
        {0.5f, "A tree root hangs 0.50 m above the ground near the woodland probe"},
        {-3.4028235e38f, nullptr},
    };
    for (const Case& c : cases) {
        const Result<void> r = check_root_gap(c.gap);
        if (!c.error) {
            EXPECT_TRUE(r) << c.gap;
            continue;
        }
        ASSERT_FALSE(r) << c.gap;
        EXPECT_EQ(r.error().message(), c.error);
    }
}

int32_t ground_at_4(const void*, int32_t, int32_t) {
    return 4;
}
int32_t ground_at_30(const void*, int32_t, int32_t) {
    return 30;
}

TEST(ForestScene, TheCameraStandsNineMetresFromTheNearestTreeTowardTheSpot) {
    const auto part_at = [](glm::vec3 p) {
        models::PosedPart part;
        part.model = glm::translate(glm::mat4(1.0f), p);
        return part;
    };
    const std::vector<models::PosedPart> trees = {part_at({30, 5, 0}), part_at({10, 6, 0}),
                                                  part_at({-10, 6, 0})};
    const ProbeCamera c = forest_camera(trees, {0.0f, 8.0f, 0.0f}, &ground_at_4, nullptr);
    EXPECT_FLOAT_EQ(c.target[0], 10.0f) << "the first of two equally near trees";
    EXPECT_FLOAT_EQ(c.target[1], 10.5f) << "2.5 above the higher of tree and spot";
    EXPECT_FLOAT_EQ(c.eye[0], 1.0f);
    EXPECT_FLOAT_EQ(c.eye[2], 0.0f);
    EXPECT_FLOAT_EQ(c.eye[1], 10.9f);
    EXPECT_FLOAT_EQ(c.fov, 1.0471976f);
    // High ground under the eye lifts it; a spot straight above the tree looks from +x.
    const ProbeCamera high = forest_camera(std::vector<models::PosedPart>{part_at({2, 3, 2})},
                                           {2.0f, 9.0f, 2.0f}, &ground_at_30, nullptr);
    EXPECT_FLOAT_EQ(high.eye[0], 11.0f);
    EXPECT_FLOAT_EQ(high.eye[2], 2.0f);
    EXPECT_FLOAT_EQ(high.eye[1], 31.7f);
    // Without a tree the spot itself is the focus.
    const ProbeCamera bare = forest_camera({}, {5.0f, 1.0f, 5.0f}, &ground_at_4, nullptr);
    EXPECT_FLOAT_EQ(bare.target[0], 5.0f);
    EXPECT_FLOAT_EQ(bare.eye[0], 14.0f);
}

}  // namespace
}  // namespace mf::probe
