#include "gpu/sky/curvature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"

namespace mf::gpu {
namespace {

constexpr float moon_radius = 1000.76624f;

// A fresh curvature state on the world of the Moon flag and planet byte.
CurvatureState enter(bool moon, uint8_t planet_byte) {
    return CurvatureState{.world = round_world_of(moon, planet_byte)};
}

float angle_of(const glm::quat& q) {
    return 2.0f * std::acos(std::clamp(std::abs(q.w), 0.0f, 1.0f));
}

TEST(Curvature, FlatWorldsHaveNoRotation) {
    struct World {
        bool moon;
        uint8_t planet_byte;
    };
    for (World w : {World{false, 0}, World{false, 6 + 2}, World{false, 5 + 2}}) {
        CurvatureState c = enter(w.moon, w.planet_byte);
        record_curvature_arrival(c, {500.0f, 50.0f, 0.0f});
        EXPECT_FALSE(world_curvature_rotation(c)) << int(w.planet_byte);
        EXPECT_FALSE(round_world_point(c.world, {500.0f, 50.0f, 0.0f}));
        EXPECT_FALSE(c.world);
    }
    EXPECT_NEAR(round_world_radius(*round_world_of(false, 4 + 2)), 1000.76624f, 1e-3f);
    EXPECT_NEAR(round_world_radius(*round_world_of(false, 0 + 2)), 1398.017f, 1e-3f);
    // The Moon flag wins.
    EXPECT_NEAR(round_world_radius(*round_world_of(true, 0 + 2)), moon_radius, 1e-3f);
    // By world kind: planet kinds 0–4 and the Moon are round, kinds 5–7 and the overworlds flat.
    EXPECT_NEAR(round_world_radius(*round_world_of_kind(0)), 1398.017f, 1e-3f);
    EXPECT_NEAR(round_world_radius(*round_world_of_kind(4)), 1000.76624f, 1e-3f);
    EXPECT_EQ(round_world_of_kind(11)->centre, glm::vec3(2600.0f, 6000.0f, -3400.0f));
    for (uint8_t kind : {5, 7, 8, 9, 10})
        EXPECT_FALSE(round_world_of_kind(kind)) << int(kind);
}

TEST(Curvature, RotationBlendsInWithHeight) {
    CurvatureState c = enter(true, 0);
    // Long after arrival the orientation has eased to the identity and the pivot is the camera.
    const float d = moon_radius * 0.5f;
    const glm::vec3 dir = glm::normalize(glm::vec3(3.0f, 0.0f, 4.0f));
    ease_curvature(c, 1000.0f, dir * d + glm::vec3(0.0f, 90.0f, 0.0f));
    EXPECT_FALSE(world_curvature_rotation(c));

    const glm::vec3 high = dir * d + glm::vec3(0.0f, 300.0f, 0.0f);
    ease_curvature(c, 1000.0f, high);
    const auto r = world_curvature_rotation(c);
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

TEST(Curvature, ArrivalStartsAtTheFullRotationAndEasesAway) {
    CurvatureState c = enter(true, 0);
    const glm::vec3 p(700.0f, 50.0f, -200.0f);
    record_curvature_arrival(c, p);
    const auto r = world_curvature_rotation(c);
    ASSERT_TRUE(r);
    const glm::quat full = curvature_local_rotation(p, moon_radius, false);
    EXPECT_NEAR(std::abs(glm::dot(r->rotation, full)), 1.0f, 1e-6f);
    EXPECT_EQ(r->pivot, p);

    // One time constant later about e^-1 of the angle is left.
    ease_curvature(c, 1.1f, p);
    const auto eased = world_curvature_rotation(c);
    ASSERT_TRUE(eased);
    EXPECT_NEAR(angle_of(eased->rotation), angle_of(full) * std::exp(-1.0f), 1e-4f);
}

TEST(Curvature, PointsPlacedOnTheSphere) {
    CurvatureState c = enter(true, 0);
    const glm::vec3 centre(2600.0f, 6000.0f, -3400.0f);
    auto top = round_world_point(c.world, {0.0f, 20.0f, 0.0f});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->position, glm::vec4(centre + glm::vec3(0.0f, moon_radius + 20.0f, 0.0f), 1.0f));

    // Far beyond the opposite pole the angle stays at π.
    auto pole = round_world_point(c.world, {4.0f * moon_radius, 0.0f, 0.0f});
    ASSERT_TRUE(pole);
    EXPECT_NEAR(glm::distance(glm::vec3(pole->position), centre - glm::vec3(0.0f, moon_radius, 0.0f)), 0.0f,
                1e-2f);
    EXPECT_NEAR(angle_of(pole->orientation), base::kPi, 1e-3f);

    // A quarter round: on the equator, x away from the centre.
    auto quarter = round_world_point(c.world, {moon_radius * base::kHalfPi, 10.0f, 0.0f});
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(
        glm::distance(glm::vec3(quarter->position), centre + glm::vec3(moon_radius + 10.0f, 0.0f, 0.0f)),
        0.0f, 1e-2f);

    // The easing keeps the camera's place in space; a flat world keeps the camera itself.
    ease_curvature(c, 0.016f, {0.0f, 20.0f, 0.0f});
    EXPECT_NEAR(glm::distance(*curvature_space_position(c), glm::vec3(top->position)), 0.0f, 1e-3f);
    CurvatureState flat = enter(false, 0);
    EXPECT_FALSE(curvature_space_position(flat));
    ease_curvature(flat, 0.016f, {5.0f, 6.0f, 7.0f});
    EXPECT_EQ(*curvature_space_position(flat), glm::vec3(5.0f, 6.0f, 7.0f));
}

TEST(Curvature, SunSeenFromTheCameraPlace) {
    const glm::vec3 sun = glm::normalize(glm::vec3(0.2f, 0.9f, -0.1f));
    const glm::vec3 camera(moon_radius * 0.5f, 64.0f, 0.0f);
    EXPECT_EQ(planet_curvature(std::nullopt, sun, camera), sun);
    const auto moon = round_world_of(true, 0);
    // Half a radian round the sphere, the zenith in space leans back by half a radian.
    const glm::vec3 zenith = planet_curvature(moon, {0.0f, 1.0f, 0.0f}, camera);
    EXPECT_NEAR(glm::distance(zenith, glm::vec3(-std::sin(0.5f), std::cos(0.5f), 0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(planet_curvature(moon, sun, {0.0f, 64.0f, 0.0f}), sun);
}

// A body's surface seen from near its sphere: the anchor picks the surface point, the eye is
// placed in the flat frame there, and the id packs the period and the place.
TEST(Curvature, BodyDirection) {
    const float pi = base::kPi;
    const BodySphere dunmar{{9000.0f, 21000.0f, -15000.0f}, 6912.0f / (2.0f * pi), 6912, 3};
    const float r = dunmar.radius;
    struct Case {
        const char* name;
        glm::vec3 anchor;  // relative to the centre
        glm::vec3 eye;     // relative to the centre
        glm::vec3 position;
        glm::quat rotation;
    };
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"above the pole", {0.0f, r + 50.0f, 0.0f}, {0.0f, r + 50.0f, 0.0f}, {0.0f, 50.0f, 0.0f}, identity},
        {"eye beside the anchor",
         {0.0f, r + 50.0f, 0.0f},
         {3.0f, r + 40.0f, -2.0f},
         {3.0f, 40.0f, -2.0f},
         identity},
        // A quarter round: the surface point a quarter period along +x, the rotation turns +Y into +X.
        {"on the equator",
         {r + 10.0f, 0.0f, 0.0f},
         {r + 10.0f, 0.0f, 0.0f},
         {pi * r / 2.0f, 10.0f, 0.0f},
         glm::normalize(glm::quat(1.0f, 0.0f, 0.0f, -1.0f))},
        {"under the south pole",
         {0.0f, -r - 5.0f, 0.0f},
         {0.0f, -r - 5.0f, 0.0f},
         {pi * r, 5.0f, 0.0f},
         glm::quat(0.0f, 0.0f, 0.0f, 1.0f)},
        {"at the centre", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -r, 0.0f}, identity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BodyView v = body_direction(dunmar, dunmar.centre + c.anchor, dunmar.centre + c.eye);
        EXPECT_NEAR(glm::distance(v.position, c.position), 0.0f, 0.02f)
            << v.position.x << " " << v.position.y << " " << v.position.z;
        EXPECT_NEAR(std::abs(glm::dot(v.rotation, c.rotation)), 1.0f, 1e-5f);
        EXPECT_EQ(v.packed_id, 269056.0f);
    }
    // The Moon's id is its period alone.
    const BodySphere moon{{2600.0f, 6000.0f, -3400.0f}, 6288.0f / (2.0f * pi), 6288, 10};
    EXPECT_EQ(body_direction(moon, moon.centre + glm::vec3(0.0f, 2000.0f, 0.0f), moon.centre).packed_id,
              6288.0f);
    // While the probe switch is on, only the id changes: it comes negated.
    const BodyView plain =
        body_direction(dunmar, dunmar.centre + glm::vec3(300.0f, 1400.0f, 0.0f), dunmar.centre);
    set_probe_switch(true);
    const BodyView probed =
        body_direction(dunmar, dunmar.centre + glm::vec3(300.0f, 1400.0f, 0.0f), dunmar.centre);
    set_probe_switch(false);
    EXPECT_EQ(probed.packed_id, -269056.0f);
    EXPECT_EQ(probed.position, plain.position);
    EXPECT_EQ(probed.rotation, plain.rotation);
    EXPECT_EQ(body_direction(moon, moon.centre + glm::vec3(0.0f, 2000.0f, 0.0f), moon.centre).packed_id,
              6288.0f);
}

TEST(Curvature, FrameBody) {
    const CurvatureState moon = enter(true, 0);
    BodyInputs in;
    in.moon = true;
    in.camera = {0.0f, 30.0f, 0.0f};
    in.foot = glm::vec3(0.0f, 20.0f, 0.0f);
    auto body = frame_body(in, moon);
    EXPECT_EQ(body[0], round_world_point(moon.world, *in.foot)->position);
    EXPECT_EQ(body[1], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // A round world answers no body near a space point.
    EXPECT_EQ(body_near_point(moon.world, {}, {2600.0f, 6000.0f, -3400.0f}).kind, 255);

    // In space, near planet 1, with that planet latched.
    CurvatureState flat = enter(false, 0);
    const glm::vec3 near_mycora(4000.0f, 28000.0f + 1190.0f + 100.0f, 15000.0f);
    in = {};
    in.space = true;
    in.camera = near_mycora;
    in.latched_kind = 1;
    // Before the first easing there is no space position, so no body.
    EXPECT_EQ(frame_body(in, flat)[0], glm::vec4(0.0f));
    ease_curvature(flat, 0.016f, near_mycora);
    body = frame_body(in, flat);
    EXPECT_EQ(body[0], glm::vec4(4000.0f, 28000.0f, 15000.0f, 1190.0f));
    // Straight above the planet's pole its surface is not turned.
    EXPECT_EQ(body[1], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // Beside it, the rotation is the one of the surface under the viewer.
    const glm::vec3 beside(4000.0f + 1500.0f, 28000.0f, 15000.0f);
    ease_curvature(flat, 0.016f, beside);
    in.camera = beside;
    body = frame_body(in, flat);
    const glm::quat q =
        body_direction({{4000.0f, 28000.0f, 15000.0f}, 7248.0f / base::kTwoPi, 7248, 1}, beside, beside)
            .rotation;
    EXPECT_EQ(body[1], glm::vec4(q.x, q.y, q.z, q.w));
    EXPECT_NEAR(glm::angle(q), base::kHalfPi, 1e-5f);
    in.latched_kind = 2;  // another planet latched: nothing
    EXPECT_EQ(frame_body(in, flat)[0], glm::vec4(0.0f));
    in.latched_kind = 1;
    in.hell = true;
    EXPECT_EQ(frame_body(in, flat)[0], glm::vec4(0.0f));
}

}  // namespace
}  // namespace mf::gpu
