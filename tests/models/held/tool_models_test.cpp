#include "models/held/tool_models.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "models/helpers.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

// The arrow's -z axis goes where it points, whatever the direction's length; no usable length
// points it along -z, straight back turns it half round about y.
TEST(ArrowModel, PointsItsMinusZAlongTheDirection) {
    const uint16_t arrow = model_mesh_shape(animated_model("arrow"), "arrow");
    const struct {
        glm::vec3 dir, want;
    } cases[] = {
        {{0, 0, -5}, {0, 0, -1}},     {{0, 0, 3}, {0, 0, 1}},   {{0, 0, 0}, {0, 0, -1}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, -2, 0}, {0, -1, 0}}, {{1e30f, 1e30f, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        const PosedPart p = arrow_model({1, 2, 3}, c.dir);
        EXPECT_NEAR(glm::length(-glm::vec3(p.model[2]) - c.want), 0.0f, 1e-5f) << c.dir.x << " " << c.dir.z;
        EXPECT_NEAR(glm::length(glm::vec3(p.model[0])), 1.0f, 1e-5f);
        EXPECT_EQ(glm::vec3(p.model[3]), glm::vec3(1, 2, 3));
        EXPECT_EQ(p.shape, arrow);
    }
    // Along -z the turn is exactly none; back along +z it is the half turn about y.
    EXPECT_EQ(arrow_model({0, 0, 0}, {0, 0, -5}).model, glm::mat4(1.0f));
    const glm::quat back = arrow_turn({0, 0, 1});
    EXPECT_EQ(back, glm::quat(-4.371139e-8f, 0.0f, -1.0f, 0.0f));
}

TEST(ToolTurns, UseSinglePrecisionAngles) {
    const glm::mat4 q = tool_turn(ToolTurn::QuarterY);
    EXPECT_EQ(q[0], glm::vec4(-4.371139e-8f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(q[2], glm::vec4(1.0f, 0.0f, -4.371139e-8f, 0.0f));
    const glm::mat4 h = tool_turn(ToolTurn::HalfZ);
    EXPECT_EQ(h * glm::vec4(1, 0, 0, 0), glm::vec4(-1.0f, -8.742278e-8f, 0.0f, 0.0f));
    EXPECT_EQ(h * glm::vec4(0, 1, 0, 0), glm::vec4(8.742278e-8f, -1.0f, 0.0f, 0.0f));
    EXPECT_EQ(tool_turn(ToolTurn::None), glm::mat4(1.0f));
}

// The sword check: only a sword part with 3000 indices or more passes; the error names the
// triangles of the mesh.
TEST(SwordReport, NeedsTheSwordsFullMesh) {
    const uint16_t sword = model_mesh_shape(animated_model("sword"), "sword");
    PosedPart other;
    other.shape = uint16_t(sword + 1);
    PosedPart drawn;
    drawn.shape = sword;
    EXPECT_TRUE(is_sword_instance(drawn));
    EXPECT_FALSE(is_sword_instance(other));
    const std::vector<PosedPart> with{other, drawn}, without{other};
    auto small = sword_mesh_report(with, 2999);
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().message(), "Longsword missing: 999 triangles");
    auto full = sword_mesh_report(with, 3000);
    ASSERT_TRUE(full);
    EXPECT_EQ(*full->find("triangles"), base::json::Value(uint64_t{1000}));
    EXPECT_EQ(*full->find("shape"), base::json::Value(uint64_t{sword}));
    EXPECT_EQ(*full->find("model"), base::json::Value("sword"));
    EXPECT_EQ(*full->find("length_m"), base::json::Value(1.28));
    EXPECT_FALSE(sword_mesh_report(without, 3000));
    // The archive's sword is whole; an empty list names its real triangle count.
    const size_t n = shape_atlas().shapes.at(size_t(sword) - 1).indices.size();
    EXPECT_GE(n, 3000u);
    EXPECT_TRUE(sword_mesh_report(with));
    EXPECT_EQ(sword_mesh_report(std::vector<PosedPart>{}).error().message(),
              "Longsword missing: " + std::to_string(n / 3) + " triangles");
}

TEST(ModelMesh, IsTheFirstShapedBoneOrAPanic) {
    Model m;
    m.id = "bare";
    m.first_shape = 7;
    m.bones.push_back({"a", -1, {0, 0, 0}, {0, 0, 0}, std::nullopt});
    EXPECT_EQ(test::panic_message([&] { model_mesh_shape(m, "a tool model has a mesh"); }),
              "a tool model has a mesh");
    m.bones.push_back({"b", 0, {0, 0, 0}, {0, 0, 0}, uint16_t{2}});
    m.bones.push_back({"c", 0, {0, 0, 0}, {0, 0, 0}, uint16_t{0}});
    EXPECT_EQ(model_mesh_shape(m, "x"), 105 + 7 + 2);
}

}  // namespace
}  // namespace mf::models
