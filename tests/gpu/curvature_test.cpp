#include "gpu/curvature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

namespace mf::gpu {
namespace {

constexpr float moon_radius = 1000.76624f;

// The process-wide state is shared by every test: each one starts from a known world.
class Curvature : public ::testing::Test {
protected:
    void enter(bool moon, uint8_t planet_byte) {
        set_current_world(moon, planet_byte);
        reset_curvature();
    }
    void TearDown() override { enter(false, 0); }
};

float angle_of(const glm::quat& q) {
    return 2.0f * std::acos(std::clamp(std::abs(q.w), 0.0f, 1.0f));
}

TEST_F(Curvature, FlatWorldsHaveNoRotation) {
    struct World {
        bool moon;
        uint8_t planet_byte;
    };
    for (World w : {World{false, 0}, World{false, 6 + 2}, World{false, 5 + 2}}) {
        enter(w.moon, w.planet_byte);
        record_curvature_arrival({500.0f, 50.0f, 0.0f});
        EXPECT_FALSE(world_curvature_rotation()) << int(w.planet_byte);
        EXPECT_FALSE(round_world_point({500.0f, 50.0f, 0.0f}));
        EXPECT_FALSE(round_world_radius());
    }
    enter(false, 4 + 2);
    EXPECT_NEAR(*round_world_radius(), 1000.76624f, 1e-3f);
    enter(false, 0 + 2);
    EXPECT_NEAR(*round_world_radius(), 1398.017f, 1e-3f);
    enter(true, 0 + 2);  // the Moon flag wins
    EXPECT_NEAR(*round_world_radius(), moon_radius, 1e-3f);
}

TEST_F(Curvature, RotationBlendsInWithHeight) {
    enter(true, 0);
    // Long after arrival the orientation has eased to the identity and the pivot is the camera.
    const float d = moon_radius * 0.5f;
    const glm::vec3 dir = glm::normalize(glm::vec3(3.0f, 0.0f, 4.0f));
    ease_curvature(1000.0f, dir * d + glm::vec3(0.0f, 90.0f, 0.0f));
    EXPECT_FALSE(world_curvature_rotation());

    const glm::vec3 high = dir * d + glm::vec3(0.0f, 300.0f, 0.0f);
    ease_curvature(1000.0f, high);
    const auto r = world_curvature_rotation();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pivot, high);
    EXPECT_NEAR(angle_of(r->rotation), 0.5f, 1e-5f);
    const glm::vec3 axis = glm::normalize(glm::vec3(r->rotation.x, r->rotation.y, r->rotation.z));
    EXPECT_NEAR(glm::dot(axis, dir), 0.0f, 1e-5f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-6f);
    // The rotation turns +Y into the local up of the point.
    const glm::vec3 up = r->rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(glm::distance(up, std::sin(0.5f) * dir + glm::vec3(0.0f, std::cos(0.5f), 0.0f)), 0.0f, 1e-5f);

    // Half way up the blend the angle is half (s = 0.5 at t = 0.5).
    const glm::quat mid =
        curvature_local_rotation(dir * d + glm::vec3(0.0f, 180.0f, 0.0f), moon_radius, true);
    EXPECT_NEAR(angle_of(mid), 0.25f, 1e-5f);
}

TEST_F(Curvature, ArrivalStartsAtTheFullRotationAndEasesAway) {
    enter(true, 0);
    const glm::vec3 p(700.0f, 50.0f, -200.0f);
    record_curvature_arrival(p);
    const auto r = world_curvature_rotation();
    ASSERT_TRUE(r);
    const glm::quat full = curvature_local_rotation(p, moon_radius, false);
    EXPECT_NEAR(std::abs(glm::dot(r->rotation, full)), 1.0f, 1e-6f);
    EXPECT_EQ(r->pivot, p);

    // One time constant later about e^-1 of the angle is left.
    ease_curvature(1.1f, p);
    const auto eased = world_curvature_rotation();
    ASSERT_TRUE(eased);
    EXPECT_NEAR(angle_of(eased->rotation), angle_of(full) * std::exp(-1.0f), 1e-4f);
}

TEST_F(Curvature, PointsPlacedOnTheSphere) {
    enter(true, 0);
    const glm::vec3 centre(2600.0f, 6000.0f, -3400.0f);
    auto top = round_world_point({0.0f, 20.0f, 0.0f});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->position, glm::vec4(centre + glm::vec3(0.0f, moon_radius + 20.0f, 0.0f), 1.0f));

    // Far beyond the opposite pole the angle stays at π.
    auto pole = round_world_point({4.0f * moon_radius, 0.0f, 0.0f});
    ASSERT_TRUE(pole);
    EXPECT_NEAR(glm::distance(glm::vec3(pole->position), centre - glm::vec3(0.0f, moon_radius, 0.0f)), 0.0f,
                1e-2f);
    EXPECT_NEAR(angle_of(pole->orientation), std::numbers::pi_v<float>, 1e-3f);

    // A quarter round: on the equator, x away from the centre.
    auto quarter = round_world_point({moon_radius * std::numbers::pi_v<float> / 2.0f, 10.0f, 0.0f});
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(
        glm::distance(glm::vec3(quarter->position), centre + glm::vec3(moon_radius + 10.0f, 0.0f, 0.0f)),
        0.0f, 1e-2f);

    // The easing keeps the camera's place in space; a flat world keeps the camera itself.
    ease_curvature(0.016f, {0.0f, 20.0f, 0.0f});
    EXPECT_NEAR(glm::distance(*curvature_space_position(), glm::vec3(top->position)), 0.0f, 1e-3f);
    enter(false, 0);
    EXPECT_FALSE(curvature_space_position());
    ease_curvature(0.016f, {5.0f, 6.0f, 7.0f});
    EXPECT_EQ(*curvature_space_position(), glm::vec3(5.0f, 6.0f, 7.0f));
}

TEST_F(Curvature, SunSeenFromTheCameraPlace) {
    const glm::vec3 sun = glm::normalize(glm::vec3(0.2f, 0.9f, -0.1f));
    const glm::vec3 camera(moon_radius * 0.5f, 64.0f, 0.0f);
    enter(false, 0);
    EXPECT_EQ(planet_curvature(sun, camera), sun);
    enter(true, 0);
    // Half a radian round the sphere, the zenith in space leans back by half a radian.
    const glm::vec3 zenith = planet_curvature({0.0f, 1.0f, 0.0f}, camera);
    EXPECT_NEAR(glm::distance(zenith, glm::vec3(-std::sin(0.5f), std::cos(0.5f), 0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(planet_curvature(sun, {0.0f, 64.0f, 0.0f}), sun);
}

TEST_F(Curvature, FrameBody) {
    enter(true, 0);
    BodyInputs in;
    in.moon = true;
    in.camera = {0.0f, 30.0f, 0.0f};
    in.foot = glm::vec3(0.0f, 20.0f, 0.0f);
    auto body = frame_body(in);
    EXPECT_EQ(body[0], round_world_point(*in.foot)->position);
    EXPECT_EQ(body[1], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // A round world answers no body near a space point.
    EXPECT_EQ(body_near_point({}, {2600.0f, 6000.0f, -3400.0f}).kind, 255);

    // In space, near planet 1, with that planet latched.
    enter(false, 0);
    const glm::vec3 near_mycora(4000.0f, 28000.0f + 1190.0f + 100.0f, 15000.0f);
    ease_curvature(0.016f, near_mycora);
    in = {};
    in.space = true;
    in.camera = near_mycora;
    in.latched_kind = 1;
    body = frame_body(in);
    EXPECT_EQ(body[0], glm::vec4(4000.0f, 28000.0f, 15000.0f, 1190.0f));
    EXPECT_NEAR(body[1].w, 1290.0f, 1e-2f);
    in.latched_kind = 2;  // another planet latched: nothing
    EXPECT_EQ(frame_body(in)[0], glm::vec4(0.0f));
    in.latched_kind = 1;
    in.hell = true;
    EXPECT_EQ(frame_body(in)[0], glm::vec4(0.0f));
}

}  // namespace
}  // namespace mf::gpu
