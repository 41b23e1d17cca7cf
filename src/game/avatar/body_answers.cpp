#include "game/avatar/body_answers.h"

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/motion/locomotion.h"

namespace mf::game {

ViewRay BodyAnswers::look() {
    return view_ray(player, world);
}

void BodyAnswers::use_gesture() {
    start_use_gesture(avatar);
}

float& BodyAnswers::reward_flash() {
    return avatar.reward_flash;
}

float BodyAnswers::speed() {
    return avatar.speed;
}

float& BodyAnswers::near_wall() {
    return avatar.near_wall;
}

void BodyAnswers::ease_in_finish() {
    ease_body_in_finish(avatar);
}

std::optional<glm::vec3> BodyAnswers::quicksand_anchor() {
    if (avatar.quicksand.state == 2) return std::nullopt;
    return avatar.quicksand.anchor;
}

}  // namespace mf::game
