// The turn the effect boxes are stood along a direction with: +y onto the direction, the shortest way.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "game/destruction/effect_boxes.h"

namespace mf::game {
namespace {

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

glm::vec3 turned(const glm::mat4& m, glm::vec3 v) {
    return glm::vec3(m * glm::vec4(v, 0.0f));
}

// +y lands on u (to 1e-4: the turn loses digits as u nears straight down), and the axis across both
// stays where it is (no twist about u); straight up is no turn at all, straight down a half turn
// about z.
TEST(EffectBoxTurns, UpOntoTheDirection) {
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    for (const glm::vec3 u :
         {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f),
          glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)), glm::normalize(glm::vec3(-2.0f, -1.0f, 3.0f)),
          glm::normalize(glm::vec3(0.001f, -1.0f, 0.0f))}) {
        SCOPED_TRACE(::testing::Message() << u.x << " " << u.y << " " << u.z);
        const glm::mat4 m = turn_up_onto(u);
        expect_near(turned(m, up), u);
        const glm::vec3 axis = glm::normalize(glm::cross(up, u));
        expect_near(turned(m, axis), axis);
    }
    EXPECT_EQ(turn_up_onto(up), glm::mat4(1.0f));
    const glm::mat4 down = turn_up_onto({0.0f, -1.0f, 0.0f});
    expect_near(turned(down, up), {0.0f, -1.0f, 0.0f});
    expect_near(turned(down, {1.0f, 0.0f, 0.0f}), {-1.0f, 0.0f, 0.0f});
    expect_near(turned(down, {0.0f, 0.0f, 1.0f}), {0.0f, 0.0f, 1.0f});
}

}  // namespace
}  // namespace mf::game
