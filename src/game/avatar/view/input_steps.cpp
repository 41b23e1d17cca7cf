#include "game/avatar/view/input_steps.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/camera/zoom_wheel.h"

namespace mf::game {

void helm_input(Player& player, AvatarState& avatar, FrameInput& input, bool at_helm, uint64_t selected,
                float& ship_zoom) {
    if (input.camera_key) {
        player.camera_mode = static_cast<uint8_t>((player.camera_mode + 1) % 3);
        if (player.camera_mode == 2)
            avatar.body_layer_timers[0] = std::max(avatar.body_layer_timers[0], 1.75f);
    }
    if (at_helm) zoom_wheel(selected, input, ship_zoom, 0.45f, 2.4f);
}

void mouse_look(Player& player, float dx, float dy) {
    dx = std::clamp(dx, -500.0f, 500.0f);
    dy = std::clamp(dy, -500.0f, 500.0f);
    float yaw = std::fmod(player.yaw + 0.0026f * dx, base::kTwoPi);
    if (yaw < 0.0f) yaw += base::kTwoPi;
    if (yaw >= base::kTwoPi) yaw = 0.0f;
    player.yaw = yaw;
    player.pitch = std::clamp(player.pitch - 0.0026f * dy, -1.43f, 1.4f);
}

void look_and_flight(Player& player, AvatarState& avatar, Events& events, FrameInput& input, glm::vec3 hand) {
    if (!input.look_applied) mouse_look(player, input.look[0], input.look[1]);
    if (input.fly_key && player.mode == GameMode::Dreamer) {
        const bool was_flying = player.flying != 0;
        player.flying = was_flying ? 0 : 1;
        push_sound_at(events, was_flying ? "flight_stop" : "flight_start", hand, 0.66f, 1.0f);
        player.velocity.y = 0.0f;
        avatar.hang.reset();
    }
}

}  // namespace mf::game
