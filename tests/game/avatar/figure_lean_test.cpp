// The figure's whole-body lean and its climate tint: what tips it, what keeps it upright, and
// that the drawn parts and the held item's bone follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_access.hpp>
#include <utility>
#include <vector>

#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/figure/gun_body.h"
#include "game/core/player.h"
#include "models/posing.h"

namespace mf::game {
namespace {

struct Posed {
    std::vector<glm::mat4> bones;
    std::vector<models::PosedPart> parts;
};

Posed pose(const Player& player, const AvatarState& avatar) {
    Posed p;
    p.bones = pose_figure(player, avatar, 1.2f, ArmsPoseInput{}, std::nullopt, p.parts);
    return p;
}

glm::vec3 head_of(const Posed& p) {
    return glm::vec3(p.bones[models::player_rig().head][3]);
}

TEST(FigureLean, OnlyAClearLeanOnFootTipsTheBody) {
    Player player;
    player.position = {10.0f, 20.0f, -4.0f};
    player.body_yaw = 0.7f;
    const Posed upright = pose(player, AvatarState{});
    struct Case {
        const char* name;
        float amount;
        glm::vec2 direction;
        uint8_t on_foot;
        bool leans;
    };
    const Case cases[] = {
        {"an amount of exactly 0.01", 0.01f, {1.0f, 0.0f}, 1, false},
        {"a direction of squared length under 1e-6", 0.3f, {0.0009f, 0.0f}, 1, false},
        {"a direction of squared length past 1e-6", 0.3f, {0.0011f, 0.0f}, 1, true},
        {"no direction", 0.3f, {0.0f, 0.0f}, 1, false},
        {"riding", 0.3f, {1.0f, 0.0f}, 0, false},
        {"just past 0.01", 0.0101f, {1.0f, 0.0f}, 1, true},
        {"a clear lean", 0.3f, {0.6f, 0.8f}, 1, true},
    };
    for (const Case& c : cases) {
        AvatarState avatar;
        avatar.figure.amount = c.amount;
        avatar.figure.direction = c.direction;
        avatar.figure.on_foot = c.on_foot;
        const Posed leant = pose(player, avatar);
        ASSERT_EQ(leant.parts.size(), upright.parts.size()) << c.name;
        bool moved = false;
        for (size_t i = 0; i < leant.parts.size(); ++i)
            moved = moved || leant.parts[i].model != upright.parts[i].model;
        EXPECT_EQ(moved, c.leans) << c.name;
        EXPECT_EQ(head_of(leant) != head_of(upright), c.leans) << c.name;
    }
}

TEST(FigureLean, TheBodyTurnsAboutItsMiddleAndTheHandFollows) {
    Player player;
    player.position = {3.0f, 7.0f, 5.0f};
    player.body_yaw = 1.1f;
    const Posed upright = pose(player, AvatarState{});
    AvatarState avatar;
    avatar.figure.amount = 0.4f;
    avatar.figure.direction = {-1.0f, 0.0f};  // the forward tip
    const Posed leant = pose(player, avatar);
    const glm::mat4 turn = *figure_lean_transform(player, avatar.figure);
    // The point 0.95 above the feet stays; every part and bone is turned by the same matrix.
    const glm::vec3 middle = player.position + glm::vec3(0.0f, 0.95f, 0.0f);
    EXPECT_LT(glm::length(glm::vec3(turn * glm::vec4(middle, 1.0f)) - middle), 1e-5f);
    for (size_t i = 0; i < leant.parts.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(glm::length(leant.parts[i].model[c] - (turn * upright.parts[i].model)[c]), 1e-4f) << i;
    const size_t item = models::player_rig().right_item;
    EXPECT_LT(glm::length(leant.bones[item][3] - (turn * upright.bones[item])[3]), 1e-4f);
    // Facing (sin yaw, 0, −cos yaw), the head goes that way and down by the lean's angle.
    const glm::vec3 forward(std::sin(player.body_yaw), 0.0f, -std::cos(player.body_yaw));
    const glm::vec3 moved = head_of(leant) - head_of(upright);
    const float r = glm::length(head_of(upright) - middle);
    EXPECT_NEAR(glm::dot(moved, forward), r * std::sin(0.4f), 0.05f * r);
    EXPECT_LT(moved.y, 0.0f);
}

TEST(FigureLean, ExposureWarmsTheTintPastItsThreshold) {
    const glm::vec4 white(1.0f);
    EXPECT_EQ(exposure_tint(white, 0.05f), white);
    EXPECT_EQ(exposure_tint(white, 0.0f), white);
    const glm::vec4 full = exposure_tint(white, 1.0f);
    EXPECT_NEAR(full.r, 1.9f, 1e-6f);
    EXPECT_NEAR(full.g, 1.25f, 1e-6f);
    EXPECT_NEAR(full.b, 0.65f, 1e-6f);
    EXPECT_EQ(full.a, 1.0f);
    // The figure's parts carry it, times the water's fade.
    Player player;
    AvatarState avatar;
    avatar.figure.exposure = 1.0f;
    const Posed warm = pose(player, avatar);
    const Posed plain = pose(player, AvatarState{});
    ASSERT_FALSE(warm.parts.empty());
    for (size_t i = 0; i < warm.parts.size(); ++i) {
        EXPECT_NEAR(warm.parts[i].tint.r, plain.parts[i].tint.r * 1.9f, 1e-5f);
        EXPECT_NEAR(warm.parts[i].tint.b, plain.parts[i].tint.b * 0.65f, 1e-5f);
    }
}

TEST(FigureLean, TheClimateExposureCountsHarshColdAndHeatAndTheChill) {
    struct Case {
        float temperature, chill, exposure;
    };
    const Case cases[] = {
        {15.0f, 0.0f, 0.0f},                          // the ground of a home world
        {30.0f, 0.0f, 0.0f},                          // the edge of heat
        {0.0f, 0.0f, 0.0f},                           // the edge of cold
        {45.0f, 0.0f, 0.375f},                        // a day high up
        {-20.0f, 0.0f, 0.5f},  {-70.0f, 0.0f, 1.0f},  // Glacia
        {160.0f, 0.0f, 1.0f},                         // Cindra
        {15.0f, 0.6f, 0.6f},                          // wet in cold rain
        {-20.0f, 0.3f, 0.5f},                         // the harsher wins
        {NAN, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(climate_exposure(c.temperature, c.chill), c.exposure, 1e-6f)
            << c.temperature << " °C, chill " << c.chill;
}

// Ticks of a player moving at `velocity` (blocks/s) and turning by `turn` radians a tick.
FigureLean run(glm::vec3 velocity, float turn, int ticks, bool grounded = true, bool on_foot = true) {
    Player player;
    player.grounded = grounded ? 1 : 0;
    AvatarState avatar;
    FigureLean lean;
    for (int i = 0; i < ticks; ++i) {
        player.prev_velocity = player.velocity;
        player.velocity = velocity;
        player.body_yaw += turn;
        update_figure_lean(lean, player, avatar, on_foot, 0.0f);
    }
    return lean;
}

TEST(FigureLean, RunningTipsForwardAndATurnLeansIntoIt) {
    // At yaw 0 the body faces −z.
    const FigureLean walk = run({0.0f, 0.0f, -4.3f}, 0.0f, 120);
    const FigureLean sprint = run({0.0f, 0.0f, -12.8f}, 0.0f, 120);
    EXPECT_NEAR(walk.pitch, 0.012f * 4.3f, 1e-4f);
    EXPECT_NEAR(sprint.pitch, 0.012f * 12.8f, 1e-4f);
    EXPECT_NEAR(sprint.roll, 0.0f, 1e-6f);
    EXPECT_NEAR(sprint.direction.x, -1.0f, 1e-5f);  // the forward tip is a turn about −x
    // Walking backward leans back a little.
    EXPECT_LT(run({0.0f, 0.0f, 4.3f}, 0.0f, 120).pitch, 0.0f);
    // Turning right (the yaw rising) at a run leans right: the head toward +x at yaw 0.
    const FigureLean right = run({0.0f, 0.0f, -8.0f}, 0.02f, 120);
    EXPECT_GT(right.roll, 0.1f);
    EXPECT_LE(right.roll, 0.3f + 1e-6f);
    Player at;
    at.body_yaw = 0.0f;
    FigureLean only_roll = right;
    only_roll.pitch = 0.0f;
    only_roll.amount = right.roll;
    only_roll.direction = {0.0f, -1.0f};
    const glm::vec3 head =
        glm::vec3(*figure_lean_transform(at, only_roll) * glm::vec4(0.0f, 1.7f, 0.0f, 1.0f));
    EXPECT_GT(head.x, 0.05f);
    EXPECT_LT(run({0.0f, 0.0f, -8.0f}, -0.02f, 120).roll, -0.1f);
    // A yaw that jumps in one tick (a teleport) is no turn.
    {
        Player p;
        p.velocity = p.prev_velocity = {0.0f, 0.0f, -8.0f};
        AvatarState a;
        FigureLean l;
        update_figure_lean(l, p, a, true, 0.0f);
        p.body_yaw = 2.0f;
        update_figure_lean(l, p, a, true, 0.0f);
        EXPECT_NEAR(l.roll, 0.0f, 1e-6f);
    }
    // Turning on the spot does not lean.
    EXPECT_NEAR(run({0.0f, 0.0f, 0.0f}, 0.05f, 120).amount, 0.0f, 1e-6f);
    // The lean eases in: a few ticks into a sprint it is still small.
    EXPECT_LT(run({0.0f, 0.0f, -12.8f}, 0.0f, 3).pitch, 0.7f * sprint.pitch);
}

TEST(FigureLean, InTheAirItStraightensAndOffFootItStandsAtOnce) {
    Player player;
    AvatarState avatar;
    FigureLean lean;
    player.velocity = {0.0f, 0.0f, -12.8f};
    for (int i = 0; i < 120; ++i) {
        player.prev_velocity = player.velocity;
        update_figure_lean(lean, player, avatar, true, 0.4f);
    }
    ASSERT_GT(lean.amount, 0.1f);
    EXPECT_FLOAT_EQ(lean.exposure, 0.4f);
    FigureLean air = lean;
    player.grounded = 0;
    for (int i = 0; i < 60; ++i)
        update_figure_lean(air, player, avatar, true, 0.4f);
    EXPECT_LT(air.amount, 0.01f);
    FigureLean seated = lean;
    update_figure_lean(seated, player, avatar, false, 0.4f);
    EXPECT_EQ(seated.amount, 0.0f);
    EXPECT_FALSE(figure_lean_transform(player, seated).has_value());
    EXPECT_FLOAT_EQ(seated.exposure, 0.4f);  // the tint holds in the saddle
}

// Each tick the lean closes 0.15 of the gap to where the motion tips it: one tick into a steady
// turning run it leans 0.15 of the way, two ticks 1 − 0.85².
TEST(FigureLean, EachTickClosesAFixedShareOfTheGap) {
    const FigureLean steady = run({0.0f, 0.0f, -8.0f}, 0.02f, 240);
    ASSERT_GT(steady.roll, 0.1f);
    EXPECT_NEAR(run({0.0f, 0.0f, -8.0f}, 0.02f, 1).roll, 0.15f * steady.roll, 1e-5f);
    EXPECT_NEAR(run({0.0f, 0.0f, -8.0f}, 0.02f, 2).roll, (1.0f - 0.85f * 0.85f) * steady.roll, 1e-5f);
}

// Swimming, leaping and landing, the clips may swing an arm into the trunk: with empty hands the
// figure turns it back out, at every point of the stroke and of the jump.
TEST(FigureLean, EmptyHandsStayOutOfTheTrunkInTheWaterAndTheAir) {
    const models::PlayerRig& rig = models::player_rig();
    float deepest = 0.0f;
    for (int k = 0; k < 40; ++k) {
        const float phase = float(k) / 40.0f;
        for (int mode = 0; mode < 2; ++mode) {
            Player player;
            AvatarState avatar;
            if (mode == 0) {
                avatar.swim_weight = 1.0f;
                avatar.stroke_phase = phase;
                avatar.swim_stroke = 1.0f;
            } else {
                avatar.air_weight = 1.0f;
                player.velocity.y = 8.0f - 16.0f * phase;
            }
            const Posed p = pose(player, avatar);
            for (const auto& [upper, fore] : {std::pair{rig.right_arm, rig.right_forearm},
                                               std::pair{rig.left_arm, rig.left_forearm}})
                for (const size_t trunk : {rig.torso, rig.body})
                    deepest = std::max({deepest, bone_overlap(p.bones, upper, trunk), bone_overlap(p.bones, fore, trunk)});
        }
    }
    EXPECT_LE(deepest, 0.002f);
}

}  // namespace
}  // namespace mf::game
