#include <gtest/gtest.h>

#include <array>
#include <glm/geometric.hpp>
#include <utility>
#include <vector>

#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player.h"
#include "models/posing.h"

namespace mf::game {
namespace {

glm::vec3 face_turn(const std::array<float, 4>& weights, float fade) {
    models::BonePose head;
    head.rotation = {0.1f, -0.2f, 0.3f};
    express_face(weights, fade, head);
    return head.rotation - glm::vec3(0.1f, -0.2f, 0.3f);
}

// Each expression turns the head its own way; no weights, or a full fade, leave it; the weights
// add up and are clamped to 0..1.
TEST(FaceExpression, EachExpressionTurnsTheHeadItsOwnWay) {
    const std::array<std::array<float, 4>, 4> single{
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    std::vector<glm::vec3> turns;
    for (const auto& w : single) {
        const glm::vec3 t = face_turn(w, 0.0f);
        EXPECT_GT(glm::length(t), 0.1f);
        for (const glm::vec3& other : turns)
            EXPECT_GT(glm::length(t - other), 0.1f);
        turns.push_back(t);
        EXPECT_EQ(face_turn(w, 1.0f), glm::vec3(0.0f));
        EXPECT_LT(glm::length(face_turn(w, 0.75f) - 0.25f * t), 1e-6f);
        EXPECT_EQ(face_turn({w[0] * 3.0f, w[1] * 3.0f, w[2] * 3.0f, w[3] * 3.0f}, 0.0f), t);
    }
    EXPECT_EQ(face_turn({0, 0, 0, 0}, 0.0f), glm::vec3(0.0f));
    EXPECT_LT(glm::length(face_turn({0.5f, 0, 0, 0.5f}, 0.0f) - 0.5f * (turns[0] + turns[3])), 1e-6f);
}

// The figure's head part follows the avatar's expression; the body does not.
TEST(FaceExpression, TheFiguresHeadWearsTheExpression) {
    const models::PlayerRig& rig = models::player_rig();
    auto pose = [&](const std::array<float, 4>& weights) {
        Player player;
        AvatarState avatar;
        avatar.expression = weights;
        std::vector<models::PosedPart> parts;
        return pose_figure(player, avatar, 1.2f, ArmsPoseInput{}, std::nullopt, parts);
    };
    const auto neutral = pose({0, 0, 0, 0});
    const auto surprised = pose({0, 0, 1, 0});
    EXPECT_NE(neutral[rig.head], surprised[rig.head]);
    EXPECT_EQ(neutral[rig.body], surprised[rig.body]);
    EXPECT_EQ(neutral[rig.left_forearm], surprised[rig.left_forearm]);
}

// The four faces in full, as drawn: the nod, turn and tilt of the head in radians (delight,
// focus, surprise, worry).
TEST(FaceExpression, EachFaceTurnsTheHeadByItsOwnAmounts) {
    const std::pair<std::array<float, 4>, glm::vec3> faces[] = {
        {{1, 0, 0, 0}, {-0.15f, 0.0f, 0.12f}},
        {{0, 1, 0, 0}, {0.25f, 0.15f, 0.0f}},
        {{0, 0, 1, 0}, {-0.3f, 0.0f, 0.0f}},
        {{0, 0, 0, 1}, {0.15f, -0.1f, -0.22f}},
    };
    for (const auto& [weights, turn] : faces)
        EXPECT_LT(glm::distance(face_turn(weights, 0.0f), turn), 1e-6f)
            << weights[0] << weights[1] << weights[2] << weights[3];
}


}  // namespace
}  // namespace mf::game
