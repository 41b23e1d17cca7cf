// The player's own input steps: the camera key, the mouse look and the Dreamer's flight toggle.
#include "game/avatar/view/input_steps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"

namespace mf::game {
namespace {

// Each press steps first person, behind, facing the player and back; entering the facing view
// raises the first body layer's timer to at least 1.75 s.
TEST(InputSteps, TheCameraKeyCyclesTheViewsAndTheFacingViewShowsTheBody) {
    Player player;
    AvatarState avatar;
    avatar.body_layer_timers = {0.5f, 0.5f};
    float zoom = 1.0f;
    const auto press = [&] {
        FrameInput input;
        input.camera_key = 1;
        helm_input(player, avatar, input, false, 0, zoom);
    };
    press();
    EXPECT_EQ(player.camera_mode, 1);
    EXPECT_EQ(avatar.body_layer_timers[0], 0.5f);
    press();
    EXPECT_EQ(player.camera_mode, 2);
    EXPECT_EQ(avatar.body_layer_timers[0], 1.75f);
    EXPECT_EQ(avatar.body_layer_timers[1], 0.5f);
    press();
    EXPECT_EQ(player.camera_mode, 0);
    // A longer timer is left as it is.
    avatar.body_layer_timers[0] = 3.0f;
    press();
    press();
    EXPECT_EQ(avatar.body_layer_timers[0], 3.0f);
    EXPECT_EQ(zoom, 1.0f) << "away from a helm the wheel is not the ship's";
}

// The view turns 0.0026 rad a pixel, a jump held to 500 pixels (1.3 rad); the yaw stays in
// [0, 2π) and the pitch in -1.43..1.4.
TEST(InputSteps, TheMouseTurnsTheViewWithinItsRanges) {
    struct Case {
        float yaw, pitch, dx, dy;
        float want_yaw, want_pitch;
    };
    const float two_pi = base::kTwoPi;
    for (const Case c :
         {Case{1.0f, 0.0f, 100.0f, 100.0f, 1.26f, -0.26f}, Case{1.0f, 0.0f, 5000.0f, -5000.0f, 2.3f, 1.3f},
          Case{1.0f, 0.0f, -5000.0f, 5000.0f, two_pi - 0.3f, -1.3f},
          Case{0.0f, 0.0f, 10.0f, 0.0f, 0.026f, 0.0f}, Case{0.0f, 0.0f, -10.0f, 0.0f, two_pi - 0.026f, 0.0f},
          Case{6.2f, 0.0f, 100.0f, 0.0f, 6.46f - two_pi, 0.0f}, Case{0.0f, 1.0f, 0.0f, -500.0f, 0.0f, 1.4f},
          Case{0.0f, -1.0f, 0.0f, 500.0f, 0.0f, -1.43f}}) {
        Player player;
        player.yaw = c.yaw;
        player.pitch = c.pitch;
        mouse_look(player, c.dx, c.dy);
        EXPECT_NEAR(player.yaw, c.want_yaw, 1e-4f) << c.yaw << " " << c.dx;
        EXPECT_NEAR(player.pitch, c.want_pitch, 1e-4f) << c.pitch << " " << c.dy;
        EXPECT_GE(player.yaw, 0.0f);
        EXPECT_LT(player.yaw, two_pi);
    }
}

// The fly key turns the Dreamer's flight on and off, with "flight_start" or "flight_stop" at the
// hand (volume 0.66, pitch 1.0), stops the vertical speed and lets go of a ledge; in the Normal
// mode it does nothing. The look is the shell's when it applied it already.
TEST(InputSteps, TheFlyKeyTogglesTheDreamersFlight) {
    const glm::vec3 hand{1.0f, 2.0f, 3.0f};
    Player player;
    player.mode = GameMode::Dreamer;
    AvatarState avatar;
    for (const auto& [flying, cue] : {std::pair{1, "flight_start"}, {0, "flight_stop"}}) {
        player.velocity = {1.0f, 4.0f, 1.0f};
        avatar.hang = LedgeHang{};
        Events events;
        FrameInput input;
        input.fly_key = 1;
        input.look = {100.0f, 0.0f};
        input.look_applied = 1;
        const float yaw = player.yaw;
        look_and_flight(player, avatar, events, input, hand);
        EXPECT_EQ(player.flying, flying);
        EXPECT_EQ(player.velocity, glm::vec3(1.0f, 0.0f, 1.0f));
        EXPECT_FALSE(avatar.hang);
        ASSERT_EQ(events.sounds.size(), 1u);
        EXPECT_EQ(events.sounds[0].name, cue);
        EXPECT_EQ(events.sounds[0].position, hand);
        EXPECT_EQ(events.sounds[0].volume, 0.66f);
        EXPECT_EQ(events.sounds[0].pitch, 1.0f);
        EXPECT_EQ(player.yaw, yaw);
    }
    player.mode = GameMode::Normal;
    player.velocity = {0.0f, 4.0f, 0.0f};
    avatar.hang = LedgeHang{};
    Events events;
    FrameInput input;
    input.fly_key = 1;
    input.look = {100.0f, 0.0f};
    const float yaw = player.yaw;
    look_and_flight(player, avatar, events, input, hand);
    EXPECT_EQ(player.flying, 0);
    EXPECT_EQ(player.velocity.y, 4.0f);
    EXPECT_TRUE(avatar.hang);
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_NEAR(player.yaw, yaw + 0.26f, 1e-5f) << "the tick turns the view itself";
}

}  // namespace
}  // namespace mf::game
