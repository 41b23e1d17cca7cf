// A craft's frame: heading, frame points, the class's flight figures, hull instances from model
// matrices, and the first clear spot around a craft.
#include "game/spacecraft/layout/craft_frame.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace mf::game {
namespace {
namespace craft_frame_cases {

glm::quat yawed(float yaw) {
    // Forward (sin yaw, -cos yaw) as for the player: a turn of -yaw about +y.
    return glm::angleAxis(-yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST(CraftFrame, HeadingAndFramePoints) {
    for (const float yaw : {0.0f, 0.5f, -1.2f, 3.0f, -3.0f}) {
        EXPECT_NEAR(craft_heading(yawed(yaw)), yaw, 1e-5f) << yaw;
        const glm::vec3 nose = craft_point_to_world({10, 20, 30}, yawed(yaw), {0, 0, -2});
        EXPECT_NEAR(nose.x, 10.0f + 2.0f * std::sin(yaw), 1e-5f);
        EXPECT_NEAR(nose.z, 30.0f - 2.0f * std::cos(yaw), 1e-5f);
        EXPECT_FLOAT_EQ(nose.y, 20.0f);
    }
    // A pitched craft keeps the heading of its nose's ground track.
    const glm::quat pitched = yawed(0.7f) * glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
    EXPECT_NEAR(craft_heading(pitched), 0.7f, 1e-5f);
}

TEST(CraftFrame, ClassParameters) {
    struct Case {
        CraftClass c;
        float size;
        float a, d, chase_height, inertia;
        uint8_t lands;
    };
    for (const Case k :
         {Case{CraftClass::Fighter, 5.0f, 220, 2.2f, 6.0f, 1.0f, 1},
          Case{CraftClass::Fighter, 900.0f, 220, 2.2f, 6.0f, 1.0f, 0},
          Case{CraftClass::Racer, 8.0f, 260, 2.6f, 6.0f, 1.0f, 1},
          Case{CraftClass::Shuttle, 100.0f, 140, 0.9f, 7.0f, 2.1f, 1},
          Case{CraftClass::Shuttle, 360.5f, 140, 0.9f, 0.3f * std::sqrt(360.5f) + 4.0f,
               360.5f / 200.0f + 1.6f, 0},
          Case{CraftClass::Carrier, 40.0f, 110, 0.08f, 0.3f * std::sqrt(40.0f) + 4.0f, 1.8f, 0},
          Case{CraftClass::Mothership, 160.0f, 90, 0.035f, 0.3f * std::sqrt(160.0f) + 4.0f, 2.4f, 0},
          Case{CraftClass::Science, 36.0f, 150, 0.45f, 5.8f, 1.78f, 1}}) {
        const CraftParameters p = craft_parameters(k.c, k.size, 12.0f);
        EXPECT_FLOAT_EQ(p.top_speed, k.a);
        EXPECT_FLOAT_EQ(p.turn_rate, k.d);
        EXPECT_FLOAT_EQ(p.roll_rate, 0.8f * k.d);
        EXPECT_FLOAT_EQ(p.yaw_rate, 1.6f * k.d);
        EXPECT_NEAR(p.chase_height, k.chase_height, 1e-4f) << k.size;
        EXPECT_NEAR(p.inertia, k.inertia, 1e-4f) << k.size;
        EXPECT_EQ(p.lands, k.lands) << k.size;
        EXPECT_FLOAT_EQ(p.chase_back, 1.25f * k.size + 9.0f);
        EXPECT_FLOAT_EQ(p.reach, 0.6f * 12.0f + 0.32f * k.size + 3.0f);
        const bool small = k.c == CraftClass::Fighter || k.c == CraftClass::Racer;
        EXPECT_FLOAT_EQ(p.handling_a, small ? 2.2f : 1.8f);
        EXPECT_FLOAT_EQ(p.handling_b, small ? 6.0f : 10.0f);
    }
    const CraftParameters bomber = craft_parameters(CraftClass::Bomber, 14.0f, 3.0f);
    EXPECT_FLOAT_EQ(bomber.thrust, 95.0f);
    EXPECT_FLOAT_EQ(bomber.turn, 35.0f);
    // The size term holds at 0.6 below about 5.3 m.
    EXPECT_FLOAT_EQ(craft_parameters(CraftClass::Fighter, 5.0f, 1.0f).size_factor, 0.6f);
    EXPECT_NEAR(craft_parameters(CraftClass::Fighter, 20.0f, 1.0f).size_factor, std::pow(2.0f, 0.8f), 1e-5f);
}

// The instance keeps the shape's groups and carries the matrix's rotation (its scale and a
// mirror taken out) and translation.
TEST(CraftFrame, HullInstanceFromAModelMatrix) {
    for (const glm::vec3 axis : {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0.3f, -0.8f, 0.5f)})
        for (const float angle : {0.0f, 0.9f, 2.5f, 3.1f}) {
            const glm::quat q = glm::angleAxis(angle, glm::normalize(axis));
            const glm::mat4 m =
                glm::scale(glm::translate(glm::mat4(1.0f), {4, -5, 6}) * glm::mat4_cast(q), {2, 3, 0.5f});
            const HullInstance h = instance_from_matrix(m, kBoatHullShape);
            EXPECT_TRUE(std::equal(kBoatHullShape.begin(), kBoatHullShape.begin() + 16, h.begin()));
            EXPECT_TRUE(std::equal(kBoatHullShape.begin() + 16, kBoatHullShape.end(), h.begin() + 23));
            const glm::quat got = instance_rotation(h);
            EXPECT_NEAR(std::abs(glm::dot(got, q)), 1.0f, 1e-5f) << angle;
            EXPECT_EQ(instance_translation(h), glm::vec3(4, -5, 6));
        }
    EXPECT_FLOAT_EQ(kBoatHullShape[18], -1.846f);
}

TEST(CraftFrame, FirstClearSpotInListOrder) {
    const std::vector<glm::vec3> offsets = {{0, 0, -5}, {3, 0, 0}, {-3, 0, 0}};
    const glm::quat quarter = yawed(1.5707964f);  // nose toward +x
    std::vector<glm::vec3> tried;
    const auto spot = first_clear_spot(offsets, {100, 10, 0}, quarter, [&](glm::vec3 p) {
        tried.push_back(p);
        return p.z > 1.0f;
    });
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->first, offsets[1]);
    EXPECT_NEAR(spot->second.x, 100.0f, 1e-4f);
    EXPECT_NEAR(spot->second.z, 3.0f, 1e-4f);
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_NEAR(tried[0].x, 105.0f, 1e-4f) << "the nose offset turned with the craft";
    EXPECT_FALSE(first_clear_spot(offsets, {}, quarter, [](glm::vec3) { return false; }));
    EXPECT_FALSE(first_clear_spot({}, {}, quarter, [](glm::vec3) { return true; }));
}

}  // namespace craft_frame_cases
}  // namespace
}  // namespace mf::game
