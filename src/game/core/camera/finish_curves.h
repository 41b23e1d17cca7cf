#pragma once
// What a paired finish does to the picture besides the player's own pose: how its victim lurches
// at the first blow and at the contact, and where the camera of the finish stands.
#include <glm/vec3.hpp>

#include "game/records/saved/player_values.h"

namespace mf::game {

// The victim's extra move: along its own facing, its extra yaw (radians) and its extra height.
struct VictimOffsets {
    float forward = 0.0f, turn = 0.0f, lift = 0.0f;
};
VictimOffsets finish_victim_offsets(const Finish& finish);
// The length of the finish's script, seconds.
float finish_length(const Finish& finish);

struct FinishCamera {
    glm::vec3 eye{0.0f}, look_at{0.0f};
};
// The camera of the finish at its time, with the player's feet at `player`: beside the pair on the
// finish's side, dipping in at the contact.
FinishCamera finish_camera(const Finish& finish, glm::vec3 player);

// How much of the finisher camera the frame takes at the finish's time: in over 0.24 s, out from
// shortly before the script ends.
float finish_camera_weight(const Finish& finish);

}  // namespace mf::game
