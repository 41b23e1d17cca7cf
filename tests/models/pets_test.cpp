// The pet that follows the player, the rocket vessel's boxes, the finish scripts and the test
// whether the arms are busy.
#include "models/pets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/finisher.h"
#include "models/named_props.h"
#include "models/player_pose.h"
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
