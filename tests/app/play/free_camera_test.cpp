#include "app/play/free_camera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace mf::app {
namespace {

TEST(FreeCamera, MouseTurnsAndPitchStopsShortOfVertical) {
    FreeCamera camera;
    glm::vec3 d = look_direction(camera);
    EXPECT_NEAR(d.z, -1.0f, 1e-6f);
    // Moving the mouse right turns toward +x; moving it down looks down.
    turn_camera(camera, 100.0f, 100.0f);
    d = look_direction(camera);
    EXPECT_GT(d.x, 0.0f);
    EXPECT_LT(d.y, 0.0f);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    turn_camera(camera, 0.0f, -1.0e6f);
    EXPECT_LT(camera.pitch, 1.5708f);
    EXPECT_GT(look_direction(camera).y, 0.99f);
}

TEST(FreeCamera, FlightIsLevelNormalisedAndBoundedPerFrame) {
    FreeCamera camera;
    camera.pitch = -1.0f;  // looking down does not make forward flight sink
    fly_camera(camera, {.forward = 1.0f, .right = 1.0f}, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 0.0f);
    EXPECT_NEAR(glm::length(camera.position), camera.speed / 60.0f, 1e-5f);

    FreeCamera stalled;
    fly_camera(stalled, {.up = 1.0f, .fast = true}, 30.0f);  // a long stall moves at most a quarter second
    EXPECT_NEAR(stalled.position.y, stalled.speed * 6.0f * 0.25f, 1e-4f);

    FreeCamera still;
    fly_camera(still, {}, 1.0f);
    fly_camera(still, {.forward = 1.0f}, -1.0f);
    EXPECT_EQ(still.position, glm::vec3(0.0f));
}

}  // namespace
}  // namespace mf::app
