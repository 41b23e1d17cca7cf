#include "world/mesh/fixture_instances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using mf::world::InstanceLight;
using mf::world::ShapeInstance;

ShapeInstance instance(uint32_t kind, float level, const glm::vec3& y_axis, uint16_t shape = 0) {
    ShapeInstance i;
    i.kind = kind;
    i.shape = shape;
    i.params = {1.0f, 1.0f, 1.0f, level};
    i.transform[1] = glm::vec4(y_axis, 0.0f);
    i.transform[3] = glm::vec4(1.0f, 2.0f, 3.0f, 1.0f);
    return i;
}

TEST(InstanceLight, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint16_t lantern = mf::world::fixture_shape(mf::world::kHeldLanternShape);
    const uint16_t torch = mf::world::fixture_shape(mf::world::kTorchShape);
    const glm::vec3 o(1.0f, 2.0f, 3.0f);
    struct Case {
        ShapeInstance in;
        uint8_t kind;
        glm::vec3 at;
    };
    const Case cases[] = {
        // Flames light 0.22 of their height below their centre; embers never; level 4+ at the origin.
        {instance(37, 0.0f, {0, 0.36f, 0}), 1, o - glm::vec3(0, 0.22f * 0.36f, 0)},
        {instance(37, 0.999f, {0, 0, 2.0f}), 1, o - glm::vec3(0, 0.44f, 0)},
        {instance(37, 1.0f, {0, 1, 0}), 0, {}},
        {instance(37, 2.5f, {0, 1, 0}), 0, {}},
        {instance(37, 3.999f, {0, 1, 0}), 0, {}},
        {instance(37, 4.0f, {0, 1, 0}), 4, o},
        {instance(37, nan, {0, 1, 0}), 0, {}},
        {instance(26, 0.0f, {0, 1, 0}), 4, o},
        {instance(84, 0.0f, {0, 2, 0}), 3, o - glm::vec3(0, 0.552f, 0)},
        {instance(255, 0.0f, {0, 0.48f, 0}, lantern), 3, o + glm::vec3(0, 0.24f * 0.48f, 0)},
        {instance(255, 0.0f, {0, 0.48f, 0}, torch), 0, {}},
        {instance(255, 0.0f, {0, 0.48f, 0}, uint16_t(lantern + 1)), 0, {}},
        {instance(401, 0.0f, {0, 1, 0}), 5, o + glm::vec3(0, 0.35f, 0)},
        {instance(407, 0.0f, {0, 2, 0}), 5, o + glm::vec3(0, 0.7f, 0)},
        {instance(402, 0.0f, {0, 1, 0}), 0, {}},
        {instance(41, 6.0f, {0, 1, 0}), 6, o},
        {instance(41, 11.4f, {0, 1, 0}), 11, o},
        {instance(41, 5.4f, {0, 1, 0}), 0, {}},
        {instance(41, 11.5f, {0, 1, 0}), 0, {}},
        {instance(41, nan, {0, 1, 0}), 0, {}},
        {instance(0, 0.0f, {0, 1, 0}), 0, {}},
        {instance(7, 0.0f, {0, 1, 0}), 0, {}},
    };
    for (const Case& c : cases) {
        const InstanceLight l = mf::world::instance_light(c.in);
        EXPECT_EQ(l.kind, c.kind) << "kind " << c.in.kind << " level " << c.in.params.w;
        if (c.kind == 0) continue;
        EXPECT_NEAR(l.position.x, c.at.x, 1e-6f);
        EXPECT_NEAR(l.position.y, c.at.y, 1e-6f) << "kind " << c.in.kind;
        EXPECT_NEAR(l.position.z, c.at.z, 1e-6f);
    }
}

TEST(FlameInstances, AFlameLightsAndItsEmbersAndSmokeDoNot) {
    for (float t : {0.0f, 0.7f, 13.25f}) {
        std::vector<ShapeInstance> list;
        const glm::vec3 point(4.0f, 10.0f, -2.0f);
        mf::world::push_flame(point, 0.37f, 2.0f, t, true, list);
        ASSERT_EQ(list.size(), 8u);  // flame, four embers, three puffs
        const InstanceLight flame = mf::world::instance_light(list[0]);
        EXPECT_EQ(flame.kind, 1);
        EXPECT_NEAR(flame.position.y, point.y + 0.16f - 0.22f * 0.72f, 1e-5f);
        for (size_t i = 1; i < 5; ++i) {
            EXPECT_EQ(list[i].kind, 37u);
            EXPECT_GE(list[i].params.w, 2.0f);
            EXPECT_LT(list[i].params.w, 3.0f);
            EXPECT_EQ(mf::world::instance_light(list[i]).kind, 0);
        }
        for (size_t i = 5; i < 8; ++i) {
            EXPECT_EQ(list[i].kind, 0u);
            EXPECT_EQ(list[i].params, glm::vec4(0.085f, 0.08f, 0.076f, 1.0f));
            EXPECT_GT(list[i].transform[3].y, point.y);  // smoke rises
        }
    }
    std::vector<ShapeInstance> bare;
    mf::world::push_flame({0, 0, 0}, 1.7f, 1.0f, 0.0f, false, bare);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].params.w, 0.999f);  // the flicker is clamped below 1: it still lights
    EXPECT_EQ(mf::world::instance_light(bare[0]).kind, 1);
}

TEST(FlameInstances, FlickerDependsOnlyOnTheCell) {
    EXPECT_EQ(mf::world::position_flicker(3, 64, -7), mf::world::position_flicker(3, 64, -7));
    bool differs = false;
    for (int32_t x = -50; x < 50; ++x) {
        const float f = mf::world::position_flicker(x, 64, x * 3);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        differs = differs || f != mf::world::position_flicker(0, 64, 0);
    }
    EXPECT_TRUE(differs);

    // Held torches whose flames fall in the same cell flicker alike.
    std::vector<ShapeInstance> a, b;
    glm::mat4 at(1.0f);
    at[3] = glm::vec4(10.2f, 5.0f, 3.3f, 1.0f);
    mf::world::push_held_torch(at, 0.0f, a);
    at[3] = glm::vec4(10.7f, 5.1f, 3.9f, 1.0f);
    mf::world::push_held_torch(at, 0.0f, b);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[1].params.w, b[1].params.w);
}

TEST(HeldFixtures, TorchAndLanternShapesAndLightPoints) {
    std::vector<ShapeInstance> list;
    glm::mat4 hand(0.5f);
    hand[3] = glm::vec4(1.0f, 20.0f, 1.0f, 1.0f);
    mf::world::push_held_torch(hand, 2.0f, list);
    EXPECT_EQ(list[0].shape, mf::world::fixture_shape(mf::world::kTorchShape));
    EXPECT_FLOAT_EQ(list[0].transform[3].y, 20.0f - 0.22f * 0.5f);
    EXPECT_EQ(mf::world::instance_light(list[0]).kind, 0);
    // The flame sits 0.7 up the torch's y axis; its light 0.22 of its own height below its centre.
    const InstanceLight flame = mf::world::instance_light(list[1]);
    EXPECT_EQ(flame.kind, 1);
    EXPECT_NEAR(flame.position.y, 20.0f - 0.11f + 0.35f + 0.08f * 0.85f - 0.22f * 0.36f * 0.85f, 1e-5f);

    list.clear();
    const glm::vec3 point =
        mf::world::push_held_lantern({2.0f, 30.0f, 2.0f}, glm::quat(1, 0, 0, 0), 0.0f, 0.0f, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].shape, mf::world::fixture_shape(mf::world::kHeldLanternShape));
    EXPECT_NEAR(point.y, 30.0f - 0.36f + 0.24f * 0.48f, 1e-5f);
    const InstanceLight lit = mf::world::instance_light(list[0]);
    EXPECT_EQ(lit.kind, 3);
    EXPECT_NEAR(glm::distance(lit.position, point), 0.0f, 1e-6f);
    // A swing moves the light with the lantern.
    const glm::vec3 swung =
        mf::world::push_held_lantern({2.0f, 30.0f, 2.0f}, glm::quat(1, 0, 0, 0), 0.4f, 0.0f, list);
    EXPECT_NEAR(glm::distance(mf::world::instance_light(list.back()).position, swung), 0.0f, 1e-6f);
    EXPECT_GT(glm::distance(swung, point), 0.01f);
}

TEST(HeldFixtures, DrawnPartsShineByThemselvesOrKeepTheirShape) {
    std::vector<ShapeInstance> list;
    mf::world::push_flame({0, 0, 0}, 0.5f, 1.0f, 0.0f, true, list);
    for (const ShapeInstance& i : list) {
        const auto part = mf::world::instance_part(i);
        EXPECT_EQ(part.shape, 0);
        EXPECT_EQ(part.packed_material, mf::world::kFlameSurface);
    }
    ShapeInstance lantern;
    lantern.shape = mf::world::fixture_shape(mf::world::kHeldLanternShape);
    const auto part = mf::world::instance_part(lantern);
    EXPECT_EQ(part.shape, lantern.shape);
    EXPECT_EQ(part.packed_material, mf::world::kShapeSurface);
}

TEST(HeldFixtures, AHandFixtureLightsNearTheEyeWhicheverWayItLooks) {
    using mf::world::HeldFixture;
    const glm::vec3 eye(4.0f, 70.0f, -9.0f);
    struct Case {
        HeldFixture fixture;
        glm::vec3 look;
        uint8_t light;
    };
    const Case cases[] = {
        {HeldFixture::Torch, {0, 0, -1}, 1},        {HeldFixture::Torch, {1, 0, 0}, 1},
        {HeldFixture::Torch, {0, -1, 0}, 1},        {HeldFixture::Lantern, {0, 0, -1}, 3},
        {HeldFixture::Lantern, {0.6f, 0.8f, 0}, 3}, {HeldFixture::Lantern, {0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        std::vector<ShapeInstance> list;
        mf::world::push_held_fixture(c.fixture, eye, c.look, 3.5f, list);
        ASSERT_FALSE(list.empty());
        InstanceLight first;
        for (const ShapeInstance& i : list) {
            const InstanceLight l = mf::world::instance_light(i);
            if (l.kind != 0 && first.kind == 0) first = l;
        }
        EXPECT_EQ(first.kind, c.light);
        // In front of the eye, within arm's reach.
        EXPECT_LT(glm::distance(first.position, eye), 1.8f);
        const glm::vec3 ahead = glm::length(c.look) > 0.0f ? glm::normalize(c.look) : glm::vec3(0, 0, -1);
        if (glm::length(c.look) > 0.0f) EXPECT_GT(glm::dot(first.position - eye, ahead), 0.2f);
    }
    std::vector<ShapeInstance> none;
    mf::world::push_held_fixture(HeldFixture::None, eye, {0, 0, -1}, 0.0f, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
