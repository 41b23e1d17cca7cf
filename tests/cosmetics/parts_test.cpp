// Hat and back boxes: where they sit on a bone, their colours and how the parts move.
#include "cosmetics/parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace mf::cosmetics {
namespace {

glm::vec3 origin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

TEST(CosmeticParts, ColoursReadAsLinearRgbOrWhite) {
    const struct {
        const char* text;
        glm::vec3 rgb;
    } cases[] = {
        {"#ff0000", {1, 0, 0}}, {"##00ff00", {0, 1, 0}},
        {"+0000ff", {0, 0, 1}}, {"#fg0000", {1, 1, 1}},
        {"", {1, 1, 1}},        {"#", {1, 1, 1}},
        {"#-10000", {1, 1, 1}}, {"#808080", glm::vec3(std::pow(128.0f / 255.0f, 2.2f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const glm::vec3 got = cube_colour(c.text);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.rgb[i], 1e-5f);
    }
}

TEST(CosmeticParts, PartSpaceSitsOnTheBoneShape) {
    const glm::mat4 bone = glm::translate(glm::mat4(1.0f), {10, 20, 30});
    // A head 0.5 wide and 0.3 deep: eight units across the average of width and depth.
    const glm::mat4 head = part_space(bone, true, {0.1f, 1.5f, 0.0f}, {0.25f, 0.25f, 0.15f});
    EXPECT_NEAR(glm::distance(origin(head), glm::vec3(10.1f, 21.75f, 30.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(head[0][0], 0.4f / 8.0f, 1e-6f);
    // A torso: y 0 at the bottom of its shape, z 0 on its +Z face, eight units across its width.
    const glm::mat4 torso = part_space(bone, false, {0.0f, 1.0f, 0.0f}, {0.2f, 0.3f, 0.1f});
    EXPECT_NEAR(glm::distance(origin(torso), glm::vec3(10.0f, 20.7f, 30.1f)), 0.0f, 1e-5f);
    EXPECT_NEAR(torso[1][1], 0.05f, 1e-6f);

    // The red cap's first cube spans −4.5..4.5: 9/8 of the head's average width.
    Attached cap{"head", {{"fixe", {0, 0, 0}, {{-4.5f, 0, -4.5f, 4.5f, 3, 4.5f, "#d62e2e", 0}}}}};
    std::vector<CosmeticBox> out;
    ASSERT_EQ(attached_boxes(cap, head, part_motion(0, 0), out), 1u);
    EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[0])), 0.4f * 9.0f / 8.0f, 1e-5f);
    EXPECT_EQ(out[0].material, 0u);
}

TEST(CosmeticParts, BoxesAreNeverFlatAndGlowBrightens) {
    const PartMotion m = part_motion(0.7f, 0.0f);
    Attached item{"torso",
                  {{"fixe", {0, 0, 0}, {{1, 0, 0, 1, 2, 3, "#ffffff", 0}}},
                   {"flamme", {0, 0, 0}, {{0, 0, 0, 1, 1, 1, "#ff0000", 2}}},
                   {"fixe", {0, 0, 0}, {{0, 0, 0, 1, 1, 1, "#ff0000", 2}}}}};
    std::vector<CosmeticBox> out;
    ASSERT_EQ(attached_boxes(item, glm::mat4(1.0f), m, out), 3u);
    EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[0])), 0.05f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[2])), 3.0f, 1e-5f);
    EXPECT_NEAR(m.flame_glow, 0.85f + 0.3f * m.flame_scale.y, 1e-6f);
    EXPECT_NEAR(out[1].colour.r, 2.0f * m.flame_glow, 1e-5f);
    EXPECT_EQ(out[1].material, kGlowMaterial);
    EXPECT_NEAR(out[2].colour.r, 2.0f, 1e-5f);  // glow outside a flame part is not scaled further
    EXPECT_EQ(out[2].colour.a, 1.0f);
}

TEST(CosmeticParts, MotionsFollowTimeAndSpeed) {
    AvatarSample s;
    s.velocity = {3, 9, 4};
    EXPECT_FLOAT_EQ(speed_factor(s), 5.0f / 6.0f);
    s.velocity = {0, 0, 12};
    EXPECT_FLOAT_EQ(speed_factor(s), 1.0f);
    for (float t : {0.0f, 0.3f, 1.7f, 9.1f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(part_motion(t, 0).cape, -0.18f, 0.05f + 1e-6f);
        EXPECT_NEAR(part_motion(t, 1).cape, -1.13f, 0.05f + 1e-6f);
        EXPECT_NEAR(part_motion(t, 0.5f).spin, 12.0f * t, 1e-4f);
        EXPECT_NEAR(part_motion(t, 0).bob.y, 0.6f * std::sin(2.2f * t), 1e-6f);
    }
    // Wings turn about their pivot the opposite ways; a cape turns about X around its pivot.
    const PartMotion m = part_motion(0.4f, 0.3f);
    Attached wings{"torso",
                   {{"aile_d", {0.6f, 11, 0.8f}, {{0.6f, 11, 0.8f, 4.6f, 11, 0.8f, "#ffffff", 0}}},
                    {"aile_g", {-0.6f, 11, 0.8f}, {{-0.6f, 11, 0.8f, -4.6f, 11, 0.8f, "#ffffff", 0}}},
                    {"cape", {0, 11, 0.3f}, {{0, 11, 0.3f, 0, 1, 0.3f, "#ffffff", 0}}}}};
    std::vector<CosmeticBox> out;
    attached_boxes(wings, glm::mat4(1.0f), m, out);
    const glm::vec3 right = origin(out[0].transform), left = origin(out[1].transform);
    EXPECT_NEAR(right.x, 0.6f + 2.0f * std::cos(m.wing), 1e-4f);
    EXPECT_NEAR(right.z, 0.8f + 2.0f * std::sin(m.wing), 1e-4f);
    EXPECT_NEAR(left.x, -right.x, 1e-4f);
    EXPECT_NEAR(left.z, right.z, 1e-4f);
    const glm::vec3 cape = origin(out[2].transform);
    EXPECT_NEAR(cape.y, 11.0f - 5.0f * std::cos(m.cape), 1e-4f);
    EXPECT_NEAR(cape.z, 0.3f - 5.0f * std::sin(m.cape), 1e-4f);
}

TEST(SlotPartCounts, AllSixCountsAreWrittenInSlotOrderEvenWhenZero) {
    EXPECT_EQ(base::json::to_compact(CosmeticPartCounts{}),
              R"({"skin":0,"chapeau":0,"dos":0,"aura":0,"trainee":0,"familier":0})");
    const base::json::Value v = slot_part_counts_value({1, 2, 3, 4, 5, 6});
    const auto* o = v.as_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->size(), 6u) << "no emote key";
    EXPECT_EQ(*v.find("familier"), base::json::Value(6));
    EXPECT_EQ(*v.find("skin"), base::json::Value(1));
}

}  // namespace
}  // namespace mf::cosmetics
