#include "game/avatar/input_steps.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/game.h"
#include "game/items/pack.h"

namespace mf::game {
namespace {

// The wheel as a zoom control: a step to a neighbouring slot scales the zoom and is consumed;
// any other selection goes back to the hotbar.
void zoom_wheel(Game& game, FrameInput& input, float& zoom, float lo, float hi) {
    const HotbarSelect event = input.select;
    input.select.kind = 0;
    if (event.kind != 1) return;
    if (event.index == (game.items.selected + 1) % 9) {
        zoom = std::min(zoom * 1.15f, hi);
    } else if (event.index == (game.items.selected + 8) % 9) {
        zoom = std::max(zoom / 1.15f, lo);
    } else {
        input.select = event;
    }
}

bool riding_vehicle(const Game& game) {
    return game.vehicles.vehicle_seat.has_value() || game.vehicles.ride_state != 2;
}

}  // namespace

void helm_input(Game& game, FrameInput& input) {
    if (input.camera_key) {
        game.player.camera_mode = static_cast<uint8_t>((game.player.camera_mode + 1) % 3);
        if (game.player.camera_mode == 2)
            game.avatar.body_layer_timers[0] = std::max(game.avatar.body_layer_timers[0], 1.75f);
    }
    if (game.ships.at_helm) zoom_wheel(game, input, game.avatar.ship_zoom, 0.45f, 2.4f);
}

void craft_input(Game& game, FrameInput& input) {
    if (game.spacecraft.craft_piloted) zoom_wheel(game, input, game.avatar.craft_zoom, 0.35f, 3.0f);
}

void vehicle_wheel(Game& game, FrameInput& input) {
    if (riding_vehicle(game)) zoom_wheel(game, input, game.avatar.vehicle_zoom, 0.4f, 2.6f);
}

void mouse_look(Game& game, float dx, float dy) {
    dx = std::clamp(dx, -500.0f, 500.0f);
    dy = std::clamp(dy, -500.0f, 500.0f);
    float yaw = std::fmod(game.player.yaw + 0.0026f * dx, base::kTwoPi);
    if (yaw < 0.0f) yaw += base::kTwoPi;
    if (yaw >= base::kTwoPi) yaw = 0.0f;
    game.player.yaw = yaw;
    game.player.pitch = std::clamp(game.player.pitch - 0.0026f * dy, -1.43f, 1.4f);
}

void hotbar_look_and_flight(Game& game, FrameInput& input) {
    if (input.select.kind != 0 && input.select.index < 9) game.items.selected = input.select.index;
    if (!input.look_applied) mouse_look(game, input.look[0], input.look[1]);
    if (input.fly_key && game.player.mode == GameMode::Dreamer) {
        const bool was_flying = game.player.flying != 0;
        game.player.flying = was_flying ? 0 : 1;
        push_sound_at(game.events, was_flying ? "flight_stop" : "flight_start", hand_point(game.player),
                      0.66f, 1.0f);
        game.player.velocity.y = 0.0f;
        game.avatar.hang.reset();
    }
}

}  // namespace mf::game
