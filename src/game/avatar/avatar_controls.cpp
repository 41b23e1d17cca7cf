#include "game/avatar/avatar_controls.h"

#include <glm/vec3.hpp>

#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"

namespace mf::game {

void AvatarAnswers::helm_input(FrameInput& input, bool at_helm, uint64_t selected, float& ship_zoom) {
    mf::game::helm_input(player, avatar, input, at_helm, selected, ship_zoom);
}

void AvatarAnswers::look_and_flight(FrameInput& input) {
    mf::game::look_and_flight(player, avatar, events, input, hand_point(player));
}

void AvatarAnswers::knocked_down() {
    if (!avatar.fallen || !(avatar.fallen->time <= 0.0f) || avatar.fallen->style == FallStyle::Drowned)
        return;
    avatar.fallen->style = FallStyle::Heavy;
    push_sound_at(events, "death_slash", player.position + glm::vec3(0.0f, 1.1f, 0.0f), 0.56f, 0.84f);
    player.grounded = 0;
}

void AvatarAnswers::hurt(float damage, glm::vec3 direction) {
    hurt_player(player, avatar, events, clock, reach, damage, direction);
}

void AvatarAnswers::fall(float dir_x, float dir_z) {
    begin_player_fall(player, avatar, events, clock, reach, dir_x, dir_z);
}

}  // namespace mf::game
