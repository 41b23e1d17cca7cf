// What a paired finish shows besides the player's pose: the victim's lurch and the finish camera.
#include "game/core/camera/finish_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/avatar/figure/figure.h"
#include "game/shell.h"
#include "game/weapons/weapons_camera.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

Finish finish_at(Sequence sequence, float time, float side = 1.0f, float yaw = 0.0f) {
    Finish f;
    f.sequence = sequence;
    f.time = time;
    f.side = side;
    f.yaw = yaw;
    return f;
}

TEST(FinishCurves, ThePoseFadesAndTheVictimLurchesAtItsBlows) {
    const struct {
        Sequence sequence;
        float time, pose;
        VictimOffsets victim;
    } cases[] = {
        {Sequence::Crown, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {Sequence::Crown, 0.12f, 1.0f, {0.0f, 0.0f, 0.0f}},
        // Inside the first pulse, then inside the second (the contact).
        {Sequence::Crown, 0.41f, 1.0f, {-0.16f, 0.2f, 0.0f}},
        {Sequence::Crown, 1.36f, 1.0f, {-0.06f, 0.0f, 0.04f}},
        {Sequence::Crown, 2.0f, 0.5f, {0.0f, 0.0f, 0.0f}},
        {Sequence::Crown, 2.15f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {Sequence::Turning, 0.46f, 1.0f, {-0.14f, -0.3f, 0.0f}},
        {Sequence::Pin, 1.18f, 1.0f, {-0.06f, 0.0f, -0.06f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.sequence) << " at " << c.time);
        EXPECT_NEAR(finish_blend_weight(static_cast<uint8_t>(c.sequence), c.time), c.pose, 1e-5f);
        const VictimOffsets v = finish_victim_offsets(finish_at(c.sequence, c.time));
        EXPECT_NEAR(v.forward, c.victim.forward, 1e-5f);
        EXPECT_NEAR(v.turn, c.victim.turn, 1e-5f);
        EXPECT_NEAR(v.lift, c.victim.lift, 1e-5f);
    }
}

TEST(FinishCurves, TheCameraStandsBesideThePairOnTheFinishSide) {
    const struct {
        Sequence sequence;
        float side, yaw;
        glm::vec3 eye_from_look;  // at t = 0, before any dip
        float height;             // of the look-at point above the lower feet
    } cases[] = {
        // Facing −z: the right is +x, so the eye stands 3.25 to the right and 0.7 behind (+z).
        {Sequence::Crown, 1.0f, 0.0f, {3.25f, 0.48f, 0.7f}, 1.22f},
        {Sequence::Crown, -1.0f, 0.0f, {-3.25f, 0.48f, 0.7f}, 1.22f},
        // Facing +x: the right is +z.
        {Sequence::Crown, 1.0f, base::kHalfPi, {-0.7f, 0.48f, 3.25f}, 1.22f},
        {Sequence::Pin, 1.0f, 0.0f, {2.85f, 0.95f, 0.3f}, 0.55f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.sequence) << " side " << c.side << " yaw " << c.yaw);
        Finish f = finish_at(c.sequence, 0.0f, c.side, c.yaw);
        f.center = {2.0f, 10.5f, 4.0f};
        const FinishCamera cam = finish_camera(f, {0.0f, 10.0f, 0.0f});
        EXPECT_NEAR(cam.look_at.x, 1.0f, 1e-5f);
        EXPECT_NEAR(cam.look_at.y, 10.0f + c.height, 1e-5f);
        EXPECT_NEAR(cam.look_at.z, 2.0f, 1e-5f);
        const glm::vec3 d = cam.eye - cam.look_at;
        EXPECT_NEAR(d.x, c.eye_from_look.x, 1e-4f);
        EXPECT_NEAR(d.y, c.eye_from_look.y, 1e-4f);
        EXPECT_NEAR(d.z, c.eye_from_look.z, 1e-4f);
    }
    // At the contact the camera dips in: nearer and lower than before it.
    Finish before = finish_at(Sequence::Crown, 0.9f), contact = finish_at(Sequence::Crown, 1.3f);
    const FinishCamera a = finish_camera(before, {}), b = finish_camera(contact, {});
    EXPECT_LT(glm::length(b.eye - b.look_at), glm::length(a.eye - a.look_at));
    EXPECT_LT(b.look_at.y, a.look_at.y);
}

TEST(FinishCurves, TheFrameTakesTheFinishCameraOnlyWithRoomForIt) {
    using namespace testing;
    world::World w = make_test_world();
    Game g = player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    const Camera own = frame_camera(g, w, 1.2f);
    EXPECT_FALSE(own.outside_body);
    Finish f = finish_at(Sequence::Crown, 0.6f);
    f.center = g.player.position + glm::vec3(0.0f, 0.6f, -1.2f);
    g.player.paired_finish = f;
    const Camera open = frame_camera(g, w, 1.2f);
    EXPECT_TRUE(open.outside_body);
    EXPECT_GT(glm::distance(open.eye, own.eye), 2.0f);
    EXPECT_NEAR(open.fov, 0.9250245f, 1e-4f);
    // A fallen or dead player keeps the camera it has without the finish; a living one, however
    // hurt, steps out.
    struct Case {
        const char* what;
        bool fallen;
        float health;
        bool steps_out;
    };
    const Case cases[] = {{"alive", false, 1.0f, true},
                          {"barely alive", false, 0.05f, true},
                          {"fallen", true, 1.0f, false},
                          {"dead", false, 0.0f, false},
                          {"health not a number", false, std::nanf(""), false}};
    for (const Case& c : cases) {
        Game t = g;
        if (c.fallen) t.avatar.fallen = PlayerFall{};
        t.player.health = c.health;
        t.player.paired_finish.reset();
        const Camera without = frame_camera(t, w, 1.2f);
        t.player.paired_finish = f;
        const Camera with = frame_camera(t, w, 1.2f);
        EXPECT_EQ(with.outside_body, c.steps_out) << c.what;
        EXPECT_EQ(glm::distance(with.eye, without.eye) > 2.0f, c.steps_out) << c.what;
    }
    // Walled in on every side, the finish stays in the player's own eyes.
    fill(w, kAreaX - 1, kAreaX + 1, kAreaY + 1, kAreaY + 3, kAreaZ - 1, kAreaZ + 1, world::Block::Stone);
    fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 2, kAreaZ, kAreaZ, world::Block::Air);
    const Camera walled = frame_camera(g, w, 1.2f);
    EXPECT_FALSE(walled.outside_body);
    EXPECT_NEAR(glm::distance(walled.eye, own.eye), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace mf::game
