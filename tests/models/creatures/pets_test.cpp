// The pet that follows the player, the rocket vessel's boxes, the finish scripts and the test
// whether the arms are busy.
#include "models/creatures/pets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "models/avatar/finisher.h"
#include "models/avatar/player_pose.h"
#include "models/creatures/beasts.h"
#include "models/helpers.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "world/core/block.h"

namespace mf::models {
namespace {

PetLook hound_pet(bool flies = false) {
    PetLook look;
    look.modele = "thornhound";
    look.echelle = 0.5f;
    look.vol = flies;
    look.repos = "idle";
    look.marche = "walk";
    look.course = "run";
    return look;
}

TEST(Pet, FollowsItsOwnerJumpingRunningOrTurningToFaceIt) {
    std::vector<PosedPart> parts;
    PetState s;
    const PetLook look = hound_pet();
    PetOwner owner{1.0f, {0, 0, 0}, 0.0f};
    // The first frame places it on its spot behind the owner's left: (−0.75, 0, 1).
    EXPECT_GT(draw_pet(s, look, owner, {}, parts), 0u);
    EXPECT_NEAR(s.position.x, -0.75f, 1e-5f);
    EXPECT_NEAR(s.position.z, 1.0f, 1e-5f);
    EXPECT_EQ(s.speed, 0.0f);
    // The owner 30 m on: the pet jumps to its spot at once.
    owner = {1.05f, {0, 0, -30}, 0.0f};
    draw_pet(s, look, owner, {}, parts);
    EXPECT_NEAR(s.position.z, -29.0f, 1e-4f);
    // 10 m on: it runs, the speed easing toward min((d − 0.25)·2.4, 11) at rate 8 (dt capped at 0.1).
    owner = {1.5f, {0, 0, -39}, 0.0f};
    draw_pet(s, look, owner, {}, parts);
    EXPECT_NEAR(s.speed, 11.0f * (1.0f - std::exp(-0.8f)), 1e-4f);
    EXPECT_NEAR(s.position.z, -29.0f - 0.1f * s.speed, 1e-4f);
    // The clip clock: 0.05 s at rest on the jump frame, then 0.1 s at the running rate.
    EXPECT_NEAR(s.clock, 0.05f + 0.1f * std::clamp(s.speed / 1.6f, 0.7f, 2.2f), 1e-5f);
    // 2 m behind its spot it walks: the wanted speed (2 − 0.25) × 2.4 is under the cap.
    PetState walker;
    owner = {3.0f, {0, 0, 0}, 0.0f};
    draw_pet(walker, look, owner, {}, parts);
    owner = {3.1f, {0, 0, -2}, 0.0f};
    draw_pet(walker, look, owner, {}, parts);
    EXPECT_NEAR(walker.speed, 1.75f * 2.4f * (1.0f - std::exp(-0.8f)), 1e-4f);
    // Standing still by its spot with the owner to its side, it turns toward the owner.
    PetState idle;
    owner = {2.0f, {0, 0, 0}, 0.0f};
    draw_pet(idle, look, owner, {}, parts);
    idle.yaw = 1.0f;
    for (int i = 1; i <= 60; ++i) {
        owner.clock = 2.0f + float(i) / 60.0f;
        draw_pet(idle, look, owner, {}, parts);
    }
    EXPECT_NEAR(idle.yaw, std::atan2(-0.75f, 1.0f), 0.01f) << "atan2(−dx, −dz) of the way to the owner";
    // Another pet resets the state: back on its spot, clip clock at 0.
    PetLook other = look;
    other.modele = "rirarod";
    idle.clock = 5.0f;
    draw_pet(idle, other, owner, {}, parts);
    EXPECT_EQ(idle.model, "rirarod");
    EXPECT_EQ(idle.clock, 0.0f);
    // A pet whose model the archive lacks draws nothing.
    PetLook missing = look;
    missing.modele = "no-such-pet";
    EXPECT_EQ(draw_pet(s, missing, owner, {}, parts), 0u);
}

TEST(Pet, AFlyingPetHoversAndEasesSlowerToItsHeight) {
    std::vector<PosedPart> parts;
    PetState s;
    PetOwner owner{0.0f, {0, 10, 0}, 0.0f};
    draw_pet(s, hound_pet(true), owner, {}, parts);
    EXPECT_NEAR(s.position.y, 11.75f, 1e-5f) << "hover 1.75 + 0.12 sin(0)";
    owner = {0.1f, {0, 0, 0}, 0.0f};
    draw_pet(s, hound_pet(true), owner, {}, parts);
    const float target = 1.75f + 0.12f * std::sin(0.21f);
    EXPECT_NEAR(s.position.y, 11.75f + (target - 11.75f) * (1.0f - std::exp(-0.4f)), 1e-4f);
}

TEST(Pet, GlowColoursAndSparkles) {
    struct Case {
        const char* text;
        glm::vec3 want;
    } cases[] = {{"#ff0000", {1, 0, 0}},
                 {"##00ff00", {0, 1, 0}},
                 {"0000ff", {0, 0, 1}},
                 {"#zz0000", {1, 1, 1}},
                 {"", {1, 1, 1}}};
    for (const Case& c : cases) {
        const glm::vec3 got = glow_colour(c.text);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.want[k], 1e-6f) << c.text;
    }
    EXPECT_NEAR(glow_colour("#808080").r, std::pow(128.0f / 255.0f, 2.2f), 1e-6f);
    // Sparkle i = 1 at tick 0: h = 0x9E3779B1, then the finaliser.
    uint32_t h = 0x9E3779B1u;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    EXPECT_EQ(sparkle_hash(1, 0.1f), float((h & 0xFFFFFFu) ^ (h >> 12)) * (1.0f / 16777216.0f));
    EXPECT_EQ(sparkle_hash(1, -3.0f), sparkle_hash(1, 0.0f)) << "negative ticks count as 0";
    // Six sparkles circle the pet at radius 0.45, as many instances as sparkles.
    PetLook look = hound_pet();
    look.lueur = PetGlow{"#ffffff", 6};
    std::vector<PosedPart> plain, glowing;
    PetState a, b;
    const PetOwner owner{0.0f, {0, 0, 0}, 0.0f};
    draw_pet(a, hound_pet(), owner, {}, plain);
    EXPECT_EQ(draw_pet(b, look, owner, {}, glowing), plain.size() + 6);
    const glm::vec3 first = glm::vec3(glowing[plain.size()].model[3]);
    EXPECT_NEAR(std::hypot(first.x - b.position.x, first.z - b.position.z), 0.45f, 1e-5f);
}

TEST(RocketVessel, WithoutItsModelTheHullIsABoxAndDetailsShowNear) {
    ASSERT_EQ(find_archive_model("sky-rocket-vessel"), nullptr);
    size_t hull = 0, always = 0, near = 0;
    for (const VesselBox& b : rocket_vessel_boxes())
        (b.detail == 0 ? hull : b.flag == 0 ? always : near) += 1;
    std::vector<PosedPart> far, close;
    draw_rocket_vessel(glm::mat4(1.0f), false, far);
    draw_rocket_vessel(glm::mat4(1.0f), true, close);
    EXPECT_EQ(far.size(), hull + always);
    EXPECT_EQ(close.size(), hull + always + near + rocket_vessel_trim().size());
    EXPECT_EQ(far[0].packed_material, world::block_face_tile(world::Block::HangingIron, 1, 1));
    EXPECT_EQ(far[0].tint, glm::vec4(0.7f, 0.7f, 0.72f, 1.0f));
    EXPECT_EQ(close.back().packed_material, 41u);
    // The boxes follow the matrix: 100 blocks over, the hull's centre moves with it.
    std::vector<PosedPart> moved;
    draw_rocket_vessel(glm::translate(glm::mat4(1.0f), {100, 0, 0}), false, moved);
    EXPECT_FLOAT_EQ(moved[0].model[3].x, far[0].model[3].x + 100.0f);
}

TEST(Finisher, ScriptSegmentsFollowOneAnother) {
    // Leap at 0.4: the first segment lasts 0.34, so 0.06 into "lunge", blending from the end of
    // "attack_combo" with m = 0.75, w = 0.84375.
    const FinishSample s = finisher_segment_at(4, 0.4f);
    EXPECT_EQ(s.segment.clip, "lunge");
    EXPECT_NEAR(s.clip_time, 0.06f, 1e-5f);
    ASSERT_TRUE(s.previous);
    EXPECT_EQ(s.previous->clip, "attack_combo");
    EXPECT_NEAR(s.weight, 0.84375f, 1e-5f);
    EXPECT_FALSE(finisher_segment_at(4, 0.43f).previous) << "0.09 s in: the blend is over";
    // Turning's slow segment plays 0.03 of clip time over 0.3 s; past every segment the last holds.
    EXPECT_NEAR(finisher_segment_at(1, 0.74f + 0.15f).clip_time, 0.455f, 1e-5f);
    EXPECT_NEAR(finisher_segment_at(1, 9.0f).clip_time, 0.7f, 1e-6f);
    EXPECT_FALSE(finisher_segment_at(0, 0.01f).previous) << "the first segment blends from nothing";
    EXPECT_EQ(finisher_pose(4, 0.4f).bones.size(), player_rig().model->bones.size());
    // The arm envelope of a Crown: up by 0.12 s, held until 1.85 s, down by 2.15 s.
    EXPECT_FLOAT_EQ(finisher_arm_envelope(0, 0.12f), 1.0f);
    EXPECT_FLOAT_EQ(finisher_arm_envelope(0, 1.85f), 1.0f);
    EXPECT_FLOAT_EQ(finisher_arm_envelope(0, 2.15f), 0.0f);
    EXPECT_NEAR(finisher_arm_envelope(0, 2.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(finisher_arm_envelope(5, 1.8f), 0.5f, 1e-5f) << "Pin: release 1.65, end 1.95";
}

TEST(Finisher, ArmsAreBusyWhenSwimmingFlyingClimbingOrHanging) {
    struct Case {
        const char* what;
        ArmsState arms;
        bool want;
    };
    ArmsState sword;
    sword.item = 0;
    const auto with = [&](auto change) {
        ArmsState a = sword;
        change(a);
        return a;
    };
    const Case cases[] = {
        {"idle", sword, false},
        {"swimming", with([](ArmsState& a) { a.swim_weight = 0.5f; }), true},
        {"swimming, empty hand", with([](ArmsState& a) {
             a.swim_weight = 1.0f;
             a.item = 500;
         }),
         false},
        {"swimming on guard", with([](ArmsState& a) {
             a.swim_weight = 1.0f;
             a.guard_weight = 0.6f;
         }),
         false},
        {"swimming while fallen", with([](ArmsState& a) {
             a.swim_weight = 1.0f;
             a.fallen = true;
         }),
         false},
        {"flying", with([](ArmsState& a) { a.flight_weight = 0.46f; }), true},
        {"flying during a finish", with([](ArmsState& a) {
             a.flight_weight = 1.0f;
             a.finish_sequence = 0;
             a.finish_time = 1.0f;
         }),
         false},
        {"flying as a finish ends", with([](ArmsState& a) {
             a.flight_weight = 1.0f;
             a.finish_sequence = 0;
             a.finish_time = 2.15f;
         }),
         true},
        {"a high climb", with([](ArmsState& a) {
             a.ledge_climb = true;
             a.climb_rise = 1.6f;
         }),
         true},
        {"a low climb", with([](ArmsState& a) {
             a.ledge_climb = true;
             a.climb_rise = 1.4f;
         }),
         false},
        {"hanging", with([](ArmsState& a) { a.hanging = true; }), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arms_occupied(c.arms), c.want) << c.what;
}

}  // namespace
}  // namespace mf::models

namespace mf::models {
namespace {

TEST(DeadBody, SettlesOntoTheGroundLiftingAtOnceLoweringAfterItsDeathMotion) {
    // One part of shape 1 whose box spans y −0.25..0.25 about its centre.
    const std::vector<ShapeBox> bounds = {{}, {{0.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.5f}}};
    const auto body_at = [](float y) {
        PosedPart p;
        p.shape = 1;
        p.model = glm::translate(glm::mat4(1.0f), {0.0f, y, 0.0f});
        return std::vector<PosedPart>{p};
    };
    BodyOverlay body;
    body.body_state = 1;
    body.death_start = 1.0f;
    body.death_length = 2.0f;
    body.death_rate = 2.0f;  // the motion ends at 2 s
    body.ground = 10.0f;
    // 0.3 under the ground: raised by 0.31 at once, whatever the time.
    auto under = body_at(10.25f - 0.3f);
    EXPECT_NEAR(settle_dead_creature(body, 0.5f, 0.0f, under, bounds), 0.31f, 1e-5f);
    EXPECT_NEAR(under[0].model[3].y, 10.26f, 1e-5f);
    // 0.2 above: lowered by 0.19 × o, o easing in over the quarter second after the motion.
    struct Case {
        float x, o;
    } cases[] = {{1.9f, 0.0f}, {2.0f, 0.0f}, {2.125f, 0.5f}, {2.25f, 1.0f}, {9.0f, 1.0f}};
    for (const Case& c : cases) {
        auto above = body_at(10.25f + 0.2f);
        EXPECT_NEAR(settle_dead_creature(body, c.x, 0.0f, above, bounds), -0.19f * c.o, 1e-5f) << c.x;
    }
    // A sunk corpse rests that much lower; stage 4 never lowers; a clip-posed body is left alone.
    auto sunk = body_at(10.25f);
    EXPECT_NEAR(settle_dead_creature(body, 9.0f, 0.05f, sunk, bounds), 0.01f - 0.05f, 1e-5f);
    BodyOverlay staged = body;
    staged.stage = 4;
    auto held = body_at(10.45f);
    EXPECT_EQ(settle_dead_creature(staged, 9.0f, 0.0f, held, bounds), 0.0f);
    BodyOverlay posed = body;
    posed.body_state = 2;
    auto lying = body_at(9.0f);
    EXPECT_EQ(settle_dead_creature(posed, 9.0f, 0.0f, lying, bounds), 0.0f);
    EXPECT_EQ(lying[0].model[3].y, 9.0f);
    // Only shaped parts count: a lone box part gives no shift.
    std::vector<PosedPart> boxes(1);
    EXPECT_EQ(settle_dead_creature(body, 9.0f, 0.0f, boxes, bounds), 0.0f);
}

TEST(DeadBody, AnArrowSticksOutOfItsSlotAlongTheSlotsDirection) {
    const Model& hound = animated_model("thornhound");
    const auto bones =
        pose_world_matrices(hound, rest_pose(hound), glm::translate(glm::mat4(1.0f), {5, 0, 0}));
    BodyOverlay body;
    body.body_state = 1;
    body.arrow.bone = bone_index(hound, "body");
    const auto& pv = hound.bones[body.arrow.bone].pivot;
    body.arrow.point = {pv[0], pv[1], pv[2]};
    body.arrow.direction = {0.0f, 0.0f, 3.0f};
    std::vector<PosedPart> parts;
    draw_stuck_arrow(body, hound, bones, parts);
    ASSERT_FALSE(parts.empty());
    // The shaft runs back out of the body from a tip 0.12 inside it.
    const glm::vec3 slot = glm::vec3(bones[body.arrow.bone][3]);
    const glm::vec3 d = glm::normalize(glm::mat3(bones[body.arrow.bone]) * body.arrow.direction);
    const glm::vec3 tip = slot - 0.12f * d;
    // The arrow model's origin is its point.
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[3]) - tip), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(glm::vec3(parts[0].model[2])), d)), 1.0f, 1e-5f);
    // No arrow in states 0 and 2; a slot beyond the bones is fatal.
    for (uint32_t state : {0u, 2u}) {
        BodyOverlay none = body;
        none.body_state = state;
        std::vector<PosedPart> empty;
        draw_stuck_arrow(none, hound, bones, empty);
        EXPECT_TRUE(empty.empty()) << state;
    }
    BodyOverlay wrong = body;
    wrong.arrow.bone = hound.bones.size();
    EXPECT_NE(test::panic_message([&] { draw_stuck_arrow(wrong, hound, bones, parts); }), "");
}

}  // namespace
}  // namespace mf::models
