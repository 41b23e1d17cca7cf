#include "game/avatar/fall/fallen_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "cosmetics/parts.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player.h"
#include "game/records/saved/player_values.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

PlayerFall fall_of(FallStyle style, float time) {
    PlayerFall f;
    f.style = style;
    f.time = time;
    f.elapsed = time;
    f.forward = true;
    f.room = 1.0f;
    return f;
}

// The player's record and the avatar's own, as the drawing reads them together.
struct FallenPlayer {
    Player player;
    AvatarState avatar;
};

FallenPlayer body_at(glm::vec3 p, bool grounded) {
    FallenPlayer a;
    a.player.position = p;
    a.player.grounded = grounded ? 1 : 0;
    return a;
}

FallenDraw draw_fallen_body(const FallenPlayer& b, const PlayerFall& fall, bool drops_item,
                            std::vector<models::PosedPart>& parts) {
    return game::draw_fallen_body(b.player, b.avatar, fall, drops_item, parts);
}
bool draw_vacuum_death_body(const FallenPlayer& b, const PlayerFall& fall,
                            std::vector<models::PosedPart>& parts) {
    return game::draw_vacuum_death_body(b.player, b.avatar, fall, parts);
}
VacuumBody vacuum_death_pose(const FallenPlayer& b, const PlayerFall& fall) {
    return game::vacuum_death_pose(b.player, fall);
}
float water_depth_of(const FallenPlayer& b) {
    return game::water_depth_of(b.player, b.avatar);
}
glm::vec4 avatar_tint(const FallenPlayer& b) {
    return game::avatar_tint(b.player, b.avatar);
}

float lowest(const std::vector<models::PosedPart>& parts, size_t from = 0) {
    float lo = INFINITY;
    for (size_t i = from; i < parts.size(); ++i) {
        const models::ShapeBox& b = models::shape_bounds().at(parts[i].shape);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 c{b.centre[0] + (k & 1 ? b.half[0] : -b.half[0]),
                              b.centre[1] + (k & 2 ? b.half[1] : -b.half[1]),
                              b.centre[2] + (k & 4 ? b.half[2] : -b.half[2])};
            lo = std::min(lo, (parts[i].model * glm::vec4(c, 1.0f)).y);
        }
    }
    return lo;
}

TEST(FallenBody, TheKeyedFallFollowsItsTable) {
    const models::PlayerRig& rig = models::player_rig();
    struct Case {
        float time;
        float leg, head_yaw, right_arm, root_pitch;  // degrees
    };
    // 0.2 s lies halfway (s(0.5) = 0.5) between the keys of 0.1 and 0.3; from 1.5 s the last key
    // holds. The root pitch is scaled by 0.35 + 0.65 × room (room 1 here).
    for (const Case& c : {Case{0.2f, 45.0f, 3.0f, 23.0f, -2.0f}, Case{0.1f, 58.0f, 0.0f, 32.0f, 0.0f},
                          Case{2.0f, 6.0f, 56.0f, 124.0f, -87.0f}, Case{1.5f, 6.0f, 56.0f, 124.0f, -87.0f}}) {
        SCOPED_TRACE(c.time);
        const FallPose p = fall_pose_at(fall_of(FallStyle::Fall, c.time), {}, true);
        EXPECT_NEAR(p.pose.bones[rig.right_leg].rotation.x, c.leg * base::kRadiansPerDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.left_leg].rotation.x, (c.leg - 7.0f) * base::kRadiansPerDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.head].rotation.y, c.head_yaw * base::kRadiansPerDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.right_arm].rotation.x, c.right_arm * base::kRadiansPerDegree, 1e-5f);
        // The root roll gains 0.25 × side × s(a): side 0 here.
        EXPECT_NEAR(p.pose.bones[rig.root].rotation.x, c.root_pitch * base::kRadiansPerDegree, 1e-5f);
    }
    // A backward fall mirrors the root's pitch and the torso's.
    PlayerFall back = fall_of(FallStyle::Fall, 2.0f);
    back.forward = false;
    const FallPose b = fall_pose_at(back, {}, true);
    EXPECT_NEAR(b.pose.bones[rig.root].rotation.x, 87.0f * base::kRadiansPerDegree, 1e-5f);
    EXPECT_NEAR(b.pose.bones[rig.torso].rotation.x, 5.0f * 0.6f * base::kRadiansPerDegree, 1e-5f);
}

// The fall keeps the body as it stood when it began, and the fallen body starts from there: at
// the fall's first moment every part of the standing body is drawn where it stood.
TEST(FallenBody, AFallBeginsFromTheBodyAsItStood) {
    FallenPlayer b = body_at({3.0f, 10.0f, -2.0f}, true);
    b.player.body_yaw = b.player.yaw = 0.7f;
    b.player.pitch = -0.3f;
    std::vector<models::PosedPart> standing;
    {
        const cosmetics::SuppressCosmetics measuring;
        pose_figure(b.player, b.avatar, 1.25f, ArmsPoseInput{}, std::nullopt, standing);
    }
    std::erase_if(standing, [](const models::PosedPart& p) { return p.shape == 0; });
    start_fall(b.player, b.avatar, 1.25f, ArmsPoseInput{}, 1.0f, 0.0f);
    ASSERT_TRUE(b.avatar.fallen);
    ASSERT_EQ(b.avatar.fall_pose.size(), standing.size());
    PlayerFall fall = *b.avatar.fallen;
    fall.time = fall.elapsed = 0.0f;
    std::vector<models::PosedPart> parts;
    const FallenDraw d = draw_fallen_body(b, fall, false, parts);
    // Each standing part is met by one drawn part of its shape and material at its transform.
    std::vector<bool> met(standing.size(), false);
    for (size_t i = d.body_first; i < d.body_first + d.body_count; ++i) {
        for (size_t j = 0; j < standing.size(); ++j) {
            if (met[j] || standing[j].shape != parts[i].shape ||
                standing[j].packed_material != parts[i].packed_material)
                continue;
            float off = 0.0f;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    off = std::max(off, std::fabs(parts[i].model[c][r] - standing[j].model[c][r]));
            if (off < 1e-4f) {
                met[j] = true;
                break;
            }
        }
    }
    EXPECT_EQ(std::count(met.begin(), met.end(), true), std::ssize(standing));
}

TEST(FallenBody, TheBodyGoesDownOverTheFallAndTurnsToItsHeading) {
    // The clip fall (style 0): the head comes down from standing height to the ground over 1.58 s,
    // and the body turns from its start heading toward its heading within the first 28 %.
    const models::PlayerRig& rig = models::player_rig();
    PlayerFall f = fall_of(FallStyle::Slash, 0.0f);
    f.start_heading = 0.0f;
    f.heading = 3.0f;
    std::vector<float> heads;
    for (const float t : {0.0f, 0.2f, 0.5f, 1.0f, 1.58f}) {
        f.time = t;
        const FallPose p = fall_pose_at(f, {}, false);
        const auto world = models::pose_world_matrices(*rig.model, p.pose, p.model);
        heads.push_back(world[rig.head][3].y);
        const float a = std::min(t / kCollapseSeconds, 1.0f);
        const float turn = std::min(std::min(a / 0.28f, 1.0f) * base::kPi, 3.0f);
        const glm::vec3 forward = glm::vec3(p.model * glm::vec4(0, 0, -1, 0));
        EXPECT_NEAR(std::atan2(forward.x, -forward.z), turn, 1e-4f) << t;
    }
    EXPECT_GT(heads[0], 1.4f) << "standing at the start";
    EXPECT_LT(heads[2], heads[0]);
    EXPECT_LT(heads[3], heads[2]);
    EXPECT_LT(heads[4], 0.3f) << "the head lies low at the end of the fall";
}

TEST(FallenBody, QuicksandShowsOnlyTheWavingArmUntilItGoesUnder) {
    EXPECT_NEAR(sink_depth(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(sink_depth(0.45f), 0.62f, 1e-5f);
    EXPECT_NEAR(sink_depth(2.6f), 0.62f - 0.32f * 2.15f / 2.2f, 1e-4f);
    EXPECT_GT(sink_depth(2.98f), -0.05f);
    EXPECT_LT(sink_depth(2.99f), -0.05f);

    PlayerFall f = fall_of(FallStyle::Slash, 1.0f);
    f.cause = FallCause::Quicksand;
    const glm::vec3 at{5.0f, 60.0f, -3.0f};
    std::vector<models::PosedPart> parts;
    draw_fallen_body(body_at(at, true), f, true, parts);
    ASSERT_EQ(parts.size(), 2u) << "the upper arm and the forearm";
    f.elapsed = 3.1f;
    parts.clear();
    EXPECT_FALSE(draw_fallen_body(body_at(at, true), f, true, parts).item);
    EXPECT_TRUE(parts.empty());
    // An airless death draws its own body, and no item.
    f.cause = FallCause::Moon;
    f.elapsed = 1.0f;
    EXPECT_FALSE(draw_fallen_body(body_at(at, true), f, true, parts).item);
    std::vector<models::PosedPart> airless;
    ASSERT_TRUE(draw_vacuum_death_body(body_at(at, true), f, airless));
    EXPECT_EQ(parts.size(), airless.size());
}

size_t shaped_bones() {
    const models::Model& m = *models::player_rig().model;
    size_t n = 0;
    for (size_t b = 0; b < m.bones.size(); ++b)
        n += models::bone_shape_id(m, b).has_value();
    return n;
}

PlayerFall airless_fall(FallCause cause, float t) {
    PlayerFall f = fall_of(FallStyle::Slash, t);
    f.cause = cause;
    f.side = 1.0f;
    f.start_heading = 0.4f;
    return f;
}

TEST(VacuumBody, OnlyAnAirlessDeathDrawsIt) {
    const FallenPlayer a = body_at({1.0f, 90.0f, 2.0f}, false);
    for (const FallCause cause :
         {FallCause::Impact, FallCause::Drowned, FallCause::Quicksand, FallCause::Reentry}) {
        std::vector<models::PosedPart> parts;
        EXPECT_FALSE(draw_vacuum_death_body(a, airless_fall(cause, 3.0f), parts));
        EXPECT_TRUE(parts.empty());
    }
}

TEST(VacuumBody, StrugglesWithTheHandsAtTheThroatThenFloatsOrTipsOver) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const FallenPlayer a = body_at({1.0f, 90.0f, 2.0f}, false);

    // At the first moment the body is at rest but for the legs' 4° spread.
    const VacuumBody start = vacuum_death_pose(a, airless_fall(FallCause::Vacuum, 0.0f));
    EXPECT_NEAR(glm::length(start.pose.bones[rig.torso].rotation), 0.0f, 1e-6f);
    EXPECT_NEAR(start.pose.bones[rig.right_leg].rotation.z, 4.0f * base::kRadiansPerDegree, 1e-6f);
    EXPECT_NEAR(start.pose.bones[rig.left_leg].rotation.z, -4.0f * base::kRadiansPerDegree, 1e-6f);

    // A second in, both hands are at the throat, just before the head.
    const VacuumBody gasp = vacuum_death_pose(a, airless_fall(FallCause::Vacuum, 1.0f));
    for (const size_t forearm : {rig.right_forearm, rig.left_forearm}) {
        const auto& item = m.bones[rig.right_item].pivot;
        const auto& fp = m.bones[forearm].pivot;
        const float sigma = forearm == rig.right_forearm ? 1.0f : -1.0f;
        const glm::vec3 hand(gasp.world[forearm] *
                             glm::vec4(sigma * item[0] - fp[0], item[1] - fp[1], item[2] - fp[2], 1.0f));
        const glm::vec3 throat(gasp.world[rig.head] * glm::vec4(sigma * 0.06f, 0.04f, -0.11f, 1.0f));
        EXPECT_LT(glm::length(hand - throat), 0.03f) << "side " << sigma;
    }

    struct Case {
        FallCause cause;
        float t;
        glm::vec3 right_arm_degrees;  // the floating pose's arm once settled
        float root_pitch, lift, tumble;
    };
    const Case cases[] = {
        {FallCause::Vacuum, 2.6f, {-1, -1, -1}, 0.0f, 0.0f, 0.0f},
        {FallCause::Vacuum, 6.0f, {48, 0, 46}, 0.0f, 0.0f, 0.28f * 3.4f},
        {FallCause::Moon, 6.0f, {-1, -1, -1}, 1.5358897f, 0.16f, 0.0f},
        {FallCause::Moon, 3.7f, {-1, -1, -1}, 0.25f * 1.5358897f, 0.04f, 0.0f},
    };
    for (const Case& c : cases) {
        const VacuumBody b = vacuum_death_pose(a, airless_fall(c.cause, c.t));
        SCOPED_TRACE(::testing::Message() << "cause " << int(c.cause) << " at " << c.t << " s");
        if (c.right_arm_degrees.x >= 0.0f) {
            EXPECT_NEAR(glm::length(b.pose.bones[rig.right_arm].rotation -
                                    c.right_arm_degrees * base::kRadiansPerDegree),
                        0.0f, 1e-5f);
        }
        EXPECT_NEAR(b.pose.bones[rig.root].rotation.x, c.root_pitch, 1e-5f);
        EXPECT_NEAR(b.model[3].y, a.player.position.y + c.lift, 1e-5f);
        // The tumble turns every bone alike about a point 0.95 above the feet.
        const auto still = models::pose_world_matrices(m, b.pose, b.model);
        const glm::mat4 turn = b.world[rig.torso] * glm::inverse(still[rig.torso]);
        const float cos_angle = std::clamp((turn[0][0] + turn[1][1] + turn[2][2] - 1.0f) / 2.0f, -1.0f, 1.0f);
        EXPECT_NEAR(std::acos(cos_angle), c.tumble, 2e-3f);
        const glm::vec3 pivot = a.player.position + glm::vec3(0.0f, 0.95f, 0.0f);
        EXPECT_NEAR(glm::length(glm::vec3(turn * glm::vec4(pivot, 1.0f)) - pivot), 0.0f, 1e-4f);
    }
}

TEST(VacuumBody, FrostTintsTheBodyAndIceGrowsHeadFirst) {
    const FallenPlayer a = body_at({1.0f, 90.0f, 2.0f}, false);
    const size_t body = shaped_bones();
    struct Case {
        float t;
        size_t crystals;
        float red;
    };
    // Frost 0.25·s(t / 1.2) + 0.6·s((t − 0.9) / 2.4), at most 0.85; four crystals a bone, the head
    // alone until 1.4·k passes 0.04.
    const Case cases[] = {
        {0.0f, 0, 1.0f},
        {0.9f, 0, 1.0f - 0.3f * 0.25f * (0.5625f * (3.0f - 1.5f))},
        {1.1f, 4, -1.0f},
        {10.0f, 4 * 10, 1.0f - 0.3f * 0.85f},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        ASSERT_TRUE(draw_vacuum_death_body(a, airless_fall(FallCause::Vacuum, c.t), parts));
        ASSERT_GE(parts.size(), body);
        EXPECT_EQ(parts.size() - body, c.crystals) << "at " << c.t << " s";
        if (c.red >= 0.0f) {
            EXPECT_NEAR(parts[0].tint.r, c.red, 1e-5f) << "at " << c.t << " s";
        }
    }
    std::vector<models::PosedPart> parts;
    draw_vacuum_death_body(a, airless_fall(FallCause::Vacuum, 30.0f), parts);
    EXPECT_NEAR(parts[0].tint.g, 1.0f - 0.12f * 0.85f, 1e-5f) << "the frost stops at 0.85";
    // The head's crystals sit on the head's box.
    const models::PlayerRig& rig = models::player_rig();
    const glm::vec3 head(vacuum_death_pose(a, airless_fall(FallCause::Vacuum, 30.0f)).world[rig.head][3]);
    EXPECT_LT(glm::length(glm::vec3(parts[body].model[3]) - head), 0.5f);
}

TEST(FallenBody, TheBodyRestsOnTheGroundUnlessSwimming) {
    const glm::vec3 at{0.0f, 40.0f, 0.0f};
    PlayerFall f = fall_of(FallStyle::Slash, 1.58f);
    std::vector<models::PosedPart> ground, water, air;
    draw_fallen_body(body_at(at, true), f, false, ground);
    EXPECT_NEAR(lowest(ground), at.y + 0.012f, 1e-4f) << "lifted or lowered onto flat ground";
    f.swimming = true;
    draw_fallen_body(body_at(at, true), f, false, water);
    draw_fallen_body(body_at(at, false), f, false, air);
    ASSERT_EQ(water.size(), air.size());
    for (size_t i = 0; i < water.size(); ++i)
        EXPECT_EQ(water[i].model, air[i].model) << "no tilt and no lift in water";
    // A slope under the body pitches it: the head end follows the ground up.
    f.swimming = false;
    f.ground = {0.0f, 0.2f, 0.4f, 0.0f, 0.0f};
    std::vector<models::PosedPart> slope;
    draw_fallen_body(body_at(at, true), f, false, slope);
    ASSERT_EQ(slope.size(), ground.size());
    bool moved = false;
    for (size_t i = 0; i < slope.size(); ++i)
        moved |= slope[i].model != ground[i].model;
    EXPECT_TRUE(moved);
}

TEST(FallenBody, AWeaponDropsBesideTheBodyAndOtherItemsStayInHand) {
    const glm::vec3 at{2.0f, 30.0f, 1.0f};
    PlayerFall f = fall_of(FallStyle::Slash, 0.6f);  // a = 0.38: the drop is over
    f.start_heading = f.heading = 0.0f;
    std::vector<models::PosedPart> parts;
    const FallenDraw sword = draw_fallen_body(body_at(at, false), f, true, parts);
    ASSERT_TRUE(sword.item);
    const glm::vec3 rest =
        at + 0.53f * glm::vec3(1, 0, 0) - 0.13f * glm::vec3(0, 0, 1) + glm::vec3(0, 0.04f, 0);
    EXPECT_NEAR(glm::length(glm::vec3((*sword.item)[3]) - rest), 0.0f, 1e-4f);
    // Lying flat: the blade's length (the hand's −z) runs level beside the body, tip ahead and a
    // little outward, and its flats (facing the hand's sides) lie on the ground.
    const glm::vec3 blade = -glm::vec3((*sword.item)[2]);
    EXPECT_NEAR(blade.y, 0.0f, 1e-4f);
    EXPECT_NEAR(blade.z, -std::cos(15.5f * base::kRadiansPerDegree), 1e-4f);
    EXPECT_NEAR(blade.x, std::sin(15.5f * base::kRadiansPerDegree), 1e-4f);
    EXPECT_NEAR(glm::vec3((*sword.item)[0]).y, 1.0f, 1e-4f);

    const models::PlayerRig& rig = models::player_rig();
    const FallPose p = fall_pose_at(f, at, false);
    const auto world = models::pose_world_matrices(*rig.model, p.pose, p.model);
    parts.clear();
    const FallenDraw bow = draw_fallen_body(body_at(at, false), f, false, parts);
    ASSERT_TRUE(bow.item);
    EXPECT_EQ(*bow.item, world[rig.right_item]) << "kept in the hand";
}

TEST(FallenBody, AShotLeavesAnArrowInTheChest) {
    std::vector<models::PosedPart> plain, shot;
    draw_fallen_body(body_at({}, false), fall_of(FallStyle::Slash, 1.0f), false, plain);
    draw_fallen_body(body_at({}, false), fall_of(FallStyle::Arrow, 1.0f), false, shot);
    EXPECT_EQ(shot.size(), plain.size() + 3);

    // Pointing along −z the arrow needs no turn: shaft, head and fletching lie along +z behind it.
    std::vector<models::PosedPart> arrow;
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    draw_stuck_arrow(p, {0.0f, 0.0f, -1.0f}, arrow);
    ASSERT_EQ(arrow.size(), 3u);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[0].model[3]) - (p + glm::vec3(0, 0, 0.31f))), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[1].model[3]) - p), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[2].model[3]) - (p + glm::vec3(0, 0, 0.56f))), 0.0f, 1e-5f);
    EXPECT_NEAR(arrow[0].model[2].z, 0.62f, 1e-5f);
    // The other way round: the half turn.
    arrow.clear();
    draw_stuck_arrow(p, {0.0f, 0.0f, 1.0f}, arrow);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[0].model[3]) - (p - glm::vec3(0, 0, 0.31f))), 0.0f, 1e-4f);
}

TEST(FallenBody, TheFlailingFallCrumplesOnlyInTheAir) {
    const models::PlayerRig& rig = models::player_rig();
    const PlayerFall f = fall_of(FallStyle::Heavy, 0.5f);
    const FallPose ground = fall_pose_at(f, {}, true);
    const FallPose air = fall_pose_at(f, {}, false);
    // Weight 0.8 × s(1) toward 28 + 32 sin(0.8 × 8.7 × 0.5) degrees at the right thigh.
    const float want = 28.0f + 32.0f * std::sin(0.8f * 8.7f * 0.5f);
    const float old = ground.pose.bones[rig.right_leg].rotation.x;
    EXPECT_NEAR(air.pose.bones[rig.right_leg].rotation.x, old * 0.2f + want * base::kRadiansPerDegree * 0.8f,
                1e-5f);
}

TEST(AvatarTint, TheBodyFadesAsItSinksBelowTheSurface) {
    struct Case {
        float depth, submersion, alpha;
    };
    // Fading from 0.76 m to 0.93 m under the surface, down to 1 − submersion.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},  {0.76f, 1.0f, 1.0f}, {0.845f, 1.0f, 0.5f},
        {0.93f, 0.6f, 0.4f}, {3.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        FallenPlayer a = body_at({0.0f, 20.0f, 0.0f}, false);
        a.avatar.water.in_water = c.depth > 0.0f;
        a.avatar.water.surface_found = true;
        a.avatar.water.surface = 20.0f + c.depth;
        a.avatar.water.submersion = c.submersion;
        EXPECT_NEAR(water_depth_of(a), c.depth, 1e-5f);
        EXPECT_NEAR(avatar_tint(a).a, c.alpha, 1e-4f) << "at depth " << c.depth;
        EXPECT_EQ(glm::vec3(avatar_tint(a)), glm::vec3(1.0f));
    }
}

TEST(AvatarReport, CountsThePlayerModelsPartsAndTheirTriangles) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const auto number = [](const base::json::Value& v, std::string_view key) {
        return std::get<uint64_t>(v.find(key)->data);
    };
    const base::json::Value empty = avatar_probe_report({});
    EXPECT_EQ(number(empty, "visible_segments"), 0u);
    EXPECT_EQ(number(empty, "triangles"), 0u);
    EXPECT_EQ(std::get<std::string>(empty.find("model")->data), m.id);
    EXPECT_EQ(std::get<std::string>(empty.find("socket")->data), "right_item");
    EXPECT_EQ(number(empty, "bones"), m.bones.size());
    EXPECT_EQ(number(empty, "clips"), m.clips.size());
    const auto& strides = std::get<base::json::Value::Array>(empty.find("strides_m")->data);
    ASSERT_EQ(strides.size(), 4u);
    EXPECT_NEAR(std::get<double>(strides[0].data), rig.walk_stride, 1e-6);
    const auto& speeds = std::get<base::json::Value::Array>(empty.find("natural_speeds_mps")->data);
    EXPECT_NEAR(std::get<double>(speeds[3].data), rig.sneak_stride / rig.sneak->length, 1e-5);

    // The standing body, once with its parts and once with one of them drawn in another
    // material: only the player's material counts.
    std::vector<models::PosedPart> parts;
    models::emit_model_instances(m, models::pose_world_matrices(m, models::rest_pose(m), glm::mat4(1.0f)),
                                 glm::vec4(1.0f), parts);
    uint64_t triangles = 0;
    for (const models::PosedPart& p : parts)
        triangles += models::shape_atlas().shapes[p.shape - 1u].indices.size() / 3;
    const base::json::Value whole = avatar_probe_report(parts);
    EXPECT_EQ(number(whole, "visible_segments"), parts.size());
    EXPECT_EQ(number(whole, "triangles"), triangles);
    parts.back().packed_material = m.material + 1;
    EXPECT_EQ(number(avatar_probe_report(parts), "visible_segments"), parts.size() - 1);

    // A gait clip of no length has no natural speed.
    models::PlayerRig still = rig;
    models::Clip instant = *rig.run;
    instant.length = 0.0f;
    still.run = &instant;
    const base::json::Value report = avatar_probe_report({}, still);
    const auto& still_speeds = std::get<base::json::Value::Array>(report.find("natural_speeds_mps")->data);
    ASSERT_EQ(still_speeds.size(), 4u);
    EXPECT_EQ(still_speeds[1], base::json::Value(nullptr));
    EXPECT_NEAR(std::get<double>(still_speeds[0].data), rig.walk_stride / rig.walk->length, 1e-5);
}

TEST(HeadClearance, TheShaftsNearestPointToTheHeadsBox) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    std::vector<glm::mat4> world = models::pose_world_matrices(m, models::rest_pose(m), glm::mat4(1.0f));
    const models::ShapeBox& box = models::shape_bounds().at(*models::bone_shape_id(m, rig.head));
    const glm::vec3 c{box.centre[0], box.centre[1], box.centre[2]}, h{box.half[0], box.half[1], box.half[2]};
    struct Case {
        float aside, below;  // where the item point stands from the box, in the head's frame
        float clearance;
    };
    // The item points up the head's y: its shaft runs from 0.174 to 1.142 above its point.
    const Case cases[] = {
        {0.0f, 0.6f, 0.0f},                 // through the head
        {0.1f, 0.6f, 0.1f},                 // beside it
        {0.03f, 0.6f, 0.03f},               // beside it, nearer than the margin
        {0.0f, 1.4f, 1.4f - 1.142f - h.y},  // below it, the shaft ending short of it
    };
    for (const Case& k : cases) {
        const glm::vec3 at = c + glm::vec3(k.aside > 0.0f ? h.x + k.aside : 0.0f, -k.below, 0.0f);
        const glm::mat4 item = world[rig.head] * glm::translate(glm::mat4(1.0f), at) *
                               glm::rotate(glm::mat4(1.0f), base::kHalfPi, glm::vec3(1.0f, 0.0f, 0.0f));
        world[rig.right_item] = item;
        EXPECT_NEAR(held_item_head_clearance(world), k.clearance, 2e-3f) << k.aside << ", " << k.below;
    }
}

}  // namespace
}  // namespace mf::game
